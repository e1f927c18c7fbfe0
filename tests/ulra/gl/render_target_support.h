#pragma once
// Drawing into a small render target and reading it back, for the GL tests
// of programs, render groups and the band display.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace ulra::gl::test {

struct rgba_image {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;  // RGBA, bottom row first
  std::array<int, 4> at(int x, int y) const;
  // Pixels whose colour differs from (r, g, b) by more than `tolerance` in
  // no channel.
  int count(int r, int g, int b, int tolerance = 1) const;
};

// Clears a `width` x `height` RGBA8 target to transparent black, sets a
// projection of 0..1 on both axes (or `ortho` when given: left, right,
// bottom, top), runs `draw` and reads the target back.
rgba_image render(int width, int height, const std::function<void()>& draw, const double* ortho = nullptr);

// A unit quad in immediate mode with texture coordinates 0..`s_max` and
// 0..`t_max`.
void draw_unit_quad(float s_max = 1, float t_max = 1);

}  // namespace ulra::gl::test
