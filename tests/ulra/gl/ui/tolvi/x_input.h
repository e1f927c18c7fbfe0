#pragma once
// Real X input for the toolkit's GL tests: xdotool drives the X server's
// pointer and keyboard (the private display the test binary runs under), and
// the tests pump the thread's messages until the toolkit has seen the result.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/wait.h"
#include "tolvi_fixture.h"
#include "ulra/gl/gl_window.h"
#include "ulra/gl/ui/tolvi/window_input.h"
#include "ulra/system/message_pump.h"
#include "ulra/system/process.h"

namespace ulra::tolvi::test {

// Runs xdotool with the arguments (no shell); true when it exited with 0.
inline bool xdotool(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{"xdotool"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const pid_t pid = system::start_process(command);
  return pid > 0 && system::wait_for_exit(pid) == 0;
}

// Dispatches this thread's pending window messages until `done` holds or the
// limit passes; true when it held.
inline bool pump_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  return ulra::test::wait_until(
      [&] {
        system::dispatch_pending_messages();
        return done();
      },
      limit);
}

// Waits until the window is mapped, gives it the keyboard focus and lets the
// focus messages arrive; false when it never showed.
inline bool show_and_focus(gl::gl_window& window) {
  if (!pump_until([&] { return window.is_visible(); })) return false;
  window.set_focus();
  pump_until([] { return false; }, std::chrono::milliseconds(50));
  return true;
}

// A fresh root per test (tolvi_test) with a bare window at the screen's
// corner whose input goes to the root; the window closes after each test.
class x_window_test : public tolvi_test {
 protected:
  // False when X refused the window. Records whether the server gave
  // detectable auto-repeat.
  bool open_window(const char* title, int width, int height) {
    window_ = std::make_unique<gl::gl_window>(title, 0, 0, width, height, gl::window_style_popup, true);
    if (!window_->is_created()) return false;
    detectable_repeat_ = connect_window_input(window_.get());
    root()->set_window_size(width, height);
    return true;
  }
  void TearDown() override {
    disconnect_window_input();
    window_.reset();
    tolvi_test::TearDown();
  }
  std::string window_id() const { return std::to_string(window_->get_hwnd()); }

  std::unique_ptr<gl::gl_window> window_;
  bool detectable_repeat_ = false;
};

}  // namespace ulra::tolvi::test
