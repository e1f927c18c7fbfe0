#include "ulra/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "support/report_capture.h"
#include "ulra/threading/semaphore.h"
#include "ulra/timing/clock.h"

namespace {

using namespace std::chrono_literals;
using ulra::threading::semaphore;

constexpr std::int32_t one_hour_ms = 3'600'000;

TEST(timer_test, remaining_wait_is_what_is_left_of_the_period) {
  struct case_t {
    std::int32_t period;
    std::int64_t start, now, wait;
  };
  const std::vector<case_t> cases = {
      {100, 0, 30, 70},
      {100, 0, 150, 0},  // overran: next call at once, nothing made up
      {100, 0, 100, 0},
      {0, 0, 0, 0},
      {-20, 0, 0, 0},
      // Past 2^32 ms (49.7 days of uptime) nothing wraps.
      {100, 4'294'967'290, 4'294'967'300, 90},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ulra::timer::remaining_wait_ms(c.period, c.start, c.now), c.wait)
        << c.period << " " << c.start << " " << c.now;
  }
}

TEST(timer_test, calls_repeat_until_stopped) {
  ulra::timer t(1);
  semaphore calls(0, 1'000'000);
  std::atomic<int> count{0};
  t.callback = [&] {
    ++count;
    calls.release();
  };
  t.stop_timer();  // never started: nothing
  t.start_timer();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(calls.try_acquire_for(10s));
  t.stop_timer();
  EXPECT_FALSE(t.is_timer_running());
  // The worker is joined: no call can follow the stop.
  const int after_stop = count.load();
  EXPECT_FALSE(calls.try_acquire_for(5ms) && count.load() > after_stop);

  // Started again, it runs again.
  t.start_timer();
  ASSERT_TRUE(calls.try_acquire_for(10s));
  t.stop_timer();
}

TEST(timer_test, first_call_is_immediate_and_stop_cuts_a_long_wait_short) {
  ulra::timer t(one_hour_ms);
  semaphore called(0, 100);
  std::atomic<int> count{0};
  t.callback = [&] {
    ++count;
    called.release();
  };
  t.start_timer();
  ASSERT_TRUE(called.try_acquire_for(10s));
  t.stop_timer();  // would block for an hour without the wake-up
  EXPECT_EQ(count.load(), 1);
}

TEST(timer_test, period_is_measured_on_the_millisecond_clock) {
  // The callback moves the clock past the period, as a slow call would: the
  // next call follows at once, even with a period of an hour.
  ulra::timing::manual_clock clock(1'000'000'000);
  ulra::timing::scoped_clock_source use(clock);
  ulra::timer t(one_hour_ms);
  semaphore calls(0, 100);
  t.callback = [&] {
    clock.advance_ms(one_hour_ms + 1);
    calls.release();
  };
  t.start_timer();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(calls.try_acquire_for(10s));
  t.stop_timer();
}

TEST(timer_test, second_start_is_refused_with_one_error) {
  ulra::test::report_capture capture;
  ulra::timer t(one_hour_ms);
  std::atomic<int> count{0};
  t.callback = [&] { ++count; };
  t.start_timer();
  t.start_timer();
  t.stop_timer();
  EXPECT_EQ(count.load(), 1);  // one worker, one immediate call
  const std::vector<ulra::test::captured_record> expected = {
      {2, "", "timer::start_timer() : thread already running, could not start timer."}};
  EXPECT_EQ(capture.records(), expected);
}

TEST(timer_test, callback_is_copied_at_start_and_execute_runs_without_one) {
  struct derived_timer : ulra::timer {
    derived_timer() : timer(one_hour_ms) {}
    ~derived_timer() override { stop_timer(); }
    void execute() override {
      ++executes;
      ran.release();
    }
    std::atomic<int> executes{0};
    semaphore ran{0, 100};
  };
  derived_timer t;
  t.start_timer();
  ASSERT_TRUE(t.ran.try_acquire_for(10s));
  t.stop_timer();
  EXPECT_EQ(t.executes.load(), 1);

  std::atomic<int> first{0}, second{0};
  semaphore ran(0, 100);
  t.callback = [&] {
    ++first;
    ran.release();
  };
  t.start_timer();
  ASSERT_TRUE(ran.try_acquire_for(10s));
  t.callback = [&] { ++second; };  // reaches only the next start
  t.stop_timer();
  EXPECT_EQ(first.load(), 1);
  EXPECT_EQ(second.load(), 0);
  EXPECT_EQ(t.executes.load(), 1);  // a callback replaces execute

  // The base execute does nothing.
  ulra::timer plain(1);
  plain.start_timer();
  plain.stop_timer();
}

TEST(timer_test, stop_from_inside_the_callback_ends_the_loop) {
  ulra::timer t(0);
  std::atomic<int> count{0};
  semaphore done(0, 100);
  t.callback = [&] {
    if (++count == 3) {
      t.stop_timer();
      done.release();
    }
  };
  t.start_timer();
  ASSERT_TRUE(done.try_acquire_for(10s));
  t.stop_timer();  // joins the worker that ended itself
  EXPECT_EQ(count.load(), 3);
}

}  // namespace
