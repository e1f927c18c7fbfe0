#pragma once
// A 32-bit picture with per-pixel alpha, laid out as the system's alpha
// blending expects it: rows from top to bottom, `stride` bytes apart, each
// pixel four bytes in the order blue, green, red, alpha, with the colour
// bytes premultiplied by alpha (a colour byte never exceeds its alpha).
// That is the layout of a GDI 32-bit section, of GL_BGRA uploads and of an
// X11 32-bit ARGB image on this little-endian machine.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ulra::system {

struct bitmap {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t stride = 0;  // bytes per row: width * 4
  std::vector<std::uint8_t> pixels;

  std::uint8_t* row(std::int32_t y) { return pixels.data() + static_cast<std::size_t>(y) * stride; }
  const std::uint8_t* row(std::int32_t y) const { return pixels.data() + static_cast<std::size_t>(y) * stride; }
};

}  // namespace ulra::system
