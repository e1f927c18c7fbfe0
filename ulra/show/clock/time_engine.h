#pragma once
// The show clock: a time that runs at a play speed from a start point and can
// be paused, sped up, run backwards and sought.
//
// The time is `start + speed * (now - stamp)`, where `now` is the timing
// module's monotonic clock (so tests move it with `manual_clock`), `stamp` is
// the clock reading at the last change of speed or position, and the result
// never goes below 0. Every change re-bases `start` and `stamp` on the
// current reading, so a change of speed never makes the time jump.
//
// The calendar date-time the clock holds is its time counted from the local
// midnight of the day the clock was made; it is what operators read as the
// clock's value.
//
// Thread safety: every operation takes the clock's own mutex; the clock may
// be read on any thread while the UI thread plays or seeks it.

#include <cstdint>
#include <mutex>

#include "ulra/timing/date_time.h"
#include "ulra/timing/time.h"

namespace ulra::show {

class time_engine {
 public:
  // A running clock (speed 1) at time 0, counting frames at `frame_rate`
  // thousandths per second (0 or less: the process-wide default rate).
  // Network synchronisation is not built into this clock: `network_sync`
  // is only recorded for owners that ask.
  explicit time_engine(std::int64_t frame_rate = 0, bool network_sync = false);
  time_engine(const time_engine&) = delete;
  time_engine& operator=(const time_engine&) = delete;

  // The current show time, at the clock's frame rate; never below 0.
  timing::time get_time() const;
  // The play speed; 0 is paused, 1 plays, negative runs backwards.
  double speed() const;
  bool is_running() const;
  // A speed that is not finite pauses the clock (reported).
  void set_speed(double new_speed);
  // Makes `t` the current time (a negative or non-finite time gives 0,
  // reported); the speed is kept.
  void seek(const timing::time& t);
  // The calendar date-time of the current time.
  timing::date_time date_time() const;

  std::int64_t frame_rate() const { return frame_rate_; }
  bool network_sync() const { return network_sync_; }

 private:
  double now_us_locked() const;

  mutable std::mutex mutex_;
  const std::int64_t frame_rate_;
  const bool network_sync_;
  double speed_ = 1.0;
  double start_us_ = 0.0;  // show time at `stamp_us_`
  double stamp_us_ = 0.0;  // monotonic clock reading of the last re-basing
  double origin_julian_day_ = 0.0;  // local midnight of the construction day
};

}  // namespace ulra::show
