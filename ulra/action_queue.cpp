#include "ulra/action_queue.h"

#include <memory>
#include <utility>

#include "ulra/threading/semaphore.h"

namespace ulra {
namespace {

// Wakes a `post_and_wait` caller once: after the action has run, or, at the
// latest, when the last copy of the queued wrapper is destroyed without
// running it.
class wait_signal {
 public:
  void release() {
    std::call_once(released_, [this] { done_.release(); });
  }
  void wait() { done_.acquire(); }

 private:
  threading::semaphore done_{0, 1024};
  std::once_flag released_;
};

class release_on_drop {
 public:
  explicit release_on_drop(std::shared_ptr<wait_signal> signal) : signal_(std::move(signal)) {}
  release_on_drop(const release_on_drop&) = delete;
  release_on_drop& operator=(const release_on_drop&) = delete;
  ~release_on_drop() { signal_->release(); }
  void release() { signal_->release(); }

 private:
  std::shared_ptr<wait_signal> signal_;
};

}  // namespace

action_queue::action_queue() : owner_(std::this_thread::get_id()) {}

action_queue* action_queue::instance() {
  static action_queue queue;  // thread-safe initialisation; lives until process exit
  return &queue;
}

void action_queue::set_owner_thread() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  owner_ = std::this_thread::get_id();
}

bool action_queue::is_owner_thread() const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return owner_ == std::this_thread::get_id();
}

void action_queue::post(action fn) {
  if (is_owner_thread()) {
    fn();
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(lock_);
  actions_.push_back(std::move(fn));
}

void action_queue::post_and_wait(const action& fn) {
  if (is_owner_thread()) {
    fn();
    return;
  }
  auto signal = std::make_shared<wait_signal>();
  auto guard = std::make_shared<release_on_drop>(signal);
  post([&fn, guard] {
    fn();
    guard->release();
  });
  guard.reset();
  signal->wait();
}

void action_queue::execute() {
  std::list<action> batch;
  {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    batch.swap(actions_);
  }
  while (!batch.empty()) {
    action current = std::move(batch.front());
    batch.pop_front();
    try {
      current();
    } catch (...) {
      std::lock_guard<std::recursive_mutex> lock(lock_);
      actions_.splice(actions_.begin(), batch);
      throw;
    }
  }
}

std::size_t action_queue::size() const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return actions_.size();
}

}  // namespace ulra
