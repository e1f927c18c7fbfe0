#include "ulra/timing/clock.h"

#include <time.h>

#include <atomic>
#include <iostream>
#include <utility>

namespace ulra::timing {

namespace {

std::int64_t read_clock(clockid_t id) noexcept {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// CLOCK_MONOTONIC stands in for both the multimedia millisecond timer and the
// performance counter: one 64-bit time base that never wraps or jumps.
class system_source final : public clock_source {
 public:
  std::int64_t monotonic_ns() const noexcept override { return read_clock(CLOCK_MONOTONIC); }
  std::int64_t wall_ns() const noexcept override { return read_clock(CLOCK_REALTIME); }
};

system_source g_system_source;

// nullptr: the system source. Read on every clock call, so the common path
// is one relaxed-acquire load and a direct clock_gettime.
std::atomic<clock_source*> g_source{nullptr};

inline std::int64_t monotonic_now() noexcept {
  clock_source* s = g_source.load(std::memory_order_acquire);
  return s ? s->monotonic_ns() : read_clock(CLOCK_MONOTONIC);
}

}  // namespace

clock_source& system_clock_source() noexcept {
  return g_system_source;
}

clock_source& current_clock_source() noexcept {
  clock_source* s = g_source.load(std::memory_order_acquire);
  return s ? *s : g_system_source;
}

clock_source* set_clock_source(clock_source* source) noexcept {
  if (source == &g_system_source) source = nullptr;
  clock_source* previous = g_source.exchange(source, std::memory_order_acq_rel);
  return previous ? previous : &g_system_source;
}

std::int64_t get_time_ms() noexcept {
  return monotonic_now() / 1'000'000;
}

std::int64_t get_performance_counter() noexcept {
  return monotonic_now();
}

double get_precise_time_us() noexcept {
  return static_cast<double>(monotonic_now()) / 1e3;
}

// Integer division gives the truncation exactly, without the rounding a
// double detour would add near whole milliseconds.
std::int64_t get_precise_time_ms() noexcept {
  return monotonic_now() / 1'000'000;
}

double get_precise_time_ms_double() noexcept {
  return static_cast<double>(monotonic_now()) / 1e6;
}

double get_precise_time_s() noexcept {
  return static_cast<double>(monotonic_now()) / 1e9;
}

// --- high_precision_timer ---

void high_precision_timer::start() {
  start_count_ = get_performance_counter();
}

void high_precision_timer::stop() {
  stop_count_ = get_performance_counter();
}

double high_precision_timer::get_elapsed_ms_at(std::int64_t counter) const {
  return static_cast<double>(counter - start_count_) / static_cast<double>(performance_frequency) * 1000.0;
}

double high_precision_timer::get_elapsed_ms() const {
  return get_elapsed_ms_at(stop_count_);
}

// --- interval_timer ---

bool interval_timer::has_elapsed() const {
  return get_time_ms() - start_ms_ > period_ms_;
}

void interval_timer::restart() {
  if (period_ms_ < 1) period_ms_ = 1;
  start_ms_ = get_time_ms();
}

// --- scoped_timer ---

scoped_timer::scoped_timer(std::string name, std::int64_t threshold_ms)
    : scoped_timer(std::move(name), threshold_ms, std::cout) {}

scoped_timer::scoped_timer(std::string name, std::int64_t threshold_ms, std::ostream& out)
    : name_(std::move(name)), start_ms_(get_precise_time_ms()), threshold_ms_(threshold_ms), out_(&out) {}

scoped_timer::~scoped_timer() {
  const std::int64_t elapsed = get_precise_time_ms() - start_ms_;
  if (elapsed >= threshold_ms_) *out_ << name_ << " duration : " << elapsed << " ms\n";
}

}  // namespace ulra::timing
