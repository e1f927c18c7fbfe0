#include <thread>
#include <vector>

#include "gl_test_support.h"
#include "ulra/gl/framebuffer.h"
#include "ulra/gl/gfx.h"
#include "ulra/gl/gl_buffers.h"
#include "ulra/gl/gl_vertex.h"
#include "ulra/gl/state_keeper.h"
#include "ulra/gl/texture.h"

namespace ulra::gl::test {
namespace {

using drawing_gl_test = gl_fixture;

// Draws into a 16 x 16 target with a unit projection and returns its texels.
template <class Draw>
std::vector<unsigned char> render(Draw draw) {
  texture_rectangle target(true);
  target.put_data(16, 16, nullptr, GL_RGB, GL_RGBA8, GL_UNSIGNED_BYTE);
  framebuffer fb(0, true);
  fb.bind();
  fb.attach(target);
  fb.push_viewport(0, 0, 16, 16);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  GFX::instance().push_ortho(0, 16, 0, 16, -1, 1);
  glColor4f(1, 1, 1, 1);
  draw();
  GFX::instance().pop_ortho();
  std::vector<unsigned char> out(16 * 16 * 4);
  read_pixels(0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  fb.pop_viewport();
  fb.unbind();
  return out;
}

int lit(const std::vector<unsigned char>& pixels) {
  int n = 0;
  for (std::size_t i = 0; i < pixels.size(); i += 4) n += pixels[i] > 0;
  return n;
}

TEST_F(drawing_gl_test, keepers_restore_what_they_found) {
  glDisable(GL_BLEND);
  {
    state_keeper blend(2);
    glEnable(GL_BLEND);
  }
  EXPECT_FALSE(glIsEnabled(GL_BLEND));

  glBlendFunc(GL_ONE, GL_ZERO);
  {
    state_keeper source(22), destination(23);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  GLint src = 0, dst = 0;
  glGetIntegerv(GL_BLEND_SRC, &src);
  glGetIntegerv(GL_BLEND_DST, &dst);
  EXPECT_EQ(src, GL_ONE);
  EXPECT_EQ(dst, GL_ZERO);

  glViewport(1, 2, 30, 40);
  {
    state_keeper viewport(24);
    glViewport(0, 0, 5, 5);
  }
  EXPECT_EQ(GFX::instance().get_viewport(), (std::array<std::int32_t, 4>{1, 2, 30, 40}));

  scissor_state& scissor = scissor_state::instance();
  scissor.set_suppressed(true);
  scissor.enable(true);
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
  scissor.set_suppressed(false);
  scissor.enable(false);

  ulra::test::report_capture capture;
  GFX::instance().set_polygon_mode(4, 3);
  EXPECT_TRUE(capture.contains("engine::translate_graphic_cull_face_mode_to_gl() : mode not translated yet : 4"));
}

TEST_F(drawing_gl_test, value_keepers_hold_the_largest_parameters_in_place) {
  // A 4 x 4 matrix is the most a keeper holds: all sixteen values come back.
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  GLfloat m[16];
  for (int i = 0; i < 16; ++i) m[i] = static_cast<GLfloat>(i + 1);
  glLoadMatrixf(m);
  {
    value_keeper modelview(GL_MODELVIEW_MATRIX);
    EXPECT_TRUE(modelview.holds_values());
    glLoadIdentity();
  }
  GLfloat back[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, back);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(back[i], m[i]) << i;
  glPopMatrix();

  // A keeper saved again puts the first value back before keeping the next.
  glLineWidth(1.0f);
  glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
  {
    value_keeper keeper(GL_LINE_WIDTH);
    glLineWidth(3.0f);
    keeper.save(GL_CURRENT_COLOR);
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 1.0f);
    glColor4f(1, 1, 1, 1);
  }
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_FLOAT_EQ(colour[1], 0.5f);
}

// A parameter the keeper cannot keep is reported once, and the keeper then
// restores nothing (no second report when it ends).
TEST_F(drawing_gl_test, a_parameter_the_keeper_cannot_keep_is_reported_once) {
  ulra::test::report_capture capture;
  {
    value_keeper keeper(GL_LINE_STIPPLE_PATTERN);
    EXPECT_FALSE(keeper.holds_values());
  }
  EXPECT_EQ(capture.records().size(), 1u);
  EXPECT_TRUE(capture.asserts().empty());
  capture.clear();
  { state_keeper untranslated(15); }
  EXPECT_EQ(capture.records().size(), 1u);
  EXPECT_TRUE(capture.contains("graphic state not translated yet : 15"));
  EXPECT_TRUE(capture.asserts().empty());
}

TEST_F(drawing_gl_test, blend_modes_follow_their_table) {
  glBlendFunc(GL_ONE, GL_ZERO);
  set_blend_mode(11, 0.5f);
  GLint src = 0, dst = 0;
  glGetIntegerv(GL_BLEND_SRC, &src);
  glGetIntegerv(GL_BLEND_DST, &dst);
  EXPECT_EQ(src, GL_SRC_ALPHA);
  EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
  set_blend_mode(14, 0.25f);  // unknown: colour only
  glGetIntegerv(GL_BLEND_SRC, &src);
  EXPECT_EQ(src, GL_SRC_ALPHA);
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_FLOAT_EQ(colour[3], 0.25f);
  glBlendFunc(GL_ONE, GL_ZERO);
}

TEST_F(drawing_gl_test, primitives_draw_through_the_vertex_arrays) {
  EXPECT_EQ(lit(render([] { GFX::instance().draw_rectangle(0, 0, 8, 16); })), 8 * 16);
  EXPECT_EQ(render([] { GFX::instance().fill_sector(8, 8, 6, 16, 90, 0); }),
            render([] { GFX::instance().fill_sector(8, 8, 6, 16, 0, 90); }));
  EXPECT_EQ(lit(render([] { GFX::instance().draw_vertex_array(std::vector<gl_vertex_v2f>{}, GL_TRIANGLES); })), 0);
  GLboolean vertex_array = GL_TRUE;
  glGetBooleanv(GL_VERTEX_ARRAY, &vertex_array);
  EXPECT_FALSE(vertex_array);
}

TEST_F(drawing_gl_test, vertex_array_mapping_protocol_and_ranges) {
  gl_vertex_array<gl_vertex_v2f> array(false);
  ASSERT_TRUE(array.init(4, GL_STREAM_DRAW));
  ulra::test::report_capture capture;
  gl_vertex_v2f* first = array.map_buffer();
  EXPECT_EQ(array.map_buffer(), first);
  EXPECT_TRUE(capture.contains("gl_vertex_array::map_buffer : a buffer is already mapped"));
  first[0] = {0, 0}, first[1] = {0, 16}, first[2] = {16, 0}, first[3] = {16, 16};
  array.unmap_buffer();
  array.unmap_buffer();
  EXPECT_TRUE(capture.contains("gl_vertex_array::unmap_buffer : no buffer was mapped"));
  EXPECT_EQ(lit(render([&] { array.draw_arrays(GL_TRIANGLE_STRIP, 1, 4); })), 0);  // one past the end
  EXPECT_EQ(lit(render([&] { array.draw_arrays(GL_TRIANGLE_STRIP, 0, 4); })), 256);

  gl_vertex_array<gl_vertex_v2f> copy(array);
  array.update({{0, 0}, {0, 1}, {1, 0}}, GL_STREAM_DRAW);
  EXPECT_EQ(array.size(), 3);
  EXPECT_EQ(lit(render([&] { copy.draw(GL_TRIANGLE_STRIP); })), 256);

  gl_vertex_array<gl_vertex_t2f_v2f> buffered(true);
  ASSERT_TRUE(buffered.init(4, GL_STREAM_DRAW));
  buffered.update({{0, 0, 0, 0}, {0, 1, 0, 16}, {1, 0, 16, 0}, {1, 1, 16, 16}}, GL_STREAM_DRAW);
  EXPECT_EQ(lit(render([&] { buffered.draw(GL_TRIANGLE_STRIP); })), 256);
}

// The immediate helpers keep their client arrays per call: a UI thread and
// an effect thread drawing at once each get their own geometry.
TEST_F(drawing_gl_test, immediate_helpers_draw_from_two_threads_at_once) {
  std::unique_ptr<gl_context> worker(share_context(0));
  ASSERT_NE(worker, nullptr);
  int worker_lit = 0;
  std::thread effect([&] {
    worker->make_current();
    for (int i = 0; i < 50; ++i)
      worker_lit = lit(render([] { draw_textured_quad(0, 0, 16, 4, GL_TRIANGLE_FAN, false, false); }));
    worker->release_current();
  });
  int main_lit = 0;
  for (int i = 0; i < 50; ++i)
    main_lit = lit(render([] { draw_textured_quad(0, 0, 4, 16, GL_TRIANGLE_FAN, false, true); }));
  effect.join();
  EXPECT_EQ(main_lit, 64);
  EXPECT_EQ(worker_lit, 64);
}

// Vertex buffers may be dropped on any thread, also without a context; their
// names are deleted by the next per-frame flush, where a context is current.
TEST_F(drawing_gl_test, vertex_buffers_dropped_anywhere_are_deleted_by_the_flush) {
  gl_vbo::delete_pending();
  auto a = gl_vbo::create(64, GL_STATIC_DRAW, nullptr);
  auto b = gl_vbo::create(64, GL_STATIC_DRAW, nullptr);
  ASSERT_TRUE(a && b);
  const gl_uint na = a->name(), nb = b->name();
  std::thread([&] { a.reset(); }).join();
  b.reset();
  EXPECT_EQ(gl_vbo::get_pending_deletes(), (std::vector<gl_uint>{na, nb}));
  EXPECT_TRUE(glIsBuffer(na));
  gl_vbo::delete_pending();
  EXPECT_FALSE(glIsBuffer(na));
  EXPECT_FALSE(glIsBuffer(nb));
  EXPECT_TRUE(gl_vbo::get_pending_deletes().empty());
}

TEST_F(drawing_gl_test, read_back_ring_maps_the_previous_frame) {
  auto ring = gl_pbo::create_shared(16 * 16 * 4, GL_STREAM_READ, GL_PIXEL_PACK_BUFFER, nullptr);
  void* first = ring->map(GL_READ_ONLY);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ring->map(GL_READ_ONLY), first);
  ring->unmap();
  ring->unmap();
  const gl_uint start = ring->current_name();
  ring->next();
  EXPECT_NE(ring->current_name(), start);
  ring->next();
  EXPECT_EQ(ring->current_name(), start);
}

}  // namespace
}  // namespace ulra::gl::test

#include "ulra/gl/demo_window.h"

namespace ulra::gl::test {
namespace {

TEST_F(drawing_gl_test, demo_window_draws_its_frames_and_closes) {
  demo_window_options options;
  options.frames = 3;
  options.visible = false;
  options.width = 32;
  options.height = 32;
  options.red = 1.0f;
  options.green = 0.5f;
  options.blue = 0.0f;
  const std::size_t windows_before = gl_window_manager::windows().size();
  demo_window_report report;
  EXPECT_EQ(run_demo_window(options, &report), 0);
  EXPECT_EQ(report.frames_drawn, 3);
  EXPECT_EQ(report.centre_rgba[0], 255);
  EXPECT_NEAR(report.centre_rgba[1], 128, 1);
  EXPECT_EQ(report.centre_rgba[2], 0);
  EXPECT_EQ(gl_window_manager::windows().size(), windows_before);
  ASSERT_TRUE(context().make_current());
}

// The line of text is drawn with the texture font; without text, or with a
// face that cannot be had (reported), the window still draws its frames.
TEST_F(drawing_gl_test, demo_window_draws_its_line_of_text) {
  struct case_t {
    std::string text, face;
    bool expect_text;
  };
  for (const case_t& c : {case_t{"Kaveli", "DejaVu Sans", true}, case_t{"", "DejaVu Sans", false},
                          case_t{"Kaveli", "No Such Face Kaveli", false}}) {
    demo_window_options options;
    options.frames = 2;
    options.visible = false;
    options.width = 160;
    options.height = 64;
    options.text = c.text;
    options.font_face = c.face;
    ulra::test::report_capture capture;
    demo_window_report report;
    EXPECT_EQ(run_demo_window(options, &report), 0);
    EXPECT_EQ(report.frames_drawn, 2);
    if (c.expect_text)
      EXPECT_GT(report.text_pixels, 100) << c.face;
    else
      EXPECT_EQ(report.text_pixels, 0) << c.face;
    EXPECT_EQ(capture.contains("no font file found"), c.face != "DejaVu Sans");
    ASSERT_TRUE(context().make_current());
  }
}

}  // namespace
}  // namespace ulra::gl::test
