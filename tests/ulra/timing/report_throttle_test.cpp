#include "ulra/timing/report_throttle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace ulra::timing {
namespace {

TEST(report_throttle, files_first_report_then_once_per_period_counting_the_rest) {
  manual_clock clock;  // starts at 0: the first report must not wait a period
  scoped_clock_source use(clock);
  report_throttle throttle(5000);

  auto first = throttle.due();
  EXPECT_TRUE(first);
  EXPECT_EQ(first.suppressed, 0u);
  EXPECT_FALSE(throttle.due());
  clock.advance_ms(4999);
  EXPECT_FALSE(throttle.due());
  clock.advance_ms(1);
  auto second = throttle.due();
  ASSERT_TRUE(second);
  EXPECT_EQ(second.suppressed, 2u);
  EXPECT_FALSE(throttle.due());

  throttle.reset();
  auto after_reset = throttle.due();
  EXPECT_TRUE(after_reset);
  EXPECT_EQ(after_reset.suppressed, 0u);
}

TEST(report_throttle, racing_threads_file_one_report_per_period) {
  manual_clock clock(1'000'000'000);
  scoped_clock_source use(clock);
  report_throttle throttle(1000);
  std::atomic<int> filed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i)
        if (throttle.due()) ++filed;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(filed.load(), 1);
  clock.advance_ms(1000);
  auto next = throttle.due();
  ASSERT_TRUE(next);
  EXPECT_EQ(next.suppressed, 7999u);
}

}  // namespace
}  // namespace ulra::timing
