#include "ulra/show/clock/time_engine.h"

#include <cmath>

#include "ulra/assert.h"
#include "ulra/timing/clock.h"

namespace ulra::show {
namespace {

constexpr double us_per_day = 86'400.0 * 1'000'000.0;

}  // namespace

time_engine::time_engine(std::int64_t frame_rate, bool network_sync)
    : frame_rate_(frame_rate), network_sync_(network_sync) {
  const timing::date_time today = timing::date_time::now();
  origin_julian_day_ = timing::date_time(today.year(), today.month(), today.day()).julian_day();
  stamp_us_ = timing::get_precise_time_us();
}

double time_engine::now_us_locked() const {
  const double elapsed = timing::get_precise_time_us() - stamp_us_;
  const double t = start_us_ + speed_ * elapsed;
  // A clock running backwards stops at the start of the show.
  return t > 0.0 ? t : 0.0;
}

timing::time time_engine::get_time() const {
  std::lock_guard lock(mutex_);
  timing::time t(now_us_locked());
  t.set_frame_rate(frame_rate_);
  return t;
}

double time_engine::speed() const {
  std::lock_guard lock(mutex_);
  return speed_;
}

bool time_engine::is_running() const {
  std::lock_guard lock(mutex_);
  return speed_ != 0.0;
}

void time_engine::set_speed(double new_speed) {
  if (!ULRA_ASSERT_MSG(std::isfinite(new_speed), "the show clock's speed must be a finite number; the clock pauses"))
    new_speed = 0.0;
  std::lock_guard lock(mutex_);
  start_us_ = now_us_locked();
  stamp_us_ = timing::get_precise_time_us();
  speed_ = new_speed;
}

void time_engine::seek(const timing::time& t) {
  double target = t.microseconds();
  if (!ULRA_ASSERT_MSG(std::isfinite(target) && target >= 0.0,
                       "the show clock cannot go before the start of the show; it is set to 0"))
    target = 0.0;
  std::lock_guard lock(mutex_);
  start_us_ = target;
  stamp_us_ = timing::get_precise_time_us();
}

timing::date_time time_engine::date_time() const {
  std::lock_guard lock(mutex_);
  return timing::date_time::from_julian_day(origin_julian_day_ + now_us_locked() / us_per_day);
}

}  // namespace ulra::show
