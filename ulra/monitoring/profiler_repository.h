#pragma once
// The process-wide profiler facade.
//
//   auto& profiler = ulra::monitoring::profiler_repository::instance();
//   if (profiler.is_enabled()) { ... }
//   { ulra::monitoring::profile_scope scope("decode", false); ... }
//
// Every call goes to the active repository (first generation by default);
// the network and settings side always belongs to the second generation.
//
// Thread safety: every operation may be called from any thread. The disabled
// path of begin/end is two atomic loads, without lock or allocation.
// Lifetime: `instance` creates the facade on first use; it lives until the
// process ends, so worker threads that end late still find it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "ulra/monitoring/profiler_repository_v1.h"
#include "ulra/monitoring/profiler_repository_v2.h"
#include "ulra/monitoring/repository_version.h"

namespace ulra::monitoring {

class profiler_repository {
 public:
  static profiler_repository& instance();

  // A facade over the given repositories (the process's one is made by
  // `instance`); version 1 starts active.
  profiler_repository(std::shared_ptr<profiler_repository_v2> v2, std::shared_ptr<profiler_repository_v1> v1);
  profiler_repository(const profiler_repository&) = delete;
  profiler_repository& operator=(const profiler_repository&) = delete;

  bool is_enabled() const { return active().is_enabled(); }
  void set_enabled(bool on) { active().set_enabled(on); }

  // Returns the section id (version 2) or 0; 0 without any call while
  // disabled.
  std::uint32_t begin(const std::string& label, bool gpu = false);
  std::uint32_t begin_named(const char* label, bool gpu = false);
  void end(const std::string& label);
  void end_named(const char* label);

  // Names a thread for the views and reports; called by the thread base on
  // every start, whether or not profiling is enabled.
  void register_thread(std::uint32_t thread_id, const std::string& name);

  // Switching: the repository that was active is disabled and unpaused, then
  // the other becomes active. Nothing happens when it already is.
  void use_repository_v1();
  void use_repository_v2();
  bool uses_repository_v2() const;

  repository_version& active() const { return *active_repository_.load(std::memory_order_acquire); }
  profiler_repository_v1& repository_v1() const { return *v1_; }
  profiler_repository_v2& repository_v2() const { return *v2_; }

  // Colour thresholds of the statistics views, in milliseconds.
  double red_threshold() const { return red_threshold_.load(std::memory_order_relaxed); }
  double yellow_threshold() const { return yellow_threshold_.load(std::memory_order_relaxed); }
  void set_red_threshold(double ms) { red_threshold_.store(ms, std::memory_order_relaxed); }
  void set_yellow_threshold(double ms) { yellow_threshold_.store(ms, std::memory_order_relaxed); }

 private:
  void switch_to(repository_version* next);

  std::shared_ptr<profiler_repository_v2> v2_;
  std::shared_ptr<profiler_repository_v1> v1_;
  std::atomic<repository_version*> active_repository_;
  std::atomic<double> red_threshold_{1.0};
  std::atomic<double> yellow_threshold_{0.1};
};

// Brackets a block with begin/end of one section. Not started (and so ends
// nothing) when `condition` is false or profiling is disabled at
// construction.
class profile_scope {
 public:
  profile_scope(std::string label, bool gpu, bool condition = true);
  ~profile_scope();
  profile_scope(const profile_scope&) = delete;
  profile_scope& operator=(const profile_scope&) = delete;

  bool started() const { return started_; }

 private:
  std::string label_;
  bool started_ = false;
};

}  // namespace ulra::monitoring
