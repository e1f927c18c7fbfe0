#include "ulra/monitoring/profiler_repository.h"

#include <utility>

namespace ulra::monitoring {

profiler_repository& profiler_repository::instance() {
  // Never destroyed: threads may still close sections during process exit.
  static profiler_repository* const facade =
      new profiler_repository(std::make_shared<profiler_repository_v2>(), std::make_shared<profiler_repository_v1>());
  return *facade;
}

profiler_repository::profiler_repository(std::shared_ptr<profiler_repository_v2> v2,
                                         std::shared_ptr<profiler_repository_v1> v1)
    : v2_(std::move(v2)), v1_(std::move(v1)), active_repository_(v1_.get()) {}

std::uint32_t profiler_repository::begin(const std::string& label, bool gpu) {
  repository_version& repository = active();
  if (!repository.is_enabled()) return 0;
  return repository.begin(label, gpu);
}

std::uint32_t profiler_repository::begin_named(const char* label, bool gpu) {
  repository_version& repository = active();
  if (!repository.is_enabled()) return 0;
  return repository.begin(std::string(label), gpu);
}

void profiler_repository::end(const std::string& label) {
  repository_version& repository = active();
  if (!repository.is_enabled()) return;
  repository.end(label);
}

void profiler_repository::end_named(const char* label) {
  repository_version& repository = active();
  if (!repository.is_enabled()) return;
  repository.end(std::string(label));
}

void profiler_repository::register_thread(std::uint32_t thread_id, const std::string& name) {
  // Both repositories learn the name, so threads started before a switch of
  // repository keep their names in the views.
  active().set_thread_name(thread_id, name);
  repository_version* other = uses_repository_v2() ? static_cast<repository_version*>(v1_.get()) : v2_.get();
  other->set_thread_name(thread_id, name);
}

void profiler_repository::switch_to(repository_version* next) {
  repository_version* previous = active_repository_.load(std::memory_order_acquire);
  if (previous == next) return;
  previous->set_enabled(false);
  previous->set_paused(false);
  active_repository_.exchange(next, std::memory_order_acq_rel);
}

void profiler_repository::use_repository_v1() {
  switch_to(v1_.get());
}
void profiler_repository::use_repository_v2() {
  switch_to(v2_.get());
}

bool profiler_repository::uses_repository_v2() const {
  return active_repository_.load(std::memory_order_acquire) == v2_.get();
}

profile_scope::profile_scope(std::string label, bool gpu, bool condition) {
  if (!condition) return;
  profiler_repository& profiler = profiler_repository::instance();
  if (!profiler.is_enabled()) return;
  label_ = std::move(label);
  started_ = true;
  profiler.begin(label_, gpu);
}

profile_scope::~profile_scope() {
  if (started_) profiler_repository::instance().end(label_);
}

}  // namespace ulra::monitoring
