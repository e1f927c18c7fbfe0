#include <gtest/gtest.h>

#include "support/report_capture.h"
#include "ulra/assert.h"

// A passing check files nothing and evaluates its condition once; a failing
// one yields false so the caller can skip the dependent work.
TEST(assert_handler, true_condition_yields_true_and_files_nothing) {
  ulra::test::report_capture capture;
  int evaluations = 0;
  EXPECT_TRUE(ULRA_ASSERT(++evaluations == 1));
  EXPECT_EQ(evaluations, 1);
  EXPECT_TRUE(capture.asserts().empty());
  EXPECT_TRUE(capture.records().empty());
}

TEST(assert_handler, false_condition_yields_false_and_evaluates_once) {
  ulra::test::report_capture capture;
  int evaluations = 0;
  EXPECT_FALSE(ULRA_ASSERT(++evaluations == 0));
  EXPECT_EQ(evaluations, 1);
  ASSERT_EQ(capture.asserts().size(), 1u);
  EXPECT_EQ(capture.asserts()[0].expression, "++evaluations == 0");
}
