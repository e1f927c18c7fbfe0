#include "ulra/timer.h"

#include <chrono>
#include <utility>

#include "ulra/log_stream.h"
#include "ulra/timing/clock.h"

namespace ulra {

timer::timer(std::int32_t period_ms) : period_ms_(period_ms) {}

timer::~timer() {
  stop_timer();
}

std::int64_t timer::remaining_wait_ms(std::int32_t period_ms, std::int64_t cycle_start_ms, std::int64_t now_ms) {
  const std::int64_t remaining = static_cast<std::int64_t>(period_ms) - (now_ms - cycle_start_ms);
  return remaining > 0 ? remaining : 0;
}

void timer::start_timer() {
  if (worker_.joinable()) {
    log_error << "timer::start_timer() : thread already running, could not start timer.";
    return;
  }
  std::function<void()> function = callback ? callback : std::function<void()>([this] { execute(); });
  {
    std::lock_guard<std::mutex> lock(lock_);
    stop_requested_ = false;
  }
  worker_ = std::thread(&timer::thread_loop, this, std::move(function));
}

void timer::stop_timer() {
  const bool from_worker = worker_id_.load(std::memory_order_acquire) == std::this_thread::get_id();
  if (!from_worker && !worker_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(lock_);
    stop_requested_ = true;
  }
  wake_up_.notify_one();
  // From inside the function the worker cannot join itself: the request
  // above ends the loop once the function returns.
  if (from_worker) return;
  worker_.join();
  worker_id_.store(std::thread::id(), std::memory_order_release);
}

void timer::thread_loop(std::function<void()> function) {
  worker_id_.store(std::this_thread::get_id(), std::memory_order_release);
  std::int64_t cycle_start = timing::get_time_ms();
  for (;;) {
    function();
    const std::int64_t wait_ms = remaining_wait_ms(period_ms_, cycle_start, timing::get_time_ms());
    {
      std::unique_lock<std::mutex> lock(lock_);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
      if (wake_up_.wait_until(lock, deadline, [this] { return stop_requested_; })) return;
    }
    cycle_start = timing::get_time_ms();
  }
}

}  // namespace ulra
