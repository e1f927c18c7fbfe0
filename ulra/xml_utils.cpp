#include "ulra/xml_utils.h"

#include <array>
#include <charconv>
#include <limits>
#include <system_error>

#include "ulra/assert.h"
#include "ulra/string_utils.h"

namespace ulra::xml_utils {

std::string get_open_tag(std::string_view name) {
  std::string tag;
  tag.reserve(name.size() + 2);
  tag += '<';
  tag += name;
  tag += '>';
  return tag;
}

std::string get_close_tag(std::string_view name) {
  std::string tag;
  tag.reserve(name.size() + 3);
  tag += "</";
  tag += name;
  tag += '>';
  return tag;
}

std::string get_close_tag_line(std::string_view name) {
  std::string tag = get_close_tag(name);
  tag += '\n';
  return tag;
}

namespace {

template <class T>
std::string_view shortest(std::array<char, 64>& buffer, T value) {
  // to_chars cannot fail for a 64-byte buffer: the longest shortest form of a
  // double is 24 characters.
  auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return {buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data())};
}

}  // namespace

std::string format_number(double value) {
  std::array<char, 64> buffer;
  return std::string(shortest(buffer, value));
}

std::string format_number(float value) {
  std::array<char, 64> buffer;
  return std::string(shortest(buffer, value));
}

void write_number(std::ostream& os, double value) {
  std::array<char, 64> buffer;
  os << shortest(buffer, value);
}

void write_number(std::ostream& os, float value) {
  std::array<char, 64> buffer;
  os << shortest(buffer, value);
}

void write_component(std::ostream& os, double value) {
  if (std::isfinite(value))
    write_number(os, value);
  else
    os << '0';
}

void write_components(std::ostream& os, std::span<const double> values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) os << ' ';
    write_component(os, values[i]);
  }
}

void write_vector2(std::ostream& os, double x, double y) {
  const double v[] = {x, y};
  write_components(os, v);
}

void write_vector3(std::ostream& os, double x, double y, double z) {
  const double v[] = {x, y, z};
  write_components(os, v);
}

std::string format_double(double value, int decimals) {
  return string_utils::to_string(value, decimals);
}

void escape_text(std::ostream& os, std::string_view text) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* escape = nullptr;
    switch (text[i]) {
      case '<':
        escape = "&lt;";
        break;
      case '&':
        escape = "&amp;";
        break;
      case '\n':
        escape = "&#xA;";
        break;
      default:
        continue;
    }
    os << text.substr(start, i - start) << escape;
    start = i + 1;
  }
  os << text.substr(start);
}

std::string escape_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '\n':
        out += "&#xA;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void unescape_text(std::istream& is, std::string& out) {
  out.clear();
  std::istream::sentry guard(is, true);  // no whitespace skipping
  if (!guard) return;
  std::streambuf* buf = is.rdbuf();
  constexpr auto eof = std::char_traits<char>::eof();
  while (is.good()) {
    int c = buf->sgetc();
    if (c == eof) {
      is.setstate(std::ios::eofbit);
      break;
    }
    char ch = static_cast<char>(c);
    if (ch == '<') break;
    buf->sbumpc();
    if (ch == '\n') continue;
    if (ch != '&') {
      out += ch;
      continue;
    }
    // The three escapes differ in their first character, and none of their
    // characters is "<", "&" or a line break: a partial match can be kept as
    // ordinary text, so nothing ever has to be put back into the stream.
    int next = buf->sgetc();
    std::string_view rest;
    char decoded = 0;
    if (next == 'l') {
      rest = "lt;";
      decoded = '<';
    } else if (next == 'a') {
      rest = "amp;";
      decoded = '&';
    } else if (next == '#') {
      rest = "#xA;";
      decoded = '\n';
    }
    std::size_t matched = 0;
    while (matched < rest.size() && buf->sgetc() == static_cast<unsigned char>(rest[matched])) {
      buf->sbumpc();
      ++matched;
    }
    if (!rest.empty() && matched == rest.size()) {
      out += decoded;
    } else {
      out += '&';
      out += rest.substr(0, matched);
    }
  }
}

std::string unescape_text(std::istream& is) {
  std::string out;
  unescape_text(is, out);
  return out;
}

stream_position remember_position(std::istream& is) {
  if (is.fail()) return stream_position(-1);
  return is.tellg();
}

void restore_position(std::istream& is, stream_position position) {
  if (position == stream_position(-1)) return;
  is.clear(is.rdstate() & std::ios::badbit);
  is.seekg(position);
}

bool read_token(std::istream& is, std::string& token) {
  token.clear();
  return static_cast<bool>(is >> token);
}

std::string read_token(std::istream& is) {
  std::string token;
  is >> token;
  return token;
}

namespace {

// The non-finite texts: those of `to_chars` and of the C library of the
// platform the older files come from.
bool parse_non_finite(std::string_view word, double& value) {
  bool negative = false;
  if (!word.empty() && (word[0] == '-' || word[0] == '+')) {
    negative = word[0] == '-';
    word.remove_prefix(1);
  }
  std::string lower;
  for (char c : word) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  double v;
  if (lower == "inf" || lower == "infinity")
    v = std::numeric_limits<double>::infinity();
  else if (lower == "nan" || lower == "nan(ind)" || lower == "nan(snan)" || lower == "nan(qnan)")
    v = std::numeric_limits<double>::quiet_NaN();
  else
    return false;
  value = negative ? -v : v;
  return true;
}

}  // namespace

void extract_real(std::istream& is, double& value) {
  stream_position start = remember_position(is);
  is >> value;
  if (!is.fail() || is.bad()) return;
  // The formatted extraction may have taken a sign before giving up on "inf"
  // or "nan": read the whole word again from where it started.
  if (start == stream_position(-1)) return;
  restore_position(is, start);
  std::string word;
  if (is >> word && parse_non_finite(word, value)) return;
  value = 0.0;
  is.setstate(std::ios::failbit);
}

void extract_real(std::istream& is, float& value) {
  stream_position start = remember_position(is);
  is >> value;
  if (!is.fail() || is.bad()) return;
  if (start == stream_position(-1)) return;
  restore_position(is, start);
  std::string word;
  double d = 0.0;
  if (is >> word && parse_non_finite(word, d)) {
    value = static_cast<float>(d);
    return;
  }
  value = 0.0f;
  is.setstate(std::ios::failbit);
}

bool check_close_token(std::string_view token, std::string_view close, const char* file, std::uint32_t line,
                       const char* expression) {
  if (token == close) return true;
  const std::string text = expression ? std::string(expression) : "token == \"" + std::string(close) + "\"";
  return ulra::assert_handler(false, text.c_str(), file, line);
}

void check_close_tag(std::istream& is, std::string_view tag) {
  std::string closing_tag;
  is >> closing_tag;
  check_close_token(closing_tag, get_close_tag(tag), ULRA_DETAIL_STRINGIZE(__FILE__), __LINE__,
                    "get_close_tag( tag) == closing_tag");
}

std::string read_until_close_tag(std::istream& is, const std::string& close_tag) {
  return string_utils::read_until_close_tag(is, close_tag);
}

void write_text_block(std::ostream& os, std::string_view text) {
  for (;;) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    os << line;
    if (line.ends_with('\r')) os << '\r';
    if (end == std::string_view::npos) break;
    os << '\n';
    text.remove_prefix(end + 1);
  }
}

// ---------------------------------------------------------------------------

element_reader::element_reader(std::string name)
    : name_(std::move(name)), open_(get_open_tag(name_)), close_(get_close_tag(name_)) {}

element_reader& element_reader::on_value(const std::string& tag, value_reader reader) {
  children_[get_open_tag(tag)] = child{std::move(reader), false};
  return *this;
}

element_reader& element_reader::on_element(const std::string& tag, element_fn reader) {
  children_[get_open_tag(tag)] = child{std::move(reader), true};
  return *this;
}

void element_reader::check_token(std::istream& is, const std::string& close) {
  std::string token;
  is >> token;
  ULRA_CHECK_CLOSE_TOKEN(token, close);
}

bool element_reader::read(std::istream& is) const {
  stream_position start = remember_position(is);
  std::string token;
  is >> token;
  if (token != open_) {
    restore_position(is, start);
    return false;
  }
  while (is.good() && token != close_) {
    stream_position before = remember_position(is);
    if (!(is >> token)) break;
    auto it = children_.find(token);
    if (it == children_.end()) continue;
    if (it->second.whole_element) {
      restore_position(is, before);
      it->second.fn(is);
      // A reader that took nothing would see the same tag forever.
      if (!is.fail() && before != stream_position(-1) && is.tellg() <= before) is >> token;
    } else {
      it->second.fn(is);
    }
    // A child's reader is not this element's closing tag.
    token.clear();
  }
  ULRA_CHECK_CLOSE_TOKEN(token, close_);
  return true;
}

}  // namespace ulra::xml_utils
