#include "ulra/system/splash_screen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "support/report_capture.h"
#include "support/temp_folder.h"

namespace ulra::system {
namespace {

// Pixels in the rectangle whose red byte is at least `threshold` (white text
// over a blue background).
int bright_pixels(const bitmap& picture, int left, int top, int right, int bottom, int threshold = 128) {
  int count = 0;
  for (int y = std::max(0, top); y < std::min(bottom, picture.height); ++y) {
    for (int x = std::max(0, left); x < std::min(right, picture.width); ++x) {
      if (picture.row(y)[x * 4 + 2] >= threshold) ++count;
    }
  }
  return count;
}

class splash_screen_test : public ::testing::Test {
 protected:
  void SetUp() override {
    write_bmp((folder_ / "background.bmp").string(), 200, 100, 0, 0, 255);
    write_bmp((folder_ / "logo.bmp").string(), 10, 10, 0, 255, 0);
  }
  std::string folder() const { return folder_.path().string(); }
  test::temp_folder folder_;
};

TEST(splash_fade_test, fades_in_and_out_from_the_opacity_reached) {
  EXPECT_EQ(fade_in_alpha(0, 300), 0);
  EXPECT_EQ(fade_in_alpha(100, 300), 85);
  EXPECT_EQ(fade_in_alpha(900, 300), 255);
  EXPECT_EQ(fade_in_alpha(5, 0), 255);
  // Hidden 100 ms after the show: the fade-out starts from about 85 and
  // reaches 0 about 100 ms later.
  const std::int64_t start = fade_out_start(1000, 300, 1100);
  EXPECT_EQ(start, 900);
  EXPECT_EQ(fade_out_alpha(1100 - start, 300), 85);
  EXPECT_EQ(fade_out_alpha(1200 - start, 300), 0);
  EXPECT_EQ(fade_out_start(1000, 300, 2000), 2000);  // fade-in complete: from 255
  EXPECT_EQ(fade_out_alpha(0, 300), 255);
  EXPECT_EQ(fade_out_alpha(1, 0), 0);

  std::int32_t x = 0, y = 0;
  centre_on({0, 0, 1920, 1080}, 800, 600, x, y);
  EXPECT_EQ(x, 560);
  EXPECT_EQ(y, 240);
}

TEST_F(splash_screen_test, texts_and_images_are_drawn_over_the_background) {
  splash_screen splash;
  ASSERT_TRUE(splash.set_background(folder(), "background", resource_type_raw_data));
  splash.add_text("version", 1, 1, 1, 1, "Arial", 20, 0, 0, 200, 40, 1, 1, false, text_style_bold);
  splash.add_image("logo", 180, 80, 10, 10);
  EXPECT_EQ(bright_pixels(splash.compose(), 0, 0, 200, 100), 0);

  splash.set_text("version", "11.5");
  const bitmap picture = splash.compose();
  ASSERT_EQ(picture.width, 200);
  EXPECT_GT(bright_pixels(picture, 60, 0, 140, 40), 20);  // centred in its box
  EXPECT_EQ(bright_pixels(picture, 0, 0, 50, 40), 0);
  EXPECT_EQ(bright_pixels(picture, 0, 40, 200, 100), 0);

  EXPECT_TRUE(splash.set_image("logo", folder(), "logo", resource_type_raw_data));
  const bitmap with_logo = splash.compose();
  EXPECT_EQ(with_logo.row(85)[185 * 4 + 1], 255);  // green over the blue
  EXPECT_EQ(with_logo.row(85)[185 * 4 + 0], 0);

  // Unknown names change nothing.
  EXPECT_FALSE(splash.set_image("other", folder(), "logo", resource_type_raw_data));
  splash.set_text("other", "x");
  EXPECT_EQ(splash.compose().pixels, with_logo.pixels);
}

TEST_F(splash_screen_test, long_single_lines_end_with_an_ellipsis_and_multi_lines_wrap) {
  splash_screen splash;
  ASSERT_TRUE(splash.set_background(folder(), "background", resource_type_raw_data));
  splash.add_text("single", 1, 1, 1, 1, "Arial", 14, 0, 0, 120, 20, 0, 2, false, 0);
  splash.add_text("multi", 1, 1, 1, 1, "Arial", 14, 0, 40, 120, 60, 0, 2, true, 0);
  const std::string text = "Loading the media library and the project files";
  splash.set_text("single", text);
  splash.set_text("multi", text);
  const bitmap picture = splash.compose();
  EXPECT_GT(bright_pixels(picture, 0, 0, 120, 20), 0);
  EXPECT_EQ(bright_pixels(picture, 120, 0, 200, 40), 0);  // nothing past the box
  EXPECT_GT(bright_pixels(picture, 0, 60, 120, 100), 0);  // a second line
}

TEST_F(splash_screen_test, an_empty_text_box_is_reported_and_the_others_are_drawn) {
  splash_screen splash;
  ASSERT_TRUE(splash.set_background(folder(), "background", resource_type_raw_data));
  splash.add_text("empty", 1, 1, 1, 1, "Arial", 14, 10, 10, 0, 20, 0, 2, false, 0);
  splash.add_text("progress", 1, 1, 1, 1, "Arial", 14, 0, 50, 200, 30, 0, 2, false, 0);
  splash.set_text("progress", "Starting");
  test::report_capture capture;
  splash.set_text("empty", "never shown");
  const bitmap picture = splash.compose();
  // Once, from compose: without a window set_text does not redraw.
  EXPECT_EQ(capture.messages(), std::vector<std::string>{"Unexpected invalid/empty rect."});
  EXPECT_GT(bright_pixels(picture, 0, 50, 200, 80), 0);
}

TEST_F(splash_screen_test, one_instance_at_a_time) {
  splash_screen first;
  ASSERT_TRUE(first.set_background(folder(), "background", resource_type_raw_data));
  {
    test::report_capture capture;
    splash_screen second;
    EXPECT_EQ(capture.messages(), std::vector<std::string>{"Cannot have 2 instances of splash_screen."});
    EXPECT_FALSE(second.set_background(folder(), "background", resource_type_raw_data));
  }
  EXPECT_EQ(first.compose().width, 200);
}

TEST_F(splash_screen_test, shows_and_hides_on_the_display) {
  splash_screen splash;
  ASSERT_TRUE(splash.set_background(folder(), "background", resource_type_raw_data));
  splash.add_text("progress", 1, 1, 1, 1, "Arial", 14, 0, 50, 200, 30, 0, 2, false, 0);
  splash.show();
  if (!splash.has_window()) GTEST_SKIP() << "no X display";
  EXPECT_EQ(splash.alpha(), 255);
  splash.set_text("progress", "Loading");
  splash.hide();
  EXPECT_EQ(splash.alpha(), 0);
  splash.show();  // again, with the same window
  EXPECT_EQ(splash.alpha(), 255);
  splash.hide();
}

}  // namespace
}  // namespace ulra::system
