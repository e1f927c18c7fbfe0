// Fonts and text meshes under llvmpipe: a text mesh drawn with the texture
// font against a reference rendered straight from FreeType, the placement of
// the bitmap and texture fonts, and bad fonts that draw nothing.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

#include "gl_test_support.h"
#include "support/scoped_setting.h"
#include "ulra/gl/font.h"
#include "ulra/gl/gl_debug_settings.h"
#include "ulra/gl/text_mesh.h"

namespace ulra::gl::test {
namespace {

const char* const k_face = "DejaVu Sans";
const char* const k_face_file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";  // fonts-dejavu-core

// A colour target of its own, bound for drawing while it lives; black, with
// an orthographic projection of its pixels (y down or y up).
class offscreen {
 public:
  offscreen(int width, int height, bool y_down) : width_(width), height_(height) {
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    if (y_down)
      glOrtho(0, width, height, 0, -1, 1);
    else
      glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(1, 1, 1, 1);
  }
  ~offscreen() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo_);
    glDeleteTextures(1, &texture_);
  }
  // Red channel of every pixel, row 0 the bottom row.
  std::vector<int> red() const {
    std::vector<unsigned char> rgba(static_cast<std::size_t>(width_ * height_ * 4));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<int> out(static_cast<std::size_t>(width_ * height_));
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = rgba[i * 4];
    return out;
  }
  // Lowest and highest row with a lit pixel (-1, -1 when none).
  std::pair<int, int> lit_rows() const {
    const auto r = red();
    int low = -1, high = -1;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        if (r[static_cast<std::size_t>(y * width_ + x)] > 0) {
          if (low < 0) low = y;
          high = y;
        }
    return {low, high};
  }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_, height_;
  GLuint texture_ = 0, fbo_ = 0;
};

using font_gl_test = gl_fixture;

// White text blended over black, rendered on the CPU from FreeType's own
// glyph images at the positions the font's metrics give (y down, the line
// top at `y`).
std::vector<double> freetype_reference(const std::string& text, int pixel_height, int width, int height, int x,
                                       int y) {
  std::vector<double> image(static_cast<std::size_t>(width * height), 0.0);
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0) return image;
  if (FT_New_Face(library, k_face_file, 0, &face) == 0) {
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_height));
    const int ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    int pen = x;
    for (unsigned char c : text) {
      if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
      const FT_GlyphSlot g = face->glyph;
      const int left = pen + g->bitmap_left, top = y + ascender - g->bitmap_top;
      for (unsigned row = 0; row < g->bitmap.rows; ++row)
        for (unsigned col = 0; col < g->bitmap.width; ++col) {
          const int px = left + static_cast<int>(col), py = top + static_cast<int>(row);
          if (px < 0 || py < 0 || px >= width || py >= height) continue;
          const double a = g->bitmap.buffer[row * static_cast<unsigned>(g->bitmap.pitch) + col] / 255.0;
          double& d = image[static_cast<std::size_t>((height - 1 - py) * width + px)];  // row 0 at the bottom
          d = 255.0 * a + d * (1.0 - a);
        }
      pen += static_cast<int>(g->advance.x >> 6);
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return image;
}

TEST_F(font_gl_test, a_text_mesh_drawn_with_the_texture_font_matches_freetype) {
  const auto font = font_record::load(k_face, 24);
  ASSERT_NE(font, nullptr);
  const std::string text = "Kaveli 123";
  const text_mesh mesh = build_text_mesh(*font, text);
  ASSERT_NE(mesh.array, nullptr);
  EXPECT_EQ(mesh.array->size(), static_cast<std::int32_t>(6 * text.size()));
  EXPECT_EQ(mesh.atlas, &font->atlas);

  offscreen target(192, 48, true);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  draw_text_mesh(mesh, 7, 9);
  glDisable(GL_BLEND);
  const auto drawn = target.red();
  const auto reference = freetype_reference(text, 24, target.width(), target.height(), 7, 9);

  // Tolerance: 2 of 255 per pixel, for the rounding of 8-bit blending.
  int lit = 0, worst = 0;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    worst = std::max(worst, static_cast<int>(std::lround(std::abs(drawn[i] - reference[i]))));
    lit += reference[i] > 127.0;
  }
  EXPECT_GT(lit, 150);  // the reference itself shows the text
  EXPECT_LE(worst, 2);
}

TEST_F(font_gl_test, text_meshes_have_six_vertices_per_byte_and_scaled_fonts_get_margins) {
  font_record font;
  font.line = 12;
  font.scaled = true;
  font.scale = 2.0f;
  font.atlas_width = 100;
  font.atlas_height = 50;
  font.glyphs['A'] = glyph_record{10, 20, 8, 9, 1, 9, 10, 8, 9};
  // A byte without a glyph still makes its six vertices and advances by its
  // entry (nothing).
  const text_mesh mesh = build_text_mesh(font, std::string("A\x01") + "A");
  ASSERT_NE(mesh.array, nullptr);
  ASSERT_EQ(mesh.array->size(), 18);
  const gl_vertex_t2f_v2f* v = mesh.array->data();
  EXPECT_FLOAT_EQ(v[0].x, 0.0f);  // (0 + 1 - 1) x 2
  EXPECT_FLOAT_EQ(v[0].y, 4.0f);  // (12 - 9 - 0 - 1) x 2
  EXPECT_FLOAT_EQ(v[0].s, 0.17f);
  EXPECT_FLOAT_EQ(v[0].t, 0.54f);
  EXPECT_FLOAT_EQ(v[4].x, 20.0f);  // (1 + 8 + 1) x 2
  EXPECT_FLOAT_EQ(v[4].y, 26.0f);  // (3 + 9 + 1) x 2
  EXPECT_FLOAT_EQ(v[4].s, 0.11f);
  EXPECT_FLOAT_EQ(v[4].t, 0.44f);
  EXPECT_FLOAT_EQ(v[12].x, 20.0f);  // the third glyph starts one advance on

  const text_mesh empty = build_text_mesh(font, "");
  EXPECT_EQ(empty.array, nullptr);
  EXPECT_EQ(empty.atlas, nullptr);
  EXPECT_EQ(empty.scale, 1.0f);
  EXPECT_FALSE(empty.scaled);
}

TEST_F(font_gl_test, skipped_fonts_and_empty_meshes_draw_nothing) {
  const auto font = font_record::load(k_face, 16);
  ASSERT_NE(font, nullptr);
  offscreen target(64, 32, true);
  {
    auto skip = ulra::test::scoped_setting([] { return debug_settings().get_skip_fonts(); },
                                           [](bool v) { debug_settings().set_skip_fonts(v); }, true);
    draw_text_mesh(build_text_mesh(*font, "Kav"), 2, 2);
  }
  draw_text_mesh(build_text_mesh(*font, ""), 2, 2);
  EXPECT_EQ(target.lit_rows().first, -1);
}

// Both fonts put the baseline at the given y (y up): an "H" covers the rows
// from y to y + its origin y.
TEST_F(font_gl_test, bitmap_and_texture_fonts_draw_on_the_baseline) {
  font bitmap(k_face, 20);
  Font_GL texture_font(k_face, 20);
  EXPECT_EQ(texture_font.text_width("H"), 0u);  // not built yet
  {
    offscreen target(64, 48, false);
    bitmap.draw(10, 12, "H");
    ASSERT_FALSE(bitmap.needs_init());
    const auto& h = bitmap.metrics()['H' - 32];
    EXPECT_EQ(target.lit_rows(), std::make_pair(12, 12 + h.origin_y - 1));
  }
  {
    offscreen target(64, 48, false);
    texture_font.draw(10, 12, "H");
    ASSERT_FALSE(texture_font.needs_init());
    const auto& h = texture_font.metrics()['H' - 32];
    EXPECT_EQ(target.lit_rows(), std::make_pair(12, 12 + h.origin_y - 1));
    int ascent = 0;
    for (int i = 0; i < font_char_count; ++i) ascent = std::max(ascent, texture_font.metrics()[i].origin_y);
    EXPECT_EQ(texture_font.baseline_offset(), texture_font.texture::height() - ascent);
    EXPECT_EQ(texture_font.glyph_offsets()[2], texture_font.metrics()[0].cell_inc_x + texture_font.metrics()[1].cell_inc_x);
  }
  const std::uint32_t h_width = static_cast<std::uint32_t>(texture_font.metrics()['H' - 32].cell_inc_x);
  EXPECT_EQ(texture_font.text_width("HH"), 2 * h_width);
  EXPECT_EQ(texture_font.text_width("H\xC3H"), 2 * h_width);  // bytes above 127 add nothing
}

TEST_F(font_gl_test, texture_font_rebuilds_once_after_changes_and_not_for_unchanged_values) {
  Font_GL f(k_face, 18);
  offscreen target(64, 32, false);
  f.draw(0, 4, "a");
  EXPECT_EQ(f.build_count(), 1);
  f.set_height(18);
  f.draw(0, 4, "a");
  EXPECT_EQ(f.build_count(), 1);
  f.set_face_name("DejaVu Sans Mono");
  f.set_face_name("DejaVu Serif");
  EXPECT_EQ(f.text_width("a"), 0u);  // released
  f.draw(0, 4, "a");
  EXPECT_EQ(f.build_count(), 2);
}

// Bad input: no file for the face, a height of 0 or below. Reported once,
// nothing drawn, and the caller goes on; a good face name brings it back.
TEST_F(font_gl_test, missing_faces_and_bad_heights_are_reported_and_draw_nothing) {
  ulra::test::report_capture capture;
  EXPECT_EQ(font_record::load("No Such Face Kaveli", 20), nullptr);
  EXPECT_EQ(font_record::load(k_face, 0), nullptr);
  EXPECT_EQ(font_record::load(k_face, -4), nullptr);
  EXPECT_EQ(font_record::load("/no/such/file.ttf", 20), nullptr);
  EXPECT_EQ(capture.count("no font file found for 'No Such Face Kaveli'"), 1);
  EXPECT_EQ(capture.count("the font height 0 of 'DejaVu Sans' is not positive"), 1);
  EXPECT_EQ(capture.count("the font height -4 of 'DejaVu Sans' is not positive"), 1);

  offscreen target(64, 32, false);
  capture.clear();
  Font_GL missing("No Such Face Kaveli", 16);
  missing.draw(2, 8, "Kav");
  missing.draw(2, 8, "Kav");
  font zero(k_face, 0);
  zero.draw(2, 8, "Kav");
  zero.draw(2, 8, "Kav");
  EXPECT_EQ(target.lit_rows().first, -1);
  EXPECT_EQ(capture.count("no font file found"), 1);
  EXPECT_EQ(capture.count("is not positive"), 1);
  EXPECT_EQ(missing.text_width("Kav"), 0u);

  missing.set_face_name(k_face);
  missing.draw(2, 8, "Kav");
  EXPECT_NE(target.lit_rows().first, -1);
}

}  // namespace
}  // namespace ulra::gl::test
