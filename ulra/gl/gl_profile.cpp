#include "ulra/gl/gl_profile.h"

#include "ulra/gl/gl_settings.h"
#include "ulra/monitoring/profiler_repository.h"

namespace ulra::gl {

gl_profile_scope::gl_profile_scope(const char* name, gate g, std::int32_t flag) : name_(name) {
  auto& profiler = monitoring::profiler_repository::instance();
  if (!profiler.is_enabled()) return;
  if (g == guarded && !settings::gl_profilers()) return;
  // The flag marks sections whose figures include GPU work.
  profiler.begin_named(name_, flag != 0);
  started_ = true;
}

gl_profile_scope::~gl_profile_scope() {
  if (started_) monitoring::profiler_repository::instance().end_named(name_);
}

}  // namespace ulra::gl
