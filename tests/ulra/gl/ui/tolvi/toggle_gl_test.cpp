// Toggles and list rows drawn into a render target and compared with a
// reference picture; then a real window where xdotool clicks a toggle.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference_image.h"
#include "support/temp_folder.h"
#include "support/wait.h"
#include "skinned_gl_fixture.h"
#include "tolvi_fixture.h"
#include "x_input.h"
#include "ulra/gl/gl_test_support.h"
#include "ulra/gl/gl_window.h"
#include "ulra/gl/render_target_support.h"
#include "ulra/gl/ui/tolvi/list_item.h"
#include "ulra/gl/ui/tolvi/skin_generator.h"
#include "ulra/gl/ui/tolvi/toggle.h"
#include "ulra/gl/ui/tolvi/window_input.h"
#include "ulra/system/message_pump.h"
#include "ulra/system/process.h"

namespace ulra::tolvi::test {
namespace {

constexpr int k_width = 160, k_height = 120;

class toggle_draw_gl_test : public skinned_gl_test {
 protected:
  void SetUp() override {
    skinned_gl_test::SetUp();
    root()->resize(k_width, k_height);
    root()->set_ui_colour(0.6, 0.5, 0.9, 1.0);
  }

  // A panel without a title filling the target; the controls are placed at
  // fixed positions.
  test_container* make_panel() {
    auto* p = new test_container("", 1);
    p->set_auto_size(false);
    p->set_size(k_width, k_height);
    root()->push_container(p);
    p->set_placement(0);
    p->set_position(0, 0);
    return p;
  }
  template <class T>
  T* place(test_container* p, T* it, ivec2 at, ivec2 size) {
    it->set_placement(0);
    p->add_item(it);
    it->set_position(at);
    it->set_size(size);
    return it;
  }

  timing::manual_clock clock{1'000'000'000};
  timing::scoped_clock_source clock_source{clock};
};

TEST_F(toggle_draw_gl_test, toggles_in_their_looks_and_striped_rows_draw_the_reference_picture) {
  test_container* p = make_panel();
  struct look {
    std::int32_t skin_type;
    toggle_style style;
    bool on;
  };
  const look looks[] = {
      {15, toggle_style::by_skin, false}, {15, toggle_style::by_skin, true},  {123, toggle_style::by_skin, true},
      {46, toggle_style::by_skin, true},  {57, toggle_style::by_skin, true},  {78, toggle_style::by_skin, true},
      {181, toggle_style::by_skin, true}, {16, toggle_style::by_skin, false}, {113, toggle_style::by_skin, true},
  };
  std::vector<toggle*> toggles;
  int n = 0;
  for (const look& l : looks) {
    auto* t = new toggle("", 10 + n, l.on);
    t->set_skin_type(l.skin_type);
    t->set_draw_style(l.style);
    place(p, t, {4 + (n % 3) * 52, 4 + (n / 3) * 22}, {48, 18});
    toggles.push_back(t);
    ++n;
  }
  // Striped rows, then a selected row in the check-box look.
  for (int i = 0; i < 4; ++i) {
    auto* row = new list_item("", 100 + i);
    row->set_row_index(i);
    row->set_state(i == 3);
    if (i == 3) row->set_skin_type(113);
    place(p, row, {4, 72 + i * 12}, {150, 10});
  }

  const auto shot = gl::test::render(k_width, k_height, [] { root()->draw(); });
  EXPECT_TRUE(matches_reference(shot, "toggle_looks", 8, 8));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(root()->get_bound_program_kind(), program_kind::none);
  // An "on" face differs from an "off" one of the same look, and striped
  // rows alternate.
  EXPECT_NE(pixel(shot, 28, 12), pixel(shot, 80, 12));
  EXPECT_NE(pixel(shot, 80, 77), pixel(shot, 80, 89));
  EXPECT_EQ(pixel(shot, 80, 77), pixel(shot, 80, 101));
}

// A bare window at the screen's corner with one toggle at (40, 40), 120 x 30,
// whose side button (skin type 999, 10 x 10) lies at its right end.
class toggle_input_gl_test : public x_window_test {
 protected:
  void SetUp() override {
    x_window_test::SetUp();
    ASSERT_TRUE(open_window("tolvi toggle", 300, 200));
    root()->set_event_callback([this](const event& e) { events_.push_back(e); });
    auto* panel = new test_container("panel", 1);
    panel->set_auto_size(false);
    panel->set_size(300, 200);
    toggle_ = new toggle("Mute", 7, false);
    toggle_->set_placement(0);
    panel->add_item(toggle_);
    toggle_->set_position(40, 40);
    toggle_->set_size(120, 30);
    toggle_->set_side_button(true, 999);
    toggle_->set_side_button_size({10, 10});
    root()->push_container(panel);
    panel->set_position(0, 0);
    ASSERT_TRUE(show_and_focus(*window_));
    events_.clear();
  }
  bool click_at(int x, int y) {
    return xdotool({"mousemove", "--sync", "--window", std::to_string(window_->get_hwnd()), std::to_string(x),
                    std::to_string(y)}) &&
           xdotool({"click", "1"});
  }

  toggle* toggle_ = nullptr;
  std::vector<event> events_;
};

TEST_F(toggle_input_gl_test, a_real_click_flips_the_toggle_and_the_side_button_only_reports) {
  ASSERT_TRUE(click_at(70, 55));
  ASSERT_TRUE(pump_until([&] { return !events_.empty(); }));
  EXPECT_TRUE(toggle_->get_state());
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].type, 3);
  EXPECT_EQ(events_[0].id, 7);
  EXPECT_EQ(events_[0].event_type, 12);
  EXPECT_TRUE(events_[0].b_value);

  // The side button: 40 + 120 - 4 - 10 < x < 40 + 120 - 4.
  ASSERT_TRUE(click_at(150, 55));
  ASSERT_TRUE(pump_until([&] { return events_.size() >= 2; }));
  EXPECT_TRUE(toggle_->get_state());
  EXPECT_EQ(events_[1].event_type, 0);
  EXPECT_TRUE(events_[1].b_value);
}

TEST_F(toggle_input_gl_test, a_real_double_click_opens_the_editor_and_typing_renames_the_toggle) {
  toggle_->set_editable(true);
  ASSERT_TRUE(xdotool({"mousemove", "--sync", "--window", std::to_string(window_->get_hwnd()), "70", "55"}));
  ASSERT_TRUE(xdotool({"click", "--repeat", "2", "--delay", "40", "1"}));
  ASSERT_TRUE(pump_until([&] { return toggle_->is_editing(); }));
  ASSERT_TRUE(xdotool({"type", "--delay", "20", "Solo"}));
  ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "Return"}));
  ASSERT_TRUE(pump_until([&] { return !events_.empty() && events_.back().event_type == 7; }));
  EXPECT_EQ(toggle_->get_label(), "Solo");
  EXPECT_EQ(events_.back().s_value, "Solo");
  EXPECT_EQ(events_.back().s_data, "Mute");
  EXPECT_FALSE(toggle_->is_editing());
  EXPECT_EQ(root()->get_pop_up(), nullptr);
}

}  // namespace
}  // namespace ulra::tolvi::test
