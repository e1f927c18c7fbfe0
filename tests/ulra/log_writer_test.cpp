// The log file writer: file names, the file's lines, roll-over, expiry of old
// files and the failure paths.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
  // The temporary file is this process's own: __tmp_<pid>_log.txt, with the
  // log manager's number after the pid for all but a process's first.
  const fs::path temp = m->get_temp_file_path();
  EXPECT_EQ(temp.parent_path(), folder_);
  // Whether this is the process's first log manager depends on which tests
  // ran before, so either form is right here.
  const std::string own = "__tmp_" + std::to_string(::getpid());
  EXPECT_TRUE(temp.filename().string().starts_with(own + "-") || temp.filename().string().starts_with(own + "_"))
      << temp;
  EXPECT_TRUE(temp.filename().string().ends_with("_log.txt")) << temp;
  EXPECT_EQ(out, "Initializing Log File : " + name + "\n");

  m->log("first\nsecond", ulra::log_level_error, "io.artnet", date_time::now(), "");
  m->flush_pending();
  m->log("last", ulra::log_level_warning, "", date_time::now(), "");
  m->flush_pending();
  // The temporary file holds the last batch only, and goes with its writer.
  EXPECT_EQ(read_file(temp), "2025/07/10 - 09:03:07 - localhost - [global] - WARNING : last\n");
  m->shutdown();
  EXPECT_FALSE(fs::exists(temp));

  EXPECT_EQ(read_file(name),
            "2025/07/10 - 09:03:07 - localhost - [global] - INFO : Kaveli 11.5.13437\n"
            "2025/07/10 - 09:03:07 - localhost - [global] - INFO : Beginning of log file.\n"
            "2025/07/10 - 09:03:07 - localhost - [global.io.artnet] - ERROR : first\nsecond\n"
            "2025/07/10 - 09:03:07 - localhost - [global] - WARNING : last\n");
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

// The size is checked after every batch, and a roll-over within the second
// the file was opened in takes the next free name, never the same file.
TEST_F(log_writer_test, rolls_over_past_fifty_mebibytes_after_the_batch_that_passed_them) {
  struct row {
    std::uintmax_t size;
    bool rolls;
    std::int64_t later_ms;  // clock step before the batch
    const char* next_name;
  };
  for (const row r : {row{52'428'800, false, 0, ""}, row{52'428'801, true, 300'000, "log_2025-07-10_09h08m07s.txt"},
                      row{52'428'801, true, 0, "log_2025-07-10_09h03m07s_2.txt"}}) {
    SCOPED_TRACE(testing::Message() << r.size << " after " << r.later_ms << " ms");
    reset_clock();
    auto m = make();
    const std::string first = m->get_log_file_name();
    clock_.advance_ms(r.later_ms);
    // Sized so that the file holds exactly r.size bytes after the batch
    // (sparse: no 50 MiB actually written).
    const auto line_of = [](const char* message) {
      ulra::log_record record;
      record.time = date_time::now();
      record.module = "global";
      record.message = message;
      record.server_name = "localhost";
      return log_manager::format_line(record) + "\n";
    };
    const std::string line = line_of("due");
    fs::resize_file(first, r.size - line.size());
    m->log("due", 0, "", date_time::now(), "");
    m->flush_pending();
    EXPECT_EQ(fs::file_size(first), r.size);
    const std::string now_name = m->get_log_file_name();
    EXPECT_EQ(now_name != first, r.rolls) << now_name;
    m->log("after", 0, "", date_time::now(), "");
    m->shutdown();
    EXPECT_TRUE(fs::exists(first));
    if (r.rolls) {
      EXPECT_EQ(now_name, (folder_ / r.next_name).string());
      const std::string next = read_file(now_name);
      EXPECT_TRUE(next.starts_with(line_of("Kaveli 11.5.13437") + line_of("Beginning of log file."))) << next;
      EXPECT_NE(next.find("INFO : after\n"), std::string::npos);
      EXPECT_EQ(fs::file_size(first), r.size);  // nothing after the roll-over went there
    }
    fs::remove(first);
    fs::remove(now_name);
  }
}

TEST_F(log_writer_test, expiry_removes_only_old_log_files_of_this_program) {
  const fs::path old_own = make_file("log_2025-05-01_10h00m00s.txt", 40);
  const fs::path old_second_writer = make_file("log_2025-05-01_10h00m00s_2.txt", 40);
  // Temporary files that writers which ended without a shutdown left.
  const fs::path old_temp = make_file("__tmp_4321_log.txt", 40);
  const fs::path old_temp_second = make_file("__tmp_4321-2_log.txt", 40);
  const fs::path recent_temp = make_file("__tmp_4322_log.txt", 5);
  const fs::path recent_own = make_file("log_2025-07-05_10h00m00s.txt", 5);
  const fs::path old_notes = make_file("notes.txt", 40);
  const fs::path old_other = make_file("other_2025-05-01_10h00m00s.txt", 40);
  const fs::path old_lookalike = make_file("log_2025-05-01_backup.txt", 40);
  const fs::path old_temp_lookalike = make_file("__tmp_notes_log.txt", 40);
  fs::create_directory(folder_ / "log_2025-05-01_10h00m00s.dir.txt");

  auto m = make();  // the first pass scans at once
  for (const auto& gone : {old_own, old_second_writer, old_temp, old_temp_second}) EXPECT_FALSE(fs::exists(gone)) << gone;
  for (const auto& kept : {recent_own, recent_temp, old_notes, old_other, old_lookalike, old_temp_lookalike})
    EXPECT_TRUE(fs::exists(kept)) << kept;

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
  auto m = make();
  // The temporary file's path is taken by a folder.
  fs::remove(m->get_temp_file_path());
  fs::create_directory(m->get_temp_file_path());
  testing::internal::CaptureStdout();
  m->log("kept", ulra::log_level_error, "", date_time::now(), "");
  m->flush_pending();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Error: \nunable to open log file : " + m->get_temp_file_path() + "\n");
  EXPECT_FALSE(m->is_log_file_open());
  EXPECT_EQ(m->get_messages("", 1u << ulra::log_level_error).size(), 1u);
  m->shutdown();
}

// A batch that cannot be written completely is reported once per run of
// failures, reads as "not open", leaves nothing of itself in the log file and
// is counted; once a batch gets through the file says how many records were
// lost and when, and reads as open again.
TEST_F(log_writer_test, failed_writes_are_reported_once_counted_and_marked) {
  enum class fault { temp_file_device, log_file_folder, disk_fills_during_append };
  struct row {
    const char* name;
    fault kind;
    const char* device;  // what the temporary file is made to point at
  };
  for (const row r : {row{"temporary file on a full disk", fault::temp_file_device, "/dev/full"},
                      // Writes succeed; reading it back would never end.
                      row{"temporary file is an endless device", fault::temp_file_device, "/dev/zero"},
                      row{"log file replaced by a folder", fault::log_file_folder, nullptr},
                      row{"disk fills halfway through the append", fault::disk_fills_during_append, nullptr}}) {
    SCOPED_TRACE(r.name);
    auto m = make();
    const fs::path log_file = m->get_log_file_name();
    const fs::path temp_file = m->get_temp_file_path();
    const fs::path failing = r.kind == fault::temp_file_device ? temp_file : log_file;
    std::size_t room = 0;  // bytes the full disk still takes
    // Root ignores permission bits: faults that stop root too.
    const auto make_fault = [&] {
      switch (r.kind) {
        case fault::temp_file_device:
          fs::remove(failing);
          fs::create_symlink(r.device, failing);
          break;
        case fault::log_file_folder:
          fs::remove(failing);
          fs::create_directory(failing);
          break;
        case fault::disk_fills_during_append:
          room = 10;
          m->set_file_write_function([&](const std::string& path, int fd, const char* data, std::size_t size) -> long {
            if (path != log_file) return ::write(fd, data, size);
            const std::size_t n = std::min(size, room);
            if (n == 0) {
              errno = ENOSPC;
              return -1;
            }
            room -= n;
            return ::write(fd, data, n);
          });
          break;
      }
    };
    const auto clear_fault = [&] {
      if (r.kind == fault::disk_fills_during_append)
        m->set_file_write_function(nullptr);
      else
        fs::remove(failing);
    };
    const std::string error = "Error: \nunable to open log file : " + failing.string() + "\n";
    const auto flush_output = [&](const char* message) {
      m->log(message, ulra::log_level_error, "", date_time::now(), "");
      testing::internal::CaptureStdout();
      m->flush_pending();
      return testing::internal::GetCapturedStdout();
    };
    const auto loss_line = [](const char* count) {
      return std::string("2025/07/10 - 09:03:07 - localhost - [global] - ERROR : Log records lost: ") + count +
             " from 2025/07/10 - 09:03:07 to 2025/07/10 - 09:03:07 could not be written to the log file.\n";
    };
    ASSERT_TRUE(m->is_log_file_open());
    const std::string before = read_file(log_file);

    make_fault();
    EXPECT_EQ(flush_output("lost one"), error);
    EXPECT_FALSE(m->is_log_file_open());
    EXPECT_EQ(flush_output("lost two"), "");  // same episode: not repeated
    EXPECT_FALSE(m->is_log_file_open());
    EXPECT_EQ(m->unwritten_records(), 2u);
    EXPECT_EQ(m->get_messages("", 1u << ulra::log_level_error).size(), 2u);
    if (r.kind == fault::disk_fills_during_append) {
      EXPECT_EQ(read_file(log_file), before);  // no torn line
    }

    clear_fault();
    EXPECT_EQ(flush_output("back"), "");
    EXPECT_TRUE(m->is_log_file_open());
    const std::string file = read_file(log_file);
    EXPECT_EQ(file.find("ERROR : lost"), std::string::npos) << file;
    const std::string back = "2025/07/10 - 09:03:07 - localhost - [global] - ERROR : back\n";
    EXPECT_TRUE(file.ends_with(loss_line("2 records") + back)) << file;

    make_fault();  // a new episode is reported again
    EXPECT_EQ(flush_output("lost three"), error);
    EXPECT_FALSE(m->is_log_file_open());
    clear_fault();
    // Writing works again at the final pass: the loss is marked even though
    // no record follows it.
    m->shutdown();
    EXPECT_EQ(m->unwritten_records(), 3u);
    EXPECT_TRUE(read_file(log_file).ends_with(loss_line("1 record"))) << read_file(log_file);
    fs::remove(log_file);
  }
}

// A missing logs folder is one episode, reported once however many passes it
// lasts; its records are counted and marked once the folder is back.
TEST_F(log_writer_test, missing_logs_folder_is_reported_once_per_episode) {
  const fs::path missing = folder_ / "missing";
  log_manager::log_folder_ = missing.string();
  testing::internal::CaptureStdout();
  auto m = make();
  const std::string name = (missing / "log_2025-07-10_09h03m07s.txt").string();
  const auto flush_output = [&](const char* message) {
    m->log(message, ulra::log_level_warning, "", date_time::now(), "");
    testing::internal::CaptureStdout();
    m->flush_pending();
    return testing::internal::GetCapturedStdout();
  };
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Initializing Log File : " + name + "\nError: \nunable to open log file : " + name + "\n");
  EXPECT_EQ(flush_output("a"), "");
  EXPECT_EQ(flush_output("b"), "");
  EXPECT_EQ(m->unwritten_records(), 2u);

  fs::create_directory(missing);
  EXPECT_EQ(flush_output("c"), "");
  EXPECT_TRUE(m->is_log_file_open());
  EXPECT_EQ(read_file(name),
            "2025/07/10 - 09:03:07 - localhost - [global] - ERROR : Log records lost: 2 records from 2025/07/10 - "
            "09:03:07 to 2025/07/10 - 09:03:07 could not be written to the log file.\n"
            "2025/07/10 - 09:03:07 - localhost - [global] - WARNING : c\n");

  fs::remove_all(missing);  // a new episode
  EXPECT_EQ(flush_output("d"), "Error: \nunable to open log file : " + m->get_temp_file_path() + "\n");
  EXPECT_EQ(flush_output("e"), "");
  m->shutdown();
  EXPECT_EQ(m->unwritten_records(), 4u);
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
