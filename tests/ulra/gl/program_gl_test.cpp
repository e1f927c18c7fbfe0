#include <string>
#include <vector>

#include "gl_test_support.h"
#include "render_target_support.h"
#include "support/scoped_setting.h"
#include "ulra/gl/gl_debug_settings.h"
#include "ulra/gl/manager.h"
#include "ulra/gl/program.h"
#include "ulra/gl/texture.h"

namespace ulra::gl::test {
namespace {

using program_gl_test = gl_fixture;

const char* const k_vertex = R"(#version 450 compatibility
out vec2 uv;
void main() {
  uv = gl_MultiTexCoord0.xy;
  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
)";

// Red from texture a times gain, green from texture b plus offset.y, blue
// the unsigned mode / 255, alpha from the (1, 0) element of tint: a wrong
// transposition reads the (0, 1) element, 0.
const char* const k_fragment = R"(#version 450
in vec2 uv;
layout(binding = 0) uniform sampler2D a;
layout(binding = 1) uniform sampler2D b;
uniform float gain;
uniform vec2 offset;
uniform uint mode;
uniform mat4 tint;
out vec4 colour;
void main() {
  vec4 ta = texture(a, vec2(0.5));
  vec4 tb = texture(b, vec2(0.5));
  colour = vec4(ta.r * gain + offset.x, tb.g + offset.y, float(mode) / 255.0, (tint * vec4(1, 0, 0, 0)).y);
}
)";

struct pixel_case {
  const char* label;
  bool by_index;
  float gain, offset_y;
  std::uint32_t mode;
  std::array<int, 4> expected;
};

TEST_F(program_gl_test, glsl_program_with_uniforms_and_two_textures_draws_a_known_quad) {
  const unsigned char red[4] = {200, 0, 0, 255}, green[4] = {0, 100, 0, 255};
  texture_2d a(true), b(true);
  a.put_data(1, 1, red, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
  b.put_data(1, 1, green, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);

  program p;
  p.set_lang(shader_lang::glsl);
  EXPECT_FALSE(p.is_built());
  ASSERT_TRUE(p.compile(shader_lang::glsl, shader_stage::vertex, k_vertex, "main"));
  ASSERT_TRUE(p.compile(shader_lang::glsl, shader_stage::fragment, k_fragment, "main"));
  ASSERT_TRUE(p.link());
  EXPECT_TRUE(p.is_built());
  EXPECT_TRUE(p.is_valid_glsl());
  EXPECT_FALSE(p.is_cg());

  float tint[16] = {};
  tint[4] = 0.6f;  // row 1, column 0 in row-major order
  ASSERT_TRUE(p.set_matrix4("tint", 1, 0, tint));

  const pixel_case cases[] = {
      {"by name", false, 0.5f, 10.0f / 255, 7, {100, 110, 7, 153}},
      {"by index", true, 0.25f, 20.0f / 255, 9, {50, 120, 9, 153}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.by_index) {
      EXPECT_TRUE(p.set_1f(0, "gain", c.gain));
      EXPECT_TRUE(p.set_2f(1, "offset", 0, c.offset_y));
    } else {
      EXPECT_TRUE(p.set_1f("gain", c.gain));
      EXPECT_TRUE(p.set_2f("offset", 0, c.offset_y));
    }
    EXPECT_TRUE(p.set_1ui("mode", c.mode));
    const program::texture_units units = {{GL_TEXTURE_2D, a.get_id()}, {GL_TEXTURE_2D, b.get_id()}};
    const rgba_image image = render(8, 8, [&] {
      ASSERT_TRUE(p.enable());
      ASSERT_TRUE(p.set_textures(units));
      draw_unit_quad();
      ASSERT_TRUE(p.unset_textures(units));
      glActiveTexture(GL_TEXTURE0);
      ASSERT_TRUE(p.disable());
    });
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(image.at(4, 4)[i], c.expected[i], 1) << "channel " << i;
    EXPECT_EQ(image.count(c.expected[0], c.expected[1], c.expected[2]), 64);
  }
  GLint in_use = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &in_use);
  EXPECT_EQ(in_use, 0);
}

TEST_F(program_gl_test, a_text_that_does_not_compile_is_reported_and_draws_nothing) {
  ulra::test::report_capture capture;
  program p;
  p.set_lang(shader_lang::glsl);
  EXPECT_FALSE(p.compile(shader_lang::glsl, shader_stage::fragment, "#version 450\nvoid main() { nonsense; }\n", "main"));
  EXPECT_FALSE(p.is_built());
  EXPECT_EQ(capture.count("Failed to compile GLSL shader:"), 1);
  // The driver's info log is the next record.
  const auto records = capture.records();
  ASSERT_GE(records.size(), 2u);
  EXPECT_NE(records[1].text.find("nonsense"), std::string::npos) << records[1].text;

  EXPECT_FALSE(p.link());  // the stage holds text that does not compile
  EXPECT_FALSE(p.is_built());
  EXPECT_FALSE(p.enable());
  EXPECT_TRUE(capture.contains("Cannot enable an invalid GLSL program."));
  EXPECT_FALSE(p.set_1f("gain", 1));
  EXPECT_FALSE(p.set_1f(0, "gain", 1));
  EXPECT_TRUE(capture.contains("program::set_1f : the program is not built; 'gain' was not set."));
  const rgba_image image = render(4, 4, [&] {
    p.enable();
    glColor4f(0, 0, 0, 0);
    draw_unit_quad();
    p.disable();
  });
  EXPECT_EQ(image.count(0, 0, 0, 0), 16);

  // Other entry points and a change of stage are refused.
  capture.clear();
  EXPECT_FALSE(p.compile(shader_lang::glsl, shader_stage::fragment, k_fragment, "display_fp"));
  EXPECT_TRUE(capture.contains("GLSL shaders only accept 'main' as they entry_point."));
  ASSERT_TRUE(p.compile(shader_lang::glsl, shader_stage::fragment, k_fragment, "main"));
  EXPECT_FALSE(p.get_shader(shader_stage::fragment).compile(shader_lang::glsl, shader_stage::vertex, k_vertex, "main"));
  EXPECT_TRUE(capture.contains("Attempting to switch shader type, from fragment to vertex."));
}

TEST_F(program_gl_test, a_failed_link_unbuilds_the_program_and_the_next_set_up_builds_it) {
  ulra::test::report_capture capture;
  // The fragment stage reads a varying no vertex stage writes.
  const char* fragment = "#version 450\nin vec3 missing_varying;\nout vec4 c;\nvoid main() { c = vec4(missing_varying, 1); }\n";
  const char* vertex = "#version 450\nout vec2 other;\nvoid main() { other = vec2(0); gl_Position = vec4(0); }\n";
  program p;
  p.set_lang(shader_lang::glsl);
  auto set_up = [&](const char* fragment_text) {
    if (p.is_built()) return;
    p.compile(shader_lang::glsl, shader_stage::vertex, vertex, "main");
    p.compile(shader_lang::glsl, shader_stage::fragment, fragment_text, "main");
    p.link();
  };
  set_up(fragment);
  EXPECT_EQ(capture.count("Failed to link GLSL program:"), 1);
  EXPECT_FALSE(p.is_built());
  EXPECT_FALSE(p.is_valid_glsl());
  EXPECT_FALSE(p.enable());
  // No shader is left attached after the failed link.
  GLint attached = -1;
  glGetProgramiv(p.glsl_program(), GL_ATTACHED_SHADERS, &attached);
  EXPECT_EQ(attached, 0);

  set_up("#version 450\nout vec4 c;\nvoid main() { c = vec4(1); }\n");
  EXPECT_TRUE(p.is_built());
  EXPECT_TRUE(p.is_valid_glsl());
  EXPECT_TRUE(p.enable());
  EXPECT_TRUE(p.disable());
}

TEST_F(program_gl_test, cg_stages_run_through_the_pipeline_and_set_parameters_by_name_and_index) {
  // One text, two entry functions; the parameters of each in location order.
  const char* text = R"(#version 450 compatibility
layout(location = 0) uniform sampler2D image;
#ifdef tinted_fp
layout(location = 1) uniform float gain;
layout(location = 2) uniform vec2 lift;
void tinted_fp() { gl_FragColor = vec4(texture(image, gl_TexCoord[0].xy).r * gain, lift, 1); }
#endif
#ifdef plain_fp
void plain_fp() { gl_FragColor = texture(image, gl_TexCoord[0].xy); }
#endif
)";
  const unsigned char grey[4] = {200, 200, 200, 255};
  texture_2d t(true);
  t.put_data(1, 1, grey, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);

  program p;  // follows the default language
  ASSERT_TRUE(p.compile(shader_lang::cg, shader_stage::fragment, text, "tinted_fp"));
  ASSERT_TRUE(p.link());
  EXPECT_TRUE(p.is_cg());
  EXPECT_TRUE(p.is_built());
  const auto& params = p.get_shader(shader_stage::fragment).cg_parameters();
  ASSERT_EQ(params.size(), 3u);
  EXPECT_EQ(params[0].name, "image");
  EXPECT_EQ(params[1].name, "gain");
  EXPECT_EQ(params[2].name, "lift");

  EXPECT_TRUE(p.set_1f("gain", 0.5f));
  EXPECT_TRUE(p.set_2f(2, "lift", 10.0f / 255, 20.0f / 255));
  EXPECT_FALSE(p.set_1ui("gain", 1));
  const program::texture_units units = {{GL_TEXTURE_2D, t.get_id()}};
  rgba_image image = render(4, 4, [&] {
    ASSERT_TRUE(p.set_textures(units));
    ASSERT_TRUE(p.enable());
    draw_unit_quad();
    ASSERT_TRUE(p.disable());
  });
  EXPECT_EQ(image.count(100, 10, 20), 16);

  // More units than samplers stop at the first missing one.
  ulra::test::report_capture capture;
  EXPECT_FALSE(p.set_textures({{GL_TEXTURE_2D, t.get_id()}, {GL_TEXTURE_2D, t.get_id()}}));
  EXPECT_TRUE(capture.contains("Cg doesn't have a texture for unit #1."));
  // An index outside the fragment stage's uniforms is refused with a report.
  EXPECT_FALSE(p.set_1f(3, "gain", 1));
  EXPECT_TRUE(capture.contains("Failed to find Cg parameter #'3'."));
  EXPECT_FALSE(p.set_1f(-1, "gain", 1));
  glBindTextureUnit(0, 0);

  // Probes for a name the stage lacks are quiet unless "Verbose" is on.
  capture.clear();
  EXPECT_FALSE(p.set_1f("absent", 1));
  EXPECT_FALSE(capture.contains("Failed to find Cg parameter 'absent'."));
  {
    auto verbose = ulra::test::scoped_setting([] { return debug_settings().get_verbose(); },
                                              [](bool on) { debug_settings().set_verbose(on); }, true);
    EXPECT_FALSE(p.set_1f("absent", 1));
  }
  EXPECT_TRUE(capture.contains("Failed to find Cg parameter 'absent'."));
}

TEST_F(program_gl_test, a_name_declared_by_two_cg_stages_is_set_in_both) {
  // The vertex stage moves the quad by `shift`; the fragment stage paints
  // `shift` as its colour. No GL program is linked for Cg stages.
  const char* text = R"(#version 450 compatibility
layout(location = 0) uniform vec2 shift;
#ifdef move_vp
void move_vp() { gl_Position = gl_ModelViewProjectionMatrix * (gl_Vertex + vec4(shift, 0, 0)); }
#endif
#ifdef paint_fp
void paint_fp() { gl_FragColor = vec4(shift, 0, 1); }
#endif
)";
  program p;
  ASSERT_TRUE(p.compile(shader_lang::cg, shader_stage::vertex, text, "move_vp"));
  ASSERT_TRUE(p.compile(shader_lang::cg, shader_stage::fragment, text, "paint_fp"));
  ASSERT_TRUE(p.link());
  EXPECT_TRUE(p.is_cg());
  EXPECT_EQ(p.glsl_program(), 0u);
  EXPECT_TRUE(p.set_2f("shift", 0.5f, 0));
  const rgba_image image = render(4, 4, [&] {
    p.enable();
    draw_unit_quad();
    p.disable();
  });
  // Moved right by half the view, painted (0.5, 0, 0).
  EXPECT_EQ(image.count(128, 0, 0, 1), 8);
  EXPECT_EQ(image.at(0, 0)[3], 0);
  EXPECT_EQ(image.at(3, 0)[0], 128);
}

TEST_F(program_gl_test, default_language_and_stage_names) {
  ulra::test::report_capture capture;
  EXPECT_EQ(get_default_shader_lang(), shader_lang::glsl);
  auto restore = ulra::test::scoped_setting(get_default_shader_lang, set_default_shader_lang, shader_lang::cg);
  EXPECT_EQ(get_default_shader_lang(), shader_lang::cg);
  set_default_shader_lang(shader_lang::default_);
  EXPECT_EQ(capture.messages(), std::vector<std::string>{"Invalid default shader lang ; must be Cg or GLSL."});
  EXPECT_EQ(get_default_shader_lang(), shader_lang::glsl);

  EXPECT_EQ(shader_lang_text(shader_lang::cg), "Cg");
  EXPECT_EQ(shader_lang_text(shader_lang::glsl), "GLSL");
  EXPECT_EQ(shader_lang_from_text("Cg"), shader_lang::cg);
  EXPECT_EQ(shader_lang_from_text("GLSL"), shader_lang::glsl);
  EXPECT_EQ(shader_lang_from_text("HLSL"), shader_lang::default_);

  const std::pair<shader_stage, const char*> names[] = {{shader_stage::undefined, "undefined"},
                                                        {shader_stage::compute, "compute"},
                                                        {shader_stage::fragment, "fragment"},
                                                        {shader_stage::geometry, "invalid"},
                                                        {shader_stage::vertex, "vertex"},
                                                        {static_cast<shader_stage>(9), "invalid"}};
  for (auto [stage, name] : names) EXPECT_EQ(stage_name(stage), name);

  // A stage is compiled in a named language; each refusal is one report.
  program p;
  capture.clear();
  EXPECT_FALSE(p.compile(shader_lang::default_, shader_stage::fragment, k_fragment, "main"));
  EXPECT_EQ(capture.messages(), std::vector<std::string>{"Invalid shader language."});
  capture.clear();
  EXPECT_FALSE(p.compile(static_cast<shader_lang>(7), shader_stage::fragment, k_fragment, "main"));
  EXPECT_EQ(capture.expressions(), std::vector<std::string>{"false"});
  EXPECT_FALSE(p.is_built());
}

TEST_F(program_gl_test, the_manager_keeps_named_programs_that_build_once) {
  manager::destroy();
  int builds = 0;
  auto draw_with = [&](const std::string& name) {
    program& p = manager::instance()->get_program(name);
    if (!p.is_built()) {
      ++builds;
      p.set_lang(shader_lang::glsl);
      p.compile(shader_lang::glsl, shader_stage::fragment,
                "#version 450\nout vec4 c;\nuniform float v;\nvoid main() { c = vec4(v, 0, 0, 1); }\n", "main");
      p.link();
    }
    p.set_1f("v", 1);
    return render(2, 2, [&] {
      p.enable();
      draw_unit_quad();
      p.disable();
    });
  };
  EXPECT_EQ(draw_with("red").count(255, 0, 0, 0), 4);
  EXPECT_EQ(draw_with("red").count(255, 0, 0, 0), 4);
  EXPECT_EQ(builds, 1);
  manager::destroy();
}

}  // namespace
}  // namespace ulra::gl::test
