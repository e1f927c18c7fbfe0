#pragma once
// Identity of the calling thread as the profiler and the thread base use it:
// the Linux thread id (what `gettid` returns and what tools such as top and
// gdb show), as an unsigned 32-bit value.

#include <cstdint>

namespace ulra::monitoring {

std::uint32_t current_thread_id() noexcept;

}  // namespace ulra::monitoring
