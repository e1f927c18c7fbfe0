#pragma once
// FreeType behind the GL fonts: finds a font file for a face name and
// rasterises glyphs into 8-bit coverage. Included only by the font sources.
//
// A face name holding a "/" is a font file path. Otherwise it names a family
// ("DejaVu Sans"): the system font folders are searched for a file whose name,
// without spaces, dashes, underscores and case, equals it (with "bold"
// appended first for weights from 600).
//
// Thread-safe: one FreeType library for the process, used under a mutex.

#include <cstdint>
#include <string>
#include <vector>

#include "ulra/gl/font.h"

namespace ulra::gl::freetype {

struct glyph {
  glyph_metrics metrics;
  // black_box_y rows of black_box_x coverage bytes, top row first.
  std::vector<std::uint8_t> coverage;
};

struct face_metrics {
  std::int32_t ascender = 0;   // pixels above the baseline, rounded up
  std::int32_t descender = 0;  // pixels below it, as a positive number
};

// The font file for a face name and weight; empty when none is found.
std::string find_font_file(const std::string& face_name, std::int32_t weight);

// Rasterises `count` characters from `first` at `height` pixels per em.
// False, with `error` naming the face and the reason, when the height is not
// positive, no file is found or FreeType refuses it.
bool rasterise(const std::string& face_name, std::int32_t height, std::int32_t weight, std::int32_t first,
               std::int32_t count, std::vector<glyph>& glyphs, face_metrics& face, std::string& error);

}  // namespace ulra::gl::freetype
