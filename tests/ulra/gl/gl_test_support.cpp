#include "gl_test_support.h"

#include "ulra/gl/tex_manager.h"

namespace ulra::gl::test {
namespace {
std::mutex g_mutex;
std::vector<captured_record> g_records;

void capture_log(int level, const std::string& module, const std::string& text) {
  std::lock_guard lock(g_mutex);
  g_records.push_back({level, module, text});
}
void capture_assert(const char* expression, const char* file, std::uint32_t line, const char* message) {
  std::string text =
      std::string("ULRA_ASSERT\nFile: ") + file + "\nLine: " + std::to_string(line) + "\nAssertion: " + expression;
  if (message) text += std::string("\nMsg: ") + message;
  std::lock_guard lock(g_mutex);
  g_records.push_back({2, "", text + "\n"});
}
}  // namespace

log_capture::log_capture()
    : previous_log_(ulra::report_hooks::log_hook.exchange(&capture_log)),
      previous_assert_(ulra::report_hooks::assert_hook.exchange(&capture_assert)) {
  clear();
}
log_capture::~log_capture() {
  ulra::report_hooks::log_hook.store(previous_log_);
  ulra::report_hooks::assert_hook.store(previous_assert_);
}
std::vector<captured_record> log_capture::records() const {
  std::lock_guard lock(g_mutex);
  return g_records;
}
bool log_capture::contains(const std::string& text) const {
  return count(text) > 0;
}
int log_capture::count(const std::string& text) const {
  std::lock_guard lock(g_mutex);
  int n = 0;
  for (auto& r : g_records)
    if (r.text.find(text) != std::string::npos) ++n;
  return n;
}
void log_capture::clear() {
  std::lock_guard lock(g_mutex);
  g_records.clear();
}

void gl_fixture::SetUpTestSuite() {
  window_ = new gl_window("ulra gl test", 0, 0, 64, 64, window_style_popup, false);
  window_->create_context(false, 0, true);
}

void gl_fixture::TearDownTestSuite() {
  // The next suite's window may start a new share group, where names pooled
  // by the texture manager would not exist: give them back while this
  // suite's context is current.
  if (window_ && window_->get_context().make_current() && tex_manager::exists()) {
    tex_manager::instance()->clear_pools();
    tex_manager::instance()->collect();
  }
  delete window_;
  window_ = nullptr;
}

void gl_fixture::SetUp() {
  ASSERT_NE(window_, nullptr);
  ASSERT_NE(context().get_render_context(), nullptr) << "no GL context (is an X server with GLX running?)";
  if (gl_context::get_current_context() != &context()) {
    ASSERT_TRUE(context().make_current());
  }
  while (glGetError() != GL_NO_ERROR) {
  }
}

void gl_fixture::TearDown() {
  std::string errors;
  EXPECT_FALSE(append_gl_errors(errors)) << errors;
}

}  // namespace ulra::gl::test
