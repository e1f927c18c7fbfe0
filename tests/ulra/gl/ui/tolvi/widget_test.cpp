#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/multipreview_widget.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"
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

TEST_F(widget_test, the_minimum_size_keeps_the_title_bar_whole) {
  const std::string title(20, 'x');  // 100 pixels in the test font
  widget titled(title, 1, true, true, false);
  EXPECT_EQ(titled.get_min_size(), (ivec2{140, 32}));
  widget plain(title, 2, true, false, false);
  EXPECT_EQ(plain.get_min_size(), (ivec2{0, 16}));
  widget_gl gl_titled(title, 3, true, true, false);
  EXPECT_EQ(gl_titled.get_min_size(), (ivec2{140, 32}));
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

mouse_event left(pointer_code code, ivec2 at, pointer_button_code button = pointer_button_code::left) {
  mouse_event e;
  e.pointer_state = static_cast<std::int32_t>(code);
  e.pointer_button = static_cast<std::int32_t>(button);
  e.local_position = e.mouse_position = e.press_position = e.press_local = at;
  return e;
}

TEST_F(widget_test, a_gl_widget_raises_its_press_and_double_click_events) {
  auto* g = new widget_gl("view", 5, true, false, true);
  root()->add_container(g);
  struct pointer_case {
    pointer_code code;
    pointer_button_code button;
    bool used;
    event_kind raised;
  };
  const pointer_case cases[] = {
      {pointer_code::press, pointer_button_code::left, true, event_kind::gl_pressed},
      {pointer_code::double_click, pointer_button_code::left, true, event_kind::double_click},
      {pointer_code::press, pointer_button_code::right, false, event_kind::none},
      {pointer_code::release, pointer_button_code::left, false, event_kind::none},
  };
  for (const pointer_case& c : cases) {
    mouse_event e = left(c.code, {100, 100}, c.button);
    EXPECT_EQ(g->on_mouse(e), c.used);
    const auto& queued = root()->queued_events();
    if (c.raised == event_kind::none) {
      EXPECT_TRUE(queued.empty());
    } else {
      ASSERT_EQ(queued.size(), 1u);
      EXPECT_EQ(queued[0].kind(), c.raised);
      EXPECT_EQ(queued[0].id, 5);
      EXPECT_EQ(queued[0].type, 17);
      EXPECT_EQ(queued[0].a_data, 320);
      EXPECT_EQ(queued[0].b_data, 240);
    }
    root()->process_events();
  }
}

TEST_F(widget_test, leaving_a_gl_widget_clears_the_hover) {
  widget_gl g("view", 5, true, false, true);
  g.on_mouse_enter();
  EXPECT_TRUE(g.is_hovered());
  g.on_mouse_leave();
  EXPECT_FALSE(g.is_hovered());
}

TEST_F(widget_test, a_widget_element_wraps_the_containers_and_reads_back) {
  widget saved("saved panel", 12, true, true, false);
  std::ostringstream os;
  saved.write_xml(os);
  const std::string text = os.str();
  EXPECT_TRUE(text.starts_with("<widget>\n<container_widget> ")) << text;
  EXPECT_TRUE(text.ends_with(" </container_widget> </widget>\n")) << text;

  widget read("other", 13, true, true, false);
  std::istringstream is(text + "<next>");
  ulra::test::report_capture capture;
  read.read_xml(is);
  EXPECT_TRUE(capture.asserts().empty());
  EXPECT_EQ(read.get_label(), "saved panel");
  EXPECT_EQ(read.get_id(), 12);
  std::string rest;
  is >> rest;
  EXPECT_EQ(rest, "<next>");
}

TEST_F(widget_test, a_widget_reads_a_plain_container_element_as_its_container) {
  test_container plain("plain panel", 14);
  plain.add_item(new test_item("child", 15));
  std::ostringstream os;
  plain.write_xml(os);
  ASSERT_TRUE(os.str().starts_with("<container>"));

  widget read("other", 16, true, false, false);
  std::istringstream is(os.str());
  read.read_xml(is);
  EXPECT_EQ(read.get_label(), "plain panel");
  EXPECT_EQ(read.get_id(), 14);
}

TEST_F(widget_test, a_widget_with_children_round_trips_through_its_element) {
  widget saved("saved", 17, true, true, false);
  auto* inner = new widget("inner", 18, true, false, false);
  saved.add_item(inner);
  inner->add_item(new widget_gl("view", 19, true, false, false));
  std::ostringstream os;
  saved.write_xml(os);

  // The toolkit's own kinds, as the container reader creates them.
  root()->create_loaded_item = [](const std::string& tag) -> item* {
    if (tag == "<widget>") return new widget("", invalid_id, true, false, false);
    if (tag == "<widget_gl>") return new widget_gl("", invalid_id, true, false, false);
    return nullptr;
  };
  widget read("other", 20, true, true, false);
  std::istringstream is(os.str());
  ulra::test::report_capture capture;
  read.read_xml(is);
  EXPECT_TRUE(capture.asserts().empty()) << testing::PrintToString(capture.expressions());
  std::ostringstream again;
  read.write_xml(again);
  EXPECT_EQ(again.str(), os.str());
}

TEST_F(widget_test, a_gl_widget_element_reads_back_and_other_elements_are_left) {
  widget_gl saved("saved view", 21, true, false, false);
  std::ostringstream os;
  saved.write_xml(os);
  EXPECT_TRUE(os.str().starts_with("<widget_gl>\n<container_widget> "));
  widget_gl read("other", 22, true, false, false);
  std::istringstream is(os.str());
  read.read_xml(is);
  EXPECT_EQ(read.get_label(), "saved view");

  for (const std::string other : {"<container> </container>", "<widget> </widget>", "<item> </item>"}) {
    widget_gl untouched("untouched", 23, true, false, false);
    std::istringstream in(other);
    untouched.read_xml(in);
    std::string next;
    in >> next;
    EXPECT_EQ(next, other.substr(0, other.find(' '))) << other;
    EXPECT_EQ(untouched.get_label(), "untouched");
  }
  widget plain("untouched", 24, true, false, false);
  std::istringstream in("<widget_gl> </widget_gl>");
  plain.read_xml(in);
  std::string next;
  in >> next;
  EXPECT_EQ(next, "<widget_gl>");
}

TEST_F(widget_test, widgets_nested_without_end_stop_at_the_nesting_limit) {
  root()->create_loaded_item = [](const std::string& tag) -> item* {
    if (tag == "<widget>") return new widget("", invalid_id, true, false, false);
    return nullptr;
  };
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "<widget> <container_widget> <container> <ii> ";
  widget w("w", 1, true, false, false);
  std::istringstream is(text);
  ulra::test::report_capture capture;
  w.read_xml(is);
  EXPECT_EQ(capture.expressions(), std::vector<std::string>{"nesting <= max_nesting"});
}

TEST_F(widget_test, every_truncation_of_a_widget_element_is_reported_once) {
  root()->create_loaded_item = [](const std::string& tag) -> item* {
    if (tag == "<widget>") return new widget("", invalid_id, true, false, false);
    if (tag == "<widget_gl>") return new widget_gl("", invalid_id, true, false, false);
    return nullptr;
  };
  widget saved("saved", 17, true, true, false);
  auto* inner = new widget("inner", 18, true, false, false);
  saved.add_item(inner);
  inner->add_item(new widget_gl("view", 19, true, false, false));
  std::ostringstream os;
  saved.write_xml(os);
  const std::string text = os.str();
  for (std::size_t n = std::string("<widget>").size(); n + 1 < text.size(); n += 7) {
    widget read("other", 20, true, true, false);
    std::istringstream is(text.substr(0, n));
    ulra::test::report_capture capture;
    read.read_xml(is);
    EXPECT_EQ(capture.asserts().size(), 1u) << n << ": " << testing::PrintToString(capture.expressions());
  }
}

TEST_F(widget_test, broken_widget_elements_are_reported_and_read_on) {
  struct broken_case {
    const char* name;
    std::string text;
    bool gl;
    std::vector<std::string> reports;
  };
  const std::vector<broken_case> cases{
      {"no container end", "<widget> <container_widget> </widget>", false,
       {"token == \"</container_widget>\""}},
      {"no widget end", "<widget> <container_widget> </container_widget>", false, {"token == \"</widget>\""}},
      {"unknown tokens skipped", "<widget> junk 12 <x> </widget>", false, {}},
      {"no gl container end", "<widget_gl> <container_widget> </widget_gl>", true,
       {"token == \"</container_widget>\""}},
      {"no gl widget end", "<widget_gl>", true, {"token == \"</widget_gl>\""}},
      {"no container element", "<widget> <container_widget>", false, {"token == \"</container_widget>\""}},
  };
  for (const broken_case& c : cases) {
    std::istringstream is(c.text);
    ulra::test::report_capture capture;
    if (c.gl) {
      widget_gl g("g", 1, true, false, false);
      g.read_xml(is);
    } else {
      widget w("w", 1, true, false, false);
      w.read_xml(is);
    }
    EXPECT_EQ(capture.expressions(), c.reports) << c.name;
  }
}

}  // namespace
}  // namespace ulra::tolvi::test

namespace ulra::tolvi::test {
namespace {

using multipreview_test = tolvi_test;

TEST_F(multipreview_test, a_new_grid_shows_names_and_captions_in_150_pixel_cells) {
  multipreview_widget grid("previews", 60, 61, true, true, false);
  EXPECT_EQ(grid.get_type(), 47);
  EXPECT_EQ(grid.get_cell_size(), (ivec2{150, 150}));
  EXPECT_TRUE(grid.get_show_names());
  EXPECT_TRUE(grid.get_show_captions());
  EXPECT_EQ(grid.get_item_count(), 0);
}

TEST_F(multipreview_test, cells_are_added_with_the_cell_id_and_removed_from_the_end) {
  multipreview_widget grid("previews", 60, 61, true, true, false);
  grid.set_cell_size({80, 60});
  grid.set_cell_count(3);
  const std::vector<widget_gl*> cells = grid.get_cells();
  ASSERT_EQ(cells.size(), 3u);
  for (const widget_gl* cell : cells) {
    EXPECT_EQ(cell->get_id(), 61);
    EXPECT_EQ(cell->get_label(), "");
    EXPECT_EQ(cell->get_size(), (ivec2{80, 60}));
    EXPECT_FALSE(cell->has_title_bar());
    EXPECT_TRUE(cell->is_fixed());
  }
  grid.set_cell_count(-1);
  EXPECT_EQ(grid.get_item_count(), 3);
  grid.set_cell_count(1);
  ASSERT_EQ(grid.get_item_count(), 1);
  EXPECT_EQ(grid.get_item(0), cells[0]);
  grid.set_cell_count(0);
  EXPECT_EQ(grid.get_item_count(), 0);
}

TEST_F(multipreview_test, fitting_five_cells_into_400_by_300_gives_94_pixel_cells) {
  multipreview_widget grid("previews", 60, 61, true, false, false);
  grid.fit_cells(5, 400, 300);
  EXPECT_EQ(grid.get_size(), (ivec2{400, 300}));
  EXPECT_EQ(grid.get_cell_size(), (ivec2{94, 94}));
  ASSERT_EQ(grid.get_item_count(), 5);
  for (const widget_gl* cell : grid.get_cells()) EXPECT_EQ(cell->get_size(), (ivec2{94, 94}));
}

TEST_F(multipreview_test, a_grid_too_small_for_its_gaps_still_gets_one_pixel_cells) {
  multipreview_widget grid("previews", 60, 61, true, false, false);
  grid.fit_cells(4, 0, 0);
  EXPECT_EQ(grid.get_cell_size(), (ivec2{1, 1}));
  EXPECT_EQ(grid.get_item_count(), 4);
}

TEST_F(multipreview_test, an_absurd_cell_count_is_refused) {
  multipreview_widget grid("previews", 60, 61, true, false, false);
  grid.set_cell_count(2);
  ulra::test::report_capture capture;
  grid.set_cell_count(2'000'000'000);
  grid.fit_cells(2'000'000'000, 400, 300);
  EXPECT_EQ(capture.expressions(),
            (std::vector<std::string>{"count <= max_cell_count", "count <= max_cell_count"}));
  EXPECT_EQ(grid.get_item_count(), 2);
}

}  // namespace
}  // namespace ulra::tolvi::test
