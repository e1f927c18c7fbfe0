#include <GL/glew.h>

#include "ulra/gl/gl_buffers.h"
#include "ulra/gl/gl_context.h"
#include "ulra/gl/gl_profile.h"
#include "ulra/log_stream.h"

namespace ulra::gl {
namespace {

// The queue of vertex-buffer names waiting for deletion. Destructors on any
// thread append, the UI frame drains: hence the lock.
std::mutex& pending_mutex() {
  static auto* m = new std::mutex();
  return *m;
}
std::vector<gl_uint>*& pending_list() {
  static std::vector<gl_uint>* list = nullptr;
  return list;
}

}  // namespace

std::shared_ptr<gl_vbo> gl_vbo::create(std::int32_t size, gl_enum usage, const void* data) {
  glGetError();
  GLuint name = 0;
  glGenBuffers(1, &name);
  glBindBuffer(GL_ARRAY_BUFFER, name);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size), data, usage);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  if (glGetError() != GL_NO_ERROR) {
    log_error << log_module("gl") << "gl_vbo::create() failed.";
    if (name) glDeleteBuffers(1, &name);
    return {};
  }
  return std::shared_ptr<gl_vbo>(new gl_vbo(name, size));
}

gl_vbo::~gl_vbo() {
  if (!name_) return;
  std::lock_guard lock(pending_mutex());
  if (!pending_list()) pending_list() = new std::vector<gl_uint>();
  pending_list()->push_back(name_);
}

void gl_vbo::bind() {
  glBindBuffer(GL_ARRAY_BUFFER, name_);
}
void gl_vbo::unbind() {
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void* gl_vbo::map(gl_enum access) {
  GLint bound = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
  if (static_cast<gl_uint>(bound) != name_) glBindBuffer(GL_ARRAY_BUFFER, name_);
  return glMapBuffer(GL_ARRAY_BUFFER, access);
}

void gl_vbo::unmap() {
  glUnmapBuffer(GL_ARRAY_BUFFER);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

std::vector<gl_uint> gl_vbo::get_pending_deletes() {
  std::lock_guard lock(pending_mutex());
  return pending_list() ? *pending_list() : std::vector<gl_uint>{};
}

void gl_vbo::delete_pending() {
  std::vector<gl_uint> names;
  {
    std::lock_guard lock(pending_mutex());
    if (!pending_list() || pending_list()->empty()) return;
    names.swap(*pending_list());
    pending_list()->reserve(names.capacity());
  }
  // Buffer names are shared by the group: any of its contexts may delete them.
  gl_context::run_on_share_group([names = std::move(names)] {
    for (GLuint name : names) glDeleteBuffers(1, &name);
  });
}

void gl_vbo::release_pending() {
  delete_pending();
  std::lock_guard lock(pending_mutex());
  delete pending_list();
  pending_list() = nullptr;
}

// --- gl_pbo ------------------------------------------------------------------------

struct gl_pbo::impl {
  std::vector<GLuint> buffers_ = std::vector<GLuint>(2, 0);
  int index_ = 0;
  std::int32_t size_ = 0;
  GLenum target_ = 0;
  GLenum usage_ = 0;
  void* mapped_ = nullptr;
};

gl_pbo::gl_pbo(std::unique_ptr<impl> p) : impl_(std::move(p)) {}

std::shared_ptr<gl_pbo> gl_pbo::create_shared(std::int32_t size, gl_enum usage, gl_enum target, const void* data) {
  auto record = std::make_unique<impl>();
  record->size_ = size;
  record->target_ = target;
  record->usage_ = usage;
  glGenBuffers(2, record->buffers_.data());
  for (int i = 0; i < 2; ++i) {
    record->index_ = i;
    glBindBuffer(target, record->buffers_[i]);
    glBufferData(target, static_cast<GLsizeiptr>(size), data, usage);
    glBindBuffer(target, 0);
  }
  record->index_ = 0;
  return std::shared_ptr<gl_pbo>(new gl_pbo(std::move(record)));
}

gl_pbo::~gl_pbo() {
  // The ring's user drops it on its own GL thread; where that thread has no
  // context any more, the deletion goes to a context of the share group.
  const bool mapped = impl_->mapped_ != nullptr;
  const GLuint names[2] = {impl_->buffers_[0], impl_->buffers_[1]};
  const GLuint mapped_name = impl_->buffers_[impl_->index_];
  const GLenum target = impl_->target_;
  gl_context::run_on_share_group([=] {
    if (mapped) {
      glBindBuffer(target, mapped_name);
      glUnmapBuffer(target);
      glBindBuffer(target, 0);
    }
    glDeleteBuffers(2, names);
  });
}

void gl_pbo::bind() {
  glBindBuffer(impl_->target_, impl_->buffers_[impl_->index_]);
}
void gl_pbo::unbind() {
  glBindBuffer(impl_->target_, 0);
}

void* gl_pbo::map(gl_enum access) {
  gl_profile_scope scope("gl_pbo:: map", gl_profile_scope::named, 0);
  if (impl_->mapped_) return impl_->mapped_;
  glBindBuffer(impl_->target_, impl_->buffers_[impl_->index_]);
  if (impl_->target_ != GL_PIXEL_PACK_BUFFER) {
    gl_profile_scope orphaning("gl_pbo::orphaning", gl_profile_scope::named, 0);
    glBufferData(impl_->target_, static_cast<GLsizeiptr>(impl_->size_), nullptr, impl_->usage_);
  }
  impl_->mapped_ = glMapBuffer(impl_->target_, access);
  glBindBuffer(impl_->target_, 0);
  return impl_->mapped_;
}

void gl_pbo::unmap() {
  if (!impl_->mapped_) return;
  glBindBuffer(impl_->target_, impl_->buffers_[impl_->index_]);
  glUnmapBuffer(impl_->target_);
  impl_->mapped_ = nullptr;
  glBindBuffer(impl_->target_, 0);
}

void gl_pbo::next() {
  impl_->index_ = (impl_->index_ + 1) % static_cast<int>(impl_->buffers_.size());
}
std::int32_t gl_pbo::size() const {
  return impl_->size_;
}
gl_uint gl_pbo::current_name() const {
  return impl_->buffers_[impl_->index_];
}

}  // namespace ulra::gl
