#include <thread>
#include <vector>

#include "gl_test_support.h"
#include "ulra/gl/framebuffer.h"
#include "ulra/gl/texture.h"

namespace ulra::gl::test {
namespace {

using framebuffer_gl_test = gl_fixture;

TEST_F(framebuffer_gl_test, multisampled_drawing_is_resolved_into_the_texture) {
  for (int samples : {0, 4}) {
    texture_rectangle target(true);
    target.put_data(8, 8, nullptr, GL_RGB, GL_RGBA8, GL_UNSIGNED_BYTE);
    framebuffer fb(samples, true);
    fb.bind();
    fb.attach(target);
    fb.attach_depth();
    EXPECT_EQ(context().get_bound_framebuffer(), fb.context_data_for(&context()));
    EXPECT_EQ(glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER), GL_FRAMEBUFFER_COMPLETE);
    fb.push_viewport(0, 0, 8, 8);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    fb.pop_viewport();
    fb.resolve();
    auto* record = fb.context_data_for(&context());
    EXPECT_EQ(record->read_fbo() == record->draw_fbo(), samples == 0);
    fb.unbind();
    EXPECT_EQ(context().get_bound_framebuffer(), nullptr);
    const auto pixels = texels(target);
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[1], 255) << "samples " << samples;
    EXPECT_EQ(pixels[pixels.size() - 3], 255);
    EXPECT_EQ(fb.get_texture().get_id(), target.get_id());
  }
}

TEST_F(framebuffer_gl_test, misuse_is_refused_and_state_stays) {
  texture_rectangle target(true);
  target.put_data(4, 4, nullptr, GL_RGB, GL_RGBA8, GL_UNSIGNED_BYTE);
  framebuffer fb(0, true);
  ulra::test::report_capture capture;
  fb.unbind();
  EXPECT_TRUE(capture.contains("Assertion: is_bound_"));
  fb.bind();
  fb.bind();
  EXPECT_TRUE(capture.contains("Assertion: !is_bound_"));
  fb.attach(target, 8);
  EXPECT_TRUE(capture.contains("is_bound_ && tex.is_valid() && attachment < max_color_attachments"));
  fb.detach(0);
  EXPECT_FALSE(fb.get_texture().is_valid());
  fb.unbind();
  GLint bound = -1;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(bound, 0);
}

TEST_F(framebuffer_gl_test, released_gl_objects_are_rebuilt_on_the_next_bind) {
  texture_rectangle target(true);
  target.put_data(4, 4, nullptr, GL_RGB, GL_RGBA8, GL_UNSIGNED_BYTE);
  framebuffer fb(0, true);
  fb.bind();
  fb.attach(target);
  fb.unbind();
  const GLuint first = fb.context_data_for(&context())->read_fbo();
  context().release_framebuffers(true);
  EXPECT_EQ(fb.context_data_for(&context())->read_fbo(), 0u);
  EXPECT_FALSE(glIsFramebuffer(first));
  fb.bind();
  fb.attach(target);
  EXPECT_NE(fb.context_data_for(&context())->read_fbo(), 0u);
  fb.unbind();
}

// Used on two contexts, a framebuffer destroyed on one thread releases that
// record at once and posts the other's release to its context.
TEST_F(framebuffer_gl_test, destruction_releases_records_on_every_context) {
  std::unique_ptr<gl_context> worker(share_context(0));
  ASSERT_NE(worker, nullptr);
  texture_rectangle target(true);
  target.put_data(4, 4, nullptr, GL_RGB, GL_RGBA8, GL_UNSIGNED_BYTE);
  auto fb = std::make_unique<framebuffer>(0, true);
  const void* key = fb.get();
  fb->bind();
  fb->attach(target);
  fb->unbind();
  std::thread([&] {
    worker->make_current();
    fb->bind();
    fb->attach(target);
    fb->unbind();
    worker->release_current();
  }).join();
  EXPECT_EQ(fb->contexts().size(), 2u);
  const std::size_t before = framebuffer::framebuffer_count();
  fb.reset();
  EXPECT_EQ(framebuffer::framebuffer_count(), before - 1);
  EXPECT_EQ(context().framebuffer_records().count(key), 0u);
  EXPECT_EQ(worker->framebuffer_records().count(key), 1u);  // waits for its context
  std::thread([&] {
    worker->make_current();  // runs the posted release
    EXPECT_EQ(worker->framebuffer_records().count(key), 0u);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
    worker->release_current();
  }).join();
}

TEST_F(framebuffer_gl_test, copy_tex_renders_the_source_into_the_destination) {
  texture_rectangle source(true), destination(true);
  std::vector<unsigned char> p(16 * 8 * 4);
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<unsigned char>(i);
  source.put_data(16, 8, p.data(), GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);
  framebuffer fb(0, true);
  fb.copy_tex(source, destination);
  EXPECT_EQ(destination.width(), 16);
  EXPECT_EQ(texels(destination), p);
  const GLuint name = destination.get_id();
  fb.copy_tex(source, destination);
  EXPECT_EQ(destination.get_id(), name);

  texture_rectangle copy(true);
  copy.cpy_from_tex(source);
  EXPECT_EQ(texels(copy), p);
}

}  // namespace
}  // namespace ulra::gl::test
