// The basic controls drawn by the root into a render target and compared with
// a reference picture, and the button's hold events, which come from drawn
// frames.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "reference_image.h"
#include "support/temp_folder.h"
#include "skinned_gl_fixture.h"
#include "tolvi_fixture.h"
#include "ulra/gl/gl_test_support.h"
#include "ulra/gl/render_target_support.h"
#include "ulra/gl/ui/tolvi/button.h"
#include "ulra/gl/ui/tolvi/check_box.h"
#include "ulra/gl/ui/tolvi/icon.h"
#include "ulra/gl/ui/tolvi/line.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"
#include "ulra/gl/ui/tolvi/skin_generator.h"

namespace ulra::tolvi::test {
namespace {

const font_descriptor k_font{"DejaVu Sans", 11, 1.0f, false};
constexpr int k_width = 160, k_height = 100;

class panel : public container {
 public:
  panel() : container("", 1, true, false, false) { set_font(k_font); }
  std::int32_t get_type() const override { return 9; }
};

class button_gl_test : public skinned_gl_test {
 protected:
  void SetUp() override {
    skinned_gl_test::SetUp();
    root()->resize(k_width, k_height);
    root()->set_ui_colour(0.6, 0.5, 0.9, 1.0);
    root()->set_event_callback([this](const event& e) { events.push_back(e); });
    panel_ = new panel();
    root()->push_container(panel_);
    panel_->set_position(0, 0);
    panel_->set_size(k_width, k_height);
  }
  static gl::test::rgba_image frame() {
    return gl::test::render(k_width, k_height, [] { root()->draw(); });
  }
  template <class T>
  T* place(T* it, ivec2 at, ivec2 size) {
    it->set_font(k_font);
    it->set_placement(0);
    panel_->add_item(it);
    it->set_position(at);
    it->set_size(size);
    return it;
  }

  timing::manual_clock clock{1'000'000'000};
  timing::scoped_clock_source clock_source{clock};
  panel* panel_ = nullptr;
  std::vector<event> events;
};

TEST_F(button_gl_test, the_controls_draw_the_reference_picture) {
  auto* framed = place(new button("Go", 2), {6, 6}, {60, 20});
  framed->set_skin_type(15);
  framed->set_auto_colour(false);
  framed->set_colours({0.2, 0.6, 0.3, 1.0}, {0.8, 0.2, 0.2, 1.0});
  auto* flat = place(new button("Stop", 3), {80, 6}, {60, 20});
  flat->set_skin_type(46);
  place(new button("Skin", 4), {6, 32}, {60, 20});
  place(new check_box("On", 5, true), {80, 32}, {60, 16});
  place(new check_box("Off", 6, false), {80, 52}, {60, 16});
  auto* separator = place(new line(140, 8, 2.0f, false, 7), {6, 74}, {140, 8});
  separator->set_manipulable(true);
  auto* placeholder = place(new icon("", 8), {6, 84}, {30, 12});
  placeholder->set_auto_colour(false);
  placeholder->set_colours({1.0, 1.0, 0.0, 1.0}, {0.0, 0.0, 1.0, 1.0});

  frame();  // the first frame builds the geometry
  const auto shot = frame();
  EXPECT_TRUE(matches_reference(shot, "basic_controls", 8, 40));
  EXPECT_EQ(root()->get_bound_program_kind(), program_kind::none);
}

TEST_F(button_gl_test, a_held_button_sends_one_event_per_drawn_frame_while_pressed) {
  auto* b = place(new button("Hold", 9), {10, 10}, {50, 20});
  b->set_send_event_on_button_hold(true);
  auto send = [&](pointer_code code, ivec2 at) {
    mouse_event e;
    e.pointer_state = static_cast<std::int32_t>(code);
    e.local_position = at;
    b->on_mouse(e);
  };
  send(pointer_code::press, {5, 5});
  for (int i = 0; i < 3; ++i) frame();
  root()->process_events();
  EXPECT_EQ(events.size(), 3u);
  send(pointer_code::drag, {80, 5});  // off the button: the hold pauses
  frame();
  frame();
  root()->process_events();
  EXPECT_EQ(events.size(), 3u);
  send(pointer_code::drag, {10, 5});
  frame();
  root()->process_events();
  EXPECT_EQ(events.size(), 4u);
  send(pointer_code::release, {10, 5});
  frame();
  root()->process_events();
  ASSERT_EQ(events.size(), 5u);  // the release's own click
  for (const event& e : events) EXPECT_EQ(e.id, 9);
}

TEST_F(button_gl_test, an_icon_letterboxes_its_texture_and_shows_the_placeholder_without_one) {
  // A 200 x 100 red texture in a 100 x 100 icon at (10, 0) keeping its
  // aspect: 100 x 50, 25 pixels from the top.
  std::vector<std::uint8_t> red(200 * 100 * 4);
  for (std::size_t i = 0; i < red.size(); i += 4) red[i] = red[i + 3] = 255;
  gl::texture_2d texture;
  texture.put_data(200, 100, red.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
  auto* picture = place(new icon("", 10), {10, 0}, {100, 100});
  picture->set_texture(texture, false);
  picture->set_keep_aspect(true);
  ASSERT_TRUE(picture->has_picture());
  root()->set_ui_colour(1.0, 1.0, 1.0, 1.0);
  frame();
  auto shot = frame();
  EXPECT_EQ(pixel(shot, 60, 50)[0], 255);
  EXPECT_EQ(pixel(shot, 60, 26)[0], 255);
  EXPECT_EQ(pixel(shot, 60, 74)[0], 255);
  EXPECT_EQ(pixel(shot, 60, 22)[0], 0);
  EXPECT_EQ(pixel(shot, 60, 78)[0], 0);

  // A provider without a texture: the framed placeholder in the item's
  // colours.
  picture->set_texture_provider([] { return nullptr; });
  picture->set_auto_colour(false);
  picture->set_colours({0.0, 0.0, 1.0, 1.0}, {0.0, 1.0, 0.0, 1.0});
  frame();
  shot = frame();
  EXPECT_FALSE(picture->has_picture());
  EXPECT_EQ(pixel(shot, 60, 50), (std::array<int, 4>{0, 255, 0, 255}));
  EXPECT_GT(pixel(shot, 10, 50)[2], 150);
}

TEST_F(button_gl_test, the_sub_list_arrow_turns_when_expanded) {
  auto* arrow = place(new sub_list_button("", invalid_id), {20, 20}, {40, 40});
  arrow->set_auto_colour(false);
  arrow->set_colours({0.0, 1.0, 0.0, 1.0}, {1.0, 0.0, 0.0, 1.0});
  auto green_at = [](const gl::test::rgba_image& shot, int x, int y) { return pixel(shot, x, y)[1] > 200; };
  // Centre (40, 40): collapsed, the arrow fills the lower right; rotated by
  // -45 degrees it points down, leaving the right middle empty.
  frame();
  auto shot = frame();
  EXPECT_TRUE(green_at(shot, 45, 45));
  EXPECT_TRUE(green_at(shot, 46, 36));
  EXPECT_FALSE(green_at(shot, 34, 34));
  arrow->set_expanded(true);
  shot = frame();
  EXPECT_TRUE(green_at(shot, 40, 45));
  EXPECT_FALSE(green_at(shot, 46, 36));
}

}  // namespace
}  // namespace ulra::tolvi::test
