#include "ulra/gl/gl_profile.h"

#include "ulra/gl/gl_settings.h"

// The sections go to the process-wide profiler facade of the monitoring
// library once it is part of the build; this file is the only place that
// reaches it. Until then no section is recorded.

namespace ulra::gl {

gl_profile_scope::gl_profile_scope(const char* name, gate g, std::int32_t flag) : name_(name) {
  (void)g;
  (void)flag;
}

gl_profile_scope::~gl_profile_scope() {
  (void)started_;
}

}  // namespace ulra::gl
