#include <GL/glew.h>
#include <gtest/gtest.h>

#include "reference_image.h"
#include "support/temp_folder.h"
#include "skinned_gl_fixture.h"
#include "tolvi_fixture.h"
#include "ulra/gl/gl_test_support.h"
#include "ulra/gl/render_target_support.h"
#include "ulra/gl/ui/tolvi/combo.h"
#include "ulra/gl/ui/tolvi/message_box.h"
#include "ulra/gl/ui/tolvi/skin_generator.h"

namespace ulra::tolvi::test {
namespace {

const font_descriptor k_font{"DejaVu Sans", 11, 1.0f, false};
constexpr int k_width = 160, k_height = 100;

class panel : public container {
 public:
  panel() : container("panel", 1, true, false, false) {}
  std::int32_t get_type() const override { return 9; }
};

// One generated skin for the suite; a fresh root per case sized like the
// render target.
class combo_draw_gl_test : public skinned_gl_test {
 protected:
  void SetUp() override {
    skinned_gl_test::SetUp();
    root()->resize(k_width, k_height);
  }
  static gl::test::rgba_image frame() {
    return gl::test::render(k_width, k_height, [] { root()->draw(); });
  }

  timing::manual_clock clock{1'000'000'000};
  timing::scoped_clock_source clock_source{clock};
};

TEST_F(combo_draw_gl_test, the_face_shows_frame_arrow_and_chosen_text) {
  auto* p = new panel();
  p->set_auto_size(false);
  p->set_size(k_width, k_height);
  auto* c = new combo("", 2);
  c->set_font(k_font);
  c->add_entry("Texture", 1);
  c->add_entry("Blend", 2);
  c->set_selected_index(1);
  c->set_auto_size(false);
  p->add_item(c);
  root()->push_container(p);
  p->set_position(0, 0);
  c->set_position(10, 10);
  c->set_size(120, 20);
  const auto shot = frame();
  EXPECT_TRUE(matches_reference(shot, "combo_face", 8, 12));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(combo_draw_gl_test, a_modal_box_shows_title_text_and_buttons_above_the_dimmed_panels) {
  constexpr int w = 300, h = 120;
  root()->resize(w, h);
  auto* p = new panel();
  p->set_auto_size(false);
  p->set_size(w, h);
  p->set_draw_background(true);
  root()->push_container(p);
  p->set_position(0, 0);
  auto* box = new message_box("Question", "Sure?", invalid_id, {0, 0}, true, {"OK", 1, {}, 13}, {"Cancel", 0, {}, 27});
  box->set_font(k_font);
  root()->show_message_box(box, true);
  // The darkening reaches its depth over seven frames.
  auto draw = [] { return gl::test::render(w, h, [] { root()->draw(); }); };
  for (int i = 0; i < 7; ++i) draw();
  const auto shot = draw();
  EXPECT_FLOAT_EQ(root()->get_dim(), 0.7f);
  EXPECT_TRUE(matches_reference(shot, "message_box", 8, 40));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace ulra::tolvi::test
