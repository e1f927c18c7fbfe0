#include <GL/glew.h>

#include <cstdint>
#include <cstdio>

#include "ulra/assert.h"
#include "ulra/gl/gl_context.h"
#include "ulra/gl/gl_profile.h"
#include "ulra/gl/gl_settings.h"
#include "ulra/gl/gl_window.h"
#include "ulra/gl/tex_manager.h"
#include "ulra/gl/texture_pbo.h"
#include "ulra/log_stream.h"
#include "ulra/timing/clock.h"
#include "ulra/timing/report_throttle.h"

namespace ulra::gl {
namespace {

const char* const k_module = "texture_pbo";
ulra::timing::report_throttle g_wait_failure_throttle(10000);

const void* offset_pointer(std::uint32_t offset) {
  return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset));
}

}  // namespace

// --- pbo_buffers ------------------------------------------------------------------------

pbo_buffers::pbo_buffers(std::int32_t count)
    : buffer_ids_(static_cast<std::size_t>(count), 0),
      buffer_ptrs_(static_cast<std::size_t>(count), nullptr),
      fences_(static_cast<std::size_t>(count)) {}

pbo_buffers::~pbo_buffers() {
  if (!valid_) return;
  // Deleting a mapped buffer unmaps it; any context of the share group may.
  gl_context::run_on_share_group(
      [names = buffer_ids_] { glDeleteBuffers(static_cast<GLsizei>(names.size()), names.data()); });
}

void pbo_buffers::create(std::int32_t size, bool persistent) {
  size_ = size;
  persistent_ = persistent;
  glGenBuffers(static_cast<GLsizei>(buffer_ids_.size()), buffer_ids_.data());
  for (std::size_t i = 0; i < buffer_ids_.size(); ++i) {
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer_ids_[i]);
    if (persistent) {
      glBufferStorage(GL_PIXEL_UNPACK_BUFFER, size, nullptr,
                      GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT | GL_DYNAMIC_STORAGE_BIT);
      void* pbo_ptr =
          glMapBufferRange(GL_PIXEL_UNPACK_BUFFER, 0, size,
                           GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
      ULRA_ASSERT(pbo_ptr != 0);
      buffer_ptrs_[i] = pbo_ptr;
    } else {
      glBufferData(GL_PIXEL_UNPACK_BUFFER, size, nullptr, GL_STREAM_DRAW);
    }
  }
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  valid_ = true;
}

gl_uint pbo_buffers::buffer_id(std::int32_t buffer_idx) const {
  if (!ULRA_ASSERT(valid_ && buffer_idx >= 0 && buffer_idx < static_cast<std::int32_t>(buffer_ids_.size()))) return 0;
  return buffer_ids_[static_cast<std::size_t>(buffer_idx)];
}

bool pbo_buffers::wait_buffer(std::int32_t index) {
  if (index < 0 || index >= count()) return false;
  gl_fence_sync& fence = fences_[static_cast<std::size_t>(index)];
  if (!fence.is_set()) return false;
  const double start = ulra::timing::get_precise_time_ms_double();
  const GLenum status = fence.client_wait();
  if (status == GL_ALREADY_SIGNALED || status == GL_CONDITION_SATISFIED) fence.delete_fence();
  if (status == GL_ALREADY_SIGNALED) return false;
  if (status == GL_TIMEOUT_EXPIRED || status == GL_CONDITION_SATISFIED) {
    if (settings::dev_mode_debug()) {
      char text[128];
      std::snprintf(text, sizeof text, "PERF> PBO waited for %0.3f ms. Increasing number of PBO buffers may fix this.",
                    ulra::timing::get_precise_time_ms_double() - start);
      log_warning << text;
    }
    return status == GL_CONDITION_SATISFIED;
  }
  if (g_wait_failure_throttle.due())
    log_error << "Failed to wait for GL fence (client_wait())" << ulra::timing::repeat_note;
  return false;
}

// --- pbo -------------------------------------------------------------------------------------

pbo::pbo() = default;

pbo::~pbo() {
  std::lock_guard lock(mutex_);
  // Deleting the buffers unmaps a buffer still mapped for writing.
  write_buffer_locked_ = false;
  destroy();
}

bool pbo::init(std::int32_t width, std::int32_t height, std::int32_t buffer_size, gl_enum internal_format) {
  gl_profile_scope scope("pbo::init");
  std::lock_guard lock(mutex_);
  if (!ULRA_ASSERT(buffer_size > 0)) return false;
  ULRA_ASSERT(!is_write_buffer_locked());
  if (is_valid()) destroy();
  {
    gl_profile_scope s("pbo::pbo_init");
    pbo_buffers_ = tex_manager::instance()->allocate_pbo(buffer_size, settings::gpu_pbo_num_buffers());
  }
  {
    gl_profile_scope s("pbo::tex_init");
    // One texture (one block) per buffer. Copies of a handle would share one
    // block, so every handle is built on its own; the vector never grows in
    // place, because handles moved by a reallocation would leave the
    // texture manager's registry.
    const auto count = static_cast<std::size_t>(pbo_buffers_->count());
    if (textures_.size() != count) {
      textures_.clear();
      textures_.reserve(count);
      for (std::size_t i = 0; i < count; ++i) textures_.emplace_back(true);
    }
    for (auto& t : textures_)
      if (!t.matches_storage(width, height, internal_format))
        t.put_data(width, height, nullptr, GL_RGB, internal_format, GL_UNSIGNED_BYTE, false);
  }
  current_buffer_ = 0;
  ready_buffer_ = 0;
  if (async_.load()) {
    gl_profile_scope s("pbo::async_ctx_init");
    tex_manager::instance()->create_async_context();
  }
  return true;
}

void pbo::destroy() {
  gl_profile_scope scope("pbo::destroy");
  std::lock_guard lock(mutex_);
  if (!ULRA_ASSERT(!write_buffer_locked_)) return;
  write_buffer_ = nullptr;
  buffer_offset_ = 0;
  write_buffer_locked_ = false;
  upload_ready_ = false;
  if (pbo_buffers_ && tex_manager::instance()->recycling_enabled()) tex_manager::instance()->recycle_pbo(pbo_buffers_);
  pbo_buffers_.reset();
  for (auto& t : textures_) t.make_shared_texture();
}

bool pbo::swap() {
  std::lock_guard lock(mutex_);
  if (!is_valid()) return false;
  ready_buffer_ = current_buffer_;
  current_buffer_ = (current_buffer_ + 1) % pbo_buffers_->count();
  return true;
}

void* pbo::get_write_buffer() {
  gl_profile_scope scope("pbo::swap/get_write_buffer");
  std::lock_guard lock(mutex_);
  if (pbo_buffers_ && pbo_buffers_->is_persistent()) {
    if (is_valid()) {
      ready_buffer_ = current_buffer_;
      current_buffer_ = (current_buffer_ + 1) % pbo_buffers_->count();
    }
    pbo_buffers_->wait_buffer(current_buffer_);
    const std::int32_t idx = current_buffer_;
    write_buffer_ = ULRA_ASSERT(idx >= 0 && idx < static_cast<std::int32_t>(pbo_buffers_->buffer_ptrs_.size()))
                        ? pbo_buffers_->buffer_ptrs_[static_cast<std::size_t>(idx)]
                        : nullptr;
    upload_ready_ = true;
  } else if (!ULRA_ASSERT(write_buffer_ == 0)) {
    write_buffer_locked_ = true;  // still held: the same buffer again
  } else {
    if (!ULRA_ASSERT_MSG((bool)pbo_buffers_, "get_write_buffer - failed, pbo not initialized.")) {
      return nullptr;
    }
    swap();
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, pbo_buffers_->buffer_id(current_buffer_));
    if (settings::gpu_pbo_num_buffers() < 3)
      glBufferData(GL_PIXEL_UNPACK_BUFFER, pbo_buffers_->size(), nullptr, GL_STREAM_DRAW);
    void* pPixelsPBO = glMapBuffer(GL_PIXEL_UNPACK_BUFFER, GL_WRITE_ONLY);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    if (!ULRA_ASSERT_MSG(pPixelsPBO != 0, "get_write_buffer - failed, unable to map pbo buffer.")) {
      return nullptr;
    }
    write_buffer_ = pPixelsPBO;
    write_buffer_locked_ = true;
  }
  buffer_offset_ = 0;
  write_buffer_ready_.release();  // beyond the maximum of 1 the signal is lost
  return write_buffer_;
}

void* pbo::wait_write_buffer() {
  write_buffer_ready_.acquire();
  std::lock_guard lock(mutex_);
  return write_buffer_;
}

void pbo::release_write_buffer() {
  gl_profile_scope scope("pbo::release_write_buffer");
  std::lock_guard lock(mutex_);
  if (!write_buffer_locked_ || !write_buffer_) return;
  write_buffer_locked_ = false;
  write_buffer_ = nullptr;
  upload_ready_ = true;
  if (pbo_buffers_ && !pbo_buffers_->is_persistent()) {
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, pbo_buffers_->buffer_id(current_buffer_));
    if (!glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER))
      log_error << log_module(k_module) << "release_write_buffer - failed, Couldn't unmap pixel buffer object.";
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  }
}

bool pbo::set_fence() {
  std::lock_guard lock(mutex_);
  if (!pbo_buffers_ || !pbo_buffers_->is_persistent()) return true;
  auto& fence = pbo_buffers_->fences_[static_cast<std::size_t>(current_buffer_)];
  fence.set();
  return fence.is_set();
}

void pbo::put_data(std::int32_t width, std::int32_t height, const void*, gl_enum format, gl_enum internal_format,
                   gl_enum type) {
  gl_profile_scope scope("pbo::put_data");
  {
    std::lock_guard lock(mutex_);
    if (!ULRA_ASSERT_MSG((bool)pbo_buffers_, "put_data - failed, pbo_buffer not initialized.")) {
      return;
    }
    if (!ULRA_ASSERT_MSG(pbo_buffers_->buffer_id(current_buffer_) != 0, "put_data - failed, current buffer invalid.")) {
      return;
    }
    ULRA_ASSERT_MSG(is_valid(), "texture_pbo::put_data : PBO not valid");
    if (!async_.load()) {
      if (is_valid() && upload_ready_) {
        if (!ULRA_ASSERT_MSG(!write_buffer_locked_, "put_data - failed, write_buffer_locked.")) {
          return;
        }
        auto& tex = textures_[static_cast<std::size_t>(current_buffer_)];
        tex.bind();
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, pbo_buffers_->buffer_id(current_buffer_));
        tex.put_data(width, height, offset_pointer(buffer_offset_), format, internal_format, type, true);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
      }
      return;
    }
  }
  if (is_valid()) tex_manager::instance()->async_put_data(this, width, height, format, internal_format, type);
}

void pbo::upload_from_job(std::int32_t width, std::int32_t height, std::uint32_t offset, gl_enum format,
                          gl_enum internal_format, gl_enum type) {
  bool locked = false;
  {
    std::lock_guard lock(mutex_);
    locked = write_buffer_locked_;
  }
  if (locked) {
    gl_profile_scope s("tex_manager::release_write_buffer", gl_profile_scope::named);
    release_write_buffer();
  }
  {
    gl_profile_scope s("tex_manager_async_put_data", gl_profile_scope::named);
    std::lock_guard lock(mutex_);
    if (textures_.empty()) return;
    auto& tex = textures_[static_cast<std::size_t>(current_buffer_)];
    if (async_.load()) tex.sync_wait();
    const gl_uint name = is_valid() && upload_ready_ ? pbo_buffers_->buffer_id(current_buffer_) : 0;
    if (name == 0) {
      // Nothing was written into a buffer: there is nothing to copy, and the
      // offset must not be read as a client address.
      log_error << log_module(k_module) << "put_data - failed, no buffer ready for upload.";
    } else {
      tex.bind();
      glBindBuffer(GL_PIXEL_UNPACK_BUFFER, name);
      tex.put_data(width, height, offset_pointer(offset), format, internal_format, type, true);
      tex.set_fence();
      glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
      // The fence must reach the GPU before another context waits on it.
      glFlush();
    }
  }
  gl_profile_scope s("pbo::get_write_buffer", gl_profile_scope::named);
  get_write_buffer();
}

bool pbo::is_valid() {
  std::lock_guard lock(mutex_);
  if (!pbo_buffers_ || !pbo_buffers_->is_valid()) return false;
  for (std::int32_t i = 0; i < pbo_buffers_->count(); ++i)
    if (pbo_buffers_->buffer_id(i) == 0) return false;
  return true;
}

bool pbo::is_write_buffer_locked() {
  std::lock_guard lock(mutex_);
  return write_buffer_locked_;
}

void pbo::set_buffer_offset(std::uint32_t bytes) {
  std::lock_guard lock(mutex_);
  buffer_offset_ = bytes;
}

std::uint32_t pbo::buffer_offset() {
  std::lock_guard lock(mutex_);
  return buffer_offset_;
}

texture_rectangle& pbo::get_texture() {
  std::lock_guard lock(mutex_);
  auto& t = textures_[static_cast<std::size_t>(current_buffer_)];
  if (async_.load()) t.sync_wait();
  return t;
}

texture_rectangle& pbo::get_ready_texture() {
  std::lock_guard lock(mutex_);
  auto& t = textures_[static_cast<std::size_t>(ready_buffer_)];
  if (async_.load()) t.sync_wait();
  return t;
}

std::int32_t pbo::current_buffer() {
  std::lock_guard lock(mutex_);
  return current_buffer_;
}
std::int32_t pbo::ready_buffer() {
  std::lock_guard lock(mutex_);
  return ready_buffer_;
}
std::int32_t pbo::buffer_count() {
  std::lock_guard lock(mutex_);
  return pbo_buffers_ ? pbo_buffers_->count() : 0;
}

gl_uint pbo::pbo_buffers_for_test() {
  std::lock_guard lock(mutex_);
  return pbo_buffers_ && pbo_buffers_->is_valid() ? pbo_buffers_->buffer_ids_[0] : 0;
}

}  // namespace ulra::gl
