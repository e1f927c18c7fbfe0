#pragma once
// Parameter kinds of colours, of values that change over a particle's life
// and of particle conditions.
//
// Saved form (after the "<base>" element, numbers in shortest round-trip
// text): the colour picker "<value>" r g b; the float interpolations the
// interpolator inside "<float_interpolator>" (or "<float3_interpolator>"),
// then the editing range as "<min>" and "<max>" — the same tag names mean the
// interpolator's bounds inside the inner element and the range outside it.
// The colour interpolation and the condition write only the base element,
// without a wrapper: their owners keep their data.
//
// Non-finite numbers: a colour picker writes a non-finite component as 0 so
// a saved file never holds "nan"; any number read back as non-finite becomes
// the kind's default for that field and is reported.

#include <array>
#include <cstdint>
#include <string>

#include "ulra/auto_parameter.h"
#include "ulra/auto_parameter/interpolators.h"

namespace ulra {

class auto_parameter_color_picker : public auto_parameter {
 public:
  // Registry default: black.
  auto_parameter_color_picker() = default;
  auto_parameter_color_picker(std::string name, std::int32_t id, float r, float g, float b);

  static const std::string& get_type_name();

  void accept(auto_parameter_visitor& visitor) override { visitor.visit(*this); }
  const std::string& type() const override { return get_type_name(); }
  // The r, g and b sliders, then the "Color" button of the colour dialog.
  std::int32_t get_id_count() const override { return 4; }
  // "r g b", a non-finite component as 0.
  std::string get_value_text() const override;
  void read_xml(std::istream& is) override;
  std::ostream& write_xml(std::ostream& os) const override;

  std::array<float, 3> color{0.0f, 0.0f, 0.0f};  // r, g, b; 0 to 1 in the editor
};

// Sub-editors: the kind combo (0), `param` (1), `min` (2), `max` (3).
class auto_parameter_float_interpolation : public auto_parameter {
 public:
  // Registry default: linear from 0 to 1, param 1, range 0 to 1.
  auto_parameter_float_interpolation() = default;
  auto_parameter_float_interpolation(std::string name, std::int32_t id, const interpolators::float_interpolator& value,
                                     float min_value, float max_value);

  static const std::string& get_type_name();

  void accept(auto_parameter_visitor& visitor) override { visitor.visit(*this); }
  const std::string& type() const override { return get_type_name(); }
  std::int32_t get_id_count() const override { return 4; }
  // The interpolator's current value.
  std::string get_value_text() const override;
  void read_xml(std::istream& is) override;
  std::ostream& write_xml(std::ostream& os) const override;

  interpolators::float_interpolator interpolator;
  // The range in which the editor moves `min` and `max`.
  float min_value = 0.0f;
  float max_value = 1.0f;
};

namespace detail {

// The shared body of the two three-component interpolation kinds.
class float3_interpolation_parameter : public auto_parameter {
 public:
  using floats = std::array<float, 3>;

  // The interpolator's current value, a non-finite component as 0.
  std::string get_value_text() const override;

  interpolators::float3_interpolator interpolator;
  // The per-component range in which the editor moves `min` and `max`.
  floats min_value{0.0f, 0.0f, 0.0f};
  floats max_value{1.0f, 1.0f, 1.0f};

 protected:
  float3_interpolation_parameter() = default;
  float3_interpolation_parameter(std::string name, std::int32_t id, const interpolators::float3_interpolator& value,
                                 const floats& min_range, const floats& max_range);
};

}  // namespace detail

// Sub-editors: the kind combo (0), `param` (1), `min` x y z (2-4), `max`
// x y z (5-7).
class auto_parameter_float3_interpolation : public detail::float3_interpolation_parameter {
 public:
  auto_parameter_float3_interpolation() = default;
  auto_parameter_float3_interpolation(std::string name, std::int32_t id,
                                      const interpolators::float3_interpolator& value, const floats& min_range,
                                      const floats& max_range);

  static const std::string& get_type_name();

  void accept(auto_parameter_visitor& visitor) override { visitor.visit(*this); }
  const std::string& type() const override { return get_type_name(); }
  std::int32_t get_id_count() const override { return 8; }
  void read_xml(std::istream& is) override;
  std::ostream& write_xml(std::ostream& os) const override;
};

// Sub-editors: the kind combo (0), `param` (1), `min` r g b (2-4), a "Color"
// button for `min` (5), `max` r g b (6-8), a "Color" button for `max` (9).
// Saved as the base element alone: the owner keeps the colours.
class auto_parameter_color_interpolation : public detail::float3_interpolation_parameter {
 public:
  auto_parameter_color_interpolation() = default;
  auto_parameter_color_interpolation(std::string name, std::int32_t id,
                                     const interpolators::float3_interpolator& value, const floats& min_range,
                                     const floats& max_range);

  static const std::string& get_type_name();

  void accept(auto_parameter_visitor& visitor) override { visitor.visit(*this); }
  const std::string& type() const override { return get_type_name(); }
  std::int32_t get_id_count() const override { return 10; }
};

// The particle property a condition tests; the numbers are fixed.
enum class condition_property : std::int32_t {
  channel = 0,
  lifetime = 1,
  velocity = 2,
  input = 3,
};

// The test of a condition; the numbers are fixed.
enum class condition_comparison : std::int32_t {
  equal = 0,
  lower_than = 1,
  higher_than = 2,
  between = 3,
};

// "Channel", "Lifetime", "Velocity", "Input", or "Unknown property".
const char* condition_property_text(condition_property property);
// "==", "<", ">", or "" for between and unknown numbers.
const char* condition_comparison_text(condition_comparison comparison);

// A test on a particle property. Sub-editors: the property combo (0), the
// comparison combo (1), `value` (2), `high_value` (3), the remove control
// (4), `input_value` (5). Saved as the base element alone: the owner keeps
// the test.
class auto_parameter_condition : public auto_parameter {
 public:
  auto_parameter_condition() = default;
  auto_parameter_condition(std::string name, std::int32_t id, condition_property property = condition_property::channel,
                           condition_comparison comparison = condition_comparison::equal, float value = 0.0f,
                           float high_value = 1.0f, bool removable = false);

  static const std::string& get_type_name();

  void accept(auto_parameter_visitor& visitor) override { visitor.visit(*this); }
  const std::string& type() const override { return get_type_name(); }
  std::int32_t get_id_count() const override { return 6; }
  // Such as "Lifetime<0.5" or "0.2<Velocity<40".
  std::string get_value_text() const override;

  condition_property property = condition_property::channel;
  condition_comparison comparison = condition_comparison::equal;
  float input_value = 0.0f;  // used with the input property; 0 to 1
  float value = 0.0f;        // the compared value; the low bound of between
  float high_value = 1.0f;   // the high bound of between
  bool removable = false;
  bool remove_requested = false;
};

}  // namespace ulra
