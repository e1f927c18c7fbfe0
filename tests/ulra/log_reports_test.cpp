// The report front ends as the framework installs them: the assertion
// helper's report, the level streams, the record builder and the log
// callback table, all reaching the process-wide log manager.

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "ulra/assert.h"
#include "ulra/log_message.h"
#include "ulra/log_stream.h"

namespace {

using ulra::test::log_capture;

TEST(assertion_report, failed_condition_files_one_error_record_and_yields_false) {
  struct row {
    const char* message;
    const char* expected;
  };
  const row rows[] = {
      {nullptr, "ULRA_ASSERT\nFile: \"ulra\\\\threading\\\\thread.cpp\"\nLine: 121\nAssertion: thread_handle_ != 0\n"},
      {"no handle",
       "ULRA_ASSERT\nFile: \"ulra\\\\threading\\\\thread.cpp\"\nLine: 121\nAssertion: thread_handle_ != 0\nMsg: no "
       "handle\n"},
  };
  for (const auto& r : rows) {
    log_capture capture;
    EXPECT_FALSE(ulra::assert_handler(false, "thread_handle_ != 0", "\"ulra\\\\threading\\\\thread.cpp\"", 121, r.message));
    const auto records = capture.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, r.expected);
    EXPECT_EQ(records[0].level, ulra::log_level_error);
    EXPECT_EQ(records[0].module, "global");
  }
}

TEST(assertion_report, macro_names_the_condition_file_and_line_every_time) {
  log_capture capture;
  const int size = 3;
  for (int i = 0; i < 2; ++i) {
    const std::uint32_t line = __LINE__ + 1;
    EXPECT_FALSE(ULRA_ASSERT_MSG(size > 4, "too small"));
    EXPECT_EQ(capture.messages().back(), ulra::test::assert_report("size > 4", __FILE__, line, "too small"));
  }
  EXPECT_EQ(capture.size(), 2u);  // no suppression of repeats
  EXPECT_TRUE(ULRA_ASSERT(size == 3));
  EXPECT_EQ(capture.size(), 2u);
}

TEST(level_streams, first_value_decides_the_module_and_each_statement_is_one_record) {
  log_capture capture;
  ulra::log_warning << ulra::log_module("io.audio.asio_driver") << "Successfully loaded " << "ASIO4ALL" << " driver.";
  ulra::log_error << "gpu_direct : cannot lock memory.";
  ulra::log_info << 42 << " frames";
  ulra::log_debug << "never stored";
  {
    auto s = ulra::log_info << ulra::log_module("media");
    s << "part one";
    s.flush();
    // flushed and not written to again: nothing more at the end of scope
  }
  const auto r = capture.records();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].module, "global.io.audio.asio_driver");
  EXPECT_EQ(r[0].message, "Successfully loaded ASIO4ALL driver.");
  EXPECT_EQ(r[0].level, ulra::log_level_warning);
  EXPECT_EQ(r[1].module, "global");
  EXPECT_EQ(r[1].level, ulra::log_level_error);
  EXPECT_EQ(r[2].message, "42 frames");
  EXPECT_EQ(r[3].module, "global.media");
  EXPECT_EQ(r[3].message, "part one");
}

TEST(log_message, builds_error_records_flushed_explicitly_or_at_the_end) {
  log_capture capture;
  ulra::log_message("io.video_stream_server", "Reception error : ") << 10054;
  {
    ulra::log_message msg("", "Received invalid Network Assistant command : ");
    msg << 7;
    msg.flush();
    msg << "tail";
  }
  { ulra::log_message empty; }
  const auto r = capture.records();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].module, "global.io.video_stream_server");
  EXPECT_EQ(r[0].message, "Reception error : 10054");
  EXPECT_EQ(r[0].level, ulra::log_level_error);
  EXPECT_EQ(r[1].message, "Received invalid Network Assistant command : 7");
  EXPECT_EQ(r[2].message, "tail");
}

TEST(log_to_callback, files_an_error_record_of_module_global) {
  log_capture capture;
  ulra::log_to_callback("open() : OpenFileMapping failed");
  const auto r = capture.records();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].level, ulra::log_level_error);
  EXPECT_EQ(r[0].module, "global");
  EXPECT_EQ(r[0].message, "open() : OpenFileMapping failed");
}

}  // namespace
