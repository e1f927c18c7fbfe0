#pragma once
// Two small measuring objects on the high-resolution clock.
//
// `rate_meter` turns amounts that arrive now and then (bytes sent, frames
// drawn, bytes moved to and from the GPU) into an amount per second. The rate
// is recomputed only when asked for (`get_rate`), at most once per interval;
// owners call `get_rate` right after each `add`. With printing on, each new
// rate is written to standard output as "<name><rate>".
//
// `rolling_statistics` keeps the newest integer samples with their arrival
// times (at most the capacity given by the owner) and answers minimum,
// maximum, mean, standard deviation and sample rate. Minimum and maximum are
// refreshed once per refresh interval while samples arrive, or on demand; a
// refresh with the reset flag empties the list but keeps the minimum and
// maximum it found.
//
// Time comes from the process clock source (ulra/timing/clock.h), so tests
// drive both with a `manual_clock`.
//
// Thread safety: neither object is synchronised. One thread owns each, or the
// owner guards it with its own mutex.

#include <cstdint>
#include <deque>
#include <string>

namespace ulra::timing {

class rate_meter {
 public:
  rate_meter(std::string name, double interval_s, bool print);

  void add(double amount) { amount_ += amount; }
  // The last computed amount per second; recomputed first when at least one
  // interval has passed since the last computation. 0 until then.
  double get_rate();
  // Microseconds since the first reading of the clock (the construction).
  std::int64_t get_elapsed_us();

  const std::string& name() const { return name_; }

 private:
  std::string name_;
  double interval_s_;
  std::int64_t origin_us_ = 0;
  std::int64_t last_us_ = 0;
  double amount_ = 0.0;
  double rate_ = 0.0;
  bool print_;
};

class rolling_statistics {
 public:
  rolling_statistics(std::string name, std::int32_t refresh_interval_ms, std::uint64_t max_samples);

  // Appends a sample stamped now, drops the oldest beyond the capacity, and
  // refreshes minimum and maximum once the refresh interval has passed; with
  // `reset` such a refresh also empties the list.
  void add_sample(std::int32_t value, bool reset = false);

  std::int64_t get_min();
  std::int64_t get_max();
  // 0 for no samples.
  double get_mean() const;
  // Truncated toward zero; 0 for no samples.
  std::int64_t get_mean_integer() const;
  // Population standard deviation; 0 for no samples.
  double get_standard_deviation() const;
  // Samples per second between the oldest and the newest; 0 for fewer than
  // two samples or no time between them.
  double get_sample_rate() const;

  std::size_t size() const { return samples_.size(); }
  const std::string& name() const { return name_; }

 private:
  struct sample {
    std::int64_t value;
    double time_us;
  };
  void refresh();

  std::deque<sample> samples_;
  std::string name_;
  std::int64_t last_refresh_ms_;
  std::int32_t refresh_interval_ms_;
  std::int64_t min_ = 0;
  std::int64_t max_ = 0;
  std::uint64_t max_samples_;
  bool dirty_ = true;
};

}  // namespace ulra::timing
