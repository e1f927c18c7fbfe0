#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference_image.h"
#include "skinned_gl_fixture.h"
#include "tolvi_fixture.h"
#include "x_input.h"
#include "ulra/gl/gl_test_support.h"
#include "ulra/gl/render_target_support.h"
#include "ulra/gl/ui/tolvi/color_picker.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"

namespace ulra::tolvi::test {
namespace {

// One picker at (10, 10) of a black panel; its layout measures, for the
// width 140: wheel radius 60 around (70, 100), bars 50 wide and 10 high at
// rows 190, 220 and 250 (left column from 10, right from 80), swatches 11
// wide at rows 283 and 304, 21 apart.
class color_picker_gl_test : public skinned_gl_test {
 protected:
  static constexpr int k_width = 160;

  // The picker in its panel, which the first `draw` hands to the root.
  void place_picker() {
    panel_ = new test_container("", 1);
    panel_->set_auto_size(false);
    picker_ = new color_picker("", 2);
    picker_->set_placement(0);
    panel_->add_item(picker_);
    picker_->set_position(10, 10);
  }

  gl::test::rgba_image draw(int height) {
    root()->resize(k_width, height);
    panel_->set_size(k_width, height);
    root()->push_container(panel_);
    panel_->set_position(0, 0);
    origin_ = picker_->get_absolute_position();
    gl::test::rgba_image shot = gl::test::render(k_width, height, [] { root()->draw(); });
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return shot;
  }

  // A pixel at a picker-local point.
  std::array<int, 4> at(const gl::test::rgba_image& shot, int x, int y) const {
    return pixel(shot, origin_.x + x, origin_.y + y);
  }

  static void expect_rgb(const std::array<int, 4>& p, int r, int g, int b, const char* what, int tolerance = 3) {
    EXPECT_NEAR(p[0], r, tolerance) << what;
    EXPECT_NEAR(p[1], g, tolerance) << what;
    EXPECT_NEAR(p[2], b, tolerance) << what;
  }

  test_container* panel_ = nullptr;
  color_picker* picker_ = nullptr;
  ivec2 origin_;
  timing::manual_clock clock{1'000'000'000};
  timing::scoped_clock_source clock_source{clock};
};

TEST_F(color_picker_gl_test, the_extended_layout_shows_the_colour_on_every_part) {
  // Hue 20 degrees, saturation 0.75, value 0.8.
  place_picker();
  picker_->set_color(0.8, 0.4, 0.2, 1.0);
  const gl::test::rgba_image shot = draw(340);
  ASSERT_EQ(origin_, (ivec2{10, 10}));

  struct expected_pixel {
    const char* what;
    int x, y, r, g, b;
  };
  const expected_pixel cases[] = {
      {"colour bar", 40, 20, 204, 102, 51},
      {"colour bar outline", 40, 10, 255, 255, 255},
      {"wheel centre: grey of the value", 70, 100, 204, 204, 204},
      // Gradients are read at pixel centres: x + 0.5 along 50 pixels.
      {"red bar's left end", 10, 195, 3, 102, 51},
      {"red bar's right end", 59, 195, 252, 102, 51},
      {"blue bar halfway", 35, 255, 204, 102, 128},
      {"hue bar just past cyan, at the saturation and value", 105, 195, 51, 195, 204},
      {"saturation bar's left end: grey of the value", 80, 225, 204, 203, 202},
      {"value bar's left end: black", 80, 255, 2, 1, 1},
      {"red bar's marker at 0.8", 50, 202, 255, 255, 255},
      {"first swatch: red", 15, 288, 255, 0, 0},
      {"fifth swatch: blue", 99, 288, 0, 0, 255},
      {"seventh swatch: black", 15, 309, 0, 0, 0},
      {"last swatch: white", 120, 309, 255, 255, 255},
      {"no switch chevron in this layout", 70, 189, 0, 0, 0},
  };
  for (const expected_pixel& c : cases) expect_rgb(at(shot, c.x, c.y), c.r, c.g, c.b, c.what);

  // The rim: angle 0 (down) is red, 180 (up) cyan, at the colour's value;
  // near the rim the centre's grey is almost gone.
  const auto bottom = at(shot, 70, 157), top = at(shot, 70, 43);
  EXPECT_GT(bottom[0], 190);
  EXPECT_LT(bottom[1], 30);
  EXPECT_LT(top[0], 30);
  EXPECT_GT(top[2], 190);
  // The wheel marker (hue 20 degrees, saturation 0.75) is 15 pixels left and
  // 42 below the centre; its 2-pixel black outline darkens the wheel.
  EXPECT_LT(at(shot, 53, 142)[0], 80);
  EXPECT_GT(at(shot, 55, 142)[0], 150);
  // The readouts stand under the bars' markers.
  int lit = 0;
  for (int y = 205; y < 218; ++y)
    for (int x = 10; x < 60; ++x) lit += at(shot, x, y)[0] > 128 ? 1 : 0;
  EXPECT_GT(lit, 20);
  EXPECT_TRUE(matches_reference(shot, "color_picker_extended", 6, 40));
}

TEST_F(color_picker_gl_test, the_compact_layout_draws_the_switch_and_a_grey_at_the_centre) {
  place_picker();
  mouse_event press, release;
  press.pointer_state = static_cast<std::int32_t>(pointer_code::press);
  release.pointer_state = static_cast<std::int32_t>(pointer_code::release);
  press.local_position = release.local_position = {70, 186};
  picker_->on_mouse(press);
  picker_->on_mouse(release);
  ASSERT_FALSE(picker_->is_extended());
  picker_->set_color(0.5, 0.5, 0.5, 1.0);
  const gl::test::rgba_image shot = draw(220);

  // The chevron's point at (70, 190) and its arms up to (64, 184) and
  // (76, 184), in white.
  expect_rgb(at(shot, 70, 189), 255, 255, 255, "chevron point");
  expect_rgb(at(shot, 66, 186), 255, 255, 255, "chevron arm");
  // A grey has no hue and no saturation: the marker sits on the centre.
  EXPECT_LT(at(shot, 68, 100)[0], 50);
  expect_rgb(at(shot, 70, 100), 128, 128, 128, "centre inside the marker", 4);
  // No bars or swatches below.
  for (const ivec2 p : {ivec2{30, 195}, ivec2{100, 195}, ivec2{15, 180}})
    expect_rgb(at(shot, p.x, p.y), 0, 0, 0, "nothing of the extended layout");
  EXPECT_TRUE(matches_reference(shot, "color_picker_compact", 6, 0));
}

TEST_F(color_picker_gl_test, the_roots_picker_fades_in_with_its_widget_and_shows_whole) {
  root()->resize(320, 480);
  root()->show_colour_picker("Cue colour", {0.0, 0.6, 0.2, 1.0}, 42, "cue", invalid_id, "");
  color_picker* p = root()->get_colour_picker();
  ASSERT_NE(p, nullptr);
  origin_ = p->get_absolute_position();
  const auto frame = [] {
    gl::test::rgba_image shot = gl::test::render(320, 480, [] { root()->draw(); });
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return shot;
  };
  // Halfway through the widget's fade the picker's colours are half over
  // what is behind (black, and the widget's dark background at half).
  clock.advance_ns(150'000'000);
  expect_rgb(at(frame(), 40, 20), 0, 77, 26, "colour bar, half faded in", 10);
  clock.advance_ns(1'000'000'000);
  const gl::test::rgba_image shot = frame();
  expect_rgb(at(shot, 40, 20), 0, 153, 51, "colour bar");
  // The last swatch, in the bottom row: the widget shows the whole picker.
  expect_rgb(at(shot, 120, 309), 255, 255, 255, "last swatch");
}

// Real pointer input on the root's picker: the press and the drag on the
// wheel set hue and saturation, and every step reaches the caller.
class color_picker_input_gl_test : public x_window_test {
 protected:
  void SetUp() override {
    x_window_test::SetUp();
    ASSERT_TRUE(open_window("tolvi colour picker", 320, 480));
    root()->set_event_callback([this](const event& e) {
      if (e.id == 42) events_.push_back(e);
    });
    root()->show_colour_picker("Cue colour", {1.0, 1.0, 1.0, 1.0}, 42, "cue", invalid_id, "");
    picker_ = root()->get_colour_picker();
    ASSERT_NE(picker_, nullptr);
    ASSERT_TRUE(show_and_focus(*window_));
  }
  void TearDown() override {
    xdotool({"mouseup", "1"});
    x_window_test::TearDown();
  }

  // Moves the pointer over a picker-local point.
  bool move_to(ivec2 local) {
    const ivec2 p = picker_->get_absolute_position();
    return xdotool({"mousemove", "--sync", "--window", window_id(), std::to_string(p.x + local.x),
                    std::to_string(p.y + local.y)});
  }

  color_picker* picker_ = nullptr;
  std::vector<event> events_;
};

TEST_F(color_picker_input_gl_test, a_drag_on_the_wheel_sets_the_colour_and_raises_value_changes_for_the_caller) {
  // 30 pixels left of the centre: hue a quarter turn, saturation 0.5.
  ASSERT_TRUE(move_to({40, 100}));
  pump_until([] { return false; }, std::chrono::milliseconds(30));
  ASSERT_TRUE(xdotool({"mousedown", "1"}));
  ASSERT_TRUE(pump_until([this] { return !events_.empty(); }));
  EXPECT_NEAR(picker_->get_hsv().h, 0.25, 1e-9);
  EXPECT_NEAR(picker_->get_hsv().s, 0.5, 1e-9);
  EXPECT_FALSE(events_.front().b_value);

  // Dragged 30 pixels below the centre and released there: red at
  // saturation 0.5.
  ASSERT_TRUE(move_to({70, 130}));
  ASSERT_TRUE(xdotool({"mouseup", "1"}));
  ASSERT_TRUE(pump_until([this] { return !events_.empty() && events_.back().b_value; }));
  EXPECT_EQ(picker_->get_color(), (rgba{1.0, 0.5, 0.5, 1.0}));
  const event& last = events_.back();
  EXPECT_EQ(last.type, static_cast<std::int32_t>(item_type::color_picker));
  EXPECT_EQ(last.kind(), event_kind::value_changed);
  EXPECT_EQ(last.string_id, "cue");
  EXPECT_DOUBLE_EQ(last.a_data, 1.0);
  EXPECT_DOUBLE_EQ(last.b_data, 0.5);
  EXPECT_DOUBLE_EQ(last.c_data, 0.5);
  // Only the release ends the gesture.
  for (std::size_t i = 0; i + 1 < events_.size(); ++i) EXPECT_FALSE(events_[i].b_value) << i;
}

}  // namespace
}  // namespace ulra::tolvi::test
