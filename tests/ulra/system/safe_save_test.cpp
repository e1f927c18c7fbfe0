#include "ulra/system/safe_save.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using ulra::system::save_file_safely;

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_all(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

TEST(save_file_safely, replaces_the_file_and_creates_missing_folders) {
  ulra::test::temp_folder temp;
  const fs::path file = temp / "a" / "b" / "settings.dat";
  ASSERT_TRUE(save_file_safely(file.string(), [](std::ostream& os) { os << "first"; }).ok());
  ASSERT_TRUE(save_file_safely(file.string(), [](std::ostream& os) { os << "second\n"; }).ok());
  EXPECT_EQ(read_all(file), "second\n");
  EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
}

TEST(save_file_safely, a_failed_save_keeps_the_previous_copy_and_leaves_no_temporary) {
  ulra::test::temp_folder temp;
  // The target is a folder holding a file: the finished temporary cannot
  // replace it.
  const fs::path folder = temp / "store";
  fs::create_directories(folder);
  write_all(folder / "kept", "old");
  EXPECT_FALSE(save_file_safely(folder.string(), [](std::ostream& os) { os << "new"; }).ok());
  EXPECT_EQ(read_all(folder / "kept"), "old");
  EXPECT_FALSE(fs::exists(folder.string() + ".tmp"));

  // A parent that is a file: nothing can be written at all, and the writer
  // is not asked.
  write_all(temp / "plain", "old");
  bool asked = false;
  EXPECT_FALSE(save_file_safely((temp / "plain" / "x.dat").string(), [&](std::ostream&) { asked = true; }).ok());
  EXPECT_FALSE(asked);
  EXPECT_EQ(read_all(temp / "plain"), "old");
}

}  // namespace
