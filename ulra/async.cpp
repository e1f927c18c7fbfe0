#include "ulra/async.h"

#include <utility>

namespace ulra {

async::async(std::function<void()> job) : thread("async"), job_(std::move(job)) {}

async::~async() {
  // The body uses job_ and lock_, which go before the base part: wait here.
  stop();
}

void async::launch(std::unique_ptr<async>& slot, std::function<void()> job) {
  auto next = std::make_unique<async>(std::move(job));
  slot = std::move(next);  // destroys the previous object, which waits for its run
  slot->set_busy(true);
  slot->start(nullptr);
}

bool async::is_busy() const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return busy_;
}

void async::set_busy(bool busy) {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  busy_ = busy;
}

void async::execute(void*) {
  job_();  // an empty job throws std::bad_function_call, reported by the base
  set_busy(false);
}

}  // namespace ulra
