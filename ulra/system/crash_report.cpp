#include "ulra/system/crash_report.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "ulra/report_hooks.h"
#include "ulra/threading/crash_policy.h"

namespace ulra::system {
namespace {

// --- async-signal-safe text ------------------------------------------------

// A fixed buffer that text is appended to; what does not fit is cut.
struct text_buffer {
  char data[1024];
  std::size_t size = 0;
  void add(const char* text) {
    while (*text != '\0' && size + 1 < sizeof data) data[size++] = *text++;
    data[size] = '\0';
  }
  void add(const char* text, std::size_t count) {
    for (std::size_t i = 0; i < count && size + 1 < sizeof data; ++i) data[size++] = text[i];
    data[size] = '\0';
  }
  void add_unsigned(unsigned long long value, int min_digits = 1) {
    char digits[24];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0 && n < 24);
    while (n < min_digits && n < 24) digits[n++] = '0';
    while (n > 0) add(&digits[--n], 1);
  }
  void add_signed(long long value) {
    if (value < 0) {
      add("-");
      add_unsigned(static_cast<unsigned long long>(-(value + 1)) + 1);
    } else {
      add_unsigned(static_cast<unsigned long long>(value));
    }
  }
  void add_hex(unsigned long long value) {
    add("0x");
    char digits[16];
    int n = 0;
    do {
      digits[n++] = "0123456789abcdef"[value & 15];
      value >>= 4;
    } while (value != 0);
    while (n > 0) add(&digits[--n], 1);
  }
};

void write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

void write_text(int fd, const text_buffer& text) {
  write_all(fd, text.data, text.size);
}

struct civil_time {
  long long year;
  int month, day, hour, minute, second;
};

// Seconds since the epoch (already shifted to local time) to a calendar
// date, without the time-zone database (not async-signal-safe).
civil_time to_civil(long long seconds) {
  long long days = seconds / 86400;
  long long rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Howard Hinnant's days-to-civil.
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long doe = days - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2 ? 1 : 0),
          month,
          day,
          static_cast<int>(rest / 3600),
          static_cast<int>(rest / 60 % 60),
          static_cast<int>(rest % 60)};
}

void add_file_name(text_buffer& out, const char* label, const civil_time& t) {
  out.add("osk_report_");
  out.add(label);
  out.add("_");
  out.add_unsigned(static_cast<unsigned long long>(t.year));
  out.add("-");
  out.add_unsigned(static_cast<unsigned>(t.month), 2);
  out.add("-");
  out.add_unsigned(static_cast<unsigned>(t.day), 2);
  out.add("_");
  out.add_unsigned(static_cast<unsigned>(t.hour), 2);
  out.add("h");
  out.add_unsigned(static_cast<unsigned>(t.minute), 2);
  out.add("m");
  out.add_unsigned(static_cast<unsigned>(t.second), 2);
  out.add("s.dmp");
}

const char* signal_name(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    case SIGABRT:
      return "SIGABRT";
    default:
      return "signal";
  }
}

// --- the newest log records ---------------------------------------------------

// Slots written by the log hook on any thread and read by the handler. Each
// slot's sequence is odd while it is written; the reader keeps a slot only
// when its sequence is the even value of the record it expects before and
// after the copy. Characters are relaxed atomics, so a writer racing the
// reader (or another writer, after a wrap) is not a data race.
constexpr std::size_t line_bytes = 400;
struct log_slot {
  std::atomic<std::uint64_t> sequence{0};
  std::array<std::atomic<char>, line_bytes> text{};
};
std::array<log_slot, crash_report_log_lines> slots;
std::atomic<std::uint64_t> next_line{0};
std::atomic<report_hooks::log_fn> forward_hook{nullptr};

const char* level_label(int level) {
  switch (level) {
    case 0:
      return "INFO";
    case 1:
      return "WARNING";
    case 2:
      return "ERROR";
    case 3:
      return "DEBUG";
    case 4:
      return "ANDROID";
    case 5:
      return "VERBOSE";
    default:
      return "LEVEL";
  }
}

void keep_line(int level, const std::string& module, const std::string& text) {
  const std::uint64_t index = next_line.fetch_add(1, std::memory_order_relaxed);
  log_slot& slot = slots[index % slots.size()];
  slot.sequence.store(2 * index + 1, std::memory_order_release);
  std::string line = std::string(level_label(level)) + " [" + (module.empty() ? "global" : module) + "] " + text;
  std::size_t n = std::min(line.size(), line_bytes - 1);
  for (std::size_t i = 0; i < n; ++i) slot.text[i].store(line[i], std::memory_order_relaxed);
  slot.text[n].store('\0', std::memory_order_relaxed);
  slot.sequence.store(2 * index + 2, std::memory_order_release);
}

void recording_log_hook(int level, const std::string& module, const std::string& text) {
  keep_line(level, module, text);
  if (report_hooks::log_fn next = forward_hook.load(std::memory_order_acquire)) {
    next(level, module, text);
  } else if (level != log_level_debug) {
    std::fprintf(stderr, "[%s] %d : %s\n", module.empty() ? "global" : module.c_str(), level, text.c_str());
  }
}

void write_log_lines(int fd) {
  const std::uint64_t end = next_line.load(std::memory_order_acquire);
  const std::uint64_t begin = end > slots.size() ? end - slots.size() : 0;
  for (std::uint64_t index = begin; index < end; ++index) {
    const log_slot& slot = slots[index % slots.size()];
    if (slot.sequence.load(std::memory_order_acquire) != 2 * index + 2) continue;
    char line[line_bytes];
    std::size_t n = 0;
    while (n + 1 < line_bytes) {
      const char c = slot.text[n].load(std::memory_order_relaxed);
      if (c == '\0') break;
      line[n++] = c;
    }
    if (slot.sequence.load(std::memory_order_acquire) != 2 * index + 2) continue;
    line[n++] = '\n';
    write_all(fd, line, n);
  }
}

// --- the report ---------------------------------------------------------------

void write_report(int fd, const siginfo_t* info) {
  text_buffer head;
  if (info != nullptr) {
    head.add("Signal: ");
    head.add_signed(info->si_signo);
    head.add(" (");
    head.add(signal_name(info->si_signo));
    head.add(")\nSignal code: ");
    head.add_signed(info->si_code);
    head.add("\nFault address: ");
    head.add_hex(reinterpret_cast<std::uintptr_t>(info->si_addr));
    head.add("\n");
  } else {
    head.add("Report requested (no signal)\n");
  }
  head.add("Process: ");
  head.add_signed(::getpid());
  head.add("\nThread: ");
  head.add_signed(static_cast<long long>(::syscall(SYS_gettid)));
  head.add("\n\nBacktrace:\n");
  write_text(fd, head);
  void* frames[64];
  const int count = ::backtrace(frames, 64);
  ::backtrace_symbols_fd(frames, count, fd);
  const char* log_head = "\nLast log lines:\n";
  write_all(fd, log_head, std::strlen(log_head));
  write_log_lines(fd);
}

std::uint32_t open_failure_code(int error) {
  int code = error;
  if (error == ENOENT || error == ENOTDIR) code = 3;                  // ERROR_PATH_NOT_FOUND
  if (error == EACCES || error == EPERM || error == EROFS) code = 5;  // ERROR_ACCESS_DENIED
  return code == 0 ? 0 : 0x80070000u | (static_cast<std::uint32_t>(code) & 0xFFFFu);
}

// Prepared at installation for the handler.
std::mutex folder_mutex;
std::string dumps_folder;  // guarded by folder_mutex
char handler_prefix[512];  // "<folder>/" or ""
char handler_label[128];
long handler_utc_offset = 0;
std::atomic<bool> handler_running{false};

void crash_handler(int signal, siginfo_t* info, void*) {
  if (!handler_running.exchange(true)) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    text_buffer path;
    path.add(handler_prefix);
    add_file_name(path, handler_label, to_civil(now.tv_sec + handler_utc_offset));
    const int fd = ::open(path.data, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
      write_report(fd, info);
      ::close(fd);
    }
  }
  // The handler was installed with SA_RESETHAND: the default action is back.
  // Raising again ends the process with this signal (a fault would also
  // repeat when the instruction runs again).
  ::raise(signal);
}

}  // namespace

std::string crash_report_file_name(const std::string& product_label, const std::tm& local_time) {
  text_buffer name;
  add_file_name(name, product_label.c_str(),
                {local_time.tm_year + 1900LL, local_time.tm_mon + 1, local_time.tm_mday, local_time.tm_hour,
                 local_time.tm_min, local_time.tm_sec});
  return name.data;
}

void set_dumps_folder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(folder_mutex);
  dumps_folder = folder;
}

std::string get_dumps_folder() {
  std::lock_guard<std::mutex> lock(folder_mutex);
  return dumps_folder;
}

std::uint32_t write_minidump(const std::string& file_name, std::uint32_t, const siginfo_t* info) {
  std::string path = file_name;
  if (path.empty()) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    const std::string folder = get_dumps_folder();
    path = (folder.empty() ? std::string() : folder + "/") + crash_report_file_name(threading::product_label(), local);
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return open_failure_code(errno);
  write_report(fd, info);
  ::close(fd);
  return 0;
}

bool install_crash_handler(const std::string& folder) {
  set_dumps_folder(folder);
  const std::string prefix = folder.empty() ? std::string() : folder + "/";
  std::snprintf(handler_prefix, sizeof handler_prefix, "%s", prefix.c_str());
  std::snprintf(handler_label, sizeof handler_label, "%s", threading::product_label().c_str());
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  handler_utc_offset = local.tm_gmtoff;

  // The first backtrace loads the unwinder (and allocates); do it now, not
  // in the handler.
  void* frame[1];
  ::backtrace(frame, 1);

  // Keep the newest records from now on, passing every record on.
  const report_hooks::log_fn current = report_hooks::log_hook.load(std::memory_order_acquire);
  if (current != &recording_log_hook) {
    forward_hook.store(current, std::memory_order_release);
    report_hooks::log_hook.store(&recording_log_hook, std::memory_order_release);
  }

  // A stack of its own, so an overflow of the thread's stack is reported too
  // (for the installing thread, the main thread).
  static std::array<char, 64 * 1024> alternate_stack;
  stack_t stack{};
  stack.ss_sp = alternate_stack.data();
  stack.ss_size = alternate_stack.size();
  ::sigaltstack(&stack, nullptr);

  struct sigaction action {};
  action.sa_sigaction = &crash_handler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  bool all = true;
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    if (::sigaction(signal, &action, nullptr) != 0) all = false;
  }
  return all;
}

}  // namespace ulra::system
