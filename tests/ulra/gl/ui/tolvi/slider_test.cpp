#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"
#include "ulra/gl/ui/tolvi/slider.h"
#include "ulra/system/system_tools.h"
#include "ulra/undo_manager.h"

namespace ulra::tolvi::test {
namespace {

class slider_test : public tolvi_test {
 protected:
  void SetUp() override {
    tolvi_test::SetUp();
    undo_manager::instance()->clear();
    s_ = std::make_unique<slider>("", 7, 50.0, 0.0, 100.0);
    s_->set_size(200, 20);
  }
  void TearDown() override {
    s_.reset();
    undo_manager::instance()->clear();
    tolvi_test::TearDown();
  }

  // A pointer message at x (along the bar) with the press at `press_x`.
  static mouse_event pointer(pointer_code code, std::int32_t x, std::int32_t press_x = 10, bool ctrl = false,
                             bool alt = false, bool shift = false) {
    mouse_event e;
    e.pointer_state = static_cast<std::int32_t>(code);
    e.pointer_button = 0;
    e.press_position = {press_x, 5};
    e.press_local = {press_x, 5};
    e.mouse_position = {x, 5};
    e.local_position = {x, 5};
    e.ctrl_down = ctrl;
    e.alt_down = alt;
    e.shift_down = shift;
    return e;
  }
  bool send(mouse_event e) { return s_->on_mouse(e); }

  std::vector<event> take_events() {
    std::vector<event> events = root()->queued_events();
    root()->process_events();
    return events;
  }

  std::unique_ptr<slider> s_;
};

TEST_F(slider_test, value_text_follows_precision_and_label) {
  struct text_case {
    const char* label;
    double value;
    std::int32_t precision;
    const char* text;
  };
  const text_case cases[] = {
      {"", 50.0, 2, "50.00"},      {"Gain", 0.125, 3, "Gain: 0.125"}, {"", -0.3, 0, "0"},
      {"", -0.7, 0, "-1"},         {"", -0.2, 1, "-0.2"},             {"Level", 3.0, 0, "Level: 3"},
  };
  for (const text_case& c : cases) {
    slider s(c.label, 1, c.value, -10.0, 10.0);
    s.set_precision(c.precision);
    EXPECT_EQ(s.get_value_text(), c.text) << c.label << " " << c.value;
  }
}

TEST_F(slider_test, construction_and_set_value) {
  EXPECT_EQ(s_->get_type(), 4);
  EXPECT_EQ(s_->value(), 50.0);
  EXPECT_EQ(s_->get_default_value(), 50.0);
  slider standard("", 1, 0.0, 0.0, 1.0);
  EXPECT_GE(standard.get_height(), 14);  // skin type 4 without a picture
  s_->set_value(150.0);
  EXPECT_EQ(s_->value(), 100.0);
  s_->set_value(150.0, true);
  EXPECT_EQ(s_->value(), 150.0);
  ulra::test::report_capture capture;
  s_->set_value(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(s_->value(), 150.0);
  EXPECT_EQ(capture.asserts().size(), 1u);
  EXPECT_TRUE(take_events().empty());  // set_value sends nothing
}

TEST_F(slider_test, the_tooltip_shows_value_and_range) {
  slider gain("Gain", 2, 1.0 / 3.0, 0.0, 1.0);
  const item& as_item = gain;
  EXPECT_EQ(as_item.get_tooltip_text(), "Gain\nvalue : 0.33333333\nmin : 0\nmax : 1");
  gain.set_tooltip("Input level");
  EXPECT_EQ(as_item.get_tooltip_text(), "Gain\nvalue : 0.33333333\nmin : 0\nmax : 1\nInput level");
  gain.set_skin_type(6);
  EXPECT_EQ(as_item.get_tooltip_text(), "");
}

// 200 pixels for a range of 100: half a unit per pixel.
TEST_F(slider_test, drag_steps_by_modifier) {
  struct drag_case {
    const char* name;
    std::int32_t dx;
    bool ctrl, shift;
    double expected;
  };
  const drag_case cases[] = {
      {"plain", 20, false, false, 60.0},     {"plain back", -30, false, false, 35.0},
      {"shift", 20, false, true, 51.0},      {"ctrl shift", 20, true, true, 50.01},
      {"clamped", 400, false, false, 100.0}, {"ctrl leaves the range", 400, true, false, 250.0},
  };
  for (const drag_case& c : cases) {
    s_->set_value(50.0);
    ASSERT_TRUE(send(pointer(pointer_code::press, 10)));
    ASSERT_TRUE(send(pointer(pointer_code::drag, 10 + c.dx, 10, c.ctrl, false, c.shift)));
    ASSERT_TRUE(send(pointer(pointer_code::release, 10 + c.dx, 10, c.ctrl, false, c.shift)));
    EXPECT_NEAR(s_->value(), c.expected, 1e-9) << c.name;
    take_events();
  }
  // A bar without length makes the step infinite: a bound without Ctrl,
  // the value kept with Ctrl; never a value that is not a number.
  slider flat("", 3, 50.0, 0.0, 100.0);
  flat.set_size(0, 20);
  for (const bool ctrl : {true, false}) {
    mouse_event e = pointer(pointer_code::press, 10);
    flat.on_mouse(e);
    e = pointer(pointer_code::drag, 12, 10, ctrl);
    flat.on_mouse(e);
    e = pointer(pointer_code::release, 12, 10, ctrl);
    flat.on_mouse(e);
    EXPECT_EQ(flat.value(), ctrl ? 50.0 : 100.0);
  }
  take_events();
  // The next plain drag brings a value past the range back into it.
  s_->set_value(250.0, true);
  send(pointer(pointer_code::press, 10));
  send(pointer(pointer_code::drag, 12));
  send(pointer(pointer_code::release, 12));
  EXPECT_EQ(s_->value(), 100.0);
}

TEST_F(slider_test, a_gesture_marks_its_first_and_final_events) {
  send(pointer(pointer_code::press, 10));
  EXPECT_TRUE(send(pointer(pointer_code::drag, 10)));  // no movement: nothing sent
  send(pointer(pointer_code::drag, 14));
  send(pointer(pointer_code::drag, 16));
  send(pointer(pointer_code::release, 16));
  const std::vector<event> events = take_events();
  ASSERT_EQ(events.size(), 3u);
  for (const event& e : events) {
    EXPECT_EQ(e.type, 4);
    EXPECT_EQ(e.id, 7);
    EXPECT_EQ(e.kind(), event_kind::value_changed);
    EXPECT_FALSE(e.is_undoable());
  }
  EXPECT_TRUE(events[0].b_value);
  EXPECT_FALSE(events[0].need_remote_update);
  EXPECT_DOUBLE_EQ(events[0].d_value, 52.0);
  EXPECT_FALSE(events[1].b_value);
  EXPECT_DOUBLE_EQ(events[1].d_value, 55.0);
  EXPECT_FALSE(events[2].b_value);
  EXPECT_TRUE(events[2].need_remote_update);

  // The pointer hides for every gesture and shows again after it, even when
  // the root showed it at the release first.
  system::system_tools* tools = system::system_tools::instance();
  if (tools->display() != nullptr) {
    const int shown = tools->cursor_display_counter();
    for (int round = 0; round < 2; ++round) {
      send(pointer(pointer_code::press, 10));
      EXPECT_LT(tools->cursor_display_counter(), 0);
      send(pointer(pointer_code::drag, 12));
      if (round == 1) tools->show_cursor();  // as the root does at a release
      send(pointer(pointer_code::release, 12));
      EXPECT_EQ(tools->cursor_display_counter(), shown);
    }
    take_events();
  }

  // A click without movement: one final event, first step true.
  send(pointer(pointer_code::press, 10));
  send(pointer(pointer_code::release, 10));
  const std::vector<event> click = take_events();
  ASSERT_EQ(click.size(), 1u);
  EXPECT_TRUE(click[0].b_value);
  EXPECT_TRUE(click[0].need_remote_update);
}

TEST_F(slider_test, an_undoable_gesture_records_one_undo_action) {
  s_->set_undoable(true);
  send(pointer(pointer_code::press, 10));
  // The slider puts the pointer back after each step: every step is 2 pixels.
  for (int i = 0; i < 10; ++i) send(pointer(pointer_code::drag, 12));
  send(pointer(pointer_code::release, 10));
  std::vector<event> events = take_events();
  ASSERT_FALSE(events.empty());
  ASSERT_TRUE(events.back().is_undoable());
  EXPECT_DOUBLE_EQ(events.back().undo_event->d_value, 50.0);
  EXPECT_DOUBLE_EQ(events.back().redo_event->d_value, 60.0);
  EXPECT_EQ(undo_manager::instance()->undo_stack().size(), 1u);

  // Undo replays the start value onto the slider.
  auto* panel = new test_container("panel", 1);
  slider* owned = new slider("", 7, 60.0, 0.0, 100.0);
  panel->add_item(owned);
  root()->add_container(panel);
  undo_manager::instance()->undo();
  EXPECT_DOUBLE_EQ(owned->value(), 50.0);

  // A drag that ends where it began records nothing.
  undo_manager::instance()->clear();
  send(pointer(pointer_code::press, 10));
  send(pointer(pointer_code::drag, 30));
  send(pointer(pointer_code::drag, -10));
  send(pointer(pointer_code::release, 10));
  events = take_events();
  EXPECT_FALSE(events.back().is_undoable());
  EXPECT_TRUE(undo_manager::instance()->undo_stack().empty());
}

TEST_F(slider_test, ctrl_alt_press_restores_the_default) {
  s_->set_value(80.0);
  send(pointer(pointer_code::press, 10, 10, true, true));
  std::vector<event> events = take_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(s_->value(), 50.0);
  EXPECT_TRUE(events[0].b_value);
  EXPECT_FALSE(events[0].need_remote_update);
  send(pointer(pointer_code::release, 10));
  events = take_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].need_remote_update);
}

TEST_F(slider_test, wheel_steps_by_range_share) {
  EXPECT_FALSE(send(pointer(pointer_code::wheel_forward, 10)));  // no wheel flag
  s_->set_wheel_edit(true);
  struct wheel_case {
    pointer_code code;
    bool shift, vertical;
    double expected;
  };
  const wheel_case cases[] = {
      {pointer_code::wheel_forward, false, false, 55.0}, {pointer_code::wheel_backward, false, false, 45.0},
      {pointer_code::wheel_forward, true, false, 51.0},  {pointer_code::wheel_forward, false, true, 45.0},
      {pointer_code::wheel_backward, true, true, 51.0},
  };
  for (const wheel_case& c : cases) {
    s_->set_value(50.0);
    s_->set_vertical(c.vertical);
    mouse_event e = pointer(c.code, 10, 10, false, false, c.shift);
    e.pointer_button = 1;
    EXPECT_TRUE(s_->on_mouse(e));
    EXPECT_NEAR(s_->value(), c.expected, 1e-9);
  }
  s_->set_vertical(false);
  s_->set_value(99.0);
  send(pointer(pointer_code::wheel_forward, 10));
  EXPECT_EQ(s_->value(), 100.0);
  const std::vector<event> events = take_events();
  ASSERT_FALSE(events.empty());
  EXPECT_FALSE(events.back().b_value);
  EXPECT_FALSE(events.back().need_remote_update);
}

TEST_F(slider_test, scroll_bar_parts_and_press_steps) {
  slider bar("", invalid_id, 0.0, 0.0, 1.0);
  bar.set_skin_type(6);
  bar.set_size(200, 10);
  EXPECT_DOUBLE_EQ(bar.visible_fraction(), 0.2);
  // a = 15, track 170, thumb from 15, 34 long at value 0.
  struct part_case {
    ivec2 point;
    std::int32_t part;
  };
  const part_case cases[] = {{{5, 5}, 1}, {{195, 5}, 3}, {{20, 5}, 2}, {{100, 5}, 5}, {{100, 0}, 2}, {{15, 5}, 2}};
  for (const part_case& c : cases) EXPECT_EQ(bar.scroll_bar_part(c.point), c.part) << c.point.x << "," << c.point.y;
  bar.set_value(1.0);
  EXPECT_EQ(bar.scroll_bar_part({20, 5}), 4);
  EXPECT_EQ(s_->scroll_bar_part({5, 5}), 0);  // not a scroll bar

  struct press_case {
    std::int32_t x;
    double from, to;
  };
  const press_case presses[] = {{5, 0.0, 0.0}, {5, 0.5, 0.45}, {195, 0.5, 0.55}, {195, 0.98, 1.0}, {100, 0.0, 0.1}};
  for (const press_case& p : presses) {
    bar.set_value(p.from);
    mouse_event e = pointer(pointer_code::press, p.x, p.x);
    bar.on_mouse(e);
    EXPECT_NEAR(bar.value(), p.to, 1e-12) << p.x << " from " << p.from;
    e = pointer(pointer_code::release, p.x, p.x);
    bar.on_mouse(e);
  }
  EXPECT_TRUE(bar.get_tooltip_text().empty());
}

TEST_F(slider_test, replayed_events_set_the_value_unclamped) {
  event e(4, 7, 500.0);
  e.set_kind(event_kind::value_changed);
  s_->apply_event(e);
  EXPECT_EQ(s_->value(), 500.0);
  e.id = 8;
  e.d_value = 1.0;
  s_->apply_event(e);
  EXPECT_EQ(s_->value(), 500.0);
  ulra::test::report_capture capture;
  e.id = 7;
  e.d_value = std::numeric_limits<double>::infinity();
  s_->apply_event(e);
  EXPECT_EQ(s_->value(), 500.0);
  EXPECT_EQ(capture.asserts().size(), 1u);
  EXPECT_TRUE(take_events().empty());
}

TEST_F(slider_test, typed_values_commit_or_are_refused) {
  struct typed_case {
    const char* text;
    bool clamp_typed;
    double expected;
    bool sent;
  };
  const typed_case cases[] = {
      {"12.5", false, 12.5, true},  {"250", false, 250.0, true}, {"250", true, 100.0, true},
      {" -3", true, 0.0, true},     {"inf", false, 50.0, false}, {"nan", false, 50.0, false},
      {"1e999", false, 50.0, false}, {"abc", false, 50.0, false}, {"", false, 50.0, false},
  };
  for (const typed_case& c : cases) {
    s_->set_value(50.0);
    s_->set_allow_typed_out_of_range(!c.clamp_typed);
    s_->open_value_editor();
    ASSERT_TRUE(s_->is_editing());
    ulra::test::report_capture capture;
    event e(21, invalid_id);
    e.set_kind(event_kind::text_validated);
    e.s_value = c.text;
    s_->on_editor_event(e);
    EXPECT_EQ(s_->value(), c.expected) << c.text;
    EXPECT_FALSE(s_->is_editing());
    EXPECT_EQ(root()->get_pop_up(), nullptr);
    const std::vector<event> events = take_events();
    bool value_sent = false;
    for (const event& v : events)
      if (v.id == 7) {
        value_sent = true;
        EXPECT_TRUE(v.need_remote_update);
      }
    EXPECT_EQ(value_sent, c.sent) << c.text;
    EXPECT_EQ(capture.count("is not a finite number"), c.sent ? 0 : 1) << c.text;
  }
}

TEST_F(slider_test, the_editor_is_opened_by_f2_and_closed_by_dismissal) {
  modifiers.shift = true;
  s_->on_key(0x71, 1);
  EXPECT_FALSE(s_->is_editing());
  modifiers.shift = false;
  s_->set_editable(false);
  s_->on_key(0x71, 1);
  EXPECT_FALSE(s_->is_editing());
  s_->set_editable(true);
  EXPECT_FALSE(s_->on_key(0x71, 1));  // never consumed
  EXPECT_TRUE(s_->is_editing());
  EXPECT_NE(root()->get_pop_up(), nullptr);
  {
    ulra::test::report_capture capture;
    s_->open_value_editor();
    EXPECT_EQ(capture.expressions(),
              std::vector<std::string>{"edit_enable_ == false && value_editor_w_ == 0"});
  }
  event dismissed(39, invalid_id);
  dismissed.set_kind(event_kind::cancelled);
  s_->on_editor_event(dismissed);
  EXPECT_FALSE(s_->is_editing());
  EXPECT_EQ(s_->value(), 50.0);
  take_events();

  // Destroying the slider with its editor open leaves nothing behind.
  s_->open_value_editor();
  s_.reset();
  EXPECT_EQ(root()->get_pop_up(), nullptr);
  root()->process_events();
}

// F2 opens a numeric label over the slider; Enter commits what it evaluated.
TEST_F(slider_test, typed_arithmetic_in_the_editor_sets_the_value) {
  struct typed_case {
    const char* typed;
    double expected;
  };
  const typed_case cases[] = {{"2*3+4", 10.0}, {"1/0", 50.0}, {"(1+1)^3", 8.0}, {"-2.5", -2.5}};
  s_->set_edit_precision(1);
  for (const typed_case& c : cases) {
    s_->set_value(50.0);
    s_->on_key(0x71, 1);
    ASSERT_TRUE(s_->is_editing());
    auto* editor = dynamic_cast<label*>(root()->get_focus());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->get_text_mode(), text_mode::expression);
    EXPECT_EQ(editor->get_label(), "50.0");
    EXPECT_TRUE(editor->is_editing());
    EXPECT_TRUE(editor->insert_text(c.typed));
    editor->on_key(13, 1);
    root()->process_events();
    EXPECT_EQ(s_->value(), c.expected) << c.typed;
    EXPECT_FALSE(s_->is_editing());
    EXPECT_EQ(root()->get_pop_up(), nullptr);
    EXPECT_EQ(root()->get_focus(), s_.get());
    take_events();
  }
}

TEST_F(slider_test, an_undoable_typed_value_carries_both_states) {
  s_->set_undoable(true);
  s_->open_value_editor();
  event e(21, invalid_id);
  e.set_kind(event_kind::text_validated);
  e.s_value = "75";
  s_->on_editor_event(e);
  const std::vector<event> events = take_events();
  ASSERT_FALSE(events.empty());
  const event& last = events.back();
  ASSERT_TRUE(last.is_undoable());
  EXPECT_TRUE(last.b_value);
  EXPECT_DOUBLE_EQ(last.undo_event->d_value, 50.0);
  EXPECT_DOUBLE_EQ(last.redo_event->d_value, 75.0);
  EXPECT_EQ(undo_manager::instance()->undo_stack().size(), 1u);
}

std::string text_of(const slider& s) {
  std::ostringstream os;
  s.write_xml(os);
  return os.str();
}

TEST_F(slider_test, state_round_trips_through_the_tag_format) {
  slider original("Gain", 12, 0.1, -1.0 / 3.0, 1e-300);
  original.set_value(0.1 + 0.2, true);
  original.set_precision(5);
  original.set_edit_precision(3);
  original.set_vertical(true);
  original.set_show_value(false);
  original.set_editable(false);
  const std::string text = text_of(original);
  EXPECT_EQ(text.rfind("<slider>\n<slider_item> <item>", 0), 0u);
  EXPECT_NE(text.find("<value> 0.30000000000000004 </value> "), std::string::npos);
  EXPECT_NE(text.find("<slider_edit_precision> 3 </slider_edit_precision> <vertical> 1 </vertical> "
                      "<show_value> 0 </show_value> <editable> 0 </editable> </slider>\n"),
            std::string::npos);

  slider copy("", 1, 0.0, 0.0, 1.0);
  ulra::test::report_capture capture;
  std::istringstream is(text + "<next>");
  copy.read_xml(is);
  EXPECT_TRUE(capture.asserts().empty());
  EXPECT_EQ(text_of(copy), text);
  EXPECT_EQ(copy.value(), 0.1 + 0.2);
  EXPECT_EQ(copy.get_min(), -1.0 / 3.0);
  EXPECT_EQ(copy.get_max(), 1e-300);
  EXPECT_EQ(copy.get_value_text(), "Gain: 0.30000");
  std::string rest;
  is >> rest;
  EXPECT_EQ(rest, "<next>");
}

TEST_F(slider_test, a_saved_panel_brings_its_slider_back) {
  test_container panel("panel", 1);
  auto* saved = new slider("Gain", 5, 0.1, 0.0, 2.0);
  saved->set_precision(3);
  panel.add_item(saved);
  std::ostringstream os;
  panel.write_xml(os);
  test_container loaded("", 2);
  ulra::test::report_capture capture;
  std::istringstream is(os.str());
  loaded.read_xml(is);
  EXPECT_TRUE(capture.asserts().empty());
  ASSERT_EQ(loaded.get_item_count(), 1);
  auto* back = dynamic_cast<slider*>(loaded.get_item(0));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->get_id(), 5);
  EXPECT_EQ(back->value(), 0.1);
  EXPECT_EQ(back->get_max(), 2.0);
  EXPECT_EQ(back->get_value_text(), "Gain: 0.100");
}

TEST_F(slider_test, read_xml_probes_and_puts_back) {
  for (const char* text : {"<item> </item>", "<toggle> <value> 1 </value> </toggle>", "", "</slider>"}) {
    slider s("", 1, 0.5, 0.0, 1.0);
    std::istringstream is(text);
    const auto before = is.tellg();
    s.read_xml(is);
    EXPECT_EQ(is.tellg(), before) << text;
    EXPECT_EQ(s.value(), 0.5);
  }
}

TEST_F(slider_test, hostile_state_is_reported_and_read_on) {
  struct hostile_case {
    const char* name;
    std::string text;
    double value;
    std::int32_t precision;
    std::size_t reports;
  };
  const hostile_case cases[] = {
      {"nan value", "<slider> <value> nan </value> <slider_precision> 3 </slider_precision> </slider>", 0.5, 3, 1},
      {"infinite max", "<slider> <max_value> inf </max_value> <value> 0.25 </value> </slider>", 0.25, 2, 1},
      {"huge precision", "<slider> <slider_precision> 2000000000 </slider_precision> </slider>", 0.5, 2, 1},
      {"unknown tags", "<slider> <colour> 1 2 3 </colour> <value> 0.75 </value> </slider>", 0.75, 2, 0},
      {"missing close", "<slider> <value> 0.75 <slider_precision> 1 </slider_precision> </slider>", 0.75, 2, 1},
      {"truncated", "<slider> <value> 0.75 </value> <min_val", 0.75, 2, 1},
      {"bad number", "<slider> <value> x </value> </slider>", 0.5, 2, 1},
      {"other widget inside", "<slider> <slider_item> <toggle> </toggle> </slider_item> </slider>", 0.5, 2, 1},
  };
  for (const hostile_case& c : cases) {
    slider s("", 1, 0.5, 0.0, 1.0);
    ulra::test::report_capture capture;
    std::istringstream is(c.text);
    s.read_xml(is);
    EXPECT_EQ(s.value(), c.value) << c.name;
    EXPECT_EQ(s.get_precision(), c.precision) << c.name;
    EXPECT_EQ(capture.asserts().size(), c.reports) << c.name;
    EXPECT_TRUE(std::isfinite(s.get_max())) << c.name;
  }
}

TEST_F(slider_test, a_container_copy_has_no_editor) {
  s_->set_precision(4);
  s_->set_undoable(true);
  s_->open_value_editor();
  slider copy(*s_);
  EXPECT_FALSE(copy.is_editing());
  EXPECT_EQ(copy.get_value_text(), s_->get_value_text());
  EXPECT_EQ(copy.value(), 50.0);
  s_->close_value_editor();
}

// A 100 x 60 panel holding a 50 x 200 item scrolls vertically through a
// slider bar at (90, 2), 56 long.
TEST_F(slider_test, a_container_scrolls_through_its_slider_bar) {
  auto panel = std::make_unique<test_container>("panel", 1);
  panel->set_auto_size(false);
  panel->set_size(100, 60);
  auto* content = new test_item("content", 2);
  content->set_auto_size(false);
  content->set_size(50, 200);
  panel->add_item(content);
  panel->update_layout();
  ASSERT_TRUE(panel->is_vertical_scroll_shown());
  auto* bar = dynamic_cast<slider*>(panel->get_scroll_bar(true));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(panel->get_scroll_bar(false), nullptr);
  EXPECT_EQ(bar->get_skin_type(), 6);
  EXPECT_TRUE(bar->is_vertical());
  EXPECT_EQ(bar->get_size(), (ivec2{10, 56}));
  EXPECT_EQ(bar->get_position(), (ivec2{90, 2}));
  const double content_height = panel->get_content_size().y;
  EXPECT_NEAR(bar->visible_fraction(), 60.0 / content_height, 1e-12);

  auto at = [](pointer_code code, ivec2 p, ivec2 press) {
    mouse_event e;
    e.pointer_state = static_cast<std::int32_t>(code);
    e.pointer_button = 0;
    e.local_position = e.mouse_position = p;
    e.press_local = e.press_position = press;
    return e;
  };
  // A press on the track after the thumb pages forward by a tenth.
  mouse_event e = at(pointer_code::press, {95, 32}, {95, 32});
  EXPECT_TRUE(panel->on_mouse(e));
  e = at(pointer_code::release, {95, 32}, {95, 32});
  EXPECT_TRUE(panel->on_mouse(e));
  root()->process_events();
  EXPECT_NEAR(panel->get_vertical_scroll_value(), 0.1, 1e-12);
  EXPECT_EQ(content->get_offset().y, static_cast<std::int32_t>(-(content_height - 60) * 0.1));

  // Dragging the thumb moves by the hidden share of the content.
  panel->set_vertical_scroll(0.0);
  e = at(pointer_code::press, {95, 20}, {95, 20});
  panel->on_mouse(e);
  e = at(pointer_code::drag, {95, 30}, {95, 20});
  EXPECT_TRUE(panel->on_mouse(e));  // the press's gesture, wherever the pointer is
  e = at(pointer_code::release, {40, 30}, {95, 20});
  panel->on_mouse(e);
  root()->process_events();
  EXPECT_NEAR(panel->get_vertical_scroll_value(), 10.0 / (56.0 * (content_height - 60) / content_height), 1e-9);
  EXPECT_EQ(bar->value(), panel->get_vertical_scroll_value());

  // Elsewhere the container's own handling goes on; the bar is never saved.
  e = at(pointer_code::press, {40, 30}, {40, 30});
  panel->on_mouse(e);
  std::ostringstream saved;
  panel->write_xml(saved);
  EXPECT_EQ(saved.str().find("<slider>"), std::string::npos);
  panel.reset();
  root()->process_events();  // callbacks of a destroyed container do nothing
}

}  // namespace
}  // namespace ulra::tolvi::test
