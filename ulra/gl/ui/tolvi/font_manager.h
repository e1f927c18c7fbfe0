#pragma once
// Text measurement for the toolkit: the font descriptor items carry, and the
// widths, line heights and fitted (shortened) labels that their layout needs.
// The process-wide manager holds the default font of new items and one
// measured record per descriptor, rasterised with FreeType on first use
// (no GL context needed: measuring happens while panels are built).
//
// Thread contract: `instance` may be called from any thread; the record table
// is guarded by the manager's mutex, and a record, once made, is never
// changed or freed while the manager lives.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "ulra/noncopyable.h"
#include "ulra/singleton.h"

namespace ulra {

// Which font: family name (or a font file path), pixel size, scale and a
// flag (distance-field text) that later drawing uses.
struct font_descriptor {
  std::string name;
  std::uint32_t size = 0;
  float scale = 1.0f;
  bool flag = false;
  bool operator==(const font_descriptor&) const = default;
  bool operator<(const font_descriptor& o) const;
};

// The measures of one font: the advance of every byte value and the height
// of a line, in pixels before the descriptor's scale.
struct font_metrics {
  std::array<float, 256> advances{};
  std::int32_t line_height = 0;
};

// A label fitted into a width.
struct fitted_text {
  std::string text;
  std::int32_t width = 0;
  bool shortened = false;
};

class font_manager : public singleton<font_manager>, noncopyable {
 public:
  font_manager();

  // The font new items start with.
  font_descriptor default_font() const;
  void set_default_font(const font_descriptor& font);

  // The measures of the descriptor's font, made on first use; null (reported
  // once per descriptor) when no font file is found for the name.
  const font_metrics* get_font(const font_descriptor& font);
  // Installs the measures of a descriptor (fonts built elsewhere, tests).
  void add_font(const font_descriptor& font, const font_metrics& metrics);

  // Sum of the advances times the scale.
  static std::int32_t text_width(const std::string& text, const font_metrics& metrics, float scale);
  std::int32_t text_width(const std::string& text, const font_descriptor& font);
  // The line height times the scale; 0 for a font that cannot be had.
  std::int32_t line_height(const font_descriptor& font);

  // The text whole when it fits `available`; empty with width 0 when the
  // width is not larger than the ellipsis's; otherwise the longest prefix
  // whose width plus the ellipsis's fits, then the ellipsis.
  fitted_text fit_text(const std::string& text, std::int32_t available, const font_descriptor& font,
                       const std::string& ellipsis);

 private:
  mutable std::mutex mutex_;
  font_descriptor default_font_;
  std::map<font_descriptor, std::unique_ptr<font_metrics>> fonts_;  // null: not found
};

}  // namespace ulra
