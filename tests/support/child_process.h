#pragma once
// A forked child process for tests that need a second process (two writers of
// one file), a process to kill (`kill -9` in the middle of a save), other
// credentials (a user who may not read a file) or a call that might block for
// good (opening a FIFO): the parent's wait is bounded either way.
//
//   ulra::test::child_process child([&] { return save_in_a_loop(path); });
//   ...
//   child.kill();                       // SIGKILL
//   EXPECT_TRUE(child.wait().killed());
//
// The child runs `body` and leaves with its result through `_exit`, so no
// destructor or atexit handler of the test process runs twice; an exception
// leaving `body` gives exit code 120. The child has only the forking thread:
// `body` must not wait on anything another thread of the test holds.
// Destroying a child that is still running kills and reaps it.

#include <sys/types.h>

#include <chrono>
#include <functional>

namespace ulra::test {

struct child_outcome {
  bool finished = false;  // false: still running when the wait ended (it was killed then)
  int exit_code = -1;     // the exit code of a child that exited, else -1
  int signal = 0;         // the signal that ended it, else 0
  bool exited(int code) const { return finished && signal == 0 && exit_code == code; }
  bool killed() const { return finished && signal != 0; }
};

class child_process {
 public:
  explicit child_process(const std::function<int()>& body);
  ~child_process();
  child_process(const child_process&) = delete;
  child_process& operator=(const child_process&) = delete;

  pid_t pid() const { return pid_; }
  // Whether the child has not ended yet (one that has is reaped here).
  bool running();
  // Sends SIGKILL (once the child has been reaped: nothing).
  void kill();
  // Waits until the child ends, at most `limit`; a child still running then
  // is killed and reaped, and the outcome says it had not finished.
  child_outcome wait(std::chrono::milliseconds limit = std::chrono::seconds(10));

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  child_outcome outcome_;
};

// Runs `body` in a child and waits for it, at most `limit`.
child_outcome run_in_child(const std::function<int()>& body,
                           std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace ulra::test
