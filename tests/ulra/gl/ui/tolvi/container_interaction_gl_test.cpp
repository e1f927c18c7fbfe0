// A panel moved by its title bar, resized by its grip, folded by a double
// click on its title and renamed in place, all through real X input
// (xdotool) on a window whose input goes to the root.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "x_input.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/widget.h"

namespace ulra::tolvi::test {
namespace {

class container_interaction_gl_test : public x_window_test {
 protected:
  void SetUp() override {
    x_window_test::SetUp();
    ASSERT_TRUE(open_window("tolvi panels", 600, 400));
    root()->set_event_callback([this](const event& e) { events.push_back(e); });
    panel = new widget("Panel", 7, true, true, false);
    panel->set_auto_size(false);
    panel->set_size(200, 120);
    root()->push_container(panel);
    panel->set_position(50, 50);
    ASSERT_TRUE(show_and_focus(*window_));
  }

  // Window point (x, y), relative to the panel's corner.
  bool move_to(std::int32_t x, std::int32_t y) {
    const ivec2 at = panel->get_position();
    return xdotool({"mousemove", "--sync", "--window", window_id(), std::to_string(at.x + x), std::to_string(at.y + y)});
  }
  // A point of the title bar well left of its buttons.
  std::int32_t title_y() const { return panel->get_title_bar_size().y / 2; }

  bool raised(event_kind kind) const {
    for (const event& e : events)
      if (e.id == 7 && e.kind() == kind) return true;
    return false;
  }

  widget* panel = nullptr;
  std::vector<event> events;
};

TEST_F(container_interaction_gl_test, the_title_bar_moves_the_panel) {
  ASSERT_GT(panel->get_title_bar_size().y, 0);
  ASSERT_TRUE(move_to(40, title_y()));
  ASSERT_TRUE(xdotool({"mousedown", "1"}));
  ASSERT_TRUE(pump_until([&] { return panel->is_dragging(); }));
  ASSERT_TRUE(xdotool({"mousemove", "--sync", "--window", window_id(), "140", std::to_string(110 + title_y())}));
  ASSERT_TRUE(xdotool({"mousemove", "--sync", "--window", window_id(), "190", std::to_string(110 + title_y())}));
  ASSERT_TRUE(pump_until([&] { return panel->get_position() == ivec2{150, 110}; }));
  ASSERT_TRUE(xdotool({"mouseup", "1"}));
  ASSERT_TRUE(pump_until([&] { return !panel->is_dragging(); }));
  EXPECT_EQ(panel->get_position(), (ivec2{150, 110}));
  EXPECT_EQ(panel->get_size(), (ivec2{200, 120}));
}

TEST_F(container_interaction_gl_test, the_grip_resizes_the_panel_in_place) {
  panel->set_resizable(true);
  ASSERT_TRUE(move_to(196, 116));
  ASSERT_TRUE(xdotool({"mousedown", "1"}));
  ASSERT_TRUE(pump_until([&] { return panel->is_resizing(); }));
  ASSERT_TRUE(move_to(236, 136));
  ASSERT_TRUE(pump_until([&] { return panel->get_size() == ivec2{240, 140}; }));
  ASSERT_TRUE(xdotool({"mouseup", "1"}));
  ASSERT_TRUE(pump_until([&] { return !panel->is_resizing(); }));
  EXPECT_EQ(panel->get_position(), (ivec2{50, 50}));
  EXPECT_TRUE(raised(event_kind::resized));
}

TEST_F(container_interaction_gl_test, a_double_click_on_the_title_folds_and_unfolds) {
  panel->set_minimizable(true);
  ASSERT_TRUE(move_to(40, title_y()));
  ASSERT_TRUE(xdotool({"click", "--repeat", "2", "--delay", "40", "1"}));
  ASSERT_TRUE(pump_until([&] { return panel->is_collapsed(); }));
  EXPECT_TRUE(raised(event_kind::collapsed));
  pump_until([] { return false; }, std::chrono::milliseconds(600));  // the next press is no third click
  ASSERT_TRUE(xdotool({"click", "--repeat", "2", "--delay", "40", "1"}));
  ASSERT_TRUE(pump_until([&] { return !panel->is_collapsed(); }));
  EXPECT_TRUE(raised(event_kind::expanded));
}

TEST_F(container_interaction_gl_test, the_title_is_renamed_in_place_and_committed_with_enter) {
  panel->set_title_editable(true);
  ASSERT_TRUE(move_to(40, title_y()));
  ASSERT_TRUE(xdotool({"click", "--repeat", "2", "--delay", "40", "1"}));
  ASSERT_TRUE(pump_until([&] { return panel->is_title_editing(); }));
  auto* editor = dynamic_cast<label*>(root()->get_focus());
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->is_editing());
  ASSERT_TRUE(xdotool({"type", "--delay", "20", "Lights"}));
  ASSERT_TRUE(pump_until([&] { return editor->get_label() == "Lights"; }));
  ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "Return"}));
  ASSERT_TRUE(pump_until([&] { return raised(event_kind::text_validated); }));
  EXPECT_FALSE(panel->is_title_editing());
  EXPECT_EQ(panel->get_label(), "Lights");
  EXPECT_EQ(events.back().s_value, "Lights");
  EXPECT_EQ(root()->get_pop_up(), nullptr);
}

}  // namespace
}  // namespace ulra::tolvi::test
