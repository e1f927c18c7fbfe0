#pragma once
// Scope objects that save one piece of fixed-function GL state and put it
// back when they end, and the UI's scissor rectangle. They run on the thread
// whose context is current.
//
// Graphic-state numbers of the layer: capabilities 2 blend, 3 depth test,
// 4 scissor test, 5 line smooth, 6 polygon smooth, 7 point smooth,
// 8 texture 2D, 9 texture rectangle, 10 polygon offset line, 11 multisample,
// 12 cull face, 13 lighting, 14 line stipple; values 16 current colour,
// 17 clear colour, 18 line width, 19 point size, 20 polygon mode, 21 line
// stipple pattern (not kept), 22 blend source, 23 blend destination,
// 24 viewport, 25 min filter, 26 mag filter, 29 depth function, 30 colour
// write mask; filter values 27 nearest, 28 linear.

#include <cstdint>
#include <optional>

#include "ulra/gl/gl_types.h"

namespace ulra::gl {

namespace engine {
inline constexpr gl_enum invalid_enum = 0x0500;  // GL_INVALID_ENUM
// Each returns the GL enum, or GL_INVALID_ENUM after a level-1 record.
gl_enum translate_graphic_state_to_gl(std::uint32_t state);
gl_enum translate_graphic_cull_face_mode_to_gl(std::uint32_t mode);
gl_enum translate_graphic_polygon_mode_to_gl(std::uint32_t mode);
gl_enum translate_graphic_hint_target_to_gl(std::uint32_t target);
gl_enum translate_graphic_hint_mode_to_gl(std::uint32_t mode);
}  // namespace engine

class enable_state_keeper {
 public:
  explicit enable_state_keeper(gl_enum capability);
  ~enable_state_keeper();
  enable_state_keeper(const enable_state_keeper&) = delete;
  enable_state_keeper& operator=(const enable_state_keeper&) = delete;

 private:
  gl_enum capability_ = 0;
  bool enabled_ = false;
};

// Keeps the values of one GL parameter in its own storage: keepers are made
// per draw call, so saving and restoring never allocates. The largest
// parameter kept is a 4 x 4 matrix.
class value_keeper {
 public:
  static constexpr int max_values = 16;

  value_keeper() = default;
  explicit value_keeper(gl_enum parameter) { save(parameter); }
  ~value_keeper() { release(); }
  value_keeper(const value_keeper&) = delete;
  value_keeper& operator=(const value_keeper&) = delete;

  // Restores what the keeper held, then reads and keeps `parameter`. A
  // parameter the keeper cannot read is reported once and leaves it empty.
  void save(gl_enum parameter);
  // Writes the kept values back and empties the keeper.
  void release();
  gl_enum parameter() const { return parameter_; }
  // Whether values are kept (and will be written back).
  bool holds_values() const { return parameter_ != 0; }

 private:
  gl_enum parameter_ = 0;
  // The member glGet filled is the member read back.
  union {
    float floats[max_values];
    gl_int ints[max_values];
    unsigned char booleans[max_values];
  } values_{};
};

class state_keeper {
 public:
  explicit state_keeper(std::uint32_t graphic_state);
  ~state_keeper();
  state_keeper(const state_keeper&) = delete;
  state_keeper& operator=(const state_keeper&) = delete;

 private:
  std::uint32_t state_;
  // One of the two is made, in place.
  std::optional<enable_state_keeper> enable_;
  std::optional<value_keeper> value_;
};

// The UI's scissor rectangle.
class scissor_state {
 public:
  struct rectangle {
    std::int32_t x, y, width, height;
    bool enabled;
  };
  // Stores the rectangle and sets it with glScissor.
  scissor_state(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
  // The UI toolkit's instance (0, 0, 10 x 10, disabled); creating it makes no
  // GL call.
  static scissor_state& instance();

  void enable(bool on);
  void set_suppressed(bool on) { suppressed_ = on; }
  rectangle get() const { return {x_, y_, width_, height_, enabled_}; }

 private:
  struct no_gl {};
  explicit scissor_state(no_gl) {}
  std::int32_t x_ = 0, y_ = 0, width_ = 10, height_ = 10;
  bool enabled_ = false;
  bool suppressed_ = false;
};

}  // namespace ulra::gl
