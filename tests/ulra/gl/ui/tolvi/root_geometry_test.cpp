#include <gtest/gtest.h>

#include <cmath>

#include "support/report_capture.h"
#include "tolvi_fixture.h"

namespace ulra::tolvi::test {

namespace {

class root_geometry_test : public tolvi_test {};

TEST_F(root_geometry_test, window_and_ui_coordinates_map_both_ways) {
  root()->resize(800, 600);
  struct transform_case {
    const char* name;
    float ui_scale, zoom;
    ivec2 pan, ui, window;
  };
  const transform_case cases[] = {
      {"identity", 1, 1, {0, 0}, {100, 50}, {100, 50}},
      {"panned", 1, 1, {10, -5}, {100, 50}, {110, 45}},
      // The UI origin stays at the window corner (one pixel in, as every
      // scaled position is).
      {"scale 2 origin", 2, 1, {0, 0}, {0, 0}, {1, 1}},
      {"scale 2", 2, 1, {0, 0}, {100, 50}, {201, 101}},
      {"zoom 2 around the centre", 1, 2, {0, 0}, {400, 300}, {401, 301}},
      {"zoom 0.5", 1, 0.5f, {0, 0}, {0, 0}, {201, 151}},
  };
  for (const transform_case& c : cases) {
    root()->set_ui_scale(c.ui_scale);
    root()->set_zoom(c.zoom);
    root()->set_pan(c.pan);
    EXPECT_EQ(root()->ui_to_window(c.ui), c.window) << c.name;
    // Back within the pixel that the scaled positions are moved by, seen
    // through the zoom.
    const ivec2 back = root()->window_to_ui(c.window);
    const double slack = 1.0 / std::min(1.0f, c.zoom);
    EXPECT_NEAR(back.x, c.ui.x, slack) << c.name;
    EXPECT_NEAR(back.y, c.ui.y, slack) << c.name;
  }
  root()->set_ui_scale(2);
  EXPECT_EQ(root()->get_scale_offset(), (ivec2{200, 150}));
  root()->set_zoom(1.5f);
  EXPECT_FLOAT_EQ(root()->get_zoom(true), 3.0f);
  root()->set_ui_scale(0.5f);
  EXPECT_FLOAT_EQ(root()->get_ui_scale(), 1.0f);
  EXPECT_EQ(root()->get_scale_offset(), (ivec2{0, 0}));
}

TEST_F(root_geometry_test, settings_keep_to_their_ranges) {
  for (float z : {0.49f, 4.01f, -1.0f}) root()->set_zoom(z);
  EXPECT_FLOAT_EQ(root()->get_zoom(), 1.0f);
  root()->set_zoom(0.5f);
  EXPECT_FLOAT_EQ(root()->get_zoom(), 0.5f);
  root()->set_zoom(4.0f);
  EXPECT_FLOAT_EQ(root()->get_zoom(), 4.0f);
  root()->set_alpha(1.5f);
  EXPECT_FLOAT_EQ(root()->get_alpha(), 1.0f);
  root()->set_alpha(-0.5f);
  EXPECT_FLOAT_EQ(root()->get_alpha(), 0.0f);
  root()->set_brightness(0.4f);
  EXPECT_FLOAT_EQ(root()->get_brightness_gain(), 1.0f);
  root()->set_brightness(1.6f);
  EXPECT_FLOAT_EQ(root()->get_brightness_gain(), 1.6f);
  ulra::test::report_capture capture;
  root()->set_brightness(std::nanf(""));
  root()->set_brightness(-1.0f);
  root()->set_alpha(std::nanf(""));
  EXPECT_EQ(capture.asserts().size(), 3u);
  EXPECT_FLOAT_EQ(root()->get_brightness(), 1.6f);
  EXPECT_FLOAT_EQ(root()->get_alpha(), 0.0f);
}

TEST_F(root_geometry_test, the_dimming_behind_a_modal_box_ramps_by_a_tenth_per_frame) {
  float dim = 0.0f;
  std::vector<float> up;
  for (int i = 0; i < 9; ++i) up.push_back(dim = tolvi_interface::next_dim(dim, true));
  EXPECT_NEAR(up[0], 0.1f, 1e-6);
  EXPECT_NEAR(up[6], 0.7f, 1e-5);
  EXPECT_NEAR(up[8], 0.7f, 1e-5);  // stays once it reached 0.7
  for (int i = 0; i < 6; ++i) dim = tolvi_interface::next_dim(dim, false);
  EXPECT_NEAR(dim, 0.1f, 1e-5);
  dim = tolvi_interface::next_dim(tolvi_interface::next_dim(dim, false), false);
  EXPECT_EQ(dim, 0.0f);  // never below 0
}

TEST_F(root_geometry_test, resize_lays_the_bars_across_the_scaled_window) {
  auto* menu = new test_container("menu", 1);
  menu->set_size(10, 20);
  auto* status = new test_container("status", 2);
  status->set_size(10, 18);
  root()->set_menu(menu);
  root()->set_status_bar(status);
  root()->set_ui_scale(2);
  root()->resize(801, 600);
  EXPECT_EQ(menu->get_size(), (ivec2{402, 20}));  // ceil(801 / 2) + 1
  EXPECT_EQ(status->get_width(), 401);
  // The window's bottom maps to UI y 300 at scale 2.
  EXPECT_EQ(status->get_position().y + status->get_height(), 300);
  EXPECT_EQ(root()->ui_to_window({0, 300}).y, 601);
}

TEST_F(root_geometry_test, suspending_hides_every_window_at_once_and_showing_the_ui_is_stamped) {
  auto* a = new test_container("a", 1);
  auto* b = new test_container("b", 2);
  root()->add_container(a);
  root()->add_container(b);
  root()->set_suspended(true);
  EXPECT_TRUE(root()->is_suspended());
  EXPECT_EQ(a->get_opacity(), 0.0f);
  EXPECT_EQ(b->get_opacity(), 0.0f);
  clock.advance_ms(1234);
  root()->set_ui_shown(false);
  EXPECT_FALSE(root()->is_ui_shown());
  EXPECT_EQ(root()->get_ui_shown_time(), static_cast<std::uint64_t>(timing::get_time_ms()));
}

}  // namespace

}  // namespace ulra::tolvi::test
