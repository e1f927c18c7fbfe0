#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "support/scoped_setting.h"
#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"
#include "ulra/gl/ui/tolvi/slider_ltc.h"
#include "ulra/timing/time.h"
#include "ulra/undo_manager.h"

namespace ulra::tolvi::test {
namespace {

// A 200-pixel bar over frames 0 to 1000 at value 500: five frames a pixel,
// at the default 30 frames per second unless a test sets another rate.
class slider_ltc_test : public tolvi_test {
 protected:
  void SetUp() override {
    tolvi_test::SetUp();
    undo_manager::instance()->clear();
    bar_ = std::make_unique<slider_ltc>("", 7, 500, 0, 1000);
    bar_->set_size(200, 20);
  }
  void TearDown() override {
    bar_.reset();
    undo_manager::instance()->clear();
    tolvi_test::TearDown();
  }

  static mouse_event pointer(pointer_code code, std::int32_t x, bool ctrl = false, bool shift = false) {
    mouse_event e;
    e.pointer_state = static_cast<std::int32_t>(code);
    e.pointer_button = 0;
    e.press_position = {10, 5};
    e.press_local = {10, 5};
    e.mouse_position = {x, 5};
    e.local_position = {x, 5};
    e.ctrl_down = ctrl;
    e.shift_down = shift;
    return e;
  }
  bool send(mouse_event e) { return bar_->on_mouse(e); }
  void type(slider_ltc& bar, const std::string& text) {
    bar.open_value_editor();
    event e(21, invalid_id);
    e.set_kind(event_kind::text_validated);
    e.s_value = text;
    bar.on_editor_event(e);
  }
  std::vector<event> take_events() {
    std::vector<event> events = root()->queued_events();
    root()->process_events();
    return events;
  }

  std::unique_ptr<slider_ltc> bar_;
  ulra::test::scoped_restore rate_back{[previous = timing::set_default_frame_rate(0)] {
    timing::set_default_frame_rate(previous);
  }};
};

TEST_F(slider_ltc_test, construction_corrects_the_range_and_shows_a_timecode) {
  struct built_case {
    double frames, first, last;
    std::int64_t rate;
    double min, max;
    const char* text;
  };
  const built_case cases[] = {
      {3599.7, 0, 10000, 0, 0, 10000, "00:01:59:29"},  {12, -5, -10, 0, 0, 0, "00:00:00:12"},
      {108000, 10, 5, 0, 10, 10, "01:00:00:00"},       {-30, 0, 100, 0, 0, 100, "-00:00:01:00"},
      {3600, 0, 100, 25000, 0, 100, "00:02:24:00"},    {3600, 0, 100, 29970, 0, 100, "00:02:00:00"},
  };
  for (const built_case& c : cases) {
    timing::set_default_frame_rate(c.rate);
    const slider_ltc bar("", 1, c.frames, c.first, c.last);
    EXPECT_EQ(bar.get_type(), 5);
    EXPECT_EQ(bar.value(), c.frames);
    EXPECT_EQ(bar.get_min(), c.min);
    EXPECT_EQ(bar.get_max(), c.max);
    EXPECT_EQ(bar.get_value_text(), c.text) << c.frames << " at " << c.rate;
    EXPECT_EQ(bar.get_size(), (ivec2{120, 20}));
  }
  // A count far past any show is shown at the largest count that converts.
  timing::set_default_frame_rate(0);
  const slider_ltc far("", 1, 1e300, 0, 100);
  EXPECT_EQ(far.get_value_text().rfind("83333333:", 0), 0u) << far.get_value_text();
}

TEST_F(slider_ltc_test, set_value_set_time_and_bounds) {
  bar_->set_value(2000);
  EXPECT_EQ(bar_->value(), 1000);
  bar_->set_value(2000, true);
  EXPECT_EQ(bar_->get_value_text(), "00:01:06:20");
  timing::time at_25(0.0);
  at_25.set_frame_rate(25000);
  at_25.from_frames(50);  // counted at the time's own rate
  bar_->set_time(at_25);
  EXPECT_EQ(bar_->value(), 50);
  bar_->set_min(-3);
  EXPECT_EQ(bar_->get_min(), 0);
  bar_->set_max(-3);
  EXPECT_EQ(bar_->get_max(), 0);
  EXPECT_EQ(bar_->value(), 50);  // bounds neither clamp nor reformat
  ulra::test::report_capture capture;
  bar_->set_value(std::numeric_limits<double>::infinity(), true);
  EXPECT_EQ(bar_->value(), 50);
  EXPECT_EQ(capture.asserts().size(), 1u);
  EXPECT_TRUE(take_events().empty());
}

TEST_F(slider_ltc_test, drag_steps_are_clamped_and_shift_is_ten_times_slower) {
  struct drag_case {
    const char* name;
    std::int32_t dx;
    bool ctrl, shift;
    double expected;
  };
  const drag_case cases[] = {
      {"plain", 20, false, false, 600}, {"shift", 20, false, true, 510},  {"ctrl has no effect", 20, true, false, 600},
      {"back", -30, false, false, 350}, {"clamped", 400, true, false, 1000}, {"clamped low", -400, false, false, 0},
  };
  for (const drag_case& c : cases) {
    bar_->set_value(500);
    ASSERT_TRUE(send(pointer(pointer_code::press, 10)));
    ASSERT_TRUE(send(pointer(pointer_code::drag, 10 + c.dx, c.ctrl, c.shift)));
    ASSERT_TRUE(send(pointer(pointer_code::release, 10 + c.dx, c.ctrl, c.shift)));
    EXPECT_NEAR(bar_->value(), c.expected, 1e-9) << c.name;
    take_events();
  }
}

TEST_F(slider_ltc_test, a_gesture_marks_its_events_and_undo_replays_the_count) {
  bar_->set_undoable(true);
  send(pointer(pointer_code::press, 10));
  send(pointer(pointer_code::drag, 10));  // no motion: nothing
  send(pointer(pointer_code::drag, 11));
  send(pointer(pointer_code::drag, 11));
  send(pointer(pointer_code::release, 11));
  std::vector<event> events = take_events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_TRUE(events[0].b_value);
  EXPECT_FALSE(events[1].b_value);
  EXPECT_FALSE(events[2].b_value);
  EXPECT_TRUE(events[2].need_remote_update);
  EXPECT_EQ(events[2].type, 5);
  EXPECT_EQ(events[2].d_value, 510);
  ASSERT_TRUE(events[2].is_undoable());
  EXPECT_EQ(events[2].undo_event->d_value, 500);
  EXPECT_EQ(undo_manager::instance()->undo_stack().size(), 1u);

  auto* panel = new test_container("panel", 1);
  auto* owned = new slider_ltc("", 7, 510, 0, 1000);
  panel->add_item(owned);
  root()->add_container(panel);
  undo_manager::instance()->undo();
  EXPECT_EQ(owned->value(), 500);
  EXPECT_EQ(owned->get_value_text(), "00:00:16:20");
  // Replayed counts are not clamped.
  event replay(5, 7);
  replay.set_kind(event_kind::value_changed);
  replay.d_value = 5000;
  owned->apply_event(replay);
  EXPECT_EQ(owned->value(), 5000);
  // A press on the right button is not consumed; no Ctrl+Alt reset.
  mouse_event right = pointer(pointer_code::press, 10);
  right.pointer_button = 1;
  EXPECT_FALSE(bar_->on_mouse(right));
  mouse_event reset = pointer(pointer_code::press, 10, true);
  reset.alt_down = true;
  bar_->on_mouse(reset);
  EXPECT_EQ(bar_->value(), 510);
  send(pointer(pointer_code::release, 10));
  take_events();
}

TEST_F(slider_ltc_test, typed_timecodes_at_the_show_rate) {
  struct typed_case {
    std::int64_t rate;
    const char* text;
    bool clamp_typed;
    double expected;
    bool changed;
  };
  const typed_case cases[] = {
      {25000, "00:00:10:00", false, 250, true},   {29970, "00:00:10:00", false, 300, true},
      {25000, "00:01:00:00", false, 1500, true},  {25000, "00:01:00:00", true, 1000, true},
      {25000, "+00:00:01:00", false, 525, true},  {25000, "", false, 500, false},
      {25000, "00:00:20:00", false, 500, false},
  };
  for (const typed_case& c : cases) {
    timing::set_default_frame_rate(c.rate);
    bar_->set_value(500);
    bar_->set_allow_typed_out_of_range(!c.clamp_typed);
    type(*bar_, c.text);
    EXPECT_EQ(bar_->value(), c.expected) << c.text << " at " << c.rate;
    EXPECT_FALSE(bar_->is_editing());
    EXPECT_EQ(root()->get_pop_up(), nullptr);
    const std::vector<event> events = take_events();
    ASSERT_EQ(events.size(), 1u) << c.text;  // even an empty text is answered
    EXPECT_TRUE(events[0].need_remote_update);
    EXPECT_EQ(events[0].b_value, c.changed) << c.text;
  }
  // A count typed past the last frame fills the whole bar.
  timing::set_default_frame_rate(25000);
  bar_->set_allow_typed_out_of_range(true);
  type(*bar_, "00:10:00:00");
  EXPECT_EQ(bar_->value(), 15000);
  EXPECT_EQ(bar_->build_geometry(0, 0), 198);
  bar_->set_value(250);
  EXPECT_EQ(bar_->build_geometry(0, 0), 49);
  take_events();
}

// F2 opens a timecode label across the bar; Enter commits what it typed.
TEST_F(slider_ltc_test, the_editor_takes_a_typed_timecode_through_the_label) {
  timing::set_default_frame_rate(25000);
  bar_->set_value(0);
  bar_->set_value(500);  // shown at the new rate
  bar_->set_undoable(true);
  modifiers.alt = true;
  bar_->on_key(0x71, 1);
  EXPECT_FALSE(bar_->is_editing());
  modifiers.alt = false;
  EXPECT_FALSE(bar_->on_key(0x71, 1));
  ASSERT_TRUE(bar_->is_editing());
  auto* editor = dynamic_cast<label*>(root()->get_focus());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->get_text_mode(), text_mode::timecode);
  EXPECT_EQ(editor->get_label(), "00:00:20:00");
  EXPECT_GE(root()->get_pop_up()->get_width(), 200);
  {
    ulra::test::report_capture capture;
    bar_->open_value_editor();
    EXPECT_EQ(capture.expressions(), std::vector<std::string>{"edit_enable_ == false && value_editor_w_ == 0"});
  }
  editor = dynamic_cast<label*>(root()->get_focus());
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->insert_text("1:02:03"));
  std::vector<event> events;
  root()->set_event_callback([&events](const event& e) {
    if (e.id == 7) events.push_back(e);
  });
  editor->on_key(13, 1);
  root()->process_events();
  EXPECT_EQ(bar_->value(), 62 * 25 + 3);
  EXPECT_EQ(bar_->get_value_text(), "00:01:02:03");
  EXPECT_FALSE(bar_->is_editing());
  EXPECT_EQ(root()->get_focus(), bar_.get());
  ASSERT_FALSE(events.empty());
  EXPECT_TRUE(events.back().is_undoable());
  EXPECT_EQ(events.back().undo_event->d_value, 500);

  bar_->open_value_editor();
  event dismissed(39, invalid_id);
  dismissed.set_kind(event_kind::cancelled);
  events.clear();
  bar_->on_editor_event(dismissed);
  root()->process_events();
  EXPECT_FALSE(bar_->is_editing());
  EXPECT_TRUE(events.empty());
  bar_->open_value_editor();
  bar_.reset();
  EXPECT_EQ(root()->get_pop_up(), nullptr);
  root()->process_events();
}

TEST_F(slider_ltc_test, state_round_trips_and_hostile_state_is_reported) {
  bar_->set_value(1.0 / 3.0 + 77, true);
  bar_->set_min(0.1);
  bar_->set_max(123456.75);
  bar_->set_show_value(false);
  bar_->set_editable(false);
  std::ostringstream out;
  bar_->write_xml(out);
  slider_ltc back("x", invalid_id, 0, 0, 0);
  {
    std::istringstream in(out.str());
    ulra::test::report_capture capture;
    back.read_xml(in);
    EXPECT_TRUE(capture.asserts().empty());
  }
  EXPECT_EQ(back.value(), bar_->value());
  EXPECT_EQ(back.get_min(), 0.1);
  EXPECT_EQ(back.get_max(), 123456.75);
  EXPECT_FALSE(back.get_show_value());
  EXPECT_FALSE(back.is_editable());
  EXPECT_EQ(back.get_value_text(), "00:00:02:17");
  std::ostringstream again;
  back.write_xml(again);
  EXPECT_EQ(again.str(), out.str());

  struct hostile_case {
    const char* name;
    const char* text;
    double value;
    bool reported;
  };
  const hostile_case cases[] = {
      {"not finite", "<slider_ltc> <value> 1e999 </value> </slider_ltc>", 500, true},
      {"missing end", "<slider_ltc> <value> 7 <editable> 0 </editable> </slider_ltc>", 7, true},
      {"truncated", "<slider_ltc> <value> 8 </value>", 8, true},
      {"huge count shown", "<slider_ltc> <value> 1e300 </value> </slider_ltc>", 1e300, false},
      {"unknown skipped", "<slider_ltc> <zoom> 4 </zoom> <value> 9 </value> </slider_ltc>", 9, false},
      {"another element", "<slider_2d> <value> 1 2 </value> </slider_2d>", 500, false},
  };
  for (const hostile_case& c : cases) {
    slider_ltc bar("", 1, 500, 0, 1000);
    std::istringstream in(c.text);
    ulra::test::report_capture capture;
    bar.read_xml(in);
    EXPECT_EQ(bar.value(), c.value) << c.name;
    EXPECT_EQ(!capture.asserts().empty(), c.reported) << c.name;
    EXPECT_FALSE(bar.get_value_text().empty());
  }
  // A reversed range read from a file still drags without fault.
  slider_ltc reversed("", 1, 5, 0, 0);
  std::istringstream in("<slider_ltc> <min_value> 100 </min_value> <max_value> 10 </max_value> </slider_ltc>");
  reversed.read_xml(in);
  reversed.set_size(100, 20);
  mouse_event e = pointer(pointer_code::press, 10);
  reversed.on_mouse(e);
  e = pointer(pointer_code::drag, 30);
  reversed.on_mouse(e);
  e = pointer(pointer_code::release, 30);
  reversed.on_mouse(e);
  EXPECT_EQ(reversed.value(), 10);
  take_events();
}

}  // namespace
}  // namespace ulra::tolvi::test
