#include <gtest/gtest.h>

#include "ulra/assert.h"

TEST(assert_handler, true_condition_yields_true) { EXPECT_TRUE(ULRA_ASSERT(1 + 1 == 2)); }
