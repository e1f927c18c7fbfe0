#pragma once
// Handler-table reader of the tag format: a loader registers one handler per
// child tag it wants; the reader walks the elements of one level, calls the
// handler of each element it meets (once per occurrence, in text order) and
// skips every element it has no handler for, with everything nested in it.
//
//   xml_utils::xml_reader reader(is);
//   reader.read_element("marker_state", [&] {
//     reader.add_handler("time", [&] { reader.read(state.time); });
//     reader.add_handler("name", [&] { reader.read_text(state.name); });
//   });
//
// A handler owns its element's content: it reads the value, or registers
// handlers for the element's children (processed one level down as soon as
// it returns), or reads them itself. Value text it leaves unread is skipped
// with the closing tag; closing tags are not compared by name, and nothing is
// reported for unknown or misplaced elements.
//
// Lifetime: a reader lives on the loader's stack around one stream, which it
// does not own; handlers capture the reader and the object being filled by
// reference and must not outlive the loader's call. The destructor processes
// handlers still registered, so a loader may register and let the end of the
// scope run them. One thread at a time.

#include <functional>
#include <istream>
#include <map>
#include <string>
#include <string_view>

#include "ulra/xml_utils.h"

namespace ulra::xml_utils {

class xml_reader {
 public:
  using handler = std::function<void()>;

  // Elements nested deeper than this (through handlers that register handlers
  // for their children) end the reading: the stream is put in the failed
  // state and the nesting is reported. Unknown elements are skipped without
  // any limit.
  static constexpr int max_depth = 256;

  explicit xml_reader(std::istream& is) : is_(is) {}
  ~xml_reader() { process_pending(); }

  xml_reader(const xml_reader&) = delete;
  xml_reader& operator=(const xml_reader&) = delete;

  // Replaces a handler registered before for the same tag.
  void add_handler(std::string tag, handler fn) { handlers_[std::move(tag)] = std::move(fn); }

  // The next tag's text: everything up to the next "<" is discarded, then the
  // text up to the next ">" is returned; both delimiters are consumed. A
  // closing tag's text starts with "/".
  std::string read_tag();
  void skip_close_tag();

  // Walks the elements of the current level with the registered handlers and
  // leaves the stream in front of the level's closing tag.
  void process();
  // `process` when handlers are registered, then an empty table.
  void process_pending();

  // When the next element has the tag `tag`: `registration` registers the
  // element's handlers (and may read its value), the children are processed,
  // the closing tag is consumed, and the result is true. Otherwise the stream
  // position is restored and the result is false.
  template <class Registration>
  bool read_element(std::string_view tag, Registration&& registration) {
    stream_position start = remember_position(is_);
    std::string found = read_tag();
    if (found != tag) {
      // At the end of the stream the failed state stays, so loops over
      // read_element end.
      if (!is_.fail()) restore_position(is_, start);
      return false;
    }
    registration();
    process_pending();
    skip_close_tag();
    return true;
  }

  // An escaped text value (see `unescape_text`), replacing `out`.
  void read_text(std::string& out) { unescape_text(is_, out); }
  std::string read_text() { return unescape_text(is_); }

  // One formatted extraction of a value (numbers, bools as 0 or 1, and any
  // type with an `extract_value` or `>>` of its own).
  template <class T>
  void read(T& value) {
    extract_value(is_, value);
  }

  std::istream& stream() { return is_; }

 private:
  void skip_element();

  std::istream& is_;
  std::map<std::string, handler, std::less<>> handlers_;
  int depth_ = 0;
};

}  // namespace ulra::xml_utils
