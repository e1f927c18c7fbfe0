#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>

#include "reference_image.h"
#include "ulra/gl/gl_test_support.h"
#include "ulra/gl/render_target_support.h"
#include "ulra/gl/texture.h"
#include "ulra/gl/ui/tolvi/skin_generator.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"

namespace ulra::tolvi::test {

namespace {

const font_descriptor k_text_font{"DejaVu Sans", 12, 1.0f, false};

// A fresh root per case, made and destroyed with the suite's context
// current so its programs and fonts are released on it.
class draw_gl_test : public gl::test::gl_fixture {
 protected:
  void SetUp() override {
    gl_fixture::SetUp();
    tolvi_interface::destroy();
    root()->load_ui_programs();
    ASSERT_TRUE(root()->ui_programs_loaded());
  }
  void TearDown() override {
    root()->unbind_program();
    tolvi_interface::destroy();
    gl_fixture::TearDown();
  }
  static tolvi_interface* root() { return tolvi_interface::instance(); }

  // A texture of one row of RGBA texels, nearest filtering.
  static std::unique_ptr<gl::texture_2d> row_texture(std::initializer_list<std::uint8_t> texels) {
    std::vector<std::uint8_t> bytes(texels);
    auto t = std::make_unique<gl::texture_2d>();
    t->put_data(static_cast<std::int32_t>(bytes.size() / 4), 1, bytes.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
    t->bind();
    t->set_parameter(GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    t->set_parameter(GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    t->set_parameter(GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    t->unbind();
    return t;
  }

  static float uniform(gl::program* p, ui_parameter index) {
    float v = -1;
    glGetUniformfv(p->glsl_program(), static_cast<GLint>(index), &v);
    return v;
  }
};

constexpr double k_y_down[4] = {0, 1, 1, 0};

TEST_F(draw_gl_test, draw_scaled_color_sets_the_colour_and_both_programs_without_binding) {
  root()->set_ui_colour(0.2, 0.3, 0.4, 1.0);
  root()->draw_scaled_color(colour_mode::colour, 0.5, 1.0, false);
  float c[4];
  glGetFloatv(GL_CURRENT_COLOR, c);
  EXPECT_NEAR(c[0], 0.2, 1e-6);
  EXPECT_NEAR(c[1], 0.3, 1e-6);
  EXPECT_NEAR(c[2], 0.4, 1e-6);
  EXPECT_NEAR(c[3], 0.5, 1e-6);
  EXPECT_EQ(root()->get_bound_program_kind(), program_kind::none);
  for (program_kind kind : {program_kind::rectangle, program_kind::texture_2d}) {
    root()->bind_program(kind);
    gl::program* p = root()->get_bound_program();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(uniform(p, ui_parameter::colorize), 3.0f);
    EXPECT_EQ(uniform(p, ui_parameter::intensity), 1.0f);
    EXPECT_EQ(uniform(p, ui_parameter::ignore_global_brightness), 0.0f);
  }
  // Distance-field text switches the 2-D variant to mode 6.
  root()->bind_program(program_kind::distance_field);
  EXPECT_EQ(uniform(root()->get_bound_program(), ui_parameter::colorize), 6.0f);
  root()->unbind_program();
  EXPECT_EQ(root()->get_bound_program(), nullptr);
}

TEST_F(draw_gl_test, each_colour_mode_combines_texel_and_vertex_colour) {
  // Texel (0.5, 0.25, 1, 0.5); vertex colour (0.5, 1, 1, 1).
  auto t = row_texture({128, 64, 255, 128});
  struct mode_case {
    colour_mode mode;
    std::array<int, 4> expected;
  };
  const mode_case cases[] = {
      {colour_mode::ignore_colour, {128, 64, 255, 128}},
      {colour_mode::blend_keep_white, {79, 64, 255, 128}},  // m = 0.583: a quarter back towards the texel
      {colour_mode::blend, {64, 64, 255, 128}},
      {colour_mode::colour, {128, 255, 255, 255}},
      {colour_mode::pure_colour, {128, 255, 255, 255}},
      {colour_mode::texture_alpha, {128, 255, 255, 128}},
  };
  for (const mode_case& c : cases) {
    const auto shot = gl::test::render(1, 1, [&] {
      root()->bind_texture_program(t.get());
      root()->set_draw_color({0.5, 1.0, 1.0, 1.0}, c.mode, 1.0, 1.0, false);
      t->draw(0, 0, 1, 1);
      root()->unbind_program();
    });
    const auto px = shot.at(0, 0);
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_NEAR(px[i], c.expected[i], 2) << "mode " << static_cast<int>(c.mode) << " channel " << i;
  }
}

TEST_F(draw_gl_test, the_texture_kernel_filters_and_takes_maxima_over_whole_texels) {
  // Black then white; reads past the right edge are clamped to white.
  auto t = row_texture({0, 0, 0, 255, 255, 255, 255, 255});
  struct kernel_case {
    float mode;
    int left, right;
  };
  for (const kernel_case& c : {kernel_case{0, 0, 255}, kernel_case{1, 128, 255}, kernel_case{2, 255, 255}}) {
    const auto shot = gl::test::render(2, 1, [&] {
      root()->bind_texture_program(t.get());
      root()->set_draw_color({1, 1, 1, 1}, colour_mode::ignore_colour, 1.0, 1.0, false);
      root()->set_tex_kernel(c.mode > 0 ? 2.0f : 0.0f, 1.0f, c.mode);
      t->draw(0, 0, 1, 1);
      root()->set_tex_kernel(0, 0, 0);
      root()->unbind_program();
    });
    EXPECT_NEAR(shot.at(0, 0)[0], c.left, 2) << c.mode;
    EXPECT_NEAR(shot.at(1, 0)[0], c.right, 2) << c.mode;
  }
}

TEST_F(draw_gl_test, a_text_is_laid_out_once_until_it_changes) {
  text_cache cache;
  const auto shot = gl::test::render(64, 16, [&] {
    root()->draw_text(cache, 2, 12, "Ab", 1.0f, k_text_font);
    root()->draw_text(cache, 2, 12, "Ab", 1.0f, k_text_font);
  }, std::array<double, 4>{0, 64, 16, 0}.data());
  EXPECT_EQ(cache.builds, 1u);
  EXPECT_GT(shot.count(255, 255, 255, 60), 5);  // white text was drawn
  gl::test::render(64, 16, [&] { root()->draw_text(cache, 2, 12, "Ac", 1.0f, k_text_font); });
  EXPECT_EQ(cache.builds, 2u);
  EXPECT_EQ(cache.text, "Ac");
  EXPECT_EQ(root()->get_bound_program_kind(), program_kind::none);  // the kind it found
}

TEST_F(draw_gl_test, primitives_draw_the_reference_picture) {
  const picture<std::uint8_t, 4> close = draw_skin_picture("widget_close_selected.png");
  gl::texture_ui icon;
  icon.set_scale(4);
  icon.put_data(close.width(), close.height(), close.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
  text_cache cache;
  root()->set_ui_text_colour(1.0, 0.9, 0.3, 1.0);
  const auto shot = gl::test::render(64, 48, [&] {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    root()->bind_program(program_kind::texture_2d);
    root()->set_ui_colour(0.9, 0.1, 0.1, 1.0);
    root()->draw_scaled_color(colour_mode::colour, 1.0, 1.0, false);
    glRecti(2, 2, 30, 14);
    root()->set_draw_color({0.1, 0.8, 0.2, 1.0}, colour_mode::pure_colour, 0.5, 1.0, false);
    glRecti(20, 8, 40, 20);
    root()->bind_texture_program(&icon);
    root()->set_draw_color({1, 1, 1, 1}, colour_mode::ignore_colour, 1.0, 1.0, false);
    icon.draw(44, 2, static_cast<float>(icon.width()), static_cast<float>(icon.height()));
    root()->draw_text(cache, 2, 40, "Kv", 1.0f, k_text_font);
    root()->unbind_program();
    glDisable(GL_BLEND);
  }, std::array<double, 4>{0, 64, 48, 0}.data());
  EXPECT_EQ(shot.at(5, 47 - 5), (std::array<int, 4>{230, 26, 26, 255}));
  // Half of the green over the red: blended, not replaced.
  const auto mixed = shot.at(25, 47 - 10);
  EXPECT_NEAR(mixed[0], 128, 3);
  EXPECT_NEAR(mixed[1], 115, 3);
  EXPECT_TRUE(matches_reference(shot, "draw_primitives", 6, 4));
}

}  // namespace

}  // namespace ulra::tolvi::test
