// How a container answers the pointer and the keyboard, driven through the
// root's input entries as the window would.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/pop_up_widget.h"

namespace ulra::tolvi::test {
namespace {

// A 200 x 100 panel with a 16-pixel title bar across its width.
class panel : public container {
 public:
  panel(const std::string& label, std::int32_t id) : container(label, id, true, true, false) {
    set_auto_size(false);
    set_size(200, 100);
    title_bar_size_ = {200, 16};
  }
  std::int32_t get_type() const override { return 9; }
  void show_vertical_scroll(std::int32_t content_height) {
    vertical_scroll_shown_ = true;
    content_size_ = {size_.x, content_height};
  }
  double scroll_value() const { return vertical_scroll_value_; }
  std::int32_t cursor() const { return cursor_; }
};

class interaction_test : public tolvi_test {
 protected:
  void SetUp() override {
    tolvi_test::SetUp();
    root()->set_window_size(800, 600);
    root()->set_event_callback([this](const event& e) { events.push_back(e); });
    root()->set_mouse_callback([this](const mouse_data& d) { records.push_back(d); });
    p = new panel("Panel", 7);
    root()->push_container(p);
    p->set_position(100, 100);
  }

  // Press and release of the left button at a window point.
  void click(std::int32_t x, std::int32_t y) {
    root()->on_mouse(x, y, 0, 0);
    root()->on_mouse(x, y, 0, 1);
  }

  std::vector<event_kind> kinds() const {
    std::vector<event_kind> k;
    for (const event& e : events) k.push_back(e.kind());
    return k;
  }

  std::vector<event> events;
  std::vector<mouse_data> records;
  panel* p = nullptr;
};

TEST_F(interaction_test, title_bar_buttons_take_their_places_from_the_right_in_drawing_order) {
  using tb = container::title_button;
  p->set_maximize_button(true);
  p->set_help_button(true);
  auto* child = new test_item("child", 8);
  p->add_item(child);
  p->set_unfold_items(true, {child});
  struct spot {
    std::int32_t x;
    tb button;
  };
  // Places of 16 pixels from the right end (200): close, maximise,
  // minimise, unfold, help; the place borders belong to none.
  for (const spot& s : {spot{199, tb::close}, spot{185, tb::close}, spot{184, tb::none}, spot{183, tb::maximize},
                        spot{168, tb::none}, spot{160, tb::minimize}, spot{140, tb::unfold},
                        spot{125, tb::help}, spot{100, tb::none}}) {
    SCOPED_TRACE(s.x);
    EXPECT_EQ(p->title_button_at({s.x, 8}), s.button);
  }
  EXPECT_EQ(p->title_button_at({199, 17}), tb::none);
}

TEST_F(interaction_test, title_bar_buttons_act_on_release_and_raise_their_events) {
  p->set_maximize_button(true);
  p->set_help_button(true);
  click(100 + 140, 108);  // help (the fourth place: no unfold button)
  click(100 + 190, 108);
  EXPECT_FALSE(p->is_visible());
  p->set_visible(true);
  click(100 + 160, 108);  // minimise
  EXPECT_TRUE(p->is_collapsed());
  click(100 + 160, 108);
  EXPECT_FALSE(p->is_collapsed());
  click(100 + 175, 106);  // maximise
  EXPECT_EQ(kinds(), (std::vector<event_kind>{event_kind::help, event_kind::closed, event_kind::collapsed,
                                              event_kind::expanded, event_kind::maximise}));
  EXPECT_EQ(events.back().s_value, "Panel");
  EXPECT_EQ(events.back().a_data, 275);
  EXPECT_EQ(events.back().b_data, 106);
}

TEST_F(interaction_test, a_release_off_the_pressed_button_is_used_and_a_release_on_an_unpressed_one_acts) {
  root()->on_mouse(290, 108, 0, 0);  // close pressed
  EXPECT_TRUE(root()->on_mouse(290, 150, 0, 1));
  EXPECT_TRUE(p->is_visible());
  EXPECT_TRUE(events.empty());
  // Pressed in the body, released on the close button: it still closes.
  root()->on_mouse(150, 150, 0, 0);
  root()->on_mouse(290, 108, 0, 1);
  EXPECT_FALSE(p->is_visible());
}

TEST_F(interaction_test, the_title_bar_moves_the_panel_even_over_a_child_and_clears_the_maximised_state) {
  auto* child = new test_item("child", 8);
  child->set_placement(0);
  p->add_item(child);
  child->set_position(0, 0);
  p->set_maximize_button(true);
  root()->add_display_area({0, 0, 800, 600});
  root()->fit_container_to_display(p, 0);
  ASSERT_TRUE(p->is_maximized());
  p->set_size(200, 100);
  p->set_position(100, 100);
  events.clear();

  EXPECT_TRUE(root()->on_mouse(110, 105, 0, 0));
  EXPECT_EQ(root()->get_focus(), p);
  EXPECT_TRUE(p->is_dragging());
  EXPECT_TRUE(root()->on_mouse(140, 125, -1, -1));
  EXPECT_EQ(p->get_position(), (ivec2{130, 120}));
  EXPECT_FALSE(p->is_maximized());
  EXPECT_TRUE(root()->on_mouse(140, 125, 0, 1));
  EXPECT_FALSE(p->is_dragging());
  EXPECT_EQ(p->get_old_position(), (ivec2{100, 100}));
}

TEST_F(interaction_test, the_grip_resizes_from_its_corner_without_moving_and_shift_keeps_the_ratio) {
  p->set_resizable(true);
  struct grip {
    std::int32_t corner;
    ivec2 press;  // in the panel
    ivec2 move;
    ivec2 size;
  };
  for (const grip& g : {grip{10, {195, 95}, {20, 10}, {220, 110}}, grip{2, {5, 5}, {20, 10}, {180, 90}},
                        grip{8, {5, 95}, {-20, 10}, {220, 110}}, grip{4, {195, 5}, {20, -10}, {220, 110}}}) {
    SCOPED_TRACE(g.corner);
    p->set_size(200, 100);
    p->set_grip_corner(g.corner);
    if (g.corner == 2 || g.corner == 4) p->set_title_bar_visible(false);
    events.clear();
    const ivec2 at{100 + g.press.x, 100 + g.press.y};
    EXPECT_TRUE(root()->on_mouse(at.x, at.y, 0, 0));
    EXPECT_TRUE(p->is_resizing());
    EXPECT_TRUE(root()->on_mouse(at.x + g.move.x, at.y + g.move.y, -1, -1));
    EXPECT_EQ(p->get_size(), g.size);
    EXPECT_EQ(p->get_position(), (ivec2{100, 100}));
    EXPECT_TRUE(root()->on_mouse(at.x + g.move.x, at.y + g.move.y, 0, 1));
    EXPECT_FALSE(p->is_resizing());
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind(), event_kind::resized);
    p->set_title_bar_visible(true);
  }
  // Shift: the width:height ratio of the size at that moment (2:1) holds.
  p->set_size(200, 100);
  p->set_grip_corner(10);
  modifiers.shift = true;
  root()->on_mouse(295, 195, 0, 0);
  root()->on_mouse(335, 205, -1, -1);
  EXPECT_EQ(p->get_size(), (ivec2{240, 120}));
  root()->on_mouse(335, 205, 0, 1);
}

TEST_F(interaction_test, the_wheel_scrolls_a_panel_with_a_vertical_bar_and_is_a_record_otherwise) {
  EXPECT_FALSE(root()->on_mouse(150, 150, 1, 6));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].mouse_item_id, 7);
  EXPECT_EQ(records[0].mouse_state, 6);
  EXPECT_EQ(records[0].mouse_x, 50);
  EXPECT_EQ(records[0].mouse_width, 200);

  p->show_vertical_scroll(400);  // a step is 0.3 x 100 / 400
  EXPECT_TRUE(root()->on_mouse(150, 150, 1, 6));
  EXPECT_DOUBLE_EQ(p->scroll_value(), 0.075);
  EXPECT_TRUE(root()->on_mouse(150, 150, 1, 5));
  EXPECT_TRUE(root()->on_mouse(150, 150, 1, 5));
  EXPECT_DOUBLE_EQ(p->scroll_value(), 0.0);
  EXPECT_EQ(records.size(), 1u);
}

TEST_F(interaction_test, only_ctrl_f4_closes_and_only_a_closable_panel) {
  struct combo {
    key_modifiers_state mods;
    bool closable;
    bool closes;
  };
  for (const combo& c : {combo{{true, false, false}, true, true}, combo{{true, false, true}, true, false},
                         combo{{false, false, false}, true, false}, combo{{true, true, false}, true, false},
                         combo{{true, false, false}, false, false}}) {
    p->set_visible(true);
    p->set_closable(c.closable, 12);
    root()->set_focus(p);
    modifiers = c.mods;
    root()->on_key(115, 1);
    EXPECT_EQ(p->is_visible(), !c.closes);
    root()->on_key(115, 3);
  }
  EXPECT_EQ(kinds(), std::vector<event_kind>{event_kind::closed});
}

TEST_F(interaction_test, the_grip_shows_the_diagonal_cursor_while_hovered) {
  p->set_resizable(true);
  root()->on_mouse_move(295, 195);
  EXPECT_TRUE(p->is_resize_hover());
  EXPECT_EQ(p->cursor(), 32642);
  root()->on_mouse_move(700, 500);
  EXPECT_FALSE(p->is_resize_hover());
  EXPECT_EQ(p->cursor(), arrow_cursor);
  p->set_grip_corner(8);
  root()->on_mouse_move(105, 195);
  EXPECT_EQ(p->cursor(), 32643);
}

TEST_F(interaction_test, a_panel_hidden_on_focus_loss_hides_when_the_focus_leaves_it) {
  auto* child = new test_item("child", 8);
  p->add_item(child);
  p->set_hide_on_focus_loss(true);
  p->set_visible(true);
  root()->set_focus(p);
  root()->set_focus(child);
  EXPECT_TRUE(p->is_visible());
  auto* other = new panel("Other", 9);
  root()->push_container(other);
  root()->set_focus(other);
  EXPECT_FALSE(p->is_visible());
  EXPECT_EQ(kinds(), std::vector<event_kind>{});
  root()->process_events();
  EXPECT_EQ(kinds(), std::vector<event_kind>{event_kind::cancelled});
}

TEST_F(interaction_test, a_panel_hidden_on_focus_loss_stays_open_for_a_pop_up_opened_from_inside_it) {
  auto* child = new test_item("child", 8);
  p->add_item(child);
  p->set_hide_on_focus_loss(true);
  p->set_visible(true);
  root()->set_focus(child);
  pop_up_widget own(child);
  auto* editor = new test_item("editor", invalid_id);
  own.add_item(editor);
  root()->set_pop_up(&own);
  root()->set_focus(editor);
  EXPECT_TRUE(p->is_visible());

  // A pop-up of someone else takes the focus: the panel hides.
  auto* elsewhere = new panel("Elsewhere", 9);
  root()->push_container(elsewhere);
  pop_up_widget foreign(elsewhere);
  root()->set_focus(child);
  root()->set_pop_up(&foreign);
  EXPECT_FALSE(p->is_visible());
  root()->set_pop_up(nullptr);
}

TEST_F(interaction_test, replayed_events_apply_to_the_panel_with_their_id) {
  p->set_maximize_button(true);
  root()->add_display_area({0, 0, 800, 600});
  root()->fit_container_to_display(p, 0);
  auto replay = [&](event_kind kind, std::int32_t id) {
    event e(9, id);
    e.set_kind(kind);
    e.a_data = 321.9;
    e.b_data = 123.2;
    e.s_value = "Renamed";
    p->apply_event(e);
  };
  replay(event_kind::resized, 99);
  EXPECT_TRUE(p->is_maximized());
  replay(event_kind::resized, 7);
  EXPECT_EQ(p->get_size(), (ivec2{321, 123}));
  EXPECT_FALSE(p->is_maximized());
  replay(event_kind::text_validated, 7);
  EXPECT_EQ(p->get_label(), "Renamed");
  replay(event_kind::collapsed, 7);
  EXPECT_TRUE(p->is_collapsed());
  replay(event_kind::expanded, 7);
  EXPECT_FALSE(p->is_collapsed());
  replay(event_kind::closed, 7);
  EXPECT_FALSE(p->is_visible());
}

TEST_F(interaction_test, a_double_click_on_the_title_folds_and_unfolds_and_a_hidden_panel_ignores_the_pointer) {
  // As the window delivers it: press, release, double click, release.
  for (int i = 0; i < 2; ++i) {
    click(150, 105);
    root()->on_mouse(150, 105, 0, 4);
    root()->on_mouse(150, 105, 0, 1);
    EXPECT_EQ(p->is_collapsed(), i == 0);
  }
  EXPECT_EQ(kinds(), (std::vector<event_kind>{event_kind::collapsed, event_kind::expanded}));

  mouse_event e;
  e.pointer_state = 0;
  e.local_position = {50, 8};
  p->set_visible(false);
  EXPECT_FALSE(p->on_mouse(e));
  EXPECT_FALSE(p->is_dragging());
}

}  // namespace
}  // namespace ulra::tolvi::test
