#include "ulra/monitoring/thread_id.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace ulra::monitoring {

std::uint32_t current_thread_id() noexcept {
  // Cached per thread: the id never changes during a thread's life.
  thread_local const std::uint32_t id = static_cast<std::uint32_t>(::syscall(SYS_gettid));
  return id;
}

}  // namespace ulra::monitoring
