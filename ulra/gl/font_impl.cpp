#include <GL/glew.h>

#include <algorithm>

#include "ulra/assert.h"
#include "ulra/gl/font.h"
#include "ulra/gl/freetype_glyphs_impl.h"
#include "ulra/gl/gl_vertex.h"
#include "ulra/log_stream.h"

namespace ulra::gl {
namespace {

bool printable(unsigned char c) { return c >= font_first_char && c < font_first_char + font_char_count; }

// Two triangles of a quad: corners (left, bottom)-(right, top) in the current
// coordinates with texture coordinates in texels.
void add_quad(std::vector<gl_vertex_t2f_v2f>& out, float left, float bottom, float right, float top, float s0,
              float t_bottom, float s1, float t_top) {
  out.push_back({s0, t_top, left, top});
  out.push_back({s0, t_bottom, left, bottom});
  out.push_back({s1, t_top, right, top});
  out.push_back({s0, t_bottom, left, bottom});
  out.push_back({s1, t_bottom, right, bottom});
  out.push_back({s1, t_top, right, top});
}

// The quads of `text` set from `pen` on: `glyph(vertices, index, metrics,
// pen)` adds the quad of one printable character; unprintable ones are
// skipped, and each printable one moves the pen on by its cell.
template <class Glyph>
std::vector<gl_vertex_t2f_v2f> text_quads(const std::string& text, const glyph_metrics* metrics, float pen,
                                          Glyph glyph) {
  std::vector<gl_vertex_t2f_v2f> vertices;
  vertices.reserve(text.size() * 6);
  for (unsigned char c : text) {
    if (!printable(c)) continue;
    const std::size_t i = c - font_first_char;
    glyph(vertices, i, metrics[i], pen);
    pen += static_cast<float>(metrics[i].cell_inc_x);
  }
  return vertices;
}

// Draws the quads textured with `atlas`, through client arrays.
void draw_quads(texture& atlas, const std::vector<gl_vertex_t2f_v2f>& vertices) {
  if (vertices.empty()) return;
  gl_vertex_array<gl_vertex_t2f_v2f> array;
  array.update(vertices, detail::stream_draw);
  atlas.enable();
  atlas.bind();
  array.draw(GL_TRIANGLES);
  atlas.unbind();
}

// White texels with the coverage in every channel.
void upload_coverage(texture_rectangle& target, std::int32_t width, std::int32_t height,
                     const std::vector<std::uint8_t>& coverage) {
  std::vector<std::uint8_t> rgba(coverage.size() * 4);
  for (std::size_t i = 0; i < coverage.size(); ++i) std::fill_n(rgba.begin() + static_cast<std::ptrdiff_t>(i * 4), 4, coverage[i]);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  target.put_data(width, height, rgba.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
  target.bind();
  // Glyph quads map texel to pixel; nearest keeps the edges as rasterised.
  target.set_parameter(GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  target.set_parameter(GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  target.set_parameter(GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  target.set_parameter(GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  target.unbind();
}

}  // namespace

// --- font ---------------------------------------------------------------------

font::font(std::string face_name, std::int32_t height, std::int32_t weight)
    : face_name_(std::move(face_name)), height_(height), weight_(weight), atlas_(true) {}

bool font::rasterise() {
  if (rasterised_) return true;
  if (failed_) return false;
  std::vector<freetype::glyph> glyphs;
  freetype::face_metrics face;
  std::string error;
  if (!freetype::rasterise(face_name_, height_, weight_, font_first_char, font_char_count, glyphs, face, error)) {
    failed_ = true;
    log_error << log_module("graphics") << "ulra::gl::font : " << error << "; the font draws nothing.";
    return false;
  }
  for (std::int32_t i = 0; i < font_char_count; ++i) {
    metrics_[static_cast<std::size_t>(i)] = glyphs[static_cast<std::size_t>(i)].metrics;
    coverage_[static_cast<std::size_t>(i)] = std::move(glyphs[static_cast<std::size_t>(i)].coverage);
  }
  rasterised_ = true;
  return true;
}

bool font::use_font_bitmaps() {
  if (!needs_init_) return true;
  if (!rasterise()) return false;
  // The black boxes side by side, top rows first.
  std::int32_t width = 0, height = 1;
  for (std::int32_t i = 0; i < font_char_count; ++i) {
    atlas_x_[static_cast<std::size_t>(i)] = width;
    width += static_cast<std::int32_t>(metrics_[static_cast<std::size_t>(i)].black_box_x);
    height = std::max(height, static_cast<std::int32_t>(metrics_[static_cast<std::size_t>(i)].black_box_y));
  }
  width = std::max(width, 1);
  std::vector<std::uint8_t> coverage(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  for (std::int32_t i = 0; i < font_char_count; ++i) {
    const auto& m = metrics_[static_cast<std::size_t>(i)];
    const auto& c = coverage_[static_cast<std::size_t>(i)];
    for (std::uint32_t row = 0; row < m.black_box_y; ++row)
      std::copy_n(c.begin() + static_cast<std::ptrdiff_t>(row * m.black_box_x), m.black_box_x,
                  coverage.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::uint32_t>(width) +
                                                                 static_cast<std::uint32_t>(atlas_x_[static_cast<std::size_t>(i)])));
  }
  upload_coverage(atlas_, width, height, coverage);
  needs_init_ = false;
  return true;
}

void font::draw(float x, float y, const std::string& text) {
  if (needs_init_ && !use_font_bitmaps()) return;
  const auto vertices = text_quads(text, metrics_.data(), x, [&](auto& out, std::size_t i, const glyph_metrics& m,
                                                                    float pen) {
    if (m.black_box_x == 0 || m.black_box_y == 0) return;
    const float left = pen + static_cast<float>(m.origin_x);
    const float top = y + static_cast<float>(m.origin_y);
    const auto s0 = static_cast<float>(atlas_x_[i]);
    add_quad(out, left, top - static_cast<float>(m.black_box_y), left + static_cast<float>(m.black_box_x), top, s0,
             static_cast<float>(m.black_box_y), s0 + static_cast<float>(m.black_box_x), 0.0f);
  });
  // Like a bitmap, only covered pixels change.
  glPushAttrib(GL_COLOR_BUFFER_BIT);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  draw_quads(atlas_, vertices);
  glPopAttrib();
}

// --- Font_GL ------------------------------------------------------------------

Font_GL::Font_GL(std::string face_name, std::int32_t height, std::int32_t weight, std::int32_t flip)
    : texture_rectangle(true), face_name_(std::move(face_name)), height_(height), weight_(weight), flip_(flip) {}

bool Font_GL::build() {
  needs_init_ = false;
  font glyphs(face_name_, height_, weight_);
  if (!glyphs.rasterise()) {
    failed_ = true;
    return false;
  }
  metrics_.assign(glyphs.metrics().begin(), glyphs.metrics().end());
  offsets_.assign(font_char_count, 0);
  std::int32_t width = 0, height = 0, ascent = 0, pen = 0;
  for (std::int32_t j = 0; j < font_char_count; ++j) {
    const auto& m = metrics_[static_cast<std::size_t>(j)];
    offsets_[static_cast<std::size_t>(j)] = pen;
    pen += m.cell_inc_x;
    width += m.cell_inc_x + m.origin_x;
    height = std::max(height, m.origin_y + static_cast<std::int32_t>(m.black_box_y));
    ascent = std::max(ascent, m.origin_y);
  }
  width = std::max(width, 1);
  height = std::max(height, 1);
  baseline_offset_ = height - ascent;

  // Row 0 is the bottom row, as the glyph quads address it (y up).
  std::vector<std::uint8_t> coverage(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  for (std::int32_t j = 0; j < font_char_count; ++j) {
    const auto& m = metrics_[static_cast<std::size_t>(j)];
    const auto& c = glyphs.coverage(j);
    const std::int32_t left = offsets_[static_cast<std::size_t>(j)] + m.origin_x;
    const std::int32_t top_row = baseline_offset_ + m.origin_y - 1;  // from the bottom
    for (std::int32_t r = 0; r < static_cast<std::int32_t>(m.black_box_y); ++r) {
      const std::int32_t row = top_row - r;
      if (row < 0 || row >= height) continue;
      for (std::int32_t col = 0; col < static_cast<std::int32_t>(m.black_box_x); ++col) {
        const std::int32_t x = left + col;
        if (x < 0 || x >= width) continue;
        coverage[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
            c[static_cast<std::size_t>(r) * m.black_box_x + static_cast<std::size_t>(col)];
      }
    }
  }
  upload_coverage(*this, width, height, coverage);
  ++build_count_;
  log_info << log_module("graphics") << "Font_GL : initialized";
  return true;
}

void Font_GL::draw(float x, float y, const std::string& text) {
  if (needs_init_ && !failed_) build();
  if (failed_ || metrics_.empty()) return;
  const auto h = static_cast<float>(this->texture::height());
  const float base_x = static_cast<float>(static_cast<std::int32_t>(x));
  const float base_y = static_cast<float>(static_cast<std::int32_t>(y) - baseline_offset_);
  const auto vertices = text_quads(text, metrics_.data(), base_x, [&](auto& out, std::size_t j, const glyph_metrics& m,
                                                                         float pen) {
    if (m.black_box_x == 0) return;
    const auto ox = static_cast<float>(m.origin_x);
    const auto bw = static_cast<float>(m.black_box_x);
    const auto t = static_cast<float>(offsets_[j]);
    add_quad(out, pen + ox, base_y, pen + ox + bw, base_y + h, t + ox, flip_ ? h : 0.0f, t + ox + bw, flip_ ? 0.0f : h);
  });
  draw_quads(*this, vertices);
}

std::uint32_t Font_GL::text_width(const std::string& text) const {
  if (metrics_.empty()) return 0;
  std::uint32_t width = 0;
  for (unsigned char c : text)
    if (printable(c)) width += static_cast<std::uint32_t>(metrics_[c - font_first_char].cell_inc_x);
  return width;
}

void Font_GL::release_glyphs() {
  if (!needs_init_) {
    make_shared_texture();  // the old storage goes back to the texture manager
    metrics_.clear();
    offsets_.clear();
  }
  needs_init_ = true;
  failed_ = false;
}

void Font_GL::set_height(std::int32_t height) {
  if (height == height_) return;
  height_ = height;
  release_glyphs();
}

void Font_GL::set_face_name(const std::string& name) {
  if (name == face_name_) return;
  face_name_ = name;
  release_glyphs();
}

}  // namespace ulra::gl
