#include <algorithm>
#include <cctype>
#include <string>

#include "ulra/assert.h"
#include "ulra/gl/ui/tolvi/state_format.h"
#include "ulra/xml_utils.h"

namespace ulra::tolvi::state_format {

namespace {

bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The closing tag's own line, also with blanks around it or a carriage
// return before the line feed (a file edited on another system).
bool is_close_line(const std::string& line, std::string_view close) {
  std::string_view l(line);
  while (!l.empty() && blank(l.front())) l.remove_prefix(1);
  while (!l.empty() && blank(l.back())) l.remove_suffix(1);
  return l == close;
}

thread_local std::uint64_t report_count = 0;

}  // namespace

std::uint64_t reports_made() { return report_count; }

void write_real(std::ostream& os, double value) { xml_utils::write_number(os, value); }

void write_pair(std::ostream& os, ivec2 value) { os << value.x << ' ' << value.y; }

void write_flag(std::ostream& os, const char* tag, bool value) {
  os << '<' << tag << "> " << (value ? 1 : 0) << " </" << tag << "> ";
}

void write_int(std::ostream& os, const char* tag, std::int32_t value) {
  os << '<' << tag << "> " << value << " </" << tag << "> ";
}

void write_pair(std::ostream& os, const char* tag, ivec2 value) {
  os << '<' << tag << "> ";
  write_pair(os, value);
  os << " </" << tag << "> ";
}

void reader::report(const std::string& expression, std::uint32_t line) {
  reported_ = true;
  ++report_count;
  assert_handler(false, expression.c_str(), file_, line);
}

bool reader::check(bool condition, const char* expression, std::uint32_t line) {
  if (!condition) report(expression, line);
  return condition;
}

bool reader::next(std::string& token) { return static_cast<bool>(is_ >> token); }

void reader::expect(std::string_view close, std::uint32_t line) {
  std::string token;
  is_ >> token;
  if (!xml_utils::check_close_token(token, close, file_, line)) {
    reported_ = true;
    ++report_count;
  }
}

bool reader::value_failed(std::string_view tag, std::uint32_t line) {
  if (!is_.fail()) return false;
  report("value of " + std::string(tag) + " readable", line);
  return true;
}

bool reader::read(std::int32_t& value, std::string_view tag, std::uint32_t line) {
  std::int32_t v = 0;
  is_ >> v;
  if (value_failed(tag, line)) return false;
  value = v;
  return true;
}

bool reader::read(double& value, std::string_view tag, std::uint32_t line) {
  double v = 0.0;
  xml_utils::extract_real(is_, v);
  if (value_failed(tag, line)) return false;
  value = v;
  return true;
}

bool reader::read(float& value, std::string_view tag, std::uint32_t line) {
  float v = 0.0f;
  xml_utils::extract_real(is_, v);
  if (value_failed(tag, line)) return false;
  value = v;
  return true;
}

bool reader::read(ivec2& value, std::string_view tag, std::uint32_t line) {
  ivec2 v;
  is_ >> v.x >> v.y;
  if (value_failed(tag, line)) return false;
  value = v;
  return true;
}

bool reader::read(std::int32_t& value, std::string_view tag, std::int32_t low, std::int32_t high,
                  std::uint32_t line) {
  std::int32_t v = 0;
  if (!read(v, tag, line)) return false;
  if (v < low || v > high) {
    report(std::string(tag) + " within pixel limits", line);
    return false;
  }
  value = v;
  return true;
}

bool reader::read(ivec2& value, std::string_view tag, std::int32_t low, std::int32_t high, std::uint32_t line) {
  ivec2 v;
  if (!read(v, tag, line)) return false;
  if (v.x < low || v.x > high || v.y < low || v.y > high) {
    report(std::string(tag) + " within pixel limits", line);
    return false;
  }
  value = v;
  return true;
}

bool reader::read_flag(bool& value, std::string_view tag, std::uint32_t line) {
  std::int32_t v = 0;
  if (!read(v, tag, line)) return false;
  value = v != 0;
  return true;
}

// One line without its line feed, and without the carriage return before it
// (files written through text-mode streams on another system). Reads at most
// `budget` characters: false, with the stream failed, past it or at the end
// of the stream without a character.
bool read_line(std::istream& is, std::string& line, std::size_t budget) {
  line.clear();
  std::streambuf* buffer = is.rdbuf();
  bool any = false;
  for (;;) {
    const int c = buffer ? buffer->sbumpc() : std::char_traits<char>::eof();
    if (c == std::char_traits<char>::eof()) {
      is.setstate(any ? std::ios::eofbit : std::ios::eofbit | std::ios::failbit);
      break;
    }
    any = true;
    if (c == '\n') break;
    if (line.size() >= budget) {
      is.setstate(std::ios::failbit);
      return false;
    }
    line += static_cast<char>(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

bool reader::read_text(std::string& out, std::string_view close, std::uint32_t line) {
  std::string text;
  std::string current;
  auto too_long = [&] {
    report("text.size() <= max_text_bytes", line);
    is_.setstate(std::ios::failbit);
    return false;
  };
  // The rest of the opening tag's line, empty as the writer leaves it; a
  // text put on that line by hand still counts.
  if (!read_line(is_, current, max_text_bytes) && !is_.eof()) return too_long();
  bool closed = !is_.fail() && is_close_line(current, close);
  bool first = true;
  if (!is_.fail() && !closed && !current.empty()) {
    text = current;
    first = false;
  }
  while (!closed && !is_.fail()) {
    if (!read_line(is_, current, max_text_bytes - std::min(text.size(), max_text_bytes))) {
      if (!is_.eof()) return too_long();
      break;
    }
    if (is_close_line(current, close)) {
      closed = true;
      break;
    }
    if (!first) text += '\n';
    text += current;
    first = false;
  }
  if (!closed) {
    report("token == \"" + std::string(close) + "\"", line);
    is_.setstate(std::ios::failbit);
    return false;
  }
  out = std::move(text);
  return true;
}

bool reader::read_words(std::string& out, std::string_view close, std::size_t limit, std::uint32_t line) {
  std::string text;
  char c = 0;
  while (is_.get(c)) {
    text += c;
    if (text.size() >= close.size() && std::string_view(text).substr(text.size() - close.size()) == close) {
      text.resize(text.size() - close.size());
      std::size_t b = 0;
      while (b < text.size() && blank(text[b])) ++b;
      std::size_t e = text.size();
      while (e > b && blank(text[e - 1])) --e;
      out = text.substr(b, e - b);
      return true;
    }
    if (text.size() > limit + close.size()) break;
  }
  report("token == \"" + std::string(close) + "\"", line);
  is_.setstate(std::ios::failbit);
  return false;
}

void reader::finish(const std::string& last_token, std::string_view close, std::uint32_t line) {
  if (last_token == close || reported_) return;
  report("token == \"" + std::string(close) + "\"", line);
}

}  // namespace ulra::tolvi::state_format
