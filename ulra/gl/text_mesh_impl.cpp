#include <GL/glew.h>

#include <algorithm>

#include "ulra/gl/freetype_glyphs_impl.h"
#include "ulra/gl/gl_debug_settings.h"
#include "ulra/gl/text_mesh.h"
#include "ulra/log_stream.h"

namespace ulra::gl {
namespace {

// Glyph rows wrap at this width, well inside every driver's rectangle limit.
constexpr std::int32_t k_atlas_row_width = 2048;

}  // namespace

std::shared_ptr<font_record> font_record::load(const std::string& face_name, std::int32_t height) {
  constexpr std::int32_t first = 32, count = 95;
  std::vector<freetype::glyph> glyphs;
  freetype::face_metrics face;
  std::string error;
  if (!freetype::rasterise(face_name, height, 400, first, count, glyphs, face, error)) {
    log_error << log_module("graphics") << "font_record::load : " << error << "; text in this font is not drawn.";
    return nullptr;
  }
  auto record = std::make_shared<font_record>();
  record->line = static_cast<std::uint32_t>(std::max(face.ascender, 0));
  // Shelf packing: glyphs left to right, a new shelf when a row is full.
  std::int32_t x = 0, y = 0, shelf = 0, width = 1;
  for (std::int32_t i = 0; i < count; ++i) {
    const auto& m = glyphs[static_cast<std::size_t>(i)].metrics;
    const auto w = static_cast<std::int32_t>(m.black_box_x), h = static_cast<std::int32_t>(m.black_box_y);
    if (x + w > k_atlas_row_width) {
      y += shelf;
      x = 0;
      shelf = 0;
    }
    glyph_record& g = record->glyphs[static_cast<std::size_t>(first + i)];
    g.atlas_x = static_cast<float>(x);
    g.atlas_y = static_cast<float>(y);
    g.texel_width = m.black_box_x;
    g.texel_height = m.black_box_y;
    g.quad_width = static_cast<float>(w);
    g.quad_height = static_cast<float>(h);
    g.x_offset = static_cast<float>(m.origin_x);
    g.y_offset = static_cast<float>(m.origin_y);
    g.advance = static_cast<float>(m.cell_inc_x);
    x += w;
    width = std::max(width, x);
    shelf = std::max(shelf, h);
  }
  const std::int32_t atlas_height = std::max(y + shelf, 1);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(atlas_height) * 4, 0);
  for (std::int32_t i = 0; i < count; ++i) {
    const auto& src = glyphs[static_cast<std::size_t>(i)];
    const glyph_record& g = record->glyphs[static_cast<std::size_t>(first + i)];
    for (std::uint32_t r = 0; r < g.texel_height; ++r)
      for (std::uint32_t c = 0; c < g.texel_width; ++c) {
        // White with the coverage in alpha: drawn with the usual alpha blend.
        const std::size_t at =
            ((static_cast<std::size_t>(g.atlas_y) + r) * static_cast<std::size_t>(width) + static_cast<std::size_t>(g.atlas_x) + c) * 4;
        std::fill_n(rgba.begin() + static_cast<std::ptrdiff_t>(at), 3, std::uint8_t{255});
        rgba[at + 3] = src.coverage[r * g.texel_width + c];
      }
  }
  record->atlas_width = static_cast<std::uint32_t>(width);
  record->atlas_height = static_cast<std::uint32_t>(atlas_height);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  record->atlas.put_data(width, atlas_height, rgba.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
  record->atlas.bind();
  record->atlas.set_parameter(GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  record->atlas.set_parameter(GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  record->atlas.unbind();
  return record;
}

text_mesh build_text_mesh(const font_record& font, const std::string& text) {
  text_mesh mesh;
  if (text.empty()) return mesh;
  // Errors left by earlier calls are not this mesh's (bounded: GL keeps at
  // most one flag per error kind).
  for (int i = 0; i < 8 && glGetError() != GL_NO_ERROR; ++i) {
  }
  auto array = std::make_shared<gl_vertex_array<gl_vertex_t2f_v2f>>(false);
  array->init(static_cast<std::uint32_t>(6 * text.size()), GL_STREAM_DRAW);
  gl_vertex_t2f_v2f* v = array->map_buffer();
  float pen = 0.0f;
  const auto line = static_cast<float>(font.line);
  const auto vertical = static_cast<float>(font.vertical_offset);
  for (unsigned char c : text) {
    const glyph_record& g = font.glyphs[c];
    float left = pen + g.x_offset;
    float right = left + g.quad_width;
    float top = line - g.y_offset - vertical;
    float bottom = top + g.quad_height;
    float s0 = g.atlas_x, t0 = g.atlas_y;
    float s1 = g.atlas_x + static_cast<float>(g.texel_width), t1 = g.atlas_y + static_cast<float>(g.texel_height);
    if (font.scaled) {
      // One unit of margin around the quad, seven texels inside the cell:
      // the distance field's edge stays inside the quad.
      left = (left - 1) * font.scale;
      right = (right + 1) * font.scale;
      top = (top - 1) * font.scale;
      bottom = (bottom + 1) * font.scale;
      const auto w = static_cast<float>(font.atlas_width), h = static_cast<float>(font.atlas_height);
      s0 = (s0 + 7) / w;
      s1 = (s1 - 7) / w;
      t0 = (t0 + 7) / h;
      t1 = (t1 - 7) / h;
    }
    if (v) {
      *v++ = {s0, t0, left, top};
      *v++ = {s0, t1, left, bottom};
      *v++ = {s1, t0, right, top};
      *v++ = {s0, t1, left, bottom};
      *v++ = {s1, t1, right, bottom};
      *v++ = {s1, t0, right, top};
    }
    pen += g.advance;
  }
  array->unmap_buffer();
  mesh.text = text;
  mesh.atlas = &font.atlas;
  mesh.array = std::move(array);
  mesh.scale = font.scale;
  mesh.scaled = font.scaled;
  mesh.atlas_2d = font.atlas_2d;
  return mesh;
}

void draw_text_mesh(const text_mesh& mesh, float x, float y) {
  if (debug_settings().get_skip_fonts() || mesh.text.empty()) return;
  if (mesh.scaled ? mesh.atlas_2d == 0 : (!mesh.atlas || !mesh.atlas->is_valid())) return;
  if (!mesh.array) return;
  glTranslatef(x, y, 0.0f);
  // The scaled (distance-field) atlas is drawn as a plain 2-D texture: the
  // UI toolkit's distance-field shading comes with the toolkit.
  const gl_enum target = mesh.scaled ? GL_TEXTURE_2D : mesh.atlas->get_target();
  glEnable(target);
  glBindTexture(target, mesh.scaled ? mesh.atlas_2d : mesh.atlas->get_id());
  mesh.array->draw_arrays(GL_TRIANGLES, 0, static_cast<std::uint32_t>(6 * mesh.text.size()));
  glBindTexture(target, 0);
  glDisable(target);
  glTranslatef(-x, -y, 0.0f);
}

}  // namespace ulra::gl
