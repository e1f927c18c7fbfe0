#pragma once
// Writers and word readers of the tag format, the text format in which every
// persistent object saves itself and in which many messages between systems
// travel:
//
//   <name>
//   value
//   </name>
//
// Tags and values are separated by whitespace (line breaks or single spaces);
// an element holds one value or child elements, never both. There are no
// attributes, comments or self-closing tags in what the savers write.
//
// Extending the writers and readers for a type of your own: give the type, in
// its own namespace (found by argument-dependent lookup),
//   void write_value(std::ostream&, const T&)   -- the value text of an element
//   void extract_value(std::istream&, T&)       -- one formatted extraction
// or simply its stream operators `<<` / `>>`, which the generic forms fall back
// to. A compound value's writer ends its output with a line break, so a blank
// line stands before its closing tag.
//
// Failed expectations while reading are reported through ULRA_ASSERT and
// reading goes on; nothing here throws. A stream and its `xml_writer` are used
// by one thread at a time; the helpers keep no state of their own.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <deque>
#include <functional>
#include <istream>
#include <list>
#include <map>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "ulra/assert.h"

namespace ulra::xml_utils {

// ---------------------------------------------------------------------------
// Tag builders

std::string get_open_tag(std::string_view name);        // "<name>"
std::string get_close_tag(std::string_view name);       // "</name>"
std::string get_close_tag_line(std::string_view name);  // "</name>\n"

// ---------------------------------------------------------------------------
// Numbers

// Shortest text that reads back to exactly the same value ("0.1", "1e+06",
// "inf", "nan"). Every floating-point value written into the tag format goes
// through these; the readers also accept the older six-digit texts.
std::string format_number(double value);
std::string format_number(float value);
void write_number(std::ostream& os, double value);
void write_number(std::ostream& os, float value);

// A component of a multi-component value (vector, pair, point list): a value
// that is not finite is written as 0.
void write_component(std::ostream& os, double value);
// The components separated by one space, on one line, no line break.
void write_components(std::ostream& os, std::span<const double> values);
void write_vector2(std::ostream& os, double x, double y);
void write_vector3(std::ostream& os, double x, double y, double z);

// Fixed notation with `decimals` digits after the point, for texts shown to
// the operator (same as `ulra::string_utils::to_string(value, decimals)`).
std::string format_double(double value, int decimals);

// ---------------------------------------------------------------------------
// Escaped text: "<" as "&lt;", "&" as "&amp;", a line break as "&#xA;", every
// other character (">" and quotes included) unchanged.

void escape_text(std::ostream& os, std::string_view text);
std::string escape_text(std::string_view text);

// Reads an escaped text value: characters up to the next "<" (left in the
// stream) or the end of the stream. Raw line breaks are dropped (they are the
// ones the writer puts around the value); the three escapes are decoded; an
// "&" that starts none of them stays a literal "&". `out` is replaced.
void unescape_text(std::istream& is, std::string& out);
std::string unescape_text(std::istream& is);

// ---------------------------------------------------------------------------
// Value writers (customisation point, see the file comment)

template <class T>
concept text_like = std::is_convertible_v<const T&, std::string_view>;

template <class T>
void write_value(std::ostream& os, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    os << (value ? 1 : 0);
  } else if constexpr (std::is_enum_v<T>) {
    os << static_cast<std::int64_t>(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    if constexpr (std::is_same_v<T, float>)
      write_number(os, value);
    else
      write_number(os, static_cast<double>(value));
  } else if constexpr (std::is_integral_v<T>) {
    os << +value;  // character types as numbers
  } else if constexpr (text_like<T>) {
    escape_text(os, std::string_view(value));
  } else {
    os << value;  // a compound value's own writer
  }
}

// Containers written as repeated elements (one element per item, no wrapper).
template <class T>
struct is_repeated_list : std::false_type {};
template <class T, class A>
struct is_repeated_list<std::vector<T, A>> : std::true_type {};
template <class T, class A>
struct is_repeated_list<std::list<T, A>> : std::true_type {};
template <class T, class A>
struct is_repeated_list<std::deque<T, A>> : std::true_type {};

// ---------------------------------------------------------------------------
// Element writer. Copyable; refers to the stream, owns nothing.

class xml_writer {
 public:
  explicit xml_writer(std::ostream& os) : os_(&os) {}

  // "<name>\n", the value, "\n</name>\n". Integers in decimal, bools as 1 or
  // 0, floating point as the shortest round-trip text, texts escaped, compound
  // values through their own writer; a container gives one element per item.
  template <class T>
  xml_writer& write(std::string_view name, const T& value) {
    if constexpr (is_repeated_list<T>::value) {
      for (const auto& item : value) write(name, item);
    } else {
      *os_ << '<' << name << ">\n";
      write_value(*os_, value);
      *os_ << "\n</" << name << ">\n";
    }
    return *this;
  }

  // The text with the three escapes, no tags.
  xml_writer& write_text(std::string_view text) {
    escape_text(*os_, text);
    return *this;
  }

  std::ostream& stream() const { return *os_; }

 private:
  std::ostream* os_;
};

// Builds a whole element into a stream the caller prepares (message bodies).
using element_builder = std::function<void(xml_writer)>;

// One element written as `xml_writer::write` writes it.
template <class T>
void write_tag(std::ostream& os, std::string_view name, const T& value) {
  xml_writer(os).write(name, value);
}
template <class T>
void write_element(std::ostream& os, std::string_view name, const T& value) {
  xml_writer(os).write(name, value);
}

// ---------------------------------------------------------------------------
// Word reading

using stream_position = std::istream::pos_type;

// The position to come back to when an expected tag turns out to be absent;
// -1 on a stream that cannot tell (or is already failed).
stream_position remember_position(std::istream& is);
// Returns to a remembered position, clearing the end-of-stream and failure
// state the look-ahead may have caused. Does nothing for the position -1.
void restore_position(std::istream& is, stream_position position);

// One whitespace-delimited word; empty (and the stream failed) at the end.
std::string read_token(std::istream& is);
bool read_token(std::istream& is, std::string& token);

// Floating-point extraction that also accepts the non-finite texts the
// writers produce ("inf", "-inf", "nan", "-nan", "nan(ind)", "nan(snan)").
// Other texts behave as the stream's own extraction: a failure sets the value
// to 0 and fails the stream.
void extract_real(std::istream& is, double& value);
void extract_real(std::istream& is, float& value);

// A value and a changed flag. The readers replace the value and raise the
// flag only when the value read differs from the held one (for floating-point
// values also when either of them is NaN).
template <class T>
struct tracked_value {
  T value{};
  bool changed = false;
};

// One formatted extraction of a value (customisation point). Bools are the
// words 0 and 1; enumerations are read as an integer.
template <class T>
void extract_value(std::istream& is, T& value) {
  if constexpr (std::is_floating_point_v<T>) {
    if constexpr (std::is_same_v<T, float>) {
      extract_real(is, value);
    } else {
      double d = 0.0;
      extract_real(is, d);
      value = static_cast<T>(d);
    }
  } else if constexpr (std::is_enum_v<T>) {
    std::int32_t raw = 0;
    is >> raw;
    value = static_cast<T>(raw);
  } else {
    is >> value;
  }
}

template <class T>
void extract_value(std::istream& is, tracked_value<T>& tracked) {
  T read{};
  extract_value(is, read);
  if (is.fail()) return;
  bool differ = !(read == tracked.value);
  if constexpr (std::is_floating_point_v<T>) differ = differ || std::isnan(read) || std::isnan(tracked.value);
  if (differ) {
    tracked.value = read;
    tracked.changed = true;
  }
}

// The one closing-tag check of the tag-format readers: reports through the
// assertion helper, at the caller's `file` and `line`, when `token` is not
// `close`, and returns whether it was. The report's expression is
// `token == "<close>"` unless the reader names its own.
bool check_close_token(std::string_view token, std::string_view close, const char* file, std::uint32_t line,
                       const char* expression = nullptr);

// check_close_token at the calling line.
#define ULRA_CHECK_CLOSE_TOKEN(token, close) \
  ::ulra::xml_utils::check_close_token((token), (close), ULRA_DETAIL_STRINGIZE(__FILE__), __LINE__)

// Reads the next word and reports (expression "get_close_tag( tag) ==
// closing_tag") when it is not the closing tag of `tag`.
void check_close_tag(std::istream& is, std::string_view tag);

// Called after the caller has read and matched the opening tag word of `tag`:
// extracts the value, then reads and checks the closing tag.
template <class T>
std::istream& read_value(std::istream& is, std::string_view tag, T& value) {
  extract_value(is, value);
  check_close_tag(is, tag);
  return is;
}

// Line block (the text as is, between the opening and the closing tag's
// lines); the block reader itself lives with the string utilities.
std::string read_until_close_tag(std::istream& is, const std::string& close_tag);

// --- parameter kinds ---
// Writes `text` as the lines of a block that `read_until_close_tag` gives
// back unchanged: the reader drops one carriage return from the end of every
// line (files of older installations end their lines with "\r\n"), so a line
// of the text that ends in one is written with one more.
void write_text_block(std::ostream& os, std::string_view text);

// ---------------------------------------------------------------------------
// The word loop as a reusable reader.
//
//   int id = 0; std::string name;
//   element_reader r("item");
//   r.bind("id", id).bind("name", name);
//   if (!r.read(is)) { /* absent: position restored, values unchanged */ }
//
// `read` remembers the position and reads one word; when it is not "<item>",
// the position is restored and the result is false. Otherwise words are read
// until "</item>" or a failed stream: the opening tag of a registered child
// hands the stream to that child's reader; any other word is skipped. A final
// "</item>" that is missing is reported (expression `token == "</item>"`).
class element_reader {
 public:
  // Called after the child's opening tag word; reads the value and the
  // child's closing tag.
  using value_reader = std::function<void(std::istream&)>;
  // Called in front of the child's opening tag; reads the whole element.
  using element_fn = std::function<void(std::istream&)>;

  explicit element_reader(std::string name);

  element_reader& on_value(const std::string& tag, value_reader reader);
  element_reader& on_element(const std::string& tag, element_fn reader);

  // Reads the child's value into `target` and checks its closing tag (report
  // expression `token == "</tag>"`). `target` must outlive the reader.
  template <class T>
  element_reader& bind(const std::string& tag, T& target) {
    std::string close = get_close_tag(tag);
    return on_value(tag, [&target, close](std::istream& is) {
      extract_value(is, target);
      check_token(is, close);
    });
  }

  bool read(std::istream& is) const;

  // Reads the next word and reports (expression `token == "<close>"`) when it
  // differs from `close`.
  static void check_token(std::istream& is, const std::string& close);

  const std::string& name() const { return name_; }

 private:
  struct child {
    value_reader fn;
    bool whole_element = false;
  };
  std::string name_;
  std::string open_;
  std::string close_;
  std::map<std::string, child, std::less<>> children_;  // key: the child's opening tag
};

}  // namespace ulra::xml_utils
