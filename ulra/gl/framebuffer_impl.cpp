#include <GL/glew.h>

#include "ulra/assert.h"
#include "ulra/gl/framebuffer.h"
#include "ulra/gl/gl_profile.h"
#include "ulra/log_stream.h"

namespace ulra::gl {
namespace {

std::recursive_mutex& registry_mutex() {
  static auto* m = new std::recursive_mutex();
  return *m;
}
std::set<framebuffer*>& all_framebuffers() {
  static auto* s = new std::set<framebuffer*>();
  return *s;
}
std::set<framebuffer*>& managed_framebuffers() {
  static auto* s = new std::set<framebuffer*>();
  return *s;
}

}  // namespace

// --- record -----------------------------------------------------------------------------

framebuffer_context_data::framebuffer_context_data(gl_context* context, framebuffer* framebuffer_p)
    : context_(context), fb(framebuffer_p) {
  if (framebuffer_p) framebuffer_p->add_context(context);
  if (ULRA_ASSERT(fb)) {
    managed_ = fb->is_managed();
    samples_ = fb->get_samples();
  }
}

framebuffer_context_data::~framebuffer_context_data() {
  delete_gl_objects();
  if (!detached_ && fb) fb->remove_context(context_);
}

void framebuffer_context_data::abandon() {
  read_fbo_ = draw_fbo_ = 0;
  renderbuffers_.fill(0);
  renderbuffer_ready_.fill(false);
  if (context_ && context_->get_bound_framebuffer() == this) context_->set_bound_framebuffer(nullptr);
  is_bound_ = false;
}

void framebuffer_context_data::bind() {
  if (!ULRA_ASSERT(!is_bound_)) return;
  if (read_fbo_ == 0 || draw_fbo_ == 0) {
    if (samples_ == 0) {
      glGenFramebuffers(1, &read_fbo_);
      draw_fbo_ = read_fbo_;
    } else {
      glGenFramebuffers(1, &read_fbo_);
      glGenFramebuffers(1, &draw_fbo_);
    }
  }
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &saved_read_binding_);
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &saved_draw_binding_);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, read_fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw_fbo_);
  is_bound_ = true;
  if (managed_ && ULRA_ASSERT(context_)) {
    previous_bound_ = context_->get_bound_framebuffer();
    context_->set_bound_framebuffer(this);
  }
}

void framebuffer_context_data::unbind() {
  if (!ULRA_ASSERT(is_bound_)) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(saved_read_binding_));
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(saved_draw_binding_));
  is_bound_ = false;
  saved_read_binding_ = saved_draw_binding_ = 0;
  if (managed_ && ULRA_ASSERT(context_)) {
    context_->set_bound_framebuffer(previous_bound_);
    previous_bound_ = nullptr;
  }
}

void framebuffer_context_data::attach(const texture& tex, std::uint32_t attachment, std::int32_t layer) {
  if (!ULRA_ASSERT(is_bound_ && tex.is_valid() && attachment < max_color_attachments)) return;
  gl_profile_scope scope("FB attach");
  const GLenum a = GL_COLOR_ATTACHMENT0 + attachment;
  const auto w = static_cast<std::uint32_t>(tex.width()), h = static_cast<std::uint32_t>(tex.height());
  if (w != width_ || h != height_) {
    width_ = w;
    height_ = h;
    renderbuffer_ready_.fill(false);
  }
  const GLuint name = tex.get_id();
  if (samples_ != 0) {
    create_renderbuffer(attachment, tex.get_format());
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, a, tex.get_target(), name, 0);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, a, GL_RENDERBUFFER, renderbuffers_[attachment]);
  } else if (tex.get_type() == 2) {
    glFramebufferTexture3D(GL_FRAMEBUFFER, a, tex.get_target(), name, 0, layer);
  } else {
    glFramebufferTexture2D(GL_FRAMEBUFFER, a, tex.get_target(), name, 0);
  }
}

void framebuffer_context_data::create_renderbuffer(std::uint32_t index, gl_enum internal_format) {
  gl_profile_scope scope("FB create_renderbuffer");
  if (!ULRA_ASSERT(index < max_renderbuffers)) return;
  if (renderbuffer_ready_[index]) return;
  if (renderbuffers_[index] == 0) glGenRenderbuffers(1, &renderbuffers_[index]);
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[index]);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, internal_format, static_cast<GLsizei>(width_),
                                   static_cast<GLsizei>(height_));
  renderbuffer_ready_[index] = true;
}

void framebuffer_context_data::attach_depth() {
  gl_profile_scope scope("FB attach");
  if (!ULRA_ASSERT(is_bound_)) return;
  create_renderbuffer(9, GL_DEPTH_COMPONENT24);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers_[9]);
}

void framebuffer_context_data::detach(std::uint32_t attachment) {
  if (!ULRA_ASSERT(is_bound_ && attachment < max_color_attachments)) return;
  const GLenum a = GL_COLOR_ATTACHMENT0 + attachment;
  if (samples_ != 0) {
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, a, GL_TEXTURE_2D, 0, 0);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, a, GL_RENDERBUFFER, 0);
  } else {
    glFramebufferTexture2D(GL_FRAMEBUFFER, a, GL_TEXTURE_2D, 0, 0);
  }
}

void framebuffer_context_data::detach_depth() {
  if (!ULRA_ASSERT(is_bound_)) return;
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
}

void framebuffer_context_data::resolve() {
  if (samples_ == 0) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, draw_fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, read_fbo_);
  const auto w = static_cast<GLint>(width_), h = static_cast<GLint>(height_);
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, read_fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw_fbo_);
}

void framebuffer_context_data::push_viewport(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  std::array<std::int32_t, 4> current{};
  glGetIntegerv(GL_VIEWPORT, current.data());
  viewport_stack_.push_back(current);
  viewport_ = {x, y, w, h};
  glViewport(x, y, w, h);
}

void framebuffer_context_data::pop_viewport() {
  if (viewport_stack_.empty()) return;  // every pop follows a push
  viewport_ = viewport_stack_.back();
  viewport_stack_.pop_back();
  glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
}

void framebuffer_context_data::delete_gl_objects() {
  gl_profile_scope scope("FB del");
  if (read_fbo_ == 0 || draw_fbo_ == 0) return;
  glDeleteFramebuffers(1, &read_fbo_);
  if (draw_fbo_ != read_fbo_) glDeleteFramebuffers(1, &draw_fbo_);
  glDeleteRenderbuffers(static_cast<GLsizei>(max_renderbuffers), renderbuffers_.data());
  renderbuffers_.fill(0);
  renderbuffer_ready_.fill(false);
  if (managed_ && ULRA_ASSERT(context_) && context_->get_bound_framebuffer() == this)
    context_->set_bound_framebuffer(nullptr);
  read_fbo_ = draw_fbo_ = 0;
  saved_read_binding_ = saved_draw_binding_ = 0;
  previous_bound_ = nullptr;
  is_bound_ = false;
  width_ = height_ = 0;
}

// --- framebuffer ---------------------------------------------------------------------------

framebuffer::framebuffer(std::int32_t samples, bool managed) : managed_(managed), samples_(samples) {
  std::lock_guard lock(registry_mutex());
  all_framebuffers().insert(this);
  if (managed_) managed_framebuffers().insert(this);
}

framebuffer::~framebuffer() {
  records_.release_all();
  std::lock_guard lock(registry_mutex());
  managed_framebuffers().erase(this);
  all_framebuffers().erase(this);
}

void framebuffer::add_context(gl_context* context) {
  records_.add_context(context);
}

void framebuffer::remove_context(gl_context* context) {
  records_.remove_context(context);
}

std::set<gl_context*> framebuffer::contexts() const {
  return records_.contexts();
}

framebuffer::context_data* framebuffer::context_data_for(gl_context* context) {
  std::lock_guard lock(context->data_mutex());
  auto& map = context->framebuffer_records();
  auto it = map.find(this);
  if (it == map.end()) it = map.emplace(this, std::make_unique<context_data>(context, this)).first;
  return static_cast<context_data*>(it->second.get());
}

framebuffer::context_data* framebuffer::current_context_data() {
  gl_context* context = gl_context::get_current_context();
  if (!ULRA_ASSERT(context)) return nullptr;
  return context_data_for(context);
}

void framebuffer::bind() {
  if (auto* d = current_context_data()) d->bind();
}
void framebuffer::unbind() {
  if (auto* d = current_context_data()) d->unbind();
}
void framebuffer::attach(const texture& tex, std::uint32_t attachment, std::int32_t layer) {
  if (auto* d = current_context_data()) d->attach(tex, attachment, layer);
  if (tex.is_valid()) texture_.share_handle_of(tex);
}
void framebuffer::attach_only(const texture& tex, std::uint32_t attachment, std::int32_t layer) {
  if (auto* d = current_context_data()) d->attach(tex, attachment, layer);
}
void framebuffer::attach_depth() {
  if (auto* d = current_context_data()) d->attach_depth();
}
void framebuffer::detach(std::uint32_t attachment) {
  if (auto* d = current_context_data()) d->detach(attachment);
  texture_ = texture_rectangle(true);
}
void framebuffer::detach_depth() {
  if (auto* d = current_context_data()) d->detach_depth();
}
void framebuffer::resolve() {
  if (auto* d = current_context_data()) d->resolve();
}
void framebuffer::push_viewport(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  if (auto* d = current_context_data()) d->push_viewport(x, y, w, h);
}
void framebuffer::pop_viewport() {
  if (auto* d = current_context_data()) d->pop_viewport();
}

void framebuffer::release_gl_objects() {
  records_.for_each_record([](context_record& record) { static_cast<context_data&>(record).delete_gl_objects(); });
}

void framebuffer::copy_tex(texture& src, texture& dst) {
  gl_profile_scope scope("framebuffer::copy_tex");
  if (!src.is_valid()) return;
  if (!dst.is_valid() || dst.width() != src.width() || dst.height() != src.height() ||
      dst.get_format() != src.get_format())
    dst.put_data(src.width(), src.height(), nullptr, GL_RGB, src.get_format(), GL_UNSIGNED_BYTE);
  bind();
  attach(dst, 0, 0);
  push_viewport(0, 0, src.width(), src.height());
  glColor4f(1, 1, 1, 1);
  src.draw(0, 0, 1, 1, true);
  pop_viewport();
  unbind();
}

void framebuffer::free_managed_framebuffers() {
  std::lock_guard lock(registry_mutex());
  log_debug << "Freeing " << managed_framebuffers().size() << " managed framebuffers.";
  for (framebuffer* fb : managed_framebuffers()) fb->release_gl_objects();
  if (!all_framebuffers().empty()) {
    log_warning << "Left with " << all_framebuffers().size() << " framebuffers.";
    ULRA_ASSERT(false);
  }
}

std::size_t framebuffer::framebuffer_count() {
  std::lock_guard lock(registry_mutex());
  return all_framebuffers().size();
}

// --- the context's side ------------------------------------------------------------------

void gl_context::release_framebuffers(bool managed_only) {
  std::lock_guard lock(data_mutex_);
  for (auto& [object, record] : context_data_fb_) {
    auto* data = static_cast<framebuffer_context_data*>(record.get());
    if (!managed_only || data->is_managed()) data->delete_gl_objects();
  }
}

}  // namespace ulra::gl
