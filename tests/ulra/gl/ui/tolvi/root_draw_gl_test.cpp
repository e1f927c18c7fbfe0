#include <GL/glew.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "support/report_capture.h"
#include "support/scoped_setting.h"
#include "support/temp_folder.h"
#include "ulra/gl/framebuffer.h"
#include "ulra/gl/gl_buffers.h"
#include "ulra/gl/gl_test_support.h"
#include "ulra/gl/render_target_support.h"
#include "ulra/gl/texture.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/gl/ui/tolvi/widget_gl.h"
#include "ulra/system/png_file.h"

namespace ulra::tolvi::test {

namespace {

constexpr int k_size = 64;

// A top-level container that fills itself in white through the root's
// colour operations, so the root's brightness and dimming show in its
// pixels.
class white_panel : public container {
 public:
  explicit white_panel(std::int32_t id) : container("white", id, true, false, false) {}
  std::int32_t get_type() const override { return 9; }
  void on_draw(ivec2 origin, float opacity) override {
    ++draws;
    auto* root = tolvi_interface::instance();
    root->set_draw_color({1, 1, 1, 1}, colour_mode::colour, opacity, 1.0, false);
    glRecti(origin.x, origin.y, origin.x + get_width(), origin.y + get_height());
  }
  int draws = 0;
};

class root_draw_gl_test : public gl::test::gl_fixture {
 protected:
  void SetUp() override {
    gl_fixture::SetUp();
    tolvi_interface::destroy();
    root()->load_ui_programs();
    root()->resize(k_size, k_size);
    panel_ = new white_panel(1);
    panel_->set_size(10, 10);
    root()->push_container(panel_);
    panel_->set_position(0, 0);
  }
  void TearDown() override {
    tolvi_interface::destroy();
    gl_fixture::TearDown();
  }
  static tolvi_interface* root() { return tolvi_interface::instance(); }
  static gl::test::rgba_image frame() {
    return gl::test::render(k_size, k_size, [] { root()->draw(); });
  }
  static int grey_at(const gl::test::rgba_image& shot, int x, int y) { return shot.at(x, k_size - 1 - y)[0]; }

  white_panel* panel_ = nullptr;
};

TEST_F(root_draw_gl_test, a_frame_draws_the_containers_and_leaves_the_gl_state_as_found) {
  glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  const auto shot = gl::test::render(k_size, k_size, [] {
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    root()->draw();
    float c[4];
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_FLOAT_EQ(c[1], 0.5f);
  });
  EXPECT_EQ(grey_at(shot, 5, 5), 255);
  EXPECT_EQ(grey_at(shot, 20, 20), 0);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(root()->get_bound_program_kind(), program_kind::none);
  EXPECT_EQ(root()->get_frame_counter(), 1u);
  glDisable(GL_DEPTH_TEST);
  // Vertex buffers dropped meanwhile are deleted by the next frame.
  gl::gl_vbo::create(64, GL_STREAM_DRAW, nullptr).reset();
  EXPECT_FALSE(gl::gl_vbo::get_pending_deletes().empty());
  frame();
  EXPECT_TRUE(gl::gl_vbo::get_pending_deletes().empty());
}

TEST_F(root_draw_gl_test, the_ui_scale_enlarges_everything_from_the_window_corner) {
  root()->set_ui_scale(2.0f);
  const auto shot = frame();
  EXPECT_EQ(grey_at(shot, 15, 15), 255);
  EXPECT_EQ(grey_at(shot, 25, 25), 0);
}

TEST_F(root_draw_gl_test, brightness_below_one_darkens_with_an_overlay_and_modal_dimming_ramps) {
  root()->set_brightness(0.5f);
  EXPECT_NEAR(grey_at(frame(), 5, 5), 128, 2);
  root()->set_brightness(1.0f);
  root()->set_modal(true);
  std::vector<int> greys;
  for (int i = 0; i < 8; ++i) greys.push_back(grey_at(frame(), 5, 5));
  EXPECT_NEAR(greys[0], 230, 2);  // 0.9 after the first frame
  EXPECT_NEAR(greys[6], 77, 2);   // 0.3: the darkest
  EXPECT_NEAR(greys[7], 77, 2);
  root()->set_modal(false);
  EXPECT_NEAR(grey_at(frame(), 5, 5), 102, 2);  // lifting again
}

TEST_F(root_draw_gl_test, a_suspended_root_runs_its_events_and_draws_nothing) {
  int delivered = 0;
  root()->set_event_callback([&](const event&) { ++delivered; });
  root()->post_event(event{});
  root()->set_suspended(true);
  const auto shot = frame();
  EXPECT_EQ(delivered, 1);
  EXPECT_EQ(panel_->draws, 0);
  EXPECT_EQ(grey_at(shot, 5, 5), 0);
}

TEST_F(root_draw_gl_test, callbacks_queued_before_a_frame_are_reported_and_still_run) {
  int ran = 0;
  root()->post_internal_event(event{}, [&](event&) { ++ran; });
  ulra::test::report_capture capture;
  frame();
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(capture.expressions(), std::vector<std::string>{"internal_events_.empty()"});
}

TEST_F(root_draw_gl_test, drawing_to_a_texture_uses_the_target_size_and_restores_the_window) {
  gl::framebuffer fb(0, true);
  gl::texture_rectangle target;
  const auto shot = gl::test::render(k_size, k_size, [&] {
    root()->draw_to_texture({32, 32}, {0, 0, 64, 64}, 1.0f, fb, target);
  }, std::array<double, 4>{0, 64, 64, 0}.data());
  EXPECT_EQ(target.width(), 32);
  EXPECT_EQ(root()->get_window_size(), (ivec2{k_size, k_size}));
  // The 10-pixel panel of the 32-pixel target covers 20 pixels here.
  EXPECT_EQ(grey_at(shot, 15, 15), 255);
  EXPECT_EQ(grey_at(shot, 25, 25), 0);
}

TEST_F(root_draw_gl_test, screenshots_save_the_labelled_windows_and_put_everything_back) {
  ulra::test::temp_folder folder;
  ulra::test::scoped_restore back_home(
      [previous = std::filesystem::current_path()] { std::filesystem::current_path(previous); });
  std::filesystem::current_path(folder.path());
  auto* front = new white_panel(2);
  front->set_label("Front panel");
  front->set_size(12, 8);
  auto* unnamed = new white_panel(3);
  unnamed->set_label("");
  root()->push_container(unnamed);
  root()->push_container(front);
  front->set_position(30, 40);
  root()->set_brightness(0.5f);

  root()->save_screenshots(false);
  EXPECT_TRUE(std::filesystem::exists("screenshots/_Front_panel.png"));
  EXPECT_FALSE(std::filesystem::exists("screenshots/_white.png"));
  EXPECT_EQ(front->get_position(), (ivec2{30, 40}));
  EXPECT_FLOAT_EQ(root()->get_brightness(), 0.5f);

  root()->save_screenshots(true);
  picture<std::uint8_t, 4> p;
  ASSERT_TRUE(system::load_png("screenshots/_white.png", p).ok());
  EXPECT_EQ(p.width(), 10);
  EXPECT_EQ(p.data()[0], 255);  // drawn at full brightness
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("screenshots"), {}), 2);
  EXPECT_EQ(root()->get_bound_program_kind(), program_kind::none);
}

TEST_F(root_draw_gl_test, other_subsystems_draw_into_a_shown_gl_widget_found_by_id) {
  auto* holder = new white_panel(7);
  auto* view = new widget_gl("view", 70, true, false, true);
  view->set_size(16, 12);
  holder->add_item(view);
  root()->push_container(holder);
  root()->set_ui_shown(false);
  ASSERT_TRUE(root()->begin_gl_widget_drawing(7, 70));
  EXPECT_TRUE(view->is_drawing());
  EXPECT_TRUE(root()->is_ui_shown());
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(0, 0, 0, 0);
  EXPECT_TRUE(root()->end_gl_widget_drawing(7, 70));
  EXPECT_FALSE(view->is_drawing());
  EXPECT_FALSE(root()->end_gl_widget_drawing(7, 70));  // nothing was begun
  EXPECT_FALSE(root()->begin_gl_widget_drawing(7, 71));
  holder->hide();
  EXPECT_FALSE(root()->begin_gl_widget_drawing(7, 70));
}

}  // namespace

}  // namespace ulra::tolvi::test
