#pragma once
// Shared fixture of the GL tests: one hidden window with a current context
// per test suite (Mesa llvmpipe under Xvfb), a check that each case leaves
// no GL error behind. Tests capture reports with ulra::test::report_capture.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/report_capture.h"
#include "ulra/gl/gl_context.h"
#include "ulra/gl/gl_tools.h"
#include "ulra/gl/gl_window.h"

namespace ulra::gl {
class texture;
}

namespace ulra::gl::test {

// The texture's level 0 as tightly packed RGBA bytes, read back on the
// current context.
std::vector<unsigned char> texels(texture& t);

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
