#pragma once
// One GL fence: set on one context, waited on by others of the share group.
// Not locked; the owner serialises use.

#include <utility>

#include "ulra/gl/gl_types.h"

namespace ulra::gl {

class gl_fence_sync {
 public:
  gl_fence_sync() = default;
  // A pending fence is deleted where a context of the share group is current.
  ~gl_fence_sync() { delete_fence(); }
  gl_fence_sync(const gl_fence_sync&) = delete;
  gl_fence_sync& operator=(const gl_fence_sync&) = delete;
  gl_fence_sync(gl_fence_sync&& other) noexcept : fence_id_(std::exchange(other.fence_id_, nullptr)) {}
  gl_fence_sync& operator=(gl_fence_sync&& other) noexcept {
    if (this != &other) {
      delete_fence();
      fence_id_ = std::exchange(other.fence_id_, nullptr);
    }
    return *this;
  }

  // Places a fence in the current context's command stream (asserts that
  // none is pending).
  void set();
  // Makes the current context's command stream wait for the fence, then
  // deletes it. False when no fence was pending.
  bool server_wait();
  // Blocks the calling thread until the GPU passed the fence; returns the
  // GL wait status (GL_ALREADY_SIGNALED, ...), or 0 without a fence.
  gl_enum client_wait();
  void delete_fence();
  bool is_set() const { return fence_id_ != nullptr; }
  gl_sync get() const { return fence_id_; }

 private:
  gl_sync fence_id_ = nullptr;
};

}  // namespace ulra::gl
