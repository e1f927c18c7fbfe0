#include "ulra/auto_parameter/colour.h"

#include <istream>
#include <ostream>
#include <utility>

namespace ulra {

auto_parameter_color_picker::auto_parameter_color_picker(std::string name_value, std::int32_t id_value, float r,
                                                         float g, float b)
    : auto_parameter(std::move(name_value), id_value, false), color{r, g, b} {}

const std::string& auto_parameter_color_picker::get_type_name() {
  static const std::string name = "auto_parameter_color_picker";
  return name;
}

std::string auto_parameter_color_picker::get_value_text() const { return {}; }
void auto_parameter_color_picker::read_xml(std::istream&) {}
std::ostream& auto_parameter_color_picker::write_xml(std::ostream& os) const { return os; }

auto_parameter_float_interpolation::auto_parameter_float_interpolation(std::string name_value, std::int32_t id_value,
                                                                       const interpolators::float_interpolator& v,
                                                                       float lo, float hi)
    : auto_parameter(std::move(name_value), id_value, false), interpolator(v), min_value(lo), max_value(hi) {}

const std::string& auto_parameter_float_interpolation::get_type_name() {
  static const std::string name = "auto_parameter_float_interpolation";
  return name;
}

std::string auto_parameter_float_interpolation::get_value_text() const { return {}; }
void auto_parameter_float_interpolation::read_xml(std::istream&) {}
std::ostream& auto_parameter_float_interpolation::write_xml(std::ostream& os) const { return os; }

namespace detail {

float3_interpolation_parameter::float3_interpolation_parameter(std::string name_value, std::int32_t id_value,
                                                               const interpolators::float3_interpolator& v,
                                                               const floats& lo, const floats& hi)
    : auto_parameter(std::move(name_value), id_value, false), interpolator(v), min_value(lo), max_value(hi) {}

std::string float3_interpolation_parameter::get_value_text() const { return {}; }

}  // namespace detail

auto_parameter_float3_interpolation::auto_parameter_float3_interpolation(std::string name_value,
                                                                         std::int32_t id_value,
                                                                         const interpolators::float3_interpolator& v,
                                                                         const floats& lo, const floats& hi)
    : float3_interpolation_parameter(std::move(name_value), id_value, v, lo, hi) {}

const std::string& auto_parameter_float3_interpolation::get_type_name() {
  static const std::string name = "auto_parameter_float3_interpolation";
  return name;
}

void auto_parameter_float3_interpolation::read_xml(std::istream&) {}
std::ostream& auto_parameter_float3_interpolation::write_xml(std::ostream& os) const { return os; }

auto_parameter_color_interpolation::auto_parameter_color_interpolation(std::string name_value, std::int32_t id_value,
                                                                       const interpolators::float3_interpolator& v,
                                                                       const floats& lo, const floats& hi)
    : float3_interpolation_parameter(std::move(name_value), id_value, v, lo, hi) {}

const std::string& auto_parameter_color_interpolation::get_type_name() {
  static const std::string name = "auto_parameter_color_interpolation";
  return name;
}

const char* condition_property_text(condition_property) { return "Unknown property"; }
const char* condition_comparison_text(condition_comparison) { return ""; }

auto_parameter_condition::auto_parameter_condition(std::string name_value, std::int32_t id_value,
                                                   condition_property p, condition_comparison c, float v, float high,
                                                   bool can_remove)
    : auto_parameter(std::move(name_value), id_value, false),
      property(p),
      comparison(c),
      value(v),
      high_value(high),
      removable(can_remove) {}

const std::string& auto_parameter_condition::get_type_name() {
  static const std::string name = "auto_parameter_condition";
  return name;
}

std::string auto_parameter_condition::get_value_text() const { return {}; }

}  // namespace ulra
