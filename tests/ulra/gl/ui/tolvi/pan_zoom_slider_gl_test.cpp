// The pan-zoom slider drawn into a small picture, and driven by real X
// input: xdotool presses, moves and releases the X server's pointer, which
// the slider hides during the drag and puts back after each step.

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
#include "ulra/gl/ui/tolvi/pan_zoom_slider.h"
#include "ulra/system/system_tools.h"

namespace ulra::tolvi::test {
namespace {

pan_zoom_slider* place(test_container* panel, pan_zoom_slider* s, ivec2 at, ivec2 size) {
  s->set_auto_size(false);
  s->set_placement(0);
  panel->add_item(s);
  s->set_position(at);
  s->set_size(size);
  return s;
}

class PanZoomSliderDrawGlTest : public skinned_gl_test {
 protected:
  void SetUp() override {
    skinned_gl_test::SetUp();
    root()->resize(160, 30);
    root()->set_ui_colour(0.6, 0.5, 0.9, 1.0);
  }
  timing::manual_clock clock{1'000'000'000};
  timing::scoped_clock_source clock_source{clock};
};

// 140 wide with 6-pixel knobs at (10, 10): a value v lies at 16 + 128 v.
TEST_F(PanZoomSliderDrawGlTest, track_band_handles_and_markers_draw_the_reference_picture) {
  auto* panel = new test_container("", 1);
  panel->set_auto_size(false);
  panel->set_size(160, 30);
  pan_zoom_slider* s = place(panel, new pan_zoom_slider(2, 0.25, 0.5, 0.0, 1.0), {10, 10}, {140, 10});
  pan_zoom_marker region(1);
  region.start = 0.75;
  region.end = 0.875;
  region.colour = {1.0, 0.0, 0.0, 1.0};
  s->set_marker(region);
  pan_zoom_marker cue(2);
  cue.start = cue.end = 0.0625;
  cue.colour = {0.0, 1.0, 0.0, 1.0};
  s->set_marker(cue);
  pan_zoom_marker hidden(3);
  hidden.start = 0.9;
  hidden.end = 0.95;
  hidden.colour = {0.0, 0.0, 1.0, 1.0};
  hidden.shown = false;
  s->set_marker(hidden);
  root()->push_container(panel);
  panel->set_position(0, 0);

  const gl::test::rgba_image shot = gl::test::render(160, 30, [] { root()->draw(); });
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(pixel(shot, 12, 15)[0], 0);          // black margin left of the track
  EXPECT_NEAR(pixel(shot, 30, 15)[0], 51, 2);    // track: white at 0.2
  EXPECT_NEAR(pixel(shot, 60, 15)[0], 46, 2);    // band: the UI colour at 0.3
  EXPECT_NEAR(pixel(shot, 60, 15)[2], 69, 2);
  EXPECT_EQ(pixel(shot, 44, 15)[0], 255);        // low handle, 42 to 46
  EXPECT_EQ(pixel(shot, 84, 15)[0], 255);        // high handle, 82 to 86
  EXPECT_NEAR(pixel(shot, 47, 15)[0], 46, 2);    // the band's widened start
  EXPECT_EQ(pixel(shot, 115, 15)[0], 255);       // the region marker
  EXPECT_EQ(pixel(shot, 115, 15)[1], 0);
  EXPECT_EQ(pixel(shot, 122, 15)[0], 255);       // its end line
  EXPECT_EQ(pixel(shot, 24, 15)[1], 255);        // a cue: one pixel wide
  EXPECT_NEAR(pixel(shot, 25, 15)[1], 51, 2);
  EXPECT_NEAR(pixel(shot, 134, 15)[2], 51, 2);   // the hidden marker is not drawn
  EXPECT_EQ(pixel(shot, 30, 10)[0], 0);          // the item's top row stays black
  EXPECT_TRUE(matches_reference(shot, "pan_zoom_slider"));
}

// A 400 x 200 window with the slider at (20, 20), 212 x 10, range [0, 1],
// window [0.25, 0.5]: a value v lies at 26 + 200 v in the window.
class PanZoomSliderInputGlTest : public x_window_test {
 protected:
  void SetUp() override {
    x_window_test::SetUp();
    ASSERT_TRUE(open_window("tolvi pan-zoom slider", 400, 200));
    root()->modifier_keys = &system::get_modifier_keys;
    root()->set_event_callback([this](const event& e) {
      if (e.id == 9) events_.push_back(e);
    });
    auto* panel = new test_container("panel", 1);
    panel->set_auto_size(false);
    panel->set_size(400, 200);
    slider_ = place(panel, new pan_zoom_slider(9, 0.25, 0.5, 0.0, 1.0), {20, 20}, {212, 10});
    root()->push_container(panel);
    panel->set_position(0, 0);
    ASSERT_TRUE(show_and_focus(*window_));
  }

  bool final_event_seen() const {
    for (const event& e : events_)
      if (e.need_remote_update) return true;
    return false;
  }
  void move_to(int x) {
    ASSERT_TRUE(xdotool({"mousemove", "--sync", "--window", window_id(), std::to_string(x), "25"}));
    pump_until([] { return false; }, std::chrono::milliseconds(30));
  }
  void drag(int x, int dx) {
    events_.clear();
    move_to(x);
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    pump_until([] { return false; }, std::chrono::milliseconds(50));
    ASSERT_TRUE(xdotool({"mousemove", "--window", window_id(), std::to_string(x + dx), "25"}));
    ASSERT_TRUE(pump_until([this] { return !events_.empty(); }));
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    ASSERT_TRUE(pump_until([this] { return final_event_seen(); }));
  }

  pan_zoom_slider* slider_ = nullptr;
  std::vector<event> events_;
};

TEST_F(PanZoomSliderInputGlTest, dragging_the_band_pans_and_a_handle_zooms) {
  move_to(73);  // over the low handle (71 to 76)
  ASSERT_TRUE(pump_until([this] { return slider_->get_hovered_region() == pan_zoom_slider::low_handle; }));

  drag(100, 20);  // the band: 20 pixels are 0.1
  EXPECT_NEAR(slider_->get_low(), 0.35, 1e-9);
  EXPECT_NEAR(slider_->get_high(), 0.6, 1e-9);
  ASSERT_FALSE(events_.empty());
  EXPECT_EQ(events_.back().type, 7);
  EXPECT_EQ(events_.back().a_data, slider_->get_low());
  EXPECT_EQ(events_.back().b_data, slider_->get_high());
  EXPECT_GE(system::system_tools::instance()->cursor_display_counter(), 0);

  drag(94, -20);  // the low handle, now at 91 to 96
  EXPECT_NEAR(slider_->get_low(), 0.25, 1e-9);
  EXPECT_NEAR(slider_->get_high(), 0.6, 1e-9);
  EXPECT_GE(system::system_tools::instance()->cursor_display_counter(), 0);
}

TEST_F(PanZoomSliderInputGlTest, a_double_click_jumps_to_the_nearest_marker) {
  pan_zoom_marker chorus(4);
  chorus.start = 0.8;
  chorus.end = 0.9;
  slider_->set_marker(chorus);
  move_to(180);  // 0.77
  events_.clear();
  ASSERT_TRUE(xdotool({"click", "--repeat", "2", "--delay", "40", "1"}));
  ASSERT_TRUE(pump_until([this] {
    for (const event& e : events_)
      if (e.event_type == 33) return true;
    return false;
  }));
  EXPECT_NEAR(slider_->get_low(), 0.75, 1e-9);
  EXPECT_NEAR(slider_->get_high(), 1.0, 1e-9);
}

}  // namespace
}  // namespace ulra::tolvi::test
