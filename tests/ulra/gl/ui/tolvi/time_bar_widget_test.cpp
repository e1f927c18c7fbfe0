#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"
#include "ulra/gl/ui/tolvi/time_bar_widget.h"
#include "ulra/gl/ui/tolvi/widget.h"

namespace ulra::tolvi::test {
namespace {

// Times at the default rate of 30 frames per second.
timing::time minutes(double m) { return timing::time(m * 60'000'000.0); }
timing::time frames(std::int64_t n) {
  timing::time t;
  t.from_frames(n);
  return t;
}

class TimeBarWidgetTest : public tolvi_test {
 protected:
  void SetUp() override {
    tolvi_test::SetUp();
    previous_rate_ = timing::set_default_frame_rate(30000);
    root()->set_event_callback([this](const event& e) { events_.push_back(e); });
  }
  void TearDown() override {
    timing::set_default_frame_rate(previous_rate_);
    tolvi_test::TearDown();
  }
  std::vector<event> delivered() {
    root()->process_events();
    std::vector<event> got;
    got.swap(events_);
    return got;
  }
  static mouse_event pointer(pointer_code code, ivec2 press, ivec2 now, ivec2 local = {}) {
    mouse_event e;
    e.pointer_state = static_cast<std::int32_t>(code);
    e.pointer_button = 0;
    e.press_position = press;
    e.mouse_position = now;
    e.local_position = local;
    return e;
  }
  static std::string written(const item& it) {
    std::ostringstream out;
    it.write_xml(out);
    return out.str();
  }

  std::vector<event> events_;
  std::int64_t previous_rate_ = 0;
};

TEST_F(TimeBarWidgetTest, TheDivisionIsARoundTimecodeNearTheWantedSpacing) {
  struct division_case {
    timing::time range;
    std::int32_t width;
    std::int32_t min_interval;
    std::int64_t step;
    double pixels;
  };
  const division_case cases[] = {
      {minutes(60), 1600, 80, 6 * 1800, 160.0},   // 6 minutes, rounded with unit 2
      {minutes(10), 1000, 80, 1800, 100.0},       // 1:36 rounds to one minute
      {minutes(10), 10000, 80, 240, 10000.0 * 240 / 18000},  // 9 s 18 f rounds to 8 s
      {frames(10), 1000, 80, 4, 400.0},           // never below 4 frames
      {frames(1000), 1000, 80, 120, 120.0},       // 160 frames: 5 s 10 f, 4 s
      {minutes(60), 1600, 200, 2 * 6 * 1800, 320.0},  // under the minimum: doubled once
      {minutes(600), 1000, 80, 108000, 100.0},    // 1 h 36 m: whole hours
  };
  for (const division_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.range.to_frames()) + " frames on " + std::to_string(c.width));
    time_bar_widget bar(3);
    bar.set_max_time_frame(c.range);
    bar.set_min_division_interval(c.min_interval);
    const time_bar_widget::division d = bar.compute_division(c.width);
    EXPECT_EQ(d.frames, c.step);
    EXPECT_DOUBLE_EQ(d.pixels, c.pixels);
  }
  // No range or no width: nothing to divide, nothing drawn.
  time_bar_widget empty(3);
  EXPECT_EQ(empty.compute_division(1000).frames, 0);
  EXPECT_TRUE(empty.visible_ticks().empty());
  empty.set_max_time_frame(minutes(1));
  EXPECT_EQ(empty.compute_division(0).frames, 0);
}

TEST_F(TimeBarWidgetTest, OnlyTheTicksInsideTheParentsViewAreLabelled) {
  time_bar_widget alone(3);
  alone.set_size(1000, 30);
  alone.set_max_time_frame(minutes(10));
  const std::vector<time_bar_widget::tick> all = alone.visible_ticks();
  // Every 100 pixels, up to one interval past the right end.
  ASSERT_EQ(all.size(), 12u);
  EXPECT_EQ(all[0].text, "00:00:00:00");
  EXPECT_EQ(all[3].text, "00:03:00:00");
  EXPECT_DOUBLE_EQ(all[3].offset, 300.0);

  // A 10000-pixel bar scrolled 2000 pixels left in a 300-pixel view.
  widget view("view", 1, true, false, false);
  view.set_auto_size(false);
  view.set_size(300, 60);
  auto* bar = new time_bar_widget(3);
  bar->set_placement(0);
  view.add_item(bar);
  bar->set_size(10000, 30);
  bar->set_max_time_frame(minutes(10));
  bar->set_position(-2000, 0);
  const std::vector<time_bar_widget::tick> shown = bar->visible_ticks();
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown.front().frame, 14 * 240);
  EXPECT_EQ(shown.front().text, "00:01:52:00");
  EXPECT_NEAR(shown.back().offset, 18 * 10000.0 * 240 / 18000, 1e-6);

  // Settings that would put a label on every pixel of a huge bar are bounded.
  alone.set_size(4'000'000, 30);
  alone.set_division_interval(1);
  alone.set_min_division_interval(0);
  alone.set_max_time_frame(timing::time(1e15));
  EXPECT_EQ(alone.visible_ticks().size(), static_cast<std::size_t>(time_bar_widget::max_labels_per_frame));
  ulra::test::report_capture reports;
  alone.set_division_interval(0);
  alone.set_min_division_interval(-5);
  EXPECT_EQ(reports.asserts().size(), 2u);
  EXPECT_EQ(alone.get_division_interval(), 1);
}

TEST_F(TimeBarWidgetTest, DraggingAndDoubleClickingMoveThePlayheadWithinTheRange) {
  time_bar_widget bar(3);
  bar.set_size(1000, 30);
  bar.set_max_time_frame(minutes(10));  // 18 frames per pixel
  bar.set_current_time(frames(900));

  mouse_event stray = pointer(pointer_code::drag, {100, 5}, {150, 5});
  EXPECT_FALSE(bar.on_mouse(stray));  // not pressed
  EXPECT_EQ(bar.get_current_time().to_frames(), 900);

  mouse_event press = pointer(pointer_code::press, {100, 5}, {100, 5});
  ASSERT_TRUE(bar.on_mouse(press));
  EXPECT_TRUE(bar.is_pressed());
  struct step {
    std::int32_t screen_x;
    std::int64_t frame;
  };
  // From the pressed frame, whatever the pointer's place on the bar.
  const step steps[] = {{200, 900 + 1800}, {50, 0}, {99, 882}, {5000, 18000}};
  for (const step& s : steps) {
    mouse_event drag = pointer(pointer_code::drag, {100, 5}, {s.screen_x, 5});
    EXPECT_TRUE(bar.on_mouse(drag));
    EXPECT_EQ(bar.get_current_time().to_frames(), s.frame) << s.screen_x;
  }
  mouse_event release = pointer(pointer_code::release, {100, 5}, {5000, 5});
  EXPECT_TRUE(bar.on_mouse(release));
  EXPECT_FALSE(bar.is_pressed());
  std::vector<event> got = delivered();
  ASSERT_EQ(got.size(), 5u);
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].type, 34);
    EXPECT_EQ(got[i].id, 3);
    EXPECT_EQ(got[i].event_type, 12);
    EXPECT_EQ(got[i].need_remote_update, i == 4);
  }
  EXPECT_EQ(got[0].d_value, 2700.0);
  EXPECT_EQ(got[4].d_value, 18000.0);

  mouse_event twice = pointer(pointer_code::double_click, {250, 5}, {250, 5}, {250, 5});
  EXPECT_TRUE(bar.on_mouse(twice));
  EXPECT_EQ(bar.get_current_time().to_frames(), 4500);
  EXPECT_TRUE(bar.is_pressed());
  got = delivered();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].need_remote_update);
  EXPECT_EQ(got[0].d_value, 4500.0);
  mouse_event hover = pointer(pointer_code::hover, {}, {10, 5});
  EXPECT_FALSE(bar.on_mouse(hover));

  // A replayed event for this bar sets the time and raises nothing.
  event replay;
  replay.id = 3;
  replay.type = 34;
  replay.event_type = 12;
  replay.d_value = 600.0;
  bar.apply_event(replay);
  EXPECT_EQ(bar.get_current_time().to_frames(), 600);
  replay.id = 4;
  replay.d_value = 7.0;
  bar.apply_event(replay);
  EXPECT_EQ(bar.get_current_time().to_frames(), 600);
  ulra::test::report_capture reports;
  replay.id = 3;
  replay.d_value = std::numeric_limits<double>::quiet_NaN();
  bar.apply_event(replay);
  EXPECT_EQ(reports.asserts().size(), 1u);
  EXPECT_EQ(bar.get_current_time().to_frames(), 600);
  EXPECT_TRUE(delivered().empty());
}

TEST_F(TimeBarWidgetTest, TheReferenceCaptionFadesOverTenDrawnFrames) {
  time_bar_widget bar(3);
  bar.set_show_reference_time(true);
  for (int i = 0; i < 5; ++i) bar.advance_reference_fade();
  EXPECT_NEAR(bar.get_reference_time_alpha(), 0.5f, 1e-6f);
  for (int i = 0; i < 10; ++i) bar.advance_reference_fade();
  EXPECT_EQ(bar.get_reference_time_alpha(), 1.0f);
  bar.set_show_reference_time(false);
  for (int i = 0; i < 9; ++i) bar.advance_reference_fade();
  EXPECT_GT(bar.get_reference_time_alpha(), 0.0f);
  bar.advance_reference_fade();
  EXPECT_EQ(bar.get_reference_time_alpha(), 0.0f);
}

TEST_F(TimeBarWidgetTest, StateRoundTripsAndIsFoundInsideAPanel) {
  time_bar_widget bar(3);
  bar.set_current_time(timing::time(1.5));
  bar.set_reference_time(minutes(2.25));
  bar.set_max_time_frame(timing::time(1.0 / 3.0 * 1e9));
  bar.set_division_interval(120);
  bar.set_min_division_interval(60);
  bar.set_show_reference_time(true);
  for (int i = 0; i < 3; ++i) bar.advance_reference_fade();
  const std::string text = written(bar);
  EXPECT_NE(text.find("<current_time> <time>\n<usec> 1.5 </usec>\n</time>\n </current_time> "), std::string::npos);
  EXPECT_NE(text.find("<division_interval> 120 </division_interval> "), std::string::npos);
  EXPECT_NE(text.find("<reference_time_alpha> 0.3 </reference_time_alpha> "), std::string::npos);

  ulra::test::report_capture reports;
  time_bar_widget back(invalid_id);
  std::istringstream in(text + "<next>");
  back.read_xml(in);
  EXPECT_TRUE(reports.asserts().empty());
  EXPECT_EQ(back.get_id(), 3);
  EXPECT_EQ(back.get_current_time().microseconds(), 1.5);
  EXPECT_EQ(back.get_max_time_frame().microseconds(), 1.0 / 3.0 * 1e9);
  EXPECT_EQ(back.get_reference_time().microseconds(), minutes(2.25).microseconds());
  EXPECT_EQ(back.get_division_interval(), 120);
  EXPECT_EQ(back.get_min_division_interval(), 60);
  EXPECT_TRUE(back.get_show_reference_time());
  EXPECT_EQ(back.get_reference_time_alpha(), bar.get_reference_time_alpha());
  EXPECT_EQ(written(back), text);
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "<next>");

  // Another element is left where it was for the next reader.
  std::istringstream other("<label> x </label>");
  back.read_xml(other);
  other >> rest;
  EXPECT_EQ(rest, "<label>");

  // A panel's reader makes the bar from its element.
  widget panel("panel", 1, true, false, false);
  panel.add_item(new time_bar_widget(8));
  static_cast<time_bar_widget*>(panel.get_item(0))->set_current_time(frames(75));
  const std::string saved = written(panel);
  widget loaded("", invalid_id, true, false, false);
  std::istringstream panel_in(saved);
  loaded.read_xml(panel_in);
  auto* found = dynamic_cast<time_bar_widget*>(loaded.find_item(8, 34));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->get_current_time().to_frames(), 75);
  EXPECT_TRUE(reports.asserts().empty());
}

TEST_F(TimeBarWidgetTest, HostileElementsAreReportedAndKeepTheValuesHeld) {
  struct hostile_case {
    const char* text;
    const char* expression;  // the first report
  };
  const hostile_case cases[] = {
      {"<time_bar_widget> <division_interval> 0 </division_interval> </time_bar_widget>",
       "<division_interval> within pixel limits"},
      {"<time_bar_widget> <min_division_interval> 99999999999 </min_division_interval> </time_bar_widget>", ""},
      {"<time_bar_widget> <reference_time_alpha> 7 </reference_time_alpha> </time_bar_widget>",
       "<reference_time_alpha> within 0 and 1"},
      {"<time_bar_widget> <current_time> 12 </current_time> </time_bar_widget>", "<time> element"},
      {"<time_bar_widget> <max_time_frame> <time> <usec> 5 </usec> </time> </max_time </time_bar_widget>",
       "token == \"</max_time_frame>\""},
      {"<time_bar_widget> <current_time> <time> <usec> 1e400 </usec> </time> </current_time> </time_bar_widget>",
       ""},
      {"<time_bar_widget> <time_bar_item> <label> </time_bar_item>", ""},
      {"<time_bar_widget> <show_reference_time> 1", "token == \"</show_reference_time>\""},
  };
  for (const hostile_case& c : cases) {
    SCOPED_TRACE(c.text);
    ulra::test::report_capture reports;
    time_bar_widget bar(3);
    bar.set_current_time(frames(30));
    std::istringstream in(c.text);
    bar.read_xml(in);
    ASSERT_FALSE(reports.asserts().empty());
    if (*c.expression) {
      EXPECT_EQ(reports.asserts()[0].expression, c.expression);
    }
    EXPECT_EQ(bar.get_current_time().to_frames(), 30);
    EXPECT_EQ(bar.get_division_interval(), 160);
    EXPECT_EQ(bar.get_min_division_interval(), 80);
    EXPECT_EQ(bar.get_reference_time_alpha(), 0.0f);
    EXPECT_TRUE(std::isfinite(bar.get_max_time_frame().microseconds()));
  }
}

}  // namespace
}  // namespace ulra::tolvi::test
