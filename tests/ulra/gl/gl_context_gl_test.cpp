#include <atomic>
#include <future>
#include <thread>

#include "gl_test_support.h"
#include "ulra/gl/framebuffer.h"
#include "ulra/gl/gl_hooks.h"
#include "ulra/gl/texture.h"

namespace ulra::gl::test {
namespace {

using gl_context_gl_test = gl_fixture;

TEST_F(gl_context_gl_test, creates_a_compatibility_context_of_version_4_5_or_later) {
  GLint major = 0, minor = 0, profile = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  EXPECT_GE(major * 10 + minor, 45);
  EXPECT_TRUE(profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT);
  EXPECT_EQ(gl_context::get_current_context(), &context());
  EXPECT_GT(get_max_texture_width(), 0);
  EXPECT_EQ(get_max_texture_width(), get_max_framebuffer_width());
}

// A texture uploaded on a worker context is read back on the main context,
// and the thread map knows which context each thread holds.
TEST_F(gl_context_gl_test, contexts_on_several_threads_share_texture_names) {
  std::unique_ptr<gl_context> worker(share_context(0));
  ASSERT_NE(worker, nullptr);
  GLuint name = 0;
  gl_context* seen_on_worker = nullptr;
  std::thread([&] {
    ASSERT_TRUE(worker->make_current());
    seen_on_worker = gl_context::get_current_context();
    const unsigned char texel[4] = {10, 20, 30, 40};
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFinish();
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
    EXPECT_TRUE(worker->release_current());
    EXPECT_EQ(gl_context::get_current_context(), nullptr);
  }).join();
  EXPECT_EQ(seen_on_worker, worker.get());
  EXPECT_EQ(gl_context::get_current_context(), &context());
  unsigned char back[4] = {};
  glBindTexture(GL_TEXTURE_2D, name);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back);
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(back[0], 10);
  EXPECT_EQ(back[3], 40);
  glDeleteTextures(1, &name);
}

TEST_F(gl_context_gl_test, posted_commands_run_before_the_next_swap_and_not_on_invalid_contexts) {
  std::vector<int> order;
  const auto hook = gl_hooks::instance()->add(2, [&](int e) { order.push_back(e); });
  const auto hook3 = gl_hooks::instance()->add(3, [&](int e) { order.push_back(e); });
  const auto hook4 = gl_hooks::instance()->add(4, [&](int e) { order.push_back(e); });
  std::thread([&] { context().post_command([&] { order.push_back(1); }); }).join();
  EXPECT_TRUE(order.empty());
  EXPECT_TRUE(context().swap_buffers());
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
  gl_hooks::instance()->remove(hook);
  gl_hooks::instance()->remove(hook3);
  gl_hooks::instance()->remove(hook4);

  ulra::test::report_capture capture;
  gl_context empty;
  bool ran = false;
  empty.post_command([&] { ran = true; });
  empty.run_pending_commands();
  EXPECT_FALSE(ran);
  EXPECT_TRUE(capture.contains("Command sent to an invalid gl_context."));
}

TEST_F(gl_context_gl_test, releasing_a_missing_record_is_reported) {
  ulra::test::report_capture capture;
  int object = 0;
  EXPECT_FALSE(context().release_query_data(&object));
  EXPECT_TRUE(capture.contains("Trying to destroy context data for a non-existing query."));
  EXPECT_FALSE(context().release_framebuffer_data(&object));
  EXPECT_TRUE(capture.contains("Trying to destroy context data for a non-existing framebuffer."));
}

// A context that is current on another thread cannot be made current for its
// teardown: its framebuffer records are detached without GL calls, so the
// objects of the same names on the destroying thread's context survive.
TEST_F(gl_context_gl_test, destroy_detaches_records_when_the_context_cannot_be_made_current) {
  std::unique_ptr<gl_context> worker(share_context(0));
  ASSERT_NE(worker, nullptr);
  framebuffer fb(0, true);
  texture_rectangle target(true);
  target.put_data(4, 4, nullptr, GL_RGBA, GL_RGBA8, GL_UNSIGNED_BYTE);

  std::promise<GLuint> worker_fbo;
  std::promise<void> destroyed;
  std::thread t([&] {
    worker->make_current();
    fb.bind();
    fb.attach(target);
    fb.unbind();
    worker_fbo.set_value(fb.context_data_for(worker.get())->read_fbo());
    destroyed.get_future().wait();
    worker->release_current();
  });
  const GLuint name = worker_fbo.get_future().get();

  // The main context holds a framebuffer object of the same name.
  std::vector<GLuint> generated;
  for (GLuint n = 0; n < name;) {
    glGenFramebuffers(1, &n);
    generated.push_back(n);
    glBindFramebuffer(GL_FRAMEBUFFER, n);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  const bool mine_before = glIsFramebuffer(name);

  ulra::test::report_capture capture;
  worker->destroy();
  destroyed.set_value();
  t.join();
  EXPECT_TRUE(capture.contains("its per-context objects are detached without deletion"));
  EXPECT_TRUE(fb.contexts().empty());
  EXPECT_TRUE(mine_before);
  EXPECT_TRUE(glIsFramebuffer(name));
  EXPECT_EQ(gl_context::get_current_context(), &context());
  glDeleteFramebuffers(static_cast<GLsizei>(generated.size()), generated.data());
}

TEST(gl_hooks_test, a_hook_removed_during_its_trigger_runs_until_that_trigger_ends) {
  int calls = 0;
  std::uint64_t id = 0;
  id = gl_hooks::instance()->add(42, [&](int) {
    ++calls;
    EXPECT_TRUE(gl_hooks::instance()->remove(id));
  });
  gl_hooks::instance()->trigger(42);
  gl_hooks::instance()->trigger(42);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(gl_hooks::instance()->remove(0));
  EXPECT_FALSE(gl_hooks::instance()->remove(id));
}

TEST_F(gl_context_gl_test, pending_errors_are_listed_once_each) {
  // Mesa keeps one error flag only, so the real driver shows one code; the
  // sequence of several codes goes through the reader seam.
  glEnable(0x1234);
  std::string text;
  EXPECT_TRUE(append_gl_errors(text));
  EXPECT_EQ(text, "1280=GL_INVALID_ENUM");
  text.clear();
  EXPECT_FALSE(append_gl_errors(text));

  struct case_t {
    std::vector<gl_enum> codes;
    std::string expected;
  };
  const case_t cases[] = {
      {{GL_INVALID_ENUM, GL_INVALID_OPERATION, GL_NO_ERROR}, "1280=GL_INVALID_ENUM 1282=GL_INVALID_OPERATION"},
      {{GL_OUT_OF_MEMORY, GL_OUT_OF_MEMORY, GL_INVALID_VALUE}, "1285=GL_OUT_OF_MEMORY"},  // a repeat ends the reading
      {{GL_NO_ERROR}, ""},
  };
  for (const auto& c : cases) {
    std::size_t next = 0;
    std::string out;
    const bool any = append_gl_errors(out, [&] { return next < c.codes.size() ? c.codes[next++] : GL_NO_ERROR; });
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(any, !c.expected.empty());
  }
}

}  // namespace
}  // namespace ulra::gl::test
