#include "ulra/auto_parameter/element_io.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>

#include "ulra/assert.h"

namespace ulra::auto_parameter_io {
namespace {

void report_not_a_value(const char* what, const char* kind_of_value) {
  ULRA_ASSERT_MSG(false && "saved value is readable",
                  (std::string(what) + ": the saved " + kind_of_value + " is cut short or unreadable; it is kept")
                      .c_str());
}

}  // namespace

bool parse_real(const std::string& word, double& out) {
  std::string_view text = word;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
  if (result.ec == std::errc() && result.ptr == text.data() + text.size()) return true;
  if (result.ec == std::errc::result_out_of_range && result.ptr == text.data() + text.size()) {
    out = text.starts_with('-') ? -HUGE_VAL : HUGE_VAL;
    return true;
  }
  // The non-finite words the writers of older files produced.
  std::istringstream in(word);
  double d = 0.0;
  xml_utils::extract_real(in, d);
  if (in.fail() || !in.eof()) return false;
  out = d;
  return true;
}

void read_close(std::istream& is, std::string& token, const char* close, std::uint32_t line) {
  is >> token;
  xml_utils::check_close_token(token, close, ULRA_DETAIL_STRINGIZE(__FILE__), line);
}

bool read_bool(std::istream& is, std::string& token, bool& target, const char* what) {
  if (!(is >> token)) return false;
  if (token == "1" || token == "0") {
    target = token == "1";
    return true;
  }
  report_not_a_value(what, "flag");
  return false;
}

bool read_int(std::istream& is, std::string& token, std::int32_t& target, const char* what) {
  if (!(is >> token)) return false;
  std::string_view text = token;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t wide = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), wide);
  if (result.ptr != text.data() + text.size() || text.empty() ||
      (result.ec != std::errc() && result.ec != std::errc::result_out_of_range)) {
    report_not_a_value(what, "number");
    return false;
  }
  constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
  if (result.ec == std::errc::result_out_of_range) wide = text.starts_with('-') ? lo - 1 : hi + 1;
  if (wide < lo || wide > hi) {
    ULRA_ASSERT_MSG(false && "saved number fits 32 bits",
                    (std::string(what) + ": a saved number beyond 32 bits is clamped to the 32-bit range").c_str());
    wide = std::clamp(wide, lo, hi);
  }
  target = static_cast<std::int32_t>(wide);
  return true;
}

bool read_floats(std::istream& is, std::string& token, std::span<float> targets, const char* what) {
  std::array<float, 8> read{};
  if (!ULRA_ASSERT(targets.size() <= read.size())) return false;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (!(is >> token)) return false;
    double d = 0.0;
    if (!parse_real(token, d)) {
      report_not_a_value(what, "number");
      return false;
    }
    read[i] = static_cast<float>(d);
  }
  bool non_finite = false;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (std::isfinite(read[i]))
      targets[i] = read[i];
    else
      non_finite = true;
  }
  if (non_finite)
    ULRA_ASSERT_MSG(!non_finite,
                    (std::string(what) + ": a saved number that is not finite is ignored; the held value is kept")
                        .c_str());
  return true;
}

void write_float(std::ostream& os, float value) {
  if (std::isfinite(value))
    xml_utils::write_number(os, value);
  else
    os << '0';
}

void write_floats(std::ostream& os, std::span<const float> values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) os << ' ';
    write_float(os, values[i]);
  }
}

std::string components_text(std::span<const float> values) {
  std::ostringstream os;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) os << ' ';
    os << (std::isfinite(values[i]) ? values[i] : 0.0f);
  }
  return os.str();
}

void write_head(std::ostream& os, const auto_parameter& self) {
  os << '<' << self.type() << ">\n<base>\n";
  self.auto_parameter::write_xml(os);
  os << "\n</base>\n";
}

void write_tail(std::ostream& os, const auto_parameter& self) { os << "</" << self.type() << ">\n"; }

}  // namespace ulra::auto_parameter_io
