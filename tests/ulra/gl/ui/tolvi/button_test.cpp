#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/button.h"
#include "ulra/gl/ui/tolvi/message_box.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"

namespace ulra::tolvi::test {
namespace {

using button_test = tolvi_test;

struct step {
  pointer_code code;
  ivec2 at;
  std::int32_t button = 0;
};

mouse_event pointer(const step& s) {
  mouse_event e;
  e.pointer_state = static_cast<std::int32_t>(s.code);
  e.pointer_button = s.button;
  e.local_position = s.at;
  e.mouse_position = {s.at.x + 100, s.at.y + 200};
  return e;
}

std::vector<event> events_of(tolvi_interface* root) { return root->queued_events(); }

TEST_F(button_test, pointer_sequences_raise_the_click_by_the_rules) {
  using enum pointer_code;
  struct row {
    const char* name;
    bool on_mouse_down;
    std::vector<step> steps;
    std::size_t clicks;
    bool pressed_after;
  };
  // The button is 40 x 20: its right and bottom edges still count as inside.
  const std::vector<row> rows = {
      {"press and release inside", false, {{press, {5, 5}}, {release, {6, 6}}}, 1, false},
      {"release on the right and bottom edge", false, {{press, {5, 5}}, {release, {40, 20}}}, 1, false},
      {"release one pixel right of the edge", false, {{press, {5, 5}}, {release, {41, 20}}}, 0, false},
      {"release one pixel below the edge", false, {{press, {5, 5}}, {release, {40, 21}}}, 0, false},
      {"dragged off keeps it up", false, {{press, {5, 5}}, {drag, {60, 5}}}, 0, false},
      {"dragged off and back", false, {{press, {5, 5}}, {drag, {60, 5}}, {drag, {10, 5}}, {release, {10, 5}}}, 1,
       false},
      {"held down", false, {{press, {5, 5}}}, 0, true},
      {"release without a press on it", false, {{release, {5, 5}}}, 0, false},
      {"double click then release", false, {{press, {5, 5}}, {release, {5, 5}}, {double_click, {5, 5}}, {release, {5, 5}}},
       2, false},
      {"on press", true, {{press, {5, 5}}}, 1, true},
      {"on press: the release sends nothing", true, {{press, {5, 5}}, {release, {5, 5}}}, 1, false},
      {"on press: a double click sends again", true, {{press, {5, 5}}, {release, {5, 5}}, {double_click, {5, 5}}}, 2,
       true},
      {"right button ignored", false, {{press, {5, 5}, 2}, {release, {5, 5}, 2}}, 0, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    root()->process_events();
    button b("Go", 31);
    b.set_size(40, 20);
    b.set_action_on_mouse_down(r.on_mouse_down);
    for (const step& s : r.steps) {
      mouse_event e = pointer(s);
      EXPECT_EQ(b.on_mouse(e), s.button == 0);
    }
    const std::vector<event> q = events_of(root());
    ASSERT_EQ(q.size(), r.clicks);
    for (const event& e : q) {
      EXPECT_EQ(e.type, 2);
      EXPECT_EQ(e.id, 31);
      EXPECT_EQ(e.kind(), event_kind::activated);
    }
    EXPECT_EQ(b.is_pressed(), r.pressed_after);
  }
}

TEST_F(button_test, every_pointer_message_records_the_pointer_position) {
  button b("Go", 1);
  mouse_event e = pointer({pointer_code::hover, {3, 4}});
  EXPECT_FALSE(b.on_mouse(e));
  EXPECT_EQ(b.get_last_pointer_position(), (ivec2{103, 204}));
}

TEST_F(button_test, the_sub_list_button_sends_its_row_and_expanded_state) {
  sub_list_button b("", invalid_id);
  b.set_size(16, 16);
  b.set_row_id(7);
  b.set_expanded(true);
  mouse_event press = pointer({pointer_code::press, {2, 2}});
  mouse_event release = pointer({pointer_code::release, {2, 2}});
  b.on_mouse(press);
  b.on_mouse(release);
  ASSERT_EQ(root()->queued_events().size(), 1u);
  const event& e = root()->queued_events().front();
  EXPECT_EQ(e.type, 2);
  EXPECT_EQ(e.id, 7);
  EXPECT_TRUE(e.b_value);
  EXPECT_EQ(e.kind(), event_kind::activated);
}

TEST_F(button_test, a_click_that_needs_confirmation_asks_first_and_only_ok_raises_it) {
  struct row {
    const char* name;
    std::int32_t key;
    std::size_t clicks;
  };
  for (const row& r : {row{"Enter answers OK", 13, 1}, row{"Escape answers Cancel", 27, 0}}) {
    SCOPED_TRACE(r.name);
    tolvi_interface::destroy();
    root()->modifier_keys = [this] { return modifiers; };
    std::vector<event> dispatched;
    root()->set_event_callback([&](const event& e) { dispatched.push_back(e); });
    auto* panel = new test_container("panel", 1);
    root()->add_container(panel);
    auto* b = new button("Delete", 3);
    panel->add_item(b);
    b->set_size(40, 20);
    b->set_confirmation(true);
    b->set_confirmation_message("Delete the cue?");
    mouse_event press = pointer({pointer_code::press, {2, 2}});
    mouse_event release = pointer({pointer_code::release, {2, 2}});
    b->on_mouse(press);
    b->on_mouse(release);
    root()->process_events();
    EXPECT_TRUE(dispatched.empty());
    const message_box* box = root()->get_front_message_box();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->get_title(), "Confirmation Box");
    EXPECT_EQ(box->get_text(), "Delete the cue?");
    EXPECT_TRUE(box->is_modal());
    EXPECT_EQ(box->get_buttons()[0].text, "OK");
    EXPECT_EQ(box->get_buttons()[1].text, "Cancel");
    EXPECT_EQ(box->get_position(), b->get_last_pointer_position());

    root()->on_key(r.key, 1);
    root()->process_events();
    std::size_t clicks = 0;
    for (const event& e : dispatched) {
      if (e.type != 2) continue;
      ++clicks;
      EXPECT_EQ(e.id, 3);
      EXPECT_EQ(e.kind(), event_kind::activated);
      EXPECT_EQ(e.event_name, "Delete");
    }
    EXPECT_EQ(clicks, r.clicks);
  }
}

TEST_F(button_test, skin_types_choose_whether_the_text_shows) {
  button b("Go", 1);
  b.set_size(50, 20);
  for (const std::int32_t type : {1, 15, 46}) {
    b.set_skin_type(77);
    b.set_skin_type(type);
    EXPECT_TRUE(b.get_displayed_label() == "Go");
  }
  // A type the skin has no picture for hides the text and keeps the size.
  ::ulra::test::report_capture capture;
  b.set_skin_type(77);
  EXPECT_EQ(b.get_size(), (ivec2{50, 20}));
}

TEST_F(button_test, a_container_adds_a_member_wise_copy) {
  button b("Go", 6);
  b.set_action_on_mouse_down(true);
  b.set_send_event_on_button_hold(true);
  test_container panel("panel", 1);
  auto* copy = new button(b);
  panel.add_item(copy);
  EXPECT_EQ(copy->get_parent(), &panel);
  EXPECT_EQ(b.get_parent(), nullptr);
  EXPECT_TRUE(copy->get_action_on_mouse_down());
  EXPECT_TRUE(copy->get_send_event_on_button_hold());
  EXPECT_EQ(copy->get_id(), 6);
}

// --- state in the tag format ---

std::string text_of(const item& it) {
  std::ostringstream os;
  it.write_xml(os);
  return os.str();
}

TEST_F(button_test, the_state_round_trips_and_has_the_saved_layout) {
  button b("Play", 12);
  b.set_size(64, 22);
  b.set_action_on_mouse_down(true);
  b.set_send_event_on_button_hold(true);
  b.set_confirmation(true);
  b.set_confirmation_message("Start the show?");
  const std::string text = text_of(b);
  EXPECT_EQ(text.rfind("<button>\n<button_item> <item>\n", 0), 0u);
  EXPECT_NE(text.find(" </button_item> <action_on_mouse_down> 1 </action_on_mouse_down> "
                      "<send_event_on_button_hold> 1 </send_event_on_button_hold> </button>\n"),
            std::string::npos);

  ::ulra::test::report_capture capture;
  button back("", invalid_id);
  std::istringstream in(text + "<next>");
  back.read_xml(in);
  EXPECT_TRUE(capture.asserts().empty());
  EXPECT_EQ(back.get_id(), 12);
  EXPECT_EQ(back.get_label(), "Play");
  EXPECT_EQ(back.get_size(), (ivec2{64, 22}));
  EXPECT_TRUE(back.get_action_on_mouse_down());
  EXPECT_TRUE(back.get_send_event_on_button_hold());
  EXPECT_EQ(back.get_confirmation_message(), "Start the show?");
  EXPECT_EQ(text_of(back), text);
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "<next>");
}

TEST_F(button_test, an_older_plain_item_element_reads_as_a_button_with_defaults) {
  button old("Stop", 4);
  old.set_size(30, 18);
  std::ostringstream os;
  old.item::write_xml(os);
  button back("", invalid_id);
  back.set_action_on_mouse_down(false);
  std::istringstream in(os.str());
  back.read_xml(in);
  EXPECT_EQ(back.get_label(), "Stop");
  EXPECT_EQ(back.get_id(), 4);
  EXPECT_FALSE(back.get_action_on_mouse_down());
}

TEST_F(button_test, another_element_is_left_in_the_stream) {
  button b("Keep", 9);
  const std::string other = "<line>\n<line_item> </line_item> </line>\n";
  std::istringstream in(other);
  b.read_xml(in);
  EXPECT_EQ(b.get_label(), "Keep");
  std::string first;
  in >> first;
  EXPECT_EQ(first, "<line>");
}

TEST_F(button_test, damaged_elements_are_reported_and_read_on) {
  struct row {
    const char* name;
    std::string text;
    bool hold_after;
  };
  const std::vector<row> rows = {
      {"wrong closing tag", "<button> <send_event_on_button_hold> 1 </wrong> </button>", true},
      {"truncated", "<button> <send_event_on_button_hold> 1 </send_event_on_button_hold>", true},
      {"not a number", "<button> <send_event_on_button_hold> nan </send_event_on_button_hold> </button>", false},
      {"unknown tags skipped", "<button> <zz> 3 </zz> <send_event_on_button_hold> 1 </send_event_on_button_hold> </button>",
       true},
      {"hostile item inside", "<button> <button_item> <item> <si> 99999999999 99 </si> </item> </button_item> </button>",
       false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    ::ulra::test::report_capture capture;
    button b("", invalid_id);
    std::istringstream in(r.text);
    b.read_xml(in);
    EXPECT_EQ(b.get_send_event_on_button_hold(), r.hold_after);
    if (std::string(r.name) != "unknown tags skipped") EXPECT_FALSE(capture.asserts().empty());
    else EXPECT_TRUE(capture.asserts().empty());
  }
}

}  // namespace
}  // namespace ulra::tolvi::test
