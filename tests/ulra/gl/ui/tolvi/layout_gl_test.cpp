#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "tolvi_fixture.h"
#include "ulra/gl/gl_test_support.h"
#include "ulra/gl/texture.h"

namespace ulra::tolvi::test {
namespace {

// A title icon is a texture, so its room in the title bar is tested with a
// context current; text is measured in the synthetic font.
class layout_gl_test : public gl::test::gl_fixture {
 protected:
  void SetUp() override {
    gl_fixture::SetUp();
    font_metrics m;
    m.advances.fill(5.0f);
    m.line_height = 12;
    font_manager::instance()->add_font(test_font, m);
    previous_font_ = font_manager::instance()->default_font();
    font_manager::instance()->set_default_font(test_font);
    tolvi_interface::destroy();
  }
  void TearDown() override {
    tolvi_interface::destroy();
    font_manager::instance()->set_default_font(previous_font_);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    gl_fixture::TearDown();
  }

 private:
  font_descriptor previous_font_;
};

TEST_F(layout_gl_test, a_title_icon_takes_a_line_height_and_five_pixels_of_the_title_bar) {
  test_container c("A long title", 1);
  c.set_title_bar_visible(true);
  c.set_size(100, 40);
  EXPECT_EQ(c.get_displayed_label(), "A long t...");  // 58 pixels for the text

  auto icon = std::make_shared<gl::texture_2d>();
  const std::uint8_t texel[4] = {255, 255, 255, 255};
  icon->put_data(1, 1, texel, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
  ASSERT_TRUE(icon->is_valid());
  c.set_title_icon(icon);
  c.update_layout();
  EXPECT_EQ(c.get_displayed_label(), "A lon...");  // 58 - (12 + 5) = 41 pixels
  c.update_title_width();
  EXPECT_EQ(c.get_title_bar_size().x, 60 + 40 + 12 + 5);
  c.set_title_icon(nullptr);
}

}  // namespace
}  // namespace ulra::tolvi::test
