#include <gtest/gtest.h>

#include <vector>

#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/widget.h"
#include "ulra/gl/ui/tolvi/widget_gl.h"

namespace ulra::tolvi::test {
namespace {

using widget_test = tolvi_test;

TEST_F(widget_test, a_widget_and_a_gl_widget_answer_their_type_numbers) {
  widget w("panel", 1, true, false, false);
  widget_gl g("view", 2, true, false, false);
  EXPECT_EQ(w.get_type(), 9);
  EXPECT_EQ(g.get_type(), 17);
  EXPECT_EQ(w.get_base_type(), 2);
  EXPECT_EQ(w.get_owner_tab_widget(), nullptr);
}

TEST_F(widget_test, without_a_title_bar_the_minimum_height_is_one_button) {
  widget w("panel", 1, true, false, false);
  EXPECT_EQ(w.get_min_size(), (ivec2{0, 16}));
}

TEST_F(widget_test, a_null_item_is_ignored_without_a_report) {
  widget w("panel", 1, true, false, false);
  ulra::test::report_capture capture;
  w.add_item(nullptr);
  EXPECT_EQ(w.get_item_count(), 0);
  EXPECT_TRUE(capture.asserts().empty());

  auto* it = new test_item("child", 2);
  w.add_item(it);
  EXPECT_EQ(w.get_item(0), it);
  EXPECT_EQ(w.find_item(2), it);
}

TEST_F(widget_test, add_items_adds_in_order_skips_nulls_and_empties_the_callers_list) {
  widget w("panel", 1, true, false, false);
  auto* a = new test_item("a", 2);
  auto* b = new test_item("b", 3);
  std::vector<item*> list{a, nullptr, b};
  w.add_items(list);
  EXPECT_TRUE(list.empty());
  ASSERT_EQ(w.get_item_count(), 2);
  EXPECT_EQ(w.get_item(0), a);
  EXPECT_EQ(w.get_item(1), b);
  w.remove_item(a, true);
  EXPECT_EQ(w.get_item_count(), 1);
  w.clear();
  EXPECT_EQ(w.get_item_count(), 0);
}

TEST_F(widget_test, a_new_gl_widget_is_320_by_240_without_margin) {
  widget_gl g("view", 2, true, false, false);
  EXPECT_EQ(g.get_size(), (ivec2{320, 240}));
  EXPECT_EQ(g.get_content_size(), (ivec2{320, 240}));
  EXPECT_TRUE(g.get_ignore_global_brightness());
  EXPECT_FALSE(g.get_picture().is_valid());
  g.set_size(200, 100);
  EXPECT_EQ(g.get_content_size(), (ivec2{200, 100}));
}

TEST_F(widget_test, a_gl_widget_with_a_title_bar_leaves_it_out_of_the_content) {
  widget_gl g("view", 2, true, true, false);
  EXPECT_EQ(g.get_content_size(), (ivec2{320, 240 - 16}));
}

}  // namespace
}  // namespace ulra::tolvi::test
