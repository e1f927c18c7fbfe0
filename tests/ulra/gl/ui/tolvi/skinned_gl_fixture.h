#pragma once
// The fixture of the toolkit's drawing tests: the GL layer's hidden window
// and context, the default skin drawn once per suite into a temporary folder,
// and a fresh toolkit root per test that has loaded it. A test sizes the root
// to its view (`root()->resize`) and sets its colours in its own SetUp.

#include <array>

#include "support/temp_folder.h"
#include "ulra/gl/gl_test_support.h"
#include "ulra/gl/ui/tolvi/skin_generator.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"

namespace ulra::tolvi::test {

class skinned_gl_test : public gl::test::gl_fixture {
 protected:
  static void SetUpTestSuite() {
    gl_fixture::SetUpTestSuite();
    folder_ = new ulra::test::temp_folder("tolvi_skin_");
    ASSERT_TRUE(write_default_skin(folder_->path().string()).ok());
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
    gl_fixture::TearDownTestSuite();
  }
  void SetUp() override {
    gl_fixture::SetUp();
    tolvi_interface::destroy();
    root()->set_skin_folder(folder_->path().string());
  }
  void TearDown() override {
    tolvi_interface::destroy();
    gl_fixture::TearDown();
  }
  static tolvi_interface* root() { return tolvi_interface::instance(); }
  // A pixel of a read-back picture, counted from the top like the UI.
  static std::array<int, 4> pixel(const gl::test::rgba_image& shot, int x, int y) {
    return shot.at(x, shot.height - 1 - y);
  }

  static inline ulra::test::temp_folder* folder_ = nullptr;
};

}  // namespace ulra::tolvi::test
