#pragma once
// Captures the log records and assertion reports filed while it lives, by
// taking over the report hooks; the previous hooks come back on destruction.
// Records from every thread are captured.

#include <mutex>
#include <string>
#include <vector>

#include "ulra/report_hooks.h"

namespace ulra::test {

struct captured_record {
  int level;
  std::string module;
  std::string text;
};

class hook_capture {
 public:
  hook_capture() {
    std::lock_guard<std::mutex> lock(mutex());
    current() = this;
    previous_log_ = report_hooks::log_hook.exchange(&on_log);
    previous_assert_ = report_hooks::assert_hook.exchange(&on_assert);
  }
  ~hook_capture() {
    report_hooks::log_hook.store(previous_log_);
    report_hooks::assert_hook.store(previous_assert_);
    std::lock_guard<std::mutex> lock(mutex());
    current() = nullptr;
  }
  hook_capture(const hook_capture&) = delete;
  hook_capture& operator=(const hook_capture&) = delete;

  std::vector<captured_record> records() const {
    std::lock_guard<std::mutex> lock(mutex());
    return records_;
  }
  std::vector<std::string> asserts() const {
    std::lock_guard<std::mutex> lock(mutex());
    return asserts_;
  }
  // Records whose text contains `part`.
  int count(const std::string& part) const {
    int n = 0;
    for (const auto& r : records())
      if (r.text.find(part) != std::string::npos) ++n;
    return n;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex());
    records_.clear();
    asserts_.clear();
  }

 private:
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static hook_capture*& current() {
    static hook_capture* c = nullptr;
    return c;
  }
  static void on_log(int level, const std::string& module, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex());
    if (current()) current()->records_.push_back({level, module, text});
  }
  static void on_assert(const char* expression, const char*, std::uint32_t, const char* message) {
    std::lock_guard<std::mutex> lock(mutex());
    if (current())
      current()->asserts_.push_back(std::string(expression) + (message ? std::string(" | ") + message : ""));
  }

  std::vector<captured_record> records_;
  std::vector<std::string> asserts_;
  report_hooks::log_fn previous_log_ = nullptr;
  report_hooks::assert_fn previous_assert_ = nullptr;
};

}  // namespace ulra::test
