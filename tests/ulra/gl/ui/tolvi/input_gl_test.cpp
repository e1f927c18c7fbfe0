// Real X input into a real window: xdotool drives the X server's pointer and
// keyboard (XTest), the GL window translates the events and the toolkit
// root routes them to its items.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/wait.h"
#include "tolvi_fixture.h"
#include "x_input.h"
#include "ulra/gl/gl_window.h"
#include "ulra/gl/ui/tolvi/window_input.h"
#include "ulra/system/message_pump.h"
#include "ulra/system/process.h"

namespace ulra::tolvi::test {
namespace {

class recording_item : public item {
 public:
  recording_item(const std::string& label, std::int32_t id, std::vector<std::string>& log)
      : item(label, id), log_(log) {}
  std::int32_t get_type() const override { return 2; }
  bool on_mouse(mouse_event& e) override {
    if (e.pointer_state != 2 && e.pointer_state != 3)
      log_.push_back(get_label() + " mouse " + std::to_string(e.pointer_state));
    return true;
  }
  bool on_key(std::int32_t key, std::int32_t state) override {
    log_.push_back(get_label() + " key " + std::to_string(key) + " " + std::to_string(state));
    return true;
  }
  bool on_char(std::int32_t c) override {
    log_.push_back(get_label() + " char " + std::to_string(c));
    return true;
  }

 private:
  std::vector<std::string>& log_;
};

// A bare 400 x 300 window at the screen's corner, routed into the root; a
// panel with two items at (20, 20) and (200, 20), 100 x 40 each.
class input_gl_test : public x_window_test {
 protected:
  void SetUp() override {
    x_window_test::SetUp();
    ASSERT_TRUE(open_window("tolvi input", 400, 300));
    auto* panel = new test_container("panel", 1);
    panel->set_auto_size(false);
    panel->set_size(400, 300);
    first_ = add(panel, "first", 2, {20, 20});
    second_ = add(panel, "second", 3, {200, 20});
    root()->push_container(panel);
    panel->set_position(0, 0);
    ASSERT_TRUE(show_and_focus(*window_));
    log_.clear();
  }

  recording_item* add(test_container* panel, const std::string& name, std::int32_t id, ivec2 at) {
    auto* it = new recording_item(name, id, log_);
    it->set_auto_size(false);
    it->set_placement(0);
    panel->add_item(it);
    it->set_position(at);
    it->set_size(100, 40);
    return it;
  }

  bool logged(const std::string& line) const {
    for (const std::string& l : log_)
      if (l == line) return true;
    return false;
  }


  std::vector<std::string> log_;
  recording_item* first_ = nullptr;
  recording_item* second_ = nullptr;
};

TEST_F(input_gl_test, a_click_lands_on_the_item_under_the_pointer) {
  ASSERT_TRUE(xdotool({"mousemove", "--sync", "--window", window_id(), "250", "40"}));
  ASSERT_TRUE(xdotool({"click", "1"}));
  ASSERT_TRUE(pump_until([&] { return logged("second mouse 1"); }));
  EXPECT_EQ(root()->get_focus(), second_);
  EXPECT_TRUE(logged("second mouse 0"));
  EXPECT_FALSE(logged("first mouse 0"));
}

TEST_F(input_gl_test, a_key_press_reaches_the_focus_item_as_a_virtual_key_with_its_character) {
  EXPECT_TRUE(detectable_repeat_);
  root()->set_focus(first_);
  ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "a"}));
  ASSERT_TRUE(pump_until([&] { return logged("first key 65 3"); }));
  EXPECT_EQ(log_, (std::vector<std::string>{"first key 65 1", "first char 97", "first key 65 3"}));
  log_.clear();
  ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "F2"}));
  ASSERT_TRUE(pump_until([&] { return logged("first key 113 3"); }));
}

TEST_F(input_gl_test, two_quick_clicks_are_synthesised_into_a_double_click) {
  ASSERT_TRUE(xdotool({"mousemove", "--sync", "--window", window_id(), "60", "40"}));
  ASSERT_TRUE(xdotool({"click", "--repeat", "2", "--delay", "40", "1"}));
  ASSERT_TRUE(pump_until([&] { return log_.size() >= 4; }));
  EXPECT_EQ(log_, (std::vector<std::string>{"first mouse 0", "first mouse 1", "first mouse 4", "first mouse 1"}));
}

TEST_F(input_gl_test, the_wheel_reaches_the_item_under_the_pointer_in_both_directions) {
  ASSERT_TRUE(xdotool({"mousemove", "--sync", "--window", window_id(), "250", "40"}));
  ASSERT_TRUE(xdotool({"click", "4"}));
  ASSERT_TRUE(xdotool({"click", "5"}));
  ASSERT_TRUE(pump_until([&] { return logged("second mouse 6"); }));
  EXPECT_EQ(log_, (std::vector<std::string>{"second mouse 5", "second mouse 6"}));
}

}  // namespace
}  // namespace ulra::tolvi::test
