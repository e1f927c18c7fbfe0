#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ulra/gl/cg/fragment_program.h"
#include "ulra/gl/cg/vertex_program.h"
#include "ulra/gl/gl_test_support.h"
#include "ulra/gl/render_target_support.h"
#include "ulra/gl/texture.h"

namespace ulra::gl::test {
namespace {

using cg_program_gl_test = gl_fixture;

// An effect's program text: two entry functions sharing the texture.
// Parameter ids: display_fp 0 texture, 1 scale (float2); blend_fade_fp 0
// texture, 1 fade (float), 2 weights (float4[2]).
const char* const k_effect_text = R"(#version 450 compatibility
layout(location = 0) uniform sampler2DRect tex;
#ifdef display_fp
layout(location = 1) uniform vec2 scale;
void display_fp() {
  vec4 c = texture(tex, gl_TexCoord[0].xy);
  gl_FragColor = vec4(c.r * scale.x, c.g * scale.y, c.b, 1);
}
#endif
#ifdef blend_fade_fp
layout(location = 1) uniform float fade;
layout(location = 2) uniform vec4 weights[2];
void blend_fade_fp() {
  gl_FragColor = vec4(texture(tex, gl_TexCoord[0].xy).rgb * fade, 1) + weights[1];
}
#endif
)";

// Process-wide programs, built empty before main, as effects hold them.
cg::fragment_program g_display;
cg::fragment_program g_blend_fade;
int g_loads = 0;

void set_up_effect() {
  if (!g_display.is_loaded()) {
    ++g_loads;
    g_display.load(k_effect_text, "display_fp");
  }
  if (!g_blend_fade.is_loaded()) {
    ++g_loads;
    g_blend_fade.load(k_effect_text, "blend_fade_fp");
  }
}

class effect_fixture : public cg_program_gl_test {
 protected:
  void SetUp() override {
    cg_program_gl_test::SetUp();
    const unsigned char texels[4 * 4 * 4] = {};
    std::vector<unsigned char> image(texels, texels + sizeof texels);
    for (std::size_t i = 0; i < image.size(); i += 4) {
      image[i] = 200;
      image[i + 1] = 100;
      image[i + 2] = 50;
      image[i + 3] = 255;
    }
    source_.put_data(4, 4, image.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
  }
  rgba_image draw_with(cg::fragment_program& p, const std::function<void()>& set_parameters) {
    return render(4, 4, [&] {
      set_parameters();
      p.enable();
      draw_unit_quad(4, 4);
      p.disable();
      glBindTextureUnit(0, 0);
    });
  }
  texture_rectangle source_{true};
};

TEST_F(effect_fixture, programs_load_once_from_one_text_and_draw) {
  for (int frame = 0; frame < 3; ++frame) {
    set_up_effect();
    const rgba_image displayed = draw_with(g_display, [&] {
      g_display.set_texture_parameter(0, source_.get_id());
      g_display.set_parameter_2(1, 0.5f, 2.0f);
    });
    EXPECT_EQ(displayed.count(100, 200, 50), 16) << "frame " << frame;
  }
  EXPECT_EQ(g_loads, 2);
  EXPECT_EQ(g_display.parameter_count(), 2);
  EXPECT_EQ(g_display.entry_point(), "display_fp");
  EXPECT_EQ(g_display.source_name(), "[inlined program code]");

  ASSERT_EQ(g_blend_fade.parameter_count(), 3);
  EXPECT_EQ(g_blend_fade.parameter_id("weights"), 2);
  const float weights[8] = {0, 0, 0, 0, 10.0f / 255, 0, 0, 0};
  const rgba_image faded = draw_with(g_blend_fade, [&] {
    g_blend_fade.set_texture_parameter(0, source_.get_id());
    g_blend_fade.set_parameter_1(1, 0.5f);
    g_blend_fade.set_parameter_array_4(2, 0, 2, weights);
  });
  EXPECT_EQ(faded.count(110, 50, 25), 16);

  // Disabling leaves nothing bound: fixed-function drawing comes back.
  GLint pipeline = -1;
  glGetIntegerv(GL_PROGRAM_PIPELINE_BINDING, &pipeline);
  EXPECT_EQ(pipeline, 0);
}

TEST_F(effect_fixture, parameters_by_a_bad_id_or_of_another_type_are_refused) {
  ulra::test::report_capture capture;
  set_up_effect();
  for (int id : {-1, 2}) {
    capture.clear();
    g_display.set_parameter_2(id, 1, 1);
    EXPECT_EQ(capture.expressions(), std::vector<std::string>{"is_valid_parameter( parameter_id )"}) << id;
  }
  capture.clear();
  g_display.set_parameter_2(1, 0.5f, 2.0f);
  g_display.set_parameter_1(1, 9.0f);  // a float setter on the float2
  EXPECT_TRUE(capture.contains("unable to set fragment_program parameter in : display_fp\n"));
  // Elements outside an array are not written.
  const float four[16] = {};
  capture.clear();
  g_blend_fade.set_parameter_array_4(2, 1, 2, four);
  EXPECT_EQ(capture.asserts().size(), 1u);
  // The float2 kept its value.
  const rgba_image displayed = draw_with(g_display, [&] { g_display.set_texture_parameter(0, source_.get_id()); });
  EXPECT_EQ(displayed.count(100, 200, 50), 16);

  // An unloaded program refuses every parameter.
  cg::fragment_program empty;
  capture.clear();
  empty.set_parameter_1(0, 1);
  empty.set_texture_parameter(0, source_.get_id());
  EXPECT_EQ(capture.expressions(),
            (std::vector<std::string>{"is_valid_parameter( parameter_id )", "is_valid_parameter( parameter_id )"}));
}

TEST_F(effect_fixture, a_failed_compile_is_logged_and_retried_by_the_next_set_up) {
  ulra::test::report_capture capture;
  cg::fragment_program p;
  int loads = 0;
  const char* broken = "#version 450 compatibility\nvoid main_fp() { gl_FragColor = undefined_thing; }\n";
  auto set_up = [&](const char* text) {
    if (p.is_loaded()) return;
    ++loads;
    p.load(text, "main_fp");
  };
  set_up(broken);
  EXPECT_FALSE(p.is_loaded());
  EXPECT_EQ(capture.count("Fragment shader compilation error:"), 1);
  EXPECT_TRUE(capture.contains("undefined_thing")) << "the driver's info log is reported";
  // Nothing is drawn, nothing breaks.
  const rgba_image nothing = render(2, 2, [&] {
    p.set_parameter_1(0, 1);
    p.enable();
    p.disable();
  });
  EXPECT_EQ(nothing.count(0, 0, 0, 0), 4);

  set_up(broken);
  EXPECT_EQ(loads, 2);
  const char* good = "#version 450 compatibility\nlayout(location = 0) uniform float v;\nvoid main_fp() { gl_FragColor = vec4(v, 0, 0, 1); }\n";
  set_up(good);
  EXPECT_TRUE(p.is_loaded());
  EXPECT_EQ(loads, 3);
  set_up(good);
  EXPECT_EQ(loads, 3);

  // A failed recompile keeps the loaded program running.
  p.load(broken, "main_fp");
  EXPECT_TRUE(p.is_loaded());
  EXPECT_EQ(p.parameter_count(), 1);
  const rgba_image red = draw_with(p, [&] { p.set_parameter_1(0, 1); });
  EXPECT_EQ(red.count(255, 0, 0, 0), 16);

  // An entry point that the text lacks, or that is no function name.
  capture.clear();
  cg::fragment_program other;
  other.load(good, "missing_fp");
  EXPECT_FALSE(other.is_loaded());
  other.load(good, "main_fp() {} void x");
  EXPECT_FALSE(other.is_loaded());
  EXPECT_EQ(capture.count("Fragment shader compilation error:"), 2);

  p.unload();
  EXPECT_FALSE(p.is_loaded());
  EXPECT_FALSE(p.is_initialised());
  EXPECT_EQ(p.parameter_count(), 0);
}

TEST_F(effect_fixture, vertex_and_fragment_programs_bind_together) {
  // The vertex program moves the unit quad into the left half; the fragment
  // program colours it.
  const char* vertex_text = R"(#version 450 compatibility
layout(location = 0) uniform vec2 shift;
layout(location = 1) uniform sampler3D volume;
void move_vp() {
  gl_Position = gl_ModelViewProjectionMatrix * vec4(gl_Vertex.x * 0.5 + shift.x + texture(volume, vec3(0)).x * shift.y, gl_Vertex.y, 0, 1);
}
)";
  const char* fragment_text = "#version 450\nout vec4 c;\nvoid green_fp() { c = vec4(0, 1, 0, 1); }\n";
  ulra::test::report_capture capture;
  cg::vertex_program v;
  cg::fragment_program f;
  v.load(vertex_text, "move_vp");
  f.load(fragment_text, "green_fp");
  ASSERT_TRUE(v.is_loaded());
  ASSERT_TRUE(f.is_loaded());
  // A vertex program does not accept 3-D samplers.
  EXPECT_EQ(v.parameter_count(), 1);
  EXPECT_EQ(capture.summaries(), std::vector<std::string>{"0 | using unsupported parameter type: volume"});

  const rgba_image image = render(8, 8, [&] {
    v.set_parameter_2(0, 0, 0);
    v.enable();
    f.enable();
    draw_unit_quad();
    f.disable();
    v.disable();
  });
  EXPECT_EQ(image.count(0, 255, 0, 0), 32);
  EXPECT_EQ(image.at(1, 4), (std::array<int, 4>{0, 255, 0, 255}));
  EXPECT_EQ(image.at(6, 4), (std::array<int, 4>{0, 0, 0, 0}));
}

// Process-wide programs are destroyed at exit, which unloads them; the
// program name goes where a context of the share group is current.
TEST_F(cg_program_gl_test, destruction_unloads_on_a_context_of_the_share_group) {
  const char* text = "#version 450\nout vec4 c;\nvoid one_fp() { c = vec4(1); }\n";
  auto here = std::make_unique<cg::fragment_program>();
  here->load(text, "one_fp");
  const gl_uint first = here->gl_program();
  ASSERT_TRUE(glIsProgram(first));
  here.reset();
  EXPECT_FALSE(glIsProgram(first));

  auto elsewhere = std::make_unique<cg::vertex_program>();
  elsewhere->load("#version 450\nvoid pass_vp() { gl_Position = vec4(0); }\n", "pass_vp");
  const gl_uint second = elsewhere->gl_program();
  ASSERT_TRUE(glIsProgram(second));
  std::thread([&] { elsewhere.reset(); }).join();  // no context on that thread
  EXPECT_TRUE(glIsProgram(second));
  context().run_pending_commands();
  EXPECT_FALSE(glIsProgram(second));
}

TEST_F(cg_program_gl_test, state_matrices_reach_the_program) {
  const char* text = R"(#version 450 compatibility
layout(location = 0) uniform mat4 mvp;
void check_fp() { vec4 p = mvp * vec4(1, 0, 0, 1); gl_FragColor = vec4(p.x * 0.25, p.w * 0.5, 0, 1); }
)";
  cg::fragment_program p;
  p.load(text, "check_fp");
  ASSERT_TRUE(p.is_loaded());
  const rgba_image image = render(2, 2, [&] {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(1, 0, 0);  // (1, 0, 0, 1) -> x = 2 in model-view space
    p.set_state_matrix_parameter(0, cg::gl_matrix::modelview, cg::gl_matrix_transform::identity);
    glPopMatrix();
    p.enable();
    draw_unit_quad();
    p.disable();
  });
  EXPECT_EQ(image.count(128, 128, 0, 1), 4);

  double rows[16] = {4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const rgba_image scaled = render(2, 2, [&] {
    p.set_matrix_parameter(0, rows);
    p.enable();
    draw_unit_quad();
    p.disable();
  });
  EXPECT_EQ(scaled.count(255, 128, 0, 1), 4);
}

}  // namespace
}  // namespace ulra::gl::test
