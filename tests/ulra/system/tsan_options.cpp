// ThreadSanitizer settings of the system test binary, read by the sanitizer
// at start-up (only TSan builds call these functions).

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

// The mutex of a shared-memory region lives in shared memory and may be
// locked by another process: a holder that died leaves it locked, and the
// next holder in this process takes it over (EOWNERDEAD) and unlocks it. The
// sanitizer sees only this process and takes that unlock for the unlock of a
// mutex nobody here locked.
extern "C" const char* __tsan_default_suppressions() {
  return "mutex:ulra::system::shared_memory_file::view::~view\n";
}

// Helper processes of the process tests (this binary started again with
// "--ulra-helper") end the way the program ends when it quits or restarts:
// at once, with worker threads (the log writer) finished but not joined.
// Only there are such threads not reported.
// The sanitizer is not set up yet when it asks: raw system calls only, no
// intercepted library functions.
extern "C" __attribute__((no_sanitize_thread)) const char* __tsan_default_options() {
  static char arguments[4096];
  const long fd = ::syscall(SYS_openat, AT_FDCWD, "/proc/self/cmdline", O_RDONLY);
  if (fd < 0) return "";
  const long size = ::syscall(SYS_read, fd, arguments, sizeof arguments);
  ::syscall(SYS_close, fd);
  static const char helper[] = "--ulra-helper";
  const long length = sizeof helper;  // with the NUL that ends the argument
  for (long at = 0; at + length <= size; ++at) {
    long i = 0;
    while (i < length && arguments[at + i] == helper[i]) ++i;
    if (i == length) return "report_thread_leaks=0";
  }
  return "";
}
