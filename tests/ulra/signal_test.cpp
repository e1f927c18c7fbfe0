#include "ulra/signal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ulra/threading/semaphore.h"

namespace {

using ulra::signal;
using ulra::signal_token_base;

TEST(signal_test, handlers_run_in_subscription_order_and_tokens_disconnect_individually) {
  signal<int> s;
  s.emit(1);  // no subscribers: nothing happens

  std::vector<std::string> calls;
  std::vector<std::unique_ptr<signal<int>::token>> tokens;
  for (const char* name : {"a", "b", "c", "d"}) {
    tokens.push_back(s.connect([&calls, name](int v) { calls.push_back(name + std::to_string(v)); }));
  }
  s.emit(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "c1", "d1"}));

  // A token made after freeing the first one usually reuses its (lowest)
  // address; it must still be called last.
  tokens[0].reset();
  tokens[0] = s.connect([&calls](int v) { calls.push_back("e" + std::to_string(v)); });
  calls.clear();
  s.emit(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"b1", "c1", "d1", "e1"}));

  calls.clear();
  tokens[1].reset();
  s.emit(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"c2", "d2", "e2"}));

  // The same callable connected twice is two connections.
  calls.clear();
  auto handler = [&calls](int v) { calls.push_back("x" + std::to_string(v)); };
  auto x1 = s.connect(handler);
  auto x2 = s.connect(handler);
  tokens.clear();
  s.emit(3);
  EXPECT_EQ(calls, (std::vector<std::string>{"x3", "x3"}));
  calls.clear();
  x1.reset();
  s.emit(4);
  EXPECT_EQ(calls, (std::vector<std::string>{"x4"}));
}

TEST(signal_test, reference_arguments_are_shared_and_value_arguments_copied_per_handler) {
  signal<int&> by_ref;
  auto r1 = by_ref.connect([](int& v) { v += 1; });
  auto r2 = by_ref.connect([](int& v) { v *= 10; });
  int value = 1;
  by_ref.emit(value);
  EXPECT_EQ(value, 20);

  signal<std::string> by_value;
  std::vector<std::string> seen;
  auto v1 = by_value.connect([&](std::string s) {
    seen.push_back(s);
    s = "changed";
  });
  auto v2 = by_value.connect([&](std::string s) { seen.push_back(s); });
  std::string text = "original";
  by_value.emit(text);
  EXPECT_EQ(seen, (std::vector<std::string>{"original", "original"}));
  EXPECT_EQ(text, "original");
}

TEST(signal_test, signal_and_tokens_may_die_in_either_order) {
  auto capture = std::make_shared<int>(0);
  std::weak_ptr<int> watch = capture;
  std::unique_ptr<signal<>::token> survivor;
  std::vector<std::unique_ptr<signal_token_base>> mixed;
  {
    signal<> s;
    signal<int, const std::string&> other;
    survivor = s.connect([capture] {});
    mixed.push_back(s.connect([] {}));
    mixed.push_back(other.connect([](int, const std::string&) {}));
    capture.reset();
    EXPECT_FALSE(watch.expired());
  }
  // The signal freed its handlers (and their captures) when it went.
  EXPECT_TRUE(watch.expired());
  survivor.reset();  // detached: touches only the shared state
  mixed.clear();
}

TEST(signal_test, handler_that_drops_its_own_token_keeps_the_emission_going) {
  signal<> s;
  std::vector<int> calls;
  auto capture = std::make_shared<int>(7);
  std::weak_ptr<int> watch = capture;
  std::unique_ptr<signal<>::token> self;
  auto first = s.connect([&] { calls.push_back(1); });
  self = s.connect([&calls, &self, capture] {
    self.reset();
    // Its callable is destroyed only when the emission ends, so the capture
    // is still usable here.
    calls.push_back(*capture * 10);
  });
  auto last = s.connect([&] { calls.push_back(3); });
  capture.reset();

  s.emit();
  EXPECT_EQ(calls, (std::vector<int>{1, 70, 3}));
  EXPECT_TRUE(watch.expired());
  calls.clear();
  s.emit();
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));
}

TEST(signal_test, handler_that_drops_the_next_token_skips_it_safely) {
  signal<> s;
  std::vector<int> calls;
  std::unique_ptr<signal<>::token> next;
  auto first = s.connect([&] {
    calls.push_back(1);
    next.reset();
  });
  next = s.connect([&] { calls.push_back(2); });
  auto last = s.connect([&] { calls.push_back(3); });
  s.emit();
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));
}

TEST(signal_test, handler_connected_during_emission_sorts_after_the_running_one) {
  signal<> s;
  std::vector<std::string> calls;
  std::vector<std::unique_ptr<signal<>::token>> added;
  auto adder = s.connect([&] {
    calls.push_back("adder");
    if (added.empty()) added.push_back(s.connect([&] { calls.push_back("new"); }));
  });
  s.emit();
  EXPECT_EQ(calls, (std::vector<std::string>{"adder", "new"}));
  calls.clear();
  s.emit();
  EXPECT_EQ(calls, (std::vector<std::string>{"adder", "new"}));
}

TEST(signal_test, nested_emission_runs_all_handlers_before_the_outer_one_resumes) {
  signal<int> s;
  std::vector<std::string> calls;
  auto a = s.connect([&](int depth) {
    calls.push_back("a" + std::to_string(depth));
    if (depth == 0) s.emit(1);
  });
  auto b = s.connect([&](int depth) { calls.push_back("b" + std::to_string(depth)); });
  s.emit(0);
  EXPECT_EQ(calls, (std::vector<std::string>{"a0", "a1", "b1", "b0"}));
}

TEST(signal_test, exceptions_end_the_emission_and_release_the_lock) {
  struct case_t {
    const char* name;
    std::function<void()> thrower;  // empty: the empty handler case
  };
  const std::vector<case_t> cases = {
      {"handler throws", [] { throw std::runtime_error("boom"); }},
      {"empty handler", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    signal<> s;
    std::vector<int> calls;
    auto first = s.connect([&] { calls.push_back(1); });
    auto bad = c.thrower ? s.connect(c.thrower) : s.connect(std::function<void()>());
    auto after = s.connect([&] { calls.push_back(3); });
    if (c.thrower) {
      EXPECT_THROW(s.emit(), std::runtime_error);
    } else {
      EXPECT_THROW(s.emit(), std::bad_function_call);
    }
    EXPECT_EQ(calls, (std::vector<int>{1}));

    // Another thread can emit (and would block forever if the mutex leaked).
    bad.reset();
    std::thread other([&] { s.emit(); });
    other.join();
    EXPECT_EQ(calls, (std::vector<int>{1, 1, 3}));
  }
}

TEST(signal_test, token_destroyed_on_another_thread_waits_for_the_running_emission) {
  signal<> s;
  ulra::threading::semaphore entered(0, 1);
  ulra::threading::semaphore proceed(0, 1);
  std::atomic<int> calls{0};
  std::atomic<bool> destroyed{false};
  auto capture = std::make_shared<int>(0);
  std::weak_ptr<int> watch = capture;
  auto token = s.connect([&, capture] {
    if (calls.fetch_add(1) == 0) {
      entered.release();
      proceed.acquire();
      // The destroyer is blocked on the signal's mutex: it cannot have
      // finished while this handler runs.
      EXPECT_FALSE(destroyed.load());
    }
  });
  capture.reset();

  std::thread emitter([&] { s.emit(); });
  entered.acquire();
  std::thread destroyer([&] {
    token.reset();
    destroyed = true;
  });
  // Give the destroyer a bounded chance to reach the lock before releasing.
  EXPECT_FALSE(entered.try_acquire_for(std::chrono::milliseconds(20)));
  proceed.release();
  emitter.join();
  destroyer.join();

  EXPECT_TRUE(watch.expired());  // the handler went with its token
  s.emit();
  EXPECT_EQ(calls.load(), 1);
}

TEST(signal_test, handler_may_destroy_the_signal_itself) {
  auto s = std::make_unique<signal<>>();
  std::vector<int> calls;
  auto first = s->connect([&] {
    calls.push_back(1);
    s.reset();
  });
  auto second = s->connect([&] { calls.push_back(2); });
  s->emit();
  EXPECT_EQ(calls, (std::vector<int>{1}));
  first.reset();  // detached tokens
  second.reset();
}

TEST(signal_test, concurrent_emit_connect_and_disconnect) {
  // Meant for ThreadSanitizer as much as for the counts.
  auto s = std::make_unique<signal<int>>();
  std::atomic<long> sum{0};
  auto base = s->connect([&](int v) { sum += v; });
  constexpr int rounds = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < rounds; ++i) s->emit(1);
    });
  }
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&s] {
      for (int i = 0; i < rounds; ++i) {
        auto tok = s->connect([](int) {});
        if (i % 3 == 0) s->emit(0);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(sum.load(), 4L * rounds);
  // Tokens outlive the signal, released on other threads.
  std::vector<std::unique_ptr<signal<int>::token>> late;
  for (int i = 0; i < 8; ++i) late.push_back(s->connect([](int) {}));
  s.reset();
  std::thread releaser([&] { late.clear(); });
  releaser.join();
}

}  // namespace
