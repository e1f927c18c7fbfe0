#include "gl_test_support.h"

#include "ulra/gl/tex_manager.h"
#include "ulra/gl/texture.h"

namespace ulra::gl::test {

std::vector<unsigned char> texels(texture& t) {
  std::vector<unsigned char> out(static_cast<std::size_t>(t.width() * t.height() * 4));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glBindTexture(t.get_target(), t.get_id());
  glGetTexImage(t.get_target(), 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  glBindTexture(t.get_target(), 0);
  return out;
}

void gl_fixture::SetUpTestSuite() {
  window_ = new gl_window("ulra gl test", 0, 0, 64, 64, window_style_popup, false);
  window_->create_context(false, 0, true);
}

void gl_fixture::TearDownTestSuite() {
  // The next suite's window may start a new share group, where names pooled
  // by the texture manager would not exist: give them back while this
  // suite's context is current.
  if (window_ && window_->get_context().make_current() && tex_manager::exists()) {
    tex_manager::instance()->clear_pools();
    tex_manager::instance()->collect();
  }
  delete window_;
  window_ = nullptr;
}

void gl_fixture::SetUp() {
  ASSERT_NE(window_, nullptr);
  ASSERT_NE(context().get_render_context(), nullptr) << "no GL context (is an X server with GLX running?)";
  if (gl_context::get_current_context() != &context()) {
    ASSERT_TRUE(context().make_current());
  }
  while (glGetError() != GL_NO_ERROR) {
  }
}

void gl_fixture::TearDown() {
  std::string errors;
  EXPECT_FALSE(append_gl_errors(errors)) << errors;
}

}  // namespace ulra::gl::test
