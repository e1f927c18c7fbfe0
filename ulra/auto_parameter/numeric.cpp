#include "ulra/auto_parameter/numeric.h"

#include <charconv>
#include <cmath>
#include <istream>
#include <limits>
#include <ostream>
#include <algorithm>
#include <sstream>
#include <utility>

#include "ulra/assert.h"
#include "ulra/auto_parameter/element_io.h"
#include "ulra/xml_utils.h"

namespace ulra {
namespace {

bool parse_int(const std::string& token, std::int64_t& out) {
  std::string_view text = token;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
  if (result.ptr != text.data() + text.size()) return false;
  if (result.ec == std::errc::result_out_of_range) {
    out = text.starts_with('-') ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    return true;
  }
  return result.ec == std::errc();
}

// Reads `out.size()` number tokens. Stops at the first token that is not a
// number and leaves it in `token` for the caller's loop (a truncated element
// usually shows its "</value>" here), reporting once.
template <class Parse, class Array>
bool read_number_tokens(std::istream& is, std::string& token, Array& out, Parse parse, const char* kind) {
  for (auto& slot : out) {
    if (!(is >> token)) return false;
    if (!parse(token, slot)) {
      ULRA_ASSERT_MSG(false && "value element holds every number",
                      (std::string(kind) + ": the saved value is cut short or not a number; the value is kept")
                          .c_str());
      return false;
    }
  }
  return true;
}


// Applies `count` groups of N components read as doubles: group 0 is the
// value, then default, minimum, maximum. A non-finite value component becomes
// its default; other non-finite numbers keep the held field. One report per
// element for each of those faults.
template <std::size_t N>
void apply_floats(const std::array<double, 4 * N>& read, std::array<float*, 4>& fields, const char* kind) {
  bool bad_value = false;
  bool bad_limit = false;
  std::array<float, 4 * N> next{};
  for (std::size_t g = 0; g < 4; ++g)
    for (std::size_t k = 0; k < N; ++k) next[g * N + k] = fields[g][k];
  // Defaults and bounds first: a non-finite value falls back to the default
  // just read.
  for (std::size_t g = 1; g < 4; ++g) {
    for (std::size_t k = 0; k < N; ++k) {
      const float f = static_cast<float>(read[g * N + k]);
      if (std::isfinite(f))
        next[g * N + k] = f;
      else
        bad_limit = true;
    }
  }
  for (std::size_t k = 0; k < N; ++k) {
    const float f = static_cast<float>(read[k]);
    if (std::isfinite(f)) {
      next[k] = f;
    } else {
      next[k] = next[N + k];
      bad_value = true;
    }
  }
  if (bad_value)
    ULRA_ASSERT_MSG(!bad_value, (std::string(kind) + ": a saved value that is not finite is read as its default").c_str());
  if (bad_limit)
    ULRA_ASSERT_MSG(!bad_limit,
                    (std::string(kind) + ": a saved default or bound that is not finite is ignored").c_str());
  for (std::size_t g = 0; g < 4; ++g)
    for (std::size_t k = 0; k < N; ++k) fields[g][k] = next[g * N + k];
}

// The loop shared by every numeric kind: "<value>" inside the kind's
// element; a cut-short "<value>" leaves the non-number in `token` for the
// loop to judge like any other word.
template <class ReadValue>
void read_element(std::istream& is, auto_parameter& self, ReadValue read_value) {
  auto_parameter_io::read_element(is, self, [&](std::string& token) {
    if (token == "<value>" && read_value(is, token)) auto_parameter_io::read_close(is, token, "</value>", __LINE__);
  });
}

void write_float(std::ostream& os, float f) { xml_utils::write_number(os, f); }

}  // namespace

// ---------------------------------------------------------------------------

auto_parameter_int::auto_parameter_int(std::string name_value, std::int32_t id_value, std::int32_t v, std::int32_t lo,
                                       std::int32_t hi)
    : auto_parameter(std::move(name_value), id_value, false), value(v), default_value(v), min_value(lo), max_value(hi) {}

const std::string& auto_parameter_int::get_type_name() {
  static const std::string name = "auto_parameter_int";
  return name;
}

std::string auto_parameter_int::get_value_text() const { return std::to_string(value); }

void auto_parameter_int::read_xml(std::istream& is) {
  read_element(is, *this, [this](std::istream& in, std::string& token) {
    std::array<std::int64_t, 4> read{};
    if (!read_number_tokens(in, token, read, parse_int, "auto_parameter_int")) return false;
    bool clamped = false;
    std::array<std::int32_t*, 4> fields = {&value, &default_value, &min_value, &max_value};
    for (std::size_t i = 0; i < 4; ++i) {
      constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
      constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
      if (read[i] < lo || read[i] > hi) clamped = true;
      *fields[i] = static_cast<std::int32_t>(std::clamp(read[i], lo, hi));
    }
    if (clamped)
      ULRA_ASSERT_MSG(!clamped, "auto_parameter_int: a saved number beyond 32 bits is clamped to the 32-bit range");
    return true;
  });
}

std::ostream& auto_parameter_int::write_xml(std::ostream& os) const {
  os << "<auto_parameter_int>\n<base>\n";
  auto_parameter::write_xml(os);
  os << "\n</base>\n<value>\n"
     << value << ' ' << default_value << ' ' << min_value << ' ' << max_value << "\n</value>\n"
     << "</auto_parameter_int>\n";
  return os;
}

// ---------------------------------------------------------------------------

auto_parameter_float::auto_parameter_float(std::string name_value, std::int32_t id_value, float v, float lo, float hi,
                                           std::int32_t decimals, std::int32_t edit_decimals)
    : auto_parameter(std::move(name_value), id_value, false),
      value(v),
      default_value(v),
      min_value(lo),
      max_value(hi),
      precision(decimals),
      edit_precision(edit_decimals) {}

const std::string& auto_parameter_float::get_type_name() {
  static const std::string name = "auto_parameter_float";
  return name;
}

std::string auto_parameter_float::get_value_text() const {
  std::ostringstream os;
  os << value;
  return os.str();
}

void auto_parameter_float::read_xml(std::istream& is) {
  read_element(is, *this, [this](std::istream& in, std::string& token) {
    std::array<double, 4> read{};
    if (!read_number_tokens(in, token, read, auto_parameter_io::parse_real, "auto_parameter_float")) return false;
    std::array<float*, 4> fields = {&value, &default_value, &min_value, &max_value};
    apply_floats<1>(read, fields, "auto_parameter_float");
    return true;
  });
}

std::ostream& auto_parameter_float::write_xml(std::ostream& os) const {
  os << "<auto_parameter_float>\n<base>\n";
  auto_parameter::write_xml(os);
  os << "\n</base>\n<value>\n";
  write_float(os, std::isfinite(value) ? value : default_value);
  for (float f : {default_value, min_value, max_value}) {
    os << ' ';
    write_float(os, f);
  }
  os << "\n</value>\n</auto_parameter_float>\n";
  return os;
}

// ---------------------------------------------------------------------------

namespace detail {

template <std::size_t N>
float_vector_parameter<N>::float_vector_parameter(std::string name_value, std::int32_t id_value, const floats& v,
                                                  const floats& lo, const floats& hi,
                                                  std::array<std::string, N> label_texts)
    : auto_parameter(std::move(name_value), id_value, false),
      value(v),
      default_value(v),
      min_value(lo),
      max_value(hi),
      labels(std::move(label_texts)) {}

template <std::size_t N>
std::string float_vector_parameter<N>::get_value_text() const {
  std::ostringstream os;
  for (std::size_t k = 0; k < N; ++k) {
    if (k) os << ' ';
    os << (std::isfinite(value[k]) ? value[k] : 0.0f);
  }
  return os.str();
}

template <std::size_t N>
void float_vector_parameter<N>::read_xml(std::istream& is) {
  read_element(is, *this, [this](std::istream& in, std::string& token) {
    std::array<double, 4 * N> read{};
    const std::string& kind = type();
    if (!read_number_tokens(in, token, read, auto_parameter_io::parse_real, kind.c_str())) return false;
    std::array<float*, 4> fields = {value.data(), default_value.data(), min_value.data(), max_value.data()};
    apply_floats<N>(read, fields, kind.c_str());
    return true;
  });
}

template <std::size_t N>
std::ostream& float_vector_parameter<N>::write_xml(std::ostream& os) const {
  os << '<' << type() << ">\n<base>\n";
  auto_parameter::write_xml(os);
  os << "\n</base>\n<value>\n";
  for (std::size_t k = 0; k < N; ++k) {
    if (k) os << ' ';
    write_float(os, std::isfinite(value[k]) ? value[k] : default_value[k]);
  }
  for (const floats* group : {&default_value, &min_value, &max_value}) {
    for (float f : *group) {
      os << ' ';
      write_float(os, f);
    }
  }
  os << "\n</value>\n</" << type() << ">\n";
  return os;
}

template class float_vector_parameter<2>;
template class float_vector_parameter<3>;
template class float_vector_parameter<4>;

}  // namespace detail

auto_parameter_float2::auto_parameter_float2(std::string name_value, std::int32_t id_value, float x, float y,
                                             float min_x, float min_y, float max_x, float max_y, std::string label_x,
                                             std::string label_y)
    : float_vector_parameter(std::move(name_value), id_value, {x, y}, {min_x, min_y}, {max_x, max_y},
                             {std::move(label_x), std::move(label_y)}) {}

const std::string& auto_parameter_float2::get_type_name() {
  static const std::string name = "auto_parameter_float2";
  return name;
}

auto_parameter_float3::auto_parameter_float3(std::string name_value, std::int32_t id_value, float x, float y, float z,
                                             float min_x, float min_y, float min_z, float max_x, float max_y,
                                             float max_z, std::string label_x, std::string label_y,
                                             std::string label_z)
    : float_vector_parameter(std::move(name_value), id_value, {x, y, z}, {min_x, min_y, min_z}, {max_x, max_y, max_z},
                             {std::move(label_x), std::move(label_y), std::move(label_z)}) {}

const std::string& auto_parameter_float3::get_type_name() {
  static const std::string name = "auto_parameter_float3";
  return name;
}

auto_parameter_float4::auto_parameter_float4(std::string name_value, std::int32_t id_value, const floats& v,
                                             const floats& lo, const floats& hi,
                                             std::array<std::string, 4> label_texts)
    : float_vector_parameter(std::move(name_value), id_value, v, lo, hi, std::move(label_texts)) {}

const std::string& auto_parameter_float4::get_type_name() {
  static const std::string name = "auto_parameter_float4";
  return name;
}

}  // namespace ulra
