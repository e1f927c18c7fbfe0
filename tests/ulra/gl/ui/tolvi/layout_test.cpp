#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "support/report_capture.h"
#include "tolvi_fixture.h"

namespace ulra::tolvi::test {
namespace {

// A container whose scroll policies and layout settings a test sets directly,
// as the derived containers do.
class box : public test_container {
 public:
  explicit box(std::int32_t id = 1) : test_container("", id) {}
  void set_policies(std::int32_t horizontal, std::int32_t vertical) {
    horizontal_scroll_policy_ = horizontal;
    vertical_scroll_policy_ = vertical;
    update_layout();
  }
  // A fixed size (auto size off), laid out again.
  void fix_size(std::int32_t w, std::int32_t h) { set_size(w, h); }
};

using layout_test = tolvi_test;

// A child of a fixed size; stacked unless a placement is given.
test_item* add_child(container& parent, std::int32_t w, std::int32_t h, std::int32_t placement = 1) {
  auto* child = new test_item("", invalid_id);
  child->set_size(w, h);
  child->set_placement(placement);
  parent.add_item(child);
  return child;
}

TEST_F(layout_test, a_vertical_stack_sums_heights_spacing_and_margins) {
  box b;
  b.fix_size(100, 68);
  b.set_policies(1, 0);
  test_item* first = add_child(b, 40, 20);
  test_item* second = add_child(b, 40, 30);
  test_item* third = add_child(b, 40, 10);
  EXPECT_EQ(b.get_content_size(), (ivec2{100, 68}));  // 2 + 60 + 2 * 2 + 2; width grown to the view
  EXPECT_FALSE(b.is_vertical_scroll_shown());
  // Centred: (100 - 40) / 2.
  EXPECT_EQ(first->get_position(), (ivec2{30, 2}));
  EXPECT_EQ(second->get_position(), (ivec2{30, 24}));
  EXPECT_EQ(third->get_position(), (ivec2{30, 56}));

  b.fix_size(100, 67);  // one pixel short
  EXPECT_TRUE(b.is_vertical_scroll_shown());
}

TEST_F(layout_test, invisible_children_take_no_space_and_keep_their_position) {
  box b;
  b.set_policies(1, 1);
  add_child(b, 40, 20);
  test_item* hidden = add_child(b, 40, 500);
  hidden->set_visible(false);
  hidden->set_position(7, 7);
  hidden->set_placement(1);
  test_item* last = add_child(b, 40, 10);
  EXPECT_EQ(b.get_size(), (ivec2{44, 2 + 20 + 10 + 2 + 2}));  // auto size
  EXPECT_EQ(last->get_position().y, 24);
  EXPECT_EQ(hidden->get_position(), (ivec2{7, 7}));
}

TEST_F(layout_test, anchored_children_are_placed_by_their_code) {
  struct anchored_case {
    std::int32_t placement;
    ivec2 expected;
  };
  // W 200, H 100, m 2, no bars, child 20 x 10.
  const anchored_case cases[] = {
      {2, {2, 2}},   {3, {90, 2}},   {4, {178, 2}},   {5, {2, 45}},  {6, {90, 45}},   {7, {178, 45}},
      {8, {2, 88}},  {9, {90, 88}},  {10, {178, 88}}, {11, {2, 2}},  {-3, {2, 2}},
  };
  for (const anchored_case& c : cases) {
    SCOPED_TRACE(c.placement);
    box b;
    b.fix_size(200, 100);
    b.set_policies(1, 1);
    test_item* child = add_child(b, 20, 10, c.placement);
    EXPECT_EQ(child->get_position(), c.expected);
    EXPECT_EQ(child->get_placement(), c.placement);
  }
}

TEST_F(layout_test, anchors_keep_clear_of_shown_scroll_bars) {
  box b;
  b.fix_size(200, 100);
  b.set_policies(2, 2);
  test_item* child = add_child(b, 20, 10, 10);
  // Right: 200 - 2 - 12 - 20; bottom: 100 - 2 - 12 - 10.
  EXPECT_EQ(child->get_position(), (ivec2{166, 76}));
}

TEST_F(layout_test, a_fixed_child_extends_the_content) {
  box b;
  b.set_policies(1, 1);
  test_item* child = new test_item("", invalid_id);
  child->set_size(20, 10);
  child->set_position(100, 50);
  b.add_item(child);
  EXPECT_EQ(child->get_position(), (ivec2{100, 50}));
  EXPECT_GE(b.get_content_size().x, 120);
  EXPECT_GE(b.get_content_size().y, 60);
  EXPECT_EQ(b.get_size(), b.get_content_size());
}

TEST_F(layout_test, a_horizontal_row_places_children_side_by_side) {
  box b;
  b.set_policies(1, 1);
  b.set_layout_direction(1);
  test_item* first = add_child(b, 30, 10);
  test_item* second = add_child(b, 40, 20);
  EXPECT_EQ(first->get_position(), (ivec2{2, 2}));
  EXPECT_EQ(second->get_position(), (ivec2{34, 2}));
  EXPECT_EQ(b.get_size(), (ivec2{2 + 70 + 2 + 2, 2 + 20 + 2}));
}

TEST_F(layout_test, a_vertical_stack_is_aligned_beside_the_scroll_bar) {
  struct alignment_case {
    std::int32_t alignment;
    std::int32_t vertical_policy;
    std::int32_t x;
  };
  const alignment_case cases[] = {
      {0, 1, 30}, {1, 1, 2}, {2, 1, 58}, {7, 1, 2},  // width 100, child 40
      {0, 2, 24}, {1, 2, 2}, {2, 2, 46},             // a shown vertical bar takes 12
  };
  for (const alignment_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.alignment << " " << c.vertical_policy);
    box b;
    b.fix_size(100, 100);
    b.set_policies(1, c.vertical_policy);
    b.set_alignment(c.alignment, 1);
    test_item* child = add_child(b, 40, 10);
    EXPECT_EQ(child->get_position().x, c.x);
  }
}

TEST_F(layout_test, a_grid_fills_rows_of_equal_cells) {
  struct grid_case {
    const char* name;
    std::int32_t width;  // 0: auto size with the default maximum width
    std::vector<ivec2> positions;
    ivec2 content;
  };
  const grid_case cases[] = {
      // Room for 2 columns of 30 (76 available): 5 children in 3 rows.
      {"two columns", 80, {{2, 2}, {34, 2}, {2, 14}, {34, 14}, {2, 26}}, {80, 40}},
      // Narrower than one cell: still one column.
      {"one column", 20, {{2, 2}, {2, 14}, {2, 26}, {2, 38}, {2, 50}}, {34, 64}},
      // An unbounded maximum width puts every child in one row.
      {"auto size", 0, {{2, 2}, {34, 2}, {66, 2}, {98, 2}, {130, 2}}, {162, 16}},
  };
  for (const grid_case& c : cases) {
    SCOPED_TRACE(c.name);
    box b;
    if (c.width > 0) b.fix_size(c.width, 16);
    b.set_policies(1, 1);
    b.set_layout_direction(2);
    std::vector<test_item*> children;
    for (int i = 0; i < 5; ++i) children.push_back(add_child(b, i == 0 ? 30 : 10, i == 1 ? 10 : 4));
    for (std::size_t i = 0; i < children.size(); ++i) {
      EXPECT_EQ(children[i]->get_position(), c.positions[i]) << i;
      EXPECT_EQ(children[i]->get_placement(), 1);
    }
    EXPECT_EQ(b.get_content_size(), c.content);
  }
}

TEST_F(layout_test, scroll_policies_decide_the_bars) {
  struct policy_case {
    std::int32_t horizontal, vertical;
    ivec2 child;
    bool h_shown, v_shown;
  };
  const policy_case cases[] = {
      {1, 1, {300, 300}, false, false},  // never, even overflowing
      {2, 2, {10, 10}, true, true},      // always, even when it fits
      {0, 0, {10, 10}, false, false},
      {0, 0, {300, 10}, true, false},
      {0, 0, {95, 60}, true, true},  // the vertical bar widens the content past the view
  };
  for (const policy_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.horizontal << c.vertical << " " << c.child.x << "x" << c.child.y);
    box b;
    b.fix_size(100, 50);
    b.set_policies(c.horizontal, c.vertical);
    add_child(b, c.child.x, c.child.y);
    EXPECT_EQ(b.is_horizontal_scroll_shown(), c.h_shown);
    EXPECT_EQ(b.is_vertical_scroll_shown(), c.v_shown);
  }
}

TEST_F(layout_test, scroll_bars_are_placed_along_the_edges) {
  box b;
  b.fix_size(100, 50);
  add_child(b, 95, 60);
  ASSERT_TRUE(b.is_horizontal_scroll_shown() && b.is_vertical_scroll_shown());
  EXPECT_EQ(b.get_content_size(), (ivec2{99 + 12, 64 + 12}));
  // Each bar leaves the corner (a button width) to the other.
  EXPECT_EQ(b.get_horizontal_scroll_position(), (ivec2{2, 40}));
  EXPECT_EQ(b.get_horizontal_scroll_size(), (ivec2{100 - 16 - 4, 10}));
  EXPECT_EQ(b.get_vertical_scroll_position(), (ivec2{90, 2}));
  EXPECT_EQ(b.get_vertical_scroll_size(), (ivec2{10, 50 - 16 - 4}));
  EXPECT_DOUBLE_EQ(b.get_horizontal_overflow(), 11.0 / 111.0);
}

TEST_F(layout_test, an_auto_sized_container_grows_for_its_bars_up_to_its_maximum) {
  box b;
  b.set_max_size(100, 40);
  b.set_auto_size(true);
  add_child(b, 95, 60);
  EXPECT_TRUE(b.is_vertical_scroll_shown());
  EXPECT_TRUE(b.is_horizontal_scroll_shown());  // 99 + 12 no longer fits in 100
  EXPECT_EQ(b.get_size(), (ivec2{100, 40}));
}

TEST_F(layout_test, scrolling_moves_every_child) {
  box b;
  b.fix_size(100, 50);
  test_item* child = add_child(b, 95, 60);
  ASSERT_EQ(b.get_content_size(), (ivec2{111, 76}));

  b.set_vertical_scroll(0.5);
  b.set_horizontal_scroll(0.25);
  EXPECT_EQ(child->get_offset(), (ivec2{-2, -13}));  // -(11 * 0.25), -(26 * 0.5), truncated
  EXPECT_EQ(b.get_vertical_scroll_offset(), -13);
  EXPECT_DOUBLE_EQ(b.get_vertical_scroll_value(), 0.5);

  b.set_vertical_scroll(2.0);
  EXPECT_DOUBLE_EQ(b.get_vertical_scroll_value(), 1.0);
  {
    ulra::test::report_capture capture;
    b.set_vertical_scroll(std::nan(""));
    EXPECT_EQ(capture.asserts().size(), 1u);
  }
  EXPECT_DOUBLE_EQ(b.get_vertical_scroll_value(), 1.0);

  container::scroll_to_row(&b, 1, 3);
  EXPECT_DOUBLE_EQ(b.get_vertical_scroll_value(), 0.5);
  container::scroll_to_row(&b, 0, 1);  // a single row: nothing
  container::scroll_to_row(nullptr, 1, 3);
  EXPECT_DOUBLE_EQ(b.get_vertical_scroll_value(), 0.5);

  // Content that shrinks hides the bars: no offset, no value, but the bar
  // keeps its value for when it comes back.
  child->set_size(10, 10);
  EXPECT_FALSE(b.is_vertical_scroll_shown());
  EXPECT_EQ(child->get_offset(), (ivec2{0, 0}));
  EXPECT_EQ(b.get_vertical_scroll_value(), 0.0);
  b.set_vertical_scroll(0.9);  // hidden: nothing
  child->set_size(95, 60);
  EXPECT_DOUBLE_EQ(b.get_vertical_scroll_value(), 0.5);
}

TEST_F(layout_test, the_scrolled_ancestor_is_the_nearest_with_a_vertical_bar) {
  auto* outer = new box(1);
  root()->add_container(outer);
  outer->fix_size(100, 50);
  auto* inner = new box(2);
  outer->add_item(inner);
  inner->set_policies(1, 1);
  EXPECT_EQ(inner->find_scrolled_ancestor(), nullptr);
  add_child(*inner, 40, 200);  // the auto-sized inner box overflows the outer one
  EXPECT_EQ(inner->find_scrolled_ancestor(), outer);
  EXPECT_EQ(outer->find_scrolled_ancestor(), outer);
}

TEST_F(layout_test, a_change_deep_in_the_tree_reflows_every_ancestor) {
  auto* outer = new box(1);
  root()->add_container(outer);
  outer->set_policies(1, 1);
  auto* inner = new box(2);
  outer->add_item(inner);
  inner->set_policies(1, 1);
  test_item* leaf = add_child(*inner, 40, 10);
  const ivec2 before = outer->get_size();
  leaf->set_size(40, 110);
  EXPECT_EQ(inner->get_size().y, 114);
  EXPECT_EQ(outer->get_size().y, before.y + 100);
}

TEST_F(layout_test, huge_content_is_kept_within_the_content_limit) {
  box b;
  b.fix_size(100, 50);
  test_item* last = nullptr;
  for (int i = 0; i < 8; ++i) last = add_child(b, 4'000'000, 4'000'000);
  const std::int32_t limit = std::int32_t{1} << 24;
  EXPECT_EQ(b.get_content_size(), (ivec2{4'000'000 + 2 + 2 + 12, limit}));  // the stack is cut, not the width
  EXPECT_EQ(last->get_position().y, limit);
  b.set_vertical_scroll(1.0);
  EXPECT_EQ(last->get_offset().y, -(limit - 50));
}

TEST_F(layout_test, changes_made_under_the_layout_lock_are_laid_out_once_at_the_end) {
  box b;
  b.set_policies(1, 1);
  b.lock_layout();
  test_item* first = add_child(b, 40, 20);
  test_item* second = add_child(b, 40, 10);
  EXPECT_EQ(second->get_position(), (ivec2{0, 0}));  // not yet
  b.unlock_layout(true);
  EXPECT_EQ(first->get_position(), (ivec2{2, 2}));
  EXPECT_EQ(second->get_position(), (ivec2{2, 24}));
  EXPECT_EQ(b.get_size(), (ivec2{44, 36}));
}

TEST_F(layout_test, a_title_is_fitted_into_the_title_bar) {
  struct title_case {
    std::int32_t width;
    const char* shown;
    std::int32_t text_width;
  };
  // Close and minimise buttons (16 each) and 10 pixels leave width - 42; "..." is 15 wide.
  const title_case cases[] = {
      {200, "A long title", 60},
      {100, "A long t...", 55},
      {57, "...", 15},
      {50, "", 0},  // narrower than "..."
  };
  for (const title_case& c : cases) {
    SCOPED_TRACE(c.width);
    box b;
    b.set_label("A long title");
    b.set_title_bar_visible(true);
    b.fix_size(c.width, 40);
    EXPECT_EQ(b.get_displayed_label(), c.shown);
    EXPECT_EQ(b.get_label_size(), (ivec2{c.text_width, 12}));
    EXPECT_EQ(b.get_title_bar_size().x, c.width);
  }
  box plain;
  plain.set_label("A long title");
  EXPECT_EQ(plain.get_displayed_label(), "");
  EXPECT_EQ(plain.get_label_size(), (ivec2{0, 0}));
}

TEST_F(layout_test, the_title_bar_and_the_overlay_push_the_content_down) {
  box b;
  b.set_title_bar_visible(true);
  b.fix_size(100, 200);
  b.set_policies(1, 1);
  auto overlay = std::make_shared<box>(invalid_id);
  overlay->set_policies(1, 1);
  add_child(*overlay, 30, 6);
  b.set_overlay(overlay);
  test_item* child = add_child(b, 40, 10);
  // The overlay: 2 + 6 + 2 high, across the container below the 16-pixel title bar.
  EXPECT_EQ(overlay->get_position(), (ivec2{0, 16}));
  EXPECT_EQ(overlay->get_size(), (ivec2{100, 10}));
  EXPECT_EQ(child->get_position().y, 16 + 10 + 4 + 2);
}

}  // namespace
}  // namespace ulra::tolvi::test
