// Real X input on a slider: xdotool drives the X server's pointer and
// keyboard (XTest); the slider hides the pointer and puts it back after each
// drag step, as it does for the operator.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/wait.h"
#include "tolvi_fixture.h"
#include "x_input.h"
#include "ulra/gl/gl_window.h"
#include "ulra/gl/ui/tolvi/slider.h"
#include "ulra/gl/ui/tolvi/window_input.h"
#include "ulra/system/message_pump.h"
#include "ulra/system/process.h"
#include "ulra/system/system_tools.h"
#include "ulra/undo_manager.h"

namespace ulra::tolvi::test {
namespace {

// A 400 x 200 window at the screen's corner with one undoable slider at
// (20, 20), 200 x 20, range 0 to 100, value 50: half a unit per pixel.
class slider_input_gl_test : public x_window_test {
 protected:
  void SetUp() override {
    x_window_test::SetUp();
    undo_manager::instance()->clear();
    ASSERT_TRUE(open_window("tolvi slider", 400, 200));
    // The modifier keys as the X server holds them.
    root()->modifier_keys = &system::get_modifier_keys;
    root()->set_event_callback([this](const event& e) {
      if (e.id == 9) events_.push_back(e);
    });
    auto* panel = new test_container("panel", 1);
    panel->set_auto_size(false);
    panel->set_size(400, 200);
    slider_ = new slider("", 9, 50.0, 0.0, 100.0);
    slider_->set_auto_size(false);
    slider_->set_placement(0);
    slider_->set_undoable(true);
    panel->add_item(slider_);
    slider_->set_position(20, 20);
    slider_->set_size(200, 20);
    root()->push_container(panel);
    panel->set_position(0, 0);
    ASSERT_TRUE(show_and_focus(*window_));
  }
  void TearDown() override {
    xdotool({"keyup", "shift", "ctrl"});
    undo_manager::instance()->clear();
    x_window_test::TearDown();
  }

  bool final_event_seen() const {
    for (const event& e : events_)
      if (e.need_remote_update) return true;
    return false;
  }

  // Presses at x, moves the pointer `dx` pixels right, releases. Presses of
  // successive gestures lie apart, or the window would make a double click
  // of them.
  void drag(int x, int dx, const std::vector<std::string>& keys) {
    events_.clear();
    ASSERT_TRUE(xdotool({"mousemove", "--sync", "--window", window_id(), std::to_string(x), "30"}));
    pump_until([] { return false; }, std::chrono::milliseconds(30));
    for (const std::string& k : keys) ASSERT_TRUE(xdotool({"keydown", k}));
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    pump_until([] { return false; }, std::chrono::milliseconds(50));
    ASSERT_TRUE(xdotool({"mousemove", "--window", window_id(), std::to_string(x + dx), "30"}));
    ASSERT_TRUE(pump_until([this] { return !events_.empty(); }));
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    ASSERT_TRUE(pump_until([this] { return final_event_seen(); }));
    for (const std::string& k : keys) ASSERT_TRUE(xdotool({"keyup", k}));
  }

  slider* slider_ = nullptr;
  std::vector<event> events_;
};

TEST_F(slider_input_gl_test, dragging_steps_by_the_modifier_and_records_one_undo_action_per_gesture) {
  struct drag_case {
    std::vector<std::string> keys;
    double step;
  };
  const drag_case cases[] = {{{}, 20.0}, {{"shift"}, 2.0}, {{"ctrl", "shift"}, 0.02}};
  double expected = 50.0;
  std::size_t actions = 0;
  int x = 30;
  for (const drag_case& c : cases) {
    drag(x, 40, c.keys);
    x += 20;
    expected += c.step;
    EXPECT_NEAR(slider_->value(), expected, 1e-9) << c.keys.size() << " keys";
    EXPECT_EQ(undo_manager::instance()->undo_stack().size(), ++actions);
    ASSERT_FALSE(events_.empty());
    EXPECT_TRUE(events_.front().b_value);
    EXPECT_TRUE(events_.back().is_undoable());
  }
  // The pointer shows again after the gesture.
  EXPECT_GE(system::system_tools::instance()->cursor_display_counter(), 0);
  // Undo takes back the last gesture only.
  undo_manager::instance()->undo();
  EXPECT_NEAR(slider_->value(), 72.0, 1e-9);
}

TEST_F(slider_input_gl_test, a_double_click_opens_the_editor_and_typed_arithmetic_sets_the_value) {
  ASSERT_TRUE(xdotool({"mousemove", "--sync", "--window", window_id(), "100", "30"}));
  ASSERT_TRUE(xdotool({"click", "--repeat", "2", "--delay", "40", "1"}));
  ASSERT_TRUE(pump_until([this] { return slider_->is_editing(); }));
  events_.clear();
  ASSERT_TRUE(xdotool({"type", "--delay", "20", "3*(4+1)"}));
  ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "Return"}));
  ASSERT_TRUE(pump_until([this] { return !slider_->is_editing(); }));
  EXPECT_DOUBLE_EQ(slider_->value(), 15.0);
  ASSERT_FALSE(events_.empty());
  EXPECT_TRUE(events_.back().need_remote_update);
  EXPECT_TRUE(events_.back().is_undoable());
  EXPECT_EQ(root()->get_focus(), slider_);
}

}  // namespace
}  // namespace ulra::tolvi::test
