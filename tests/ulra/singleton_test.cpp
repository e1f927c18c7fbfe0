#include "ulra/singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

std::atomic<int> g_constructed{0};

struct counted : ulra::singleton<counted> {
  counted() {
    ++g_constructed;
    // Widen the window in which a racing caller could construct a second one.
    std::this_thread::yield();
  }
  int value = 7;
};

TEST(singleton, concurrent_first_calls_construct_one_object) {
  counted::destroy();
  g_constructed = 0;
  constexpr int threads = 16;
  std::barrier sync(threads);
  std::vector<counted*> seen(threads);
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i)
    pool.emplace_back([&, i] {
      sync.arrive_and_wait();
      seen[i] = counted::instance();
    });
  for (auto& t : pool) t.join();
  EXPECT_EQ(g_constructed.load(), 1);
  for (auto* p : seen) EXPECT_EQ(p, seen[0]);
  EXPECT_EQ(seen[0]->value, 7);
  counted::destroy();
}

TEST(singleton, destroyed_instance_is_created_again) {
  counted::destroy();
  g_constructed = 0;
  counted::instance()->value = 99;
  EXPECT_TRUE(counted::exists());
  counted::destroy();
  EXPECT_FALSE(counted::exists());
  counted::destroy();  // a second destroy is harmless
  EXPECT_EQ(counted::instance()->value, 7);  // a fresh object, not the old one
  EXPECT_EQ(g_constructed.load(), 2);
  counted::destroy();
}

std::atomic<int> g_failures_left{0};

struct flaky : ulra::singleton<flaky> {
  flaky() {
    if (g_failures_left.fetch_sub(1) > 0) throw std::runtime_error("not yet");
  }
};

TEST(singleton, throwing_constructor_leaves_nothing_and_next_call_retries) {
  g_failures_left = 1;
  EXPECT_THROW(flaky::instance(), std::runtime_error);
  EXPECT_FALSE(flaky::exists());
  EXPECT_NE(flaky::instance(), nullptr);
  flaky::destroy();
}

// A constructor may create another singleton: each type has its own lock.
struct inner : ulra::singleton<inner> {};
struct outer : ulra::singleton<outer> {
  outer() : dependency(inner::instance()) {}
  inner* dependency;
};

TEST(singleton, constructor_may_create_other_singletons) {
  EXPECT_EQ(outer::instance()->dependency, inner::instance());
  outer::destroy();
  inner::destroy();
}

}  // namespace
