#include "ulra/system/handle_closer.h"

#include <unistd.h>

#include "ulra/assert.h"

namespace ulra::system {

handle_closer& handle_closer::instance() {
  static handle_closer service;
  return service;
}

handle_closer::handle_closer() : thread_([this] { worker(); }) {}

handle_closer::~handle_closer() {
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    stop_ = true;
  }
  // The count may be at its maximum already; the worker then finds the stop
  // flag on its next pass without this release.
  semaphore_.release();
  thread_.join();
}

void handle_closer::close_later(int fd) {
  const bool h = fd >= 0;
  if (!ULRA_ASSERT(h)) return;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  queue_.push_back(fd);
  // A refused release (more than 1024 waiting releases) leaves the descriptor
  // queued for a later release.
  semaphore_.release();
}

std::size_t handle_closer::pending() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return queue_.size();
}

void handle_closer::worker() {
  for (;;) {
    semaphore_.acquire();
    int fd = -1;
    {
      std::lock_guard<std::recursive_mutex> lock(mutex_);
      if (stop_) return;
      if (!queue_.empty()) {
        fd = queue_.front();
        queue_.pop_front();
      }
    }
    if (fd >= 0) ::close(fd);
  }
}

}  // namespace ulra::system
