#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/color_picker.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"

namespace ulra::tolvi::test {
namespace {

using color_picker_test = tolvi_test;

mouse_event pointer(pointer_code code, ivec2 local) {
  mouse_event e;
  e.pointer_state = static_cast<std::int32_t>(code);
  e.pointer_button = 0;
  e.local_position = local;
  return e;
}

// A button whose colours the test can read.
class painted_button : public test_item {
 public:
  using test_item::test_item;
  const rgba& first() const { return first_colour_; }
  const rgba& second() const { return second_colour_; }
  bool automatic() const { return auto_colour_; }
};

TEST_F(color_picker_test, hsv_and_rgb_convert_as_a_table) {
  struct row {
    const char* name;
    double h, s, v;
    rgba expected;
  };
  const std::vector<row> rows = {
      {"red", 0.0, 1.0, 1.0, {1, 0, 0, 1}},
      {"yellow", 60.0 / 360, 1.0, 1.0, {1, 1, 0, 1}},
      {"green", 120.0 / 360, 1.0, 1.0, {0, 1, 0, 1}},
      {"cyan", 180.0 / 360, 1.0, 1.0, {0, 1, 1, 1}},
      {"blue", 240.0 / 360, 1.0, 1.0, {0, 0, 1, 1}},
      {"magenta", 300.0 / 360, 1.0, 1.0, {1, 0, 1, 1}},
      {"orange at half value", 30.0 / 360, 1.0, 0.5, {0.5, 0.25, 0, 1}},
      {"a hue rounding to 360 degrees is red", 0.9999, 1.0, 1.0, {1, 0, 0, 1}},
      {"below 0.001 saturation is grey whatever the hue", 0.37, 0.0005, 0.5, {0.5, 0.5, 0.5, 1}},
      {"an undefined hue is red once saturated", -1.0 / 360, 1.0, 1.0, {1, 0, 0, 1}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const rgba c = color_picker::hsv_to_rgb(r.h, r.s, r.v);
    EXPECT_NEAR(c.r, r.expected.r, 1e-9);
    EXPECT_NEAR(c.g, r.expected.g, 1e-9);
    EXPECT_NEAR(c.b, r.expected.b, 1e-9);
    if (r.s >= 0.001 && r.h >= 0.0 && r.h < 0.99) {
      const hsv back = color_picker::rgb_to_hsv(c.r, c.g, c.b);
      EXPECT_NEAR(back.h, r.h, 1e-9);
      EXPECT_NEAR(back.s, r.s, 1e-9);
      EXPECT_NEAR(back.v, r.v, 1e-9);
    }
  }
  for (const rgba grey : {rgba{0.5, 0.5, 0.5, 1}, rgba{0, 0, 0, 1}, rgba{0.0005, 0.0, 0.0, 1}}) {
    const hsv g = color_picker::rgb_to_hsv(grey.r, grey.g, grey.b);
    EXPECT_DOUBLE_EQ(g.h, -1.0 / 360);
    EXPECT_EQ(g.s, 0.0);
  }
  EXPECT_EQ(color_picker::preset_color(7), (rgba{0.2, 0.2, 0.2, 1}));
  EXPECT_EQ(color_picker::preset_color(12), (rgba{0, 0, 0, 1}));
}

TEST_F(color_picker_test, construction_and_set_color_keep_rgb_and_hsv_in_step) {
  color_picker p("", invalid_id);
  EXPECT_EQ(p.get_type(), 18);
  EXPECT_EQ(p.get_size(), (ivec2{140, 320}));
  EXPECT_EQ(p.get_color(), (rgba{1, 1, 1, 1}));
  EXPECT_DOUBLE_EQ(p.get_hsv().h, -1.0 / 360);
  p.set_color(2.0, -1.0, 0.5, 7.0);
  EXPECT_EQ(p.get_color(), (rgba{1, 0, 0.5, 7.0}));
  EXPECT_NEAR(p.get_hsv().h, 330.0 / 360, 1e-12);
  EXPECT_TRUE(root()->queued_events().empty());
  {
    ulra::test::report_capture capture;
    p.set_color(std::nan(""), 0.2, 0.2, 1.0);
    EXPECT_EQ(capture.asserts().size(), 1u);
  }
  EXPECT_EQ(p.get_color(), (rgba{1, 0, 0.5, 7.0}));
}

TEST_F(color_picker_test, pointer_edits_raise_events_for_the_caller_and_paint_the_linked_button) {
  auto* panel = new test_container("panel", 1);
  root()->add_container(panel);
  auto* b = new painted_button("swatch", 5);
  panel->add_item(b);
  auto* p = new color_picker("", invalid_id);
  panel->add_item(p);
  p->set_color(0.5, 0.5, 0.5, 1.0);

  // Without a caller: no events, yet the linked button follows.
  p->set_linked_button(5, "");
  mouse_event press = pointer(pointer_code::press, {p->get_size().x - 20, 0});
  press.local_position = {10, 2 * 60 + 70 + 5};  // red bar, left end
  p->on_mouse(press);
  mouse_event drag = pointer(pointer_code::drag, {200, 2 * 60 + 70 + 5});  // beyond the right end
  p->on_mouse(drag);
  EXPECT_EQ(p->get_color(), (rgba{1.0, 0.5, 0.5, 1.0}));
  EXPECT_TRUE(root()->queued_events().empty());
  EXPECT_EQ(b->first(), p->get_color());
  EXPECT_EQ(b->second(), p->get_color());
  EXPECT_FALSE(b->automatic());
  mouse_event release = pointer(pointer_code::release, {-50, 2 * 60 + 70 + 5});
  p->on_mouse(release);
  EXPECT_EQ(p->get_color().r, 0.0);

  // With a caller: one event per pointer message, final on release.
  p->set_caller(42, "cue color");
  mouse_event wheel_press = pointer(pointer_code::press, {70, 100});  // wheel centre
  mouse_event wheel_out = pointer(pointer_code::drag, {70, 100 + 200});  // straight below, outside
  mouse_event wheel_up = pointer(pointer_code::release, {70, 100 + 200});
  p->on_mouse(wheel_press);
  p->on_mouse(wheel_out);
  p->on_mouse(wheel_up);
  EXPECT_DOUBLE_EQ(p->get_hsv().s, 1.0);
  EXPECT_DOUBLE_EQ(p->get_hsv().h, 0.0);
  const std::vector<event>& q = root()->queued_events();
  ASSERT_EQ(q.size(), 3u);
  for (std::size_t i = 0; i < q.size(); ++i) {
    EXPECT_EQ(q[i].type, 18);
    EXPECT_EQ(q[i].kind(), event_kind::value_changed);
    EXPECT_EQ(q[i].id, 42);
    EXPECT_EQ(q[i].string_id, "cue color");
    EXPECT_EQ(q[i].b_value, i == 2);
  }
  EXPECT_EQ(q[2].a_data, p->get_color().r);
  EXPECT_EQ(q[2].b_data, p->get_color().g);
  EXPECT_EQ(q[2].c_data, p->get_color().b);
}

TEST_F(color_picker_test, swatches_apply_on_release_over_the_same_swatch_and_the_switch_resizes) {
  color_picker p("", invalid_id);
  const std::int32_t f = 120, k = 11;
  const ivec2 red_swatch{15, f + 3 * k + 135}, blue_swatch{10 + 4 * (k + 10) + 5, f + 3 * k + 135};
  const ivec2 grey_swatch{10 + 2 * (k + 10) + 5, f + 4 * k + 145};
  EXPECT_EQ(p.region_at(red_swatch), 9);
  EXPECT_EQ(p.region_at(grey_swatch), 17);
  mouse_event a = pointer(pointer_code::press, red_swatch), b = pointer(pointer_code::release, blue_swatch);
  p.on_mouse(a);
  p.on_mouse(b);
  EXPECT_EQ(p.get_color(), (rgba{1, 1, 1, 1}));
  mouse_event c = pointer(pointer_code::press, grey_swatch), d = pointer(pointer_code::release, grey_swatch);
  p.on_mouse(c);
  p.on_mouse(d);
  EXPECT_EQ(p.get_color(), (rgba{0.4, 0.4, 0.4, 1}));

  const ivec2 toggle{70, f + 66};
  for (const ivec2 expected : {ivec2{140, 200}, ivec2{140, 360}}) {
    mouse_event down = pointer(pointer_code::press, toggle), up = pointer(pointer_code::release, toggle);
    p.on_mouse(down);
    p.on_mouse(up);
    EXPECT_EQ(p.get_size(), expected);
  }
}

TEST_F(color_picker_test, state_round_trips_and_hostile_input_is_reported) {
  color_picker p("", 7);
  p.set_caller(42, "first line\nsecond line");
  p.set_linked_button(5, "swatch button");
  p.set_color(0.1, 1.0 / 3.0, 0.7, 0.25);
  std::ostringstream out;
  p.write_xml(out);
  // The colour is the caller's to give; the state ends with the layout flag.
  const std::string state = out.str();
  const std::string tail = "<is_extended> 1 </is_extended> </color_picker>\n";
  ASSERT_GE(state.size(), tail.size());
  EXPECT_EQ(state.substr(state.size() - tail.size()), tail);
  EXPECT_EQ(state.find("<color>"), std::string::npos);

  color_picker back("", 7);
  back.set_color(0.5, 0.6, 0.7, 1.0);
  std::istringstream in(state + "<next>");
  back.read_xml(in);
  EXPECT_EQ(back.get_caller_id(), 42);
  EXPECT_EQ(back.get_caller_string_id(), "first line\nsecond line");
  EXPECT_EQ(back.get_linked_button_id(), 5);
  EXPECT_EQ(back.get_linked_button_string_id(), "swatch button");
  EXPECT_EQ(back.get_color(), (rgba{0.5, 0.6, 0.7, 1.0}));
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "<next>");

  // An earlier file's trailing colour still applies.
  color_picker earlier("", 7);
  std::istringstream old_state("<color_picker> <c_id> 3 </c_id> <color> 0.25 0.5 1 0.75 </color> </color_picker>");
  earlier.read_xml(old_state);
  EXPECT_EQ(earlier.get_caller_id(), 3);
  EXPECT_EQ(earlier.get_color(), (rgba{0.25, 0.5, 1.0, 0.75}));

  // Probe and put back: another element leaves stream and picker untouched.
  std::istringstream other("<slider> </slider>");
  back.read_xml(other);
  other >> rest;
  EXPECT_EQ(rest, "<slider>");

  struct hostile {
    const char* name;
    const char* text;
  };
  for (const hostile& h : {hostile{"nan colour", "<color_picker> <color> nan 0 0 1 </color> </color_picker>"},
                           hostile{"infinite colour", "<color_picker> <color> 1e999 0 0 1 </color> </color_picker>"},
                           hostile{"huge id", "<color_picker> <c_id> 99999999999999 </c_id> </color_picker>"},
                           hostile{"truncated", "<color_picker> <c_sid>\nabc"},
                           hostile{"wrong closing", "<color_picker> <lb_id> 3 </c_id> </color_picker>"}}) {
    SCOPED_TRACE(h.name);
    ulra::test::report_capture capture;
    color_picker q("", 1);
    q.set_color(0.2, 0.3, 0.4, 1.0);
    std::istringstream s(std::string(h.text) + " <unknown> 5 </unknown>");
    q.read_xml(s);
    EXPECT_FALSE(capture.asserts().empty());
    EXPECT_FALSE(std::isnan(q.get_color().r));
    std::ostringstream written;
    q.write_xml(written);
    EXPECT_EQ(written.str().find("nan"), std::string::npos);
    EXPECT_EQ(written.str().find("inf"), std::string::npos);
  }
}

}  // namespace
}  // namespace ulra::tolvi::test

namespace ulra::tolvi::test {
namespace {

TEST_F(color_picker_test, the_root_opens_one_picker_and_re_targets_it) {
  EXPECT_EQ(root()->get_colour_picker(), nullptr);
  root()->show_colour_picker("Cue colour", {0.0, 0.0, 1.0, 0.5}, 42, "cue", invalid_id, "");
  color_picker* p = root()->get_colour_picker();
  ASSERT_NE(p, nullptr);
  const std::size_t containers = root()->get_top_containers().size();
  container* holder = p->get_parent();
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->get_label(), "Cue colour");
  EXPECT_TRUE(holder->is_visible());
  EXPECT_EQ(root()->get_front_container(), holder);
  EXPECT_EQ(p->get_color(), (rgba{0.0, 0.0, 1.0, 0.5}));
  EXPECT_EQ(p->get_caller_id(), 42);

  root()->show_colour_picker("Layer tint", {1.0, 0.0, 0.0, 1.0}, 7, "tint", 5, "swatch");
  EXPECT_EQ(root()->get_colour_picker(), p);
  EXPECT_EQ(root()->get_top_containers().size(), containers);
  EXPECT_EQ(holder->get_label(), "Layer tint");
  EXPECT_EQ(p->get_caller_string_id(), "tint");
  EXPECT_EQ(p->get_linked_button_id(), 5);

  // A caller that removed the widget gets a fresh picker, not a dangling one.
  root()->remove_container(holder, true);
  EXPECT_EQ(root()->get_colour_picker(), nullptr);
  root()->show_colour_picker("Again", {0.5, 0.5, 0.5, 1.0}, 1, "", invalid_id, "");
  ASSERT_NE(root()->get_colour_picker(), nullptr);
  EXPECT_EQ(root()->get_colour_picker()->get_color(), (rgba{0.5, 0.5, 0.5, 1.0}));
}

}  // namespace
}  // namespace ulra::tolvi::test
