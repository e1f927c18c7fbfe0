#include <gtest/gtest.h>

#include "ulra/framework.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ulra::install_framework_hooks();
  return RUN_ALL_TESTS();
}
