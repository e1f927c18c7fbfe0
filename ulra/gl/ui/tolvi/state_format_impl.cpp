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

bool reader::read_flag(bool& value, std::string_view tag, std::uint32_t line) {
  std::int32_t v = 0;
  if (!read(v, tag, line)) return false;
  value = v != 0;
  return true;
}

bool reader::read_text(std::string& out, std::string_view close, std::uint32_t line) {
  std::string text;
  std::string current;
  // The rest of the opening tag's line, empty as the writer leaves it; a
  // text put on that line by hand still counts.
  std::getline(is_, current);
  bool first = true;
  if (!is_.fail() && !current.empty() && !is_close_line(current, close)) {
    text = current;
    first = false;
  }
  bool closed = !is_.fail() && is_close_line(current, close);
  while (!closed && std::getline(is_, current)) {
    if (is_close_line(current, close)) {
      closed = true;
      break;
    }
    if (!first) text += '\n';
    text += current;
    first = false;
    if (text.size() > max_text_bytes) {
      report("text.size() <= max_text_bytes", line);
      is_.setstate(std::ios::failbit);
      return false;
    }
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
