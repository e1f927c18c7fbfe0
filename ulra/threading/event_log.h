#pragma once
// The system event log: entries that must survive even when the program's
// own log is lost (worker-thread crashes, start-up and shut-down notes).
//
// On Linux the entries go to syslog (facility LOG_USER, identity = the event
// source name). The sink is injectable so tests can capture the entries and
// so the platform layer may route them elsewhere.
//
// Thread safety: all functions may be called from any thread.

#include <string>

namespace ulra::threading {

// Entry type of an information event.
inline constexpr int event_log_information = -1;

// (event source name, message, entry type) -> whether the entry was written.
using event_log_sink_fn = bool (*)(const std::string& source, const std::string& message, int type);

// Writes one entry through the installed sink (syslog by default). A sink
// that reports failure is logged as "::ulra::win32::write_to_event_log error
// : cannot write to event log " at ERROR level and false is returned.
bool write_to_event_log(const std::string& source, const std::string& message, int type = event_log_information);

// nullptr restores syslog. Returns the previous sink.
event_log_sink_fn set_event_log_sink(event_log_sink_fn sink) noexcept;

// The default sink. The message is one argument of a fixed format, so
// percent signs and line breaks reach syslog unchanged.
bool syslog_event_log_sink(const std::string& source, const std::string& message, int type);

// The syslog priority of a Windows entry type: 1 error, 2 warning, anything
// else (information, -1, success, audit) informational.
int syslog_priority(int type);

}  // namespace ulra::threading
