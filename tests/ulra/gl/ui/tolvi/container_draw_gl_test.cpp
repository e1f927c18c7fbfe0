#include <GL/glew.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "reference_image.h"
#include "support/temp_folder.h"
#include "skinned_gl_fixture.h"
#include "tolvi_fixture.h"
#include "ulra/gl/gl_test_support.h"
#include "ulra/gl/render_target_support.h"
#include "ulra/gl/ui/tolvi/skin_generator.h"
#include "ulra/system/png_file.h"

namespace ulra::tolvi::test {

namespace {

const font_descriptor k_font{"DejaVu Sans", 11, 1.0f, false};
constexpr int k_width = 160, k_height = 120;

// A plain item that fills its rectangle and counts its draws.
class swatch : public item {
 public:
  swatch(const std::string& label, std::int32_t id, rgba colour) : item(label, id), colour_(colour) {}
  std::int32_t get_type() const override { return 29; }
  void on_draw(ivec2 origin, float opacity) override {
    ++draws;
    last_opacity = opacity;
    tolvi_interface::instance()->set_draw_color(colour_, colour_mode::colour, opacity, 1.0, false);
    glRecti(origin.x, origin.y, origin.x + get_width(), origin.y + get_height());
  }
  int draws = 0;
  float last_opacity = -1;

 private:
  rgba colour_;
};

// A window-like container counting its full draws.
class panel : public container {
 public:
  panel(const std::string& label, std::int32_t id, bool title) : container(label, id, true, title, false) {
    set_font(k_font);
  }
  std::int32_t get_type() const override { return 9; }
  void container_draw(ivec2 origin, float opacity) override {
    ++full_draws;
    container::container_draw(origin, opacity);
  }
  void set_refresh_once(bool flag) { refresh_once_ = flag; }
  int full_draws = 0;
};

// One generated skin for the suite; a fresh root per case, sized like the
// render target, with the process clock under the test's hand.
class container_draw_gl_test : public skinned_gl_test {
 protected:
  void SetUp() override {
    skinned_gl_test::SetUp();
    root()->resize(k_width, k_height);
    root()->set_ui_colour(0.6, 0.5, 0.9, 1.0);
    root()->set_second_ui_colour(0.3, 0.5, 0.9, 1.0);
    root()->set_third_ui_colour(0.1, 0.2, 0.5, 1.0);
  }
  static gl::test::rgba_image frame() {
    return gl::test::render(k_width, k_height, [] { root()->draw(); });
  }
  // Top row first, as the window shows it.

  timing::manual_clock clock{1'000'000'000};
  timing::scoped_clock_source clock_source{clock};
};

TEST_F(container_draw_gl_test, a_skinned_tree_draws_the_reference_picture) {
  auto* back = new panel("Back", 1, true);
  back->set_position(4, 60);
  back->set_size(90, 50);
  auto* front = new panel("Panel", 2, true);
  front->set_position(60, 10);
  front->set_size(96, 80);
  front->set_closable(true, 12);
  front->set_minimizable(true);
  front->set_maximize_button(true);
  front->set_resizable(true);
  auto* inner = new panel("Inner", 3, true);
  inner->set_size(80, 30);
  auto* red = new swatch("red", 4, {0.9, 0.2, 0.1, 1});
  red->set_size(30, 10);
  inner->add_item(red);
  front->add_item(inner);
  auto* green = new swatch("green", 5, {0.1, 0.8, 0.3, 1});
  green->set_size(70, 12);
  front->add_item(green);
  for (container* c : {static_cast<container*>(back), static_cast<container*>(front)}) {
    root()->push_container(c);
    c->set_placement(0);
  }
  inner->set_position(6, 20);
  red->set_position(4, 18);
  green->set_position(6, 56);

  const auto shot = frame();
  // The swatches are inside their clip rectangles; the front window's frame
  // and gradient title are drawn.
  EXPECT_EQ(red->draws, 1);
  EXPECT_EQ(green->draws, 1);
  EXPECT_TRUE(matches_reference(shot, "container_tree", 8, 12));
  EXPECT_EQ(root()->get_bound_program_kind(), program_kind::none);
}

TEST_F(container_draw_gl_test, clipping_skips_children_outside_and_halves_disabled_ones) {
  auto* p = new panel("p", 1, false);
  p->set_position(0, 0);
  p->set_size(50, 40);
  auto* outside = new swatch("outside", 2, {1, 1, 1, 1});
  auto* touching = new swatch("touching", 3, {1, 1, 1, 1});
  auto* disabled = new swatch("disabled", 4, {1, 1, 1, 1});
  for (swatch* s : {outside, touching, disabled}) {
    s->set_size(10, 10);
    p->add_item(s);
  }
  root()->push_container(p);
  outside->set_position(60, 5);   // right of the clip rectangle (49)
  touching->set_position(49, 5);  // on its edge
  disabled->set_position(5, 5);
  disabled->set_enabled(false);
  frame();
  EXPECT_EQ(outside->draws, 0);
  EXPECT_EQ(touching->draws, 1);
  EXPECT_EQ(disabled->draws, 1);
  EXPECT_FLOAT_EQ(disabled->last_opacity, 0.5f);

  // Children placed absurdly far away (a damaged file) are skipped without
  // overflowing any coordinate.
  auto* far = new swatch("far", 6, {1, 1, 1, 1});
  far->set_size(2'000'000'000, 2'000'000'000);
  p->add_item(far);
  far->set_position(2'000'000'000, 2'000'000'000);
  frame();
  EXPECT_EQ(far->draws, 0);

  // A container of width 0 draws nothing, not even its title bar.
  auto* empty = new panel("empty", 9, true);
  empty->set_size(0, 30);
  root()->push_container(empty);
  EXPECT_EQ(empty->full_draws, 0);
  frame();
  EXPECT_EQ(empty->full_draws, 1);  // called, and returned at once
}

// A child whose drawing deletes a sibling and closes another window (as a
// careless view might).
class destructive : public item {
 public:
  destructive(container* parent, item* sibling, container* window)
      : item("destructive", 9), parent_of_(parent), sibling_(sibling), window_(window) {}
  std::int32_t get_type() const override { return 29; }
  void on_draw(ivec2, float) override {
    if (sibling_) parent_of_->remove_item(std::exchange(sibling_, nullptr), true);
    if (window_) tolvi_interface::instance()->remove_container(std::exchange(window_, nullptr), true);
  }

 private:
  container* parent_of_;
  item* sibling_;
  container* window_;
};

TEST_F(container_draw_gl_test, drawing_that_deletes_items_and_windows_does_not_break_the_frame) {
  auto* other = new panel("other", 2, true);
  other->set_size(30, 30);
  auto* p = new panel("p", 1, false);
  p->set_size(60, 60);
  auto* victim = new swatch("victim", 3, {1, 1, 1, 1});
  victim->set_size(5, 5);
  auto* killer = new destructive(p, victim, other);
  killer->set_size(5, 5);
  p->add_item(killer);
  p->add_item(victim);
  root()->push_container(p);
  root()->push_container(other);
  frame();
  EXPECT_EQ(p->get_item_count(), 1);
  EXPECT_EQ(root()->get_top_containers().size(), 1u);
  frame();
}

TEST_F(container_draw_gl_test, a_container_shown_again_fades_in_over_300_ms) {
  auto* p = new panel("p", 1, true);
  p->set_size(40, 40);
  root()->push_container(p);
  p->hide();
  p->show();
  frame();
  EXPECT_FLOAT_EQ(p->get_opacity(), 0.0f);
  clock.advance_ms(150);
  frame();
  EXPECT_NEAR(p->get_opacity(), 0.5f, 1e-6);
  clock.advance_ms(200);
  frame();
  EXPECT_FLOAT_EQ(p->get_opacity(), 1.0f);
}

TEST_F(container_draw_gl_test, a_refresh_once_container_replays_its_picture_until_refreshed) {
  auto* p = new panel("cached", 1, false);
  p->set_draw_background(true);
  p->set_size(40, 30);
  p->set_refresh_once(true);
  auto* s = new swatch("s", 2, {0.2, 0.4, 1.0, 1});
  s->set_size(20, 10);
  p->add_item(s);
  root()->push_container(p);
  s->set_position(10, 10);
  const auto first = frame();
  EXPECT_EQ(p->full_draws, 1);
  EXPECT_TRUE(p->has_cached_picture());
  const auto second = frame();
  EXPECT_EQ(p->full_draws, 1);  // replayed
  EXPECT_EQ(s->draws, 1);
  // The replay shows the same picture (not tinted).
  EXPECT_EQ(pixel(second, 15, 15), pixel(first, 15, 15));
  p->refresh({0, 0}, 1.0f);
  frame();
  EXPECT_EQ(p->full_draws, 2);
}

TEST_F(container_draw_gl_test, save_image_writes_the_container_alone_as_png) {
  ulra::test::temp_folder out;
  auto* p = new panel("My panel/one", 1, true);
  p->set_size(48, 32);
  auto* s = new swatch("s", 2, {1, 1, 1, 1});
  s->set_size(10, 10);
  p->add_item(s);
  root()->push_container(p);
  p->set_position(70, 70);  // anywhere in the window: the picture holds the container alone
  s->set_position(30, 18);
  const std::string prefix = (out / "shot").string();
  ASSERT_TRUE(p->save_image(prefix).ok());
  picture<std::uint8_t, 4> saved;
  ASSERT_TRUE(system::load_png(prefix + "_My_panel_one.png", saved).ok());
  EXPECT_EQ(saved.width(), 48);
  EXPECT_EQ(saved.height(), 32);
  const std::uint8_t* px = saved.data() + (23 * 48 + 35) * 4;  // inside the swatch, top row first
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[1], 255);
  EXPECT_EQ(root()->get_window_size(), (ivec2{k_width, k_height}));

  // A size from a damaged file is refused before anything is allocated.
  p->set_size(100000, 20);
  const status_t refused = p->save_image(prefix);
  EXPECT_FALSE(refused.ok());
  EXPECT_NE(refused.message.find("too large"), std::string::npos);
}

TEST_F(container_draw_gl_test, a_drag_shows_its_picture_left_of_the_pointer) {
  root()->on_mouse_move(100, 50);
  drag_record record;
  record.cursor_skin_type = 12;  // the close button's round picture
  ASSERT_TRUE(root()->start_drag(record));
  const auto shot = frame();
  // 16 x 16 at UI scale 4, ending 4 pixels left of the pointer.
  EXPECT_GT(pixel(shot, 88, 58)[3], 200);
  EXPECT_EQ(pixel(shot, 98, 58)[3], 0);
  EXPECT_EQ(pixel(shot, 70, 58)[3], 0);
}

TEST_F(container_draw_gl_test, a_tooltip_appears_below_a_resting_pointer_inside_the_window) {
  auto* p = new panel("p", 1, false);
  p->set_size(150, 100);
  auto* door = new swatch("door", 2, {0.3, 0.3, 0.3, 1});
  door->set_size(40, 20);
  door->set_tooltip("Opens the door");
  p->add_item(door);
  root()->push_container(p);
  p->set_position(0, 0);
  door->set_position(100, 10);
  root()->set_ui_text_colour(1, 1, 1, 1);

  root()->on_mouse_move(120, 15);
  ASSERT_EQ(root()->get_hover(), door);
  frame();
  const widget* tip = root()->get_tooltip_widget();
  ASSERT_NE(tip, nullptr);
  EXPECT_FALSE(tip->is_visible());  // not before the pointer rested 500 ms
  clock.advance_ms(501);
  frame();
  EXPECT_TRUE(tip->is_visible());
  // Below the pointer, moved left so it ends at the window's right edge.
  EXPECT_EQ(tip->get_position().y, 35);
  EXPECT_EQ(tip->get_position().x + tip->get_width(), k_width);
  clock.advance_ms(300);  // faded in
  const auto shot = frame();
  int lit = 0;
  for (int y = tip->get_position().y; y < tip->get_position().y + tip->get_height(); ++y)
    for (int x = tip->get_position().x; x < k_width; ++x) lit += pixel(shot, x, y)[0] > 200;
  EXPECT_GT(lit, 20);  // its text is drawn

  // Moving on hides it until the pointer rests again.
  root()->on_mouse_move(20, 60);
  frame();
  EXPECT_FALSE(tip->is_visible());
}

TEST_F(container_draw_gl_test, a_rounded_fill_colours_each_pixel_once_with_corners_of_15_percent) {
  // A target with a stencil buffer, which the fill needs.
  GLuint fbo = 0, colour = 0, stencil = 0;
  glGenFramebuffers(1, &fbo);
  glGenRenderbuffers(1, &colour);
  glGenRenderbuffers(1, &stencil);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 100, 40);
  glBindRenderbuffer(GL_RENDERBUFFER, stencil);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, 100, 40);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
  ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
  glViewport(0, 0, 100, 40);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, 100, 40, 0, -1, 1);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  panel wide("wide", 1, false);
  wide.set_size(100, 40);
  wide.fill_rounded({0, 0}, {1, 1, 1, 0.5});
  panel narrow("narrow", 2, false);
  narrow.set_size(6, 6);
  std::vector<std::uint8_t> px(100 * 40 * 4);
  glReadPixels(0, 0, 100, 40, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  auto red = [&](int x, int y) { return px[static_cast<std::size_t>(((39 - y) * 100 + x) * 4)]; };
  EXPECT_EQ(red(0, 0), 0);      // outside the corner's quarter circle (radius 15)
  EXPECT_EQ(red(1, 1), 0);
  EXPECT_NEAR(red(50, 0), 128, 2);
  EXPECT_NEAR(red(0, 20), 128, 2);
  EXPECT_NEAR(red(6, 6), 128, 2);  // in the corner's sector, coloured once
  EXPECT_NEAR(red(50, 20), 128, 2);  // in both bands of the cross, still once

  glClear(GL_COLOR_BUFFER_BIT);
  narrow.fill_rounded({10, 10}, {1, 1, 1, 1});
  glReadPixels(0, 0, 100, 40, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  EXPECT_EQ(red(10, 10), 255);  // radius 0: a plain rectangle
  EXPECT_EQ(red(15, 15), 255);
  EXPECT_EQ(red(16, 16), 0);

  glDisable(GL_BLEND);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteRenderbuffers(1, &colour);
  glDeleteRenderbuffers(1, &stencil);
  glDeleteFramebuffers(1, &fbo);
}

}  // namespace

}  // namespace ulra::tolvi::test
