#include "ulra/system/registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "support/fifo_guard.h"
#include "support/report_capture.h"
#include "tests/ulra/system/registry_fixture.h"
#include "ulra/system/registry_store.h"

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

// A hand-edited store may name a value twice in one key, or a key twice:
// reads and writes both reach the first copy, so a write is never hidden
// behind an older value.
TEST_F(registry, a_value_named_twice_is_read_and_written_as_its_first_copy) {
  ASSERT_TRUE(create_registry_key(key_, hkcu));
  const registry_store doubled = {
      {key_, {{"v", registry_type_text, "one"}, {"v", registry_type_text, "two"}}},
      {"software/osk/SOFTWARE", {{"v", registry_type_text, "three"}, {"w", registry_type_text, "four"}}}};
  {
    std::ofstream out(get_registry_file(hkcu), std::ios::binary | std::ios::trunc);
    write_registry_store(out, doubled);
  }
  std::string text;
  EXPECT_TRUE(get_registry_value(key_, "v", text, hkcu));
  EXPECT_EQ(text, "one");
  EXPECT_TRUE(get_registry_value(key_, "w", text, hkcu));
  EXPECT_EQ(text, "four");
  EXPECT_TRUE(set_registry_value(key_, "v", "five", hkcu));
  EXPECT_TRUE(get_registry_value(key_, "v", text, hkcu));
  EXPECT_EQ(text, "five");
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

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A store damaged in the middle of a key: every key before and after the
// damage still reads, the damage is reported once however often the store is
// read, nothing is written until a value changes, and then the keys read plus
// the change are saved and the damaged file is kept as ".bad".
TEST_F(registry, damaged_halfway_keeps_every_key_it_can_read_and_the_damaged_file) {
  const std::string a = "Software\\A", b = "Software\\B", c = "Software\\C";
  for (const auto& k : {a, b, c}) ASSERT_TRUE(create_registry_key(k, hkcu));
  ASSERT_TRUE(set_registry_value(a, "a1", "one", hkcu));
  ASSERT_TRUE(set_registry_value(b, "b1", 2, hkcu));
  ASSERT_TRUE(set_registry_value(b, "b2", "three", hkcu));
  ASSERT_TRUE(set_registry_value(c, "c1", "four", hkcu));
  const std::string file = get_registry_file(hkcu);
  std::string damaged = read_all(file);
  const auto cut = damaged.find("<value>\n<name>\nb2");
  ASSERT_NE(cut, std::string::npos);
  damaged = damaged.substr(0, cut) + "<value>\n<name>\nb2\n</name>\n<type>\nseven\n</type>\n\x01\x02 garbage " +
            damaged.substr(damaged.find("</key>", cut));
  std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;

  ulra::test::report_capture capture;
  std::string text;
  std::int32_t number = 0;
  EXPECT_TRUE(get_registry_value(a, "a1", text, hkcu));
  EXPECT_EQ(text, "one");
  EXPECT_TRUE(get_registry_value(b, "b1", number, hkcu));
  EXPECT_EQ(number, 2);
  EXPECT_FALSE(get_registry_value(b, "b2", text, hkcu));
  EXPECT_TRUE(get_registry_value(c, "c1", text, hkcu));  // after the damage
  EXPECT_EQ(text, "four");
  EXPECT_EQ(capture.count("is damaged"), 1);
  EXPECT_EQ(capture.count(file + " is damaged at byte "), 1);
  EXPECT_EQ(read_all(file), damaged);
  EXPECT_FALSE(fs::exists(file + ".bad"));

  EXPECT_TRUE(set_registry_value(a, "a2", "five", hkcu));
  EXPECT_EQ(read_all(file + ".bad"), damaged);
  std::string damage;
  const registry_store saved = read_registry_store(read_all(file), damage);
  EXPECT_EQ(damage, "");
  const registry_store expected = {{a, {{"a1", registry_type_text, "one"}, {"a2", registry_type_text, "five"}}},
                                   {b, {{"b1", registry_type_dword, "2"}}},
                                   {c, {{"c1", registry_type_text, "four"}}}};
  EXPECT_EQ(saved, expected);
  EXPECT_EQ(capture.count("rewritten; the unreadable file was kept as " + file + ".bad"), 1);
  EXPECT_EQ(capture.count("is damaged"), 1);
}

// A store that exists but cannot be read at all: reads find nothing and say
// why (once), a write into a key that does not exist writes nothing, and the
// first change saves a new store while the old thing is kept as ".bad".
TEST_F(registry, an_unreadable_store_is_never_written_over) {
  const std::string file = get_registry_file(hkcu);
  enum class kind { folder, fifo, link_loop, too_big };
  for (const kind k : {kind::folder, kind::fifo, kind::link_loop, kind::too_big}) {
    SCOPED_TRACE(static_cast<int>(k));
    fs::remove_all(base_);
    fs::create_directories(base_ / "user");
    std::optional<ulra::test::fifo_guard> fifo;
    switch (k) {
      case kind::folder:
        fs::create_directory(file);
        std::ofstream(file + "/inside") << "kept";
        break;
      case kind::fifo:
        fifo.emplace(file);
        break;
      case kind::link_loop:
        fs::create_symlink("registry.dat", file);
        break;
      case kind::too_big:
        std::ofstream(file) << std::string(max_registry_file_bytes + 1, ' ');
        break;
    }
    ulra::test::report_capture capture;
    std::string text;
    EXPECT_FALSE(get_registry_value(key_, "ProjectsDir", text, hkcu));
    EXPECT_FALSE(get_registry_value(key_, "InstallDir", text, hkcu));
    EXPECT_FALSE(set_registry_value(key_, "ProjectsDir", "/shows", hkcu));  // no such key: nothing written
    EXPECT_EQ(capture.count(file + " "), 1);
    EXPECT_EQ(capture.count("It is kept, as " + file + ".bad, when a value is written."), 1);
    EXPECT_FALSE(fs::exists(file + ".bad"));

    ASSERT_TRUE(create_registry_key(key_, hkcu));
    EXPECT_TRUE(set_registry_value(key_, "ProjectsDir", "/shows", hkcu));
    EXPECT_TRUE(get_registry_value(key_, "ProjectsDir", text, hkcu));
    EXPECT_EQ(text, "/shows");
    EXPECT_TRUE(fs::is_regular_file(file));
    const fs::file_status bad = fs::symlink_status(file + ".bad");
    switch (k) {
      case kind::folder:
        EXPECT_EQ(read_all(file + ".bad/inside"), "kept");
        break;
      case kind::fifo:
        EXPECT_EQ(bad.type(), fs::file_type::fifo);
        EXPECT_FALSE(fifo->released_a_reader());
        break;
      case kind::link_loop:
        EXPECT_EQ(bad.type(), fs::file_type::symlink);
        break;
      case kind::too_big:
        EXPECT_EQ(fs::file_size(file + ".bad"), max_registry_file_bytes + 1);
        break;
    }
  }
}

}  // namespace
