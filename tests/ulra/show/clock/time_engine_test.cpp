#include "ulra/show/clock/time_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

#include "support/report_capture.h"
#include "ulra/timing/clock.h"

namespace {

using ulra::show::time_engine;
using ulra::timing::manual_clock;
using ulra::timing::scoped_clock_source;
using ulra::timing::time;

constexpr std::int64_t second_ns = 1'000'000'000;

// The wall clock starts at noon UTC of a fixed day, so the local day the
// clock counts from is that day in every time zone within 12 hours of UTC.
struct time_engine_test : ::testing::Test {
  manual_clock clock{1000 * second_ns, 1'752'148'800LL * second_ns};
  scoped_clock_source source{clock};
};

TEST_F(time_engine_test, runs_pauses_and_changes_speed_without_jumps) {
  time_engine engine(25000);
  EXPECT_EQ(engine.speed(), 1.0);
  EXPECT_DOUBLE_EQ(engine.get_time().microseconds(), 0.0);
  EXPECT_EQ(engine.get_time().frame_rate(), 25000);
  clock.advance_ms(1500);
  EXPECT_DOUBLE_EQ(engine.get_time().microseconds(), 1.5e6);

  engine.set_speed(0.0);  // pause keeps the reached time
  EXPECT_FALSE(engine.is_running());
  clock.advance_ms(4000);
  EXPECT_DOUBLE_EQ(engine.get_time().microseconds(), 1.5e6);

  engine.set_speed(2.0);
  clock.advance_ms(1000);
  EXPECT_DOUBLE_EQ(engine.get_time().microseconds(), 3.5e6);

  engine.seek(time(10e6));  // seeking keeps the speed
  clock.advance_ms(500);
  EXPECT_DOUBLE_EQ(engine.get_time().microseconds(), 11e6);
}

TEST_F(time_engine_test, running_backwards_stops_at_zero) {
  time_engine engine;
  engine.seek(time(2e6));
  engine.set_speed(-5.0);
  clock.advance_ms(1000);
  EXPECT_DOUBLE_EQ(engine.get_time().microseconds(), 0.0);
}

TEST_F(time_engine_test, bad_speeds_and_positions_are_reported_and_made_safe) {
  time_engine engine;
  clock.advance_ms(1000);
  ulra::test::report_capture capture;
  engine.set_speed(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(engine.speed(), 0.0);
  engine.seek(time(-3e6));
  EXPECT_DOUBLE_EQ(engine.get_time().microseconds(), 0.0);
  engine.seek(time(std::numeric_limits<double>::infinity()));
  EXPECT_DOUBLE_EQ(engine.get_time().microseconds(), 0.0);
  EXPECT_EQ(capture.asserts().size(), 3u);
}

TEST_F(time_engine_test, date_time_counts_from_the_local_midnight_of_its_day) {
  time_engine engine;
  const auto today = ulra::timing::date_time::now();
  engine.set_speed(0.0);
  engine.seek(time((3600.0 * 13 + 60 * 5 + 9) * 1e6));
  const auto shown = engine.date_time();
  EXPECT_EQ(shown.format_date(), today.format_date());
  EXPECT_EQ(shown.format_time(), "13:05:09");
  engine.seek(time((86400.0 + 61) * 1e6));
  EXPECT_EQ(engine.date_time().format_date(), today.next_day().format_date());
  EXPECT_EQ(engine.date_time().format_time(), "00:01:01");
}

// The UI thread plays and seeks while another thread reads the clock.
TEST_F(time_engine_test, reads_on_another_thread_see_whole_changes) {
  time_engine engine;
  std::atomic<bool> bad{false};
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done.load()) {
      const double t = engine.get_time().microseconds();
      if (!(t >= 0.0 && t <= 1e7)) bad = true;
      (void)engine.date_time();
    }
  });
  for (int i = 0; i < 2000; ++i) {
    engine.set_speed(i % 3 - 1.0);
    engine.seek(time((i % 10) * 1e6));
    clock.advance_ms(1);
  }
  done = true;
  reader.join();
  EXPECT_FALSE(bad.load());
}

}  // namespace
