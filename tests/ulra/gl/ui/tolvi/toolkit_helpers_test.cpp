// Small operations of the item, container and list bases: accepted drop
// sources, unique names, showing a window without raising it, and adding
// list rows in bulk.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/document_widget.h"
#include "ulra/gl/ui/tolvi/list.h"
#include "ulra/gl/ui/tolvi/list_item.h"

namespace ulra::tolvi::test {
namespace {

using toolkit_helpers_test = tolvi_test;

TEST(make_unique_name, numbers_the_base_until_a_free_name) {
  struct name_case {
    std::set<std::string> taken;
    std::string expected;
  };
  for (const name_case& c : {name_case{{}, "Clip"}, name_case{{"Clip"}, "Clip (2)"},
                             name_case{{"Clip", "Clip (2)"}, "Clip (3)"}, name_case{{"Clip (2)"}, "Clip"}}) {
    EXPECT_EQ(make_unique_name("Clip", [&](const std::string& s) { return c.taken.count(s) > 0; }), c.expected);
  }
}

TEST(make_unique_name, a_test_that_takes_every_name_is_reported_and_answers_empty) {
  ulra::test::report_capture reports;
  std::int64_t asked = 0;
  EXPECT_EQ(make_unique_name("Clip",
                             [&](const std::string&) {
                               ++asked;
                               return true;
                             }),
            "");
  EXPECT_EQ(asked, max_unique_name_tries);
  EXPECT_EQ(reports.messages(),
            (std::vector<std::string>{"make_unique_name: every candidate for \"Clip\" is taken"}));
}

TEST_F(toolkit_helpers_test, accepted_drops_replace_both_source_lists) {
  test_item target("target", 1);
  drag_record by_id;
  by_id.source_id = 40;
  drag_record by_name;
  by_name.source_string_id = "timeline";
  target.add_drop_source_id(99);
  target.set_accepted_drops(true, {40}, {"timeline"});
  EXPECT_TRUE(target.accepts_drag(by_id));
  EXPECT_TRUE(target.accepts_drag(by_name));
  drag_record old_source;
  old_source.source_id = 99;
  EXPECT_FALSE(target.accepts_drag(old_source));
  target.set_accepted_drops(false, {40}, {"timeline"});
  EXPECT_FALSE(target.accepts_drag(by_id));
  target.set_accepted_drops(true, {}, {});
  EXPECT_FALSE(target.accepts_drag(by_id));
  EXPECT_FALSE(target.accepts_drag(by_name));
}

TEST_F(toolkit_helpers_test, an_item_never_drawn_was_not_drawn_this_frame) {
  test_item never("never", 1);
  EXPECT_EQ(root()->get_frame_counter(), 0u);
  EXPECT_FALSE(never.drawn_this_frame());
}

TEST_F(toolkit_helpers_test, showing_quietly_keeps_the_front_window_and_the_folding) {
  auto* back = new test_container("back", 1);
  auto* front = new test_container("front", 2);
  root()->push_container(back);
  root()->push_container(front);
  back->collapse();
  back->set_visible(false);
  ASSERT_EQ(root()->get_front_container(), front);
  clock.advance_ms(250);
  back->set_visible_quietly(true);
  EXPECT_TRUE(back->is_visible());
  EXPECT_TRUE(back->is_collapsed());
  EXPECT_EQ(root()->get_front_container(), front);
  EXPECT_EQ(back->get_visibility_time(), static_cast<std::uint64_t>(timing::get_time_ms()));
  EXPECT_TRUE(root()->queued_events().empty());
  back->set_opacity(1.0f);
  back->set_visible_quietly(false);
  EXPECT_FALSE(back->is_visible());
  EXPECT_EQ(back->get_opacity(), 0.0f);
}

TEST_F(toolkit_helpers_test, a_child_shown_quietly_lays_its_parent_out) {
  auto* parent = new test_container("parent", 1);
  root()->push_container(parent);
  auto* child = new test_container("child", 2);
  parent->add_item(child);
  child->set_visible(false);
  parent->layouts = 0;
  child->set_visible_quietly(true);
  EXPECT_EQ(parent->layouts, 1);
  child->set_visible_quietly(true);
  EXPECT_EQ(parent->layouts, 1);
}

// A list counting the layouts that were not held.
class counting_list : public list {
 public:
  counting_list() : list("rows", 7, true, false, false) {}
  void update_layout() override {
    if (!is_layout_locked()) ++layouts;
    list::update_layout();
  }
  int layouts = 0;
};

TEST_F(toolkit_helpers_test, rows_added_in_bulk_are_appended_at_depth_zero_with_one_layout) {
  counting_list rows;
  rows.add_item(new list_item("first", 10));
  rows.add_sub_item(rows.list_item_at(0), new list_item("nested", 11));
  rows.layouts = 0;
  rows.add_items({new list_item("a", 1), nullptr, new list_item("b", 2)});
  EXPECT_EQ(rows.layouts, 1);
  ASSERT_EQ(rows.get_row_count(), 4);
  EXPECT_EQ(rows.list_item_at(2)->get_label(), "a");
  EXPECT_EQ(rows.list_item_at(3)->get_label(), "b");
  EXPECT_EQ(rows.record_at(2)->depth, 0);
  EXPECT_EQ(rows.record_at(3)->depth, 0);
  rows.layouts = 0;
  rows.add_items({});
  EXPECT_EQ(rows.get_row_count(), 4);
  EXPECT_EQ(rows.layouts, 1);
}

TEST_F(toolkit_helpers_test, hiding_the_contents_panel_gives_its_width_to_the_content_when_laid_out) {
  font_metrics m;
  m.advances.fill(5.0f);
  m.line_height = 12;
  for (std::uint32_t size : {24u, 20u, 14u, 12u, 11u, 10u})
    font_manager::instance()->add_font({document_widget::bold_font_name, size, 1.0f, false}, m);
  font_manager::instance()->add_font({test_font.name, 14, 1.0f, false}, m);
  document_widget doc("Help", 7, true, false, true);
  doc.set_size(800, 400);
  ASSERT_TRUE(doc.load_markdown_text("# A\n\na text\n", ""));
  // 800 wide: the content gets 800 less the margins, the gap and the 250 of
  // the contents.
  ASSERT_EQ(doc.get_content_panel()->get_width(), 544);
  doc.set_contents_panel_visible(false, false);
  EXPECT_FALSE(doc.get_toc_panel()->is_visible());
  EXPECT_EQ(doc.get_content_panel()->get_width(), 544);
  doc.set_contents_panel_visible(false, true);
  EXPECT_EQ(doc.get_content_panel()->get_width(), 794);
  doc.set_contents_panel_visible(true, true);
  EXPECT_TRUE(doc.get_toc_panel()->is_visible());
  EXPECT_EQ(doc.get_content_panel()->get_width(), 544);
}

}  // namespace
}  // namespace ulra::tolvi::test
