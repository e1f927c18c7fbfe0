// Starting programs, restarting, the single-instance guard, quitting and
// crash reports. Several cases start this test binary again as a helper
// process (`process_helper.run` with "--ulra-helper" and a mode among the
// arguments); run alone, that case does nothing.

#include "ulra/system/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/log_capture.h"
#include "support/report_capture.h"
#include "support/temp_folder.h"
#include "support/wait.h"
#include "ulra/exit_signal.h"
#include "ulra/log_stream.h"
#include "ulra/system/crash_report.h"
#include "ulra/system/desktop.h"

namespace ulra::system {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The arguments a helper wrote, each ended by a NUL.
std::vector<std::string> split_nul(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\0', start);
    if (end == std::string::npos) break;
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// A command that creates `marker` once process `waited` has ended.
shell_command touch_after(const fs::path& marker, std::int32_t waited) {
  shell_command cmd;
  cmd.command = {"touch", marker.string()};
  cmd.wait_for_process = waited;
  return cmd;
}

// The body of a child that does nothing until a signal ends it.
int pause_until_killed() {
  for (;;) ::pause();
}

void write_atomically(const fs::path& path, const std::string& text) {
  const fs::path temporary = path.string() + ".part";
  std::ofstream(temporary, std::ios::binary) << text;
  fs::rename(temporary, path);
}

// Arguments that a shell or the Windows command processor would have
// changed or run.
const std::vector<std::string> hostile_arguments = {
    "two words",
    "it's",
    "say \"hi\"",
    "^caret^^",
    "a|b",
    "",
    "$HOME",
    "*",
    "line\nbreak",
    "semi;colon && rm -rf x",
    "back\\slash",
    "-dash",
    "%PATH%",
    "`id`",
    "$(id)",
    "é ünïcode",
    "  leading and trailing  ",
    ">out.txt",
    "'''",
};

// A child that writes its arguments (each ended by a NUL) into a file.
const char* argv_writer =
    "import sys\n"
    "open(sys.argv[1] + '.part', 'wb').write(b''.join(a.encode('utf-8', 'surrogateescape') + b'\\0' for a in "
    "sys.argv[2:]))\n"
    "import os; os.rename(sys.argv[1] + '.part', sys.argv[1])\n";

TEST(start_process_test, arguments_reach_the_child_unchanged) {
  test::temp_folder folder;
  const fs::path out = folder / "argv";
  std::vector<std::string> command = {"python3", "-c", argv_writer, out.string()};
  command.insert(command.end(), hostile_arguments.begin(), hostile_arguments.end());
  const pid_t pid = start_process(command, folder.path().string());
  ASSERT_GT(pid, 0);
  EXPECT_EQ(wait_for_exit(pid), 0);
  EXPECT_EQ(split_nul(read_file(out)), hostile_arguments);
}

TEST(start_process_test, a_missing_program_is_reported_and_nothing_starts) {
  test::report_capture capture;
  EXPECT_EQ(start_process({"/no/such/program", "x"}), -1);
  EXPECT_EQ(start_process({"no-such-program-anywhere-in-path"}), -1);
  EXPECT_EQ(start_process({}), -1);
  EXPECT_EQ(capture.count("start_process() : cannot"), 2);
}

TEST(shell_command_test, foreground_runs_report_the_exit_code) {
  shell_command empty;
  EXPECT_FALSE(empty.run());

  int finished_with = -1;
  shell_command failing;
  failing.command = {"python3", "-c", "import sys; sys.exit(3)"};
  failing.on_finished = [&](std::int32_t status) { finished_with = status; };
  EXPECT_FALSE(failing.run());
  EXPECT_EQ(finished_with, 3);

  shell_command succeeding;
  succeeding.command = {"true"};
  EXPECT_TRUE(succeeding.run());
}

TEST(shell_command_test, the_log_shows_the_command_and_it_is_never_run_by_a_shell) {
  test::temp_folder folder;
  test::report_capture capture;
  shell_command cmd;
  // Through a shell these would create a file or print something else.
  cmd.command = {"python3", "-c", "import sys; sys.exit(0 if sys.argv[1] == '; touch x' else 1)", "; touch x"};
  cmd.working_directory = folder.path().string();
  EXPECT_TRUE(cmd.run());
  EXPECT_FALSE(fs::exists(folder / "x"));
  EXPECT_EQ(capture.count("Running command:"), 1);
  EXPECT_EQ(capture.count("> python3 -c "), 1);
}

TEST(shell_command_test, background_runs_call_back_on_another_thread) {
  std::atomic<int> status{-1};
  shell_command cmd;
  cmd.command = {"python3", "-c", "import sys; sys.exit(4)"};
  cmd.background = true;
  cmd.on_finished = [&](std::int32_t code) { status = code; };
  EXPECT_TRUE(cmd.run());
  EXPECT_TRUE(test::wait_until([&] { return status.load() == 4; }));
}

TEST(shell_command_test, a_run_waits_for_the_given_process_to_end) {
  test::temp_folder folder;
  const fs::path marker = folder / "started";
  test::child_process sleeper(pause_until_killed);
  shell_command cmd = touch_after(marker, sleeper.pid());
  cmd.background = true;
  ASSERT_TRUE(cmd.run());
  ::usleep(300'000);
  EXPECT_FALSE(fs::exists(marker));
  sleeper.kill();
  sleeper.wait();
  EXPECT_TRUE(test::wait_until([&] { return fs::exists(marker); }));
}

TEST(shell_command_test, a_wait_ends_at_its_time_out) {
  test::temp_folder folder;
  const fs::path marker = folder / "started";
  test::child_process sleeper(pause_until_killed);
  shell_command cmd = touch_after(marker, sleeper.pid());
  cmd.wait_timeout = 1;
  EXPECT_TRUE(cmd.run());  // foreground: returns once the program ran
  EXPECT_TRUE(fs::exists(marker));
  EXPECT_TRUE(sleeper.running());
}

TEST(open_url_test, empty_and_option_like_urls_are_refused) {
  test::report_capture capture;
  EXPECT_FALSE(open_url(""));
  EXPECT_FALSE(open_url("--help"));
  EXPECT_EQ(capture.count("Empty URL in system::open_url()."), 1);
}

TEST(single_instance_test, a_second_instance_is_refused_until_the_first_ends) {
  const std::string name = "test-" + std::to_string(::getpid()) + "-" + std::to_string(::time(nullptr));
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  test::child_process first([&] {
    const char answer = acquire_single_instance(name.c_str()) ? 'y' : 'n';
    if (::write(ready[1], &answer, 1) != 1) return 2;
    return pause_until_killed();
  });
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  EXPECT_EQ(answer, 'y');
  EXPECT_FALSE(acquire_single_instance(name.c_str()));
  first.kill();
  first.wait();
  // The lock ends with its holder, however it ended.
  EXPECT_TRUE(acquire_single_instance(name.c_str()));
  EXPECT_FALSE(acquire_single_instance(name.c_str()));
  ::close(ready[0]);
  ::close(ready[1]);

  EXPECT_FALSE(acquire_single_instance(nullptr));
  EXPECT_FALSE(acquire_single_instance(""));
  test::report_capture capture;
  EXPECT_FALSE(acquire_single_instance("../escape"));
  EXPECT_EQ(capture.count("not a plain name"), 1);
}

// --- helper processes --------------------------------------------------------

// Starts this test binary as a helper in `mode`, with further arguments.
pid_t start_helper(const std::string& mode, const std::vector<std::string>& more) {
  std::vector<std::string> command = {executable_path(), "--gtest_filter=process_helper.run", "--ulra-helper", mode};
  command.insert(command.end(), more.begin(), more.end());
  return start_process(command);
}

TEST(relaunch_test, the_new_instance_gets_the_same_arguments) {
  test::temp_folder folder;
  const fs::path out = folder / "relaunched_argv";
  std::vector<std::string> more = {out.string()};
  more.insert(more.end(), hostile_arguments.begin(), hostile_arguments.end());
  const pid_t pid = start_helper("relaunch", more);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(wait_for_exit(pid), 0);  // the first instance quits with 0
  ASSERT_TRUE(test::wait_until([&] { return fs::exists(out); }, std::chrono::seconds(20)));
  std::vector<std::string> expected = {"--gtest_filter=process_helper.run", "--ulra-helper", "relaunched",
                                       out.string()};
  expected.insert(expected.end(), hostile_arguments.begin(), hostile_arguments.end());
  EXPECT_EQ(split_nul(read_file(out)), expected);
}

TEST(relaunch_test, a_restart_through_a_launcher_hands_it_the_program_and_its_arguments) {
  test::temp_folder folder;
  const fs::path out = folder / "restarted_argv";
  const std::vector<std::string> more = {out.string(), "a | b", "it's"};
  const pid_t pid = start_helper("restart", more);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(wait_for_exit(pid), 0);
  ASSERT_TRUE(test::wait_until([&] { return fs::exists(out); }, std::chrono::seconds(20)));
  const std::vector<std::string> expected = {
      "--gtest_filter=process_helper.run", "--ulra-helper", "relaunched", out.string(), "a | b", "it's"};
  EXPECT_EQ(split_nul(read_file(out)), expected);
}

TEST(quit_application_test, a_quit_runs_every_exit_subscriber_first) {
  test::temp_folder folder;
  const fs::path out = folder / "quit";
  const pid_t pid = start_helper("quit", {out.string()});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(wait_for_exit(pid), 7);
  EXPECT_EQ(read_file(out), "first second");

  const fs::path orderly = folder / "orderly";
  const pid_t orderly_pid = start_helper("orderly_quit", {orderly.string()});
  ASSERT_GT(orderly_pid, 0);
  EXPECT_EQ(wait_for_exit(orderly_pid), 0);
  EXPECT_EQ(read_file(orderly), "subscriber ran; requested 5");
}

TEST(crash_report_test, a_crash_leaves_a_report_with_backtrace_and_log_lines) {
  test::temp_folder folder;
  const pid_t pid = start_helper("crash", {folder.path().string()});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(wait_for_exit(pid), 128 + SIGSEGV);
  std::vector<fs::path> reports;
  for (const auto& entry : fs::directory_iterator(folder.path())) reports.push_back(entry.path());
  ASSERT_EQ(reports.size(), 1u);
  const std::string name = reports[0].filename().string();
  EXPECT_TRUE(
      std::regex_match(name, std::regex(R"(osk_report_Kaveli 11\.5\.13437_\d{4}-\d\d-\d\d_\d\dh\d\dm\d\ds\.dmp)")))
      << name;
  const std::string report = read_file(reports[0]);
  EXPECT_NE(report.find("Signal: 11 (SIGSEGV)"), std::string::npos) << report;
  const std::size_t trace = report.find("Backtrace:\n");
  const std::size_t lines = report.find("Last log lines:\n");
  ASSERT_NE(trace, std::string::npos);
  ASSERT_NE(lines, std::string::npos);
  // Frames name the binary they are in.
  EXPECT_NE(report.substr(trace, lines - trace).find("ulra_system_tests"), std::string::npos) << report;
  const std::string log = report.substr(lines);
  EXPECT_NE(log.find("ERROR [global] crash test line 1\n"), std::string::npos) << report;
  EXPECT_NE(log.find("WARNING [io.test] crash test line 2\n"), std::string::npos) << report;
  EXPECT_LT(log.find("crash test line 1"), log.find("crash test line 2"));
}

TEST(crash_report_test, requested_reports_and_their_names) {
  std::tm when{};
  when.tm_year = 2025 - 1900;
  when.tm_mon = 6;
  when.tm_mday = 10;
  when.tm_hour = 9;
  when.tm_min = 5;
  when.tm_sec = 3;
  EXPECT_EQ(crash_report_file_name("Kaveli 11.5.13437", when), "osk_report_Kaveli 11.5.13437_2025-07-10_09h05m03s.dmp");

  test::temp_folder folder;
  EXPECT_EQ(write_minidump((folder / "missing" / "x.dmp").string()), 0x80070003u);
  EXPECT_EQ(write_minidump((folder / "asked.dmp").string()), 0u);
  const std::string report = read_file(folder / "asked.dmp");
  EXPECT_EQ(report.rfind("Report requested (no signal)\n", 0), 0u) << report;
  EXPECT_NE(report.find("Backtrace:\n"), std::string::npos);
}

// The helper's own arguments after "--ulra-helper".
std::vector<std::string> helper_arguments() {
  const std::vector<std::string> all = program_arguments();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] == "--ulra-helper") return std::vector<std::string>(all.begin() + static_cast<long>(i) + 1, all.end());
  }
  return {};
}

// A helper ends without the test main's clean-up: it removes its private
// log folder itself (after the log manager wrote its last records).
void remove_log_folder() {
  std::error_code ec;
  fs::remove_all(test::test_log_folder(), ec);
}

TEST(process_helper, run) {
  const std::vector<std::string> args = helper_arguments();
  if (args.empty()) GTEST_SKIP() << "runs only as a helper process";
  static signal<>::token_ptr cleanup = exit_signal().connect([] { remove_log_folder(); });
  const std::string& mode = args[0];
  if (mode == "relaunch" || mode == "restart") {
    std::vector<std::string> saved = program_arguments();
    for (std::string& a : saved) {
      if (a == mode) {
        a = "relaunched";
        break;
      }
    }
    set_program_arguments(saved);
    // env(1) stands for the launcher: it runs the command it is given.
    if (mode == "restart") restart_through_launcher("/usr/bin/env");
    relaunch(false);
    std::_Exit(3);  // relaunch returned: the start failed
  }
  if (mode == "relaunched") {
    std::string text;
    for (const std::string& a : program_arguments()) text += a + '\0';
    write_atomically(args.at(1), text);
    remove_log_folder();
    std::_Exit(0);
  }
  if (mode == "quit" || mode == "orderly_quit") {
    static std::string written;
    auto first = exit_signal().connect([] { written += "first"; });
    auto second = exit_signal().connect([] { written += " second"; });
    if (mode == "quit") {
      static std::string path = args.at(1);
      auto save = exit_signal().connect([] { write_atomically(path, written); });
      quit_application(7, false);
      std::_Exit(9);
    }
    quit_application(5, true);
    int code = -1;
    const bool requested = quit_requested(&code);
    write_atomically(args.at(1), std::string(written == "first second" ? "subscriber ran" : "no subscriber") +
                                     "; requested " + (requested ? std::to_string(code) : "nothing"));
    remove_log_folder();
    std::_Exit(0);
  }
  if (mode == "crash") {
    ASSERT_TRUE(install_crash_handler(args.at(1)));
    log_error << "crash test line 1";
    log_warning << log_module("io.test") << "crash test line 2";
    remove_log_folder();
    ::raise(SIGSEGV);
    std::_Exit(4);
  }
  FAIL() << "unknown helper mode " << mode;
}

}  // namespace
}  // namespace ulra::system
