#include "support/log_capture.h"

namespace ulra::test {

log_capture::log_capture() : first_(log_manager::instance()->next_sequence_number()) {}

std::vector<log_record> log_capture::records() const {
  return log_manager::instance()->get_messages_since("", 1u << log_level_all, static_cast<std::int64_t>(first_));
}

std::vector<std::string> log_capture::messages() const {
  std::vector<std::string> out;
  for (const auto& r : records()) out.push_back(r.message);
  return out;
}

void log_capture::reset() { first_ = log_manager::instance()->next_sequence_number(); }

std::string assert_report(const std::string& expression, const std::string& file, std::uint32_t line,
                          const char* message) {
  std::string text = "ULRA_ASSERT\nFile: \"" + file + "\"\nLine: " + std::to_string(line) + "\nAssertion: " + expression;
  if (message) text += std::string("\nMsg: ") + message;
  return text + "\n";
}

}  // namespace ulra::test
