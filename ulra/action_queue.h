#pragma once
// Work handed from worker threads to the main thread.
//
// Device, network and calibration callbacks post functions that must run on
// the main thread (they touch the UI or the model); the application update
// drains the queue once per frame with `execute`.
//
//   ulra::action_queue::instance()->post([this, value] { apply(value); });
//
// Thread contract:
// - `post` and `post_and_wait` may be called from any thread. On the owner
//   (main) thread they run the function at once.
// - `execute` runs on the owner thread only.
// - `post_and_wait` blocks until the main thread has run the function; never
//   call it from a thread that the main thread waits for while draining.
//
// Ordering: actions run in the order in which they entered the queue. Actions
// posted while `execute` runs belong to the next batch.

#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace ulra {

class action_queue {
 public:
  using action = std::function<void()>;

  // The one queue, created on first use; its owner is the thread that first
  // asks for it until `set_owner_thread` says otherwise.
  static action_queue* instance();

  // Makes the calling thread the owner (the application constructor does so
  // on the main thread).
  void set_owner_thread();
  bool is_owner_thread() const;

  // Runs `fn` at once on the owner thread (an empty function then throws
  // std::bad_function_call); otherwise appends a copy to the queue.
  void post(action fn);

  // Runs `fn` on the owner thread and returns once it has run. `fn` is not
  // copied. The caller also returns when the main thread drops the action
  // without running it (an earlier action of the batch threw and the queue was
  // destroyed, or `fn` itself threw).
  void post_and_wait(const action& fn);

  // Takes the whole queue and runs it in posting order, outside the lock. An
  // action that throws ends the batch: the actions not yet run go back to
  // the front of the queue (they run at the next `execute`), and the
  // exception reaches the caller.
  void execute();

  std::size_t size() const;

 private:
  action_queue();

  mutable std::recursive_mutex lock_;
  std::list<action> actions_;
  std::thread::id owner_;
};

}  // namespace ulra
