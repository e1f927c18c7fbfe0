#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "tolvi_fixture.h"

namespace ulra::tolvi::test {
namespace {

class dispatch_test : public tolvi_test {
 protected:
  void SetUp() override {
    tolvi_test::SetUp();
    undo_manager::instance()->clear();
    root()->set_event_callback([this](const event& e) { seen.push_back(e.event_name); });
  }
  void TearDown() override {
    undo_manager::instance()->clear();
    tolvi_test::TearDown();
  }
  std::vector<std::string> seen;
};

event named(const std::string& name, std::int32_t id = 5) {
  event e(2, id);
  e.event_name = name;
  return e;
}

TEST_F(dispatch_test, callbacks_run_first_then_the_queue_each_including_work_queued_meanwhile) {
  std::vector<std::string> order;
  test_item first("first", 1);
  test_item second("second", 2);
  second.set_callback([&](event& e) { order.push_back("callback " + e.event_name); });
  first.set_callback([&](event& e) {
    order.push_back("callback " + e.event_name);
    second.raise_activation();
  });
  root()->set_event_callback([&](const event& e) {
    order.push_back("listener " + e.event_name);
    if (e.event_name == "a") root()->post_event(named("c"));
  });
  root()->post_event(named("a"));
  root()->post_event(named("b"));
  first.raise_activation();
  root()->process_events();
  EXPECT_EQ(order, (std::vector<std::string>{"callback first", "callback second", "listener a", "listener b",
                                             "listener c"}));
  EXPECT_TRUE(root()->queued_events().empty());
  EXPECT_EQ(root()->internal_event_count(), 0u);
}

TEST_F(dispatch_test, a_feedback_loop_is_cut_after_the_round_limit_and_resumes_next_call) {
  // A listener that answers every event with another, and an item callback
  // that re-raises itself: neither may keep the UI thread in one call.
  std::size_t heard = 0;
  root()->set_event_callback([&](const event&) {
    ++heard;
    root()->post_event(named("again"));
  });
  test_item echo("echo", 3);
  std::size_t echoes = 0;
  echo.set_callback([&](event&) {
    ++echoes;
    echo.raise_activation();
  });
  echo.raise_activation();
  root()->post_event(named("start"));
  ::ulra::test::log_capture logs;
  root()->process_events();
  EXPECT_EQ(echoes, tolvi_interface::max_event_rounds + 1);
  EXPECT_EQ(heard, tolvi_interface::max_event_rounds);
  EXPECT_EQ(root()->internal_event_count(), 1u);
  EXPECT_EQ(root()->queued_events().size(), 1u);
  ASSERT_EQ(logs.messages().size(), 1u);
  EXPECT_NE(logs.messages()[0].find("events still queued after 64 rounds"), std::string::npos);
  // The next call carries on where this one stopped.
  root()->process_events();
  EXPECT_EQ(heard, 2 * tolvi_interface::max_event_rounds);
  root()->set_event_callback(nullptr);
  echo.set_callback(nullptr);
  root()->process_events();
}

TEST_F(dispatch_test, the_plain_function_listener_is_preferred) {
  static int calls = 0;
  calls = 0;
  root()->set_event_function([](const event&) { ++calls; });
  root()->dispatch_event(named("x"));
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(seen.empty());
}

TEST_F(dispatch_test, the_invalid_id_reaches_no_listener) {
  root()->dispatch_event(named("x", invalid_id));
  EXPECT_TRUE(seen.empty());
}

event undoable(const std::string& name) {
  event e = named(name, 40);
  e.undo_event = std::make_unique<event>(3, 40, false);
  e.redo_event = std::make_unique<event>(3, 40, true);
  return e;
}

TEST_F(dispatch_test, events_with_both_states_are_recorded_for_undo) {
  undo_manager* undo = undo_manager::instance();
  root()->dispatch_event(undoable("Mute"));
  ASSERT_EQ(undo->undo_stack().size(), 1u);
  const undo_action& action = *undo->undo_stack().back();
  EXPECT_EQ(action.owner, root());
  EXPECT_EQ(action.action_type, "tolvi_action");
  EXPECT_EQ(action.action_description, "Mute");
  std::istringstream before(action.undo_action_state);
  event b;
  before >> b;
  EXPECT_EQ(b.id, 40);
  EXPECT_FALSE(b.b_value);

  event cue = undoable("cue");
  cue.cue_trigger = true;
  root()->dispatch_event(cue);
  event half = named("half");
  half.undo_event = std::make_unique<event>();
  root()->dispatch_event(half);
  root()->set_undo_enabled(false);
  root()->dispatch_event(undoable("off"));
  root()->set_undo_enabled(true);
  EXPECT_EQ(undo->undo_stack().size(), 1u);
  EXPECT_EQ(seen, (std::vector<std::string>{"Mute", "cue", "half", "off"}));
}

class recording_item : public test_item {
 public:
  using test_item::test_item;
  void apply_event(const event& e) override { applied.push_back(e.b_value); }
  std::vector<bool> applied;
};

TEST_F(dispatch_test, undo_replays_the_before_state_on_the_item_and_dispatches_it) {
  auto* back = new test_container("back", 1);
  auto* front = new test_container("front", 2);
  root()->add_container(back);
  root()->add_container(front);
  auto* toggle = new recording_item("mute", 40, 3);
  back->add_item(toggle);
  root()->dispatch_event(undoable("Mute"));
  seen.clear();
  undo_manager::instance()->undo();
  EXPECT_EQ(toggle->applied, std::vector<bool>{false});
  EXPECT_EQ(root()->get_front_container(), back);
  EXPECT_EQ(seen.size(), 1u);
  undo_manager::instance()->redo();
  EXPECT_EQ(toggle->applied, (std::vector<bool>{false, true}));
}

TEST_F(dispatch_test, replaying_the_invalid_id_is_reported) {
  ulra::test::report_capture capture;
  root()->apply_event(named("x", invalid_id));
  EXPECT_EQ(capture.expressions(), std::vector<std::string>{"e.id != ::ulra::tolvi::invalid_id"});
}

}  // namespace
}  // namespace ulra::tolvi::test
