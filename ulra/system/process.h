#pragma once
// Starting other programs, restarting this one and guarding against a
// second instance.
//
// Programs are started with an argument vector (posix_spawn, or fork and
// exec where the start must wait for another process to end); no shell ever
// sees a command line, so every argument reaches the new program exactly as
// given: blanks, quotes, apostrophes, "^", "|", "$", "*", line breaks.
//
//   ulra::system::shell_command cmd;
//   cmd.command = {"/usr/bin/ffprobe", "-v", "error", path};
//   cmd.on_finished = [](int status) { ... };
//   cmd.background = true;           // run() returns at once; on_finished runs on a detached thread
//   cmd.run();
//
// Restarts (`relaunch`, `restart_through_launcher`) start this program's
// executable (/proc/self/exe) again with the arguments this process was
// started with, once this process has ended, and then quit it.
//
// Thread safety: every function may be called from any thread. The seam
// (`set_program_arguments`) is for tests and is set before any restart.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ulra::system {

// Starts `command[0]` (a path, or a name searched in PATH) with the further
// entries as its arguments, in `working_directory` (empty: the current one).
// Returns the child's process id, or -1 after an ERROR record naming the
// program. The caller reaps the child (`wait_for_exit`).
pid_t start_process(const std::vector<std::string>& command, const std::string& working_directory = {});

// Waits for a child started here and returns its exit code (128 + the
// signal number for a child ended by a signal); -1 when it cannot be waited
// for.
int wait_for_exit(pid_t pid);

struct shell_command {
  // The program, then its arguments in order. Empty: `run` starts nothing.
  std::vector<std::string> command;
  // Empty: the current folder of this process.
  std::string working_directory;
  // Called with the program's exit code when it ends (-1 when a foreground
  // program could not be started).
  std::function<void(std::int32_t)> on_finished;
  // Do not wait for the program.
  bool background = false;
  // Administrative rights: a program started here has the rights of this
  // process; asking for more is logged as unavailable and the program starts
  // anyway.
  bool elevated = false;
  // Non-zero: the program starts only once this process id has ended...
  std::int32_t wait_for_process = 0;
  // ...or once this many seconds have passed (0: no limit).
  std::int32_t wait_timeout = 0;

  // True when the program was started (background) or ended with exit code
  // 0 (foreground). Logs "Running command:" (or "Running command in a
  // background thread:") and "> " followed by the arguments, each quoted for
  // reading; that text is for the log only and is never run.
  bool run() const;
};

// Starts this program again with its own arguments once this process has
// ended (waiting at most 10 seconds for that), logs "Quitting current
// process to relaunch." and ends this process at once (after the exit
// signal). Returns only when the new instance could not be started.
void relaunch(bool elevated);

// The restart of the fatal-error path (its signature is the thread crash
// policy's restart routine). `launcher_path` names a launcher program that
// is given the executable and its arguments to start; empty, or a path that
// is not an executable file, starts the executable itself. Either way the
// start waits for this process to end. Does not return.
[[noreturn]] void restart_through_launcher(const std::string& launcher_path);

// Hands the URL, as one argument, to the desktop's opener (xdg-open). An
// empty URL logs "Empty URL in system::open_url()." and answers false; a URL
// starting with "-" is refused (it would read as an option).
bool open_url(const std::string& url);

// The single-instance guard: an exclusive lock (flock) on the lock file
// "kaveli_<name>.lock" in $XDG_RUNTIME_DIR (else the temporary folder), held
// for the life of the process and released by the system when it ends,
// however it ends. False for an empty name, a name that is not a plain file
// name, a lock that cannot be taken, or a second call with the same name.
bool acquire_single_instance(const char* name);

// This program's executable and the arguments it was started with (argv[1]
// onwards, exactly as received).
std::string executable_path();
std::vector<std::string> program_arguments();

// Seam: arguments that restarts use instead of this process's own
// (nullopt: the process's own again).
void set_program_arguments(std::optional<std::vector<std::string>> arguments);

}  // namespace ulra::system
