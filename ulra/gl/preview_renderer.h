#pragma once
// Previews of textures: a source image fitted into a target texture (or the
// current draw buffer) at an aspect ratio, letterboxed in black, with a grey
// checkerboard behind sources that carry alpha. The media view, the input
// devices, the graph interface and the colour correction each own one.
//
// Runs on the thread whose context is current; GL state the drawing touches
// is put back as it was found (the draw buffer's contents aside).

#include <cstdint>

#include "ulra/gl/framebuffer.h"
#include "ulra/gl/texture.h"

namespace ulra::gl {

class preview_renderer {
 public:
  // Pixels one checker square covers.
  static constexpr std::int32_t checkerboard_square = 30;

  preview_renderer() = default;
  preview_renderer(const preview_renderer&) = delete;
  preview_renderer& operator=(const preview_renderer&) = delete;

  // Draws `source` into `target` (aspect 1), over the whole target.
  void render(texture_rectangle& source, texture& target);
  // Clears the current draw buffer to black and draws `source` fitted into
  // the unit square at aspect `aspect` (width / height of the shown image):
  // centred horizontally at width `aspect` when it is 1 or below, else
  // centred vertically at height 1 / `aspect`. `reference` gives the pixel
  // size of the checkerboard behind sources with alpha.
  void draw_fitted(texture& source, const texture& reference, float aspect);
  // The checkerboard at the placement of `draw_fitted`, one square per 30 x 30
  // pixels of a `width` x `height` target.
  void draw_checkerboard(std::int32_t width, std::int32_t height, bool unit_ortho, float aspect = 1.0f);

 private:
  framebuffer framebuffer_{0, true};
  texture_2d checkerboard_{true};
  std::int32_t square_size_ = checkerboard_square;
};

}  // namespace ulra::gl
