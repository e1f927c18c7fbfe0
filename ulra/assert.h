#pragma once
// The assertion helper: a failed condition is reported as one ERROR record
// and the caller continues. `ULRA_ASSERT` yields the condition so call sites
// can skip the dependent work:
//
//   if (!ULRA_ASSERT(index < size)) return false;

#include <cstdint>

#include "ulra/report_hooks.h"

namespace ulra {

// Returns `condition`. When it is false, files the report through the
// framework's assertion hook (the log manager once the framework is set up).
inline bool assert_handler(bool condition, const char* expression, const char* file, std::uint32_t line,
                           const char* message = nullptr) {
  if (condition) [[likely]]
    return true;
  report_hooks::report_assert(expression, file, line, message);
  return false;
}

}  // namespace ulra

#define ULRA_DETAIL_STRINGIZE2(x) #x
#define ULRA_DETAIL_STRINGIZE(x) ULRA_DETAIL_STRINGIZE2(x)

// The file argument is the stringized file-name literal: the path in double
// quotes, as the reports have always shown it.
#define ULRA_ASSERT(condition)                                                                  \
  ::ulra::assert_handler(static_cast<bool>(condition), #condition, ULRA_DETAIL_STRINGIZE(__FILE__), \
                         static_cast<std::uint32_t>(__LINE__), nullptr)

#define ULRA_ASSERT_MSG(condition, message)                                                     \
  ::ulra::assert_handler(static_cast<bool>(condition), #condition, ULRA_DETAIL_STRINGIZE(__FILE__), \
                         static_cast<std::uint32_t>(__LINE__), (message))
