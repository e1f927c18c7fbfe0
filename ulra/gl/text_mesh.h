#pragma once
// Text meshes: the glyph quads of a string in one vertex array, built from a
// font record's glyph table and drawn from the record's atlas.
//
// The font record is the font manager's (it measures and draws text for the
// UI and the band display); this header carries what the mesh reads of it,
// and `font_record::load`, the least of the manager's loading: a face
// rasterised with FreeType into a rectangle atlas addressed in texels.
//
// Coordinates are y down (the UI's): a glyph's top lies at the record's line
// value minus its y offset minus the vertical offset. Everything runs on the
// UI thread with a GL context current.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "ulra/gl/gl_vertex.h"
#include "ulra/gl/texture.h"

namespace ulra::gl {

// One byte value's glyph: atlas position and size in texels, quad size,
// offsets from the pen and the advance, in pixels.
struct glyph_record {
  float atlas_x = 0, atlas_y = 0;
  float quad_width = 0, quad_height = 0;
  float x_offset = 0, y_offset = 0;
  float advance = 0;
  std::uint32_t texel_width = 0, texel_height = 0;
};

struct font_record {
  std::uint32_t line = 0;
  std::int32_t vertical_offset = 0;
  float scale = 1.0f;
  // True for a normalised 2-D atlas drawn at `scale`, false for the
  // rectangle atlas drawn 1:1.
  bool scaled = false;
  std::uint32_t atlas_width = 0, atlas_height = 0;
  texture_rectangle atlas{true};
  gl_uint atlas_2d = 0;  // owned by whoever made the 2-D atlas
  std::array<glyph_record, 256> glyphs{};

  // The face (a family name or a font file path) at `height` pixels per em,
  // characters 32 to 126, in a rectangle atlas uploaded on the current
  // context; null, reported once per call, when the font cannot be had.
  static std::shared_ptr<font_record> load(const std::string& face_name, std::int32_t height);
};

struct text_mesh {
  std::string text;
  const texture_rectangle* atlas = nullptr;  // the font's, valid while the font lives
  std::shared_ptr<gl_vertex_array<gl_vertex_t2f_v2f>> array;
  float scale = 1.0f;
  bool scaled = false;
  gl_uint atlas_2d = 0;
};

// Six vertices (two triangles) per byte of the text; an empty text gives the
// empty record and makes no GL call.
text_mesh build_text_mesh(const font_record& font, const std::string& text);

// Draws the mesh translated by (x, y), textured from its atlas; nothing when
// fonts are skipped (GL debug settings), the text is empty or the atlas or
// the array is missing. Blending is the caller's.
void draw_text_mesh(const text_mesh& mesh, float x, float y);

}  // namespace ulra::gl
