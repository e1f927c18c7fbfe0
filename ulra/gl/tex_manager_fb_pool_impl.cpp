// The texture manager's pool of render targets.

#include <GL/glew.h>

#include "ulra/gl/framebuffer.h"
#include "ulra/gl/gl_profile.h"
#include "ulra/gl/gl_settings.h"
#include "ulra/gl/tex_manager.h"
#include "ulra/gl/texture.h"
#include "ulra/log_stream.h"
#include "ulra/timing/clock.h"

namespace ulra::gl {
namespace {

std::uint64_t target_bytes(const framebuffer& fb) {
  const texture_rectangle& t = fb.get_texture();
  return t.is_valid() ? static_cast<std::uint64_t>(t.size_in_bytes()) : 0;
}

}  // namespace

std::shared_ptr<framebuffer> tex_manager::allocate_fb(std::int32_t width, std::int32_t height,
                                                      gl_enum internal_format) {
  // Only the pool look-up takes the manager's lock: a new render target is
  // made outside it, so other threads' texture calls do not wait on the GL
  // allocation.
  gl_profile_scope scope("TM::allocate_FB");
  if (settings::render_target_recycler()) {
    if (auto pooled = get_recycled_framebuffer(width, height, internal_format)) return pooled;
  }
  ulra::timing::scoped_timer timer("allocate pbo : ", 0);
  auto fb = std::make_shared<framebuffer>(0, true);
  texture_rectangle target(true);
  target.put_data(width, height, nullptr, GL_RGB, internal_format, GL_UNSIGNED_BYTE);
  // The framebuffer object is made on the calling thread's context here;
  // other contexts make their own when they bind it.
  fb->bind();
  fb->attach(target, 0, 0);
  fb->unbind();
  return fb;
}

std::shared_ptr<framebuffer> tex_manager::get_recycled_framebuffer(std::int32_t width, std::int32_t height,
                                                                   gl_enum internal_format) {
  std::lock_guard lock(mutex());
  for (auto it = framebuffer_pool_.begin(); it != framebuffer_pool_.end(); ++it) {
    const texture_rectangle& t = (*it)->get_texture();
    // A framebuffer without a texture reads as 0 x 0 of GL_BGR.
    if (t.width() != width || t.height() != height || t.get_format() != internal_format) continue;
    auto fb = std::move(*it);
    framebuffer_pool_.erase(it);
    framebuffer_pool_bytes_ -= target_bytes(*fb);
    return fb;
  }
  return {};
}

void tex_manager::recycle_framebuffer(std::shared_ptr<framebuffer>& fb) {
  if (is_shutting_down()) return;
  if (!fb) return;
  {
    std::lock_guard lock(mutex());
    if (fb->get_texture().is_valid()) {
      framebuffer_pool_bytes_ += target_bytes(*fb);
      framebuffer_pool_.push_back(std::move(fb));
    }
    std::list<std::shared_ptr<framebuffer>> evicted;
    while (framebuffer_pool_bytes_.load() > texture_pool_limit_.load() && !framebuffer_pool_.empty()) {
      log_info << "Framebuffer manager full, releasing framebuffer : "
               << static_cast<double>(framebuffer_pool_bytes_.load()) / 1073741824.0 << " GB";
      framebuffer_pool_bytes_ -= target_bytes(*framebuffer_pool_.front());
      evicted.push_back(std::move(framebuffer_pool_.front()));
      framebuffer_pool_.pop_front();
    }
    // Evicted framebuffers release their per-context objects on their own
    // contexts (at once on this thread's, by posted command elsewhere) and
    // their textures go back through this manager.
    evicted.clear();
  }
  fb.reset();
}

std::size_t tex_manager::framebuffer_pool_size() const {
  std::lock_guard lock(mutex());
  return framebuffer_pool_.size();
}

}  // namespace ulra::gl
