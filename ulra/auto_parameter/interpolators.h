#pragma once
// Values that change over a particle's life: one float or three (x, y, z or
// r, g, b) moving between `min` and `max` in one of six ways. The particle
// system evaluates them; these records hold only the data. Kernels take them
// by value.

#include <array>
#include <cstdint>

namespace ulra::interpolators {

// Saved as its number.
enum class interpolation_kind : std::int32_t {
  none = 1,         // `min` is the constant value
  random = 2,       // a random value between `min` and `max`
  linear = 3,       // from `min` at birth to `max` at death
  strobe = 4,       // birth / death values, `param` is the rate
  sinusoidal = 5,   // birth / death values, `param` is the frequency
  fade_in_out = 6,  // `min` / `max` are the fade-in and fade-out percentages
};

inline constexpr std::int32_t first_interpolation_kind = 1;
inline constexpr std::int32_t last_interpolation_kind = 6;
// The three-component editors offer kinds up to sinusoidal.
inline constexpr std::int32_t last_interpolation_kind3 = 5;

inline bool is_interpolation_kind(std::int32_t number) {
  return number >= first_interpolation_kind && number <= last_interpolation_kind;
}

struct float_interpolator {
  float val = 0.0f;  // the current value; saved and shown, not edited
  float min = 0.0f;
  float max = 1.0f;
  interpolation_kind interpolation = interpolation_kind::linear;
  float param = 1.0f;
  bool operator==(const float_interpolator&) const = default;
};

struct float3_interpolator {
  std::array<float, 3> val{0.0f, 0.0f, 0.0f};
  std::array<float, 3> min{0.0f, 0.0f, 0.0f};
  std::array<float, 3> max{1.0f, 1.0f, 1.0f};
  interpolation_kind interpolation = interpolation_kind::linear;
  float param = 1.0f;
  bool operator==(const float3_interpolator&) const = default;
};

}  // namespace ulra::interpolators
