#pragma once
// One function run once on a worker thread of its own, with a busy flag that
// says whether it is still running.
//
// Owners keep at most one `async` per purpose and launch each job on a new
// object:
//
//   std::unique_ptr<ulra::async> solver_;
//   ulra::async::launch(solver_, [this] { solve(); });   // waits for the old run
//   ...
//   if (!solver_->is_busy()) show_result();
//
// Thread contract: `launch`, `start`, `stop` and destruction belong to the
// owner's thread; `is_busy` may be read from any thread. The destructor waits
// (without a time-out) until a started run has ended.

#include <functional>
#include <memory>
#include <mutex>

#include "ulra/threading/thread.h"

namespace ulra {

class async : public threading::thread {
 public:
  explicit async(std::function<void()> job);
  ~async() override;

  // Replaces the object in `slot` by a new one running `job`: the old object
  // is destroyed first (waiting for its run to end), the new one is marked
  // busy and started.
  static void launch(std::unique_ptr<async>& slot, std::function<void()> job);

  // True from launch until the job has returned normally. A job that throws
  // (or is empty) leaves it true; the thread base reports the exception.
  bool is_busy() const;
  void set_busy(bool busy);

 protected:
  void pre_execute() override {}
  void execute(void* argument) override;

 private:
  std::function<void()> job_;
  mutable std::recursive_mutex lock_;
  bool busy_ = false;
};

}  // namespace ulra
