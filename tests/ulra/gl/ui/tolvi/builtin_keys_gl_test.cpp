// The root's built-in keys that need a GL context: Ctrl+Alt+F4 saves
// screenshots of the front window (with Shift of every window).

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "support/scoped_setting.h"
#include "support/temp_folder.h"
#include "ulra/gl/gl_test_support.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"

namespace ulra::tolvi::test {
namespace {

class labelled_panel : public container {
 public:
  explicit labelled_panel(const std::string& label) : container(label, 1, true, false, false) {
    set_auto_size(false);
    set_size(12, 8);
  }
  std::int32_t get_type() const override { return 9; }
};

class builtin_keys_gl_test : public gl::test::gl_fixture {
 protected:
  void SetUp() override {
    gl_fixture::SetUp();
    tolvi_interface::destroy();
    root()->load_ui_programs();
    root()->resize(64, 64);
    root()->modifier_keys = [this] { return modifiers; };
  }
  void TearDown() override {
    tolvi_interface::destroy();
    gl_fixture::TearDown();
  }
  static tolvi_interface* root() { return tolvi_interface::instance(); }
  key_modifiers_state modifiers;
};

TEST_F(builtin_keys_gl_test, ctrl_alt_f4_saves_the_front_window_and_with_shift_every_window) {
  ulra::test::temp_folder folder;
  ulra::test::scoped_restore back_home(
      [previous = std::filesystem::current_path()] { std::filesystem::current_path(previous); });
  std::filesystem::current_path(folder.path());
  auto* back = new labelled_panel("Back");
  auto* front = new labelled_panel("Front");
  root()->push_container(back);
  root()->push_container(front);
  root()->set_focus(front);

  modifiers = {true, true, false};
  EXPECT_TRUE(root()->on_key(115, 1));
  EXPECT_TRUE(std::filesystem::exists("screenshots/_Front.png"));
  EXPECT_FALSE(std::filesystem::exists("screenshots/_Back.png"));
  EXPECT_TRUE(front->is_visible());  // not taken for Ctrl+F4
  root()->on_key(115, 3);

  modifiers = {true, true, true};
  EXPECT_TRUE(root()->on_key(115, 1));
  EXPECT_TRUE(std::filesystem::exists("screenshots/_Back.png"));
}

}  // namespace
}  // namespace ulra::tolvi::test
