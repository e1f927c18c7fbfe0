#include <memory>
#include <thread>
#include <vector>

#include "gl_test_support.h"
#include "render_target_support.h"
#include "ulra/gl/program.h"
#include "ulra/gl/query.h"
#include "ulra/gl/vertex_array.h"
#include "ulra/timing/clock.h"

namespace ulra::gl::test {
namespace {

using query_gl_test = gl_fixture;
using vertex_array_gl_test = gl_fixture;

// Runs `work` on a thread of its own with `worker` current there.
template <class Work>
void on_worker(gl_context& worker, Work work) {
  std::thread([&] {
    ASSERT_TRUE(worker.make_current());
    work();
    worker.release_current();
  }).join();
}

TEST_F(query_gl_test, gpu_timestamps_increase_across_a_draw) {
  query before, after;
  EXPECT_FALSE(before.is_query());
  before.query_counter(GL_TIMESTAMP);
  EXPECT_TRUE(before.is_query());
  render(256, 256, [] {
    for (int i = 0; i < 50; ++i) draw_unit_quad();
  });
  after.query_counter(GL_TIMESTAMP);
  std::uint64_t t0 = 0, t1 = 0;
  before.get_result(GL_QUERY_RESULT, &t0);
  after.get_result(GL_QUERY_RESULT, &t1);
  EXPECT_GT(t0, 0u);
  EXPECT_GT(t1, t0);

  // The name is generated once per context and reused.
  const std::set<gl_context*> contexts = before.contexts();
  EXPECT_EQ(contexts, std::set<gl_context*>{&context()});
  before.query_counter(GL_TIMESTAMP);
  std::uint64_t t2 = 0;
  before.get_result(GL_QUERY_RESULT, &t2);
  EXPECT_GT(t2, t1);

  before.release_gl_objects();
  EXPECT_FALSE(before.is_query());
  before.query_counter(GL_TIMESTAMP);
  EXPECT_TRUE(before.is_query());
}

TEST_F(query_gl_test, without_a_context_nothing_happens_and_the_report_is_throttled) {
  // Far later than any report an earlier test may have filed through the
  // process-wide throttle.
  ulra::timing::manual_clock clock(std::int64_t{1} << 60);
  ulra::timing::scoped_clock_source use(clock);
  ulra::test::report_capture capture;
  query q;
  std::thread([&] {
    std::uint64_t value = 7;
    for (int i = 0; i < 5; ++i) {
      q.query_counter(GL_TIMESTAMP);
      q.get_result(GL_QUERY_RESULT, &value);
      EXPECT_FALSE(q.is_query());
    }
    EXPECT_EQ(value, 7u);
    clock.advance_ns(1'000'000'000);
    q.query_counter(GL_TIMESTAMP);
  }).join();
  // The first lookup is reported, the next ones within a second are not.
  const std::string text = "Attempted to retrieve a query context data with no valid OpenGL context.";
  EXPECT_EQ(capture.messages(), (std::vector<std::string>{text, text}));
  EXPECT_TRUE(q.contexts().empty());
}

TEST_F(query_gl_test, records_are_released_on_their_own_contexts) {
  std::unique_ptr<gl_context> worker(share_context(0));
  ASSERT_NE(worker, nullptr);
  auto q = std::make_unique<query>();
  const void* key = q.get();
  q->query_counter(GL_TIMESTAMP);
  gl_uint worker_name = 0;
  on_worker(*worker, [&] {
    q->query_counter(GL_TIMESTAMP);
    EXPECT_TRUE(q->is_query());
    std::lock_guard lock(worker->data_mutex());
    worker_name = static_cast<query::context_data*>(worker->query_records().at(key).get())->name_;
  });
  EXPECT_EQ(q->contexts().size(), 2u);
  const std::size_t count = query::query_count();
  q.reset();
  EXPECT_EQ(query::query_count(), count - 1);
  EXPECT_EQ(context().query_records().count(key), 0u);
  EXPECT_EQ(worker->query_records().count(key), 1u) << "waits for its own context";
  on_worker(*worker, [&] {
    EXPECT_EQ(worker->query_records().count(key), 0u);
    EXPECT_FALSE(glIsQuery(worker_name));
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
  });

  // A context torn down first leaves the query's list; the query's end
  // then posts nothing to it.
  query survivor;
  on_worker(*worker, [&] { survivor.query_counter(GL_TIMESTAMP); });
  ASSERT_EQ(survivor.contexts().size(), 1u);
  worker->destroy();
  EXPECT_TRUE(survivor.contexts().empty());
}

TEST_F(query_gl_test, shutdown_checks_report_what_is_left) {
  ulra::test::report_capture capture;
  {
    query q;
    vertex_array va;
    query::report_left_over_queries();
    vertex_array::report_left_over_vertex_arrays();
  }
  EXPECT_TRUE(capture.contains("Left with 1 queries."));
  EXPECT_TRUE(capture.contains("Unexpected left over gl::queries"));
  EXPECT_TRUE(capture.contains("Left with 1 vertex arrays."));
  capture.clear();
  query::report_left_over_queries();
  vertex_array::report_left_over_vertex_arrays();
  EXPECT_TRUE(capture.records().empty());
  EXPECT_TRUE(capture.asserts().empty());
}

// Positions at attribute 0 and colours at attribute 2, interleaved.
const char* const k_vertex = R"(#version 450 compatibility
layout(location = 0) in vec3 position;
layout(location = 2) in vec3 colour;
out vec3 v_colour;
void main() { v_colour = colour; gl_Position = gl_ModelViewProjectionMatrix * vec4(position, 1); }
)";
const char* const k_fragment = "#version 450\nin vec3 v_colour;\nout vec4 c;\nvoid main() { c = vec4(v_colour, 1); }\n";

TEST_F(vertex_array_gl_test, draws_from_its_description_and_rebuilds_per_context_after_a_change) {
  program p;
  p.set_lang(shader_lang::glsl);
  ASSERT_TRUE(p.compile(shader_lang::glsl, shader_stage::vertex, k_vertex, "main"));
  ASSERT_TRUE(p.compile(shader_lang::glsl, shader_stage::fragment, k_fragment, "main"));
  ASSERT_TRUE(p.link());
  // A full-target quad as two triangles, coloured red.
  const float vertices[] = {0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0};
  const std::uint16_t indices[] = {0, 1, 2, 0, 2, 3};
  GLuint buffers[2] = {};
  glCreateBuffers(2, buffers);
  glNamedBufferData(buffers[0], sizeof vertices, vertices, GL_STATIC_DRAW);
  glNamedBufferData(buffers[1], sizeof indices, indices, GL_STATIC_DRAW);

  vertex_array va;
  va.clear();
  va.element_buffer() = buffers[1];
  va.binding(0) = {buffers[0], 0, 24};
  va.attribute(0) = {0, 3, GL_FLOAT, false, 0};
  va.attribute(2) = {0, 3, GL_FLOAT, false, 12};
  auto draw = [&] {
    p.enable();
    va.bind();
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
    va.unbind();
    p.disable();
  };
  EXPECT_EQ(render(4, 4, draw).count(255, 0, 0, 0), 16);

  std::unique_ptr<gl_context> worker(share_context(0));
  ASSERT_NE(worker, nullptr);
  gl_uint worker_name = 0;
  on_worker(*worker, [&] {
    va.bind();
    worker_name = va.current_name();
    va.unbind();
  });
  EXPECT_EQ(va.contexts().size(), 2u);
  EXPECT_NE(worker_name, 0u);

  // Reading an accessor counts as a change; attribute 2 now reads the
  // position as colour, so the bottom-right texel turns red + green.
  const std::int32_t version = va.version();
  va.binding(0);
  EXPECT_EQ(va.version(), version + 1);
  va.attribute(2).relative_offset = 0;
  const rgba_image moved = render(4, 4, draw);
  EXPECT_EQ(moved.at(3, 3), (std::array<int, 4>{223, 223, 0, 255}));
  on_worker(*worker, [&] {
    va.bind();
    GLint offset = -1;
    glGetVertexArrayIndexediv(va.current_name(), 2, GL_VERTEX_ATTRIB_RELATIVE_OFFSET, &offset);
    EXPECT_EQ(offset, 0) << "the worker's object was rebuilt on its next bind";
    va.unbind();
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
  });

  // After `clear` nothing enabled before stays enabled.
  va.clear();
  va.bind();
  GLint enabled = -1, element = -1;
  glGetVertexArrayIndexediv(va.current_name(), 2, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
  glGetVertexArrayiv(va.current_name(), GL_ELEMENT_ARRAY_BUFFER_BINDING, &element);
  va.unbind();
  EXPECT_EQ(enabled, 0);
  EXPECT_EQ(element, 0);

  // `unbind` where the array was never used does nothing.
  vertex_array unused;
  glBindVertexArray(va.current_name());
  unused.unbind();
  GLint bound = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
  EXPECT_EQ(static_cast<gl_uint>(bound), va.current_name());
  glBindVertexArray(0);
  EXPECT_TRUE(unused.contexts().empty());

  glDeleteBuffers(2, buffers);
  worker->destroy();
  EXPECT_EQ(va.contexts(), std::set<gl_context*>{&context()});
}

}  // namespace
}  // namespace ulra::gl::test
