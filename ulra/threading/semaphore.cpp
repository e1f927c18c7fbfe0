#include "ulra/threading/semaphore.h"

#include <algorithm>

namespace ulra::threading {

semaphore::semaphore(std::int32_t initial, std::int32_t maximum)
    : count_(0), maximum_(std::max<std::int32_t>(maximum, 1)) {
  count_ = std::clamp<std::int32_t>(initial, 0, maximum_);
}

bool semaphore::release(std::int32_t n) {
  // Notified under the lock: a waiter that takes the count may destroy the
  // semaphore as soon as it returns, which must not happen while this call
  // still touches the condition variable.
  std::lock_guard<std::mutex> lock(mutex_);
  if (n < 1 || n > maximum_ - count_) return false;
  count_ += n;
  if (n == 1) {
    available_.notify_one();
  } else {
    available_.notify_all();
  }
  return true;
}

void semaphore::acquire() {
  std::unique_lock<std::mutex> lock(mutex_);
  available_.wait(lock, [this] { return count_ > 0; });
  --count_;
}

bool semaphore::try_acquire() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (count_ == 0) return false;
  --count_;
  return true;
}

bool semaphore::try_acquire_for(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!available_.wait_for(lock, timeout, [this] { return count_ > 0; })) return false;
  --count_;
  return true;
}

std::int32_t semaphore::count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return count_;
}

}  // namespace ulra::threading
