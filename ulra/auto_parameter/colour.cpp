#include "ulra/auto_parameter/colour.h"

#include <istream>
#include <ostream>
#include <sstream>
#include <utility>

#include "ulra/assert.h"
#include "ulra/auto_parameter/element_io.h"

namespace ulra {

using namespace auto_parameter_io;

namespace {

// Reads an interpolation kind number; one outside the known kinds keeps the
// held kind.
bool read_kind(std::istream& is, std::string& token, interpolators::interpolation_kind& target, const char* what) {
  std::int32_t number = 0;
  if (!read_int(is, token, number, what)) return false;
  if (ULRA_ASSERT_MSG(interpolators::is_interpolation_kind(number),
                      (std::string(what) + ": an unknown interpolation kind is ignored").c_str()))
    target = static_cast<interpolators::interpolation_kind>(number);
  return true;
}

// The inner "<float_interpolator>" / "<float3_interpolator>" element, after
// its opening word; N floats per bound.
template <std::size_t N, class Interpolator>
void read_interpolator(std::istream& is, std::string& token, Interpolator& target, const char* close,
                       const char* what) {
  auto floats_of = [](auto& field) {
    if constexpr (N == 1)
      return std::span<float>(&field, 1);
    else
      return std::span<float>(field);
  };
  while (!is.fail() && token != close) {
    if (!(is >> token)) break;
    if (token == "<val>") {
      if (read_floats(is, token, floats_of(target.val), what)) read_close(is, token, "</val>", __LINE__);
    } else if (token == "<min>") {
      if (read_floats(is, token, floats_of(target.min), what)) read_close(is, token, "</min>", __LINE__);
    } else if (token == "<max>") {
      if (read_floats(is, token, floats_of(target.max), what)) read_close(is, token, "</max>", __LINE__);
    } else if (token == "<interpolation>") {
      if (read_kind(is, token, target.interpolation, what)) read_close(is, token, "</interpolation>", __LINE__);
    } else if (token == "<param>") {
      if (read_floats(is, token, std::span<float>(&target.param, 1), what))
        read_close(is, token, "</param>", __LINE__);
    }
  }
  xml_utils::check_close_token(token, close, ULRA_DETAIL_STRINGIZE(__FILE__), __LINE__);
  // The inner closing word must not end the outer loop's look for its own.
  token.clear();
}

template <class Floats>
void write_group(std::ostream& os, const char* open, const Floats& values, const char* close) {
  os << open;
  write_floats(os, values);
  os << close;
}

}  // namespace

auto_parameter_color_picker::auto_parameter_color_picker(std::string name_value, std::int32_t id_value, float r,
                                                         float g, float b)
    : auto_parameter(std::move(name_value), id_value, false), color{r, g, b} {}

const std::string& auto_parameter_color_picker::get_type_name() {
  static const std::string name = "auto_parameter_color_picker";
  return name;
}

std::string auto_parameter_color_picker::get_value_text() const { return components_text(color); }

void auto_parameter_color_picker::read_xml(std::istream& is) {
  read_element(is, *this, [&](std::string& token) {
    if (token == "<value>" && read_floats(is, token, color, "auto_parameter_color_picker"))
      read_close(is, token, "</value>", __LINE__);
  });
}

std::ostream& auto_parameter_color_picker::write_xml(std::ostream& os) const {
  write_head(os, *this);
  write_group(os, "<value>\n", color, "\n</value>\n");
  write_tail(os, *this);
  return os;
}

auto_parameter_float_interpolation::auto_parameter_float_interpolation(std::string name_value, std::int32_t id_value,
                                                                       const interpolators::float_interpolator& v,
                                                                       float lo, float hi)
    : auto_parameter(std::move(name_value), id_value, false), interpolator(v), min_value(lo), max_value(hi) {}

const std::string& auto_parameter_float_interpolation::get_type_name() {
  static const std::string name = "auto_parameter_float_interpolation";
  return name;
}

std::string auto_parameter_float_interpolation::get_value_text() const {
  std::ostringstream os;
  os << interpolator.val;
  return os.str();
}

void auto_parameter_float_interpolation::read_xml(std::istream& is) {
  static constexpr const char* what = "auto_parameter_float_interpolation";
  read_element(is, *this, [&](std::string& token) {
    if (token == "<float_interpolator>") {
      read_interpolator<1>(is, token, interpolator, "</float_interpolator>", what);
    } else if (token == "<min>") {
      if (read_floats(is, token, std::span<float>(&min_value, 1), what)) read_close(is, token, "</min>", __LINE__);
    } else if (token == "<max>") {
      if (read_floats(is, token, std::span<float>(&max_value, 1), what)) read_close(is, token, "</max>", __LINE__);
    }
  });
}

std::ostream& auto_parameter_float_interpolation::write_xml(std::ostream& os) const {
  const auto& v = interpolator;
  write_head(os, *this);
  os << "<float_interpolator>\n";
  write_group(os, "<val>\n", std::array{v.val}, "\n</val>\n");
  write_group(os, "<min>\n", std::array{v.min}, "\n</min>\n");
  write_group(os, "<max>\n", std::array{v.max}, "\n</max>\n");
  os << "<interpolation>\n" << static_cast<std::int32_t>(v.interpolation) << "\n</interpolation>\n";
  write_group(os, "<param>\n", std::array{v.param}, "\n</param>\n");
  os << "\n</float_interpolator>\n";
  write_group(os, "<min>\n", std::array{min_value}, "\n</min>\n");
  write_group(os, "<max>\n", std::array{max_value}, "\n</max>\n");
  write_tail(os, *this);
  return os;
}

namespace detail {

float3_interpolation_parameter::float3_interpolation_parameter(std::string name_value, std::int32_t id_value,
                                                               const interpolators::float3_interpolator& v,
                                                               const floats& lo, const floats& hi)
    : auto_parameter(std::move(name_value), id_value, false), interpolator(v), min_value(lo), max_value(hi) {}

std::string float3_interpolation_parameter::get_value_text() const { return components_text(interpolator.val); }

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

void auto_parameter_float3_interpolation::read_xml(std::istream& is) {
  static constexpr const char* what = "auto_parameter_float3_interpolation";
  read_element(is, *this, [&](std::string& token) {
    if (token == "<float3_interpolator>") {
      read_interpolator<3>(is, token, interpolator, "</float3_interpolator>", what);
    } else if (token == "<min>") {
      if (read_floats(is, token, min_value, what)) read_close(is, token, "</min>", __LINE__);
    } else if (token == "<max>") {
      if (read_floats(is, token, max_value, what)) read_close(is, token, "</max>", __LINE__);
    }
  });
}

std::ostream& auto_parameter_float3_interpolation::write_xml(std::ostream& os) const {
  const auto& v = interpolator;
  write_head(os, *this);
  os << "<float3_interpolator>\n";
  write_group(os, "<val>\n", v.val, "\n</val>\n");
  write_group(os, "<min>\n", v.min, "\n</min>\n");
  write_group(os, "<max>\n", v.max, "\n</max>\n");
  os << "<interpolation>\n" << static_cast<std::int32_t>(v.interpolation) << "\n</interpolation>\n";
  write_group(os, "<param>\n", std::array{v.param}, "\n</param>\n");
  os << "\n</float3_interpolator>\n";
  write_group(os, "<min>\n", min_value, "\n</min>\n");
  write_group(os, "<max>\n", max_value, "\n</max>\n");
  write_tail(os, *this);
  return os;
}

auto_parameter_color_interpolation::auto_parameter_color_interpolation(std::string name_value, std::int32_t id_value,
                                                                       const interpolators::float3_interpolator& v,
                                                                       const floats& lo, const floats& hi)
    : float3_interpolation_parameter(std::move(name_value), id_value, v, lo, hi) {}

const std::string& auto_parameter_color_interpolation::get_type_name() {
  static const std::string name = "auto_parameter_color_interpolation";
  return name;
}

const char* condition_property_text(condition_property property) {
  switch (property) {
    case condition_property::channel: return "Channel";
    case condition_property::lifetime: return "Lifetime";
    case condition_property::velocity: return "Velocity";
    case condition_property::input: return "Input";
  }
  return "Unknown property";
}

const char* condition_comparison_text(condition_comparison comparison) {
  switch (comparison) {
    case condition_comparison::equal: return "==";
    case condition_comparison::lower_than: return "<";
    case condition_comparison::higher_than: return ">";
    case condition_comparison::between: break;
  }
  return "";
}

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

std::string auto_parameter_condition::get_value_text() const {
  const char* p = condition_property_text(property);
  std::ostringstream os;
  switch (comparison) {
    case condition_comparison::equal:
    case condition_comparison::lower_than:
    case condition_comparison::higher_than:
      os << p << condition_comparison_text(comparison) << value;
      break;
    case condition_comparison::between:
      os << value << '<' << p << '<' << high_value;
      break;
    default:
      return "Unknown condition";
  }
  return os.str();
}

}  // namespace ulra
