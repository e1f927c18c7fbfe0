// Pointer, cursor, keyboard and desktop tools against the X server the test
// binary runs under (a private Xvfb in CI).

#include "ulra/system/system_tools.h"

#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool, Status) that clash with it.
#include <X11/Xlib.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "bmp_fixture.h"
#include "support/report_capture.h"
#include "support/scoped_setting.h"
#include "support/temp_folder.h"
#include "support/wait.h"
#include "ulra/directory_manager.h"
#include "ulra/system/desktop.h"

namespace ulra::system {
namespace {

constexpr std::uint16_t vk_shift = 0x10;
constexpr std::uint16_t vk_control = 0x11;

class system_tools_test : public ::testing::Test {
 protected:
  void SetUp() override {
    tools_ = system_tools::instance();
    display_ = static_cast<Display*>(tools_->display());
    if (display_ == nullptr) GTEST_SKIP() << "no X display";
  }
  void TearDown() override {
    if (display_ != nullptr) set_modifier_keys(false, false, false);
  }

  // A mapped window at (x, y) that reports button events.
  Window make_window(int x, int y) {
    XSetWindowAttributes attributes{};
    attributes.event_mask = ButtonPressMask | ButtonReleaseMask;
    attributes.override_redirect = True;
    const Window window = XCreateWindow(display_, DefaultRootWindow(display_), x, y, 200, 100, 0, CopyFromParent,
                                        InputOutput, CopyFromParent, CWEventMask | CWOverrideRedirect, &attributes);
    XMapRaised(display_, window);
    XSync(display_, False);
    return window;
  }

  system_tools* tools_ = nullptr;
  Display* display_ = nullptr;
};

TEST_F(system_tools_test, the_pointer_moves_where_it_is_told) {
  ASSERT_TRUE(tools_->set_cursor_position(123, 456));
  std::int32_t x = 0, y = 0;
  tools_->get_cursor_position(x, y);
  EXPECT_EQ(x, 123);
  EXPECT_EQ(y, 456);

  const Window window = make_window(50, 60);
  tools_->set_cursor_position_in_window(10, 20, window);
  tools_->get_cursor_position(x, y);
  EXPECT_EQ(x, 60);
  EXPECT_EQ(y, 80);
  XDestroyWindow(display_, window);
  XSync(display_, False);
}

TEST_F(system_tools_test, a_click_is_a_press_and_a_release_where_the_pointer_is) {
  const Window window = make_window(300, 300);
  tools_->set_cursor_position(350, 320);
  tools_->send_mouse_click(2);
  XEvent press{}, release{};
  int got = 0;
  test::wait_until(
      [&] {
        while (got < 2 && XPending(display_) > 0) XNextEvent(display_, got++ == 0 ? &press : &release);
        return got == 2;
      },
      std::chrono::seconds(5));
  ASSERT_EQ(got, 2);
  EXPECT_EQ(press.type, ButtonPress);
  EXPECT_EQ(press.xbutton.button, 3u);  // right
  EXPECT_EQ(press.xbutton.x, 50);
  EXPECT_EQ(release.type, ButtonRelease);

  test::report_capture capture;
  tools_->send_mouse_click(7);
  EXPECT_EQ(capture.count("no button 7"), 1);
  XDestroyWindow(display_, window);
  XSync(display_, False);
}

TEST_F(system_tools_test, modifier_keys_are_set_read_and_sent) {
  ASSERT_TRUE(set_modifier_keys(false, true, false));
  EXPECT_EQ(get_modifier_keys(), (key_modifiers_state{false, false, true}));
  ASSERT_TRUE(set_modifier_keys(true, false, true));
  EXPECT_EQ(get_modifier_keys(), (key_modifiers_state{true, true, false}));
  ASSERT_TRUE(set_modifier_keys(false, false, false));
  EXPECT_EQ(get_modifier_keys(), key_modifiers_state{});

  EXPECT_EQ(send_key_event(vk_control, 2), 1u);  // kind 2 presses
  EXPECT_TRUE(get_modifier_keys().ctrl);
  EXPECT_EQ(send_key_event(vk_control, 3), 1u);  // kind 3 releases
  EXPECT_FALSE(get_modifier_keys().ctrl);
  EXPECT_EQ(send_key_event(vk_shift, 0), 1u);
  EXPECT_TRUE(get_modifier_keys().shift);
  EXPECT_EQ(send_key_event(0xFF, 0), 0u);  // no key symbol
}

TEST_F(system_tools_test, hiding_and_showing_keep_the_display_counter) {
  EXPECT_EQ(tools_->cursor_display_counter(), 0);
  tools_->hide_cursor();
  tools_->hide_cursor();
  tools_->hide_cursor();
  EXPECT_EQ(tools_->cursor_display_counter(), -1);
  tools_->show_cursor();
  EXPECT_EQ(tools_->cursor_display_counter(), 0);
}

TEST_F(system_tools_test, cursors) {
  tools_->set_cursor(32513);
  const unsigned long text_beam = tools_->set_cursor(32512);
  EXPECT_NE(text_beam, 0u);
  EXPECT_EQ(tools_->set_cursor(32513), tools_->set_cursor(32512));  // made once, kept

  // The program's own cursors are its resources.
  test::temp_folder assets;
  std::filesystem::create_directories(assets / "resources");
  write_bmp((assets / "resources" / "147.bmp").string(), 16, 16, 255, 255, 255);
  const std::string previous = directory_manager::instance()->get_path(13);
  test::scoped_restore put_back([previous] { directory_manager::instance()->set_path(13, previous); });
  directory_manager::instance()->set_path(13, assets.path().string() + "/");
  test::report_capture capture;
  tools_->set_cursor(147);
  EXPECT_NE(tools_->set_cursor(32512), 0u);
  EXPECT_TRUE(capture.records().empty());
  tools_->set_cursor(32647);  // no such resource: the arrow
  tools_->set_cursor(32647);
  EXPECT_EQ(capture.count("the program's cursor 32647 is not available here"), 1);
}

TEST_F(system_tools_test, desktop) {
  EXPECT_FALSE(is_composition_enabled());  // Xvfb runs no compositor
  EXPECT_EQ(set_aero_state(256), 0);
  EXPECT_TRUE(set_desktop_color(0, 0, 0));
  hide_taskbar();
  hide_taskbar();
  show_taskbar();
}

TEST(virtual_keys_test, keys_map_to_key_symbols) {
  EXPECT_EQ(virtual_key_to_keysym('A'), 0x61u);  // XK_a
  EXPECT_EQ(virtual_key_to_keysym('7'), 0x37u);
  EXPECT_EQ(virtual_key_to_keysym(0x70), 0xFFBEu);  // F1
  EXPECT_EQ(virtual_key_to_keysym(0x0D), 0xFF0Du);  // Return
  EXPECT_EQ(virtual_key_to_keysym(0xFF), 0u);
}

// The video stream's thread and the UI thread may both be first to ask.
TEST(system_tools_instance_test, first_calls_from_several_threads_share_one_instance) {
  system_tools::destroy();
  std::vector<system_tools*> seen(8, nullptr);
  {
    std::vector<std::jthread> threads;
    for (auto& slot : seen) threads.emplace_back([&slot] { slot = system_tools::instance(); });
  }
  for (system_tools* tools : seen) EXPECT_EQ(tools, seen.front());
  EXPECT_EQ(system_tools::instance(), seen.front());
}

}  // namespace
}  // namespace ulra::system
