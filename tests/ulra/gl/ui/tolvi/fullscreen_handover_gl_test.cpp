// Leaving and restoring full screen on a real window: one pixel larger than
// its rectangle each way while a native dialog may show, then back.

#include <gtest/gtest.h>

#include "x_input.h"
#include "ulra/gl/ui/tolvi/fullscreen_handover.h"

namespace ulra::tolvi::test {
namespace {

using fullscreen_handover_gl_test = x_window_test;

TEST_F(fullscreen_handover_gl_test, the_foreground_window_grows_by_a_pixel_and_gets_its_size_back) {
  ASSERT_TRUE(open_window("tolvi full screen", 320, 240));
  ASSERT_TRUE(show_and_focus(*window_));
  ASSERT_TRUE(pump_until([&] { return window_->is_foreground(); }));
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(leave_fullscreen());
  int x = -1, y = -1, w = 0, h = 0;
  window_->get_position(x, y, w, h);
  EXPECT_EQ(get_saved_fullscreen_rect(), (screen_rect{0, 0, 320, 240}));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(w, 321);
  EXPECT_EQ(h, 241);
  ASSERT_TRUE(restore_fullscreen());
  end_fullscreen_switch();
  window_->get_position(x, y, w, h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Fullscreen - Rect : 320 x 240\nFullscreen disabled \nFullscreen - Rect : 320 x 240\nFullscreen restored \n");
}

}  // namespace
}  // namespace ulra::tolvi::test
