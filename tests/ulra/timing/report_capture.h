#pragma once
// Collects the assertion reports filed while it lives, in place of the
// framework's hook, and puts the previous hook back afterwards. One at a
// time, on the test's thread.

#include <cstdint>
#include <string>
#include <vector>

#include "ulra/report_hooks.h"

namespace ulra::timing::testing {

struct assert_report {
  std::string expression;
  std::string file;
  std::string message;
};

class report_capture {
 public:
  report_capture() : previous_(report_hooks::assert_hook.exchange(&record)) { reports().clear(); }
  ~report_capture() { report_hooks::assert_hook.store(previous_); }
  report_capture(const report_capture&) = delete;
  report_capture& operator=(const report_capture&) = delete;

  static std::vector<assert_report>& reports() {
    static std::vector<assert_report> list;
    return list;
  }

 private:
  static void record(const char* expression, const char* file, std::uint32_t, const char* message) {
    reports().push_back({expression, file, message ? message : ""});
  }

  report_hooks::assert_fn previous_;
};

}  // namespace ulra::timing::testing
