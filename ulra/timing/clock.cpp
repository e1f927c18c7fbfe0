#include "ulra/timing/clock.h"

#include <time.h>

#include <atomic>
#include <iostream>
#include <mutex>
#include <thread>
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

// The installed source; nullptr stands for the system source, so the
// program's own path is one acquire load and a direct clock_gettime.
//
// An installed source belongs to its installer (a test's manual clock on the
// stack), yet other threads read it: the log writer stamps every line with
// `date_time::now`. Replacing a source is therefore a grace period in the
// manner of RCU: readers of an installed source count themselves in one of
// two slots, chosen by an epoch, and `set_clock_source` returns only after
// both slots have drained once past the switch. A reader that still holds the
// old pointer entered before the switch and is counted until it leaves, so
// once `set_clock_source` returns the installer may destroy the old source.
// Flipping the epoch sends new readers to the other slot, so a steady stream
// of readers cannot hold the switch up. Every operation on the epoch, the
// slots and the pointer is sequentially consistent: the argument needs one
// total order of the switch and the readers' entries.
std::atomic<clock_source*> g_source{nullptr};
std::atomic<unsigned> g_epoch{0};
std::atomic<std::int64_t> g_readers[2]{};
std::mutex g_switch_mutex;  // one switch at a time

class reader_pass {
 public:
  reader_pass() noexcept : slot_(g_epoch.load() & 1u) { g_readers[slot_].fetch_add(1); }
  ~reader_pass() { g_readers[slot_].fetch_sub(1); }
  reader_pass(const reader_pass&) = delete;
  reader_pass& operator=(const reader_pass&) = delete;

 private:
  unsigned slot_;
};

void wait_for_readers_of_replaced_source() noexcept {
  for (int phase = 0; phase < 2; ++phase) {
    const unsigned slot = g_epoch.fetch_add(1) & 1u;
    while (g_readers[slot].load() != 0) std::this_thread::yield();
  }
}

std::int64_t read_source(std::int64_t (clock_source::*reading)() const noexcept, clockid_t system_id) noexcept {
  if (g_source.load(std::memory_order_acquire) == nullptr) return read_clock(system_id);
  reader_pass pass;
  clock_source* s = g_source.load();
  return s ? (s->*reading)() : read_clock(system_id);
}

inline std::int64_t monotonic_now() noexcept {
  return read_source(&clock_source::monotonic_ns, CLOCK_MONOTONIC);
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
  std::lock_guard lock(g_switch_mutex);
  clock_source* previous = g_source.exchange(source);
  if (previous != nullptr && previous != source) wait_for_readers_of_replaced_source();
  return previous ? previous : &g_system_source;
}

std::int64_t get_wall_time_ns() noexcept {
  return read_source(&clock_source::wall_ns, CLOCK_REALTIME);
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
