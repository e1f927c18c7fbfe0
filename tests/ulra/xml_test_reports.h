#pragma once
// Captures assertion reports for the duration of a scope, so tests of the
// tag-format readers can compare the exact expression and message texts.

#include <cstdint>
#include <string>
#include <vector>

#include "ulra/report_hooks.h"

namespace ulra::testing {

struct captured_report {
  std::string expression;
  std::string message;
};

class report_capture {
 public:
  report_capture() : previous_(report_hooks::assert_hook.exchange(&record)) { current() = &reports_; }
  ~report_capture() {
    report_hooks::assert_hook.store(previous_);
    current() = nullptr;
  }
  report_capture(const report_capture&) = delete;
  report_capture& operator=(const report_capture&) = delete;

  const std::vector<captured_report>& reports() const { return reports_; }
  std::vector<std::string> expressions() const {
    std::vector<std::string> out;
    for (const auto& r : reports_) out.push_back(r.expression);
    return out;
  }
  std::size_t size() const { return reports_.size(); }
  void clear() { reports_.clear(); }

 private:
  static std::vector<captured_report>*& current() {
    static std::vector<captured_report>* reports = nullptr;
    return reports;
  }
  static void record(const char* expression, const char*, std::uint32_t, const char* message) {
    if (current()) current()->push_back({expression, message ? message : ""});
  }

  report_hooks::assert_fn previous_;
  std::vector<captured_report> reports_;
};

}  // namespace ulra::testing
