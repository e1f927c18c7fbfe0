#include "support/fifo_guard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ulra::test {

fifo_guard::fifo_guard(const std::string& path, std::chrono::milliseconds limit) : path_(path) {
  made_ = ::mkfifo(path.c_str(), 0644) == 0;
  if (!made_) {
    ADD_FAILURE() << "cannot make a FIFO at " << path;
    return;
  }
  watcher_ = std::thread([this, limit] {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wake_.wait_for(lock, limit, [this] { return stop_; })) return;
    // Time is up: release whoever waits in open() for a writer, for as long
    // as the guard lives.
    while (!stop_) {
      const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        released_.store(true);
        ::close(fd);
      }
      wake_.wait_for(lock, std::chrono::milliseconds(10), [this] { return stop_; });
    }
  });
}

fifo_guard::~fifo_guard() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (watcher_.joinable()) watcher_.join();
}

}  // namespace ulra::test
