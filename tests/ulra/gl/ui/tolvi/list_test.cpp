// The list without a display: selection modes, the tree, pointer and key
// handling, drops and moves, and its state element.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/button.h"
#include "ulra/gl/ui/tolvi/list.h"
#include "ulra/gl/ui/tolvi/list_item.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"

namespace ulra::tolvi::test {
namespace {

using positions = std::vector<std::int32_t>;

class list_test : public tolvi_test {
 protected:
  // A list with the rows' texts "r0", "r1", ... at the given depths; the
  // custom ids are 100 + position.
  list* make_list(const std::vector<std::int32_t>& depths, std::int32_t mode = 1) {
    auto* l = new list("rows", 7, true, false, false);
    root()->add_container(l);
    l->set_selection_mode(mode);
    for (std::size_t i = 0; i < depths.size(); ++i)
      l->insert_row(new test_item("r" + std::to_string(i), invalid_id), static_cast<std::int32_t>(i), depths[i],
                    100 + static_cast<std::int32_t>(i));
    return l;
  }

  static ivec2 centre_of(const list* l, std::int32_t row) {
    const container* w = l->row_widget_at(row);
    return {w->get_position().x + w->get_offset().x + 4,
            w->get_position().y + w->get_offset().y + w->get_height() / 2};
  }

  static positions shown(const list* l) {
    positions out;
    for (std::int32_t i = 0; i < l->get_row_count(); ++i)
      if (l->is_row_shown(i)) out.push_back(i);
    return out;
  }

  std::vector<std::int32_t> kinds() const {
    std::vector<std::int32_t> out;
    for (const event& e : root()->queued_events()) out.push_back(e.event_type);
    return out;
  }

  static mouse_event pointer(pointer_code code, ivec2 at, std::int32_t button = 0, bool ctrl = false,
                             bool shift = false) {
    mouse_event e;
    e.pointer_state = static_cast<std::int32_t>(code);
    e.pointer_button = button;
    e.press_local = at;
    e.local_position = at;
    e.ctrl_down = ctrl;
    e.shift_down = shift;
    return e;
  }
};

TEST_F(list_test, a_new_list_has_its_defaults) {
  list l("l", 1, true, false, false);
  EXPECT_EQ(l.get_type(), 13);
  EXPECT_EQ(l.get_selected(), -1);
  EXPECT_EQ(l.get_selection_mode(), 1);
  EXPECT_EQ(l.get_items_size(), (ivec2{120, 16}));
  EXPECT_EQ(l.get_indent(), 20);
  EXPECT_TRUE(l.is_auto_size_mode());
  EXPECT_FALSE(l.are_items_draggable());
  EXPECT_TRUE(l.all_rows_hidden());
}

// Each case: a mode, the operations in order (op, argument), and the
// resulting selection and current row.
TEST_F(list_test, selection_operations_follow_the_mode) {
  enum op { select, add, add_if_multi, remove, mode };
  struct step {
    op what;
    std::int32_t arg;
  };
  struct selection_case {
    const char* name;
    std::int32_t mode;
    std::vector<step> steps;
    positions selection;
    std::int32_t current;
  };
  const std::vector<selection_case> cases = {
      {"mode 0 ignores set_selected", 0, {{select, 2}}, {}, -1},
      {"mode 1 keeps one row", 1, {{select, 2}, {select, 4}}, {4}, 4},
      {"add_if_multiple in mode 1 does nothing", 1, {{select, 2}, {add_if_multi, 3}}, {2}, 2},
      {"mode 2 adds in order", 2, {{select, 5}, {add, 1}, {add, 3}, {add, 1}}, {5, 1, 3}, 5},
      {"out of range clears", 2, {{select, 2}, {add, 3}, {select, 99}}, {}, -1},
      {"invalid add is ignored", 2, {{select, 2}, {add, -4}, {add, 7}}, {2}, 2},
      {"deselect removes the first occurrence", 2, {{select, 1}, {add, 4}, {remove, 1}}, {4}, 1},
      {"mode 1 trims to the current row", 2, {{select, 4}, {add, 1}, {add, 6}, {mode, 1}}, {4}, 4},
      {"mode 0 clears everything", 2, {{select, 4}, {add, 1}, {mode, 0}}, {}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    list* l = make_list({0, 0, 0, 0, 0, 0, 0}, c.mode);
    for (const step& s : c.steps) {
      switch (s.what) {
        case select: l->set_selected(s.arg); break;
        case add: l->add_to_selection(s.arg); break;
        case add_if_multi: l->add_to_selection_if_multiple(s.arg); break;
        case remove: l->deselect(s.arg); break;
        case mode: l->set_selection_mode(s.arg); break;
      }
    }
    EXPECT_EQ(l->get_selection(), c.selection);
    EXPECT_EQ(l->get_selected(), c.current);
    for (std::int32_t i = 0; i < l->get_row_count(); ++i)
      EXPECT_EQ(l->record_at(i)->selected,
                std::find(l->get_selection().begin(), l->get_selection().end(), i) != l->get_selection().end())
          << "row " << i;
    root()->remove_container(l, true);
  }
}

TEST_F(list_test, inserting_and_removing_rows_keeps_the_selection_on_its_rows) {
  list* l = make_list({0, 0, 0, 0, 0}, 2);
  l->set_selected(2);
  l->add_to_selection(4);
  l->insert_row(new test_item("new", invalid_id), 0, 0, 99);
  EXPECT_EQ(l->get_selected(), 3);
  EXPECT_EQ(l->get_selection(), (positions{3, 5}));
  EXPECT_EQ(l->item_at(3)->get_label(), "r2");

  root()->process_events();
  const std::size_t before = root()->queued_events().size();
  l->remove_row(3);  // the current row
  EXPECT_EQ(l->get_selected(), -1);
  EXPECT_EQ(l->get_selection(), (positions{4}));
  EXPECT_EQ(l->item_at(4)->get_label(), "r4");
  EXPECT_EQ(root()->queued_events().size(), before);

  l->remove_rows(0, -1);
  EXPECT_EQ(l->get_row_count(), 0);
  EXPECT_TRUE(l->get_selection().empty());
}

TEST_F(list_test, the_tree_collapses_and_expands) {
  // A(0) B(1) C(2) D(1) E(0); every row starts collapsed.
  list* l = make_list({0, 1, 2, 1, 0});
  EXPECT_EQ(l->get_max_depth(), 2);
  EXPECT_EQ(shown(l), (positions{0, 4}));
  EXPECT_EQ(l->sub_tree(0), (positions{1, 2, 3}));
  EXPECT_EQ(l->children(0), (positions{1, 3}));
  EXPECT_EQ(l->parent(2), 1);
  EXPECT_EQ(l->parent(4), -1);
  EXPECT_TRUE(l->is_in_sub_tree(0, 2));
  EXPECT_FALSE(l->is_in_sub_tree(1, 3));

  l->expand(0, false);  // B stays collapsed: C hidden
  EXPECT_EQ(shown(l), (positions{0, 1, 3, 4}));
  l->expand(1, false);
  EXPECT_EQ(shown(l), (positions{0, 1, 2, 3, 4}));
  l->collapse(0, false);
  EXPECT_EQ(shown(l), (positions{0, 4}));
  l->expand(0, true);
  EXPECT_FALSE(l->is_collapsed(1));

  // Tree rows are indented past the expander's square.
  EXPECT_EQ(l->item_at(2)->get_position().x, 2 * 20 + 16);

  root()->process_events();
  l->set_selected(2);
  l->collapse(0, false);
  EXPECT_EQ(kinds(), (std::vector<std::int32_t>{13, 19}));
  EXPECT_EQ(root()->queued_events()[0].i_value, -1);
  EXPECT_EQ(root()->queued_events()[1].event_name, "r0");
  EXPECT_EQ(root()->queued_events()[1].caller_id, 100);
  EXPECT_EQ(l->get_selected(), -1);

  root()->process_events();
  l->collapse(4, false);  // no sub-rows but expanded? it starts collapsed: nothing
  l->expand(4, false);
  l->collapse(4, false);
  EXPECT_EQ(kinds(), (std::vector<std::int32_t>{20, 19}));

  l->add_sub_row(0, new test_item("F", invalid_id), 200);
  EXPECT_EQ(l->item_at(4)->get_label(), "F");
  EXPECT_EQ(l->record_at(4)->depth, 1);

  root()->process_events();
  l->set_ancestors_expanded(102, true);
  EXPECT_FALSE(l->is_collapsed(0));
  EXPECT_FALSE(l->is_collapsed(1));
}

TEST_F(list_test, a_flat_list_shows_rows_at_the_left_edge) {
  list* l = make_list({0, 0});
  l->set_row_has_sub_list(0, true);
  EXPECT_EQ(shown(l), (positions{0, 1}));
  EXPECT_EQ(l->item_at(0)->get_position().x, 0);
}

TEST_F(list_test, presses_select_by_mode_and_modifiers) {
  list* l = make_list({0, 0, 0, 0, 0, 0, 0, 0}, 2);
  l->set_items_draggable(true);
  l->set_selected(2);
  l->add_to_selection(4);
  root()->process_events();

  // A plain press on a selected row is deferred to the release.
  auto press = pointer(pointer_code::press, centre_of(l, 4));
  EXPECT_TRUE(l->on_mouse(press));
  EXPECT_EQ(l->get_selection(), (positions{2, 4}));
  EXPECT_TRUE(kinds().empty());
  auto release = pointer(pointer_code::release, centre_of(l, 4));
  l->on_mouse(release);
  EXPECT_EQ(l->get_selection(), (positions{4}));
  EXPECT_EQ(kinds(), (std::vector<std::int32_t>{13}));

  // Ctrl on a selected row removes it.
  root()->process_events();
  l->add_to_selection(6);
  auto ctrl_press = pointer(pointer_code::press, centre_of(l, 6), 0, true);
  l->set_items_draggable(false);
  l->on_mouse(ctrl_press);
  EXPECT_EQ(l->get_selection(), (positions{4}));
  EXPECT_EQ(kinds(), (std::vector<std::int32_t>{13}));

  // Shift from the anchor (row 3) to row 7 selects 3..7 only.
  l->set_selected(1);
  auto anchor = pointer(pointer_code::press, centre_of(l, 3), 0, true);
  l->on_mouse(anchor);  // Ctrl-press sets the anchor
  auto shift_press = pointer(pointer_code::press, centre_of(l, 7), 0, false, true);
  l->on_mouse(shift_press);
  EXPECT_EQ(l->get_selection(), (positions{3, 4, 5, 6, 7}));
  EXPECT_EQ(l->get_selected(), 7);
  EXPECT_EQ(l->get_anchor(), 3);

  // A right press on a selected row keeps the selection and sends nothing.
  root()->process_events();
  auto right = pointer(pointer_code::press, centre_of(l, 5), 2);
  l->on_mouse(right);
  EXPECT_EQ(l->get_selection().size(), 5u);
  EXPECT_EQ(l->get_selected(), 5);
  EXPECT_TRUE(kinds().empty());
}

TEST_F(list_test, single_mode_press_always_reports) {
  list* l = make_list({0, 0, 0});
  root()->process_events();
  for (int i = 0; i < 2; ++i) {
    auto press = pointer(pointer_code::press, centre_of(l, 1));
    l->on_mouse(press);
  }
  auto twice = pointer(pointer_code::double_click, centre_of(l, 1));
  l->on_mouse(twice);
  EXPECT_EQ(kinds(), (std::vector<std::int32_t>{13, 13, 5}));
  EXPECT_EQ(root()->queued_events()[0].i_value, 1);
  EXPECT_EQ(root()->queued_events()[0].caller_id, 101);
  EXPECT_EQ(root()->queued_events()[0].s_value, "r1");
}

TEST_F(list_test, arrow_keys_move_over_shown_rows) {
  list* l = make_list({0, 1, 0, 0});  // row 1 hidden under collapsed row 0
  l->set_selected(0);
  root()->process_events();
  EXPECT_TRUE(l->on_key(0x28, 1));
  EXPECT_EQ(l->get_selected(), 2);
  EXPECT_EQ(root()->get_focus(), l->item_at(2));
  EXPECT_TRUE(l->on_key(0x28, 2));
  EXPECT_EQ(l->get_selected(), 3);
  EXPECT_TRUE(l->on_key(0x28, 1));  // nothing after: consumed, no change
  EXPECT_EQ(l->get_selected(), 3);
  EXPECT_EQ(kinds(), (std::vector<std::int32_t>{13, 13}));
  modifiers.shift = true;
  EXPECT_FALSE(l->on_key(0x26, 1));
  modifiers = {};
  modifiers.ctrl = true;
  EXPECT_FALSE(l->on_key(0x41, 1));  // Ctrl+A only in mode 2
  l->set_selection_mode(2);
  EXPECT_TRUE(l->on_key(0x41, 1));
  EXPECT_EQ(l->get_selection(), (positions{3, 0, 2}));
}

TEST_F(list_test, the_insertion_position_follows_row_middles_and_depths) {
  list* l = make_list({0, 1, 0});
  l->expand(0, false);
  const std::int32_t top0 = l->row_widget_at(0)->get_position().y;
  const std::int32_t top1 = l->row_widget_at(1)->get_position().y;
  const std::int32_t top2 = l->row_widget_at(2)->get_position().y;
  const std::int32_t h = l->row_widget_at(0)->get_height();
  struct place_case {
    std::int32_t y;
    list::drop_place expected;
  };
  const std::vector<place_case> cases = {
      {top0, {0, false}},
      {top0 + h / 2, {0, false}},
      {top1 + 1, {1, false}},
      {top1 + h - 1, {1, true}},  // end of the deeper row: after it
      {top2 + h / 2, {2, true}},
      {top2 + 100, {2, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    EXPECT_EQ(l->insertion_position({4, c.y}), c.expected);
  }
  list empty("e", 2, true, false, false);
  EXPECT_EQ(empty.insertion_position({0, 0}).index, -1);
}

TEST_F(list_test, moving_a_selected_sub_tree_after_a_row_keeps_depths_and_selection) {
  // r0(0) r1(0) r2(1) r3(0) r4(0) r5(1)
  list* l = make_list({0, 0, 1, 0, 0, 1}, 2);
  l->set_selected(1);
  l->move_selected_items(4, true, false);
  std::vector<std::string> order;
  for (std::int32_t i = 0; i < l->get_row_count(); ++i) order.push_back(l->item_at(i)->get_label());
  EXPECT_EQ(order, (std::vector<std::string>{"r0", "r3", "r4", "r5", "r1", "r2"}));
  EXPECT_EQ(l->record_at(4)->depth, 0);
  EXPECT_EQ(l->record_at(5)->depth, 1);
  EXPECT_EQ(l->get_selected(), 4);
  EXPECT_EQ(l->get_selection(), (positions{4}));

  // Nesting into a row puts the rows one level deeper right after it.
  l->move_selected_items(0, true, true);
  EXPECT_EQ(l->item_at(1)->get_label(), "r1");
  EXPECT_EQ(l->record_at(1)->depth, 1);
  EXPECT_EQ(l->record_at(2)->depth, 2);
  // Rows inside a selected sub-tree are no place to drop.
  EXPECT_FALSE(l->is_valid_drop_row(2));
  EXPECT_FALSE(l->is_valid_insert_position(2));
  EXPECT_TRUE(l->is_valid_drop_row(0));
}

TEST_F(list_test, an_internal_drop_reports_the_move_then_the_selection) {
  list* l = make_list({0, 0, 0, 0}, 2);
  l->set_items_draggable(true);
  l->set_allow_internal_drops(true);
  auto press = pointer(pointer_code::press, centre_of(l, 0));
  l->on_mouse(press);
  auto drag = pointer(pointer_code::drag, centre_of(l, 0));
  drag.local_position.y += 5;
  l->on_mouse(drag);
  ASSERT_TRUE(root()->is_dragging());
  const drag_record d = root()->get_drag();
  EXPECT_EQ(d.rows, (positions{0}));
  EXPECT_EQ(d.row_ids, (positions{100}));
  EXPECT_EQ(d.cursor_skin_type, 65);
  EXPECT_TRUE(l->accepts_drag(d));

  root()->process_events();
  const ivec2 at = centre_of(l, 3);
  l->on_drag_over(d, at);
  EXPECT_TRUE(l->is_dragging_over_self());
  ASSERT_TRUE(l->drop_marker_position().has_value());
  l->on_drop(d, at);
  ASSERT_EQ(kinds(), (std::vector<std::int32_t>{14, 13}));
  const event& moved = root()->queued_events()[0];
  EXPECT_EQ(moved.l_value, (positions{0}));
  EXPECT_EQ(moved.a_data, 3);
  EXPECT_EQ(moved.b_data, 103);
  EXPECT_EQ(moved.c_data, 1);
  EXPECT_EQ(l->item_at(3)->get_label(), "r0");
  EXPECT_EQ(root()->queued_events()[1].i_value, 3);
  EXPECT_FALSE(l->is_dragging_over_self());
}

// Rows removed while a drag or a recorded event still names them.
TEST_F(list_test, a_drop_or_selection_naming_a_removed_row_is_ignored) {
  list* l = make_list({0, 0, 0, 0, 0}, 2);
  l->set_items_draggable(true);
  l->set_allow_internal_drops(true);
  l->set_selected(1);
  l->add_to_selection(4);
  auto press = pointer(pointer_code::press, centre_of(l, 2), 0, true);
  l->on_mouse(press);  // Ctrl adds row 2
  auto drag = pointer(pointer_code::drag, centre_of(l, 2));
  drag.local_position.x += 4;
  l->on_mouse(drag);
  ASSERT_TRUE(root()->is_dragging());
  const drag_record d = root()->get_drag();
  EXPECT_EQ(d.rows, (positions{1, 4, 2}));
  EXPECT_EQ(d.cursor_skin_type, 66);

  l->remove_row(4);  // meanwhile
  root()->process_events();
  l->on_drop(d, centre_of(l, 0));
  ASSERT_EQ(kinds(), (std::vector<std::int32_t>{14, 13}));
  const event& moved = root()->queued_events()[0];
  EXPECT_EQ(moved.l_value, (positions{1, 2}));
  EXPECT_EQ(l->get_row_count(), 4);
  EXPECT_EQ(l->item_at(0)->get_label(), "r1");
  EXPECT_EQ(l->item_at(1)->get_label(), "r2");

  // A replayed move and selection naming rows that are gone change nothing.
  event replay(13, 7);
  replay.set_kind(list::rows_moved);
  replay.l_value = {1, 40};
  replay.i_value = 40;
  replay.a_data = 50;
  l->apply_event(replay);
  EXPECT_EQ(l->get_selection(), (positions{1}));
  EXPECT_EQ(l->item_at(0)->get_label(), "r1");

  // A foreign drop over no row raises nothing; over a row it names it.
  root()->process_events();
  l->add_drop_source_id(55);
  drag_record foreign;
  foreign.source_id = 55;
  foreign.rows = {9};
  l->on_drag_over(foreign, centre_of(l, 1));
  EXPECT_TRUE(l->item_at(1)->is_drop_hover());
  l->on_drag_over(foreign, centre_of(l, 2));
  EXPECT_FALSE(l->item_at(1)->is_drop_hover());
  EXPECT_TRUE(l->item_at(2)->is_drop_hover());
  l->remove_row(2);  // the marked row goes: nothing is left to unmark
  l->on_drag_over(foreign, centre_of(l, 0));
  EXPECT_TRUE(l->item_at(0)->is_drop_hover());
  EXPECT_FALSE(l->item_at(1)->is_drop_hover());
  l->on_drag_leave();
  EXPECT_FALSE(l->item_at(0)->is_drop_hover());
  l->on_drop(foreign, {4, 10000});
  EXPECT_TRUE(kinds().empty());
  l->on_drop(foreign, centre_of(l, 2));
  ASSERT_EQ(kinds(), (std::vector<std::int32_t>{10}));
  EXPECT_EQ(root()->queued_events()[0].c_data, 2);
  EXPECT_EQ(root()->queued_events()[0].s_data, l->item_at(2)->get_label());
}

TEST_F(list_test, resting_an_internal_drag_on_a_row_expands_it) {
  list* l = make_list({0, 1, 0}, 2);
  l->set_items_draggable(true);
  l->set_allow_internal_drops(true);
  l->set_selected(2);
  auto press = pointer(pointer_code::press, centre_of(l, 2));
  l->on_mouse(press);
  auto drag = pointer(pointer_code::drag, centre_of(l, 2));
  drag.local_position.y -= 4;
  l->on_mouse(drag);
  const drag_record d = root()->get_drag();
  const ivec2 at = centre_of(l, 0);
  l->on_drag_over(d, at);
  clock.advance_ms(400);
  l->on_drag_over(d, at);
  EXPECT_TRUE(l->is_collapsed(0));
  l->on_drag_over(d, {at.x + 1, at.y});  // moving restarts the wait
  clock.advance_ms(400);
  l->on_drag_over(d, {at.x + 1, at.y});
  EXPECT_TRUE(l->is_collapsed(0));
  clock.advance_ms(200);
  l->on_drag_over(d, {at.x + 1, at.y});
  EXPECT_FALSE(l->is_collapsed(0));
  l->on_drag_leave();
}

TEST_F(list_test, row_events_come_back_as_the_lists_unless_the_row_or_list_is_gone) {
  std::vector<event> delivered;
  root()->set_event_callback([&](const event& e) { delivered.push_back(e); });
  list* l = make_list({0, 0, 0}, 1);
  root()->process_events();
  delivered.clear();
  l->item_at(2)->raise_activation();
  l->item_at(1)->raise_event(event(2, invalid_id, 0.5));  // kind -1: dropped
  root()->process_events();
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].id, 7);
  EXPECT_EQ(delivered[0].type, 13);
  EXPECT_EQ(delivered[0].event_type, 0);
  EXPECT_EQ(delivered[0].i_value, 2);

  delivered.clear();
  l->item_at(2)->raise_activation();
  l->remove_row(2);
  l->item_at(0)->raise_activation();
  root()->remove_container(l, true);
  root()->process_events();
  EXPECT_TRUE(delivered.empty());
}

TEST_F(list_test, a_child_that_is_not_a_row_is_reported_and_never_read_as_one) {
  ulra::test::report_capture capture;
  list* l = make_list({0, 0}, 2);
  l->container::add_item(new test_item("stray", 44));
  EXPECT_FALSE(capture.asserts().empty());
  EXPECT_EQ(l->item_at(2), nullptr);
  l->set_selected(1);
  l->move_selected_items(0, false, false);  // refused: rows and children differ
  EXPECT_EQ(l->item_at(1)->get_label(), "r1");
  l->expand(2, false);
  l->collapse(2, false);
  EXPECT_EQ(l->insertion_position({4, 1000}).index, -1);
}

TEST_F(list_test, clearing_sets_the_row_width_from_the_list) {
  list* l = make_list({0, 1, 0}, 2);
  l->set_selected(1);
  l->set_auto_size(false);
  l->set_size(200, 100);
  l->clear_rows();
  EXPECT_EQ(l->get_row_count(), 0);
  EXPECT_EQ(l->get_selected(), -1);
  EXPECT_EQ(l->get_max_depth(), 0);
  EXPECT_EQ(l->get_items_size().x, 196);
  EXPECT_TRUE(l->all_rows_hidden());
}

TEST_F(list_test, a_drag_near_the_edges_of_a_scrolled_list_scrolls_it) {
  list* l = make_list(std::vector<std::int32_t>(40, 0), 2);
  l->set_auto_size(false);
  l->set_size(140, 100);
  l->set_position(0, 0);
  ASSERT_TRUE(l->is_vertical_scroll_shown());
  const std::int32_t top = l->get_absolute_position().y;
  l->auto_scroll_step({10, top + 100 - 4});
  EXPECT_DOUBLE_EQ(l->get_vertical_scroll_value(), 0.1 / 40);
  l->auto_scroll_step({10, top + 50});  // the middle: nothing moves
  EXPECT_DOUBLE_EQ(l->get_vertical_scroll_value(), 0.1 / 40);
  for (int i = 0; i < 3; ++i) l->auto_scroll_step({10, top + 4});
  EXPECT_EQ(l->get_vertical_scroll_value(), 0.0);
  EXPECT_EQ(l->row_widget_at(0)->get_offset().y, 0);

  // The down key keeps the new current row in view.
  l->set_selected(0);
  for (int i = 0; i < 20; ++i) l->on_key(0x28, 1);
  EXPECT_EQ(l->get_selected(), 20);
  EXPECT_GT(l->get_vertical_scroll_value(), 0.0);
  const container* row = l->row_widget_at(20);
  EXPECT_LE(row->get_position().y + row->get_offset().y + row->get_height(), 100);
}

// Rows of list items: the list keeps their state, index, depth and
// collapsed flag, and shows an expander on parent rows.
TEST_F(list_test, list_item_rows_follow_the_list) {
  auto* l = new list("tree", 8, true, false, false);
  root()->add_container(l);
  auto* a = new list_item("A", 1);
  auto* b = new list_item("B", 2);
  auto* c = new list_item("C", 3);
  c->set_draggable(false);
  l->add_item(a);
  l->add_sub_item(a, b);
  l->add_item(c);
  l->set_editable(true);
  EXPECT_EQ(l->get_row_count(), 3);
  EXPECT_EQ(l->list_item_at(1), b);
  EXPECT_EQ(b->get_depth(), 1);
  EXPECT_EQ(c->get_row_index(), 2);
  EXPECT_EQ(l->index_of_custom_id(3), 2);

  auto* expander_a = static_cast<sub_list_button*>(l->row_widget_at(0)->get_item(0));
  EXPECT_TRUE(expander_a->is_visible());
  EXPECT_FALSE(l->row_widget_at(2)->get_item(0)->is_visible());
  EXPECT_FALSE(l->is_row_shown(1));

  // A click on the expander opens the row.
  root()->process_events();
  expander_a->raise_activation();
  root()->process_events();
  EXPECT_FALSE(a->is_collapsed());
  EXPECT_TRUE(expander_a->is_expanded());
  EXPECT_TRUE(l->is_row_shown(1));

  l->set_selection_mode(2);
  l->set_selected(1);
  l->add_to_selection(2);
  EXPECT_TRUE(b->get_state());
  EXPECT_TRUE(c->get_state());
  EXPECT_FALSE(a->get_state());
  EXPECT_EQ(l->make_drag_record().rows, (positions{1}));  // C is not draggable

  // Three column texts: a column container of 3 x 48 pixels at x = 256.
  auto* d = new list_item("D", 4);
  d->set_column_texts({"x", "y", "z"});
  l->add_item(d);
  const container* d_row = l->row_widget_at(3);
  ASSERT_EQ(d_row->get_item_count(), 3);
  EXPECT_EQ(l->list_item_at(3), d);
  EXPECT_EQ(d_row->get_item(2)->get_position().x, 256);
  EXPECT_EQ(d_row->get_item(2)->get_width(), 144);
  EXPECT_EQ(static_cast<const container*>(d_row->get_item(2))->get_item_count(), 3);

  // A press on a row's side button leaves the selection alone.
  c->set_side_button(true, 1);
  c->set_side_button_size({10, 10});
  const container* c_row = l->row_widget_at(2);
  const ivec2 on_button{c_row->get_position().x + c->get_position().x + c->get_width() - 8,
                        c_row->get_position().y + c->get_height() / 2};
  mouse_event press;
  press.pointer_state = static_cast<std::int32_t>(pointer_code::press);
  press.press_local = press.local_position = on_button;
  root()->process_events();
  EXPECT_TRUE(l->on_mouse(press));
  EXPECT_EQ(l->get_selection(), (positions{1, 2}));
  EXPECT_TRUE(root()->queued_events().empty());
  press.press_local.x -= 30;  // beside it: the row is selected
  l->on_mouse(press);
  EXPECT_EQ(l->get_selection(), (positions{2}));

  l->insert_item(new list_item("Z", 9), 0, 0);
  EXPECT_EQ(b->get_row_index(), 2);
  EXPECT_EQ(l->get_selection(), (positions{3}));
  l->clear_selection();
  EXPECT_FALSE(b->get_state());

  l->set_selected_item(c);
  EXPECT_EQ(l->get_selected_item(), c);
  EXPECT_EQ(l->find_by_custom_id(2), b);
  EXPECT_EQ(l->get_list_items().size(), 5u);
  l->remove_item(a);  // with its sub-row B
  EXPECT_EQ(l->get_list_items().size(), 3u);
  EXPECT_EQ(l->get_selected_items(), (std::vector<list_item*>{c}));
  EXPECT_EQ(l->find_by_custom_id(2), nullptr);
  l->remove_item(static_cast<const list_item*>(nullptr));
}

// --- state ----------------------------------------------------------------------------

class list_state_test : public list_test {
 protected:
  void SetUp() override {
    list_test::SetUp();
    root()->create_loaded_item = [](const std::string& tag) -> item* {
      if (tag == "<item>") return new test_item("", invalid_id);
      return nullptr;
    };
  }
  static std::string text_of(const list& l) {
    std::ostringstream os;
    l.write_xml(os);
    return os.str();
  }
};

TEST_F(list_state_test, a_list_reads_back_its_own_element) {
  list* l = make_list({0, 0, 0, 0, 0}, 2);
  l->set_editable(true);
  l->set_items_draggable(true);
  l->set_allow_internal_drops(true);
  l->set_selected(3);
  l->add_to_selection(1);
  l->add_to_selection(4);
  const std::string saved = text_of(*l);
  EXPECT_NE(saved.find("<msi> 1</msi> "), std::string::npos);

  ulra::test::report_capture capture;
  list* back = make_list({});
  std::istringstream is(saved + " tail");
  back->read_xml(is);
  EXPECT_TRUE(capture.asserts().empty()) << capture.summaries().front();
  EXPECT_EQ(back->get_row_count(), 5);
  EXPECT_EQ(back->get_selection_mode(), 2);
  EXPECT_EQ(back->get_selected(), 3);
  EXPECT_EQ(back->get_selection(), (positions{3, 1, 4}));
  EXPECT_TRUE(back->is_editable());
  EXPECT_TRUE(back->are_items_draggable());
  EXPECT_TRUE(back->allows_internal_drops());
  std::string rest;
  is >> rest;
  EXPECT_EQ(rest, "tail");
  EXPECT_EQ(text_of(*back), saved);
}

TEST_F(list_state_test, list_item_rows_come_back_with_their_custom_ids) {
  auto* l = new list("tree", 8, true, false, false);
  root()->add_container(l);
  l->set_selection_mode(2);
  for (int i = 0; i < 3; ++i) l->add_item(new list_item("item " + std::to_string(i), 40 + i));
  l->set_selected(2);
  l->add_to_selection(0);
  const std::string saved = text_of(*l);

  ulra::test::report_capture capture;
  auto* back = new list("", 9, true, false, false);
  root()->add_container(back);
  std::istringstream is(saved);
  back->read_xml(is);
  EXPECT_TRUE(capture.asserts().empty());
  ASSERT_EQ(back->get_row_count(), 3);
  EXPECT_EQ(back->index_of_custom_id(42), 2);
  ASSERT_NE(back->list_item_at(1), nullptr);
  EXPECT_EQ(back->list_item_at(1)->get_label(), "item 1");
  EXPECT_EQ(back->get_selection(), (positions{2, 0}));
  EXPECT_TRUE(back->list_item_at(0)->get_state());
  EXPECT_FALSE(back->list_item_at(1)->get_state());

  // A list inside a panel is recreated by its element.
  auto* panel = new test_container("panel", 30);
  root()->add_container(panel);
  std::istringstream nested("<container> <ii> " + saved + " </ii> </container>");
  panel->read_xml(nested);
  EXPECT_TRUE(capture.asserts().empty());
  ASSERT_EQ(panel->get_item_count(), 1);
  EXPECT_EQ(panel->get_item(0)->get_type(), 13);
}

TEST_F(list_state_test, another_element_is_left_in_the_stream) {
  list* l = make_list({0, 0}, 1);
  std::istringstream is("<slider> <x> 1 </x> </slider>");
  l->read_xml(is);
  std::string first;
  is >> first;
  EXPECT_EQ(first, "<slider>");
  EXPECT_EQ(l->get_row_count(), 2);
}

TEST_F(list_state_test, hostile_and_broken_elements_are_reported_and_survived) {
  std::string many = "<list> <selection_mode> 2 </selection_mode> ";
  for (int i = 0; i < 5000; ++i) many += "<msi> " + std::to_string(i % 2 ? 1000000 + i : -i - 1) + "</msi> ";
  many += "</list>";
  struct hostile_case {
    const char* name;
    std::string text;
    bool reported;
  };
  const std::vector<hostile_case> cases = {
      {"huge and negative indices", many, false},
      {"NaN size", "<list> <items_size> nan 16 </items_size> </list>", true},
      {"huge size", "<list> <items_size> 2000000000 16 </items_size> </list>", true},
      {"bad mode", "<list> <selection_mode> 77 </selection_mode> </list>", true},
      {"missing closing tag", "<list> <editable> 1 <selected> 0 </selected> </list>", true},
      {"truncated", "<list> <list_container> <container> <ii> <widget>", true},
      {"unknown tags", "<list> <gadget> 5 </gadget> <editable> 1 </editable> </list>", false},
      {"cut at the end", "<list> <msi> 1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ulra::test::report_capture capture;
    list* l = make_list({0, 0, 0}, 2);
    std::istringstream is(c.text);
    l->read_xml(is);
    EXPECT_EQ(!capture.asserts().empty(), c.reported);
    for (std::int32_t p : l->get_selection()) EXPECT_TRUE(p >= 0 && p < l->get_row_count());
    EXPECT_EQ(l->get_items_size().y, 16);
    root()->remove_container(l, true);
  }
}

}  // namespace
}  // namespace ulra::tolvi::test
