// The tests' report capture: many tests compare exact report texts through
// it, so it must see every report of its lifetime, keep them from the log,
// and leave the hooks as it found them.

#include "support/report_capture.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/log_capture.h"
#include "ulra/assert.h"
#include "ulra/report_hooks.h"

namespace {

using ulra::test::captured_record;
using ulra::test::report_capture;

TEST(report_capture, keeps_the_reports_of_every_thread_from_the_log_and_restores_the_hooks) {
  const auto log_before = ulra::report_hooks::log_hook.load();
  const auto assert_before = ulra::report_hooks::assert_hook.load();
  ulra::test::log_capture store;
  {
    report_capture capture;
    std::thread([] {
      ulra::report_hooks::log(1, "io.artnet", "a worker's record");
      ulra::assert_handler(false, "a < b", "\"ulra/x.cpp\"", 7, "why");
    }).join();
    ulra::report_hooks::log(3, "", "a DEBUG record");
    const std::uint32_t line = __LINE__ + 1;
    EXPECT_FALSE(ULRA_ASSERT(1 == 2));

    EXPECT_EQ(capture.records(),
              (std::vector<captured_record>{{1, "io.artnet", "a worker's record"}, {3, "", "a DEBUG record"}}));
    EXPECT_EQ(capture.records("io.artnet").size(), 1u);
    EXPECT_EQ(capture.count("record"), 2);
    EXPECT_EQ(capture.summaries(), (std::vector<std::string>{"a < b | why", "1 == 2"}));
    EXPECT_EQ(capture.expressions(), (std::vector<std::string>{"a < b", "1 == 2"}));
    EXPECT_EQ(capture.messages(), (std::vector<std::string>{"why", ""}));
    EXPECT_EQ(capture.asserts()[1].line, line);
    EXPECT_EQ(capture.asserts()[1].file, "\"" __FILE__ "\"");

    capture.clear();
    EXPECT_TRUE(capture.records().empty());
    EXPECT_TRUE(capture.asserts().empty());
  }
  EXPECT_TRUE(store.empty());
  EXPECT_EQ(ulra::report_hooks::log_hook.load(), log_before);
  EXPECT_EQ(ulra::report_hooks::assert_hook.load(), assert_before);
}

TEST(report_capture, an_inner_capture_takes_the_reports_of_its_own_lifetime) {
  report_capture outer;
  ulra::report_hooks::log(2, "", "first");
  {
    report_capture inner;
    ulra::report_hooks::log(2, "", "second");
    EXPECT_EQ(inner.count("second"), 1);
  }
  ulra::report_hooks::log(2, "", "third");
  EXPECT_EQ(outer.records(), (std::vector<captured_record>{{2, "", "first"}, {2, "", "third"}}));
}

// Tests search an assertion report's text as the log would show it.
TEST(report_capture, report_text_is_the_record_the_framework_files) {
  for (const char* message : {static_cast<const char*>(nullptr), "no handle"}) {
    SCOPED_TRACE(message ? message : "no message");
    ulra::test::log_capture store;
    ulra::assert_handler(false, "handle_ != 0", "\"ulra/threading/thread.cpp\"", 121, message);
    ASSERT_EQ(store.size(), 1u);

    report_capture capture;
    ulra::assert_handler(false, "handle_ != 0", "\"ulra/threading/thread.cpp\"", 121, message);
    ASSERT_EQ(capture.asserts().size(), 1u);
    EXPECT_EQ(capture.asserts()[0].report_text(), store.messages()[0]);
    EXPECT_TRUE(capture.contains("Line: 121\nAssertion: handle_ != 0"));
    EXPECT_EQ(capture.count("handle_ != 0"), 0);  // count reads log records only
  }
}

}  // namespace
