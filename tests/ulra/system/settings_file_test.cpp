#include "ulra/system/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "support/child_process.h"
#include "support/temp_folder.h"
#include "ulra/timing/clock.h"

namespace {

namespace fs = std::filesystem;
using ulra::system::read_settings_file;
using ulra::system::settings_file_state;

void write_all(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// What can stand at a settings file's path, and what the reader makes of it.
// FIFO: opening one for reading without O_NONBLOCK waits for a writer, so
// every case runs in a child that is killed if it does not answer in time.
TEST(settings_file, tells_missing_unreadable_odd_and_oversized_files_apart) {
  ulra::test::temp_folder temp;
  const fs::path dir = temp.path();
  write_all(dir / "sound.dat", "<hosts_list>\n</hosts_list>\n");
  write_all(dir / "full.dat", std::string(100, 'x'));
  write_all(dir / "over.dat", std::string(101, 'x'));
  write_all(dir / "empty.dat", "");
  fs::create_directory(dir / "folder.dat");
  ASSERT_EQ(::mkfifo((dir / "fifo.dat").c_str(), 0644), 0);
  fs::create_symlink("loop.dat", dir / "loop.dat");  // a link to itself: ELOOP

  struct case_t {
    const char* path;
    settings_file_state state;
    std::size_t size;
  };
  const case_t cases[] = {
      {"none.dat", settings_file_state::missing, 0},      {"sound.dat", settings_file_state::read, 27},
      {"full.dat", settings_file_state::read, 100},       {"over.dat", settings_file_state::too_big, 0},
      {"empty.dat", settings_file_state::read, 0},        {"folder.dat", settings_file_state::not_regular, 0},
      {"fifo.dat", settings_file_state::not_regular, 0},  {"loop.dat", settings_file_state::unreadable, 0},
      {"/dev/zero", settings_file_state::not_regular, 0}, {"/dev/null", settings_file_state::not_regular, 0},
  };
  for (const case_t& c : cases) {
    const std::string path = c.path[0] == '/' ? std::string(c.path) : (dir / c.path).string();
    const auto outcome = ulra::test::run_in_child(
        [&] {
          const auto file = read_settings_file(path, 100);
          const bool ok = file.state == c.state && file.text.size() == c.size && file.max_bytes == 100;
          return ok ? 0 : 1 + static_cast<int>(file.state);
        },
        std::chrono::seconds(10));
    EXPECT_TRUE(outcome.exited(0)) << c.path << ": finished " << outcome.finished << ", exit code "
                                   << outcome.exit_code;
  }
  // And in this process, for the texts.
  EXPECT_EQ(read_settings_file((dir / "sound.dat").string(), 100).text, "<hosts_list>\n</hosts_list>\n");
  EXPECT_EQ(read_settings_file((dir / "folder.dat").string(), 100).problem(), "is a folder or a device, not a file");
  EXPECT_EQ(read_settings_file((dir / "over.dat").string(), 100).problem(), "is larger than 100 bytes");
  const auto loop = read_settings_file((dir / "loop.dat").string(), 100);
  EXPECT_EQ(loop.error, ELOOP);
  EXPECT_EQ(loop.problem().rfind("cannot be read: err=40 (0x28) ", 0), 0u) << loop.problem();
  EXPECT_EQ(read_settings_file((dir / "sound.dat").string(), 100).problem(), "");
}

// Root reads any file whatever its mode; a child that gives up root for the
// "nobody" user shows what a file without read permission gives.
TEST(settings_file, a_file_without_read_permission_is_unreadable_not_missing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to change to another user";
  ulra::test::temp_folder temp;
  fs::permissions(temp.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const fs::path file = temp / "network_config.dat";
  write_all(file, "<tcp_port> 6000 </tcp_port>");
  fs::permissions(file, fs::perms::none);
  const auto outcome = ulra::test::run_in_child([&] {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 2;
    const auto f = read_settings_file(file.string(), 1024);
    return f.state == settings_file_state::unreadable && f.error == EACCES ? 0 : 1;
  });
  EXPECT_TRUE(outcome.exited(0)) << outcome.exit_code;
}

TEST(settings_file, reports_once_per_episode) {
  ulra::timing::manual_clock clock;
  ulra::timing::scoped_clock_source source(clock);
  ulra::system::settings_file_reports reports;
  EXPECT_TRUE(reports.due("a is a folder"));
  EXPECT_FALSE(reports.due("a is a folder"));
  EXPECT_TRUE(reports.due("a is damaged"));  // another fault: a new episode
  EXPECT_FALSE(reports.due(""));             // a sound read ends it
  EXPECT_TRUE(reports.due("a is damaged"));
  clock.advance_ms(5000);
  const auto again = reports.due("a is damaged");  // the same fault, a period later
  EXPECT_TRUE(again);
  EXPECT_EQ(again.suppressed, 0u);
}

}  // namespace
