#include "ulra/directory_manager.h"

#include <gtest/gtest.h>

namespace {

TEST(directory_manager, unset_ids_share_one_empty_path_and_set_replaces) {
  ulra::directory_manager dirs;
  const std::string& a = dirs.get_path(14);
  const std::string& b = dirs.get_path(15);
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(&a, &b);

  dirs.set_path(8, "/data/project/logs/");
  dirs.set_path(8, "/data/other/logs/");
  EXPECT_EQ(dirs.get_path(8), "/data/other/logs/");
  EXPECT_TRUE(dirs.get_path(14).empty());
}

TEST(directory_manager, singleton_starts_empty) {
  ulra::directory_manager::destroy();
  EXPECT_TRUE(ulra::directory_manager::instance()->get_path(0).empty());
  ulra::directory_manager::instance()->set_path(0, "/opt/kaveli/bin/");
  EXPECT_EQ(ulra::directory_manager::instance()->get_path(0), "/opt/kaveli/bin/");
  ulra::directory_manager::destroy();
}

}  // namespace
