// Real X input on the basic controls: xdotool moves and clicks the X
// server's pointer over a real window whose input the root routes to a
// button, a check box and a splitter line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/wait.h"
#include "tolvi_fixture.h"
#include "x_input.h"
#include "ulra/gl/gl_window.h"
#include "ulra/gl/ui/tolvi/button.h"
#include "ulra/gl/ui/tolvi/check_box.h"
#include "ulra/gl/ui/tolvi/line.h"
#include "ulra/gl/ui/tolvi/window_input.h"
#include "ulra/system/message_pump.h"
#include "ulra/system/process.h"

namespace ulra::tolvi::test {
namespace {

// A 400 x 300 window: a button at (20, 20) 100 x 40, a check box at
// (200, 20) 100 x 20 and a vertical splitter at (150, 100) 8 x 100.
class button_input_gl_test : public x_window_test {
 protected:
  void SetUp() override {
    x_window_test::SetUp();
    ASSERT_TRUE(open_window("tolvi controls", 400, 300));
    root()->set_event_callback([this](const event& e) { events_.push_back(e); });
    auto* panel = new test_container("panel", 1);
    panel->set_auto_size(false);
    panel->set_size(400, 300);
    button_ = place(panel, new button("Go", 2), {20, 20}, {100, 40});
    box_ = place(panel, new check_box("Loop", 3, false), {200, 20}, {100, 20});
    splitter_ = place(panel, new line(8, 100, 2.0f, true, 4), {150, 100}, {8, 100});
    splitter_->set_manipulable(true);
    root()->push_container(panel);
    panel->set_position(0, 0);
    ASSERT_TRUE(show_and_focus(*window_));
    events_.clear();
  }

  template <class T>
  T* place(test_container* panel, T* it, ivec2 at, ivec2 size) {
    it->set_placement(0);
    panel->add_item(it);
    it->set_position(at);
    it->set_size(size);
    return it;
  }

  std::size_t count(std::int32_t type, event_kind kind) const {
    std::size_t n = 0;
    for (const event& e : events_)
      if (e.type == type && e.kind() == kind) ++n;
    return n;
  }
  bool move_to(int x, int y) {
    return xdotool({"mousemove", "--sync", "--window", window_id(), std::to_string(x), std::to_string(y)});
  }

  std::vector<event> events_;
  button* button_ = nullptr;
  check_box* box_ = nullptr;
  line* splitter_ = nullptr;
};

TEST_F(button_input_gl_test, a_click_on_the_button_raises_its_event) {
  ASSERT_TRUE(move_to(70, 40));
  ASSERT_TRUE(xdotool({"click", "1"}));
  ASSERT_TRUE(pump_until([this] { return count(2, event_kind::activated) == 1; }));
  EXPECT_EQ(events_.back().id, 2);
  EXPECT_FALSE(button_->is_pressed());
}

TEST_F(button_input_gl_test, clicks_on_the_check_box_flip_it) {
  ASSERT_TRUE(move_to(210, 30));
  ASSERT_TRUE(xdotool({"click", "1"}));
  ASSERT_TRUE(pump_until([this] { return count(40, event_kind::value_changed) == 1; }));
  EXPECT_TRUE(box_->is_checked());
  EXPECT_TRUE(events_.back().b_value);
}

TEST_F(button_input_gl_test, dragging_the_splitter_reports_its_steps) {
  ASSERT_TRUE(move_to(154, 150));
  ASSERT_TRUE(xdotool({"mousedown", "1"}));
  ASSERT_TRUE(move_to(164, 152));
  ASSERT_TRUE(pump_until([this] { return count(22, event_kind::dragged) >= 1; }));
  ASSERT_TRUE(move_to(174, 160));
  ASSERT_TRUE(xdotool({"mouseup", "1"}));
  ASSERT_TRUE(pump_until([this] { return !splitter_->is_dragging(); }));
  pump_until([] { return false; }, std::chrono::milliseconds(50));
  double across = 0.0;
  for (const event& e : events_) {
    if (e.type != 22 || e.kind() != event_kind::dragged) continue;
    across += e.a_data;
    EXPECT_EQ(e.b_data, 0.0);
  }
  EXPECT_EQ(across, 20.0);
}

}  // namespace
}  // namespace ulra::tolvi::test
