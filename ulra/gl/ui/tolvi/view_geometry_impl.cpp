// The root's view geometry: zoom, pan, UI scale and the window origin, and
// the conversion of window pixels to UI pixels.

#include <algorithm>
#include <cmath>

#include "ulra/gl/ui/tolvi/tolvi_interface.h"

namespace ulra::tolvi {

void tolvi_interface::set_zoom(float zoom) {
  if (zoom >= 0.5f && zoom <= 4.0f) zoom_ = zoom;
}

void tolvi_interface::set_ui_scale(float scale) {
  ui_scale_ = std::max(1.0f, scale);
  const std::int32_t hw = width_ / 2, hh = height_ / 2;
  scale_offset_ = {static_cast<std::int32_t>(hw - hw / ui_scale_), static_cast<std::int32_t>(hh - hh / ui_scale_)};
}

ivec2 tolvi_interface::window_to_ui(ivec2 p) const {
  const double cx = width_ / 2, cy = height_ / 2;
  const double z = std::max(0.1, static_cast<double>(zoom_) * ui_scale_);
  // Saturated: a pan or offset read from anywhere never overflows.
  auto to_ui = [z](double v, double c, double shift) {
    const double ui = std::trunc((v - c) / z + c) - shift;
    if (std::isnan(ui)) return 0;
    return static_cast<std::int32_t>(std::clamp(ui, -2147483648.0, 2147483647.0));
  };
  return {to_ui(p.x, cx, static_cast<double>(scale_offset_.x) + pan_.x),
          to_ui(p.y, cy, static_cast<double>(scale_offset_.y) + pan_.y)};
}

}  // namespace ulra::tolvi
