// Path, volume and stream helpers; drives and folders; the file dialogs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/report_capture.h"
#include "support/scoped_setting.h"
#include "support/temp_folder.h"
#include "ulra/system/disk_tools.h"
#include "ulra/system/file_dialogs.h"
#include "ulra/system/path_utils.h"
#include "ulra/timing/clock.h"

namespace {

namespace fs = std::filesystem;
using namespace ulra::system;

// Sets an environment variable for the scope; restores or unsets it after.
class scoped_env {
 public:
  scoped_env(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old, had_ = true;
    ::setenv(name, value.c_str(), 1);
  }
  ~scoped_env() {
    if (had_)
      ::setenv(name_, previous_.c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::string previous_;
  bool had_ = false;
};

TEST(path_utils, executable_and_constants) {
  EXPECT_EQ(get_executable_path(), fs::canonical("/proc/self/exe").string());
  const std::string folder = get_executable_directory();
  EXPECT_FALSE(folder.empty());
  EXPECT_NE(folder.back(), '/');
  EXPECT_EQ(folder + "/" + fs::path(get_executable_path()).filename().string(), get_executable_path());
  EXPECT_EQ(zip_extension(), ".zip");
  EXPECT_EQ(unc_prefix(), "\\\\");
  EXPECT_EQ(get_sector_size(""), 4096u);
  EXPECT_EQ(get_sector_size("C:"), 4096u);
}

TEST(path_utils, files_streams_and_volumes) {
  ulra::test::temp_folder folder("kaveli_path_");
  std::ofstream(folder / "f") << "x";
  EXPECT_TRUE(file_exists_no_check((folder / "f").string()));
  EXPECT_FALSE(file_exists_no_check(folder.path().string()));
  EXPECT_FALSE(file_exists_no_check((folder / "missing").string()));
  std::FILE* file = open_file((folder / "f").string(), "rb");
  ASSERT_NE(file, nullptr);
  std::fclose(file);
  EXPECT_EQ(open_file((folder / "missing").string(), "rb"), nullptr);

  std::istringstream ten_thousand(std::string(10000, 'q'));
  EXPECT_EQ(read_stream_text(ten_thousand), std::string(10000, 'q'));
  std::istringstream empty("");
  EXPECT_EQ(read_stream_text(empty), "");

  EXPECT_GT(get_disk_total_space(folder.path().string()), 0.0);
  EXPECT_GT(get_disk_free_space(folder.path().string()), 0.0);
  EXPECT_LE(get_disk_free_space(folder.path().string()), get_disk_total_space(folder.path().string()));
  EXPECT_EQ(get_disk_free_space("/no/such/drive"), 0.0);
  EXPECT_EQ(get_disk_total_space(""), 0.0);
}

TEST(disk_tools, drives_and_folders) {
  EXPECT_EQ(get_drive("C:\\media\\x"), "C:");
  EXPECT_EQ(get_drive("\\\\server\\share\\x"), "");
  EXPECT_EQ(get_drive("relative/x"), "");
  const std::string root_drive = get_drive("/");
  EXPECT_EQ(root_drive, "/");
  const auto drives = get_logical_drives();
  ASSERT_FALSE(drives.empty());
  EXPECT_NE(std::find(drives.begin(), drives.end(), "/"), drives.end());
  EXPECT_FALSE(server_has_shares("\\\\server"));

  ulra::test::temp_folder folder("kaveli_disk_");
  std::ofstream(folder / "f") << "x";
  EXPECT_TRUE(directory_exists(folder.path().string()));
  EXPECT_FALSE(directory_exists((folder / "f").string()));
  EXPECT_FALSE(directory_exists(""));
  EXPECT_EQ(get_volume_name((folder / "missing").string()), "");
  EXPECT_EQ(get_volume_name((folder / "f").string()), "");
  get_volume_name(folder.path().string());  // a label or "", never a failure
}

TEST(disk_tools, current_directory_and_relative_paths) {
  ulra::test::temp_folder folder("kaveli_cwd_");
  const std::string before = get_current_directory();
  ulra::test::scoped_restore back([before] { set_current_directory(before); });
  ASSERT_TRUE(set_current_directory(folder.path().string()));
  const std::string current = get_current_directory();
  EXPECT_EQ(current, fs::canonical(folder.path()).string());
  EXPECT_EQ(get_current_drive(), get_drive(current));
  EXPECT_FALSE(set_current_directory((folder / "missing").string()));

  std::string upper = current;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(make_relative_to_current_directory(upper + "/clips/a.mov"), "clips/a.mov");
  EXPECT_EQ(make_relative_to_current_directory(current), current);
  EXPECT_EQ(make_relative_to_current_directory(current + "/"), "");
  EXPECT_EQ(make_relative_to_current_directory("/elsewhere/that/is/long/enough/to/pass/the/length/check/x"),
            "/elsewhere/that/is/long/enough/to/pass/the/length/check/x");
}

TEST(disk_tools, user_folders_and_environment) {
  ulra::test::temp_folder folder("kaveli_xdg_");
  scoped_env home("HOME", "/home/show");
  scoped_env config("XDG_CONFIG_HOME", folder.path().string());
  EXPECT_EQ(get_desktop_folder(), "/home/show/Desktop");
  EXPECT_EQ(get_downloads_folder(), "/home/show/Downloads");
  std::ofstream(folder / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                              "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                              "XDG_DOWNLOAD_DIR=\"/data/incoming\"\n";
  EXPECT_EQ(get_desktop_folder(), "/home/show/Schreibtisch");
  EXPECT_EQ(get_downloads_folder(), "/data/incoming");

  scoped_env empty("KAVELI_TEST_EMPTY", "");
  EXPECT_EQ(get_environment_variable("KAVELI_TEST_EMPTY"), "");
  EXPECT_EQ(get_environment_variable("HOME"), "/home/show");
  EXPECT_EQ(get_environment_variable("KAVELI_TEST_NOT_SET_AT_ALL"), "");
}

TEST(disk_tools, transfer_rate_reports_a_path_without_a_block_device) {
  ulra::test::report_capture capture;
  // /proc has no block device behind it.
  EXPECT_EQ(get_disk_transfer_rate_mbps("/proc"), 0.0);
  EXPECT_EQ(get_disk_transfer_rate_mbps("/proc"), 0.0);
  EXPECT_GE(capture.count("get_disk_transfer_rate_mbps"), 1);
  // A file system on a block device: the first sample measures (almost) nothing.
  ulra::test::temp_folder folder("kaveli_rate_");
  EXPECT_GE(get_disk_transfer_rate_mbps(folder.path().string()), 0.0);
}

TEST(disk_tools, transfer_rate_counts_what_was_written_between_samples) {
  ulra::test::temp_folder folder("kaveli_rate_");
  ulra::timing::manual_clock clock(1'000'000'000'000);
  ulra::timing::scoped_clock_source source(clock);
  ulra::test::report_capture capture;
  const std::string drive = folder.path().string();
  // The first sample takes two readings in the same millisecond: no rate yet.
  EXPECT_EQ(get_disk_transfer_rate_mbps(drive), 0.0);
  if (capture.count("get_disk_transfer_rate_mbps") > 0) GTEST_SKIP() << "no block device behind " << drive;
  // 8 MB written and flushed within one (manual) second: at least 8 MB/s.
  {
    std::ofstream out(folder / "data", std::ios::binary);
    const std::string block(1 << 20, 'd');
    for (int i = 0; i < 8; ++i) out << block;
  }
  std::FILE* f = std::fopen((folder / "data").c_str(), "r+");
  ASSERT_NE(f, nullptr);
  ::fsync(::fileno(f));
  std::fclose(f);
  EXPECT_EQ(get_disk_transfer_rate_mbps(drive), 0.0);  // same millisecond again: the older sample is kept
  clock.advance_ms(1000);
  EXPECT_GE(get_disk_transfer_rate_mbps(drive), 8.0);
}

TEST(file_dialogs, without_a_provider_log_once_and_cancel) {
  auto none = ulra::test::scoped_swap(set_file_dialog_provider, std::shared_ptr<const file_dialog_provider>());
  ulra::test::report_capture capture;
  EXPECT_EQ(browse_for_folder("/media", "", 0), "");
  EXPECT_TRUE(browse_for_files("All\0*.*\0\0", "", 0, "").empty());
  EXPECT_LE(capture.count("no file dialog is available"), 1);
}

TEST(file_dialogs, a_provider_gets_the_request_and_the_current_directory_comes_back) {
  ulra::test::temp_folder folder("kaveli_dialog_");
  const std::string before = get_current_directory();
  ulra::test::scoped_restore back([before] { set_current_directory(before); });
  files_request seen;
  auto provider = std::make_shared<file_dialog_provider>();
  provider->browse_for_files = [&](const files_request& request) {
    seen = request;
    set_current_directory(folder.path().string());  // a browser that wanders
    return std::vector<std::string>{"/shots/a.png", "/shots/bb.png", "/shots/a.b"};
  };
  provider->browse_for_folder = [](const folder_request& request) { return request.initial_folder + "/chosen"; };
  auto installed = ulra::test::scoped_swap(set_file_dialog_provider, std::shared_ptr<const file_dialog_provider>(provider));

  const auto chosen = browse_for_files("Graph V2 Files (*.fxt2)\0*.fxt2\0All\0*.*\0\0", "/graphs", 42, "Open");
  // Short names are returned too.
  EXPECT_EQ(chosen, (std::vector<std::string>{"/shots/a.png", "/shots/bb.png", "/shots/a.b"}));
  ASSERT_EQ(seen.filters.size(), 2u);
  EXPECT_EQ(seen.filters[0], (std::pair<std::string, std::string>{"Graph V2 Files (*.fxt2)", "*.fxt2"}));
  EXPECT_EQ(seen.filters[1].second, "*.*");
  EXPECT_EQ(seen.initial_folder, "/graphs");
  EXPECT_EQ(seen.owner, 42u);
  EXPECT_EQ(seen.title, "Open");
  EXPECT_EQ(get_current_directory(), before);
  EXPECT_EQ(browse_for_folder("/media", "", 0), "/media/chosen");
  EXPECT_TRUE(parse_dialog_filter(nullptr).empty());
}

}  // namespace
