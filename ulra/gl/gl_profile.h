#pragma once
// Profiler sections of the GL layer. A `guarded` section opens only when the
// profiler records and the toggle "GL Profilers" is on; a `named` section
// whenever the profiler records. The section closes when the scope ends.

#include <cstdint>

namespace ulra::gl {

class gl_profile_scope {
 public:
  enum gate { guarded, named };
  gl_profile_scope(const char* name, gate g = guarded, std::int32_t flag = 1);
  ~gl_profile_scope();
  gl_profile_scope(const gl_profile_scope&) = delete;
  gl_profile_scope& operator=(const gl_profile_scope&) = delete;

 private:
  const char* name_;
  bool started_ = false;
};

}  // namespace ulra::gl
