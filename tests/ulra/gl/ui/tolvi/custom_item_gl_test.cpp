// A custom item drawn by its owner within the root's frame: the callback
// paints at the item's window position, and the item knows whether it was
// drawn in the current frame.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "ulra/gl/gl_test_support.h"
#include "ulra/gl/render_target_support.h"
#include "ulra/gl/ui/tolvi/custom_item.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/gl/ui/tolvi/widget.h"

namespace ulra::tolvi::test {
namespace {

constexpr int k_size = 64;

class custom_item_gl_test : public gl::test::gl_fixture {
 protected:
  void SetUp() override {
    gl_fixture::SetUp();
    tolvi_interface::destroy();
    root()->load_ui_programs();
    root()->resize(k_size, k_size);
    auto* panel = new widget("panel", 1, true, false, false);
    panel->set_auto_size(false);
    panel->set_size(40, 40);
    root()->push_container(panel);
    panel->set_position(8, 8);
    custom_ = new custom_item("drawing", 2);
    custom_->set_auto_size(false);
    custom_->set_placement(0);
    panel->add_item(custom_);
    custom_->set_position(10, 12);
    custom_->set_size(8, 6);
    // White over the item's rectangle through the root's colour operations.
    custom_->set_draw_callback([this](const ivec2& at, float opacity, custom_item& self) {
      drawn_at_ = at;
      root()->set_draw_color({1, 1, 1, 1}, colour_mode::colour, opacity, 1.0, false);
      glRecti(at.x, at.y, at.x + self.get_width(), at.y + self.get_height());
    });
  }
  void TearDown() override {
    tolvi_interface::destroy();
    gl_fixture::TearDown();
  }
  static tolvi_interface* root() { return tolvi_interface::instance(); }
  static int red_at(const gl::test::rgba_image& shot, int x, int y) { return shot.at(x, k_size - 1 - y)[0]; }

  custom_item* custom_ = nullptr;
  ivec2 drawn_at_{-1, -1};
};

TEST_F(custom_item_gl_test, the_owner_draws_at_the_window_position_within_the_frame) {
  EXPECT_FALSE(custom_->drawn_this_frame());
  const auto shot = gl::test::render(k_size, k_size, [] { root()->draw(); });
  EXPECT_EQ(drawn_at_, (ivec2{18, 20}));
  EXPECT_TRUE(custom_->drawn_this_frame());
  EXPECT_GT(red_at(shot, 21, 23), 200);
  EXPECT_LT(red_at(shot, 30, 23), red_at(shot, 21, 23));
  // Hidden, it is left out of the next frame.
  custom_->set_visible(false);
  gl::test::render(k_size, k_size, [] { root()->draw(); });
  EXPECT_FALSE(custom_->drawn_this_frame());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace ulra::tolvi::test
