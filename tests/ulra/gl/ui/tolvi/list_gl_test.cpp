// The list on screen: its drawing against a reference picture, drawing only
// the rows in view, and a row dragged onto another with real X input.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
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
#include "ulra/gl/ui/tolvi/list.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"
#include "ulra/gl/ui/tolvi/skin_generator.h"
#include "ulra/gl/ui/tolvi/window_input.h"
#include "ulra/system/message_pump.h"
#include "ulra/system/process.h"

namespace ulra::tolvi::test {
namespace {

constexpr int k_width = 160, k_height = 120;

// A row that fills its rectangle in its colour and counts its draws.
class swatch_row : public item {
 public:
  swatch_row(const std::string& label, rgba colour) : item(label, invalid_id), colour_(colour) {}
  std::int32_t get_type() const override { return 29; }
  void on_draw(ivec2 origin, float opacity) override {
    ++draws;
    tolvi_interface::instance()->set_draw_color(colour_, colour_mode::colour, opacity, 1.0, false);
    glRecti(origin.x, origin.y, origin.x + get_width(), origin.y + get_height());
  }
  int draws = 0;

 private:
  rgba colour_;
};

rgba colour_of(int i) {
  static const rgba colours[] = {{0.9, 0.2, 0.1, 1}, {0.1, 0.8, 0.3, 1}, {0.2, 0.3, 0.9, 1}, {0.9, 0.8, 0.1, 1}};
  return colours[i % 4];
}

class list_draw_gl_test : public skinned_gl_test {
 protected:
  void SetUp() override {
    skinned_gl_test::SetUp();
    root()->resize(k_width, k_height);
    root()->modifier_keys = [] { return key_modifiers_state{}; };
  }

  list* make_list(const std::vector<std::int32_t>& depths, std::vector<swatch_row*>& rows) {
    auto* l = new list("rows", 7, true, false, false);
    l->set_draw_background(true);
    l->set_items_size(100, 16);
    for (std::size_t i = 0; i < depths.size(); ++i) {
      auto* row = new swatch_row("r" + std::to_string(i), colour_of(static_cast<int>(i)));
      rows.push_back(row);
      l->insert_row(row, static_cast<std::int32_t>(i), depths[i], static_cast<std::int32_t>(i));
    }
    root()->push_container(l);
    l->set_placement(0);
    l->set_position(4, 4);
    return l;
  }

  timing::manual_clock clock{1'000'000'000};
  timing::scoped_clock_source clock_source{clock};
};

TEST_F(list_draw_gl_test, a_short_tree_with_the_insertion_line_draws_the_reference_picture) {
  std::vector<swatch_row*> rows;
  list* l = make_list({0, 1, 0, 0}, rows);
  l->expand(0, false);
  l->set_selection_mode(2);
  l->set_items_draggable(true);
  l->set_allow_internal_drops(true);
  l->set_selected(3);

  // Drag row 3 and hover over the lower half of row 1: the line is drawn
  // at the end of row 1.
  const container* r3 = l->row_widget_at(3);
  const ivec2 from{r3->get_position().x + 4, r3->get_position().y + 8};
  mouse_event press;
  press.pointer_state = static_cast<std::int32_t>(pointer_code::press);
  press.press_local = press.local_position = from;
  l->on_mouse(press);
  mouse_event drag = press;
  drag.pointer_state = static_cast<std::int32_t>(pointer_code::drag);
  drag.local_position.y -= 10;
  l->on_mouse(drag);
  ASSERT_TRUE(root()->is_dragging());
  const container* r1 = l->row_widget_at(1);
  l->on_drag_over(root()->get_drag(), {r1->get_position().x + 30, r1->get_position().y + 12});
  ASSERT_EQ(l->insertion_position(l->get_drop_position()), (list::drop_place{1, true}));

  clock.advance_ms(400);  // rows shown by the expansion have faded in
  const auto shot = gl::test::render(k_width, k_height, [] { root()->draw(); });
  for (const swatch_row* row : rows) EXPECT_EQ(row->draws, 1);
  EXPECT_TRUE(matches_reference(shot, "list_tree", 8, 12));
}

TEST_F(list_draw_gl_test, only_the_rows_in_view_are_drawn) {
  std::vector<swatch_row*> rows;
  list* l = make_list(std::vector<std::int32_t>(1000, 0), rows);
  (void)gl::test::render(k_width, k_height, [] { root()->draw(); });
  // 120 pixels of window hold about seven rows of 18.
  int drawn = 0;
  for (const swatch_row* row : rows) drawn += row->draws;
  EXPECT_GE(drawn, 6);
  EXPECT_LE(drawn, 8);
  EXPECT_EQ(rows[0]->draws, 1);
  EXPECT_EQ(rows[999]->draws, 0);

  // Collapsed sub-trees leave gaps in the row numbers, not in the view.
  l->set_row_depth(1, 1);
  l->set_row_depth(2, 1);
  l->collapse(0, false);
  for (swatch_row* row : rows) row->draws = 0;
  (void)gl::test::render(k_width, k_height, [] { root()->draw(); });
  EXPECT_EQ(rows[1]->draws, 0);
  EXPECT_EQ(rows[3]->draws, 1);
}

// --- real X input ---------------------------------------------------------------------

// A 400 x 300 window at the screen's corner showing a list of five rows.
class list_input_gl_test : public x_window_test {
 protected:
  void SetUp() override {
    x_window_test::SetUp();
    ASSERT_TRUE(open_window("tolvi list", 400, 300));
    root()->set_event_callback([this](const event& e) { events_.push_back(e); });
    list_ = new list("rows", 7, true, false, false);
    list_->set_items_size(200, 24);
    for (int i = 0; i < 5; ++i) list_->add_row(new test_item("row " + std::to_string(i), invalid_id), 10 + i);
    list_->set_selection_mode(2);
    list_->set_items_draggable(true);
    list_->set_allow_internal_drops(true);
    root()->push_container(list_);
    list_->set_placement(0);
    list_->set_position(0, 0);
    ASSERT_TRUE(show_and_focus(*window_));
  }

  // Window coordinates of a point inside a row, `dy` below its top.
  std::vector<std::string> at_row(std::int32_t row, std::int32_t dy) const {
    const ivec2 p = list_->row_widget_at(row)->get_absolute_position();
    return {"mousemove", "--sync", "--window", std::to_string(window_->get_hwnd()), std::to_string(p.x + 20),
            std::to_string(p.y + dy)};
  }

  const event* find(std::int32_t kind) const {
    for (const event& e : events_)
      if (e.event_type == kind) return &e;
    return nullptr;
  }

  list* list_ = nullptr;
  std::vector<event> events_;
};

TEST_F(list_input_gl_test, a_row_dragged_onto_another_shows_the_line_and_moves_there) {
  ASSERT_TRUE(xdotool(at_row(0, 12)));
  ASSERT_TRUE(xdotool({"mousedown", "1"}));
  ASSERT_TRUE(pump_until([&] { return find(13) != nullptr; }));
  EXPECT_EQ(list_->get_selection(), (std::vector<std::int32_t>{0}));
  // Down in steps, to the lower half of row 3.
  for (std::int32_t dy : {20, 40, 60}) ASSERT_TRUE(xdotool(at_row(0, 12 + dy)));
  ASSERT_TRUE(xdotool(at_row(3, 18)));
  ASSERT_TRUE(pump_until([&] { return list_->is_dragging_over_self(); }));
  ASSERT_TRUE(pump_until([&] {
    return list_->insertion_position(list_->get_drop_position()) == list::drop_place{4, false};
  }));
  // Past the middle of row 3: the line lies in the gap before row 4.
  const container* r4 = list_->row_widget_at(4);
  ASSERT_TRUE(list_->drop_marker_position().has_value());
  EXPECT_EQ(list_->drop_marker_position()->y, r4->get_position().y - 3);

  events_.clear();
  ASSERT_TRUE(xdotool({"mouseup", "1"}));
  ASSERT_TRUE(pump_until([&] { return find(14) != nullptr && find(13) != nullptr; }));
  const event* moved = find(14);
  EXPECT_EQ(moved->id, 7);
  EXPECT_EQ(moved->l_value, (std::vector<std::int32_t>{0}));
  EXPECT_EQ(moved->l_value_ids, (std::vector<std::int32_t>{10}));
  EXPECT_EQ(moved->a_data, 4);
  EXPECT_EQ(moved->b_data, 14);
  EXPECT_EQ(moved->c_data, 0);
  EXPECT_EQ(list_->item_at(3)->get_label(), "row 0");
  EXPECT_EQ(list_->get_selected(), 3);
  EXPECT_FALSE(list_->is_dragging_over_self());
}

}  // namespace
}  // namespace ulra::tolvi::test
