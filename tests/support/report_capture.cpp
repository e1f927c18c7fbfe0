#include "support/report_capture.h"

#include <mutex>

namespace ulra::test {
namespace {

// Guards `g_current` and the lists of every capture. The hooks are plain
// function pointers, so the innermost capture is found through `g_current`.
std::mutex g_mutex;
report_capture* g_current = nullptr;

}  // namespace

std::string captured_assert::summary() const {
  return has_message ? expression + " | " + message : expression;
}

std::string captured_assert::report_text() const {
  std::string text = "ULRA_ASSERT\nFile: " + file + "\nLine: " + std::to_string(line) + "\nAssertion: " + expression;
  if (has_message) text += "\nMsg: " + message;
  return text + "\n";
}

// The capture becomes current before its hooks are installed and stops being
// current only after the previous hooks are back: whenever a hook of ours is
// installed, some capture is current.
report_capture::report_capture() {
  std::lock_guard lock(g_mutex);
  outer_ = g_current;
  g_current = this;
  previous_log_ = report_hooks::log_hook.exchange(&on_log, std::memory_order_acq_rel);
  previous_assert_ = report_hooks::assert_hook.exchange(&on_assert, std::memory_order_acq_rel);
}

report_capture::~report_capture() {
  report_hooks::log_hook.store(previous_log_, std::memory_order_release);
  report_hooks::assert_hook.store(previous_assert_, std::memory_order_release);
  std::lock_guard lock(g_mutex);
  g_current = outer_;
}

void report_capture::on_log(int level, const std::string& module, const std::string& text) {
  {
    std::lock_guard lock(g_mutex);
    if (g_current) {
      g_current->records_.push_back({level, module, text});
      return;
    }
  }
  // Fetched our hook just as the last capture ended: deliver it as if no
  // capture had been there.
  report_hooks::log(level, module, text);
}

void report_capture::on_assert(const char* expression, const char* file, std::uint32_t line, const char* message) {
  {
    std::lock_guard lock(g_mutex);
    if (g_current) {
      g_current->asserts_.push_back(
          {expression ? expression : "", file ? file : "", line, message ? message : "", message != nullptr});
      return;
    }
  }
  report_hooks::report_assert(expression, file, line, message);
}

std::vector<captured_record> report_capture::records() const {
  std::lock_guard lock(g_mutex);
  return records_;
}

std::vector<captured_record> report_capture::records(const std::string& module) const {
  std::vector<captured_record> out;
  for (auto& r : records())
    if (r.module == module) out.push_back(std::move(r));
  return out;
}

int report_capture::count(const std::string& part) const {
  int n = 0;
  for (const auto& r : records())
    if (r.text.find(part) != std::string::npos) ++n;
  return n;
}

std::vector<captured_assert> report_capture::asserts() const {
  std::lock_guard lock(g_mutex);
  return asserts_;
}

std::vector<std::string> report_capture::expressions() const {
  std::vector<std::string> out;
  for (const auto& a : asserts()) out.push_back(a.expression);
  return out;
}

std::vector<std::string> report_capture::messages() const {
  std::vector<std::string> out;
  for (const auto& a : asserts()) out.push_back(a.message);
  return out;
}

std::vector<std::string> report_capture::summaries() const {
  std::vector<std::string> out;
  for (const auto& a : asserts()) out.push_back(a.summary());
  return out;
}

bool report_capture::contains(const std::string& part) const {
  if (count(part) > 0) return true;
  for (const auto& a : asserts())
    if (a.report_text().find(part) != std::string::npos) return true;
  return false;
}

void report_capture::clear() {
  std::lock_guard lock(g_mutex);
  records_.clear();
  asserts_.clear();
}

}  // namespace ulra::test
