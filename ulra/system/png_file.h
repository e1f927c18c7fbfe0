#pragma once
// PNG files as straight (not premultiplied) 8-bit pictures: what skins and
// screenshots read and write. Image resources that are shown over black use
// image_resource.h instead, which premultiplies.
//
// Rows are top first in memory unless a call says otherwise; pictures read
// back from OpenGL hold the bottom row first and are saved with
// `bottom_row_first`.
//
// Thread safety: any thread; the functions share no state.

#include <cstdint>
#include <string>

#include "ulra/picture.h"
#include "ulra/status.h"

namespace ulra::system {

// The largest picture a PNG file may declare: 16384 pixels a side and 64 Mi
// pixels in all, checked from the header before anything is allocated.
inline constexpr std::uint32_t png_max_side = 16384;
inline constexpr std::uint64_t png_max_pixels = 64ull * 1024 * 1024;

// Decodes the file into RGBA (any PNG colour type and depth is converted).
// On failure (no file, not a complete PNG, a picture over the limits) the
// picture is emptied and the result says why, naming the file. Never reports.
// `max_pixels` may lower the limit for callers whose pictures are small.
status_t load_png(const std::string& path, picture<std::uint8_t, 4>& out, std::uint64_t max_pixels = png_max_pixels);

// Encodes an RGB or RGBA picture and saves it without losing a previous copy
// (safe_save.h). An empty picture is refused. Never reports.
status_t save_png(const std::string& path, const picture<std::uint8_t, 3>& image, bool bottom_row_first = false);
status_t save_png(const std::string& path, const picture<std::uint8_t, 4>& image, bool bottom_row_first = false);

}  // namespace ulra::system
