#pragma once
// A reader over a received text that walks it as the tag readers walk a
// stream (whitespace-separated tokens, or whole lines where a value is in
// line form) but never reads past its end, never allocates more than the
// text holds and never reports: callers decide what a malformed text is.

#include <cctype>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ulra::socket::detail {

inline bool is_space(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

inline std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Reads a datagram as the tag readers read a stream: whitespace-separated
// tokens, or whole lines where a value is in line form.
class text_cursor {
 public:
  explicit text_cursor(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ >= text_.size(); }
  std::size_t remaining() const { return pos_ < text_.size() ? text_.size() - pos_ : 0; }

  // Moves past the rest of the current line (its line feed included).
  void skip_line() {
    const std::size_t end = text_.find('\n', pos_);
    pos_ = end == std::string_view::npos ? text_.size() : end + 1;
  }

  // The next `count` bytes as they are; nothing (and no move) when fewer
  // remain.
  std::optional<std::string_view> read_bytes(std::size_t count) {
    if (count > remaining()) return std::nullopt;
    std::string_view out = text_.substr(pos_, count);
    pos_ += count;
    return out;
  }

  std::string_view next_token() {
    while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !is_space(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }

  // One line without its line feed (and without a carriage return before
  // it); false when nothing is left.
  bool read_line(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    const std::size_t end = text_.find('\n', pos_);
    const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
    line = text_.substr(pos_, stop - pos_);
    pos_ = end == std::string_view::npos ? text_.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  }

  // The value of a line-form element whose opening tag was just read: the
  // lines up to the one that is exactly `close`, joined with line feeds.
  // Nothing when that line never comes.
  std::optional<std::string> read_line_value(std::string_view close) {
    if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    std::string value;
    std::string_view line;
    bool first = true;
    while (read_line(line)) {
      if (line == close) return value;
      if (!first) value += '\n';
      value.append(line);
      first = false;
    }
    return std::nullopt;
  }

  // Everything up to the next occurrence of `close` (consumed); nothing when
  // it does not occur.
  std::optional<std::string_view> read_raw_until(std::string_view close) {
    const std::size_t end = text_.find(close, pos_);
    if (end == std::string_view::npos) {
      pos_ = text_.size();
      return std::nullopt;
    }
    std::string_view raw = text_.substr(pos_, end - pos_);
    pos_ = end + close.size();
    return raw;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace ulra::socket::detail
