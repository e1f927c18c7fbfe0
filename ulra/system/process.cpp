#include "ulra/system/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "ulra/log_stream.h"
#include "ulra/system/desktop.h"
#include "ulra/system/error_text.h"
#include "ulra/system/privileges.h"

extern char** environ;

namespace ulra::system {
namespace {

std::mutex arguments_mutex;
std::optional<std::vector<std::string>> arguments_override;  // guarded by arguments_mutex

bool is_executable_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The file that exec will run: a name without "/" is searched in PATH, as
// the shell would, but here, before any fork.
std::string resolve_program(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr && *path != '\0' ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::string folder = end > start ? folders.substr(start, end - start) : ".";
    const std::string candidate = folder + "/" + name;
    if (is_executable_file(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

// The arguments as a reader of the log would type them. Only for the log.
std::string display_text(const std::vector<std::string>& command) {
  std::string text;
  for (const std::string& argument : command) {
    if (!text.empty()) text += ' ';
    const bool plain =
        !argument.empty() && argument.find_first_of(" \t\n\"'\\$`|^&;<>()*?[]{}!#~") == std::string::npos;
    if (plain) {
      text += argument;
      continue;
    }
    text += '"';
    for (char c : argument) {
      if (c == '"' || c == '\\' || c == '$' || c == '`') text += '\\';
      text += c;
    }
    text += '"';
  }
  return text;
}

std::vector<char*> argument_pointers(const std::vector<std::string>& command) {
  std::vector<char*> pointers;
  pointers.reserve(command.size() + 1);
  for (const std::string& argument : command) pointers.push_back(const_cast<char*>(argument.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

// Waits until the process behind the descriptor `process` ends, or
// `timeout_s` seconds (0: no limit) have passed. Async-signal-safe.
void wait_for_end(int process, std::int32_t timeout_s) {
  timespec start{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    int wait_ms = -1;
    if (timeout_s > 0) {
      timespec now{};
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      const long long passed_ms = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1'000'000;
      const long long left_ms = timeout_s * 1000LL - passed_ms;
      if (left_ms <= 0) return;
      wait_ms = static_cast<int>(left_ms);
    }
    pollfd entry{process, POLLIN, 0};
    const int ready = ::poll(&entry, 1, wait_ms);
    if (ready >= 0 || errno != EINTR) return;
  }
}

// The same wait by looking every 20 ms. Async-signal-safe.
void poll_for_end(pid_t wait_pid, pid_t parent, std::int32_t timeout_s) {
  timespec start{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  const timespec pause{0, 20'000'000};
  for (;;) {
    // A parent that ended may stay a zombie until reaped; the change of our
    // parent shows its end at once.
    const bool alive = wait_pid == parent ? ::getppid() == parent : (::kill(wait_pid, 0) == 0 || errno == EPERM);
    if (!alive) return;
    if (timeout_s > 0) {
      timespec now{};
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      if (now.tv_sec - start.tv_sec >= timeout_s) return;
    }
    ::nanosleep(&pause, nullptr);
  }
}

// Starts the program once `wait_pid` has ended (or `timeout_s` seconds have
// passed, 0: no limit). A posix_spawn cannot wait before its exec, so this
// forks: everything the child needs is prepared here, and the child uses
// only async-signal-safe calls until its exec.
pid_t start_after(pid_t wait_pid, std::int32_t timeout_s, const std::string& file,
                  const std::vector<std::string>& command, const std::string& working_directory) {
  std::vector<char*> argv = argument_pointers(command);
  const pid_t self = ::getpid();
  const char* folder = working_directory.empty() ? nullptr : working_directory.c_str();
  // A process descriptor becomes readable when the process ends, zombie or
  // not; the child sleeps on it. Opened here, it cannot stand for a later
  // process that reuses the id. Without one (an old kernel) the child looks
  // every 20 ms; a process already gone needs no wait.
  const int process = static_cast<int>(::syscall(SYS_pidfd_open, wait_pid, 0));
  const bool gone = process < 0 && errno == ESRCH;
  const pid_t pid = ::fork();
  if (pid != 0) {
    if (process >= 0) ::close(process);
    return pid;
  }

  // Child. Its own session, so the end of the waited-for process's group
  // does not take it along.
  ::setsid();
  if (process >= 0) {
    wait_for_end(process, timeout_s);
    ::close(process);
  } else if (!gone) {
    poll_for_end(wait_pid, self, timeout_s);
  }
  if (folder != nullptr && ::chdir(folder) != 0) ::_exit(127);
  ::execve(file.c_str(), argv.data(), environ);
  ::_exit(127);
}

pid_t start(const std::vector<std::string>& command, const std::string& working_directory, pid_t wait_pid,
            std::int32_t timeout_s, const std::string& exec_file = {}) {
  if (command.empty()) return -1;
  const std::string file = exec_file.empty() ? resolve_program(command.front()) : exec_file;
  if (file.empty()) {
    log_error << "start_process() : cannot find the program " << command.front();
    return -1;
  }
  if (wait_pid > 0) {
    const pid_t pid = start_after(wait_pid, timeout_s, file, command, working_directory);
    if (pid < 0) log_error << "start_process() : cannot start " << command.front() << " : " << last_error_text();
    return pid;
  }
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if (!working_directory.empty()) ::posix_spawn_file_actions_addchdir_np(&actions, working_directory.c_str());
  std::vector<char*> argv = argument_pointers(command);
  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, file.c_str(), &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    log_error << "start_process() : cannot start " << command.front() << " : "
              << error_text(static_cast<std::uint32_t>(error));
    return -1;
  }
  return pid;
}

// A program nobody waits for is still reaped, so it leaves no zombie.
void reap_in_background(pid_t pid) {
  std::thread([pid] { wait_for_exit(pid); }).detach();
}

}  // namespace

pid_t start_process(const std::vector<std::string>& command, const std::string& working_directory) {
  return start(command, working_directory, 0, 0);
}

int wait_for_exit(pid_t pid) {
  if (pid <= 0) return -1;
  int status = 0;
  pid_t result;
  do {
    result = ::waitpid(pid, &status, 0);
  } while (result < 0 && errno == EINTR);
  if (result != pid) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

bool shell_command::run() const {
  if (command.empty()) return false;
  if (elevated && !is_elevated()) {
    log_warning << "Starting a program with administrative rights is not available here; " << command.front()
                << " starts with the rights of this process.";
  }
  const std::string text = display_text(command);
  if (background && on_finished) {
    log_info << "Running command in a background thread:";
    log_info << "> " << text;
    const pid_t pid = start(command, working_directory, wait_for_process, wait_timeout);
    if (pid < 0) return false;
    std::thread([pid, finished = on_finished] { finished(wait_for_exit(pid)); }).detach();
    return true;
  }
  log_info << "Running command:";
  log_info << "> " << text;
  const pid_t pid = start(command, working_directory, wait_for_process, wait_timeout);
  if (background) {
    if (pid < 0) return false;
    reap_in_background(pid);
    return true;
  }
  const int status = wait_for_exit(pid);
  if (on_finished) on_finished(status);
  return status == 0;
}

void relaunch(bool elevated) {
  if (elevated && !is_elevated()) {
    log_warning << "Starting a program with administrative rights is not available here; the program restarts "
                   "with the rights of this process.";
  }
  std::vector<std::string> command{executable_path()};
  for (std::string& argument : program_arguments()) command.push_back(std::move(argument));
  log_info << "Running command:";
  log_info << "> " << display_text(command);
  // /proc/self/exe in the child is this executable even when its file has
  // been replaced or removed since.
  const pid_t pid = start(command, {}, ::getpid(), 10, "/proc/self/exe");
  if (pid < 0) return;
  log_info << "Quitting current process to relaunch.";
  quit_application(0, false);
}

void restart_through_launcher(const std::string& launcher_path) {
  std::vector<std::string> command;
  const bool launcher = !launcher_path.empty() && is_executable_file(launcher_path);
  if (launcher) command.push_back(launcher_path);
  command.push_back(executable_path());
  for (std::string& argument : program_arguments()) command.push_back(std::move(argument));
  log_info << "Running command:";
  log_info << "> " << display_text(command);
  start(command, {}, ::getpid(), 10, launcher ? std::string() : std::string("/proc/self/exe"));
  quit_application(0, false);
  ::_exit(0);  // quit_application does not return when not orderly
}

bool open_url(const std::string& url) {
  if (url.empty()) {
    log_error << "Empty URL in system::open_url().";
    return false;
  }
  if (url.front() == '-') {
    log_error << "open_url() : refused a URL that starts with \"-\": " << url;
    return false;
  }
  const pid_t pid = start({"xdg-open", url}, {}, 0, 0);
  if (pid < 0) return false;
  reap_in_background(pid);
  return true;
}

bool acquire_single_instance(const char* name) {
  if (name == nullptr || *name == '\0') return false;
  const std::string plain(name);
  if (plain.find('/') != std::string::npos || plain == "." || plain == ".." || plain.size() > 200) {
    log_error << "acquire_single_instance() : not a plain name: " << plain;
    return false;
  }
  std::filesystem::path folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  if (runtime != nullptr && *runtime != '\0' && std::filesystem::is_directory(runtime, ec)) {
    folder = runtime;
  } else {
    folder = std::filesystem::temp_directory_path(ec);
    if (ec) folder = "/tmp";
  }
  const std::string path = (folder / ("kaveli_" + plain + ".lock")).string();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    log_error << "acquire_single_instance() : cannot open " << path << " : " << last_error_text();
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK)
      log_error << "acquire_single_instance() : cannot lock " << path << " : " << last_error_text();
    ::close(fd);
    return false;
  }
  // The descriptor stays open for the life of the process: the lock ends
  // with it. The process id inside is for the operator only.
  const std::string pid_text = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0 && ::write(fd, pid_text.data(), pid_text.size()) < 0) {
    // The lock holds without the note.
  }
  return true;
}

std::string executable_path() {
  std::error_code ec;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("/proc/self/exe") : path.string();
}

std::vector<std::string> program_arguments() {
  {
    std::lock_guard<std::mutex> lock(arguments_mutex);
    if (arguments_override) return *arguments_override;
  }
  // Each argument ends with a NUL, an empty one included.
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t start_at = 0;
  while (start_at < text.size()) {
    std::size_t end = text.find('\0', start_at);
    if (end == std::string::npos) end = text.size();
    arguments.emplace_back(text, start_at, end - start_at);
    start_at = end + 1;
  }
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

void set_program_arguments(std::optional<std::vector<std::string>> arguments) {
  std::lock_guard<std::mutex> lock(arguments_mutex);
  arguments_override = std::move(arguments);
}

}  // namespace ulra::system
