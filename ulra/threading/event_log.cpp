#include "ulra/threading/event_log.h"

#include <syslog.h>

#include <atomic>

#include "ulra/log_stream.h"

namespace ulra::threading {
namespace {

std::atomic<event_log_sink_fn> current_sink{nullptr};

}  // namespace

bool syslog_event_log_sink(const std::string& source, const std::string& message, int type) {
  const int priority = syslog_priority(type);
  // No openlog: it would keep a pointer to the identity text. The source
  // name leads the message instead.
  ::syslog(LOG_USER | priority, "%s: %s", source.c_str(), message.c_str());
  return true;
}

int syslog_priority(int type) {
  if (type == 1) return LOG_ERR;
  if (type == 2) return LOG_WARNING;
  return LOG_INFO;
}

bool write_to_event_log(const std::string& source, const std::string& message, int type) {
  event_log_sink_fn sink = current_sink.load(std::memory_order_acquire);
  if (sink == nullptr) sink = &syslog_event_log_sink;
  if (sink(source, message, type)) return true;
  log_error << "::ulra::win32::write_to_event_log error : "
            << "cannot write to event log ";
  return false;
}

event_log_sink_fn set_event_log_sink(event_log_sink_fn sink) noexcept {
  return current_sink.exchange(sink, std::memory_order_acq_rel);
}

}  // namespace ulra::threading
