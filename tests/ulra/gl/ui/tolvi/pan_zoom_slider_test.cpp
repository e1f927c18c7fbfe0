#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/pan_zoom_slider.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"
#include "ulra/gl/ui/tolvi/slider.h"
#include "ulra/gl/ui/tolvi/widget.h"

namespace ulra::tolvi::test {
namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// 212 pixels wide with 6-pixel knobs: a 200-pixel track over [0, 1], so a
// value v lies at 6 + 200 v. The window [0.25, 0.5] spans pixels 56 to 106.
class PanZoomSliderTest : public tolvi_test {
 protected:
  void SetUp() override {
    tolvi_test::SetUp();
    s_ = std::make_unique<pan_zoom_slider>(7, 0.25, 0.5, 0.0, 1.0);
    s_->set_size(212, 10);
  }
  void TearDown() override {
    s_.reset();
    tolvi_test::TearDown();
  }

  static mouse_event pointer(pointer_code code, std::int32_t x, std::int32_t press_x, bool shift = false) {
    mouse_event e;
    e.pointer_state = static_cast<std::int32_t>(code);
    e.press_position = {press_x, 5};
    e.press_local = {press_x, 5};
    e.mouse_position = {x, 5};
    e.local_position = {x, 5};
    e.shift_down = shift;
    return e;
  }
  bool send(pointer_code code, std::int32_t x, std::int32_t press_x = 0, bool shift = false) {
    mouse_event e = pointer(code, x, press_x, shift);
    return s_->on_mouse(e);
  }
  // Press at `from`, one drag step to `to`, release.
  void drag(std::int32_t from, std::int32_t to, bool shift = false) {
    send(pointer_code::press, from, from);
    send(pointer_code::drag, to, from, shift);
    send(pointer_code::release, to, from);
  }
  std::vector<event> take_events() {
    std::vector<event> events = root()->queued_events();
    root()->process_events();
    return events;
  }
  void expect_window(double low, double high) const {
    EXPECT_NEAR(s_->get_low(), low, 1e-12);
    EXPECT_NEAR(s_->get_high(), high, 1e-12);
  }

  std::unique_ptr<pan_zoom_slider> s_;
};

TEST_F(PanZoomSliderTest, construction) {
  pan_zoom_slider s(3, 10.0, 20.0, 0.0, 100.0);
  EXPECT_EQ(s.get_type(), 7);
  EXPECT_EQ(s.get_label(), "");
  EXPECT_EQ(s.get_size(), (ivec2{120, 10}));
  EXPECT_EQ(s.get_knob_size(), 6);
  EXPECT_EQ(s.get_hovered_region(), -1);
  EXPECT_EQ(s.get_low(), 10.0);
  EXPECT_EQ(s.get_max(), 100.0);
  EXPECT_EQ(s_->value_to_pixel(0.25), 56.0);
  pan_zoom_slider empty(4, 0.0, 1.0, 5.0, 5.0);
  EXPECT_EQ(empty.value_to_pixel(5.0), -1.0);
  ulra::test::report_capture capture;
  s.set_knob_size(-1);
  s.set_knob_size(2147483647);
  EXPECT_EQ(s.get_knob_size(), 6);
  EXPECT_EQ(capture.asserts().size(), 2u);
}

TEST_F(PanZoomSliderTest, setters_clamp_and_refuse_a_reversed_window) {
  struct setter_case {
    const char* name;
    void (*apply)(pan_zoom_slider&);
    double low, high;
    bool reported;
  };
  const setter_case cases[] = {
      {"range clamped", [](pan_zoom_slider& s) { s.set_range(-1.0, 2.0); }, 0.0, 1.0, false},
      {"range reversed", [](pan_zoom_slider& s) { s.set_range(0.6, 0.4); }, 0.25, 0.5, true},
      {"range NaN", [](pan_zoom_slider& s) { s.set_range(nan_value, 0.4); }, 0.25, 0.5, true},
      {"low", [](pan_zoom_slider& s) { s.set_low(0.1); }, 0.1, 0.5, false},
      {"low past high", [](pan_zoom_slider& s) { s.set_low(0.5); }, 0.25, 0.5, true},
      {"high clamped", [](pan_zoom_slider& s) { s.set_high(7.0); }, 0.25, 1.0, false},
      {"high below low", [](pan_zoom_slider& s) { s.set_high(0.2); }, 0.25, 0.5, true},
  };
  for (const setter_case& c : cases) {
    SCOPED_TRACE(c.name);
    s_->set_range(0.25, 0.5);
    ulra::test::report_capture capture;
    c.apply(*s_);
    expect_window(c.low, c.high);
    EXPECT_EQ(capture.expressions(),
              c.reported ? std::vector<std::string>{"low_value_ < high_value_"} : std::vector<std::string>{});
  }
  EXPECT_TRUE(take_events().empty());
}

TEST_F(PanZoomSliderTest, markers_are_stored_replaced_and_jumped_to) {
  pan_zoom_marker a(1);
  a.start = 0.7;
  a.end = 0.8;
  s_->set_marker(a);
  a.colour = {1.0, 0.0, 0.0, 1.0};
  s_->set_marker(a);  // same id: replaced
  EXPECT_EQ(s_->get_markers().size(), 1u);
  EXPECT_EQ(s_->find_marker(1)->colour.r, 1.0);
  s_->set_marker_range(2, 0.1, 0.2);  // unknown: ignored
  s_->set_marker_colour(2, {});
  EXPECT_EQ(s_->find_marker(2), nullptr);
  EXPECT_EQ(pan_zoom_marker(5).colour, (rgba{0.0, 0.0, 0.0, 1.0}));

  s_->scroll_to_marker(1, 0.2);  // 0.7 at a fifth of the 0.25 width
  expect_window(0.65, 0.9);
  s_->set_marker_range(1, 0.98, 0.99);
  s_->scroll_to_marker(1, 0.2);  // stops at the maximum, width kept
  expect_window(0.75, 1.0);
  s_->scroll_to_marker(9, 0.2);
  expect_window(0.75, 1.0);
  s_->clear_markers();
  EXPECT_TRUE(s_->get_markers().empty());
}

TEST_F(PanZoomSliderTest, hover_regions_by_position) {
  struct hover_case {
    std::int32_t x;
    bool fixed;
    std::int32_t region;
  };
  const hover_case cases[] = {
      {20, false, 0}, {51, false, 2}, {56, false, 2}, {57, false, 1},  {105, false, 1},
      {106, false, 3}, {111, false, 3}, {112, false, 0}, {53, true, 1}, {108, true, 1},
  };
  for (const hover_case& c : cases) {
    s_->set_fixed_zoom(c.fixed);
    root()->on_mouse_move(c.x, 5);  // the slider lies at the origin
    s_->on_mouse_enter();
    EXPECT_EQ(s_->get_hovered_region(), c.region) << c.x << (c.fixed ? " fixed" : "");
    EXPECT_TRUE(s_->is_hovered());
  }
  s_->on_mouse_leave();
  EXPECT_EQ(s_->get_hovered_region(), -1);
}

// 1 pixel is 0.005 of the range.
TEST_F(PanZoomSliderTest, dragging_handles_and_band) {
  struct drag_case {
    const char* name;
    std::int32_t from, to;
    bool shift, fixed;
    double low, high;
  };
  const drag_case cases[] = {
      {"low handle", 54, 44, false, false, 0.2, 0.5},
      {"low handle onto high", 54, 200, false, false, 0.5 - pan_zoom_slider::min_span, 0.5},
      {"high handle", 108, 128, false, false, 0.25, 0.6},
      {"high handle past max", 108, 400, false, false, 0.25, 1.0},
      {"high handle onto low", 108, 0, false, false, 0.25, 0.25 + pan_zoom_slider::min_span},
      {"band", 80, 100, false, false, 0.35, 0.6},
      {"band outside it", 150, 130, false, false, 0.15, 0.4},
      {"band stops at max", 80, 400, false, false, 0.75, 1.0},
      {"band stops at min", 80, -300, false, false, 0.0, 0.25},
      {"shift is a hundredth", 80, 100, true, false, 0.251, 0.501},
      {"fixed zoom: handle grabs nothing", 54, 74, false, true, 0.25, 0.5},
      {"fixed zoom: band moves", 80, 100, false, true, 0.35, 0.6},
  };
  for (const drag_case& c : cases) {
    SCOPED_TRACE(c.name);
    s_->set_range(0.25, 0.5);
    s_->set_fixed_zoom(c.fixed);
    take_events();
    drag(c.from, c.to, c.shift);
    expect_window(c.low, c.high);
    const std::vector<event> events = take_events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_FALSE(events[0].need_remote_update);
    EXPECT_TRUE(events[1].need_remote_update);  // also when nothing moved
    for (const event& e : events) {
      EXPECT_EQ(e.type, 7);
      EXPECT_EQ(e.id, 7);
      EXPECT_EQ(e.kind(), event_kind::value_changed);
      EXPECT_EQ(e.a_data, s_->get_low());
      EXPECT_EQ(e.b_data, s_->get_high());
    }
  }
  // Messages of no gesture are not taken.
  EXPECT_FALSE(send(pointer_code::drag, 90, 80));
  EXPECT_FALSE(send(pointer_code::release, 90, 80));
}

TEST_F(PanZoomSliderTest, an_empty_track_or_range_moves_nothing) {
  s_->set_knob_size(106);  // track of 0 pixels
  drag(150, 170);
  expect_window(0.25, 0.5);
  pan_zoom_slider flat(8, 0.0, 1.0, 3.0, 3.0);
  mouse_event press = pointer(pointer_code::press, 60, 60);
  mouse_event step = pointer(pointer_code::drag, 70, 60);
  flat.on_mouse(press);
  flat.on_mouse(step);
  EXPECT_EQ(flat.get_low(), 0.0);
  EXPECT_EQ(flat.get_high(), 1.0);
  mouse_event release = pointer(pointer_code::release, 70, 60);
  flat.on_mouse(release);
  // A read state with the window outside a reversed range: every gesture
  // stays defined.
  std::istringstream is("<pan_zoom_slider> <low_value> 5 </low_value> <high_value> 6 </high_value> "
                        "<min_value> 2 </min_value> <max_value> 1 </max_value> </pan_zoom_slider>");
  flat.read_xml(is);
  for (pointer_code code : {pointer_code::wheel_forward, pointer_code::wheel_backward, pointer_code::press,
                            pointer_code::drag, pointer_code::release, pointer_code::double_click}) {
    mouse_event e = pointer(code, 70, 60);
    flat.on_mouse(e);
  }
  EXPECT_FALSE(std::isnan(flat.get_low()));
  EXPECT_FALSE(std::isnan(flat.get_high()));
}

TEST_F(PanZoomSliderTest, wheel_zooms_around_the_pointer) {
  // Pointer at pixel 81: value 0.375, the window's centre already.
  EXPECT_TRUE(send(pointer_code::wheel_forward, 81));
  expect_window(0.28125, 0.46875);  // an eighth of the width off each end
  EXPECT_TRUE(send(pointer_code::wheel_backward, 81));
  expect_window(0.24375, 0.50625);  // a fifth of it added to each end
  // Out near the minimum: clamped, then centred on the pointer in range.
  s_->set_range(0.0, 0.5);
  send(pointer_code::wheel_backward, 6);
  expect_window(0.0, 0.6);
  // Zooming in never leaves less than the smallest width.
  s_->set_range(0.5, 0.5 + 1.1 * pan_zoom_slider::min_span);
  send(pointer_code::wheel_forward, 106);
  EXPECT_NEAR(s_->get_high() - s_->get_low(), pan_zoom_slider::min_span, 1e-15);
  const std::vector<event> events = take_events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_TRUE(events.back().need_remote_update);
  // Shift: a tenth of the step.
  s_->set_range(0.25, 0.5);
  send(pointer_code::wheel_forward, 81, 0, true);
  expect_window(0.253125, 0.496875);
  s_->set_wheel_edit(false);
  EXPECT_FALSE(send(pointer_code::wheel_forward, 81));
}

// The step is a share of the window, whatever the range's units.
TEST_F(PanZoomSliderTest, wheel_step_follows_the_window_on_a_wide_range) {
  pan_zoom_slider timeline(9, 1000.0, 2000.0, 0.0, 4000.0);
  timeline.set_size(212, 10);
  mouse_event notch = pointer(pointer_code::wheel_forward, 81, 0);  // 1500
  timeline.on_mouse(notch);
  EXPECT_DOUBLE_EQ(timeline.get_low(), 1125.0);
  EXPECT_DOUBLE_EQ(timeline.get_high(), 1875.0);
}

TEST_F(PanZoomSliderTest, double_click_jumps_to_the_nearest_marker) {
  auto marker = [](std::int32_t id, double start, bool shown) {
    pan_zoom_marker m(id);
    m.start = start;
    m.end = start + 0.01;
    m.shown = shown;
    return m;
  };
  struct jump_case {
    const char* name;
    std::vector<pan_zoom_marker> markers;
    std::int32_t x;
    double low;
  };
  const jump_case cases[] = {
      {"none", {}, 100, 0.25},
      {"nearest", {marker(1, 0.1, true), marker(2, 0.8, true)}, 150, 0.75},
      {"hidden ones count", {marker(1, 0.1, true), marker(2, 0.6, false)}, 150, 0.55},
      {"tie keeps the first id", {marker(3, 0.4, true), marker(4, 0.6, true)}, 106, 0.35},
  };
  for (const jump_case& c : cases) {
    SCOPED_TRACE(c.name);
    s_->clear_markers();
    for (const pan_zoom_marker& m : c.markers) s_->set_marker(m);
    s_->set_range(0.25, 0.5);
    take_events();
    EXPECT_TRUE(send(pointer_code::double_click, c.x));
    expect_window(c.low, c.low + 0.25);
    const std::vector<event> events = take_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event_type, 33);
    EXPECT_TRUE(events[0].need_remote_update);
    EXPECT_EQ(events[0].a_data, s_->get_low());
    EXPECT_EQ(events[0].b_data, s_->get_high());
    EXPECT_EQ(events[0].c_data, 0.0);
    EXPECT_EQ(events[0].d_data, 1.0);
  }
  // A marker farther away than the bar is wide is never chosen.
  s_->clear_markers();
  s_->set_range(0.25, 0.5);
  s_->set_marker(marker(1, 3.0, true));
  send(pointer_code::double_click, 6);
  expect_window(0.25, 0.5);
}

TEST_F(PanZoomSliderTest, replayed_events_set_the_window) {
  event e(7, 7);
  e.set_kind(event_kind::value_changed);
  e.a_data = -0.5;
  e.b_data = 0.3;
  s_->apply_event(e);
  expect_window(0.0, 0.3);
  e.id = 8;  // another item's
  e.a_data = 0.1;
  s_->apply_event(e);
  expect_window(0.0, 0.3);
  e.id = 7;
  e.a_data = 0.4;
  ulra::test::report_capture capture;
  s_->apply_event(e);
  expect_window(0.0, 0.3);
  EXPECT_EQ(capture.expressions(), std::vector<std::string>{"low_value_ < high_value_"});
  pan_zoom_marker m(0);
  m.start = 0.5;
  s_->set_marker(m);
  e.set_kind(event_kind::marker_jumped);
  s_->apply_event(e);
  expect_window(0.44, 0.74);
  EXPECT_TRUE(take_events().empty());
}

TEST_F(PanZoomSliderTest, state_round_trips_through_the_tag_format) {
  pan_zoom_slider original(12, 0.1, 1.0 / 3.0, -0.7, 2.0 / 3.0);
  original.set_knob_size(9);
  original.set_size(300, 14);
  std::ostringstream os;
  original.write_xml(os);
  const std::string text = os.str();
  EXPECT_EQ(text.rfind("<pan_zoom_slider>\n<pan_zoom_slider_item> <item>", 0), 0u) << text;
  EXPECT_NE(text.find(" </pan_zoom_slider_item> <low_value> 0.1 </low_value> <high_value> 0.3333333333333333 "
                      "</high_value> <min_value> -0.7 </min_value> <max_value> 0.6666666666666666 </max_value> "
                      "<knob_size> 9 </knob_size> </pan_zoom_slider>\n"),
            std::string::npos)
      << text;
  ulra::test::report_capture capture;
  pan_zoom_slider copy(0, 0.0, 1.0, 0.0, 1.0);
  std::istringstream is(text + "<next>");
  copy.read_xml(is);
  EXPECT_EQ(copy.get_id(), 12);
  EXPECT_EQ(copy.get_low(), 0.1);
  EXPECT_EQ(copy.get_high(), 1.0 / 3.0);
  EXPECT_EQ(copy.get_min(), -0.7);
  EXPECT_EQ(copy.get_max(), 2.0 / 3.0);
  EXPECT_EQ(copy.get_knob_size(), 9);
  EXPECT_EQ(copy.get_size(), (ivec2{300, 14}));
  std::ostringstream again;
  copy.write_xml(again);
  EXPECT_EQ(again.str(), text);
  std::string next;
  is >> next;
  EXPECT_EQ(next, "<next>");
  EXPECT_TRUE(capture.asserts().empty());
}

TEST_F(PanZoomSliderTest, a_panel_reads_its_pan_zoom_slider_back) {
  widget panel("Timeline", 20, true, false, false);
  panel.add_item(new pan_zoom_slider(21, 2.0, 3.5, 0.0, 10.0));
  std::ostringstream os;
  panel.write_xml(os);
  widget copy("", invalid_id, true, false, false);
  ulra::test::report_capture capture;
  std::istringstream is(os.str());
  copy.read_xml(is);
  EXPECT_TRUE(capture.asserts().empty());
  auto* loaded = dynamic_cast<pan_zoom_slider*>(copy.find_item(21, 7));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->get_low(), 2.0);
  EXPECT_EQ(loaded->get_high(), 3.5);
  EXPECT_EQ(loaded->get_max(), 10.0);
}

TEST_F(PanZoomSliderTest, reading_probes_and_survives_hostile_elements) {
  slider other("Level", 3, 0.5, 0.0, 1.0);
  std::ostringstream other_text;
  other.write_xml(other_text);
  struct hostile_case {
    const char* name;
    std::string text;
    std::vector<std::string> reports;
    double low;
    std::int32_t knob;
  };
  const hostile_case cases[] = {
      {"another widget's element", other_text.str(), {}, 0.25, 6},
      {"NaN", "<pan_zoom_slider> <low_value> nan </low_value> </pan_zoom_slider>", {"std::isfinite(value)"}, 0.25,
       6},
      {"unknown tags", "<pan_zoom_slider> <zoom> 3 </zoom> <low_value> 0.125 </low_value> </pan_zoom_slider>", {},
       0.125, 6},
      {"huge knob", "<pan_zoom_slider> <knob_size> 2000000000 </knob_size> </pan_zoom_slider>",
       {"<knob_size> within pixel limits"}, 0.25, 6},
      {"missing inner end", "<pan_zoom_slider> <low_value> 0.125 </pan_zoom_slider>",
       {"token == \"</low_value>\""}, 0.125, 6},
      {"truncated", "<pan_zoom_slider> <knob_size> 4 </knob_size>", {"token == \"</pan_zoom_slider>\""}, 0.25, 4},
      {"not a number", "<pan_zoom_slider> <low_value> x </low_value> </pan_zoom_slider>", {}, 0.25, 6},
  };
  for (const hostile_case& c : cases) {
    SCOPED_TRACE(c.name);
    pan_zoom_slider s(1, 0.25, 0.5, 0.0, 1.0);
    ulra::test::report_capture capture;
    std::istringstream is(c.text);
    s.read_xml(is);
    EXPECT_EQ(s.get_low(), c.low);
    EXPECT_EQ(s.get_knob_size(), c.knob);
    if (std::string(c.name) == "not a number") {
      EXPECT_EQ(capture.asserts().size(), 1u);
    } else {
      EXPECT_EQ(capture.expressions(), c.reports);
    }
    if (c.name == std::string("another widget's element")) {
      std::string first;
      is >> first;
      EXPECT_EQ(first, "<slider>");  // put back for the next reader
    }
  }
}

}  // namespace
}  // namespace ulra::tolvi::test
