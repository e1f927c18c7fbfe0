#include "ulra/monitoring/repository_version.h"

#include "ulra/timing/clock.h"

namespace ulra::monitoring {

void repository_version::reset_statistics() {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  last_reset_ms_ = timing::get_precise_time_ms();
}

std::int64_t repository_version::last_reset_ms() const {
  std::lock_guard<std::recursive_mutex> lock(lock_);
  return last_reset_ms_;
}

}  // namespace ulra::monitoring
