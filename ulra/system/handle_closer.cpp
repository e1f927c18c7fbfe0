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
  // A refused release (more than 1024 waiting) is harmless: every pass of
  // the worker closes all that is queued.
  semaphore_.release();
}

std::size_t handle_closer::pending() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return queue_.size();
}

void handle_closer::worker() {
  for (;;) {
    semaphore_.acquire();
    // Everything queued goes: releases past the semaphore's maximum are
    // refused, so one descriptor per release would strand the rest of a
    // burst until the next `close_later`.
    for (;;) {
      int fd = -1;
      {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (stop_) return;
        if (queue_.empty()) break;
        fd = queue_.front();
        queue_.pop_front();
      }
      ::close(fd);
    }
  }
}

}  // namespace ulra::system
