#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "support/report_capture.h"
#include "ulra/gl/ui/tolvi/event.h"

namespace ulra::tolvi {
namespace {

std::string written(const event& e) {
  std::ostringstream out;
  out << e;
  return out.str();
}

event read_back(const std::string& text) {
  std::istringstream in(text);
  event e;
  in >> e;
  return e;
}

void expect_same(const event& a, const event& b) {
  EXPECT_EQ(written(a), written(b));
}

TEST(tolvi_event_xml, a_default_record_round_trips) {
  const std::string text = written(event());
  EXPECT_EQ(text.rfind("<tolvi_event_v2>\n<type>\n0\n</type>\n<id>\n-1\n</id>\n", 0), 0u);
  EXPECT_NE(text.find("<ad>\n-1\n</ad>"), std::string::npos);
  EXPECT_NE(text.find("<kms>\n<kms>\n</cd> 0</ad> 0</sd> 0\n</kms>\n\n</kms>\n"), std::string::npos);
  EXPECT_EQ(text.find("<lv>"), std::string::npos);
  EXPECT_TRUE(text.ends_with("</kms>\n<ne>\n0\n</ne>\n</tolvi_event_v2>\n"));
  expect_same(read_back(text), event());
}

TEST(tolvi_event_xml, every_member_round_trips_exactly) {
  event e(4, 17, 0.1 + 0.2);
  e.event_type = 12;
  e.event_name = "Move <a> & b\nnext > line";
  e.string_id = "fader&1";
  e.caller_id = 3;
  e.caller_string_id = "row";
  e.i_value = -7;
  e.b_value = true;
  e.s_value = "a\n\nb";
  e.l_value = {3, 1, 2};
  e.l_value_ids = {9};
  e.external_trigger = true;
  e.remote_event = true;
  e.need_remote_update = true;
  e.a_data = 1e300;
  e.b_data = -0.000123456789012345678;
  e.c_data = 2.0 / 3.0;
  e.d_data = 5;
  e.s_data = "previous";
  e.mouse_state = 2;
  e.key_modifiers_state = {true, false, true};
  e.network_event = true;
  const event back = read_back(written(e));
  EXPECT_EQ(back.d_value, 0.1 + 0.2);
  EXPECT_EQ(back.b_data, e.b_data);
  EXPECT_EQ(back.c_data, 2.0 / 3.0);
  EXPECT_EQ(back.event_name, e.event_name);
  EXPECT_EQ(back.s_value, "a\n\nb");
  EXPECT_EQ(back.l_value, (std::vector<std::int32_t>{3, 1, 2}));
  EXPECT_TRUE(back.remote_event);
  EXPECT_FALSE(back.redo_event);  // the bare remote_event flag leaves no redo event
  EXPECT_EQ(back.key_modifiers_state, (key_modifiers_state{true, false, true}));
  expect_same(back, e);
}

TEST(tolvi_event_xml, the_writer_leaves_the_callers_stream_settings) {
  std::ostringstream out;
  out.precision(3);
  out.setf(std::ios::fixed);
  out << event(4, 1, 1.0 / 3.0);
  EXPECT_EQ(out.precision(), 3);
  EXPECT_TRUE(out.flags() & std::ios::fixed);
  EXPECT_EQ(read_back(out.str()).d_value, 1.0 / 3.0);
}

TEST(tolvi_event_xml, sub_events_and_remote_event_share_the_re_tag_without_loss) {
  event e(3, 5, true);
  e.remote_event = true;
  e.undo_event = std::make_unique<event>(3, 5, false);
  e.redo_event = std::make_unique<event>(3, 5, true);
  e.redo_event->remote_event = true;
  e.redo_event->s_value = "after";
  const std::string text = written(e);
  EXPECT_LT(text.find("<ne>"), text.find("<ue>"));
  EXPECT_LT(text.find("<ue>"), text.rfind("<re>"));
  const event back = read_back(text);
  EXPECT_TRUE(back.remote_event);
  ASSERT_TRUE(back.is_undoable());
  EXPECT_FALSE(back.undo_event->b_value);
  EXPECT_TRUE(back.redo_event->remote_event);
  EXPECT_EQ(back.redo_event->s_value, "after");
  expect_same(back, e);

  event half(3, 5, true);
  half.undo_event = std::make_unique<event>();
  EXPECT_EQ(written(half).find("<ue>"), std::string::npos);
}

TEST(tolvi_event_xml, another_element_leaves_record_and_position) {
  std::istringstream in("<other>\n1\n</other>\n");
  event e(2, 9);
  in >> e;
  EXPECT_EQ(e.id, 9);
  EXPECT_TRUE(in.good());
  EXPECT_EQ(in.tellg(), 0);
}

TEST(tolvi_event_xml, unknown_children_are_skipped_and_lists_append) {
  const event e = read_back(
      "<tolvi_event_v2>\n<id>\n4\n</id>\n<future>\n<deeper>\n<x>\n1\n</x>\n</deeper>\n</future>\n"
      "<lv>\n5\n</lv>\n<lv>\n6\n</lv>\n<lv>\n7\n</lv>\n<type>\n2\n</type>\n</tolvi_event_v2>\n");
  EXPECT_EQ(e.id, 4);
  EXPECT_EQ(e.type, 2);
  EXPECT_EQ(e.l_value, (std::vector<std::int32_t>{5, 6, 7}));
}

TEST(tolvi_event_xml, malformed_streams_are_read_tolerantly) {
  ulra::test::report_capture capture;
  const char* cases[] = {
      "<tolvi_event_v2>\n<id>\n4\n</id>\n<type>\n",                  // truncated
      "<tolvi_event_v2>\n<type>\nx\n</type>\n</tolvi_event_v2>\n",  // bad number
      "<tolvi_event_v2>\n<re>\n<tolvi_event_v2>\n<re>\n",           // truncated sub-event
      "<tolvi_event>\n<tolvi_id>\n4\n<tolvi_type>\n",               // old layout, misplaced close
      "<tolvi_event>\n<tolvi_undo_event>\n",
      "<kms>\n</cd> x",
      "",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    std::istringstream in(text);
    event e;
    in >> e;
    key_modifiers_state k;
    read_kms(in, k);
  }
  // A bad number keeps the type, and what came before it.
  std::istringstream in("<tolvi_event_v2>\n<id>\n4\n</id>\n<type>\nx\n</type>\n</tolvi_event_v2>\n");
  event e;
  e.type = 3;
  in >> e;
  EXPECT_EQ(e.id, 4);
  EXPECT_EQ(e.type, 0);  // reset to the default record first
  EXPECT_TRUE(in.fail());
}

TEST(tolvi_event_xml, nesting_is_bounded) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "<tolvi_event_v2>\n<ue>\n";
  ulra::test::report_capture capture;
  std::istringstream in(text);
  event e;
  in >> e;
  EXPECT_EQ(capture.messages(), std::vector<std::string>{"tolvi event : sub-events nested too deeply"});
}

TEST(tolvi_event_xml, the_older_layout_is_read) {
  const event e = read_back(
      "<tolvi_event>\n<tolvi_type>\n3\n</tolvi_type>\n<tolvi_id>\n12\n</tolvi_id>\n"
      "<tolvi_s_value>\nline one\nline two\n</tolvi_s_value>\n<tolvi_l_value>\n1 2 3\n</tolvi_l_value>\n"
      "<tolvi_d_value>\n0.5\n</tolvi_d_value>\n<something_else>\n"
      "<key_modifiers_state>\n<kms>\n</cd> 1</ad> 0</sd> 1\n</kms>\n</key_modifiers_state>\n"
      "<tolvi_remote_event>\n1\n</tolvi_remote_event>\n"
      "<tolvi_undo_event>\n<tolvi_event>\n<tolvi_id>\n13\n</tolvi_id>\n</tolvi_event>\n</tolvi_undo_event>\n"
      "</tolvi_event>\n");
  EXPECT_EQ(e.type, 3);
  EXPECT_EQ(e.id, 12);
  EXPECT_EQ(e.s_value, "line one\nline two");
  EXPECT_EQ(e.l_value, (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(e.d_value, 0.5);
  EXPECT_EQ(e.key_modifiers_state, (key_modifiers_state{true, false, true}));
  EXPECT_TRUE(e.remote_event);
  ASSERT_TRUE(e.undo_event);
  EXPECT_EQ(e.undo_event->id, 13);
  EXPECT_FALSE(e.redo_event);
}

TEST(tolvi_event_xml, a_misplaced_closing_tag_of_the_older_layout_is_reported) {
  ulra::test::report_capture capture;
  const event e = read_back("<tolvi_event>\n<tolvi_id>\n4\n</tolvi_type>\n</tolvi_event>\n");
  EXPECT_EQ(e.id, 4);
  EXPECT_EQ(capture.expressions(), std::vector<std::string>{"token == \"</tolvi_id>\""});
}

}  // namespace
}  // namespace ulra::tolvi
