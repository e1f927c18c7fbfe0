#pragma once
// What the toolkit's fuzz targets share: text is measured in a synthetic
// font (every advance 5 pixels, lines 12 high) set as the default, so no
// font file is looked up for it (names read from the input still are).

#include <cstdint>
#include <initializer_list>

#include "ulra/gl/ui/tolvi/font_manager.h"

namespace ulra::fuzz {

inline font_metrics synthetic_font_metrics() {
  font_metrics m;
  m.advances.fill(5.0f);
  m.line_height = 12;
  return m;
}

inline const font_descriptor synthetic_font{"fuzz font", 10, 1.0f, false};

inline void use_synthetic_default_font() {
  font_manager::instance()->add_font(synthetic_font, synthetic_font_metrics());
  font_manager::instance()->set_default_font(synthetic_font);
}

}  // namespace ulra::fuzz
