#include "ulra/system/message_pump.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ulra::system;

// Each case runs on a thread of its own, so that no other test's sources are
// registered on it.
template <typename F>
void on_fresh_thread(F&& body) {
  std::thread thread(std::forward<F>(body));
  thread.join();
}

TEST(message_pump, returns_zero_at_once_without_sources_or_waiting_events) {
  on_fresh_thread([] {
    EXPECT_EQ(dispatch_pending_messages(), 0u);
    auto idle = add_event_source([] { return 0u; });
    EXPECT_EQ(dispatch_pending_messages(), 0u);
  });
}

TEST(message_pump, calls_sources_in_registration_order_and_sums_their_counts) {
  on_fresh_thread([] {
    std::string calls;
    auto a = add_event_source([&] {
      calls += 'a';
      return 2u;
    });
    auto b = add_event_source([&] {
      calls += 'b';
      return 0u;
    });
    auto c = add_event_source([&] {
      calls += 'c';
      return 5u;
    });
    EXPECT_EQ(dispatch_pending_messages(), 7u);
    EXPECT_EQ(calls, "abc");

    b.reset();
    EXPECT_FALSE(b.active());
    calls.clear();
    EXPECT_EQ(dispatch_pending_messages(), 7u);
    EXPECT_EQ(calls, "ac");

    // Moving hands the registration over; assigning over one drops it.
    event_source_registration moved = std::move(a);
    EXPECT_FALSE(a.active());
    EXPECT_TRUE(moved.active());
    moved = std::move(c);
    calls.clear();
    EXPECT_EQ(dispatch_pending_messages(), 5u);
    EXPECT_EQ(calls, "c");
  });
}

TEST(message_pump, sources_belong_to_the_registering_thread) {
  on_fresh_thread([] {
    int calls = 0;
    auto mine = add_event_source([&] {
      ++calls;
      return 1u;
    });
    on_fresh_thread([] { EXPECT_EQ(dispatch_pending_messages(), 0u); });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(dispatch_pending_messages(), 1u);
    EXPECT_EQ(calls, 1);

    // Dropping a registration on another thread is allowed.
    on_fresh_thread([&] { mine.reset(); });
    EXPECT_EQ(dispatch_pending_messages(), 0u);
    EXPECT_EQ(calls, 1);
  });
}

TEST(message_pump, a_registration_outliving_its_thread_is_inert) {
  event_source_registration orphan;
  on_fresh_thread([&] { orphan = add_event_source([] { return 1u; }); });
  EXPECT_FALSE(orphan.active());
  orphan.reset();  // must not touch the ended thread's list
  EXPECT_EQ(dispatch_pending_messages(), 0u);
}

TEST(message_pump, sources_may_register_and_unregister_during_the_pass) {
  on_fresh_thread([] {
    std::string calls;
    std::optional<event_source_registration> self, later, added;
    // The first source unregisters itself and the third one, and opens a
    // new one (a window created by an event handler).
    self = add_event_source([&] {
      calls += 's';
      self->reset();
      later.reset();
      added = add_event_source([&] {
        calls += 'n';
        return 1u;
      });
      return 1u;
    });
    auto middle = add_event_source([&] {
      calls += 'm';
      return 1u;
    });
    later = add_event_source([&] {
      calls += 'l';
      return 1u;
    });

    EXPECT_EQ(dispatch_pending_messages(), 3u);
    EXPECT_EQ(calls, "smn");
    calls.clear();
    EXPECT_EQ(dispatch_pending_messages(), 2u);
    EXPECT_EQ(calls, "mn");
  });
}

TEST(message_pump, sources_may_pump_recursively) {
  on_fresh_thread([] {
    int depth = 0, inner_result = -1;
    auto outer = add_event_source([&] {
      if (depth++ == 0) inner_result = static_cast<int>(dispatch_pending_messages());
      return 1u;
    });
    auto other = add_event_source([] { return 2u; });
    // Nested pass: outer (depth 1, no further nesting) 1 + other 2.
    EXPECT_EQ(dispatch_pending_messages(), 3u);
    EXPECT_EQ(inner_result, 3);
  });
}

}  // namespace
