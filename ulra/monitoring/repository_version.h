#pragma once
// A profiler repository: turns the begin/end calls that reach the profiler
// facade into a nesting of named sections per thread, and keeps the names of
// the registered threads.
//
// Two versions exist (profiler_repository_v1.h, profiler_repository_v2.h);
// the facade (profiler_repository.h) forwards every call to the active one.
//
// Thread safety: every operation may be called from any thread. `enabled`
// and `paused` are atomics read without the lock; everything else is guarded
// by the repository's recursive mutex. Each thread only moves its own
// current section.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace ulra::monitoring {

class repository_version {
 public:
  repository_version() = default;
  virtual ~repository_version() = default;
  repository_version(const repository_version&) = delete;
  repository_version& operator=(const repository_version&) = delete;

  virtual void set_enabled(bool on) { enabled_.store(on, std::memory_order_release); }
  virtual void set_node_active(std::uint32_t /*thread_id*/, std::uint32_t /*section_id*/, bool /*on*/) {}
  virtual void set_paused(bool on) { paused_.store(on, std::memory_order_release); }
  // Re-enters a known section of the calling thread by id.
  virtual bool begin_by_id(std::uint32_t section_id) = 0;
  // Opens the section `label` below the calling thread's current one; returns
  // its id (0 where the version has no ids or nothing was opened).
  virtual std::uint32_t begin(const std::string& label, bool gpu) = 0;
  virtual void end_by_id(std::uint32_t section_id) = 0;
  // Closes the calling thread's current section when its label matches;
  // otherwise nothing.
  virtual void end(const std::string& label) = 0;
  // Starts a new statistics window.
  virtual void reset_statistics();
  virtual void set_thread_name(std::uint32_t thread_id, const std::string& name) = 0;

  // Empty when the thread was never named.
  virtual std::string get_thread_name(std::uint32_t thread_id) const = 0;
  // Label of the given thread's current (innermost open) section; empty when
  // none is open.
  virtual std::string current_section(std::uint32_t thread_id) const = 0;

  bool is_enabled() const { return enabled_.load(std::memory_order_acquire); }
  bool is_paused() const { return paused_.load(std::memory_order_acquire); }
  std::int64_t last_reset_ms() const;
  std::int32_t view_id() const { return view_id_; }

 protected:
  mutable std::recursive_mutex lock_;
  std::int32_t view_id_ = 0;
  std::atomic<bool> enabled_{false};
  std::atomic<bool> paused_{false};
  std::int64_t last_reset_ms_ = 0;  // guarded by lock_
};

}  // namespace ulra::monitoring
