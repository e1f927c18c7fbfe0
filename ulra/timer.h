#pragma once
// Calls one function again and again on a thread of its own.
//
//   ulra::timer poll(100);
//   poll.callback = [this] { read_inputs(); };
//   poll.start_timer();
//   ...
//   poll.stop_timer();
//
// The period (milliseconds) is the minimum spacing between the starts of two
// calls, measured on the millisecond clock: the first call happens at once,
// a call that takes longer than the period is followed at once by the next,
// and missed periods are not made up. A period of 0 or less runs the function
// back to back.
//
// Contracts:
// - `callback` is copied when the timer starts; later changes reach only the
//   next start. Without a callback the timer calls `execute`.
// - The function runs on the worker, never under the timer's lock, and must
//   not throw (an escaping exception ends the process).
// - `start_timer`, `stop_timer` and the destructor belong to the owner.
//   `stop_timer` called from inside the function only asks the loop to end
//   (the owner's later `stop_timer` or the destructor joins the worker).
// - A class that overrides `execute` must call `stop_timer` in its own
//   destructor: the base destructor stops the worker only after the derived
//   part is gone.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "ulra/noncopyable.h"

namespace ulra {

class timer : noncopyable {
 public:
  explicit timer(std::int32_t period_ms);
  virtual ~timer();

  // Starts the worker; logs an error and leaves the running worker alone
  // when there already is one. Thread-creation failure propagates as
  // std::system_error.
  void start_timer();
  // Asks the worker to end, cuts its wait short and joins it; nothing when
  // there is no worker.
  void stop_timer();
  bool is_timer_running() const { return worker_.joinable(); }

  std::int32_t period_ms() const { return period_ms_; }

  // The wait after a call that started at `cycle_start_ms` and ended at
  // `now_ms`: what is left of the period, never negative.
  static std::int64_t remaining_wait_ms(std::int32_t period_ms, std::int64_t cycle_start_ms, std::int64_t now_ms);

  std::function<void()> callback;

 protected:
  // The periodic work of a derived timer; called only when no callback is set.
  virtual void execute() {}

 private:
  void thread_loop(std::function<void()> function);

  const std::int32_t period_ms_;
  std::mutex lock_;
  bool stop_requested_ = false;  // guarded by lock_
  std::thread worker_;
  std::condition_variable wake_up_;
  // Set by the worker itself, so `stop_timer` can tell a call from inside
  // the function without reading `worker_`, which the owner writes.
  std::atomic<std::thread::id> worker_id_{};
};

}  // namespace ulra
