#pragma once
// The profiler repositories' assertion: reports with the condition texts the
// profiler's reports have always carried, whatever the local variable names.
// Private to ulra/monitoring.

#include <cstdint>

#include "ulra/assert.h"

#define ULRA_PROFILER_CHECK(condition, text)                                                  \
  ::ulra::assert_handler(static_cast<bool>(condition), text, ULRA_DETAIL_STRINGIZE(__FILE__), \
                         static_cast<std::uint32_t>(__LINE__))
