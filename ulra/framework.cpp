#include "ulra/framework.h"

#include <string>

#include "ulra/log_manager.h"
#include "ulra/log_stream.h"
#include "ulra/report_hooks.h"
#include "ulra/timing/date_time.h"

namespace ulra {

namespace {

void log_through_manager(int level, const std::string& module, const std::string& text) {
  // Dropped records never create the log manager (thread start and end lines
  // of workers are DEBUG records, also those of the log's own writer).
  if (level == log_level_debug) return;
  log_manager::instance()->log(text, level, module, timing::date_time::now(), std::string());
}

// One ERROR record of module "global": "ULRA_ASSERT\n" and the report.
void report_assertion(const char* expression, const char* file, std::uint32_t line, const char* message) {
  std::string report = "File: ";
  report += file ? file : "";
  report += "\nLine: ";
  report += std::to_string(line);
  report += "\nAssertion: ";
  report += expression ? expression : "";
  if (message) {
    report += "\nMsg: ";
    report += message;
  }
  report += '\n';
  level2_log_stream stream;
  stream << "ULRA_ASSERT\n" << report;
  stream.flush();
}

}  // namespace

void install_framework_hooks() {
  report_hooks::log_hook.store(&log_through_manager, std::memory_order_release);
  report_hooks::assert_hook.store(&report_assertion, std::memory_order_release);
}

}  // namespace ulra
