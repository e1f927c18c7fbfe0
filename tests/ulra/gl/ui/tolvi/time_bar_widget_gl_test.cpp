// The time bar on screen: its drawing against a reference picture, and the
// playhead moved with real X input (xdotool) at two zoom levels of the bar.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference_image.h"
#include "skinned_gl_fixture.h"
#include "support/wait.h"
#include "tolvi_fixture.h"
#include "ulra/gl/gl_test_support.h"
#include "ulra/gl/gl_window.h"
#include "ulra/gl/render_target_support.h"
#include "ulra/gl/ui/tolvi/status_bar.h"
#include "ulra/gl/ui/tolvi/time_bar_widget.h"
#include "ulra/gl/ui/tolvi/window_input.h"
#include "ulra/system/message_pump.h"
#include "ulra/system/process.h"
#include "ulra/system/system_tools.h"
#include "x_input.h"

namespace ulra::tolvi::test {
namespace {

timing::time minutes(double m) { return timing::time(m * 60'000'000.0); }

std::vector<std::string> label_texts(const time_bar_widget& bar) {
  std::vector<std::string> texts;
  for (const time_bar_widget::tick& t : bar.visible_ticks()) texts.push_back(t.text);
  return texts;
}

class TimeBarWidgetGlTest : public skinned_gl_test {
 protected:
  void SetUp() override {
    skinned_gl_test::SetUp();
    previous_rate_ = timing::set_default_frame_rate(30000);
  }
  void TearDown() override {
    timing::set_default_frame_rate(previous_rate_);
    skinned_gl_test::TearDown();
  }
  std::int64_t previous_rate_ = 0;
  timing::manual_clock clock{1'000'000'000};
  timing::scoped_clock_source clock_source{clock};
};

TEST_F(TimeBarWidgetGlTest, TheRulerPlayheadAndReferenceCaptionDrawTheReferencePicture) {
  constexpr int width = 240, height = 44;
  root()->resize(width, height);
  auto* panel = new test_container("", 1);
  panel->set_auto_size(false);
  panel->set_size(width, height);
  auto* bar = new time_bar_widget(2);
  bar->set_placement(0);
  panel->add_item(bar);
  bar->set_position(2, 4);
  bar->set_size(220, 30);                // bottom at 34
  bar->set_max_time_frame(minutes(10));  // a label every 6 minutes, 132 pixels apart
  bar->set_current_time(minutes(5));     // the playhead at 2 + 110
  bar->set_reference_time(minutes(8));   // the caption at 2 + 176
  bar->set_show_reference_time(true);
  root()->push_container(panel);
  panel->set_position(0, 0);
  ASSERT_EQ(label_texts(*bar),
            (std::vector<std::string>{"00:00:00:00", "00:06:00:00", "00:12:00:00", "00:18:00:00"}));

  // Ten drawn frames bring the caption in fully.
  const gl::test::rgba_image shot = gl::test::render(width, height, [] {
    for (int i = 0; i < 10; ++i) root()->draw();
  });
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(bar->get_reference_time_alpha(), 1.0f);
  // Major ticks from a third of the height above the bottom (y 24 to 34),
  // minor ones at the quarters: an eighth, a quarter, an eighth high.
  EXPECT_EQ(pixel(shot, 134, 31)[0], 255);
  EXPECT_EQ(pixel(shot, 134, 22)[1], 0);
  EXPECT_EQ(pixel(shot, 35, 33)[1], 255);
  EXPECT_EQ(pixel(shot, 35, 28)[1], 0);
  EXPECT_EQ(pixel(shot, 68, 29)[1], 255);
  // The playhead in red at 0.8 over the black strip.
  EXPECT_NEAR(pixel(shot, 112, 31)[0], 204, 3);
  EXPECT_EQ(pixel(shot, 112, 31)[1], 0);
  // The reference tick in red at the bottom, the strip black elsewhere.
  EXPECT_EQ(pixel(shot, 178, 33)[0], 255);
  EXPECT_EQ(pixel(shot, 178, 33)[1], 0);
  EXPECT_EQ(pixel(shot, 90, 29)[0], 0);
  EXPECT_TRUE(matches_reference(shot, "time_bar", 6, 12));
}

TEST_F(TimeBarWidgetGlTest, TheStatusBarDrawsFadedUntilThePointerIsOverIt) {
  constexpr int width = 200, height = 40;
  root()->resize(width, height);
  auto* bar = new status_bar("status", 3);
  bar->set_auto_colour(false);
  bar->set_colours({8, 8, 8, 1}, {8, 8, 8, 1});  // a background of grey 0.8
  root()->set_status_bar(bar);
  ASSERT_EQ(bar->get_position(), (ivec2{0, 24}));
  auto background = [&] {
    const gl::test::rgba_image shot = gl::test::render(width, height, [] { root()->draw(); });
    return pixel(shot, 195, 32)[0];  // right of the last field
  };
  const int idle = background();
  bar->on_mouse_enter();
  const int hovered = background();
  bar->on_mouse_leave();
  const int left = background();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_GT(hovered, 150);
  EXPECT_NEAR(idle, 0.3 * hovered, 4);
  EXPECT_EQ(left, idle);
}

// A 400 x 200 window at the screen's corner with a time bar of ten minutes
// at (0, 40), 400 x 30, in a panel that scrolls it sideways when it grows.
class TimeBarInputGlTest : public x_window_test {
 protected:
  void SetUp() override {
    x_window_test::SetUp();
    previous_rate_ = timing::set_default_frame_rate(30000);
    ASSERT_TRUE(open_window("tolvi time bar", 400, 200));
    root()->modifier_keys = &system::get_modifier_keys;
    root()->set_event_callback([this](const event& e) {
      if (e.id == 9) events_.push_back(e);
    });
    auto* panel = new test_container("panel", 1);
    panel->set_auto_size(false);
    panel->set_size(400, 200);
    bar_ = new time_bar_widget(9);
    bar_->set_placement(0);
    panel->add_item(bar_);
    bar_->set_position(0, 40);
    bar_->set_size(400, 30);
    bar_->set_max_time_frame(minutes(10));
    root()->push_container(panel);
    panel->set_position(0, 0);
    ASSERT_TRUE(show_and_focus(*window_));
  }
  void TearDown() override {
    timing::set_default_frame_rate(previous_rate_);
    x_window_test::TearDown();
  }
  bool final_event_seen() const {
    for (const event& e : events_)
      if (e.need_remote_update) return true;
    return false;
  }
  bool move(int x, bool sync) {
    std::vector<std::string> args{"mousemove"};
    if (sync) args.push_back("--sync");
    for (const std::string& a : {std::string("--window"), window_id(), std::to_string(x), std::string("55")})
      args.push_back(a);
    return xdotool(args);
  }

  time_bar_widget* bar_ = nullptr;
  std::vector<event> events_;
  std::int64_t previous_rate_ = 0;
};

TEST_F(TimeBarInputGlTest, ThePlayheadIsDraggedAndDoubleClickedAtTwoZoomLevels) {
  // 45 frames per pixel: a label every 4 minutes, 160 pixels apart.
  EXPECT_EQ(label_texts(*bar_), (std::vector<std::string>{"00:00:00:00", "00:04:00:00", "00:08:00:00",
                                                          "00:12:00:00"}));
  ASSERT_TRUE(move(100, true));
  pump_until([] { return false; }, std::chrono::milliseconds(30));
  ASSERT_TRUE(xdotool({"mousedown", "1"}));
  pump_until([] { return false; }, std::chrono::milliseconds(50));
  ASSERT_TRUE(move(200, false));
  ASSERT_TRUE(pump_until([this] { return !events_.empty(); }));
  ASSERT_TRUE(xdotool({"mouseup", "1"}));
  ASSERT_TRUE(pump_until([this] { return final_event_seen(); }));
  // 100 pixels to the right from the time held at the press (0).
  EXPECT_EQ(bar_->get_current_time().to_frames(), 4500);
  EXPECT_EQ(bar_->get_current_time().to_timecode_string(), "00:02:30:00");
  EXPECT_FALSE(events_.front().need_remote_update);
  EXPECT_EQ(events_.back().d_value, 4500.0);
  EXPECT_FALSE(bar_->is_pressed());

  // Zoomed in four times: a label every minute, still 160 pixels apart, and
  // the view shows the first minutes only.
  bar_->set_size(1600, 30);
  EXPECT_EQ(label_texts(*bar_),
            (std::vector<std::string>{"00:00:00:00", "00:01:00:00", "00:02:00:00", "00:03:00:00"}));
  EXPECT_DOUBLE_EQ(bar_->offset_of(bar_->get_current_time()), 400.0);
  events_.clear();
  ASSERT_TRUE(move(300, true));
  ASSERT_TRUE(xdotool({"click", "--repeat", "2", "--delay", "40", "1"}));
  // The first click's release ends a gesture too; the double click's comes
  // with the new time.
  ASSERT_TRUE(pump_until([this] { return final_event_seen() && events_.back().d_value != 4500.0; }));
  // 300 of 1600 pixels of ten minutes.
  EXPECT_EQ(bar_->get_current_time().to_timecode_string(), "00:01:52:15");
  EXPECT_EQ(events_.back().d_value, 3375.0);
}

}  // namespace
}  // namespace ulra::tolvi::test
