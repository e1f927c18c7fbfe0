#pragma once
// Process-wide report hooks.
//
// The lowest libraries (timing, monitoring, threading) sit below the log
// manager in the link order, so they cannot call it directly. They report
// through these hooks instead; `ulra::install_framework_hooks` (framework
// core) points them at the log manager and the assertion helper. Until then a
// report goes to standard error, so nothing is lost during early start-up.
//
// Thread safety: the hooks are atomics, read on every report.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

namespace ulra {

// The log's levels, in the numbers that records and saved settings carry.
enum log_level : int {
  log_level_info = 0,
  log_level_warning = 1,
  log_level_error = 2,
  log_level_debug = 3,
  log_level_android = 4,
  log_level_verbose = 5,
  log_level_all = 6,
};

}  // namespace ulra

namespace ulra::report_hooks {

// (level, module, text): files one log record with the current local time and
// an empty server name. `module` may be empty (the record goes to "global").
using log_fn = void (*)(int level, const std::string& module, const std::string& text);

// (expression, file, line, message or null): files one assertion report.
using assert_fn = void (*)(const char* expression, const char* file, std::uint32_t line, const char* message);

inline std::atomic<log_fn> log_hook{nullptr};
inline std::atomic<assert_fn> assert_hook{nullptr};

inline void log(int level, const std::string& module, const std::string& text) {
  if (auto fn = log_hook.load(std::memory_order_acquire)) {
    fn(level, module, text);
    return;
  }
  if (level == log_level_debug) return;  // DEBUG records are always discarded
  std::fprintf(stderr, "[%s] %d : %s\n", module.empty() ? "global" : module.c_str(), level, text.c_str());
}

inline void report_assert(const char* expression, const char* file, std::uint32_t line, const char* message) {
  if (auto fn = assert_hook.load(std::memory_order_acquire)) {
    fn(expression, file, line, message);
    return;
  }
  std::fprintf(stderr, "ULRA_ASSERT\nFile: %s\nLine: %u\nAssertion: %s%s%s\n", file, static_cast<unsigned>(line),
               expression, message ? "\nMsg: " : "", message ? message : "");
}

}  // namespace ulra::report_hooks
