#pragma once
// The word-loop pieces shared by the toolkit's state elements (<item>,
// <container> and the controls' elements): values written between an
// opening tag and its closing tag, texts on lines of their own, and the
// checks that report malformed input through the assertion helper.
//
// A reader of an element reads words until its closing tag or a failed
// stream; these helpers leave the stream failed on a value that cannot be
// read, so the reader's loop ends there. Nothing here throws. A `reader`
// lives on the stack of one element's read and is used by one thread.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "ulra/gl/ui/tolvi/item.h"

namespace ulra::tolvi::state_format {

// The longest text field accepted from a state stream; longer ones are
// reported and end the reading.
inline constexpr std::size_t max_text_bytes = std::size_t{1} << 20;
// Pixel values read from a stream (positions, sizes, margins) lie within
// plus or minus `max_pixels`, a maximum size may also be unbounded
// (INT32_MAX), and content sizes and scroll offsets lie within plus or minus
// `max_content_pixels`, as the layout keeps them. Window positions, which
// add up a position and an offset per level of nesting, then stay inside 32
// bits through every level a reader accepts.
inline constexpr std::int32_t max_pixels = std::int32_t{1} << 22;
inline constexpr std::int32_t max_content_pixels = std::int32_t{1} << 24;
// The longest font family name accepted.
inline constexpr std::size_t max_font_name_bytes = 1024;

// Writes integers in decimal whatever the caller's stream was set to, and
// gives the stream its settings back at the end of the element.
class stream_guard {
 public:
  explicit stream_guard(std::ostream& os) : os_(os), flags_(os.flags()), precision_(os.precision()) {
    os.flags(std::ios_base::dec);
  }
  ~stream_guard() {
    os_.flags(flags_);
    os_.precision(precision_);
  }
  stream_guard(const stream_guard&) = delete;
  stream_guard& operator=(const stream_guard&) = delete;

 private:
  std::ostream& os_;
  std::ios_base::fmtflags flags_;
  std::streamsize precision_;
};

// The shortest text that reads back to the same value.
void write_real(std::ostream& os, double value);
void write_pair(std::ostream& os, ivec2 value);
// One whole element "<tag> value </tag> " with a flag as 0 or 1, an integer,
// or a pair.
void write_flag(std::ostream& os, const char* tag, bool value);
void write_int(std::ostream& os, const char* tag, std::int32_t value);
void write_pair(std::ostream& os, const char* tag, ivec2 value);

// How many reports the element readers have made on this thread: an
// enclosing reader tells by it whether a nested one already reported why the
// stream failed (one report per fault).
std::uint64_t reports_made();

// One element's reading: every report names the source file and line the
// reader passes, so reports point at the element's own reader.
class reader {
 public:
  reader(std::istream& is, const char* file) : is_(is), file_(file) {}

  // The next word into `token`; false at the end of the stream.
  bool next(std::string& token);
  // Reads the next word and reports (`token == "</tag>"`) when it is not
  // `close`.
  void expect(std::string_view close, std::uint32_t line);

  // A value after its opening tag; false (reported once, stream failed) when
  // it cannot be read.
  bool read(std::int32_t& value, std::string_view tag, std::uint32_t line);
  bool read(double& value, std::string_view tag, std::uint32_t line);
  bool read(float& value, std::string_view tag, std::uint32_t line);
  bool read(ivec2& value, std::string_view tag, std::uint32_t line);
  // A value that is read but lies outside [low, high] is reported
  // (`<tag> within pixel limits`) and not stored; the result is then false
  // with the stream still good, so the caller reads on to the closing tag.
  bool read(std::int32_t& value, std::string_view tag, std::int32_t low, std::int32_t high, std::uint32_t line);
  bool read(ivec2& value, std::string_view tag, std::int32_t low, std::int32_t high, std::uint32_t line);
  // 1 or 0 (any other number reads as true).
  bool read_flag(bool& value, std::string_view tag, std::uint32_t line);

  // A text written as "<tag>\n", the text, "\n</tag>\n", read after the
  // opening tag's word: every line up to the closing tag's own line, joined
  // with line feeds, so empty lines inside the text come back. A text that
  // never closes, or outgrows `max_text_bytes`, is reported and fails the
  // stream; `out` is then left as it was.
  bool read_text(std::string& out, std::string_view close, std::uint32_t line);
  // A text written as "<tag> ", the text, " </tag> " that may hold blanks
  // (a font family name): everything up to the closing tag, without the
  // white space around it.
  bool read_words(std::string& out, std::string_view close, std::size_t limit, std::uint32_t line);

  // Reports `expression` when `condition` is false; returns the condition.
  bool check(bool condition, const char* expression, std::uint32_t line);

  // After the element's word loop: reports a missing end (`token ==
  // "</name>"`) unless this read has already reported a fault.
  void finish(const std::string& last_token, std::string_view close, std::uint32_t line);

  bool reported() const { return reported_; }
  std::istream& stream() { return is_; }

 private:
  bool value_failed(std::string_view tag, std::uint32_t line);
  void report(const std::string& expression, std::uint32_t line);

  std::istream& is_;
  const char* file_;
  bool reported_ = false;
};

}  // namespace ulra::tolvi::state_format
