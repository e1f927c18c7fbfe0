#include "ulra/async.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "support/log_capture.h"
#include "support/wait.h"

namespace {

using namespace std::chrono_literals;

// State shared with the jobs lives on the heap and is captured by value, so
// no job refers to the test's stack frame.
struct shared_flags {
  std::atomic<bool> release{false};
  std::atomic<bool> first_done{false};
  std::atomic<int> second_runs{0};
};

TEST(async_test, busy_until_the_job_returns) {
  auto flags = std::make_shared<shared_flags>();
  std::unique_ptr<ulra::async> slot;
  ulra::async::launch(slot, [flags] {
    while (!flags->release) std::this_thread::yield();
  });
  EXPECT_TRUE(slot->is_busy());
  EXPECT_EQ(slot->get_name(), "async");
  flags->release = true;
  EXPECT_TRUE(ulra::test::wait_until([&] { return !slot->is_busy(); }));
}

TEST(async_test, replacing_a_running_job_waits_for_it) {
  auto flags = std::make_shared<shared_flags>();
  std::unique_ptr<ulra::async> slot;
  ulra::async::launch(slot, [flags] {
    while (!flags->release) std::this_thread::yield();
    flags->first_done = true;
  });
  std::thread releaser([flags] {
    std::this_thread::sleep_for(20ms);
    flags->release = true;
  });
  ulra::async::launch(slot, [flags] { ++flags->second_runs; });
  EXPECT_TRUE(flags->first_done.load());  // the replacement returned only after the old job
  releaser.join();
  slot.reset();
  EXPECT_EQ(flags->second_runs.load(), 1);
}

TEST(async_test, throwing_or_empty_job_is_reported_and_stays_busy) {
  ulra::test::log_capture capture;
  std::unique_ptr<ulra::async> slot;
  ulra::async::launch(slot, [] { throw std::runtime_error("boom"); });
  slot->stop();
  EXPECT_TRUE(slot->is_busy());
  ulra::async::launch(slot, nullptr);
  slot->stop();
  EXPECT_TRUE(slot->is_busy());
  const auto messages = capture.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0],
            "OSK Software just generated a boom exception in thread \"async\"\nThis thread is now stopped");
  EXPECT_NE(messages[1].find("in thread \"async\""), std::string::npos);
}

}  // namespace
