#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"

namespace ulra::tolvi::test {
namespace {

void expect_same(const mouse_data& a, const mouse_data& b) {
  EXPECT_EQ(a.mouse_x, b.mouse_x);
  EXPECT_EQ(a.mouse_y, b.mouse_y);
  EXPECT_EQ(a.mouse_width, b.mouse_width);
  EXPECT_EQ(a.mouse_height, b.mouse_height);
  EXPECT_EQ(a.mouse_button, b.mouse_button);
  EXPECT_EQ(a.mouse_state, b.mouse_state);
  EXPECT_EQ(a.mouse_item_id, b.mouse_item_id);
  EXPECT_EQ(a.mouse_string_id, b.mouse_string_id);
  EXPECT_EQ(a.mouse_ctrl_down, b.mouse_ctrl_down);
  EXPECT_EQ(a.mouse_alt_down, b.mouse_alt_down);
  EXPECT_EQ(a.mouse_shift_down, b.mouse_shift_down);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a.mouse_viewport[i], b.mouse_viewport[i]);
}

std::string written(const mouse_data& record) {
  std::ostringstream os;
  write_xml(os, record);
  return os.str();
}

TEST(MouseData, element_text) {
  mouse_data record(10, -20, 1920, 1080, 2, 4, 77, "cue list", false, true, false, true);
  record.mouse_viewport[0] = 1;
  record.mouse_viewport[3] = -4;
  EXPECT_EQ(written(record),
            "<mouse_data>\n<mouse_x>\n10 </mouse_x>\n<mouse_y>\n-20 </mouse_y>\n<mouse_width>\n1920 "
            "</mouse_width>\n<mouse_height>\n1080 </mouse_height>\n<mouse_button>\n2 </mouse_button>\n"
            "<mouse_state>\n4 </mouse_state>\n<mouse_item_id>\n77 </mouse_item_id>\n<mouse_string_id>\ncue "
            "list\n</mouse_string_id>\n<mouse_ctrl_down>\n1 </mouse_ctrl_down>\n<mouse_alt_down>\n0 "
            "</mouse_alt_down>\n<mouse_shift_down>\n1 </mouse_shift_down>\n<mouse_viewport>\n1 0 0 -4 \n"
            "</mouse_viewport>\n</mouse_data>\n");
}

TEST(MouseData, round_trips) {
  std::vector<mouse_data> records = {
      mouse_data(10, -20, 1920, 1080, 2, 4, 77, "cue list", false, true, false, true),
      mouse_data(0, 0, 0, 0, -1, 2, -999999998, "", false, false, true, false),  // empty string id
      mouse_data(2147483647, -2147483647 - 1, 1, 1, 0, 0, 0, "  two  blanks ", false, false, false, false),
  };
  records[2].mouse_viewport[2] = 640;
  ulra::test::report_capture capture;
  for (const mouse_data& original : records) {
    SCOPED_TRACE(original.mouse_string_id);
    std::istringstream is(written(original) + "<next>");
    mouse_data copy(5, 5, 5, 5, 5, 5, 5, "stale", false, true, true, true);
    read_xml(is, copy);
    expect_same(copy, original);
    std::string next;
    is >> next;
    EXPECT_EQ(next, "<next>");
  }
  EXPECT_TRUE(capture.asserts().empty());
}

TEST(MouseData, probing_another_element_changes_nothing) {
  std::istringstream is("  <mouse_event> 3 </mouse_event>");
  mouse_data record(1, 2, 3, 4, 0, 0, 9, "kept", false, false, false, false);
  read_xml(is, record);
  EXPECT_EQ(record.mouse_x, 1);
  EXPECT_EQ(record.mouse_string_id, "kept");
  std::string next;
  is >> next;
  EXPECT_EQ(next, "<mouse_event>");
}

TEST(MouseData, hostile_elements_are_reported) {
  struct hostile_case {
    const char* name;
    std::string text;
    std::vector<std::string> reports;
    std::int32_t x;
    std::string string_id;
  };
  const hostile_case cases[] = {
      {"missing closing tag", "<mouse_data> <mouse_x> 4 <mouse_y> 5 </mouse_y> </mouse_data>",
       {"token == \"</mouse_x>\""}, 4, "old"},
      {"missing element end", "<mouse_data> <mouse_x> 4 </mouse_x>", {"token == \"</mouse_data>\""}, 4, "old"},
      {"huge number", "<mouse_data> <mouse_x> 99999999999 </mouse_x> </mouse_data>", {"<mouse_x>"}, 1, "old"},
      {"string id never closed", "<mouse_data> <mouse_string_id>\n\n\n", {"token == \"</mouse_string_id>\""}, 1,
       "old"},
      {"string id closed late", "<mouse_data> <mouse_string_id>\nname\nmore\n</mouse_string_id>\n</mouse_data>",
       {"token == \"</mouse_string_id>\""}, 1, "name"},
      {"unknown tags skipped", "<mouse_data> <mouse_z> 3 </mouse_z> <mouse_x> 8 </mouse_x> </mouse_data>", {}, 8,
       "old"},
  };
  for (const hostile_case& c : cases) {
    SCOPED_TRACE(c.name);
    mouse_data record(1, 2, 3, 4, 0, 0, 9, "old", false, false, false, false);
    ulra::test::report_capture capture;
    std::istringstream is(c.text);
    read_xml(is, record);
    EXPECT_EQ(record.mouse_x, c.x);
    EXPECT_EQ(record.mouse_string_id, c.string_id);
    std::vector<std::string> reports = capture.expressions();
    if (std::string(c.name) == "huge number") {
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_NE(reports[0].find(c.reports[0]), std::string::npos) << reports[0];
    } else {
      EXPECT_EQ(reports, c.reports);
    }
  }
}

TEST(MouseData, a_line_break_in_the_string_id_is_written_as_a_blank) {
  ulra::test::report_capture capture;
  const mouse_data record(1, 2, 3, 4, 0, 0, 9, "two\nlines", false, false, false, false);
  std::istringstream is(written(record));
  EXPECT_EQ(capture.asserts().size(), 1u);
  mouse_data copy;
  read_xml(is, copy);
  EXPECT_EQ(copy.mouse_string_id, "two lines");
  EXPECT_EQ(copy.mouse_item_id, 9);
  EXPECT_EQ(capture.asserts().size(), 1u);
}

}  // namespace
}  // namespace ulra::tolvi::test
