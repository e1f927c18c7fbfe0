#pragma once
// Closes file descriptors on a background thread.
//
// Closing a file that was read with direct I/O, or one on a network share, can
// take long; the file streams hand their descriptors here instead of closing
// them on the caller's (often the render) thread. Descriptors are closed in
// the order queued; each pass of the worker closes all that are waiting.
//
// Thread safety: `close_later` may be called from any thread. The service is
// created on first use and lives until process exit; descriptors still queued
// then are left to the operating system.

#include <deque>
#include <mutex>
#include <thread>

#include "ulra/threading/semaphore.h"

namespace ulra::system {

class handle_closer {
 public:
  static handle_closer& instance();

  // Queues `fd` (must be a valid descriptor, >= 0) for closing.
  void close_later(int fd);

  // Descriptors queued and not yet closed (for tests and diagnostics).
  std::size_t pending() const;

  ~handle_closer();
  handle_closer(const handle_closer&) = delete;
  handle_closer& operator=(const handle_closer&) = delete;

 private:
  handle_closer();
  void worker();

  mutable std::recursive_mutex mutex_;
  threading::semaphore semaphore_{0, 1024};
  std::deque<int> queue_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace ulra::system
