#pragma once
// Clocks and the three small timers built on them.
//
// Every clock reads one process-wide clock source. The program uses the
// system source (CLOCK_MONOTONIC and CLOCK_REALTIME, in place of the Windows
// multimedia timer and performance counter); tests install a `manual_clock`
// with `scoped_clock_source`, so time-outs, throttling and rate logic are
// tested by moving the clock instead of sleeping.
//
// All counts are signed 64-bit and monotonic: nothing wraps after 49.7 days
// of uptime, so differences of readings are always plain subtractions.
//
// Thread safety: the clocks and the clock-source switch are safe on any
// thread. Timer objects are plain values owned by one thread at a time.

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace ulra::timing {

// Where the clocks get their readings.
class clock_source {
 public:
  virtual ~clock_source() = default;
  // Nanoseconds since a fixed point in the past (system start-up for the
  // system source); never goes backwards.
  virtual std::int64_t monotonic_ns() const noexcept = 0;
  // Wall-clock nanoseconds since 1970-01-01 00:00:00 UTC; read by
  // `date_time::now`.
  virtual std::int64_t wall_ns() const noexcept = 0;
};

// The process's real clocks.
clock_source& system_clock_source() noexcept;

// A clock that moves only when told to. Both readings are atomics, so a test
// may advance the clock while a worker thread reads it.
class manual_clock final : public clock_source {
 public:
  explicit manual_clock(std::int64_t monotonic_ns = 0, std::int64_t wall_ns = 0) noexcept
      : monotonic_ns_(monotonic_ns), wall_ns_(wall_ns) {}

  std::int64_t monotonic_ns() const noexcept override { return monotonic_ns_.load(std::memory_order_acquire); }
  std::int64_t wall_ns() const noexcept override { return wall_ns_.load(std::memory_order_acquire); }

  void set_monotonic_ns(std::int64_t ns) noexcept { monotonic_ns_.store(ns, std::memory_order_release); }
  void set_monotonic_ms(std::int64_t ms) noexcept { set_monotonic_ns(ms * 1'000'000); }
  void set_wall_ns(std::int64_t ns) noexcept { wall_ns_.store(ns, std::memory_order_release); }

  // Moves both readings forward (or back, for a negative step) together.
  void advance_ns(std::int64_t ns) noexcept {
    monotonic_ns_.fetch_add(ns, std::memory_order_acq_rel);
    wall_ns_.fetch_add(ns, std::memory_order_acq_rel);
  }
  void advance_us(std::int64_t us) noexcept { advance_ns(us * 1000); }
  void advance_ms(std::int64_t ms) noexcept { advance_ns(ms * 1'000'000); }

 private:
  std::atomic<std::int64_t> monotonic_ns_;
  std::atomic<std::int64_t> wall_ns_;
};

// The source every clock reads now. The reference stays valid only while
// that source is installed: use it on the installing thread (to check which
// source is in place); other threads read through the clock functions below,
// which are safe against the source being replaced.
clock_source& current_clock_source() noexcept;

// Makes `source` the process-wide clock source (nullptr: the system source)
// and returns the previous one. Returns only once no other thread is still
// reading the source it replaced, so the caller may destroy that source right
// after; the caller keeps `source` alive until it is replaced again.
clock_source* set_clock_source(clock_source* source) noexcept;

// Installs a clock source for the lifetime of this object, then restores the
// previous one.
class scoped_clock_source {
 public:
  explicit scoped_clock_source(clock_source& source) noexcept : previous_(set_clock_source(&source)) {}
  ~scoped_clock_source() { set_clock_source(previous_); }
  scoped_clock_source(const scoped_clock_source&) = delete;
  scoped_clock_source& operator=(const scoped_clock_source&) = delete;

 private:
  clock_source* previous_;
};

// --- Clocks -----------------------------------------------------------------

// Milliseconds since system start-up, 64-bit and monotonic. Linux's clocks
// and sleeps already have sub-millisecond granularity, so there is no timer
// resolution to raise on first use.
std::int64_t get_time_ms() noexcept;

// Wall-clock nanoseconds since 1970-01-01 00:00:00 UTC from the current
// source; what `date_time::now` reads.
std::int64_t get_wall_time_ns() noexcept;

// The high-resolution counter (nanoseconds of the monotonic clock) and its
// frequency in counts per second.
std::int64_t get_performance_counter() noexcept;
inline constexpr std::int64_t performance_frequency = 1'000'000'000;

// The high-resolution clock in microseconds, whole milliseconds (truncated),
// milliseconds and seconds. Same time base as `get_time_ms`.
double get_precise_time_us() noexcept;
std::int64_t get_precise_time_ms() noexcept;
double get_precise_time_ms_double() noexcept;
double get_precise_time_s() noexcept;

// --- Timers -----------------------------------------------------------------

class high_precision_timer_base {
 public:
  virtual ~high_precision_timer_base() = default;
  virtual void start() = 0;
  virtual void stop() = 0;
  // Milliseconds from the last `start` to the given counter value.
  virtual double get_elapsed_ms_at(std::int64_t counter) const = 0;
  // Milliseconds from the last `start` to the last `stop`.
  virtual double get_elapsed_ms() const = 0;
};

// Measures one interval at a time: `start`, the work, `stop`,
// `get_elapsed_ms`. A loop with a time budget calls `stop` and
// `get_elapsed_ms` on every pass. Before any `start`/`stop` both counts are 0.
class high_precision_timer : public high_precision_timer_base {
 public:
  high_precision_timer() = default;
  void start() override;
  void stop() override;
  double get_elapsed_ms_at(std::int64_t counter) const override;
  double get_elapsed_ms() const override;

  std::int64_t start_count() const { return start_count_; }
  std::int64_t stop_count() const { return stop_count_; }

 private:
  std::int64_t start_count_ = 0;
  std::int64_t stop_count_ = 0;
};

// Throttles a periodic step: `has_elapsed` turns true once more than the
// period has passed since the last `restart`. A new timer has started at 0,
// so it reports elapsed on its first test.
class interval_timer {
 public:
  explicit interval_timer(std::int64_t period_ms) : period_ms_(period_ms) {}

  bool has_elapsed() const;
  // Starts a new period now; a period below 1 ms becomes 1 ms.
  void restart();

  std::int64_t period_ms() const { return period_ms_; }
  std::int64_t start_ms() const { return start_ms_; }

 private:
  std::int64_t start_ms_ = 0;
  std::int64_t period_ms_;
};

// Prints how long a block took when it took at least `threshold_ms`:
// "<name> duration : <ms> ms\n" on destruction (also when the block is left
// by an exception). Writes to standard output unless another stream is given;
// the stream is not flushed and must outlive the timer.
class scoped_timer {
 public:
  explicit scoped_timer(std::string name, std::int64_t threshold_ms = 0);
  scoped_timer(std::string name, std::int64_t threshold_ms, std::ostream& out);
  ~scoped_timer();
  scoped_timer(const scoped_timer&) = delete;
  scoped_timer& operator=(const scoped_timer&) = delete;

 private:
  std::string name_;
  std::int64_t start_ms_;
  std::int64_t threshold_ms_;
  std::ostream* out_;
};

}  // namespace ulra::timing
