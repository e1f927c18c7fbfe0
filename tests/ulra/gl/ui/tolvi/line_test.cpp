#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/line.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"

namespace ulra::tolvi::test {
namespace {

using line_test = tolvi_test;

mouse_event pointer(pointer_code code, ivec2 screen, std::int32_t button = 0) {
  mouse_event e;
  e.pointer_state = static_cast<std::int32_t>(code);
  e.pointer_button = button;
  e.mouse_position = screen;
  e.local_position = {2, 2};
  return e;
}

TEST_F(line_test, drag_steps_report_the_movement_across_the_line) {
  using enum pointer_code;
  struct row {
    const char* name;
    bool vertical;
    bool manipulable;
    std::vector<mouse_event> steps;
    std::vector<std::pair<double, double>> moves;  // (a_data, b_data) of each kind 8
  };
  const std::vector<row> rows = {
      {"vertical: 10 right and 3 down", true, true,
       {pointer(press, {100, 100}), pointer(drag, {110, 103}), pointer(release, {110, 103})},
       {{10, 0}, {0, 0}}},
      {"horizontal: steps since the previous one", false, true,
       {pointer(press, {100, 100}), pointer(drag, {104, 95}), pointer(drag, {90, 97}), pointer(release, {90, 99})},
       {{0, -5}, {0, 2}, {0, 2}}},
      {"not manipulable", true, false, {pointer(press, {100, 100}), pointer(drag, {110, 103}), pointer(release, {110, 103})},
       {}},
      {"release without a press", true, true, {pointer(release, {110, 103})}, {}},
      {"right button", true, true, {pointer(press, {100, 100}, 2), pointer(drag, {110, 100}, 2)}, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    root()->process_events();
    line l(8, 100, 2.0f, r.vertical, 22);
    l.set_manipulable(r.manipulable);
    for (mouse_event e : r.steps) EXPECT_EQ(l.on_mouse(e), e.pointer_button == 0);
    EXPECT_FALSE(l.is_dragging());
    const std::vector<event>& q = root()->queued_events();
    ASSERT_EQ(q.size(), r.moves.size());
    for (std::size_t i = 0; i < q.size(); ++i) {
      EXPECT_EQ(q[i].type, 22);
      EXPECT_EQ(q[i].id, 22);
      EXPECT_EQ(q[i].kind(), event_kind::dragged);
      EXPECT_EQ(q[i].a_data, r.moves[i].first);
      EXPECT_EQ(q[i].b_data, r.moves[i].second);
    }
  }
}

TEST_F(line_test, a_double_click_on_a_manipulable_line_raises_kind_5) {
  line l("", 3);
  mouse_event e = pointer(pointer_code::double_click, {0, 0});
  EXPECT_TRUE(l.on_mouse(e));
  EXPECT_TRUE(root()->queued_events().empty());
  l.set_manipulable(true);
  EXPECT_TRUE(l.on_mouse(e));
  ASSERT_EQ(root()->queued_events().size(), 1u);
  EXPECT_EQ(root()->queued_events()[0].kind(), event_kind::double_click);
}

TEST_F(line_test, construction_and_cursors) {
  const line from_text("sep", 1);
  EXPECT_EQ(from_text.get_size(), (ivec2{120, 8}));
  EXPECT_FALSE(from_text.is_vertical());
  EXPECT_EQ(from_text.get_line_width(), 1.0f);
  EXPECT_TRUE(from_text.get_show_grip());
  line l(6, 200, 3.0f, true, 2);
  EXPECT_EQ(l.get_size(), (ivec2{6, 200}));
  EXPECT_EQ(l.get_label(), "");
  EXPECT_TRUE(l.get_show_grip());
  EXPECT_EQ(l.get_cursor(), arrow_cursor);
  l.set_manipulable(true);
  EXPECT_EQ(l.get_cursor(), west_east_cursor);
  l.set_vertical(false);
  EXPECT_EQ(l.get_cursor(), north_south_cursor);
  l.set_manipulable(false);
  EXPECT_EQ(l.get_cursor(), arrow_cursor);
}

TEST_F(line_test, the_state_round_trips) {
  line l(10, 300, 0.1f, true, 14);
  l.set_manipulable(true);
  std::ostringstream os;
  l.write_xml(os);
  const std::string text = os.str();
  EXPECT_EQ(text.rfind("<line>\n<line_item> <item>\n", 0), 0u);
  EXPECT_NE(text.find(" </line_item> <vertical> 1 </vertical> <line_width> "), std::string::npos);
  EXPECT_NE(text.find(" </line_width> <manipulable> 1 </manipulable> </line>\n"), std::string::npos);

  ::ulra::test::report_capture capture;
  line back("", invalid_id);
  std::istringstream in(text + "<next>");
  back.read_xml(in);
  EXPECT_TRUE(capture.asserts().empty());
  EXPECT_TRUE(back.is_vertical());
  EXPECT_EQ(back.get_line_width(), 0.1f);
  EXPECT_TRUE(back.is_manipulable());
  // The cursor waits for `set_manipulable`.
  EXPECT_EQ(back.get_cursor(), arrow_cursor);
  EXPECT_EQ(back.get_size(), (ivec2{10, 300}));
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "<next>");
}

TEST_F(line_test, hostile_elements_are_reported_and_never_stored) {
  struct row {
    const char* name;
    std::string text;
    float width_after;
    bool reported;
  };
  const std::vector<row> rows = {
      {"nan width", "<line> <line_width> nan </line_width> </line>", 1.0f, true},
      {"huge width", "<line> <line_width> 1e30 </line_width> </line>", 1.0f, true},
      {"negative width", "<line> <line_width> -4 </line_width> </line>", 1.0f, true},
      {"any order, unknown tags", "<line> <zz> <manipulable> 0 </manipulable> <line_width> 2.5 </line_width> </line>",
       2.5f, false},
      {"truncated", "<line> <line_width> 2.5 </line_width>", 2.5f, true},
      {"another widget's element", "<button> <line_width> 3 </line_width> </button>", 1.0f, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    ::ulra::test::report_capture capture;
    line l("", invalid_id);
    std::istringstream in(r.text);
    l.read_xml(in);
    EXPECT_EQ(l.get_line_width(), r.width_after);
    EXPECT_EQ(!capture.asserts().empty(), r.reported);
  }
}

}  // namespace
}  // namespace ulra::tolvi::test
