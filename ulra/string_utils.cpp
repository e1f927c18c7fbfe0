#include "ulra/string_utils.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "ulra/assert.h"
#include "ulra/timing/time.h"
#include "ulra/xml_utils.h"

namespace ulra::string_utils {

std::string format(const char* fmt, ...) {
  char small[128] = {};
  va_list args;
  va_start(args, fmt);
  int needed = std::vsnprintf(small, sizeof(small), fmt, args);
  va_end(args);
  if (needed < static_cast<int>(sizeof(small))) return std::string(small);  // also a formatting error
  std::string big(static_cast<std::size_t>(needed) + 1, '\0');
  va_start(args, fmt);
  std::vsnprintf(big.data(), big.size(), fmt, args);
  va_end(args);
  big.resize(std::strlen(big.c_str()));
  return big;
}

std::string ip_to_string(std::uint32_t address) {
  return format("%u.%u.%u.%u", (address >> 24) & 0xffu, (address >> 16) & 0xffu, (address >> 8) & 0xffu,
                address & 0xffu);
}

namespace {

int field_value(std::string_view text) {
  std::istringstream in{std::string(text)};
  int value = 0;
  in >> value;  // no digits: 0; out of range: clamped
  return value < 0 ? 0 : value;
}

// Cuts the field after the last ":" off `rest`; without a ":" the whole rest
// is the field.
std::string_view take_field(std::string_view& rest) {
  std::size_t colon = rest.rfind(':');
  std::string_view field;
  if (colon == std::string_view::npos) {
    field = rest;
    rest = {};
  } else {
    field = rest.substr(colon + 1);
    rest = rest.substr(0, colon);
  }
  return field;
}

std::string_view take_digits(std::string_view& rest) {
  std::size_t n = std::min<std::size_t>(2, rest.size());
  std::string_view field = rest.substr(rest.size() - n);
  rest.remove_suffix(n);
  return field;
}

}  // namespace

bool to_time(std::string_view text, ulra::timing::time& value) {
  if (text.empty()) return false;
  int relative = 0;
  if (text[0] == '+') {
    relative = 1;
    text.remove_prefix(1);
  } else if (text[0] == '-') {
    relative = -1;
    text.remove_prefix(1);
  }
  std::string_view rest = text;
  std::string_view frames, seconds, minutes;
  if (text.find(':') != std::string_view::npos) {
    frames = take_field(rest);
    seconds = take_field(rest);
    minutes = take_field(rest);
  } else {
    frames = take_digits(rest);
    seconds = take_digits(rest);
    minutes = take_digits(rest);
  }
  std::string_view hours = rest;
  ulra::timing::time parsed = ulra::timing::time::from_timecode(field_value(hours), field_value(minutes),
                                                                field_value(seconds), field_value(frames));
  if (relative > 0)
    value.add(parsed);
  else if (relative < 0)
    value.subtract(parsed);
  else
    value = parsed;
  return true;
}

std::vector<std::string> split(std::string_view text, char delimiter, bool keep_delimiter) {
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : text) {
    if (c != delimiter) {
      piece += c;
      continue;
    }
    if (keep_delimiter) piece += c;
    if (!piece.empty()) pieces.push_back(std::move(piece));
    piece.clear();
  }
  if (!piece.empty()) pieces.push_back(std::move(piece));
  return pieces;
}

namespace {
template <class T>
std::string stream_text(T value) {
  std::ostringstream out;
  out << value;
  return out.str();
}
}  // namespace

std::string to_string(double value) {
  return stream_text(value);
}
std::string to_string(std::uint16_t value) {
  return stream_text(value);
}
std::string to_string(std::uint32_t value) {
  return stream_text(value);
}
std::string to_string(int value) {
  return stream_text(value);
}

std::string to_string(double value, int decimals) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  constexpr std::uint64_t sign_bit = 1ull << 63;
  constexpr std::uint64_t quiet_bit = 1ull << 51;
  constexpr std::uint64_t fraction_mask = (1ull << 52) - 1;
  std::string text;
  if (bits & sign_bit) text += '-';
  if (std::isinf(value)) {
    text += "inf";
    return text;
  }
  if (std::isnan(value)) {
    const std::uint64_t fraction = bits & fraction_mask;
    if (!(fraction & quiet_bit))
      text += "nan(snan)";
    else if ((bits & sign_bit) && fraction == quiet_bit)
      text += "nan(ind)";
    else
      text += "nan";
    return text;
  }
  if (decimals < 0) decimals = 6;
  // Digits past the 1074th after the point are all zero for a double; no
  // caller asks for more, and the cap keeps a stray count from allocating.
  decimals = std::min(decimals, 1074);
  // glibc prints the exact binary value rounded to the requested digits with
  // ties to even, which is the rounding the operator-facing texts use. The
  // integer part of a finite double has at most 309 digits.
  std::string digits(static_cast<std::size_t>(decimals) + 320, '\0');
  const int written = std::snprintf(digits.data(), digits.size(), "%.*f", decimals, std::fabs(value));
  digits.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  text += digits;
  return text;
}

template <class T>
T from_string(std::string_view text) {
  std::istringstream in{std::string(text)};
  T value = 0;
  in >> value;
  return value;
}

template std::uint16_t from_string<std::uint16_t>(std::string_view);
template std::uint32_t from_string<std::uint32_t>(std::string_view);
template std::uint64_t from_string<std::uint64_t>(std::string_view);

std::size_t find_last_separator(std::string_view text) {
  return text.find_last_of("/\\");
}

std::string get_file_name(std::string_view path, bool keep_extension) {
  if (!keep_extension) {
    std::size_t dot = path.rfind('.');
    if (dot != std::string_view::npos) path = path.substr(0, dot);
  }
  std::size_t separator = find_last_separator(path);
  if (separator == std::string_view::npos) return std::string(path);
  return std::string(path.substr(separator + 1));
}

std::string get_extension(std::string_view path) {
  std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return {};
  return std::string(path.substr(dot));
}

std::string get_folder(std::string_view path) {
  std::size_t separator = find_last_separator(path);
  if (separator == std::string_view::npos) return std::string(path);
  return std::string(path.substr(0, separator));
}

namespace {
std::string_view without_trailing_separators(std::string_view path) {
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  return path;
}
}  // namespace

bool get_parent_folder(std::string_view path, std::string& parent) {
  path = without_trailing_separators(path);
  std::size_t separator = find_last_separator(path);
  if (separator == std::string_view::npos || separator < 2) return false;
  parent.assign(path.substr(0, separator));
  return true;
}

std::string join_path(std::string_view folder, std::string_view name, std::string_view extension) {
  std::string path;
  if (!folder.empty()) {
    path = without_trailing_separators(folder);
    // The framework's paths once used a backslash here; on this platform the
    // separator is "/". Readers of saved paths accept both.
    path += '/';
  }
  path += name;
  path += extension;
  return path;
}

std::string replace_all(std::string_view text, std::string_view search, std::string_view replacement) {
  std::string result(text);
  if (search.empty()) return result;
  std::size_t pos = 0;
  while ((pos = result.find(search, pos)) != std::string::npos) {
    result.replace(pos, search.size(), replacement);
    pos += replacement.size();
  }
  return result;
}

namespace {
char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
}  // namespace

std::string to_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

int natural_compare(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (true) {
    if (i == a.size()) return j < b.size() ? -1 : 0;
    if (j == b.size()) return 1;
    const char c1 = a[i];
    const char c2 = b[j];
    const bool d1 = is_digit(c1);
    const bool d2 = is_digit(c2);
    if (d1 && d2) {
      // Runs longer than nine digits wrap, as they always have; equal texts
      // still compare equal.
      std::uint32_t n1 = 0;
      std::uint32_t n2 = 0;
      for (; i < a.size() && is_digit(a[i]); ++i) n1 = n1 * 10u + static_cast<std::uint32_t>(a[i] - '0');
      for (; j < b.size() && is_digit(b[j]); ++j) n2 = n2 * 10u + static_cast<std::uint32_t>(b[j] - '0');
      if (n1 != n2) return n1 < n2 ? -1 : 1;
      continue;
    }
    if (d1 != d2) return static_cast<signed char>(c1) - static_cast<signed char>(c2);
    if (c1 != c2) {
      const char l1 = ascii_lower(c1);
      const char l2 = ascii_lower(c2);
      if (l1 != l2) return static_cast<signed char>(l1) - static_cast<signed char>(l2);
    }
    ++i;
    ++j;
  }
}

bool matches_words(std::string_view text, std::string_view query, bool all_words, char separator) {
  if (query.empty()) return true;
  const std::string haystack = to_lower(text);
  const std::vector<std::string> words = split(to_lower(query), separator);
  if (words.empty()) return true;
  for (const std::string& word : words) {
    const bool found = haystack.find(word) != std::string::npos;
    if (all_words && !found) return false;
    if (!all_words && found) return true;
  }
  return all_words;
}

std::string read_until_close_tag(std::istream& is, const std::string& close_tag) {
  // Files saved in text mode on the systems of older installations end their
  // lines with "\r\n"; the carriage return is not part of the line.
  auto read_line = [&is](std::string& line) {
    if (!std::getline(is, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  };
  // The line break that ends the opening tag's line, "\r\n" included.
  if (is.peek() == '\r') {
    is.get();
    if (is.peek() != '\n') is.unget();
  }
  if (is.peek() == '\n') is.get();
  std::string result;
  std::string line;
  if (read_line(line) && line != close_tag) result = line;
  while (is.good() && line != close_tag) {
    if (!read_line(line)) break;
    if (line != close_tag) {
      result += '\n';
      result += line;
    }
  }
  xml_utils::check_close_token(line, close_tag, ULRA_DETAIL_STRINGIZE(__FILE__), __LINE__, "token == close_tag");
  return result;
}

}  // namespace ulra::string_utils

void* ulra_malloc(std::uint32_t size) {
  void* block = std::malloc(size);
  if (!block) {
    std::string message = "ulra_malloc : failed to allocate consecutive memory of size : " + std::to_string(size);
    ulra::assert_handler(false, "false", ULRA_DETAIL_STRINGIZE(__FILE__), static_cast<std::uint32_t>(__LINE__),
                         message.c_str());
  }
  return block;
}
