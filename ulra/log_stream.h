#pragma once
// Level log streams.
//
//   ulra::log_warning << ulra::log_module("io.artnet") << "Universe " << u << " lost.";
//   ulra::log_error << "gpu_direct : cannot lock memory.";
//
// The first insertion into a level's logger object creates a stream of that
// level; a `log_module` as the first value sets the record's module and writes
// no text, any other first value starts the text (module stays empty, so the
// record goes to "global"). The stream sends its text as one record on `flush`
// and on destruction when text is pending.
//
// Streams are header-only and file records through ulra::report_hooks, so
// every library may log, whatever its place in the link order.

#include <sstream>
#include <string>
#include <utility>

#include "ulra/report_hooks.h"

namespace ulra {

// A module tag, e.g. log_module("io.audio.asio_driver").
struct log_module {
  explicit log_module(std::string n) : name(std::move(n)) {}
  std::string name;
};

template <int Level>
class level_log_stream {
 public:
  level_log_stream() = default;
  explicit level_log_stream(std::string module) : module_(std::move(module)) {}
  level_log_stream(level_log_stream&& other) noexcept
      : module_(std::move(other.module_)), text_(std::move(other.text_)) {
    other.text_.str(std::string());
  }
  level_log_stream(const level_log_stream&) = delete;
  level_log_stream& operator=(const level_log_stream&) = delete;
  level_log_stream& operator=(level_log_stream&&) = delete;

  ~level_log_stream() {
    if (text_.tellp() > 0) flush();
  }

  // Sends everything collected so far as one record and starts a fresh buffer.
  void flush() {
    report_hooks::log(Level, module_, text_.str());
    text_.str(std::string());
    text_.clear();
  }

  const std::string& module() const { return module_; }
  void set_module(std::string module) { module_ = std::move(module); }

  template <class T>
  level_log_stream& operator<<(const T& value) {
    text_ << value;
    return *this;
  }
  level_log_stream& operator<<(const log_module& m) {
    module_ = m.name;
    return *this;
  }
  level_log_stream& operator<<(std::ostream& (*manip)(std::ostream&)) {
    text_ << manip;
    return *this;
  }

 private:
  std::string module_;
  std::ostringstream text_;
};

using level0_log_stream = level_log_stream<log_level_info>;
using level1_log_stream = level_log_stream<log_level_warning>;
using level2_log_stream = level_log_stream<log_level_error>;
using level3_log_stream = level_log_stream<log_level_debug>;
using level5_log_stream = level_log_stream<log_level_verbose>;

// The process-wide logger objects; inserting into one starts a stream.
template <int Level>
struct level_logger {
  template <class T>
  level_log_stream<Level> operator<<(const T& value) const {
    level_log_stream<Level> s;
    s << value;
    return s;
  }
};

inline constexpr level_logger<log_level_info> log_info{};
inline constexpr level_logger<log_level_warning> log_warning{};
inline constexpr level_logger<log_level_error> log_error{};
inline constexpr level_logger<log_level_debug> log_debug{};
inline constexpr level_logger<log_level_verbose> log_verbose{};

// Files `text` as an ERROR record of module "global": the report of layers
// that have no logger of their own in mind (shared-memory files and the like).
inline void log_to_callback(const std::string& text) {
  report_hooks::log(log_level_error, std::string(), text);
}

}  // namespace ulra
