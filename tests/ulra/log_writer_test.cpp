// The log file writer: file names, the file's lines, roll-over, expiry of old
// files and the failure paths.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "log_fixture.h"
#include "ulra/log_manager.h"

namespace {

namespace fs = std::filesystem;
using ulra::log_manager;
using ulra::timing::date_time;
using ulra::test::read_file;

class log_writer_test : public ulra::test::log_fixture {
 protected:
  // A file in the logs folder last written `days` before the manual clock's
  // wall time.
  fs::path make_file(const std::string& name, int days_old) {
    const fs::path p = folder_ / name;
    std::ofstream(p) << "old\n";
    const auto wall = std::chrono::sys_time<std::chrono::nanoseconds>(std::chrono::nanoseconds(clock_.wall_ns()));
    fs::last_write_time(p, std::chrono::file_clock::from_sys(wall - std::chrono::hours(24 * days_old)));
    return p;
  }
};

TEST_F(log_writer_test, file_is_named_after_its_opening_time_and_starts_with_the_opening_records) {
  testing::internal::CaptureStdout();
  auto m = make();
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string name = (folder_ / "log_2025-07-10_09h03m07s.txt").string();
  EXPECT_EQ(m->get_log_file_name(), name);
  EXPECT_EQ(m->get_temp_file_path(), (folder_ / "__tmp_log.txt").string());
  EXPECT_EQ(out, "Initializing Log File : " + name + "\n");

  m->log("first\nsecond", ulra::log_level_error, "io.artnet", date_time::now(), "");
  m->flush_pending();
  m->log("last", ulra::log_level_warning, "", date_time::now(), "");
  m->shutdown();

  EXPECT_EQ(read_file(name),
            "2025/07/10 - 09:03:07 - localhost - [global] - INFO : Kaveli 11.5.13437\n"
            "2025/07/10 - 09:03:07 - localhost - [global] - INFO : Beginning of log file.\n"
            "2025/07/10 - 09:03:07 - localhost - [global.io.artnet] - ERROR : first\nsecond\n"
            "2025/07/10 - 09:03:07 - localhost - [global] - WARNING : last\n");
  // The temporary file holds the last batch only.
  EXPECT_EQ(read_file(m->get_temp_file_path()), "2025/07/10 - 09:03:07 - localhost - [global] - WARNING : last\n");
}

TEST_F(log_writer_test, a_restart_within_the_same_second_appends_instead_of_truncating) {
  {
    auto first = make();
    first->log("run one", 0, "", date_time::now(), "");
    first->shutdown();
  }
  auto second = make();
  second->shutdown();
  const std::string file = read_file(second->get_log_file_name());
  EXPECT_NE(file.find("INFO : run one\n"), std::string::npos);
  EXPECT_EQ(file.rfind("Beginning of log file.\n"), file.size() - 23);
}

TEST_F(log_writer_test, console_output_shows_the_lines_in_file_order) {
  auto m = make();
  log_manager::set_settings_source(+[] { return ulra::log_settings{30, true}; });
  m->log("a", 0, "", date_time::now(), "");
  m->log("b", 1, "", date_time::now(), "");
  testing::internal::CaptureStdout();
  m->flush_pending();
  const std::string out = testing::internal::GetCapturedStdout();
  log_manager::set_settings_source(&quiet_settings);
  m->shutdown();
  EXPECT_EQ(out,
            "2025/07/10 - 09:03:07 - localhost - [global] - INFO : a\n"
            "2025/07/10 - 09:03:07 - localhost - [global] - WARNING : b\n");
  const std::string file = read_file(m->get_log_file_name());
  EXPECT_EQ(file.substr(file.size() - out.size()), out);
}

TEST_F(log_writer_test, rolls_over_only_past_fifty_mebibytes_at_the_next_size_check) {
  struct row {
    std::uintmax_t size;
    bool rolls;
  };
  for (const row r : {row{52'428'800, false}, row{52'428'801, true}}) {
    SCOPED_TRACE(r.size);
    auto m = make();  // the first pass made the first size check
    const std::string first = m->get_log_file_name();

    clock_.advance_ms(300'000);  // not yet due
    m->log("early", 0, "", date_time::now(), "");
    m->flush_pending();
    EXPECT_EQ(m->get_log_file_name(), first);

    // Sized so that the file holds exactly r.size bytes at the next check
    // (sparse: no 50 MiB actually written).
    const std::string due_line = "2025/07/10 - 09:08:07 - localhost - [global] - INFO : due\n";
    fs::resize_file(first, r.size - due_line.size());
    clock_.advance_ms(1);
    m->log("due", 0, "", date_time::now(), "");
    m->flush_pending();
    EXPECT_EQ(fs::file_size(first), r.size);
    const std::string now_name = m->get_log_file_name();
    EXPECT_EQ(now_name != first, r.rolls) << now_name;
    m->log("after", 0, "", date_time::now(), "");
    m->shutdown();
    EXPECT_TRUE(fs::exists(first));
    if (r.rolls) {
      EXPECT_EQ(now_name, (folder_ / "log_2025-07-10_09h08m07s.txt").string());
      const std::string next = read_file(now_name);
      EXPECT_EQ(next.rfind("2025/07/10 - 09:08:07 - localhost - [global] - INFO : Kaveli 11.5.13437\n", 0), 0u)
          << next;
      EXPECT_NE(next.find("INFO : after\n"), std::string::npos);
    }
    fs::remove(first);
    fs::remove(now_name);
    clock_.advance_ms(-300'001);
  }
}

TEST_F(log_writer_test, expiry_removes_only_old_log_files_of_this_program) {
  const fs::path old_own = make_file("log_2025-05-01_10h00m00s.txt", 40);
  const fs::path recent_own = make_file("log_2025-07-05_10h00m00s.txt", 5);
  const fs::path old_notes = make_file("notes.txt", 40);
  const fs::path old_other = make_file("other_2025-05-01_10h00m00s.txt", 40);
  const fs::path old_lookalike = make_file("log_2025-05-01_backup.txt", 40);
  fs::create_directory(folder_ / "log_2025-05-01_10h00m00s.dir.txt");

  auto m = make();  // the first pass scans at once
  EXPECT_FALSE(fs::exists(old_own));
  for (const auto& kept : {recent_own, old_notes, old_other, old_lookalike}) EXPECT_TRUE(fs::exists(kept)) << kept;

  // The next scan is due twelve hours after the last.
  const fs::path later = make_file("log_2025-05-02_10h00m00s.txt", 39);
  m->delete_expired_logs();
  EXPECT_TRUE(fs::exists(later));
  clock_.advance_ms(43'200'000);
  m->delete_expired_logs();
  EXPECT_FALSE(fs::exists(later));
  EXPECT_TRUE(fs::exists(m->get_log_file_name()));
  m->shutdown();
}

TEST_F(log_writer_test, expiry_never_touches_the_current_folder) {
  const fs::path saved = fs::current_path();
  fs::current_path(folder_);
  log_manager::log_folder_.clear();
  const fs::path old_own = make_file("log_2025-05-01_10h00m00s.txt", 40);
  {
    auto m = make();
    EXPECT_EQ(m->get_log_file_name(), "log_2025-07-10_09h03m07s.txt");
    m->shutdown();
  }
  fs::current_path(saved);
  EXPECT_TRUE(fs::exists(old_own));
  EXPECT_TRUE(fs::exists(folder_ / "log_2025-07-10_09h03m07s.txt"));
}

TEST_F(log_writer_test, unopenable_files_are_reported_and_the_store_keeps_the_records) {
  // The temporary file's path is taken by a folder.
  fs::create_directory(folder_ / "__tmp_log.txt");
  testing::internal::CaptureStdout();
  auto m = make();
  m->log("kept", ulra::log_level_error, "", date_time::now(), "");
  m->flush_pending();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Error: \nunable to open log file : " + (folder_ / "__tmp_log.txt").string() + "\n"),
            std::string::npos)
      << out;
  EXPECT_FALSE(m->is_log_file_open());
  EXPECT_EQ(m->get_messages("", 1u << ulra::log_level_error).size(), 1u);
  m->shutdown();
}

// A batch that cannot be written completely is reported once per run of
// failures, reads as "not open" and is never reported as written; the next
// batch that gets through marks the file open again.
TEST_F(log_writer_test, failed_writes_are_reported_once_and_recover) {
  struct row {
    const char* name;
    bool log_file_fault;  // the append fails (else the temporary file is the fault)
    const char* device;   // what the temporary file is made to point at
  };
  for (const row r : {row{"temporary file on a full disk", false, "/dev/full"},
                      // Writes succeed; reading it back would never end.
                      row{"temporary file is an endless device", false, "/dev/zero"},
                      row{"log file replaced by a folder", true, nullptr}}) {
    SCOPED_TRACE(r.name);
    auto m = make();
    const fs::path log_file = m->get_log_file_name();
    const fs::path temp_file = m->get_temp_file_path();
    const fs::path failing = r.log_file_fault ? log_file : temp_file;
    // Root ignores permission bits: faults that stop root too.
    const auto make_fault = [&] {
      fs::remove(failing);
      if (r.log_file_fault)
        fs::create_directory(failing);
      else
        fs::create_symlink(r.device, failing);
    };
    const std::string error = "Error: \nunable to open log file : " + failing.string() + "\n";
    const auto flush_output = [&](const char* message) {
      m->log(message, ulra::log_level_error, "", date_time::now(), "");
      testing::internal::CaptureStdout();
      m->flush_pending();
      return testing::internal::GetCapturedStdout();
    };
    ASSERT_TRUE(m->is_log_file_open());

    make_fault();
    EXPECT_EQ(flush_output("lost one"), error);
    EXPECT_FALSE(m->is_log_file_open());
    EXPECT_EQ(flush_output("lost two"), "");  // same episode: not repeated
    EXPECT_FALSE(m->is_log_file_open());
    EXPECT_EQ(m->get_messages("", 1u << ulra::log_level_error).size(), 2u);

    fs::remove(failing);
    EXPECT_EQ(flush_output("back"), "");
    EXPECT_TRUE(m->is_log_file_open());
    const std::string file = read_file(log_file);
    EXPECT_EQ(file.find("lost"), std::string::npos) << file;
    const std::string back = "2025/07/10 - 09:03:07 - localhost - [global] - ERROR : back\n";
    EXPECT_TRUE(file.ends_with(back)) << file;

    make_fault();  // a new episode is reported again
    EXPECT_EQ(flush_output("lost three"), error);
    EXPECT_FALSE(m->is_log_file_open());
    fs::remove(failing);
    m->shutdown();
    fs::remove(log_file);
  }
}

TEST_F(log_writer_test, missing_logs_folder_skips_the_opening_records) {
  log_manager::log_folder_ = (folder_ / "missing").string();
  testing::internal::CaptureStdout();
  auto m = make();
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string name = (folder_ / "missing" / "log_2025-07-10_09h03m07s.txt").string();
  EXPECT_EQ(out, "Initializing Log File : " + name + "\nError: \nunable to open log file : " + name + "\n");
  EXPECT_FALSE(m->is_log_file_open());
  EXPECT_EQ(m->next_sequence_number(), 0u);
  m->shutdown();
}

}  // namespace
