#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "support/report_capture.h"
#include "support/scoped_setting.h"
#include "ulra/threading/event_log.h"
#include "ulra/threading/semaphore.h"

namespace {

using ulra::threading::semaphore;

TEST(semaphore_test, releases_past_the_maximum_are_refused_and_leave_the_count) {
  struct case_t {
    int initial, maximum, release;
    bool accepted;
    int count_after;
  };
  const std::vector<case_t> cases = {
      {0, 1024, 1, true, 1},         {1023, 1024, 1, true, 1024}, {1024, 1024, 1, false, 1024},
      {1000, 1024, 30, false, 1000}, {0, 4, 4, true, 4},          {0, 4, 0, false, 0},
      {0, 4, -1, false, 0},          {9, 4, 1, false, 4},  // initial clamped to the maximum
  };
  for (const auto& c : cases) {
    semaphore s(c.initial, c.maximum);
    EXPECT_EQ(s.release(c.release), c.accepted) << c.initial << "+" << c.release << "/" << c.maximum;
    EXPECT_EQ(s.count(), c.count_after) << c.initial << "+" << c.release << "/" << c.maximum;
  }
}

TEST(semaphore_test, acquire_waits_for_a_release_from_another_thread) {
  semaphore s(0, 1024);
  EXPECT_FALSE(s.try_acquire());
  EXPECT_FALSE(s.try_acquire_for(std::chrono::milliseconds(1)));
  std::thread releaser([&] { s.release(2); });
  s.acquire();
  s.acquire();
  releaser.join();
  EXPECT_EQ(s.count(), 0);
}

bool failing_sink(const std::string&, const std::string&, int) {
  return false;
}

TEST(event_log_test, a_failing_sink_is_logged_and_reported) {
  ulra::test::report_capture capture;
  {
    auto sink = ulra::test::scoped_swap(ulra::threading::set_event_log_sink, &failing_sink);
    EXPECT_FALSE(ulra::threading::write_to_event_log("Kaveli", "text"));
  }
  const std::vector<ulra::test::captured_record> expected = {
      {2, "", "::ulra::win32::write_to_event_log error : cannot write to event log "}};
  EXPECT_EQ(capture.records(), expected);
}

}  // namespace
