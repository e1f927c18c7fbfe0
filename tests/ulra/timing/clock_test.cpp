#include "ulra/timing/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/wait.h"
#include "ulra/timing/date_time.h"

namespace ulra::timing {
namespace {

constexpr std::int64_t ms = 1'000'000;  // nanoseconds

TEST(clock_source_seam, manual_clock_drives_every_clock_and_is_removed_with_its_scope) {
  manual_clock clock(1'999'900);  // 1.9999 ms
  {
    scoped_clock_source use(clock);
    EXPECT_EQ(&current_clock_source(), &clock);
    EXPECT_EQ(get_time_ms(), 1);
    EXPECT_EQ(get_precise_time_ms(), 1);  // truncated, not rounded
    EXPECT_DOUBLE_EQ(get_precise_time_us(), 1999.9);
    EXPECT_DOUBLE_EQ(get_precise_time_ms_double(), 1.9999);
    EXPECT_DOUBLE_EQ(get_precise_time_s(), 0.0019999);
    EXPECT_EQ(get_performance_counter(), 1'999'900);
    clock.advance_us(100);
    EXPECT_EQ(get_time_ms(), 2);
  }
  EXPECT_EQ(&current_clock_source(), &system_clock_source());
}

TEST(clock_source_seam, nested_scopes_restore_in_order) {
  manual_clock outer(10 * ms), inner(20 * ms);
  scoped_clock_source use_outer(outer);
  {
    scoped_clock_source use_inner(inner);
    EXPECT_EQ(get_time_ms(), 20);
  }
  EXPECT_EQ(get_time_ms(), 10);
}

// A source that holds its reader inside `monotonic_ns` until released, so a
// test can switch sources while another thread is in the middle of a reading.
class gate_clock final : public clock_source {
 public:
  std::int64_t monotonic_ns() const noexcept override {
    inside.store(true);
    test::wait_until([this] { return released.load(); });
    return 42 * ms;
  }
  std::int64_t wall_ns() const noexcept override { return 0; }

  mutable std::atomic<bool> inside{false};
  std::atomic<bool> released{false};
};

// The log writer reads the clock on its own thread while a test restores the
// previous source and destroys its manual clock: restoring must wait for that
// reader to leave the old source, without blocking readers that come later.
TEST(clock_source_seam, restoring_waits_for_readers_still_inside_the_replaced_source) {
  auto gate = std::make_unique<gate_clock>();
  clock_source* previous = set_clock_source(gate.get());
  std::int64_t read_ms = 0;
  std::thread reader([&] { read_ms = get_time_ms(); });
  ASSERT_TRUE(test::wait_until([&] { return gate->inside.load(); }));

  std::atomic<bool> restored{false};
  std::thread restorer([&] {
    set_clock_source(previous);
    restored.store(true);
  });
  // The switch itself is immediate: new readers already see the old source.
  ASSERT_TRUE(test::wait_until([&] { return &current_clock_source() == previous; }));
  EXPECT_GT(get_performance_counter(), 0);
  EXPECT_FALSE(test::wait_until([&] { return restored.load(); }, std::chrono::milliseconds(50)));

  gate->released.store(true);
  reader.join();
  restorer.join();
  EXPECT_TRUE(restored.load());
  EXPECT_EQ(read_ms, 42);
  gate.reset();
}

// Readers on several threads, sources installed and destroyed in a loop;
// the sanitizer builds turn any reading of a destroyed clock into a failure.
TEST(clock_source_seam, sources_can_be_destroyed_right_after_restoring_while_other_threads_read) {
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) {
    readers.emplace_back([&, i] {
      while (!stop.load()) {
        if (i == 0) {
          (void)date_time::now();
        } else {
          (void)get_time_ms();
        }
      }
    });
  }
  for (int i = 0; i < 2000; ++i) {
    auto clock = std::make_unique<manual_clock>(i * ms, i * ms);
    scoped_clock_source use(*clock);
    EXPECT_EQ(get_time_ms(), i);
  }
  stop.store(true);
  for (auto& t : readers) t.join();
  EXPECT_EQ(&current_clock_source(), &system_clock_source());
}

TEST(system_clock, is_monotonic_and_shares_one_time_base) {
  const std::int64_t a = get_time_ms();
  const std::int64_t p = get_precise_time_ms();
  const std::int64_t b = get_time_ms();
  EXPECT_LE(a, p);
  EXPECT_LE(p, b);
  EXPECT_GT(a, 0);
  std::int64_t last = get_performance_counter();
  for (int i = 0; i < 1000; ++i) {
    const std::int64_t now = get_performance_counter();
    ASSERT_GE(now, last);
    last = now;
  }
}

// The millisecond clock is 64-bit: readings past 2^32 ms (49.7 days of uptime)
// keep counting, and differences across that point stay plain subtractions.
TEST(system_clock, millisecond_clock_does_not_wrap_after_49_7_days) {
  constexpr std::int64_t wrap_ms = std::int64_t{1} << 32;
  manual_clock clock((wrap_ms - 10) * ms);
  scoped_clock_source use(clock);
  interval_timer timer(15);
  timer.restart();
  clock.advance_ms(15);
  EXPECT_FALSE(timer.has_elapsed());
  clock.advance_ms(1);
  EXPECT_EQ(get_time_ms(), wrap_ms + 6);
  EXPECT_TRUE(timer.has_elapsed());
}

TEST(high_precision_timer, measures_start_to_stop_and_to_a_given_counter) {
  manual_clock clock(5000 * ms);
  scoped_clock_source use(clock);
  high_precision_timer timer;
  EXPECT_EQ(timer.get_elapsed_ms(), 0.0);  // both counts still 0
  timer.start();
  clock.advance_us(2500);
  timer.stop();
  EXPECT_DOUBLE_EQ(timer.get_elapsed_ms(), 2.5);
  EXPECT_DOUBLE_EQ(timer.get_elapsed_ms_at(timer.start_count() + 7 * ms), 7.0);
  // A new start overwrites the start count; the old stop is now before it.
  clock.advance_ms(1);
  timer.start();
  EXPECT_DOUBLE_EQ(timer.get_elapsed_ms(), -1.0);
}

TEST(interval_timer, elapses_strictly_after_the_period) {
  manual_clock clock(5000 * ms);
  scoped_clock_source use(clock);
  interval_timer timer(1000);
  EXPECT_TRUE(timer.has_elapsed());  // a new timer started at 0
  timer.restart();
  EXPECT_FALSE(timer.has_elapsed());
  clock.advance_ms(1000);
  EXPECT_FALSE(timer.has_elapsed());  // exactly the period
  clock.advance_ms(1);
  EXPECT_TRUE(timer.has_elapsed());
}

TEST(interval_timer, restart_raises_a_zero_period_to_one_millisecond) {
  manual_clock clock(5000 * ms);
  scoped_clock_source use(clock);
  interval_timer timer(0);
  timer.restart();
  EXPECT_EQ(timer.period_ms(), 1);
  clock.advance_ms(1);
  EXPECT_FALSE(timer.has_elapsed());
  clock.advance_ms(1);
  EXPECT_TRUE(timer.has_elapsed());
}

TEST(scoped_timer, reports_when_the_block_reaches_the_threshold) {
  manual_clock clock(5000 * ms);
  scoped_clock_source use(clock);
  struct row {
    std::int64_t duration_ms;
    const char* line;
  };
  for (auto [duration, line] :
       {row{99, ""}, row{100, "project save duration : 100 ms\n"}, row{1532, "project save duration : 1532 ms\n"}}) {
    std::ostringstream out;
    {
      scoped_timer timer("project save", 100, out);
      clock.advance_ms(duration);
    }
    EXPECT_EQ(out.str(), line);
  }
}

TEST(scoped_timer, reports_also_when_the_block_throws) {
  manual_clock clock(5000 * ms);
  scoped_clock_source use(clock);
  std::ostringstream out;
  try {
    scoped_timer timer("load", 0, out);
    clock.advance_ms(3);
    throw std::runtime_error("bad file");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(out.str(), "load duration : 3 ms\n");
}

TEST(scoped_timer, writes_to_standard_output_by_default) {
  manual_clock clock(5000 * ms);
  scoped_clock_source use(clock);
  testing::internal::CaptureStdout();
  { scoped_timer timer("network hub destruction"); }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "network hub destruction duration : 0 ms\n");
}

}  // namespace
}  // namespace ulra::timing
