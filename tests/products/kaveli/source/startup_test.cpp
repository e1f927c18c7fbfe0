// Runs the kaveli binary as the main job does and checks what it leaves.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

extern char** environ;

namespace {

struct run_result {
  int exit_code = -1;
  std::string out;
};

// Runs the binary with an argv list (no shell) and collects standard output;
// with `display`, through scripts/with-display (Xvfb when there is no X
// server).
run_result run_kaveli(const std::vector<std::string>& args, bool display = false) {
  std::vector<char*> argv;
  std::string launcher = std::string(ULRA_SOURCE_DIR) + "/scripts/with-display";
  std::string kaveli = KAVELI_BINARY;
  std::string binary = display ? launcher : kaveli;
  argv.push_back(binary.data());
  if (display) argv.push_back(kaveli.data());
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  run_result result;
  if (rc != 0) {
    close(fds[0]);
    return result;
  }
  std::array<char, 4096> buffer{};
  ssize_t n = 0;
  while ((n = read(fds[0], buffer.data(), buffer.size())) > 0) result.out.append(buffer.data(), static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The log file named by the run's last "Log file : " line, read whole; empty
// when the run printed none.
std::string printed_log(const std::string& out) {
  const std::string prefix = "Log file : ";
  const auto at = out.rfind(prefix);
  if (at == std::string::npos) return {};
  std::string printed = out.substr(at + prefix.size());
  while (!printed.empty() && printed.back() == '\n') printed.pop_back();
  std::ifstream in(printed);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

class kaveli_startup : public ::testing::Test {
 protected:
  ulra::test::temp_folder temp_{"kaveli_startup_"};
  const std::filesystem::path dir_ = temp_.path();
};

TEST_F(kaveli_startup, writes_a_dated_log_file_in_the_logs_folder_and_prints_its_path) {
  const run_result r = run_kaveli({"--data-dir", dir_.string(), "--no-window"});
  ASSERT_EQ(r.exit_code, 0);
  // The run's last line names the log file; the log's console echo comes before it.
  std::string out = r.out;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  const std::string last = out.substr(out.rfind('\n') + 1);
  const std::string prefix = "Log file : ";
  ASSERT_EQ(last.rfind(prefix, 0), 0u) << r.out;
  const std::string printed = last.substr(prefix.size());
  const std::filesystem::path log_file(printed);
  EXPECT_EQ(log_file.parent_path(), dir_ / "logs");
  ASSERT_TRUE(std::filesystem::is_regular_file(log_file)) << printed;
  std::ifstream in(log_file);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_NE(content.str().find("Data folder : "), std::string::npos) << content.str();
}

// The output window draws its line of text with the texture font: the log
// counts the pixels the text changed in the last frame.
TEST_F(kaveli_startup, output_window_draws_a_line_of_text) {
  const run_result r = run_kaveli({"--data-dir", dir_.string(), "--frames", "3"}, true);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const std::string log = printed_log(r.out);
  ASSERT_FALSE(log.empty()) << r.out;
  const std::string marker = ", text pixels ";
  const auto found = log.find(marker);
  ASSERT_NE(found, std::string::npos) << log;
  EXPECT_GT(std::stoi(log.substr(found + marker.size())), 100) << log;
}

// The bounded run opens the toolkit panel's pop-up by a click on its button
// and closes it by a click beside it, drags the slider of the controls panel
// and answers its question; the panel is drawn over the clear colour.
TEST_F(kaveli_startup, output_window_shows_the_toolkit_panel_and_its_pop_up_opens_and_closes) {
  const run_result r = run_kaveli({"--data-dir", dir_.string(), "--frames", "9"}, true);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const std::string log = printed_log(r.out);
  ASSERT_FALSE(log.empty()) << r.out;
  const auto opened = log.find("pop-up opened");
  const auto closed = log.find("pop-up closed");
  ASSERT_NE(opened, std::string::npos) << log;
  ASSERT_NE(closed, std::string::npos) << log;
  EXPECT_LT(opened, closed);
  EXPECT_EQ(log.find("pop-up opened", opened + 1), std::string::npos) << log;
  EXPECT_NE(log.find("9 frames drawn"), std::string::npos) << log;
  // Every panel drew: the pop-up's, the controls, the parameter editors and
  // the log window.
  for (const std::string marker : {", toolkit pixels ", ", controls pixels ", ", parameters pixels ", ", logs pixels "}) {
    const auto found = log.find(marker);
    ASSERT_NE(found, std::string::npos) << marker << "\n" << log;
    EXPECT_GT(std::stoi(log.substr(found + marker.size())), 1000) << marker << "\n" << log;
  }
  // The run also drags both sliders once, resets the parameter and answers
  // the question by its key: one line per committed change.
  for (const char* line : {"slider value 0.6", "parameter Brightness 0.", "parameter Brightness reset to 0.8",
                           "button pressed", "message box answered Yes"}) {
    const auto first = log.find(line);
    EXPECT_NE(first, std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find(line, first + 1), std::string::npos) << line << "\n" << log;
  }
  EXPECT_LT(log.find("button pressed"), log.find("message box answered Yes")) << log;
}

TEST_F(kaveli_startup, unknown_option_is_refused_without_creating_logs) {
  const run_result r = run_kaveli({"--data-dir", dir_.string(), "--no-such-option"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "logs"));
}

}  // namespace
