#include "ulra/timing/rate_meter.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "support/scoped_setting.h"
#include "ulra/timing/clock.h"

namespace {

using ulra::timing::manual_clock;
using ulra::timing::rate_meter;
using ulra::timing::rolling_statistics;
using ulra::timing::scoped_clock_source;

// Standard output captured for the life of the object.
struct cout_capture {
  cout_capture() : previous(std::cout.rdbuf(text.rdbuf())) {}
  ~cout_capture() { std::cout.rdbuf(previous); }
  std::ostringstream text;
  std::streambuf* previous;
};

TEST(rate_meter, computes_once_per_interval_and_prints) {
  manual_clock clock(5'000'000'000);
  scoped_clock_source source(clock);
  cout_capture out;
  rate_meter meter("Sent:", 1.0, true);
  meter.add(1'000'000);
  clock.advance_ms(999);
  EXPECT_EQ(meter.get_rate(), 0.0);  // not one interval yet
  meter.add(2'000'000);
  clock.advance_ms(501);
  EXPECT_DOUBLE_EQ(meter.get_rate(), 2'000'000.0);
  EXPECT_EQ(out.text.str(), "Sent:2e+06\n");
  // Amounts added after a computation count toward the next one only.
  meter.add(500'000);
  clock.advance_ms(500);
  EXPECT_DOUBLE_EQ(meter.get_rate(), 2'000'000.0);
  clock.advance_ms(500);
  EXPECT_DOUBLE_EQ(meter.get_rate(), 500'000.0);
}

TEST(rate_meter, silent_without_print_and_counts_from_a_clock_at_zero) {
  manual_clock clock(0);
  scoped_clock_source source(clock);
  cout_capture out;
  rate_meter meter("GL Read:", 1.0, false);
  clock.advance_ms(3000);
  meter.add(100);
  EXPECT_EQ(meter.get_rate(), 0.0);  // the origin was taken at the first reading, just now
  clock.advance_ms(2000);
  meter.add(100);
  EXPECT_DOUBLE_EQ(meter.get_rate(), 100.0);
  EXPECT_EQ(out.text.str(), "");
}

TEST(rolling_statistics, slides_and_answers) {
  manual_clock clock(1'000'000'000);
  scoped_clock_source source(clock);
  rolling_statistics stats("sync diff:", 1000, 3);
  for (int v : {5, 1, 9, 7}) stats.add_sample(v);
  EXPECT_EQ(stats.size(), 3u);
  EXPECT_EQ(stats.get_min(), 1);
  EXPECT_EQ(stats.get_max(), 9);
  EXPECT_NEAR(stats.get_mean(), 17.0 / 3.0, 1e-12);
  EXPECT_EQ(stats.get_mean_integer(), 5);

  rolling_statistics negative("n", 1000, 10);
  for (int v : {-1, -2, -3}) negative.add_sample(v);
  EXPECT_EQ(negative.get_mean_integer(), -2);

  rolling_statistics spread("s", 1000, 10);
  for (int v : {2, 4, 4, 4, 5, 5, 7, 9}) spread.add_sample(v);
  EXPECT_DOUBLE_EQ(spread.get_standard_deviation(), 2.0);

  rolling_statistics empty("e", 1000, 10);
  EXPECT_EQ(empty.get_min(), 0);
  EXPECT_EQ(empty.get_mean(), 0.0);
  EXPECT_EQ(empty.get_standard_deviation(), 0.0);
  EXPECT_EQ(empty.get_sample_rate(), 0.0);
}

TEST(rolling_statistics, sample_rate_from_arrival_times) {
  manual_clock clock(1'000'000'000);
  scoped_clock_source source(clock);
  rolling_statistics stats("rate", 1000, 10);
  stats.add_sample(1);
  clock.advance_us(20'000);
  stats.add_sample(2);
  EXPECT_DOUBLE_EQ(stats.get_sample_rate(), 50.0);
}

TEST(rolling_statistics, reset_keeps_min_and_max_of_what_it_discards) {
  manual_clock clock(1'000'000'000);
  scoped_clock_source source(clock);
  rolling_statistics stats("frame", 1000, 600);
  stats.add_sample(4, true);
  stats.add_sample(-6, true);
  EXPECT_EQ(stats.size(), 2u);  // no refresh yet: nothing reset
  clock.advance_ms(1000);
  stats.add_sample(10, true);
  EXPECT_EQ(stats.size(), 0u);
  EXPECT_EQ(stats.get_min(), -6);
  EXPECT_EQ(stats.get_max(), 10);
  // The next refresh is due a full interval after this one.
  clock.advance_ms(999);
  stats.add_sample(1, true);
  EXPECT_EQ(stats.size(), 1u);
}

TEST(rolling_statistics, keeps_refreshing_past_24_days_of_uptime) {
  // 2^31 ms is where a 32-bit millisecond difference turns negative.
  manual_clock clock(std::int64_t{1} << 40);
  scoped_clock_source source(clock);
  rolling_statistics stats("long run", 1000, 10);
  clock.advance_ms((std::int64_t{1} << 31) + 5);
  stats.add_sample(3, true);
  EXPECT_EQ(stats.size(), 0u);
  EXPECT_EQ(stats.get_max(), 3);
}

}  // namespace
