#pragma once
// The base of every worker thread.
//
// A worker derives from `ulra::threading::thread`, defines `pre_execute` and
// `execute`, and keeps its own keep-running flag under its own mutex:
//
//   class reader : public ulra::threading::thread {
//    public:
//     reader() : thread("media reader") {}
//     ~reader() override { request_stop(); stop(); }  // stop before members go
//     void launch() { { std::lock_guard l(mutex_); keep_running_ = true; } start(); }
//     void request_stop() { std::lock_guard l(mutex_); keep_running_ = false; }
//    private:
//     void pre_execute() override {}
//     void execute(void*) override { while (keep_running()) { ... } }
//   };
//
// Raise the keep-running flag before `start`, not in `pre_execute`: the new
// thread reaches `pre_execute` at some later moment, and raising the flag
// there would undo a stop requested right after `start`, leaving `stop`
// waiting for ever.
//
// Contracts:
// - `start`, `stop`, `join` and the destructor belong to the owner (normally
//   one thread) and must not be called from the worker itself; doing so is
//   reported through ULRA_ASSERT and does nothing instead of deadlocking.
// - `stop` does not ask the body to end: clear the worker's keep-running flag
//   first, then call `stop`, which waits without a time-out for the end of the
//   run. Every run signals its end exactly once (also when the body throws).
// - A derived class whose body uses its own members must stop the thread in
//   its own destructor: the base destructor also waits, but by then the
//   derived part is already gone.
// - An exception escaping `pre_execute` or `execute` is logged as an ERROR
//   under the module "thread" (a non-standard one also goes to the system
//   log), the run ends, and, when the crash policy asks for it, the program
//   is restarted (see crash_policy.h).
// - The OS thread name is the first 15 characters of the name (the Linux
//   limit); the name itself, in the log lines and the profiler registration,
//   keeps its full text.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>

#include "ulra/threading/semaphore.h"

namespace ulra::threading {

class thread_base {
 public:
  explicit thread_base(std::string name) : name_(std::move(name)) {}
  virtual ~thread_base() = default;
  thread_base(const thread_base&) = delete;
  thread_base& operator=(const thread_base&) = delete;

  virtual void start(void* argument = nullptr) = 0;
  virtual void join() = 0;
  virtual bool stop() = 0;
  virtual void pre_execute() = 0;
  virtual void execute(void* argument) = 0;
  virtual int run_loop(void* argument) = 0;

  // OS thread id (Linux tid) of the last started run; 0 before the first.
  std::uint32_t get_thread_id() const { return thread_id_; }
  const std::string& get_name() const { return name_; }
  void* get_argument() const { return argument_; }

 protected:
  std::uint32_t thread_id_ = 0;
  std::string name_;
  void* argument_ = nullptr;
};

class thread : public thread_base {
 public:
  // Semaphore limits of the completion semaphore.
  static constexpr std::int32_t completion_initial_count = 0;
  static constexpr std::int32_t completion_maximum_count = 1024;

  explicit thread(std::string name);
  // Waits for a started run to end, like `stop`.
  ~thread() override;

  // Waits for and closes a previous run, then starts a new thread that runs
  // `run_loop(argument)`. Registers the thread with the profiler on every
  // start. When the thread cannot be created, reports "thread_handle_ != 0"
  // and leaves the object running-flagged without a thread.
  void start(void* argument = nullptr) override;
  // Waits for the thread to terminate; the run stays open for `stop`.
  void join() override;
  // False at once when no thread was started; otherwise waits for the end of
  // the run, clears the running flag, closes the thread and returns true.
  bool stop() override;
  // The thread's main routine: " started." log line, `pre_execute`,
  // `execute`, " finished." log line, all inside one exception guard; then
  // releases the completion semaphore and returns the result of the release
  // (1 when it succeeded).
  int run_loop(void* argument) override;

  // Set by `start`, cleared by `stop`; says nothing about whether the body is
  // still running.
  bool is_running() const { return running_; }
  // Whether a run was started and not yet closed by `stop`.
  bool has_handle() const { return has_handle_; }

 private:
  static void thread_entry(thread* self, std::uint32_t* id_out, semaphore* id_ready);
  void close_run();
  bool called_from_worker() const;

  bool running_ = false;
  bool has_handle_ = false;
  std::thread handle_;
  // Set by the worker itself first thing, so it can recognise calls made
  // from inside its own run without reading the owner's fields.
  std::atomic<std::thread::id> worker_id_{};
  semaphore completion_{completion_initial_count, completion_maximum_count};
};

}  // namespace ulra::threading
