#pragma once
// Captures assertion reports for the duration of a scope so a test can
// compare the exact condition texts. Single-threaded tests only.

#include <string>
#include <vector>

#include "ulra/report_hooks.h"

namespace ulra::math::test {

class assert_capture {
 public:
  assert_capture() : previous_(report_hooks::assert_hook.exchange(&record)) {
    reports().clear();
    file_list().clear();
  }
  ~assert_capture() { report_hooks::assert_hook.store(previous_); }
  assert_capture(const assert_capture&) = delete;
  assert_capture& operator=(const assert_capture&) = delete;

  // Condition texts in report order; each entry also names the file.
  const std::vector<std::string>& conditions() const { return reports(); }
  const std::vector<std::string>& files() const { return file_list(); }

 private:
  static std::vector<std::string>& reports() {
    static std::vector<std::string> r;
    return r;
  }
  static std::vector<std::string>& file_list() {
    static std::vector<std::string> f;
    return f;
  }
  static void record(const char* expression, const char* file, std::uint32_t, const char*) {
    reports().emplace_back(expression);
    file_list().emplace_back(file);
  }

  report_hooks::assert_fn previous_;
};

}  // namespace ulra::math::test
