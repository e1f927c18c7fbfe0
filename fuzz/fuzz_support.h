#pragma once
// Shared set-up of the fuzz targets: reports of bad input are expected by
// the thousands, so assertion reports and log records are dropped instead of
// reaching the log manager (which would also start its writer thread).
// Every target includes this header once, which gives it libFuzzer's
// initialisation hook.

#include <cstdint>
#include <string>

#include "ulra/report_hooks.h"

namespace ulra::fuzz {

inline void silence_reports() {
  ulra::report_hooks::assert_hook.store([](const char*, const char*, std::uint32_t, const char*) {});
  ulra::report_hooks::log_hook.store([](int, const std::string&, const std::string&) {});
}

}  // namespace ulra::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ulra::fuzz::silence_reports();
  return 0;
}
