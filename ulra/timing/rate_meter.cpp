#include "ulra/timing/rate_meter.h"

#include <cmath>
#include <iostream>

#include "ulra/timing/clock.h"

namespace ulra::timing {

rate_meter::rate_meter(std::string name, double interval_s, bool print)
    : name_(std::move(name)),
      interval_s_(interval_s),
      origin_us_(static_cast<std::int64_t>(get_precise_time_us())),
      print_(print) {}

std::int64_t rate_meter::get_elapsed_us() {
  // A reading of exactly 0 (a clock at its very start) counts as "not read
  // yet": the origin is then taken now.
  const auto now = static_cast<std::int64_t>(get_precise_time_us());
  if (origin_us_ == 0) origin_us_ = now;
  return now - origin_us_;
}

double rate_meter::get_rate() {
  const std::int64_t elapsed = get_elapsed_us();
  const auto since = static_cast<double>(elapsed - last_us_);
  if (since < interval_s_ * 1'000'000.0) return rate_;
  rate_ = amount_ / since * 1'000'000.0;
  last_us_ = elapsed;
  amount_ = 0.0;
  if (print_) std::cout << name_ << rate_ << std::endl;
  return rate_;
}

rolling_statistics::rolling_statistics(std::string name, std::int32_t refresh_interval_ms, std::uint64_t max_samples)
    : name_(std::move(name)),
      last_refresh_ms_(get_precise_time_ms()),
      refresh_interval_ms_(refresh_interval_ms),
      max_samples_(max_samples) {}

void rolling_statistics::add_sample(std::int32_t value, bool reset) {
  dirty_ = true;
  samples_.push_back({value, get_precise_time_us()});
  while (samples_.size() > max_samples_) samples_.pop_front();
  // 64-bit milliseconds: the refresh keeps working past 24.8 days of uptime.
  const std::int64_t elapsed = get_precise_time_ms() - last_refresh_ms_;
  if (elapsed >= refresh_interval_ms_) {
    refresh();
    if (reset) samples_.clear();
    last_refresh_ms_ += elapsed;
  }
}

void rolling_statistics::refresh() {
  if (samples_.empty()) {
    min_ = max_ = 0;
  } else {
    min_ = max_ = samples_.front().value;
    for (const sample& s : samples_) {
      if (s.value < min_) min_ = s.value;
      if (s.value > max_) max_ = s.value;
    }
  }
  dirty_ = false;
}

std::int64_t rolling_statistics::get_min() {
  if (dirty_) refresh();
  return min_;
}

std::int64_t rolling_statistics::get_max() {
  if (dirty_) refresh();
  return max_;
}

double rolling_statistics::get_mean() const {
  if (samples_.empty()) return 0.0;
  std::int64_t sum = 0;
  for (const sample& s : samples_) sum += s.value;
  return static_cast<double>(sum) / static_cast<double>(samples_.size());
}

std::int64_t rolling_statistics::get_mean_integer() const {
  if (samples_.empty()) return 0;
  std::int64_t sum = 0;
  for (const sample& s : samples_) sum += s.value;
  return sum / static_cast<std::int64_t>(samples_.size());
}

double rolling_statistics::get_standard_deviation() const {
  if (samples_.empty()) return 0.0;
  const double mean = get_mean();
  double v = 0.0;
  for (const sample& s : samples_) v += (static_cast<double>(s.value) - mean) * (static_cast<double>(s.value) - mean);
  v /= static_cast<double>(samples_.size());
  return v > 0.0 ? std::sqrt(v) : v;
}

double rolling_statistics::get_sample_rate() const {
  if (samples_.size() < 2) return 0.0;
  const double span = samples_.back().time_us - samples_.front().time_us;
  if (span <= 0.0) return 0.0;
  return static_cast<double>(samples_.size() - 1) * 1'000'000.0 / span;
}

}  // namespace ulra::timing
