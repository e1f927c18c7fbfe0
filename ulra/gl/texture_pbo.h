#pragma once
// Pixel-buffer uploads. `pbo_buffers` is one ring of pixel-unpack buffers
// (persistently mapped by default), pooled by the texture manager. `pbo` is
// the object a video source uses: a ring of buffers and one rectangle
// texture per buffer. The producer writes a frame into the current buffer,
// `put_data` copies the buffer into the matching texture (on the calling
// thread, or on the upload thread in asynchronous mode) and the ring moves on.
// Fences order the upload before the consumer's use and the GPU's read of a
// buffer before the producer writes it again.
//
// Every public operation of a `pbo` takes its own mutex. Lock order: the
// upload hand-off, then the job, then a pbo; a pbo before the texture
// manager.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "ulra/gl/gl_fence_sync.h"
#include "ulra/gl/gl_types.h"
#include "ulra/gl/texture.h"
#include "ulra/threading/semaphore.h"

namespace ulra::gl {

class pbo_buffers {
 public:
  explicit pbo_buffers(std::int32_t count);
  // Deletes the buffers where a context of the share group is current.
  ~pbo_buffers();
  pbo_buffers(const pbo_buffers&) = delete;
  pbo_buffers& operator=(const pbo_buffers&) = delete;

  // Creates the buffers of `size` bytes (persistently mapped when asked).
  void create(std::int32_t size, bool persistent);
  gl_uint buffer_id(std::int32_t index) const;
  // Waits on the client side for the GPU to finish reading buffer `index`;
  // true when it had to wait.
  bool wait_buffer(std::int32_t index);
  std::int32_t count() const { return static_cast<std::int32_t>(buffer_ids_.size()); }
  std::int32_t size() const { return size_; }
  bool is_persistent() const { return persistent_; }
  bool is_valid() const { return valid_; }
  std::uint64_t bytes() const { return static_cast<std::uint64_t>(size_) * buffer_ids_.size(); }

  std::int32_t size_ = 0;
  std::vector<gl_uint> buffer_ids_;
  std::vector<void*> buffer_ptrs_;
  std::vector<gl_fence_sync> fences_;
  bool valid_ = false;
  bool persistent_ = false;
};

class pbo {
 public:
  pbo();
  ~pbo();
  pbo(const pbo&) = delete;
  pbo& operator=(const pbo&) = delete;

  bool init(std::int32_t width, std::int32_t height, std::int32_t buffer_size, gl_enum internal_format);
  void destroy();
  // Moves the ring on and hands out the next buffer (null on failure: skip
  // the frame).
  void* get_write_buffer();
  // Blocks until the upload side has handed out the next buffer.
  void* wait_write_buffer();
  void release_write_buffer();
  // Uploads the current buffer into its texture; `data` is not used.
  void put_data(std::int32_t width, std::int32_t height, const void* data, gl_enum format, gl_enum internal_format,
                gl_enum type);
  bool set_fence();
  bool swap();
  bool is_valid();
  bool is_write_buffer_locked();
  bool is_async() const { return async_.load(); }
  void set_async(bool on) { async_.store(on); }
  void set_buffer_offset(std::uint32_t bytes);
  std::uint32_t buffer_offset();
  // In asynchronous mode both first wait on the texture's upload fence.
  texture_rectangle& get_texture();
  texture_rectangle& get_ready_texture();
  std::int32_t current_buffer();
  std::int32_t ready_buffer();
  std::int32_t buffer_count();
  // The first buffer name of the current set, 0 without one.
  gl_uint pbo_buffers_for_test();

 private:
  friend class tex_manager;
  // The upload thread's part of an asynchronous upload.
  void upload_from_job(std::int32_t width, std::int32_t height, std::uint32_t offset, gl_enum format,
                       gl_enum internal_format, gl_enum type);

  std::vector<texture_rectangle> textures_;
  std::recursive_mutex mutex_;
  std::shared_ptr<pbo_buffers> pbo_buffers_;
  std::int32_t current_buffer_ = 0;
  std::int32_t ready_buffer_ = 0;
  void* write_buffer_ = nullptr;
  std::uint32_t buffer_offset_ = 0;
  bool write_buffer_locked_ = false;
  std::atomic<bool> async_{false};
  ulra::threading::semaphore write_buffer_ready_{0, 1};
  bool upload_ready_ = false;
};

}  // namespace ulra::gl
