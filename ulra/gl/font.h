#pragma once
// Fonts for the 96 printable ASCII characters 32 to 127 that GL draws from
// any renderer, built with FreeType from a system font.
//
// `font`: the glyphs rasterised with their metrics (one `glyph_metrics`
// record per character, as GDI gave them), drawn from a texture atlas of the
// glyph black boxes with the baseline at the given position. The atlas takes
// the place of per-glyph display lists, which the core profile lacks.
//
// `Font_GL`: a rectangle texture holding all 96 glyphs in one row (glyph j's
// cell starts at the sum of the advances before it, the baseline lies
// `baseline_offset` texels above the bottom), each glyph drawn as a textured
// quad the full height of the atlas, so text is transformed, blended and
// scaled like any geometry. The texture is white with the coverage in every
// channel: callers enable blending (or alpha testing) as they need.
//
// Both build lazily at the first `draw` on whatever context is current then;
// the textures belong to the share group. A font that cannot be built (no
// file for the face name, a height of 0 or less) is reported once and draws
// nothing until its face name or height changes. A font object is used by
// one thread at a time, with a context current.
//
// Characters outside 32 to 127 draw nothing and advance by nothing.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ulra/gl/texture.h"

namespace ulra::gl {

// One glyph's measures (GDI's GLYPHMETRICS): black-box size, the black box's
// top-left corner relative to the pen on the baseline (y up), and the advance.
struct glyph_metrics {
  std::uint32_t black_box_x = 0;
  std::uint32_t black_box_y = 0;
  std::int32_t origin_x = 0;
  std::int32_t origin_y = 0;
  std::int16_t cell_inc_x = 0;
  std::int16_t cell_inc_y = 0;
};

inline constexpr std::int32_t font_first_char = 32;
inline constexpr std::int32_t font_char_count = 96;

class font {
 public:
  // `height` in pixels per em; `weight` 400 regular, 700 bold.
  font(std::string face_name, std::int32_t height, std::int32_t weight = 400);

  // Rasterises the 96 glyphs and uploads the atlas on the current context;
  // false (reported once) when the font cannot be had. Stands for GDI's
  // wglUseFontBitmaps.
  bool use_font_bitmaps();
  // The glyphs and metrics only, without GL: what `Font_GL` builds from.
  bool rasterise();
  // Draws the text with its baseline starting at (x, y), y up, in the current
  // coordinates; builds first when needed.
  void draw(float x, float y, const std::string& text);

  const std::string& face_name() const { return face_name_; }
  std::int32_t height() const { return height_; }
  std::int32_t weight() const { return weight_; }
  bool needs_init() const { return needs_init_; }
  // Metrics of character 32 + i; zero until rasterised.
  const std::array<glyph_metrics, font_char_count>& metrics() const { return metrics_; }
  // Coverage of character 32 + i: black_box_y rows of black_box_x bytes, top
  // row first; empty until rasterised.
  const std::vector<std::uint8_t>& coverage(std::int32_t i) const { return coverage_[static_cast<std::size_t>(i)]; }
  const texture_rectangle& atlas() const { return atlas_; }

 private:
  std::string face_name_;
  std::int32_t height_ = 0;
  std::int32_t weight_ = 400;
  std::array<glyph_metrics, font_char_count> metrics_{};
  std::array<std::vector<std::uint8_t>, font_char_count> coverage_{};
  std::array<std::int32_t, font_char_count> atlas_x_{};  // left texel of each black box
  texture_rectangle atlas_;
  bool rasterised_ = false;
  bool needs_init_ = true;
  bool failed_ = false;
};

class Font_GL : public texture_rectangle {
 public:
  Font_GL(std::string face_name, std::int32_t height, std::int32_t weight = 400, std::int32_t flip = 0);

  // Draws the text with its baseline at (x, y), y up; builds first when needed.
  void draw(float x, float y, const std::string& text);
  const std::string& face_name() const { return face_name_; }
  std::int32_t height() const { return height_; }
  // Sum of the advances of the text's characters 32 to 127; 0 before the
  // font is built.
  std::uint32_t text_width(const std::string& text) const;
  // Both do nothing for the current value; otherwise the built glyphs are
  // released and the next `draw` builds again.
  void set_height(std::int32_t height);
  void set_face_name(const std::string& name);

  bool needs_init() const { return needs_init_; }
  std::int32_t baseline_offset() const { return baseline_offset_; }
  // Null until built.
  const glyph_metrics* metrics() const { return metrics_.empty() ? nullptr : metrics_.data(); }
  const std::int32_t* glyph_offsets() const { return offsets_.empty() ? nullptr : offsets_.data(); }
  // How often the glyphs were built (for checks that a change rebuilds once).
  std::int32_t build_count() const { return build_count_; }

 private:
  bool build();
  void release_glyphs();

  std::vector<glyph_metrics> metrics_;
  std::vector<std::int32_t> offsets_;
  std::string face_name_;
  std::int32_t height_ = 0;
  std::int32_t weight_ = 400;
  std::int32_t baseline_offset_ = 0;
  std::int32_t flip_ = 0;
  bool needs_init_ = true;
  bool failed_ = false;
  std::int32_t build_count_ = 0;
};

}  // namespace ulra::gl
