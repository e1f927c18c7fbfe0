#pragma once
// Crash reports: what the program knew when it died, in a text file beside
// the other reports.
//
// `install_crash_handler` catches SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT.
// The handler writes one report into the dumps folder, named
// "osk_report_<product> <version>_YYYY-MM-DD_HHhMMmSSs.dmp" (local time),
// holding the signal and its fault address, the crashing thread's backtrace
// (backtrace_symbols_fd: one frame per line, the binary, symbol and offset)
// and the newest log records; then the signal's default action ends the
// process (a core file where the system keeps them). The handler uses only
// async-signal-safe calls: everything it needs (folder, label, time-zone
// offset) is prepared at installation, and the log records come from a ring
// of fixed slots that the log hook fills as records are filed.
//
// `write_minidump` writes the same report on request (no signal) from normal
// code, as the settings command asks for one.
//
// Thread safety: `install_crash_handler` is called on the main thread at
// start-up, after `ulra::install_framework_hooks` (it wraps the log hook
// that is installed then). `write_minidump` may run on any thread.

#include <csignal>
#include <cstdint>
#include <ctime>
#include <string>

namespace ulra::system {

// Lines of the newest log records a report carries.
inline constexpr int crash_report_log_lines = 32;

// "osk_report_" + label + "_" + "2025-07-10_09h05m03s" + ".dmp".
std::string crash_report_file_name(const std::string& product_label, const std::tm& local_time);

// The folder of automatically named reports (empty: the current folder).
void set_dumps_folder(const std::string& folder);
std::string get_dumps_folder();

// Writes a report to `file_name` (empty: an automatic name in the dumps
// folder, from the current local time and the product label of the thread
// crash policy). `info` names the signal when there is one. `dump_type` is
// kept for callers that pass Windows dump flags; every report is the same.
// Returns 0, or 0x80070000 with the Windows error number of the failure to
// create the file (0x80070003 for a missing folder, 0x80070005 for no
// rights). Never throws, never logs.
std::uint32_t write_minidump(const std::string& file_name, std::uint32_t dump_type = 0,
                             const siginfo_t* info = nullptr);

// Installs the handler for the five signals (alternate signal stack
// included, so a stack overflow is still reported) and starts keeping the
// newest log records. `dumps_folder` as `set_dumps_folder`. True when all
// five handlers were installed.
bool install_crash_handler(const std::string& dumps_folder);

}  // namespace ulra::system

namespace ulra::win32 {
using ulra::system::write_minidump;
}  // namespace ulra::win32
