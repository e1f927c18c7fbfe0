#include <gtest/gtest.h>

#include <memory>

#include "tolvi_fixture.h"

namespace ulra::tolvi::test {
namespace {

using item_test = tolvi_test;

TEST_F(item_test, new_items_are_sized_from_their_label) {
  const test_item narrow("abcd", 1);  // 20 pixels
  EXPECT_EQ(narrow.get_size(), (ivec2{120, 16}));
  EXPECT_EQ(narrow.get_label_size(), (ivec2{20, 12}));
  const test_item wide(std::string(30, 'x'), 2);  // 150 pixels
  EXPECT_EQ(wide.get_size(), (ivec2{158, 16}));
}

TEST_F(item_test, an_id_of_minus_one_is_reported_and_kept) {
  ulra::test::report_capture capture;
  const test_item bad("x", -1);
  EXPECT_EQ(capture.expressions(), std::vector<std::string>{"id_ != -1"});
  EXPECT_EQ(bad.get_id(), -1);
}

TEST_F(item_test, sizes_are_clamped_to_the_minimum_and_maximum) {
  test_item it("x", 1);
  it.set_min_size(50, 20);
  it.set_size(10, 10);
  EXPECT_EQ(it.get_size(), (ivec2{50, 20}));
  it.set_max_size(100, 100);
  it.set_size(500, 5);
  EXPECT_EQ(it.get_size(), (ivec2{100, 20}));

  it.set_min_size(150, 20);  // above the maximum: the maximum follows
  EXPECT_EQ(it.get_max_size(), (ivec2{150, 100}));
  it.set_max_size(40, 100);  // below the minimum: the minimum follows
  EXPECT_EQ(it.get_min_size(), (ivec2{40, 20}));
  EXPECT_EQ(it.get_size(), (ivec2{40, 20}));
}

TEST_F(item_test, setting_the_current_size_ends_automatic_sizing_and_lays_out) {
  auto* holder = new test_container("panel", 10);
  root()->add_container(holder);
  auto* it = new test_item("x", 1);
  holder->add_item(it);
  ASSERT_TRUE(it->is_auto_size());
  holder->layouts = 0;
  it->set_size(it->get_size());
  EXPECT_FALSE(it->is_auto_size());
  EXPECT_EQ(holder->layouts, 1);
}

TEST_F(item_test, a_locked_layout_stores_sizes_and_lays_out_once_on_unlock) {
  auto* holder = new test_container("panel", 10);
  root()->add_container(holder);
  auto* it = new test_item("x", 1);
  holder->add_item(it);
  holder->layouts = 0;
  it->lock_layout();
  it->set_size(30, 20);
  it->set_size(40, 20);
  EXPECT_EQ(it->get_size(), (ivec2{40, 20}));
  EXPECT_EQ(holder->layouts, 0);
  it->unlock_layout(true);
  EXPECT_EQ(holder->layouts, 1);
}

TEST_F(item_test, automatic_size_follows_the_label) {
  test_item it("ab", 1);
  it.set_label("abcdefghij");  // 50 pixels, lines of 12
  EXPECT_EQ(it.get_size(), (ivec2{58, 15}));
  EXPECT_EQ(it.get_displayed_label(), "abcdefghij");
}

TEST_F(item_test, labels_lose_line_feeds_and_the_tooltip_keeps_them) {
  test_item it("x", 1);
  it.set_label_as_tooltip(true);
  it.set_label("one\ntwo");
  EXPECT_EQ(it.get_label(), "one two");
  EXPECT_EQ(it.get_displayed_label(), "one two");
  EXPECT_EQ(it.get_tooltip(), "one\ntwo");
}

TEST_F(item_test, long_labels_are_shortened_with_an_ellipsis) {
  struct row {
    std::int32_t width;
    const char* shown;
    std::int32_t shown_width;
  };
  // Characters are 5 pixels, "..." 15; 8 pixels of padding.
  for (const row& r : {row{58, "abcdefghij", 50}, row{50, "abcde...", 40}, row{24, "...", 15},
                       row{23, "", 0}, row{8, "", 0}}) {
    SCOPED_TRACE(r.width);
    test_item it("abcdefghij", 1);
    it.set_size(r.width, 16);
    EXPECT_EQ(it.get_displayed_label(), r.shown);
    EXPECT_EQ(it.get_label_size().x, r.shown_width);
  }
}

TEST_F(item_test, contains_excludes_the_far_edges) {
  test_item it("x", 1);
  it.set_size(10, 5);
  EXPECT_TRUE(it.contains({0, 0}));
  EXPECT_TRUE(it.contains({9, 4}));
  EXPECT_FALSE(it.contains({10, 4}));
  EXPECT_FALSE(it.contains({9, 5}));
  EXPECT_FALSE(it.contains({-1, 0}));
  EXPECT_FALSE(it.contains({0, -1}));
}

key_shortcut shortcut(std::int32_t key, std::int32_t command, std::uint32_t states = 2) {
  key_shortcut s;
  s.key = key;
  s.ctrl = true;
  s.command_id = command;
  s.key_states = bit_field<std::uint32_t>(states);
  return s;
}

TEST_F(item_test, shortcuts_raise_their_event_with_the_item_or_the_command) {
  test_item it("x", 7);
  it.set_shortcuts({shortcut('A', invalid_id), shortcut('B', 700)});
  modifiers.ctrl = true;
  EXPECT_TRUE(it.on_key('A', 1));
  EXPECT_TRUE(it.on_key('B', 1));
  EXPECT_FALSE(it.on_key('A', 2));  // a repeat is not in the key states
  modifiers.shift = true;
  EXPECT_FALSE(it.on_key('A', 1));  // the modifiers must match exactly

  const auto& q = root()->queued_events();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].event_type, 6);
  EXPECT_EQ(q[0].id, 7);
  EXPECT_EQ(q[0].type, 2);
  EXPECT_EQ(q[0].i_value, 'A');
  EXPECT_EQ(q[0].a_data, 1.0);
  EXPECT_EQ(q[0].b_data, 0.0);
  EXPECT_EQ(q[0].c_data, 0.0);
  EXPECT_EQ(q[1].id, 700);
  EXPECT_EQ(q[1].type, 0);
}

TEST_F(item_test, a_key_state_past_the_bit_field_is_reported_and_fires_nothing) {
  test_item it("x", 7);
  it.set_shortcuts({shortcut('A', invalid_id, 0xFFFFFFFFu)});
  modifiers.ctrl = true;
  ulra::test::report_capture capture;
  EXPECT_FALSE(it.on_key('A', 40));
  EXPECT_EQ(capture.summaries(),
            std::vector<std::string>{"bit < (int)sizeof( type ) * 8 | bit_field::get_bit_value : invalid bit index"});
  EXPECT_TRUE(root()->queued_events().empty());
}

TEST_F(item_test, copy_and_paste_shortcuts) {
  struct row {
    std::int32_t key;
    bool ctrl, shift;
    std::int32_t state;
    std::int32_t kind;  // -1: nothing raised
  };
  for (const row& r : {row{'C', true, false, 1, 28}, row{'V', true, false, 1, 29}, row{'C', true, true, 1, -1},
                       row{'C', true, false, 2, -1}, row{'C', false, false, 1, -1}}) {
    SCOPED_TRACE(r.key);
    tolvi_interface::destroy();
    root()->modifier_keys = [&] { return key_modifiers_state{r.ctrl, false, r.shift}; };
    test_item it("x", 7);
    it.set_copy_paste(true);
    EXPECT_EQ(it.on_key(r.key, r.state), r.kind != -1);
    const auto& q = root()->queued_events();
    if (r.kind == -1) {
      EXPECT_TRUE(q.empty());
    } else {
      ASSERT_EQ(q.size(), 1u);
      EXPECT_EQ(q[0].event_type, r.kind);
      EXPECT_EQ(q[0].id, 7);
      EXPECT_EQ(q[0].type, 2);
    }
  }
}

TEST_F(item_test, drops_are_taken_only_from_listed_sources) {
  test_item it("x", 7);
  it.set_accepts_drop(true);
  it.add_drop_source_id(50);
  it.add_drop_source_string_id("media");
  drag_record stranger;
  stranger.source_id = 51;
  stranger.source_string_id = "other";
  EXPECT_FALSE(it.accepts_drag(stranger));
  it.on_drag_over(stranger, {1, 1});
  EXPECT_FALSE(it.is_drop_hover());
  it.on_drop(stranger, {1, 1});
  EXPECT_FALSE(it.is_drop_hover());
  EXPECT_TRUE(root()->queued_events().empty());

  drag_record by_id;
  by_id.source_id = 50;
  by_id.item_id = 3;
  by_id.text = "clip";
  by_id.rows = {1, 2};
  it.on_drag_over(by_id, {4, 5});
  EXPECT_TRUE(it.is_drop_hover());
  it.on_drop(by_id, {4, 5});
  EXPECT_FALSE(it.is_drop_hover());

  drag_record by_name;
  by_name.source_string_id = "media";
  it.on_drop(by_name, {6, 7});

  const auto& q = root()->queued_events();
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0].event_type, 10);
  EXPECT_EQ(q[0].type, 0);  // matched by id
  EXPECT_EQ(q[0].caller_id, 3);
  EXPECT_EQ(q[0].caller_string_id, "clip");
  EXPECT_EQ(q[0].i_value, 50);
  EXPECT_EQ(q[0].a_data, 4.0);
  EXPECT_EQ(q[0].b_data, 5.0);
  EXPECT_EQ(q[0].l_value, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(q[1].type, 2);  // matched by string id
  EXPECT_EQ(q[1].s_value, "media");
  EXPECT_EQ(it.get_drop_position(), (ivec2{6, 7}));
}

TEST_F(item_test, raised_events_carry_the_item_the_modifiers_and_the_pointer_state) {
  test_item it("Play", 7);
  modifiers.alt = true;
  it.raise_activation();
  const auto& q = root()->queued_events();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(q[0].event_type, 0);
  EXPECT_EQ(q[0].event_name, "Play");
  EXPECT_EQ(q[0].key_modifiers_state, (key_modifiers_state{false, true, false}));
  EXPECT_EQ(q[0].mouse_state, 1);
}

TEST_F(item_test, an_item_callback_is_queued_never_called_at_once) {
  test_item it("x", 7);
  int calls = 0;
  it.set_callback([&](event&) { ++calls; });
  it.raise_activation();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(root()->internal_event_count(), 1u);
  EXPECT_TRUE(root()->queued_events().empty());
}

TEST_F(item_test, destroying_the_focused_item_gives_the_focus_to_its_parent) {
  auto* holder = new test_container("panel", 10);
  root()->add_container(holder);
  auto* it = new test_item("x", 1);
  holder->add_item(it);
  root()->set_focus(it);
  EXPECT_TRUE(it->has_focus());
  root()->set_hover(it);
  delete it;
  EXPECT_EQ(root()->get_focus(), holder);
  EXPECT_TRUE(holder->has_focus());
  EXPECT_EQ(root()->get_hover(), nullptr);
  EXPECT_EQ(holder->get_item_count(), 0);
  EXPECT_EQ(holder->find_item(1), nullptr);
}

TEST_F(item_test, copies_have_no_parent_and_assignment_reindexes) {
  auto* holder = new test_container("panel", 10);
  root()->add_container(holder);
  auto* it = new test_item("x", 1);
  holder->add_item(it);
  {
    test_item copy(*it);  // destroyed without ever being added
    EXPECT_EQ(copy.get_parent(), nullptr);
    EXPECT_EQ(copy.get_id(), 1);
    EXPECT_EQ(copy.get_label(), "x");
  }
  EXPECT_EQ(holder->get_item_count(), 1);

  const test_item other("y", 2);
  *it = other;
  EXPECT_EQ(it->get_parent(), holder);
  EXPECT_EQ(holder->find_item(2), it);
  EXPECT_EQ(holder->find_item(1), nullptr);
  delete it;
  EXPECT_TRUE(holder->index().empty());
}

TEST_F(item_test, absolute_positions_add_positions_and_offsets_up_the_tree) {
  auto* outer = new test_container("outer", 10);
  root()->add_container(outer);
  outer->set_position(100, 50);
  auto* inner = new test_container("inner", 11);
  outer->add_item(inner);
  inner->set_position(10, 5);
  auto* it = new test_item("x", 1);
  inner->add_item(it);
  inner->set_offset({-2, -3});  // after the last layout, which resets offsets
  it->set_position(1, 1);
  EXPECT_EQ(it->get_absolute_position(), (ivec2{109, 53}));
}

}  // namespace
}  // namespace ulra::tolvi::test
