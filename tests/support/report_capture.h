#pragma once
// Capturing reports at the report hooks.
//
//   ulra::test::report_capture capture;
//   EXPECT_FALSE(ULRA_ASSERT_MSG(i < n, "bad index"));
//   EXPECT_EQ(capture.summaries(), std::vector<std::string>{"i < n | bad index"});
//
// While a capture lives it takes over both report hooks of
// ulra/report_hooks.h: every log record and every assertion report filed
// through them, from any thread, is kept here and goes nowhere else (not to
// the log manager, not to standard error). The previous hooks come back when
// it ends. Captures nest: an inner one sees the reports of its own lifetime,
// the outer one none of them.
//
// Use this where a test compares what a component reports, including
// components below the log manager (timing, monitoring, threading) and
// DEBUG records, which the log manager drops. `log_capture` (log_capture.h)
// is the other way: it reads what the log manager itself accepted.
//
// End a capture only after the threads whose reports it compares have
// delivered them; a report that arrives after the end goes to the hook that
// is installed by then.

#include <cstdint>
#include <string>
#include <vector>

#include "ulra/report_hooks.h"

namespace ulra::test {

// One log record as the log hook received it.
struct captured_record {
  int level = 0;
  std::string module;
  std::string text;
  bool operator==(const captured_record&) const = default;
};

// One assertion report as the assertion hook received it. `file` is the
// text the macro passes (the path in double quotes).
struct captured_assert {
  std::string expression;
  std::string file;
  std::uint32_t line = 0;
  std::string message;  // empty where the report had none
  bool has_message = false;

  // "expression", or "expression | message" where the report had a message.
  std::string summary() const;
  // The text of the ERROR record the framework files for this report.
  std::string report_text() const;
  bool operator==(const captured_assert&) const = default;
};

class report_capture {
 public:
  report_capture();
  ~report_capture();
  report_capture(const report_capture&) = delete;
  report_capture& operator=(const report_capture&) = delete;

  // Log records in arrival order; all of them, or those of one module.
  std::vector<captured_record> records() const;
  std::vector<captured_record> records(const std::string& module) const;
  // Number of log records whose text contains `part`.
  int count(const std::string& part) const;

  // Assertion reports in arrival order, and views of them.
  std::vector<captured_assert> asserts() const;
  std::vector<std::string> expressions() const;
  std::vector<std::string> messages() const;  // "" for a report without one
  std::vector<std::string> summaries() const;

  // True when a log record's text or an assertion report's text (as
  // `report_text` gives it) contains `part`.
  bool contains(const std::string& part) const;

  // Forgets everything captured so far; the capture goes on.
  void clear();

 private:
  static void on_log(int level, const std::string& module, const std::string& text);
  static void on_assert(const char* expression, const char* file, std::uint32_t line, const char* message);

  std::vector<captured_record> records_;
  std::vector<captured_assert> asserts_;
  report_capture* outer_ = nullptr;
  report_hooks::log_fn previous_log_ = nullptr;
  report_hooks::assert_fn previous_assert_ = nullptr;
};

}  // namespace ulra::test
