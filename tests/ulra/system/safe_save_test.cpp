#include "ulra/system/safe_save.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/child_process.h"
#include "support/temp_folder.h"
#include "support/wait.h"
#include "ulra/system/settings_file.h"

namespace {

namespace fs = std::filesystem;
using ulra::system::existing_file;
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

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// A file whose completeness can be checked: "begin <writer> <n>", `lines`
// numbered lines, "end <writer> <n>".
std::string versioned_text(int writer, int n, int lines = 200) {
  std::string text = "begin " + std::to_string(writer) + " " + std::to_string(n) + "\n";
  for (int i = 0; i < lines; ++i) text += "line " + std::to_string(i) + " of a settings file\n";
  return text + "end " + std::to_string(writer) + " " + std::to_string(n) + "\n";
}

bool is_complete(const std::string& text) {
  int writer = 0, n = 0;
  if (std::sscanf(text.c_str(), "begin %d %d", &writer, &n) != 2) return false;
  return text == versioned_text(writer, n);
}

void save_version(const fs::path& file, int writer, int n) {
  save_file_safely(file.string(), [&](std::ostream& os) { os << versioned_text(writer, n); });
}

TEST(save_file_safely, replaces_the_file_and_creates_missing_folders) {
  ulra::test::temp_folder temp;
  const fs::path file = temp / "a" / "b" / "settings.dat";
  ASSERT_TRUE(save_file_safely(file.string(), [](std::ostream& os) { os << "first"; }).ok());
  EXPECT_EQ(mode_of(file), 0644u);  // not mkstemp's 0600
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const auto saved = save_file_safely(file.string(), [](std::ostream& os) { os << "second\n"; });
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(saved.message, "");
  EXPECT_EQ(read_all(file), "second\n");
  EXPECT_EQ(mode_of(file), 0640u);  // the replaced file's mode
  EXPECT_EQ(names_in(temp / "a" / "b"), std::vector<std::string>{"settings.dat"});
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

  // The writer fails its stream.
  write_all(temp / "settings.dat", "old");
  const auto failed = save_file_safely((temp / "settings.dat").string(), [](std::ostream& os) {
    os << "half";
    os.setstate(std::ios::failbit);
  });
  EXPECT_FALSE(failed.ok());
  EXPECT_NE(failed.message.find("settings.dat"), std::string::npos) << failed.message;
  EXPECT_EQ(read_all(temp / "settings.dat"), "old");
  EXPECT_EQ(names_in(temp.path()), (std::vector<std::string>{"settings.dat", "store"}));

  // A parent that is a file: nothing can be written at all, and the writer
  // is not asked.
  write_all(temp / "plain", "old");
  bool asked = false;
  EXPECT_FALSE(save_file_safely((temp / "plain" / "x.dat").string(), [&](std::ostream&) { asked = true; }).ok());
  EXPECT_FALSE(asked);
  EXPECT_EQ(read_all(temp / "plain"), "old");
}

// Every write is checked: a child whose file-size limit stops the write half
// way (as a full disk would) gets the error, and the old file stays whole.
TEST(save_file_safely, a_write_that_fails_half_way_is_returned_and_changes_nothing) {
  ulra::test::temp_folder temp;
  const fs::path file = temp / "settings.dat";
  write_all(file, "old");
  const auto outcome = ulra::test::run_in_child([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100000, 100000};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    const auto saved = save_file_safely(file.string(), [](std::ostream& os) { os << std::string(300000, 'x'); });
    return !saved.ok() && saved.code == EFBIG ? 0 : 1;
  });
  EXPECT_TRUE(outcome.exited(0)) << outcome.exit_code;
  EXPECT_EQ(read_all(file), "old");
  EXPECT_EQ(names_in(temp.path()), std::vector<std::string>{"settings.dat"});
}

// An unreadable file is never written over: once the new content is
// complete it moves aside as ".bad", whatever it is.
TEST(save_file_safely, an_unreadable_file_is_kept_as_bad) {
  ulra::test::temp_folder temp;
  const fs::path file = temp / "settings.dat";
  const std::string bad = file.string() + ".bad";
  auto save_new = [&] {
    return save_file_safely(
        file.string(), [](std::ostream& os) { os << "new"; }, existing_file::keep_as_bad);
  };

  write_all(file, "damaged <half");
  auto saved = save_new();
  ASSERT_TRUE(saved.ok()) << saved.message;
  EXPECT_EQ(saved.message, "the unreadable file was kept as " + bad);
  EXPECT_EQ(read_all(file), "new");
  EXPECT_EQ(read_all(bad), "damaged <half");

  // ".bad" is taken: the next free name; a folder moves with what it holds.
  fs::remove(file);
  fs::create_directory(file);
  write_all(file / "inside", "kept");
  ASSERT_TRUE(save_new().ok());
  EXPECT_EQ(read_all(file), "new");
  EXPECT_EQ(read_all(bad), "damaged <half");
  EXPECT_EQ(read_all(bad + ".1/inside"), "kept");

  // A FIFO moves aside as it is.
  fs::remove(file);
  ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
  ASSERT_TRUE(save_new().ok());
  EXPECT_EQ(read_all(file), "new");
  EXPECT_TRUE(fs::is_fifo(bad + ".2"));

  // Nothing there any more (another process took it): a plain save.
  fs::remove(file);
  saved = save_new();
  EXPECT_TRUE(saved.ok());
  EXPECT_EQ(saved.message, "");
  EXPECT_EQ(names_in(temp.path()),
            (std::vector<std::string>{"settings.dat", "settings.dat.bad", "settings.dat.bad.1", "settings.dat.bad.2"}));
}

// Two processes saving one file over and over: whoever reads it, at any
// moment, finds one complete version.
TEST(save_file_safely, two_processes_saving_one_file_leave_one_complete_version) {
  ulra::test::temp_folder temp;
  const fs::path file = temp / "settings.dat";
  save_version(file, 0, 0);
  constexpr int saves = 100;
  auto writer = [&](int id) {
    return [&file, id] {
      for (int n = 1; n <= saves; ++n) save_version(file, id, n);
      return 0;
    };
  };
  ulra::test::child_process first(writer(1));
  ulra::test::child_process second(writer(2));
  int reads = 0;
  bool all_complete = true;
  // Reads while the writers run (bounded by their count of saves).
  while (first.running() || second.running()) {
    const auto f = ulra::system::read_settings_file(file.string(), 1 << 20);
    all_complete = all_complete && f.readable() && is_complete(f.text);
    if (++reads > 200000) break;
  }
  EXPECT_TRUE(first.wait().exited(0));
  EXPECT_TRUE(second.wait().exited(0));
  EXPECT_TRUE(all_complete);
  EXPECT_GT(reads, 0);
  EXPECT_TRUE(is_complete(read_all(file)));
  EXPECT_EQ(names_in(temp.path()), std::vector<std::string>{"settings.dat"});
}

// `kill -9` at any moment of a save leaves the old or the new file, complete.
TEST(save_file_safely, killing_the_saving_process_leaves_the_old_or_the_new_file) {
  ulra::test::temp_folder temp;
  const fs::path file = temp / "settings.dat";
  for (int round = 0; round < 6; ++round) {
    save_version(file, 0, 0);
    ulra::test::child_process saver([&] {
      for (int n = 1; n <= 1000000; ++n) save_version(file, 1, n);
      return 0;
    });
    // Kill it after a few saves: more in each round, so the kill lands at
    // different steps of a save.
    const int after = 1 + round * 4;
    ASSERT_TRUE(ulra::test::wait_until([&] {
      int writer = 0, n = 0;
      return std::sscanf(read_all(file).c_str(), "begin %d %d", &writer, &n) == 2 && n >= after;
    }));
    saver.kill();
    EXPECT_TRUE(saver.wait().killed());
    const std::string text = read_all(file);
    EXPECT_TRUE(is_complete(text)) << "round " << round << ": " << text.substr(0, 40);
  }
}

}  // namespace
