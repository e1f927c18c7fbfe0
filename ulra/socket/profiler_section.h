#pragma once
// Brackets a block of socket work with a named profiler section on the
// calling thread (nothing while profiling is disabled).

#include "ulra/monitoring/profiler_repository.h"

namespace ulra::socket {

class profiler_section {
 public:
  explicit profiler_section(const char* label) : label_(label) {
    auto& profiler = ulra::monitoring::profiler_repository::instance();
    if (profiler.is_enabled()) {
      profiler.begin_named(label_);
      started_ = true;
    }
  }
  ~profiler_section() {
    if (started_) ulra::monitoring::profiler_repository::instance().end_named(label_);
  }
  profiler_section(const profiler_section&) = delete;
  profiler_section& operator=(const profiler_section&) = delete;

 private:
  const char* label_;
  bool started_ = false;
};

}  // namespace ulra::socket
