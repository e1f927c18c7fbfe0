#pragma once
// Counting semaphore with a maximum count.
//
// std::counting_semaphore has undefined behaviour when released past its
// maximum; the worker hand-overs need the Win32 semantics instead: a release
// that would pass the maximum is refused and reported by the result, and the
// count is left unchanged.
//
// Thread safety: every operation may be called from any thread. A waiter
// may destroy the semaphore once its acquire has returned.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace ulra::threading {

class semaphore {
 public:
  // `initial` is clamped to [0, maximum]; a maximum below 1 becomes 1.
  semaphore(std::int32_t initial, std::int32_t maximum);
  semaphore(const semaphore&) = delete;
  semaphore& operator=(const semaphore&) = delete;

  // Adds `n` (n >= 1) to the count and wakes waiters. Returns false, and
  // changes nothing, when n < 1 or the count would pass the maximum.
  bool release(std::int32_t n = 1);

  // Waits without a time-out until the count is positive, then takes one.
  void acquire();
  // Takes one if the count is positive; never blocks.
  bool try_acquire();
  // Waits at most `timeout`; returns whether one was taken.
  bool try_acquire_for(std::chrono::milliseconds timeout);

  std::int32_t count() const;
  std::int32_t maximum() const { return maximum_; }

 private:
  mutable std::mutex mutex_;
  std::condition_variable available_;
  std::int32_t count_;
  const std::int32_t maximum_;
};

}  // namespace ulra::threading
