#include "support/child_process.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <thread>

namespace ulra::test {
namespace {

child_outcome outcome_of(int status) {
  child_outcome o;
  o.finished = true;
  if (WIFEXITED(status)) o.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
  return o;
}

}  // namespace

child_process::child_process(const std::function<int()>& body) {
  pid_ = ::fork();
  if (pid_ == 0) {
    int code = 120;
    try {
      code = body();
    } catch (...) {
    }
    ::_exit(code);
  }
  if (pid_ < 0) ADD_FAILURE() << "fork failed";
}

child_process::~child_process() {
  if (pid_ > 0 && !reaped_) wait(std::chrono::milliseconds(0));
}

bool child_process::running() {
  if (pid_ <= 0 || reaped_) return false;
  int status = 0;
  const pid_t r = ::waitpid(pid_, &status, WNOHANG);
  if (r == 0) return true;
  reaped_ = true;
  if (r == pid_) outcome_ = outcome_of(status);
  return false;
}

void child_process::kill() {
  if (pid_ > 0 && !reaped_) ::kill(pid_, SIGKILL);
}

child_outcome child_process::wait(std::chrono::milliseconds limit) {
  if (pid_ <= 0 || reaped_) return outcome_;
  // A process descriptor becomes readable when the child ends, so the wait
  // sleeps on that event; without one (an old kernel) it looks every
  // millisecond.
  struct descriptor {
    int fd;
    ~descriptor() {
      if (fd >= 0) ::close(fd);
    }
  } process{static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0))};
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      reaped_ = true;
      outcome_ = outcome_of(status);
      return outcome_;
    }
    if (r < 0) {
      reaped_ = true;
      return outcome_;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) break;
    if (process.fd >= 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
      pollfd entry{process.fd, POLLIN, 0};
      ::poll(&entry, 1, static_cast<int>(std::min<std::int64_t>(left, 1'000'000)));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  reaped_ = true;
  outcome_ = child_outcome{};
  return outcome_;
}

child_outcome run_in_child(const std::function<int()>& body, std::chrono::milliseconds limit) {
  child_process child(body);
  return child.wait(limit);
}

}  // namespace ulra::test
