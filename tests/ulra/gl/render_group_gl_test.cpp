#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gl_test_support.h"
#include "render_target_support.h"
#include "ulra/gl/program.h"
#include "ulra/gl/render_group.h"

namespace ulra::gl::test {
namespace {

// Shows the texture coordinate (red, green) and the colour's blue, through
// the attribute indices `reset` gives (0, 3, 8).
const char* const k_vertex = R"(#version 450 compatibility
layout(location = 0) in vec3 position;
layout(location = 3) in vec4 colour;
layout(location = 8) in vec2 texcoord;
out vec4 v_colour;
out vec2 v_uv;
void main() {
  v_colour = colour;
  v_uv = texcoord;
  gl_Position = gl_ModelViewProjectionMatrix * vec4(position, 1);
}
)";
const char* const k_fragment = R"(#version 450
in vec4 v_colour;
in vec2 v_uv;
out vec4 c;
void main() { c = vec4(v_uv, v_colour.b, 1); }
)";

class render_group_gl_test : public gl_fixture {
 protected:
  void SetUp() override {
    gl_fixture::SetUp();
    program_.set_lang(shader_lang::glsl);
    ASSERT_TRUE(program_.compile(shader_lang::glsl, shader_stage::vertex, k_vertex, "main"));
    ASSERT_TRUE(program_.compile(shader_lang::glsl, shader_stage::fragment, k_fragment, "main"));
    ASSERT_TRUE(program_.link());
  }
  program program_;
};

render_group_vertex vertex(float x, float y, float b = 1) {
  return render_group_vertex{{x, y, 0}, {1, 1, b, 1}, {x, y}};
}

TEST_F(render_group_gl_test, the_effect_quads_draw_by_name_with_their_corners) {
  render_group group;
  EXPECT_TRUE(group.reset());
  EXPECT_EQ(group.colour_attrib(), 3u);
  EXPECT_EQ(group.texcoord_attrib(), 8u);
  struct named {
    const char* name;
    void (*shape)(render_group_vertex*);
    // Red and green of the bottom-left and top-right pixels of a 2 x 2 target.
    std::array<int, 2> bottom_left, top_right;
  };
  const named quads[] = {
      {"", [](render_group_vertex*) {}, {64, 64}, {191, 191}},
      {"fv", flip_quad_vertically, {64, 191}, {191, 64}},
      {"fh", flip_quad_horizontally, {191, 64}, {64, 191}},
      {"t", transpose_quad, {64, 64}, {191, 191}},
      {"tfv", [](render_group_vertex* q) { transpose_quad(q); flip_quad_vertically(q); }, {191, 64}, {64, 191}},
  };
  for (const auto& q : quads) {
    group.add_group(q.name).prog = &program_;
    render_group_vertex* v = group.add_quad();
    ASSERT_NE(v, nullptr);
    fill_unit_quad(v);
    q.shape(v);
  }
  // The second group starts after the first one's vertices and indices, with
  // absolute indices.
  EXPECT_EQ(group.groups()[1].vertex_start, 4);
  EXPECT_EQ(group.groups()[1].index_start, 6);
  EXPECT_EQ(group.groups()[1].index_count, 6);
  EXPECT_EQ((std::vector<std::uint16_t>(group.indices().begin() + 6, group.indices().begin() + 12)),
            (std::vector<std::uint16_t>{4, 7, 6, 4, 6, 5}));

  for (const auto& q : quads) {
    SCOPED_TRACE(std::string("quad '") + q.name + "'");
    bool drawn = false;
    const rgba_image image = render(2, 2, [&] { drawn = group.draw(q.name); });
    EXPECT_TRUE(drawn);
    EXPECT_NEAR(image.at(0, 0)[0], q.bottom_left[0], 1);
    EXPECT_NEAR(image.at(0, 0)[1], q.bottom_left[1], 1);
    EXPECT_NEAR(image.at(1, 1)[0], q.top_right[0], 1);
    EXPECT_NEAR(image.at(1, 1)[1], q.top_right[1], 1);
    EXPECT_EQ(image.at(0, 0)[2], 255);
  }
  GLint bound = -1;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
  EXPECT_EQ(bound, 0);
  glGetIntegerv(GL_CURRENT_PROGRAM, &bound);
  EXPECT_EQ(bound, 0);
}

TEST_F(render_group_gl_test, a_group_of_many_quads_draws_in_its_own_index_range) {
  render_group group;
  group.reset();
  // Group "left": three quads in the left half; group "right": one quad in
  // the right half.
  group.add_group("left").prog = &program_;
  for (int i = 0; i < 3; ++i) {
    render_group_vertex* v = group.add_quad();
    const float y0 = static_cast<float>(i) / 4;
    v[0] = vertex(0, y0);
    v[1] = vertex(0.5f, y0);
    v[2] = vertex(0.5f, y0 + 0.25f);
    v[3] = vertex(0, y0 + 0.25f);
  }
  group.add_group("right").prog = &program_;
  render_group_vertex* v = group.add_quad();
  v[0] = vertex(0.5f, 0, 0.5f);
  v[1] = vertex(1, 0, 0.5f);
  v[2] = vertex(1, 1, 0.5f);
  v[3] = vertex(0.5f, 1, 0.5f);

  const rgba_image left = render(8, 8, [&] { EXPECT_TRUE(group.draw("left")); });
  int lit = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) lit += left.at(x, y)[3] > 0 ? 1 : 0;
  EXPECT_EQ(lit, 4 * 6);  // three quarter-height quads, half the width
  EXPECT_EQ(left.at(6, 1)[3], 0);
  const rgba_image right = render(8, 8, [&] { EXPECT_TRUE(group.draw("right")); });
  EXPECT_EQ(right.at(6, 7)[2], 128);
  EXPECT_EQ(right.at(1, 1)[3], 0);

  EXPECT_FALSE(group.draw("nobody"));
  EXPECT_TRUE(group.draw(render_group_entry{}));  // no indices: nothing to draw

  // Growing the arrays after the first draw gets new storage.
  group.add_group("late").prog = &program_;
  fill_unit_quad(group.add_quad());
  const rgba_image late = render(2, 2, [&] { EXPECT_TRUE(group.draw("late")); });
  EXPECT_EQ(late.count(64, 64, 255), 1);
}

TEST_F(render_group_gl_test, sizes_and_primitive_restart_apply_to_their_draw_only) {
  ulra::test::report_capture capture;
  render_group group;
  group.reset();
  render_group_entry& lines = group.add_group("lines");
  lines.prog = &program_;
  lines.size = 3.0f;
  ASSERT_TRUE(group.add_primitives(primitive_t::lines, {vertex(0, 0.5f), vertex(1, 0.5f)}, {0, 1}));
  // Two strips separated by the restart index.
  render_group_entry& strips = group.add_group("strips");
  strips.prog = &program_;
  strips.primitive_restart = true;
  ASSERT_TRUE(group.add_primitives(primitive_t::triangle_strip,
                                   {vertex(0, 0), vertex(0.25f, 0), vertex(0, 1), vertex(0.25f, 1), vertex(0.75f, 0),
                                    vertex(1, 0), vertex(0.75f, 1), vertex(1, 1)},
                                   {0, 1, 2, 3, 0xFFFF, 4, 5, 6, 7}));

  glLineWidth(1.5f);
  const rgba_image thick = render(8, 8, [&] { EXPECT_TRUE(group.draw("lines")); });
  int rows = 0;
  for (int y = 0; y < 8; ++y) rows += thick.at(4, y)[3] > 0 ? 1 : 0;
  EXPECT_EQ(rows, 3);
  GLfloat width = 0;
  glGetFloatv(GL_LINE_WIDTH, &width);
  EXPECT_EQ(width, 1.5f);

  const rgba_image strip = render(8, 8, [&] { EXPECT_TRUE(group.draw("strips")); });
  EXPECT_GT(strip.at(0, 4)[3], 0);
  EXPECT_EQ(strip.at(4, 4)[3], 0) << "the restart index separates the strips";
  EXPECT_GT(strip.at(7, 4)[3], 0);
  EXPECT_FALSE(glIsEnabled(GL_PRIMITIVE_RESTART));

  // A quad in the strip group switches it to triangles with a report.
  EXPECT_TRUE(capture.asserts().empty());
  ASSERT_NE(group.add_quad(), nullptr);
  EXPECT_EQ(capture.messages(), std::vector<std::string>{"Cannot switch primitive type."});
  EXPECT_EQ(group.groups().back().prim_type, primitive_t::triangles);
  EXPECT_TRUE(group.release());
}

TEST_F(render_group_gl_test, a_fragment_only_program_sees_the_texture_coordinates) {
  // Fixed-function vertex processing reads the conventional arrays the
  // object carries besides the generic attributes.
  program cg_program;
  ASSERT_TRUE(cg_program.compile(shader_lang::cg, shader_stage::fragment,
                                 "#version 450 compatibility\nvoid uv_fp() { gl_FragColor = vec4(gl_TexCoord[0].xy, gl_Color.b, 1); }\n",
                                 "uv_fp"));
  ASSERT_TRUE(cg_program.link());
  for (bool after_reset : {false, true}) {
    SCOPED_TRACE(after_reset ? "attributes 0, 3, 8" : "attributes 0, 1, 2");
    render_group group;
    if (after_reset) group.reset();
    group.add_group("").prog = &cg_program;
    render_group_vertex* v = group.add_quad();
    fill_unit_quad(v);
    for (int i = 0; i < 4; ++i) v[i].colour[2] = 0.5f;
    const rgba_image image = render(2, 2, [&] { EXPECT_TRUE(group.draw("")); });
    EXPECT_EQ(image.count(64, 64, 128), 1);
    EXPECT_EQ(image.count(191, 191, 128), 1);
  }
}

TEST_F(render_group_gl_test, the_vertex_array_object_lives_and_dies_on_its_own_context) {
  auto group = std::make_unique<render_group>();
  group->reset();
  group->add_group("").prog = &program_;
  fill_unit_quad(group->add_quad());
  EXPECT_EQ(render(2, 2, [&] { EXPECT_TRUE(group->draw("")); }).count(64, 64, 255), 1);
  const void* key = group.get();
  EXPECT_EQ(context().vertex_array_records().count(key), 1u);
  // Dropped on a thread without a context: the object waits for its own.
  std::thread([&] { group.reset(); }).join();
  EXPECT_EQ(context().vertex_array_records().count(key), 1u);
  context().run_pending_commands();
  EXPECT_EQ(context().vertex_array_records().count(key), 0u);

  // Drawn on a worker context, the group makes an object there; the
  // worker's teardown deletes it, and the group draws on here again.
  render_group moving;
  moving.reset();
  moving.add_group("").prog = &program_;
  fill_unit_quad(moving.add_quad());
  std::unique_ptr<gl_context> worker(share_context(0));
  ASSERT_NE(worker, nullptr);
  std::thread([&] {
    ASSERT_TRUE(worker->make_current());
    render(2, 2, [&] { EXPECT_TRUE(moving.draw("")); });
    EXPECT_EQ(worker->vertex_array_records().count(&moving), 1u);
    worker->release_current();
  }).join();
  worker->destroy();
  ASSERT_TRUE(context().make_current());
  EXPECT_EQ(render(2, 2, [&] { EXPECT_TRUE(moving.draw("")); }).count(64, 64, 255), 1);
  EXPECT_EQ(context().vertex_array_records().count(&moving), 1u);
}

TEST_F(render_group_gl_test, the_sixteen_bit_indices_are_bounded) {
  ulra::test::report_capture capture;
  render_group group;
  int added = 0;
  while (group.add_quad() != nullptr && added < 20000) ++added;
  EXPECT_EQ(added, 10922);  // 65535 indices hold 10922 quads of six
  EXPECT_EQ(capture.messages(), std::vector<std::string>{"render_group::add_quad : the 16-bit indices are used up"});
  EXPECT_TRUE(group.prepare());
}

}  // namespace
}  // namespace ulra::gl::test
