#include <pthread.h>

#include <exception>
#include <string>
#include <system_error>

#include "ulra/assert.h"
#include "ulra/log_stream.h"
#include "ulra/monitoring/profiler_repository.h"
#include "ulra/monitoring/thread_id.h"
#include "ulra/threading/crash_policy.h"
#include "ulra/threading/event_log.h"
#include "ulra/threading/thread.h"

namespace ulra::threading {
namespace {

// Linux keeps at most 15 characters (plus the terminator) of a thread name.
constexpr std::size_t os_thread_name_limit = 15;

void report_crash(const std::string& text, bool non_standard) {
  log_error << log_module("thread") << text;
  if (non_standard) write_to_event_log(product_label(), text, event_log_information);
  if (!restart_on_thread_crash()) return;
  log_error << log_module("thread") << "Rebooting software to recover ... ";
  if (restart_routine_fn restart = restart_routine()) {
    restart(std::string());
  } else {
    log_error << log_module("thread") << "No restart routine is installed; the thread stays stopped.";
  }
}

}  // namespace

thread::thread(std::string name) : thread_base(std::move(name)) {}

thread::~thread() {
  if (called_from_worker()) {
    // Waiting here would wait for ourselves. The run is left to finish on its
    // own; the object must not be used by it afterwards.
    handle_.detach();
    return;
  }
  if (has_handle_) close_run();
}

bool thread::called_from_worker() const {
  return worker_id_.load(std::memory_order_acquire) == std::this_thread::get_id();
}

void thread::thread_entry(thread* self, std::uint32_t* id_out, semaphore* id_ready) {
  self->worker_id_.store(std::this_thread::get_id(), std::memory_order_release);
  const std::string os_name = self->name_.substr(0, os_thread_name_limit);
  ::pthread_setname_np(::pthread_self(), os_name.c_str());
  *id_out = monitoring::current_thread_id();
  id_ready->release();
  // From here on the starter's locals are gone; only `self` is used.
  self->run_loop(self->argument_);
}

void thread::start(void* argument) {
  if (called_from_worker()) {
    ULRA_ASSERT_MSG(false, "thread::start called from its own worker thread");
    return;
  }
  stop();
  argument_ = argument;
  running_ = true;

  std::uint32_t new_id = 0;
  semaphore id_ready(0, 1);
  try {
    handle_ = std::thread(&thread::thread_entry, this, &new_id, &id_ready);
    has_handle_ = true;
  } catch (const std::system_error&) {
    has_handle_ = false;
  }
  if (has_handle_) {
    id_ready.acquire();
    thread_id_ = new_id;
  } else {
    assert_handler(false, "thread_handle_ != 0", ULRA_DETAIL_STRINGIZE(__FILE__), static_cast<std::uint32_t>(__LINE__));
  }
  monitoring::profiler_repository::instance().register_thread(thread_id_, name_);
}

void thread::join() {
  if (called_from_worker()) {
    ULRA_ASSERT_MSG(false, "thread::join called from its own worker thread");
    return;
  }
  if (!has_handle_ || !handle_.joinable()) return;
  handle_.join();
  // A joined thread's id may be handed to a new thread.
  worker_id_.store(std::thread::id(), std::memory_order_release);
}

bool thread::stop() {
  if (called_from_worker()) {
    ULRA_ASSERT_MSG(false, "thread::stop called from its own worker thread");
    return false;
  }
  if (!has_handle_) return false;
  close_run();
  return true;
}

void thread::close_run() {
  completion_.acquire();
  running_ = false;
  // The run has signalled its end; what is left of the thread is its return.
  if (handle_.joinable()) handle_.join();
  has_handle_ = false;
  worker_id_.store(std::thread::id(), std::memory_order_release);
}

int thread::run_loop(void* argument) {
  try {
    log_debug << log_module("thread") << name_ << " started.";
    pre_execute();
    execute(argument);
    log_debug << log_module("thread") << name_ << " finished.";
  } catch (const std::exception& e) {
    report_crash("OSK Software just generated a " + std::string(e.what()) + " exception in thread \"" + name_ +
                     "\"\nThis thread is now stopped",
                 false);
  } catch (...) {
    report_crash(product_label() + " just generated an uncatched exception in thread \"" + name_ +
                     "\"\nThis thread is now stopped",
                 true);
  }
  return completion_.release(1) ? 1 : 0;
}

}  // namespace ulra::threading
