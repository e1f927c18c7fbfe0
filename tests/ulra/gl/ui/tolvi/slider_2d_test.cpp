#include <gtest/gtest.h>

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
#include "ulra/gl/ui/tolvi/slider_2d.h"
#include "ulra/gl/ui/tolvi/slider_ltc.h"
#include "ulra/undo_manager.h"

namespace ulra::tolvi::test {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A 200 x 100 pad over x in [0, 100] and y in [0, 50]: half a unit per
// pixel on both axes.
class slider_2d_test : public tolvi_test {
 protected:
  void SetUp() override {
    tolvi_test::SetUp();
    undo_manager::instance()->clear();
    pad_ = std::make_unique<slider_2d>("Pos", 7, point_2d{50, 25}, point_2d{0, 0}, point_2d{100, 50});
    pad_->set_size(200, 100);
  }
  void TearDown() override {
    pad_.reset();
    undo_manager::instance()->clear();
    tolvi_test::TearDown();
  }

  // A pointer message at (x, y) with the press at (10, 50).
  static mouse_event pointer(pointer_code code, std::int32_t x, std::int32_t y, bool ctrl = false, bool alt = false,
                             bool shift = false) {
    mouse_event e;
    e.pointer_state = static_cast<std::int32_t>(code);
    e.pointer_button = 0;
    e.press_position = {10, 50};
    e.press_local = {10, 50};
    e.mouse_position = {x, y};
    e.local_position = {x, y};
    e.ctrl_down = ctrl;
    e.alt_down = alt;
    e.shift_down = shift;
    return e;
  }
  bool send(mouse_event e) { return pad_->on_mouse(e); }
  // Press, one step to (10 + dx, 50 - dy), release.
  void gesture(std::int32_t dx, std::int32_t dy, bool ctrl = false, bool shift = false) {
    send(pointer(pointer_code::press, 10, 50));
    send(pointer(pointer_code::drag, 10 + dx, 50 - dy, ctrl, false, shift));
    send(pointer(pointer_code::release, 10 + dx, 50 - dy, ctrl, false, shift));
  }
  std::vector<event> take_events() {
    std::vector<event> events = root()->queued_events();
    root()->process_events();
    return events;
  }

  std::unique_ptr<slider_2d> pad_;
};

TEST_F(slider_2d_test, construction_texts_and_set_value) {
  EXPECT_EQ(pad_->get_type(), 15);
  EXPECT_EQ(pad_->get_caption_text(), "Pos: ");
  EXPECT_EQ(pad_->get_value_text(), "50.00 25.00");
  slider_2d bare("", 1, {1.0 / 3.0, -2}, {-5, -5}, {5, 5});
  EXPECT_EQ(bare.get_caption_text(), "");
  EXPECT_EQ(bare.get_size(), (ivec2{120, 40}));
  bare.set_precision(1);
  EXPECT_EQ(bare.get_value_text(), "0.3 -2.0");

  pad_->set_value({150, -10});
  EXPECT_EQ(pad_->value(), (point_2d{100, 0}));
  pad_->set_value({150, -10}, true);
  EXPECT_EQ(pad_->value(), (point_2d{150, -10}));
  ulra::test::report_capture capture;
  pad_->set_value({nan, 1});
  EXPECT_EQ(pad_->value(), (point_2d{150, -10}));
  EXPECT_EQ(capture.asserts().size(), 1u);
  EXPECT_TRUE(take_events().empty());

  const item& as_item = *pad_;
  pad_->set_tooltip("Where the beam points");
  pad_->set_value({1.0 / 3.0, 2});
  EXPECT_EQ(as_item.get_tooltip_text(), "Pos\nvalue : 0.33333333 2\nmin : 0 0\nmax : 100 50\nWhere the beam points");
}

TEST_F(slider_2d_test, drag_steps_by_modifier_and_axis) {
  struct drag_case {
    const char* name;
    std::int32_t dx, dy;
    bool ctrl, shift, invert_x, invert_y;
    point_2d start, expected;
  };
  const drag_case cases[] = {
      {"plain", 20, 10, false, false, false, false, {50, 25}, {60, 30}},
      {"shift", 20, -10, false, true, false, false, {50, 25}, {51, 24.5}},
      {"inverted", 20, 10, false, false, true, true, {50, 25}, {40, 20}},
      {"clamped", 400, -400, false, false, false, false, {50, 25}, {100, 0}},
      // The larger step (x: 10) on both axes, its sign kept.
      {"ctrl diagonal", 20, 4, true, false, false, false, {50, 25}, {60, 35}},
      {"ctrl diagonal down", -20, -4, true, false, false, false, {50, 25}, {40, 15}},
      // y reaches its bound first: both stop after the same 5.
      {"ctrl stops at the first bound", 40, 0, true, false, false, false, {50, 45}, {55, 50}},
  };
  for (const drag_case& c : cases) {
    pad_->set_invert_x(c.invert_x);
    pad_->set_invert_y(c.invert_y);
    pad_->set_value(c.start);
    gesture(c.dx, c.dy, c.ctrl, c.shift);
    EXPECT_NEAR(pad_->value().x, c.expected.x, 1e-9) << c.name;
    EXPECT_NEAR(pad_->value().y, c.expected.y, 1e-9) << c.name;
    take_events();
  }
}

TEST_F(slider_2d_test, a_gesture_marks_its_events_and_zero_motion_sends_nothing) {
  EXPECT_TRUE(send(pointer(pointer_code::press, 10, 50)));
  EXPECT_TRUE(take_events().empty());
  EXPECT_TRUE(send(pointer(pointer_code::drag, 10, 50)));  // no motion
  EXPECT_TRUE(take_events().empty());
  send(pointer(pointer_code::drag, 14, 50));
  send(pointer(pointer_code::drag, 14, 46));
  send(pointer(pointer_code::release, 14, 46));
  const std::vector<event> events = take_events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_TRUE(events[0].b_value);
  EXPECT_FALSE(events[1].b_value);
  EXPECT_FALSE(events[2].b_value);  // a release is never a first step
  EXPECT_TRUE(events[2].need_remote_update);
  EXPECT_EQ(events[2].type, 15);
  EXPECT_EQ(events[2].kind(), event_kind::value_changed);
  EXPECT_DOUBLE_EQ(events[2].a_data, 54.0);
  EXPECT_DOUBLE_EQ(events[2].b_data, 27.0);
  EXPECT_FALSE(events[2].is_undoable());
  // Other buttons are not consumed.
  mouse_event right = pointer(pointer_code::press, 10, 50);
  right.pointer_button = 1;
  EXPECT_FALSE(pad_->on_mouse(right));
}

TEST_F(slider_2d_test, ctrl_alt_press_restores_the_default_point) {
  pad_->set_value({90, 40});
  send(pointer(pointer_code::press, 10, 50, true, true));
  EXPECT_EQ(pad_->value(), (point_2d{50, 25}));
  const std::vector<event> events = take_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].b_value);
  EXPECT_FALSE(events[0].need_remote_update);
  send(pointer(pointer_code::release, 10, 50));
  take_events();
}

TEST_F(slider_2d_test, an_undoable_gesture_records_one_undo_action_that_replays_the_point) {
  pad_->set_undoable(true);
  gesture(20, 10);
  std::vector<event> events = take_events();
  ASSERT_TRUE(events.back().is_undoable());
  EXPECT_DOUBLE_EQ(events.back().undo_event->a_data, 50.0);
  EXPECT_DOUBLE_EQ(events.back().undo_event->b_data, 25.0);
  EXPECT_DOUBLE_EQ(events.back().redo_event->a_data, 60.0);
  EXPECT_EQ(undo_manager::instance()->undo_stack().size(), 1u);

  auto* panel = new test_container("panel", 1);
  auto* owned = new slider_2d("", 7, {60, 30}, {0, 0}, {100, 50});
  panel->add_item(owned);
  root()->add_container(panel);
  undo_manager::instance()->undo();
  EXPECT_EQ(owned->value(), (point_2d{50, 25}));
  undo_manager::instance()->redo();
  EXPECT_EQ(owned->value(), (point_2d{60, 30}));

  // A replayed point is not clamped; a point that is not finite is refused.
  event replay(15, 7);
  replay.set_kind(event_kind::value_changed);
  replay.a_data = 500;
  replay.b_data = -3;
  owned->apply_event(replay);
  EXPECT_EQ(owned->value(), (point_2d{500, -3}));
  ulra::test::report_capture capture;
  replay.b_data = nan;
  owned->apply_event(replay);
  EXPECT_EQ(owned->value(), (point_2d{500, -3}));
  EXPECT_EQ(capture.asserts().size(), 1u);
}

TEST_F(slider_2d_test, typed_points_commit_or_are_refused) {
  struct typed_case {
    const char* text;
    bool clamp_typed;
    point_2d expected;
    bool sent;
  };
  const typed_case cases[] = {
      {"5", false, {5, 5}, true},          {"1 2", false, {1, 2}, true},    {"-7 300", false, {-7, 300}, true},
      {"-7 300", true, {0, 50}, true},     {"1 nan", false, {50, 25}, false}, {"1e999", false, {50, 25}, false},
      {"a b", false, {50, 25}, false},     {"", false, {50, 25}, false},
  };
  for (const typed_case& c : cases) {
    pad_->set_value({50, 25});
    pad_->set_allow_typed_out_of_range(!c.clamp_typed);
    pad_->open_value_editor();
    ASSERT_TRUE(pad_->is_editing());
    event e(21, invalid_id);
    e.set_kind(event_kind::text_validated);
    e.s_value = c.text;
    pad_->on_editor_event(e);
    EXPECT_EQ(pad_->value(), c.expected) << c.text;
    EXPECT_FALSE(pad_->is_editing());
    EXPECT_EQ(root()->get_pop_up(), nullptr);
    const std::vector<event> events = take_events();
    EXPECT_EQ(!events.empty(), c.sent) << c.text;
    for (const event& v : events) {
      EXPECT_TRUE(v.need_remote_update);
      EXPECT_TRUE(v.b_value);
    }
  }
}

// F2 opens a two-number label over the value line; Enter commits it.
TEST_F(slider_2d_test, the_editor_opens_on_f2_over_the_value_line) {
  auto* panel = new test_container("panel", 1);
  panel->set_auto_size(false);
  auto* pad = new slider_2d("", 8, {1.5, 2}, {0, 0}, {10, 10});
  panel->add_item(pad);
  root()->add_container(panel);
  panel->set_position(0, 0);
  pad->set_placement(0);
  pad->set_position(30, 40);
  pad->set_auto_size(false);
  pad->set_size(200, 100);
  pad->set_edit_precision(1);
  pad->set_undoable(true);

  modifiers.ctrl = true;
  pad->on_key(0x71, 1);
  EXPECT_FALSE(pad->is_editing());
  modifiers.ctrl = false;
  EXPECT_FALSE(pad->on_key(0x71, 1));  // never consumed
  ASSERT_TRUE(pad->is_editing());
  auto* editor = dynamic_cast<label*>(root()->get_focus());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->get_text_mode(), text_mode::decimal_pair);
  EXPECT_EQ(editor->get_label(), "1.5 2.0");
  const ivec2 size = editor->get_size();
  const ivec2 at = root()->get_pop_up()->get_position();
  const ivec2 origin = pad->get_absolute_position();
  EXPECT_EQ(at.x, origin.x + (200 - size.x) / 2);
  EXPECT_EQ(at.y, origin.y + 50 + 20 - size.y / 2);
  {
    ulra::test::report_capture capture;
    pad->open_value_editor();
    EXPECT_EQ(capture.expressions(), std::vector<std::string>{"edit_enable_ == false && value_editor_w_ == 0"});
  }
  editor = dynamic_cast<label*>(root()->get_focus());
  ASSERT_NE(editor, nullptr);
  // Editing starts on the first number: typing replaces x only.
  EXPECT_TRUE(editor->insert_text("3"));
  std::vector<event> events;
  root()->set_event_callback([&events](const event& e) {
    if (e.id == 8) events.push_back(e);
  });
  editor->on_key(13, 1);
  root()->process_events();
  EXPECT_EQ(pad->value(), (point_2d{3, 2}));
  EXPECT_FALSE(pad->is_editing());
  EXPECT_EQ(root()->get_focus(), pad);
  ASSERT_FALSE(events.empty());
  EXPECT_TRUE(events.back().is_undoable());

  // Dismissing changes nothing; destroying the pad with its editor open
  // leaves no pop-up behind.
  pad->open_value_editor();
  event dismissed(39, invalid_id);
  dismissed.set_kind(event_kind::cancelled);
  pad->on_editor_event(dismissed);
  EXPECT_FALSE(pad->is_editing());
  EXPECT_EQ(pad->value(), (point_2d{3, 2}));
  pad_->open_value_editor();
  pad_.reset();
  EXPECT_EQ(root()->get_pop_up(), nullptr);
  root()->process_events();
}

TEST_F(slider_2d_test, the_knob_lies_at_the_point_within_the_pad) {
  struct knob_case {
    point_2d value;
    bool invert_x, invert_y;
    ivec2 knob;
  };
  // Inner span: 197 wide, 97 high, from (1, 1).
  const knob_case cases[] = {
      {{0, 0}, false, false, {1, 98}},     {{100, 50}, false, false, {198, 1}},
      {{50, 25}, false, false, {99, 49}},  {{0, 0}, true, true, {198, 1}},
      {{-40, 90}, false, false, {1, 1}},  // drawn at the range's corner
  };
  for (const knob_case& c : cases) {
    pad_->set_invert_x(c.invert_x);
    pad_->set_invert_y(c.invert_y);
    pad_->set_value(c.value, true);
    EXPECT_EQ(pad_->build_geometry(0, 0), c.knob) << c.value.x << " " << c.value.y;
  }
  // An empty range draws the knob at its lower corner rather than nowhere.
  slider_2d flat("", 2, {3, 3}, {3, 3}, {3, 3});
  flat.set_size(50, 50);
  EXPECT_EQ(flat.build_geometry(0, 0), (ivec2{1, 48}));
}

TEST_F(slider_2d_test, state_round_trips_and_a_copy_keeps_it) {
  pad_->set_value({1.0 / 3.0, 0.1}, true);
  pad_->set_min_value({-1e-7, 0.2});
  pad_->set_max_value({123456.789, 1e300});
  pad_->set_mouse_precision(0.7);
  pad_->set_precision(4);
  pad_->set_edit_precision(3);
  pad_->set_show_value(false);
  pad_->set_editable(false);
  std::ostringstream out;
  pad_->write_xml(out);

  slider_2d back("", invalid_id, {}, {}, {1, 1});
  std::istringstream in(out.str() + "<after>");
  ulra::test::report_capture capture;
  back.read_xml(in);
  EXPECT_TRUE(capture.asserts().empty());
  EXPECT_EQ(back.value(), pad_->value());
  EXPECT_EQ(back.get_min(), pad_->get_min());
  EXPECT_EQ(back.get_max(), pad_->get_max());
  EXPECT_EQ(back.get_mouse_precision(), 0.7);
  EXPECT_EQ(back.get_precision(), 4);
  EXPECT_EQ(back.get_edit_precision(), 3);
  EXPECT_FALSE(back.get_show_value());
  EXPECT_FALSE(back.is_editable());
  EXPECT_EQ(back.get_label(), "Pos");
  EXPECT_EQ(back.get_value_text(), "0.3333 0.1000");
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "<after>");
  std::ostringstream again;
  back.write_xml(again);
  EXPECT_EQ(again.str(), out.str());

  const slider_2d copy(*pad_);
  EXPECT_EQ(copy.value(), pad_->value());
  EXPECT_FALSE(copy.is_editing());
}

TEST_F(slider_2d_test, hostile_state_is_reported_and_never_stored) {
  struct hostile_case {
    const char* name;
    std::string text;
    point_2d value;
    std::int32_t precision;
    bool reported;
  };
  const hostile_case cases[] = {
      {"not a number", "<slider_2d> <value> nan 3 </value> </slider_2d>", {50, 25}, 2, true},
      {"one number", "<slider_2d> <value> 3 </value> </slider_2d>", {50, 25}, 2, true},
      {"huge precision", "<slider_2d> <slider_precision> 99999 </slider_precision> </slider_2d>", {50, 25}, 2, true},
      {"missing inner end", "<slider_2d> <value> 1 2 <editable> 1 </editable> </slider_2d>", {1, 2}, 2, true},
      {"truncated", "<slider_2d> <value> 4 5 </value> <slider_pre", {4, 5}, 2, true},
      {"unknown tags skipped", "<slider_2d> <colour> 1 </colour> <value> 6 7 </value> </slider_2d>", {6, 7}, 2, false},
  };
  for (const hostile_case& c : cases) {
    slider_2d pad("", 1, {50, 25}, {0, 0}, {100, 50});
    std::istringstream in(c.text);
    ulra::test::report_capture capture;
    pad.read_xml(in);
    EXPECT_EQ(pad.value(), c.value) << c.name;
    EXPECT_EQ(pad.get_precision(), c.precision) << c.name;
    EXPECT_EQ(!capture.asserts().empty(), c.reported) << c.name;
  }
  // Another control's element is left in the stream untouched.
  slider other("Level", 3, 0.5, 0.0, 1.0);
  std::ostringstream foreign;
  other.write_xml(foreign);
  std::istringstream in(foreign.str());
  slider_2d pad("", 1, {50, 25}, {0, 0}, {100, 50});
  pad.read_xml(in);
  EXPECT_EQ(pad.value(), (point_2d{50, 25}));
  std::string first;
  in >> first;
  EXPECT_EQ(first, "<slider>");
}

// A saved panel brings both kinds back without the application's loader.
TEST_F(slider_2d_test, a_panel_reads_pads_and_timecode_bars_back) {
  test_container panel("panel", 1);
  panel.add_item(new slider_2d("Beam", 2, {0.25, 0.75}, {0, 0}, {1, 1}));
  panel.add_item(new slider_ltc("Cue", 3, 1234, 0, 5000));
  std::ostringstream out;
  panel.write_xml(out);
  test_container back("", 1);
  std::istringstream in(out.str());
  ulra::test::report_capture capture;
  back.read_xml(in);
  EXPECT_TRUE(capture.asserts().empty());
  ASSERT_EQ(back.get_items().size(), 2u);
  auto* pad = dynamic_cast<slider_2d*>(back.get_items()[0]);
  auto* bar = dynamic_cast<slider_ltc*>(back.get_items()[1]);
  ASSERT_NE(pad, nullptr);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(pad->value(), (point_2d{0.25, 0.75}));
  EXPECT_EQ(bar->value(), 1234);
  EXPECT_EQ(bar->get_id(), 3);
}

}  // namespace
}  // namespace ulra::tolvi::test
