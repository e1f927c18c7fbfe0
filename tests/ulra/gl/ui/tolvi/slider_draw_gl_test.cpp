#include <GL/glew.h>
#include <gtest/gtest.h>

#include "reference_image.h"
#include "support/temp_folder.h"
#include "skinned_gl_fixture.h"
#include "tolvi_fixture.h"
#include "ulra/gl/gl_test_support.h"
#include "ulra/gl/render_target_support.h"
#include "ulra/gl/ui/tolvi/skin_generator.h"
#include "ulra/gl/ui/tolvi/slider.h"

namespace ulra::tolvi::test {
namespace {

constexpr int k_width = 160, k_height = 120;

class slider_draw_gl_test : public skinned_gl_test {
 protected:
  void SetUp() override {
    skinned_gl_test::SetUp();
    root()->resize(k_width, k_height);
    root()->set_ui_colour(0.6, 0.5, 0.9, 1.0);
  }
  static slider* place(test_container* panel, slider* s, ivec2 at, ivec2 size) {
    s->set_auto_size(false);
    s->set_placement(0);
    panel->add_item(s);
    s->set_position(at);
    s->set_size(size);
    return s;
  }

  timing::manual_clock clock{1'000'000'000};
  timing::scoped_clock_source clock_source{clock};
};

TEST_F(slider_draw_gl_test, the_three_looks_and_a_vertical_bar_draw_the_reference_picture) {
  auto* panel = new test_container("", 1);
  panel->set_auto_size(false);
  panel->set_size(k_width, k_height);
  slider* bar = place(panel, new slider("", 2, 0.25, 0.0, 1.0), {10, 10}, {102, 16});
  bar->set_show_value(false);
  slider* flat = place(panel, new slider("", 3, 75.0, 0.0, 100.0), {10, 34}, {102, 14});
  flat->set_skin_type(15);
  flat->set_size(102, 14);
  flat->set_show_value(false);
  flat->set_alert(true);
  slider* scroll = place(panel, new slider("", 4, 0.5, 0.0, 1.0), {10, 60}, {140, 10});
  scroll->set_skin_type(6);
  scroll->set_size(140, 10);
  slider* upright = place(panel, new slider("", 5, 2.0, 0.0, 4.0), {130, 8}, {40, 12});
  upright->set_vertical(true);
  upright->set_show_value(false);
  slider* past = place(panel, new slider("", 6, 9.0, 0.0, 1.0), {10, 84}, {60, 14});
  past->set_value(9.0, true);
  past->set_show_value(false);
  root()->push_container(panel);
  panel->set_position(0, 0);

  const gl::test::rgba_image shot = gl::test::render(k_width, k_height, [] { root()->draw(); });
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // Standard bar: black frame, dark inner part, the grey fill over the first
  // quarter of the inner width (0.32 of 255 is 82).
  EXPECT_EQ(pixel(shot, 10, 12)[0], 0);
  EXPECT_NEAR(pixel(shot, 20, 18)[0], 82, 2);
  EXPECT_NEAR(pixel(shot, 80, 18)[0], 30, 2);
  // Flat bar: the fill in the UI colour at brightness 0.55, which reaches
  // both the colour and the bound program's intensity (0.9 x 0.55 x 0.55 of
  // 255 is 69); the alert mark red.
  EXPECT_NEAR(pixel(shot, 40, 40)[2], 69, 3);
  EXPECT_NEAR(pixel(shot, 111, 40)[0], 230, 3);
  EXPECT_EQ(pixel(shot, 111, 40)[1], 0);
  // Vertical bar: 12 wide, 40 long, filled down to half its length.
  EXPECT_NEAR(pixel(shot, 135, 15)[0], 82, 2);
  EXPECT_NEAR(pixel(shot, 135, 40)[0], 30, 2);
  // A value past the maximum fills the whole bar.
  EXPECT_NEAR(pixel(shot, 67, 90)[0], 82, 2);
  EXPECT_TRUE(matches_reference(shot, "sliders"));
}

TEST_F(slider_draw_gl_test, a_scrolled_container_draws_its_slider_bar) {
  auto* panel = new test_container("", 1);
  panel->set_auto_size(false);
  panel->set_size(100, 60);
  auto* content = new test_item("content", 2);
  content->set_auto_size(false);
  content->set_size(50, 200);
  panel->add_item(content);
  root()->push_container(panel);
  panel->set_position(0, 0);
  panel->update_layout();
  ASSERT_TRUE(panel->is_vertical_scroll_shown());

  const gl::test::rgba_image shot = gl::test::render(k_width, k_height, [] { root()->draw(); });
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // The bar at (90, 2), 10 x 56: the thumb (grey 0.4) right below the back
  // button, the track (grey 0.1764) further down, each at alpha 0.8.
  const int thumb = pixel(shot, 95, 19)[0];
  const int track = pixel(shot, 95, 35)[0];
  EXPECT_NEAR(thumb, 89, 4);  // over the whole bar's dark grey
  EXPECT_NEAR(track, 36, 4);
  EXPECT_EQ(pixel(shot, 80, 35)[0], 0);  // nothing left of the bar
}

}  // namespace
}  // namespace ulra::tolvi::test
