#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

#include "support/report_capture.h"
#include "ulra/gl/gfx.h"
#include "ulra/gl/gl_test_support.h"
#include "ulra/gl/render_target_support.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/gl/ui/tolvi/widget_gl.h"

namespace ulra::tolvi::test {
namespace {

class widget_gl_gl_test : public gl::test::gl_fixture {
 protected:
  void TearDown() override {
    tolvi_interface::destroy();
    gl_fixture::TearDown();
  }
};

// The RGB of the picture's texel at (x, y), rows counted from the bottom.
std::array<int, 3> texel(const std::vector<unsigned char>& pixels, int width, int x, int y) {
  const auto i = static_cast<std::size_t>((y * width + x) * 4);
  return {pixels[i], pixels[i + 1], pixels[i + 2]};
}

TEST_F(widget_gl_gl_test, the_owner_draws_into_the_picture_in_content_pixels) {
  struct flip_case {
    bool flip;
    int red_row;  // texture row (from the bottom) where the top-left quad lands
    int blue_row;
  };
  for (const flip_case c : {flip_case{true, 19, 0}, flip_case{false, 0, 19}}) {
    widget_gl g("view", 7, true, false, false);
    g.set_size(32, 20);
    std::array<GLint, 4> viewport_before{};
    glGetIntegerv(GL_VIEWPORT, viewport_before.data());

    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    ASSERT_TRUE(g.begin_drawing(c.flip));
    EXPECT_TRUE(g.is_drawing());
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, 32, 20}));
    gl::GFX::instance().set_color(1.0f, 0.0f, 0.0f, 1.0f);
    gl::GFX::instance().fill_quad(0.0, 0.0, 16.0, 10.0);  // the top-left quarter when y points down
    g.end_drawing();

    glGetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_EQ(viewport, viewport_before);
    GLint bound = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);

    gl::texture_rectangle picture = g.get_picture();
    ASSERT_TRUE(picture.is_valid());
    EXPECT_EQ(picture.width(), 32);
    EXPECT_EQ(picture.height(), 20);
    const auto pixels = gl::test::texels(picture);
    EXPECT_EQ(texel(pixels, 32, 0, c.red_row), (std::array<int, 3>{255, 0, 0})) << "flip " << c.flip;
    EXPECT_EQ(texel(pixels, 32, 0, c.blue_row), (std::array<int, 3>{0, 0, 255})) << "flip " << c.flip;
    EXPECT_EQ(texel(pixels, 32, 31, c.red_row), (std::array<int, 3>{0, 0, 255})) << "flip " << c.flip;
  }
}

TEST_F(widget_gl_gl_test, a_resize_takes_effect_at_the_next_picture) {
  widget_gl g("view", 7, true, false, false);
  ASSERT_TRUE(g.begin_drawing(true));
  g.end_drawing();
  EXPECT_EQ(g.get_picture().width(), 320);
  g.set_size(64, 48);
  EXPECT_EQ(g.get_picture().width(), 320);
  ASSERT_TRUE(g.begin_drawing(true));
  g.end_drawing();
  EXPECT_EQ(g.get_picture().width(), 64);
  EXPECT_EQ(g.get_picture().height(), 48);
}

TEST_F(widget_gl_gl_test, misuse_is_reported_and_leaves_nothing_bound) {
  widget_gl g("view", 7, true, false, false);
  ulra::test::report_capture capture;
  g.end_drawing();
  EXPECT_EQ(capture.expressions(), std::vector<std::string>{"drawing_"});

  capture.clear();
  ASSERT_TRUE(g.begin_drawing(true));
  EXPECT_FALSE(g.begin_drawing(true));
  EXPECT_EQ(capture.expressions(), std::vector<std::string>{"!drawing_"});
  g.end_drawing();

  GLint bound = -1;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0);

  // A content area the driver cannot hold is refused before anything is made.
  capture.clear();
  widget_gl huge("huge", 8, true, false, false);
  huge.set_size(1 << 20, 64);
  EXPECT_FALSE(huge.begin_drawing(true));
  EXPECT_EQ(capture.expressions(), std::vector<std::string>{"w <= max_side && h <= max_side"});
  EXPECT_FALSE(huge.get_picture().is_valid());

  // A GL widget destroyed between the two calls leaves nothing bound.
  {
    widget_gl dropped("dropped", 9, true, false, false);
    ASSERT_TRUE(dropped.begin_drawing(true));
  }
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0);

  // A thread without a current context draws nothing.
  capture.clear();
  bool began = true;
  std::thread([&] { began = g.begin_drawing(true); }).join();
  EXPECT_FALSE(began);
  EXPECT_EQ(capture.expressions(), std::vector<std::string>{"gl::gl_context::get_current_context() != nullptr"});
  EXPECT_FALSE(g.is_drawing());
}

// The picture of a 32 x 20 GL widget: blue, with red where the owner's
// coordinates run from (0, 0) to (16, 10).
void paint_quarter(widget_gl& g, bool flip) {
  g.set_size(32, 20);
  glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
  ASSERT_TRUE(g.begin_drawing(flip));
  gl::GFX::instance().set_color(1.0f, 0.0f, 0.0f, 1.0f);
  gl::GFX::instance().fill_quad(0.0, 0.0, 16.0, 10.0);
  g.end_drawing();
}

TEST_F(widget_gl_gl_test, the_picture_fills_the_content_area_unflipped) {
  tolvi_interface::instance()->load_ui_programs();
  ASSERT_TRUE(tolvi_interface::instance()->ui_programs_loaded());
  widget_gl g("view", 7, true, false, false);
  paint_quarter(g, false);
  constexpr int w = 48, h = 40;
  constexpr double y_down[4] = {0, w, h, 0};
  const gl::test::rgba_image image = gl::test::render(w, h, [&] { g.draw_children({4, 4}, 1.0f); }, y_down);
  EXPECT_EQ(tolvi_interface::instance()->get_bound_program_kind(), program_kind::none);  // put back
  // Window pixel (x, y), y counted down from the top.
  const auto at = [&](int x, int y) { return image.at(x, h - 1 - y); };
  EXPECT_EQ(at(6, 6), (std::array<int, 4>{255, 0, 0, 255}));     // the owner's y = 0 edge is at the top
  EXPECT_EQ(at(6, 20), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_EQ(at(30, 6), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_EQ(at(35, 23), (std::array<int, 4>{0, 0, 255, 255}));   // the last content pixel
  EXPECT_EQ(at(2, 2), (std::array<int, 4>{0, 0, 0, 0}));         // outside the content area
  EXPECT_EQ(at(36, 24), (std::array<int, 4>{0, 0, 0, 0}));
  tolvi_interface::instance()->unbind_program();
}

TEST_F(widget_gl_gl_test, the_containers_draw_shows_the_picture_in_place_of_children) {
  tolvi_interface::instance()->load_ui_programs();
  widget_gl g("view", 7, true, false, false);
  paint_quarter(g, false);
  g.add_item(new widget_gl("child", 8, true, false, false));  // never drawn
  constexpr int w = 48, h = 40;
  tolvi_interface::instance()->resize(w, h);
  constexpr double y_down[4] = {0, w, h, 0};
  const gl::test::rgba_image image = gl::test::render(w, h, [&] { g.draw({4, 4}, 1.0f); }, y_down);
  const auto at = [&](int x, int y) { return image.at(x, h - 1 - y); };
  EXPECT_EQ(at(10, 9), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(at(28, 18), (std::array<int, 4>{0, 0, 255, 255}));
  tolvi_interface::instance()->unbind_program();
}

TEST_F(widget_gl_gl_test, a_picture_never_drawn_into_draws_nothing) {
  tolvi_interface::instance()->load_ui_programs();
  widget_gl g("view", 7, true, false, false);
  const gl::test::rgba_image image = gl::test::render(16, 16, [&] { g.draw_children({0, 0}, 1.0f); });
  EXPECT_EQ(image.count(0, 0, 0, 0), 16 * 16);
}

}  // namespace
}  // namespace ulra::tolvi::test
