#include "ulra/system/registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/report_capture.h"
#include "tests/ulra/system/registry_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace ulra::system;

class registry : public ulra::system::test::registry_fixture {
 protected:
  const std::string key_ = "Software\\OSK\\software";
};

TEST_F(registry, values_round_trip_through_the_store_file) {
  ASSERT_TRUE(create_registry_key(key_, hkcu));
  const std::string odd = "C:\\Shows & <Tests>\nline two \t ";
  EXPECT_TRUE(set_registry_value(key_, "ProjectsDir", odd, hkcu));
  EXPECT_TRUE(set_registry_value(key_, "Count", -123456, hkcu));
  EXPECT_TRUE(set_registry_value(key_, "Count", 77, hkcu));  // replaced, not duplicated
  EXPECT_TRUE(set_registry_value(key_, "Seven", std::string("1234567"), hkcu));

  std::string text;
  std::int32_t number = 0;
  EXPECT_TRUE(get_registry_value(key_, "ProjectsDir", text, hkcu));
  EXPECT_EQ(text, odd);
  EXPECT_TRUE(get_registry_value("software\\osk\\SOFTWARE", "Count", number, hkcu));  // key case ignored
  EXPECT_EQ(number, 77);
  EXPECT_TRUE(get_registry_value(key_, "Seven", text, hkcu));
  EXPECT_EQ(text, "1234567");
  // An integer read as text gives its four little-endian bytes.
  EXPECT_TRUE(get_registry_value(key_, "Count", text, hkcu));
  EXPECT_EQ(text, std::string("\x4D\0\0\0", 4));
  // A text read as an integer takes its first four bytes.
  EXPECT_TRUE(get_registry_value(key_, "Seven", number, hkcu));
  EXPECT_EQ(number, 0x34333231);
  EXPECT_TRUE(fs::exists(get_registry_file(hkcu)));
  EXPECT_FALSE(fs::exists(get_registry_file(hkcu) + ".tmp"));
}

TEST_F(registry, missing_keys_values_and_case_of_names) {
  std::string text = "unchanged";
  std::int32_t number = 5;
  EXPECT_FALSE(set_registry_value(key_, "InstallDir", "x", hkcu));  // key must be created first
  EXPECT_FALSE(get_registry_value(key_, "InstallDir", text, hkcu));
  ASSERT_TRUE(create_registry_key(key_, hkcu));
  ASSERT_TRUE(create_registry_key(key_, hkcu));  // exists already: still true
  EXPECT_TRUE(set_registry_value(key_, "mmtaskbarenabled", 1, hkcu));
  EXPECT_FALSE(get_registry_value(key_, "MMTaskbarEnabled", number, hkcu));  // value names match exactly
  EXPECT_EQ(number, 5);
  EXPECT_TRUE(set_registry_value(key_, "Short", std::string("ab"), hkcu));
  EXPECT_FALSE(get_registry_value(key_, "Short", number, hkcu));  // fewer than four bytes
  EXPECT_EQ(text, "unchanged");
}

TEST_F(registry, user_value_wins_over_system_value) {
  ASSERT_TRUE(create_registry_key(key_, hkcu));
  ASSERT_TRUE(create_registry_key(key_, hklm));
  EXPECT_TRUE(set_registry_value(key_, "InstallDir", "/user", hkcu));
  EXPECT_TRUE(set_registry_value(key_, "InstallDir", "/system", hklm));
  EXPECT_TRUE(set_registry_value(key_, "UninstallPath", "/system/uninstall", hklm));
  std::string text;
  EXPECT_TRUE(get_registry_value(key_, "InstallDir", text, hkcu_else_hklm));
  EXPECT_EQ(text, "/user");
  EXPECT_TRUE(get_registry_value(key_, "UninstallPath", text, hkcu_else_hklm));
  EXPECT_EQ(text, "/system/uninstall");
}

TEST_F(registry, combined_root_is_refused_for_writes) {
  ulra::test::report_capture capture;
  EXPECT_FALSE(create_registry_key(key_, hkcu_else_hklm));
  EXPECT_FALSE(set_registry_value(key_, "a", "b", hkcu_else_hklm));
  EXPECT_FALSE(set_registry_value(key_, "a", 1, hkcu_else_hklm));
  const auto reports = capture.summaries();
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0], "false | create_registry_key() doesn't support hcku_else_hklm");
  EXPECT_EQ(reports[1], "false | set_registry_value() doesn't support hcku_else_hklm");
  EXPECT_FALSE(fs::exists(base_));
}

TEST_F(registry, damaged_store_keeps_what_was_sound) {
  ASSERT_TRUE(create_registry_key(key_, hkcu));
  ASSERT_TRUE(set_registry_value(key_, "Good", "kept", hkcu));
  {
    std::ifstream in(get_registry_file(hkcu));
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    content.resize(content.rfind("</registry>"));
    std::ofstream out(get_registry_file(hkcu), std::ios::trunc);
    out << content << "<key>\n<path>\nbroken\n</path>\n<value>\n<name>\n";  // cut off
  }
  ulra::test::report_capture capture;
  std::string text;
  EXPECT_TRUE(get_registry_value(key_, "Good", text, hkcu));
  EXPECT_EQ(text, "kept");
  EXPECT_GE(capture.count("is damaged"), 1);
}

}  // namespace
