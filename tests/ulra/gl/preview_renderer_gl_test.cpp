#include <array>
#include <cstdint>
#include <vector>

#include "gl_test_support.h"
#include "ulra/gl/framebuffer.h"
#include "ulra/gl/preview_renderer.h"
#include "ulra/gl/texture.h"
#include "ulra/picture.h"

namespace ulra::gl::test {
namespace {

using rgb = std::array<int, 3>;
using rgb_picture = ulra::picture<std::uint8_t, 3>;

class preview_renderer_gl_test : public gl_fixture {
 protected:
  // The target's pixels, bottom row first, through the picture overload.
  static rgb_picture pixels_of(texture& target) {
    framebuffer fb(0, true);
    fb.bind();
    fb.attach(target, 0, 0);
    rgb_picture out;
    read_pixels(0, 0, target.width(), target.height(), GL_RGB, out);
    fb.unbind();
    return out;
  }
  static rgb at(const rgb_picture& p, int x, int y) {
    const std::uint8_t* px = p.data() + (y * p.width() + x) * 3;
    return {px[0], px[1], px[2]};
  }
  // A w x h RGBA source: `left` over the columns below `split`, `right` from it on.
  static texture_rectangle source(int w, int h, int split, std::array<std::uint8_t, 4> left,
                                  std::array<std::uint8_t, 4> right, gl_enum internal_format) {
    std::vector<std::uint8_t> texels;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (std::uint8_t c : x < split ? left : right) texels.push_back(c);
    texture_rectangle t(true);
    t.put_data(w, h, texels.data(), GL_RGBA, internal_format, GL_UNSIGNED_BYTE);
    return t;
  }
};

TEST_F(preview_renderer_gl_test, render_copies_a_same_sized_opaque_source_exactly) {
  // Distinct texels in both directions: any flip, offset or filtering shows.
  const int w = 5, h = 3;
  std::vector<std::uint8_t> texels;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) texels.insert(texels.end(), {std::uint8_t(40 * x), std::uint8_t(70 * y), 9, 255});
  texture_rectangle src(true);
  src.put_data(w, h, texels.data(), GL_RGBA, GL_RGB8, GL_UNSIGNED_BYTE);
  texture_2d target(true);
  target.put_data(w, h, nullptr, GL_RGB, GL_RGB8, GL_UNSIGNED_BYTE);

  preview_renderer preview;
  preview.render(src, target);
  const rgb_picture out = pixels_of(target);
  ASSERT_EQ(out.width(), w);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) EXPECT_EQ(at(out, x, y), (rgb{40 * x, 70 * y, 9})) << x << "," << y;
}

TEST_F(preview_renderer_gl_test, draw_fitted_letterboxes_by_aspect) {
  texture_rectangle red = source(8, 8, 0, {0, 0, 0, 0}, {255, 0, 0, 255}, GL_RGB8);
  texture_2d target(true);
  target.put_data(8, 8, nullptr, GL_RGB, GL_RGB8, GL_UNSIGNED_BYTE);
  framebuffer fb(0, true);
  preview_renderer preview;
  struct fit_case {
    float aspect;
    int x0, x1, y0, y1;  // the red pixels, half-open
  };
  for (const fit_case& c : {fit_case{0.5f, 2, 6, 0, 8}, fit_case{2.0f, 0, 8, 2, 6}, fit_case{1.0f, 0, 8, 0, 8}}) {
    fb.bind();
    fb.attach(target, 0, 0);
    fb.push_viewport(0, 0, 8, 8);
    preview.draw_fitted(red, target, c.aspect);
    fb.pop_viewport();
    fb.unbind();
    const rgb_picture out = pixels_of(target);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool inside = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
        EXPECT_EQ(at(out, x, y), (inside ? rgb{255, 0, 0} : rgb{0, 0, 0})) << c.aspect << ": " << x << "," << y;
      }
  }
}

TEST_F(preview_renderer_gl_test, transparent_parts_show_the_checkerboard_and_state_is_restored) {
  // Left half fully transparent, right half opaque blue.
  texture_rectangle half = source(60, 60, 30, {255, 255, 255, 0}, {0, 0, 255, 255}, GL_RGBA8);
  texture_2d target(true);
  target.put_data(60, 60, nullptr, GL_RGB, GL_RGB8, GL_UNSIGNED_BYTE);

  glEnable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ZERO);
  glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
  glColor4f(0.5f, 0.5f, 0.5f, 0.5f);
  preview_renderer preview;
  preview.render(half, target);

  // The 2 x 2 checker image repeats once per 30 pixels: 15-pixel texels,
  // grey 208 at the origin.
  const rgb_picture out = pixels_of(target);
  const rgb light{255, 255, 255}, dark{208, 208, 208}, blue{0, 0, 255};
  EXPECT_EQ(at(out, 0, 0), dark);
  EXPECT_EQ(at(out, 14, 14), dark);
  EXPECT_EQ(at(out, 15, 0), light);
  EXPECT_EQ(at(out, 0, 15), light);
  EXPECT_EQ(at(out, 15, 15), dark);
  EXPECT_EQ(at(out, 29, 59), dark);
  EXPECT_EQ(at(out, 29, 44), light);
  for (int y : {0, 31, 59})
    for (int x : {30, 45, 59}) EXPECT_EQ(at(out, x, y), blue) << x << "," << y;

  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  GLint blend_source = 0, blend_destination = 0;
  glGetIntegerv(GL_BLEND_SRC, &blend_source);
  glGetIntegerv(GL_BLEND_DST, &blend_destination);
  EXPECT_EQ(blend_source, GL_ONE);
  EXPECT_EQ(blend_destination, GL_ZERO);
  GLfloat clear[4], colour[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_FLOAT_EQ(clear[2], 0.75f);
  EXPECT_FLOAT_EQ(colour[3], 0.5f);
  GLfloat texture_matrix[16];
  glGetFloatv(GL_TEXTURE_MATRIX, texture_matrix);
  EXPECT_FLOAT_EQ(texture_matrix[0], 1.0f);
  glDisable(GL_CULL_FACE);
  glColor4f(1, 1, 1, 1);
  glClearColor(0, 0, 0, 1);
}

TEST_F(preview_renderer_gl_test, read_pixels_into_pictures_reshapes_and_refuses_bad_requests) {
  texture_rectangle grey = source(6, 4, 3, {10, 10, 10, 255}, {200, 200, 200, 255}, GL_RGBA8);
  framebuffer fb(0, true);
  fb.bind();
  fb.attach(grey, 0, 0);

  rgb_picture colour(2, 9);
  read_pixels(0, 0, 6, 4, GL_RGB, colour);
  EXPECT_EQ(colour.width(), 6);
  EXPECT_EQ(colour.height(), 4);
  EXPECT_EQ(colour.data_size(), 6 * 4 * 3);
  EXPECT_EQ(at(colour, 2, 3), (rgb{10, 10, 10}));
  EXPECT_EQ(at(colour, 3, 0), (rgb{200, 200, 200}));

  // Odd row length of a one-channel picture: pack alignment 1.
  ulra::picture<std::uint8_t, 1> red;
  read_pixels(1, 1, 3, 2, GL_RED, red);
  ASSERT_EQ(red.data_size(), 6);
  EXPECT_EQ(std::vector<int>(red.data(), red.data() + 6), (std::vector<int>{10, 10, 200, 10, 10, 200}));

  ulra::test::report_capture capture;
  rgb_picture untouched(2, 2);
  read_pixels(0, 0, 0, 4, GL_RGB, untouched);
  EXPECT_TRUE(capture.contains("width_ > 0 && height_ > 0"));
  // Four components per pixel would overrun a three-channel picture.
  read_pixels(0, 0, 6, 4, GL_RGBA, untouched);
  EXPECT_TRUE(capture.contains("read_components(format) <= Channels"));
  EXPECT_EQ(untouched.width(), 2);
  fb.unbind();
}

}  // namespace
}  // namespace ulra::gl::test
