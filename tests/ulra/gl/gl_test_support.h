#pragma once
// Shared fixture of the GL tests: one hidden window with a current context
// per test suite (Mesa llvmpipe under Xvfb), a check that each case leaves
// no GL error behind, and a capture of the log and assertion reports.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ulra/gl/gl_context.h"
#include "ulra/gl/gl_tools.h"
#include "ulra/gl/gl_window.h"
#include "ulra/report_hooks.h"

namespace ulra::gl::test {

struct captured_record {
  int level;
  std::string module;
  std::string text;
};

// Captures every log record and assertion report while it lives (all
// threads), then restores the previous hooks.
class log_capture {
 public:
  log_capture();
  ~log_capture();
  std::vector<captured_record> records() const;
  bool contains(const std::string& text) const;
  int count(const std::string& text) const;
  void clear();

 private:
  ulra::report_hooks::log_fn previous_log_;
  ulra::report_hooks::assert_fn previous_assert_;
};

class gl_fixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  static gl_window* window() { return window_; }
  static gl_context& context() { return window_->get_context(); }

  static inline gl_window* window_ = nullptr;
};

}  // namespace ulra::gl::test
