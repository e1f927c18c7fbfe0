#include "ulra/action_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/wait.h"

namespace {

using namespace std::chrono_literals;

// The test thread plays the main thread; each test starts with an empty queue.
class action_queue_test : public ::testing::Test {
 protected:
  void SetUp() override {
    queue().set_owner_thread();
    queue().execute();
  }
  static ulra::action_queue& queue() { return *ulra::action_queue::instance(); }
};

// Drains the queue on this (owner) thread until `done` holds; bounded.
template <class Pred>
bool drain_until(Pred done) {
  return ulra::test::wait_until([&] {
    ulra::action_queue::instance()->execute();
    return done();
  });
}

TEST_F(action_queue_test, post_on_the_owner_thread_runs_at_once) {
  int runs = 0;
  queue().post([&] { ++runs; });
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(queue().size(), 0u);
  queue().execute();
  EXPECT_EQ(runs, 1);
}

TEST_F(action_queue_test, worker_actions_run_in_order_and_later_posts_wait_for_the_next_batch) {
  std::vector<int> order;
  std::thread worker([&] {
    for (int i = 1; i <= 3; ++i) queue().post([&order, i] { order.push_back(i); });
  });
  worker.join();
  EXPECT_TRUE(order.empty());

  std::thread fourth;
  queue().post([] {});  // owner: runs now, not queued
  // The first action of the batch posts a fourth from a worker and waits until
  // it is queued, so it certainly arrives during this execute.
  auto& q = queue();
  std::atomic<bool> queued{false};
  std::thread([&] {
    q.post([&] {
      fourth = std::thread([&] {
        q.post([&order] { order.push_back(4); });
        queued = true;
      });
      while (!queued) std::this_thread::yield();
    });
  }).join();
  // Now queued: 1, 2, 3, and the poster of 4.
  q.execute();
  fourth.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(q.size(), 1u);
  q.execute();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(action_queue_test, post_and_wait_returns_after_the_main_thread_ran_it) {
  std::atomic<bool> ran{false};
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    queue().post_and_wait([&] { ran = true; });
    EXPECT_TRUE(ran.load());
    returned = true;
  });
  // It cannot return before the main thread drains.
  ulra::test::wait_until([&] { return queue().size() != 0; }, 100ms);
  EXPECT_FALSE(returned.load());
  EXPECT_TRUE(drain_until([&] { return returned.load(); }));
  worker.join();
}

TEST_F(action_queue_test, throwing_action_keeps_the_rest_and_never_strands_a_waiter) {
  std::vector<int> order;
  std::atomic<bool> waiter_returned{false};
  std::thread([&] {
    queue().post([&] { order.push_back(1); });
    queue().post([] { throw std::runtime_error("boom"); });
    queue().post([&] { order.push_back(3); });
  }).join();
  std::thread waiter([&] {
    queue().post_and_wait([] { throw std::runtime_error("waited action fails"); });
    waiter_returned = true;
  });
  ASSERT_TRUE(ulra::test::wait_until([&] { return queue().size() >= 4; }));

  EXPECT_THROW(queue().execute(), std::runtime_error);
  EXPECT_EQ(order, std::vector<int>{1});
  EXPECT_EQ(queue().size(), 2u);                        // 3 and the waiter's action were kept
  EXPECT_THROW(queue().execute(), std::runtime_error);  // the waiter's action throws
  EXPECT_EQ(order, (std::vector<int>{1, 3}));
  waiter.join();
  EXPECT_TRUE(waiter_returned.load());
}

}  // namespace
