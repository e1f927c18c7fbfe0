// The pad and the timecode bar on screen: their drawing against small
// reference pictures, and real X input through xdotool (a pad dragged with
// Shift held, a timecode typed into the bar at two show rates).

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference_image.h"
#include "skinned_gl_fixture.h"
#include "support/scoped_setting.h"
#include "tolvi_fixture.h"
#include "x_input.h"
#include "ulra/gl/gl_test_support.h"
#include "ulra/gl/render_target_support.h"
#include "ulra/gl/ui/tolvi/slider_2d.h"
#include "ulra/gl/ui/tolvi/slider_ltc.h"
#include "ulra/system/system_tools.h"
#include "ulra/timing/time.h"
#include "ulra/undo_manager.h"

namespace ulra::tolvi::test {
namespace {

template <class T>
T* place(test_container* panel, T* it, ivec2 at, ivec2 size) {
  it->set_auto_size(false);
  it->set_placement(0);
  panel->add_item(it);
  it->set_position(at);
  it->set_size(size);
  return it;
}

constexpr int k_width = 160, k_height = 120;

class sliders_2d_ltc_draw_gl_test : public skinned_gl_test {
 protected:
  void SetUp() override {
    skinned_gl_test::SetUp();
    root()->resize(k_width, k_height);
    root()->set_ui_colour(0.6, 0.5, 0.9, 1.0);
  }

  timing::manual_clock clock{1'000'000'000};
  timing::scoped_clock_source clock_source{clock};
};

TEST_F(sliders_2d_ltc_draw_gl_test, pads_and_timecode_bars_draw_the_reference_picture) {
  auto* panel = new test_container("", 1);
  panel->set_auto_size(false);
  panel->set_size(k_width, k_height);
  // At the left edge and half-way up: no left arm.
  slider_2d* edge = place(panel, new slider_2d("", 2, {0, 5}, {0, 0}, {10, 10}), {10, 10}, {63, 41});
  edge->set_show_value(false);
  slider_2d* inner = place(panel, new slider_2d("", 3, {7.5, 2.5}, {0, 0}, {10, 10}), {84, 10}, {63, 41});
  inner->set_show_value(false);
  // A count typed past the last frame fills the whole bar.
  slider_ltc* past = place(panel, new slider_ltc("", 4, 5000, 0, 100), {10, 64}, {102, 14});
  past->set_value(5000, true);
  past->set_show_value(false);
  slider_ltc* quarter = place(panel, new slider_ltc("", 5, 25, 0, 100), {10, 88}, {102, 14});
  root()->push_container(panel);
  panel->set_position(0, 0);
  (void)quarter;

  const gl::test::rgba_image shot = gl::test::render(k_width, k_height, [] { root()->draw(); });
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // Pad: black frame, dark inside (white at brightness 0.2, which reaches
  // both the colour and the program's intensity: 0.04 of 255 is 10),
  // lighter arms. The knob
  // of the first pad is at (11, 30): the right arm starts 4 pixels on.
  const int inside = pixel(shot, 40, 15)[0];
  EXPECT_EQ(pixel(shot, 10, 10)[0], 0);
  EXPECT_NEAR(inside, 10, 3);
  EXPECT_GT(pixel(shot, 40, 30)[0], inside + 40);  // right arm
  EXPECT_GT(pixel(shot, 11, 20)[0], inside + 40);  // upper arm
  EXPECT_NEAR(pixel(shot, 13, 30)[0], inside, 3);  // the gap around the knob
  // Second pad: knob at (84 + 1 + 60 x 0.75, 10 + 1 + 38 x 0.75) = (130, 39);
  // both horizontal arms drawn.
  EXPECT_GT(pixel(shot, 100, 39)[0], inside + 40);
  EXPECT_GT(pixel(shot, 140, 39)[0], inside + 40);
  EXPECT_NEAR(pixel(shot, 130, 39)[0], inside, 3);
  // Timecode bars: the fill in the UI colour, whole for the count past the
  // end, a quarter for 25 of 100.
  const int fill_blue = pixel(shot, 105, 70)[2];
  EXPECT_GT(fill_blue, pixel(shot, 105, 70)[1] + 10);
  EXPECT_NEAR(pixel(shot, 15, 95)[2], fill_blue, 3);
  EXPECT_LT(pixel(shot, 108, 95)[2], fill_blue - 10);
  EXPECT_TRUE(matches_reference(shot, "sliders_2d_ltc", 6, 8));
}

// A 400 x 200 window with an undoable pad at (20, 20), 200 x 100, over x in
// [0, 100] and y in [0, 50] (half a unit per pixel), and a timecode bar at
// (20, 150), 300 x 20, over frames 0 to 100000.
class sliders_2d_ltc_input_gl_test : public x_window_test {
 protected:
  void SetUp() override {
    x_window_test::SetUp();
    undo_manager::instance()->clear();
    ASSERT_TRUE(open_window("tolvi pad", 400, 200));
    root()->modifier_keys = &system::get_modifier_keys;
    root()->set_event_callback([this](const event& e) { events_.push_back(e); });
    auto* panel = new test_container("panel", 1);
    panel->set_auto_size(false);
    panel->set_size(400, 200);
    pad_ = place(panel, new slider_2d("", 9, {50, 25}, {0, 0}, {100, 50}), {20, 20}, {200, 100});
    pad_->set_undoable(true);
    bar_ = place(panel, new slider_ltc("", 10, 0, 0, 100000), {20, 150}, {300, 20});
    root()->push_container(panel);
    panel->set_position(0, 0);
    ASSERT_TRUE(show_and_focus(*window_));
  }
  void TearDown() override {
    xdotool({"keyup", "shift"});
    undo_manager::instance()->clear();
    x_window_test::TearDown();
  }
  bool final_event_seen(std::int32_t id) const {
    for (const event& e : events_)
      if (e.id == id && e.need_remote_update) return true;
    return false;
  }
  bool move(int x, int y) {
    return xdotool({"mousemove", "--sync", "--window", window_id(), std::to_string(x), std::to_string(y)});
  }

  slider_2d* pad_ = nullptr;
  slider_ltc* bar_ = nullptr;
  std::vector<event> events_;
  ulra::test::scoped_restore rate_back{[previous = timing::set_default_frame_rate(0)] {
    timing::set_default_frame_rate(previous);
  }};
};

TEST_F(sliders_2d_ltc_input_gl_test, a_pad_dragged_with_shift_moves_a_tenth_and_records_one_undo_action) {
  ASSERT_TRUE(move(100, 70));
  pump_until([] { return false; }, std::chrono::milliseconds(30));
  ASSERT_TRUE(xdotool({"keydown", "shift"}));
  ASSERT_TRUE(xdotool({"mousedown", "1"}));
  pump_until([] { return false; }, std::chrono::milliseconds(50));
  // 40 right and 20 up: a tenth of (20, 10).
  ASSERT_TRUE(xdotool({"mousemove", "--window", window_id(), "140", "50"}));
  ASSERT_TRUE(pump_until([this] { return !events_.empty(); }));
  ASSERT_TRUE(xdotool({"mouseup", "1"}));
  ASSERT_TRUE(pump_until([this] { return final_event_seen(9); }));
  ASSERT_TRUE(xdotool({"keyup", "shift"}));
  EXPECT_NEAR(pad_->value().x, 52.0, 1e-9);
  EXPECT_NEAR(pad_->value().y, 26.0, 1e-9);
  ASSERT_FALSE(events_.empty());
  EXPECT_TRUE(events_.front().b_value);
  EXPECT_TRUE(events_.back().is_undoable());
  EXPECT_EQ(undo_manager::instance()->undo_stack().size(), 1u);
  EXPECT_GE(system::system_tools::instance()->cursor_display_counter(), 0);
  undo_manager::instance()->undo();
  EXPECT_EQ(pad_->value(), (point_2d{50, 25}));
}

TEST_F(sliders_2d_ltc_input_gl_test, a_timecode_typed_into_the_bar_counts_at_the_show_rate) {
  struct rate_case {
    std::int64_t rate;
    int x;
    double frames;
    const char* text;
  };
  // "1:02:10" is one minute, two seconds and ten frames; 29.97 counts 30
  // whole frames a second (no drop frame).
  const rate_case cases[] = {{25000, 60, 62 * 25 + 10, "00:01:02:10"}, {29970, 200, 62 * 30 + 10, "00:01:02:10"}};
  for (const rate_case& c : cases) {
    timing::set_default_frame_rate(c.rate);
    bar_->set_value(1);
    bar_->set_value(0);
    events_.clear();
    ASSERT_TRUE(move(c.x, 160));
    ASSERT_TRUE(xdotool({"click", "--repeat", "2", "--delay", "40", "1"}));
    ASSERT_TRUE(pump_until([this] { return bar_->is_editing(); })) << c.rate;
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "1:02:10"}));
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "Return"}));
    ASSERT_TRUE(pump_until([this] { return !bar_->is_editing(); })) << c.rate;
    ASSERT_TRUE(pump_until([this] { return final_event_seen(10); })) << c.rate;
    EXPECT_EQ(bar_->value(), c.frames) << c.rate;
    EXPECT_EQ(bar_->get_value_text(), c.text) << c.rate;
    EXPECT_EQ(events_.back().d_value, c.frames);
    EXPECT_EQ(root()->get_focus(), bar_);
  }
}

}  // namespace
}  // namespace ulra::tolvi::test
