#pragma once
// Captures the log records and assertion reports that reach the report hooks
// while it lives, from any thread, and restores the previous hooks after.

#include <mutex>
#include <string>
#include <vector>

#include "ulra/report_hooks.h"

namespace ulra::test {

struct captured_record {
  int level;
  std::string module;
  std::string text;
  bool operator==(const captured_record&) const = default;
};

class capture_reports {
 public:
  capture_reports()
      : previous_log_(report_hooks::log_hook.exchange(&on_log)),
        previous_assert_(report_hooks::assert_hook.exchange(&on_assert)) {
    std::lock_guard<std::mutex> lock(mutex());
    records().clear();
    asserts().clear();
  }
  ~capture_reports() {
    report_hooks::log_hook.store(previous_log_);
    report_hooks::assert_hook.store(previous_assert_);
  }
  capture_reports(const capture_reports&) = delete;
  capture_reports& operator=(const capture_reports&) = delete;

  std::vector<captured_record> log_records() const {
    std::lock_guard<std::mutex> lock(mutex());
    return records();
  }
  // Records of one module, in order.
  std::vector<captured_record> log_records(const std::string& module) const {
    std::vector<captured_record> out;
    for (auto& r : log_records())
      if (r.module == module) out.push_back(r);
    return out;
  }
  // Expression texts of the assertion reports, in order.
  std::vector<std::string> assertions() const {
    std::lock_guard<std::mutex> lock(mutex());
    return asserts();
  }

 private:
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<captured_record>& records() {
    static std::vector<captured_record> r;
    return r;
  }
  static std::vector<std::string>& asserts() {
    static std::vector<std::string> a;
    return a;
  }
  static void on_log(int level, const std::string& module, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex());
    records().push_back({level, module, text});
  }
  static void on_assert(const char* expression, const char*, std::uint32_t, const char*) {
    std::lock_guard<std::mutex> lock(mutex());
    asserts().push_back(expression);
  }

  report_hooks::log_fn previous_log_;
  report_hooks::assert_fn previous_assert_;
};

}  // namespace ulra::test
