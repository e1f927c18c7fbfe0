#include "ulra/timing/time.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace ulra::timing {

namespace {

constexpr std::int64_t fallback_frame_rate = 30000;
// Below this a rate has no whole frame per second (W would be 0).
constexpr std::int64_t min_frame_rate = 500;

std::atomic<std::int64_t> g_default_frame_rate{fallback_frame_rate};

// Truncation toward zero that saturates instead of overflowing (NaN reads as
// 0): microseconds beyond the 64-bit range are outside what a show holds, but
// must not make a conversion undefined.
std::int64_t to_int64(double value) noexcept {
  if (std::isnan(value)) return 0;
  constexpr double limit = 9223372036854775808.0;  // 2^63
  if (value >= limit) return std::numeric_limits<std::int64_t>::max();
  if (value < -limit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

std::int64_t clamp_to_int64(__int128 value) noexcept {
  if (value > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
  if (value < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

// rate / 1000 rounded half up, for a rate of at least 500.
std::int64_t whole_rate_of(std::int64_t rate) noexcept {
  return rate / 1000 + (rate % 1000 >= 500 ? 1 : 0);
}

// n frames in microseconds at `w` whole frames per second: n * 10^9 formed as
// an integer (128-bit, so no frame count overflows), divided in double.
double frames_to_usec(std::int64_t frames, std::int64_t w) noexcept {
  const __int128 scaled = static_cast<__int128>(frames) * 1'000'000'000;
  return static_cast<double>(scaled) / (static_cast<double>(w) * 1000.0);
}

}  // namespace

std::int64_t default_frame_rate() noexcept {
  const std::int64_t rate = g_default_frame_rate.load(std::memory_order_relaxed);
  return rate >= min_frame_rate ? rate : fallback_frame_rate;
}

std::int64_t set_default_frame_rate(std::int64_t rate) noexcept {
  return g_default_frame_rate.exchange(rate < 0 ? 0 : rate, std::memory_order_acq_rel);
}

std::int64_t to_standard_frame_rate(float fps) noexcept {
  const float x = fps * 1000.0f;
  if (x < 23964.5f || x > 120011.5f) return -1;
  for (std::int64_t rate : standard_frame_rates) {
    if (std::fabs(x - static_cast<float>(rate)) < 11.5f) return rate;
  }
  return -1;
}

// --- time ---

time::time(std::int64_t hours, std::int64_t minutes, std::int64_t seconds, std::int64_t frames) noexcept {
  set_hmsf(hours, minutes, seconds, frames);
}

std::int64_t time::effective_frame_rate() const noexcept {
  // Own rates of 1..499 would give zero whole frames per second and divide by
  // zero in every frame operation; they count as "no rate of its own".
  return frame_rate_ >= min_frame_rate ? frame_rate_ : default_frame_rate();
}

std::int64_t time::whole_frame_rate() const noexcept {
  return whole_rate_of(effective_frame_rate());
}

void time::set_hmsf(std::int64_t hours, std::int64_t minutes, std::int64_t seconds, std::int64_t frames) noexcept {
  const auto product = [](std::int64_t a, std::int64_t b) { return static_cast<double>(static_cast<__int128>(a) * b); };
  usec_ = product(hours, 3'600'000'000) + product(minutes, 60'000'000) + product(seconds, 1'000'000);
  usec_ += frames_to_usec(frames, whole_frame_rate());
}

void time::from_frames(std::int64_t frames) noexcept {
  usec_ = frames_to_usec(frames, whole_frame_rate());
}

void time::from_timecode_number(std::int64_t number) noexcept {
  set_hmsf((number / 1'000'000) % 100, (number / 10'000) % 100, (number / 100) % 100, number % 100);
}

std::int64_t time::to_frames() const noexcept {
  const double w = static_cast<double>(whole_frame_rate()) * 1000.0;
  return to_int64((w * usec_ + 0.5) / 1e9);
}

std::int64_t time::to_milliseconds() const noexcept {
  return to_int64(usec_ / 1000.0);
}

std::int64_t time::hours() const noexcept {
  return to_int64(usec_ / 3.6e9);
}

std::int64_t time::minutes_part() const noexcept {
  return to_int64((usec_ - static_cast<double>(hours()) * 3.6e9) / 6e7);
}

std::int64_t time::seconds_part() const noexcept {
  return to_int64((usec_ - std::trunc(usec_ / 6e7) * 6e7) / 1e6);
}

std::int64_t time::frames_part() const noexcept {
  const double w = static_cast<double>(whole_frame_rate()) * 1000.0;
  return to_int64((w * (usec_ - std::trunc(usec_ / 1e6) * 1e6) + 0.5) / 1e9);
}

std::int64_t time::subframes_part() const noexcept {
  const std::int64_t w = whole_frame_rate() * 1000;
  // Start of the current frame in whole microseconds.
  const std::int64_t start = clamp_to_int64(static_cast<__int128>(to_frames()) * 1'000'000'000 / w);
  return to_int64((static_cast<double>(w) * (usec_ - static_cast<double>(start)) * 100.0 + 0.5) / 1e9);
}

std::int64_t time::to_timecode_number() const noexcept {
  const __int128 number = static_cast<__int128>(frames_part()) + static_cast<__int128>(seconds_part()) * 100 +
                          static_cast<__int128>(minutes_part()) * 10'000 + static_cast<__int128>(hours()) * 1'000'000;
  return clamp_to_int64(number);
}

std::string time::to_timecode_string() const {
  return to_timecode_string(effective_frame_rate());
}

std::string time::to_timecode_string(std::int64_t rate) const {
  // The given rate is used as it is: below 500 there is no whole frame per
  // second, and the frames read 00 (also for negative rates).
  const std::int64_t w = std::max<std::int64_t>(to_int64(static_cast<double>(rate) / 1000.0 + 0.5), 0);
  const bool negative = usec_ < 0.0;
  const double u = negative ? -usec_ : usec_;
  const std::int64_t h = to_int64(u / 3.6e9);
  const double after_h = u - static_cast<double>(h) * 3.6e9;
  const std::int64_t m = to_int64(after_h / 6e7);
  const double after_m = after_h - static_cast<double>(m) * 6e7;
  const std::int64_t s = to_int64(after_m / 1e6);
  const double after_s = after_m - static_cast<double>(s) * 1e6;
  const std::int64_t f = to_int64((after_s * static_cast<double>(w) * 1000.0 + 0.5) / 1e9);
  char buffer[96];
  const int n = std::snprintf(buffer, sizeof buffer, "%s%02" PRId64 ":%02" PRId64 ":%02" PRId64 ":%02" PRId64,
                              negative ? "-" : "", h, m, s, f);
  return std::string(buffer, static_cast<std::size_t>(n));
}

bool time::equals(const time& other) const noexcept {
  return to_int64(usec_) == to_int64(other.usec_);
}
bool time::less(const time& other) const noexcept {
  return to_int64(usec_) < to_int64(other.usec_);
}
bool time::less_equal(const time& other) const noexcept {
  return to_int64(usec_) <= to_int64(other.usec_);
}
bool time::greater(const time& other) const noexcept {
  return to_int64(usec_) > to_int64(other.usec_);
}
bool time::greater_equal(const time& other) const noexcept {
  return to_int64(usec_) >= to_int64(other.usec_);
}

}  // namespace ulra::timing
