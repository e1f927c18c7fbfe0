// An item drawn and driven by its owner's callbacks, placed among ordinary
// items and reached through the root's pointer input.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/custom_item.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"

namespace ulra::tolvi::test {
namespace {

class custom_item_test : public tolvi_test {
 protected:
  void SetUp() override {
    tolvi_test::SetUp();
    root()->set_window_size(800, 600);
    panel = new test_container("panel", 1);
    panel->set_auto_size(false);
    panel->set_size(300, 200);
    panel->set_layout_direction(0);  // a column
    root()->push_container(panel);
    panel->set_position(100, 100);
    before = new test_item("before", 2);
    custom = new custom_item("drawing", 3);
    custom->set_auto_size(false);
    custom->set_size(60, 40);
    panel->add_item(before);
    panel->add_item(custom);
  }
  // A window point inside the custom item, (dx, dy) from its corner.
  ivec2 inside(std::int32_t dx, std::int32_t dy) const {
    const ivec2 at = custom->get_absolute_position();
    return {at.x + dx, at.y + dy};
  }

  test_container* panel = nullptr;
  test_item* before = nullptr;
  custom_item* custom = nullptr;
};

TEST_F(custom_item_test, without_callbacks_it_takes_its_place_and_uses_no_pointer_input) {
  EXPECT_EQ(custom->get_type(), 42);
  // Laid out below the first item like any other.
  EXPECT_GT(custom->get_position().y, before->get_position().y);
  custom->draw({0, 0}, 1.0f);
  const ivec2 p = inside(5, 5);
  EXPECT_FALSE(root()->on_mouse(p.x, p.y, 0, 0));
  EXPECT_FALSE(root()->on_mouse(p.x, p.y, 0, 1));
  root()->on_mouse_move(p.x, p.y);
  EXPECT_TRUE(custom->is_hovered());
}

TEST_F(custom_item_test, callbacks_receive_the_item_with_the_position_opacity_and_pointer) {
  std::vector<std::string> calls;
  custom->set_draw_callback([&](const ivec2& at, float opacity, custom_item& self) {
    calls.push_back("draw " + std::to_string(at.x) + "," + std::to_string(at.y) + " " +
                    std::to_string(opacity) + (&self == custom ? " self" : ""));
  });
  custom->set_mouse_callback([&](const mouse_event& e, custom_item& self) {
    calls.push_back("mouse " + std::to_string(e.pointer_state) + " at " + std::to_string(e.local_position.x) +
                    "," + std::to_string(e.local_position.y) + (&self == custom ? " self" : ""));
    return true;
  });
  custom->set_enter_callback([&](const ivec2& at, custom_item&) {
    calls.push_back("enter " + std::to_string(at.x) + "," + std::to_string(at.y));
  });
  custom->set_leave_callback([&] { calls.push_back("leave"); });

  custom->draw({30, 40}, 0.5f);
  const ivec2 p = inside(7, 9);
  root()->on_mouse_move(p.x, p.y);
  root()->on_mouse_move(p.x + 1, p.y);  // every move over it
  EXPECT_TRUE(root()->on_mouse(p.x, p.y, 0, 0));
  root()->on_mouse_move(p.x, p.y + 100);  // off the item, still on the panel
  EXPECT_EQ(calls, (std::vector<std::string>{"draw 30,40 0.500000 self", "enter 7,9", "enter 8,9",
                                             "mouse 0 at 7,9 self", "leave"}));
  EXPECT_FALSE(custom->is_hovered());
}

TEST_F(custom_item_test, a_cleared_mouse_callback_lets_the_input_pass) {
  int seen = 0;
  custom->set_mouse_callback([&](const mouse_event&, custom_item&) {
    ++seen;
    return true;
  });
  const ivec2 p = inside(5, 5);
  EXPECT_TRUE(root()->on_mouse(p.x, p.y, 0, 0));
  root()->on_mouse(p.x, p.y, 0, 1);
  custom->set_mouse_callback(nullptr);
  EXPECT_FALSE(root()->on_mouse(p.x, p.y, 0, 0));
  EXPECT_FALSE(root()->on_mouse(p.x, p.y, 0, 1));
  EXPECT_EQ(seen, 2);
}

}  // namespace
}  // namespace ulra::tolvi::test
