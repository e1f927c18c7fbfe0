#pragma once
// Brackets a block of socket work with a named profiler section on the
// calling thread (nothing while profiling is disabled).

#if __has_include("ulra/monitoring/profiler.h")
#include "ulra/monitoring/profiler.h"
#define ULRA_SOCKET_HAS_PROFILER 1
#endif

namespace ulra::socket {

class profiler_section {
 public:
  explicit profiler_section(const char* label) : label_(label) {
#ifdef ULRA_SOCKET_HAS_PROFILER
    ulra::monitoring::profiler::instance()->begin_named(label_, 0);
#endif
  }
  ~profiler_section() {
#ifdef ULRA_SOCKET_HAS_PROFILER
    ulra::monitoring::profiler::instance()->end_named(label_);
#endif
  }
  profiler_section(const profiler_section&) = delete;
  profiler_section& operator=(const profiler_section&) = delete;

 private:
  [[maybe_unused]] const char* label_;
};

}  // namespace ulra::socket
