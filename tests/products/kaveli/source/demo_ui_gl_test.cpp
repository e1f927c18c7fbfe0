// The operator's clicks on the output window's toolkit panel: xdotool drives
// the X server's pointer, the GL window translates the events and the
// toolkit root routes them to the panel and its pop-up.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "demo_ui.h"
#include "support/wait.h"
#include "ulra/gl/gl_window.h"
#include "ulra/gl/ui/tolvi/pop_up_widget.h"
#include "ulra/gl/ui/tolvi/tolvi_fixture.h"
#include "ulra/gl/ui/tolvi/widget.h"
#include "ulra/gl/ui/tolvi/window_input.h"
#include "ulra/system/message_pump.h"
#include "ulra/system/process.h"

namespace kaveli {
namespace {

using namespace ulra::tolvi;

bool xdotool(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{"xdotool"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const pid_t pid = ulra::system::start_process(command);
  return pid > 0 && ulra::system::wait_for_exit(pid) == 0;
}

// A bare 640 x 360 window at the screen's corner routed into the root, with
// the panel where the output window puts it.
class demo_ui_gl_test : public test::tolvi_test {
 protected:
  void SetUp() override {
    tolvi_test::SetUp();
    window_ = std::make_unique<ulra::gl::gl_window>("kaveli panel", 0, 0, 640, 360, ulra::gl::window_style_popup, true);
    ASSERT_TRUE(window_->is_created());
    connect_window_input(window_.get());
    root()->set_window_size(640, 360);
    ui_ = std::make_unique<demo_ui>(24, 72);
    ASSERT_TRUE(ulra::test::wait_until([this] {
      ulra::system::dispatch_pending_messages();
      return window_->is_visible();
    }));
    window_->set_focus();
    pump_until([] { return false; }, std::chrono::milliseconds(50));
  }
  void TearDown() override {
    disconnect_window_input();
    ui_.reset();
    window_.reset();
    tolvi_test::TearDown();
  }

  // Pumps the window's messages (and the demo's per-frame update) until
  // `done` or the limit.
  bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    return ulra::test::wait_until(
        [&] {
          ulra::system::dispatch_pending_messages();
          if (ui_) ui_->update();
          return done();
        },
        limit);
  }

  bool click_at(std::int32_t x, std::int32_t y) {
    return xdotool({"mousemove", "--sync", "--window", std::to_string(window_->get_hwnd()), std::to_string(x),
                    std::to_string(y)}) &&
           xdotool({"click", "1"});
  }

  std::unique_ptr<ulra::gl::gl_window> window_;
  std::unique_ptr<demo_ui> ui_;
};

TEST_F(demo_ui_gl_test, real_clicks_open_the_pop_up_from_its_button_and_close_it_from_outside) {
  ASSERT_TRUE(click_at(ui_->button_x(), ui_->button_y()));
  ASSERT_TRUE(pump_until([&] { return ui_->is_pop_up_open(); }));
  const ivec2 p = ui_->panel()->get_absolute_position();
  ASSERT_TRUE(click_at(p.x + ui_->panel()->get_width() + 60, p.y + 200));
  ASSERT_TRUE(pump_until([&] { return !ui_->is_pop_up_open(); }));
  // Open again, then closed by a click on its own "Close".
  ASSERT_TRUE(click_at(ui_->button_x(), ui_->button_y()));
  ASSERT_TRUE(pump_until([&] { return ui_->is_pop_up_open(); }));
  item* close = ui_->pop_up()->get_items().back();
  ASSERT_EQ(close->get_label(), "Close");
  const ivec2 c = close->get_absolute_position();
  ASSERT_TRUE(click_at(c.x + close->get_width() / 2, c.y + close->get_height() / 2));
  ASSERT_TRUE(pump_until([&] { return !ui_->is_pop_up_open(); }));
}

}  // namespace
}  // namespace kaveli
