#pragma once
// Owners of GL buffer objects.
//
// `gl_vbo`: one vertex buffer on GL_ARRAY_BUFFER, held through a shared
// pointer. Its name is not deleted when the object dies but queued and
// deleted by `delete_pending` (once per UI frame, with a context current), so
// a vertex buffer may be dropped anywhere, also without a current context.
//
// `gl_pbo`: a ring of two buffers on one pixel target for asynchronous
// read-back (the GPU fills one while the CPU maps the other); upload targets
// orphan the storage before mapping.
//
// All other operations run on a thread with a current context of the share
// group.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "ulra/gl/gl_types.h"

namespace ulra::gl {

class gl_vbo {
 public:
  // An empty pointer when GL reports an error ("gl_vbo::create() failed.").
  static std::shared_ptr<gl_vbo> create(std::int32_t size, gl_enum usage, const void* data);
  ~gl_vbo();
  gl_vbo(const gl_vbo&) = delete;
  gl_vbo& operator=(const gl_vbo&) = delete;

  void bind();
  static void unbind();
  // Binds the buffer (when it is not bound) and maps it; it stays bound.
  void* map(gl_enum access);
  // Unmaps the buffer bound to GL_ARRAY_BUFFER and binds 0.
  static void unmap();
  gl_uint name() const { return name_; }
  std::int32_t size() const { return size_; }

  // The queued names (a copy; the queue is shared by all threads).
  static std::vector<gl_uint> get_pending_deletes();
  // Deletes every queued name, one call each in queue order, and empties the
  // queue. Needs a current context of the share group.
  static void delete_pending();
  // At shutdown: the same, and the queue frees its storage.
  static void release_pending();

 private:
  gl_vbo(gl_uint name, std::int32_t size) : name_(name), size_(size) {}
  gl_uint name_ = 0;
  std::int32_t size_ = 0;
};

class gl_pbo {
 public:
  static std::shared_ptr<gl_pbo> create_shared(std::int32_t size, gl_enum usage, gl_enum target, const void* data);
  ~gl_pbo();
  gl_pbo(const gl_pbo&) = delete;
  gl_pbo& operator=(const gl_pbo&) = delete;

  void bind();
  void unbind();
  // The current buffer's store, or null when GL refuses; a second call
  // before `unmap` returns the same address.
  void* map(gl_enum access);
  void unmap();
  // Makes the other buffer current; never between `map` and `unmap`.
  void next();
  std::int32_t size() const;
  gl_uint current_name() const;

 private:
  struct impl;
  explicit gl_pbo(std::unique_ptr<impl> p);
  std::unique_ptr<impl> impl_;
};

}  // namespace ulra::gl
