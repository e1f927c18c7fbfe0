#pragma once
// Capturing log records in tests.
//
//   ulra::test::log_capture capture;
//   EXPECT_FALSE(ULRA_ASSERT_MSG(i < n, "bad index"));
//   ASSERT_EQ(capture.size(), 1u);
//   EXPECT_EQ(capture.messages()[0], ulra::test::assert_report("i < n", __FILE__, line, "bad index"));
//
// A capture sees every record the process-wide log manager accepts from its
// construction on (all levels and modules, local and received, oldest first),
// including reports filed through ULRA_ASSERT, the level streams and the log
// callbacks. It reads the log manager's store, so it adds nothing to the
// logging path; the store keeps the newest 500 records per level.
//
// The test main (test_main.cpp) points the log folder at a temporary folder
// that is removed when the tests end, and turns console echo off.

#include <cstdint>
#include <string>
#include <vector>

#include "ulra/log_manager.h"

namespace ulra::test {

class log_capture {
 public:
  log_capture();

  std::vector<log_record> records() const;
  // The records' messages, in order.
  std::vector<std::string> messages() const;
  std::size_t size() const { return records().size(); }
  bool empty() const { return size() == 0; }
  // Forgets what was captured so far.
  void reset();

 private:
  std::uint64_t first_;
};

// The message of the ERROR record that ULRA_ASSERT files for a failed
// condition: `file` is the path as the tests see it (__FILE__ relative to the
// project root); it is quoted as the macro quotes it.
std::string assert_report(const std::string& expression, const std::string& file, std::uint32_t line,
                          const char* message = nullptr);

// The temporary log folder of this test run.
const std::string& test_log_folder();

}  // namespace ulra::test
