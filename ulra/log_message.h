#pragma once
// A log record builder for error reports:
//
//   ulra::log_message("io.video_stream_server", "Reception error : ") << code;
//   ulra::log_message msg("", "Unable to open ");  msg << path;  msg.flush();
//
// It is constructed with a module name (may be empty: the record goes to
// "global") and a first text, collects further streamed text, and `flush`
// files everything collected as one record (ERROR unless another level is
// given) with the current time, then empties the builder. The destructor
// flushes text still pending; an empty builder files nothing.
//
// Header-only over ulra::report_hooks, so every library may use it.

#include <sstream>
#include <string>
#include <utility>

#include "ulra/log_stream.h"
#include "ulra/report_hooks.h"

namespace ulra {

class log_message {
 public:
  explicit log_message(std::string module = std::string(), const std::string& text = std::string(),
                       int level = log_level_error)
      : module_(std::move(module)), level_(level) {
    text_ << text;
  }
  log_message(std::string module, const char* text, int level = log_level_error)
      : log_message(std::move(module), std::string(text ? text : ""), level) {}
  log_message(const log_message&) = delete;
  log_message& operator=(const log_message&) = delete;

  ~log_message() {
    if (text_.tellp() > 0) flush();
  }

  void flush() {
    report_hooks::log(level_, module_, text_.str());
    text_.str(std::string());
    text_.clear();
  }

  template <class T>
  log_message& operator<<(const T& value) {
    text_ << value;
    return *this;
  }
  log_message& operator<<(std::ostream& (*manip)(std::ostream&)) {
    text_ << manip;
    return *this;
  }

  const std::string& module() const { return module_; }
  int level() const { return level_; }

 private:
  std::string module_;
  int level_;
  std::ostringstream text_;
};

}  // namespace ulra
