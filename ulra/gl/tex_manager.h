#pragma once
// The process-wide keeper of GPU images: the registry of live managed
// texture handles, the pools of released texture blocks, pixel-buffer sets
// and render targets (exact-shape reuse within a byte limit, oldest evicted
// first), the
// deferred deletion of texture names (once per frame on the main thread),
// and the asynchronous upload path (one upload thread with its own shared
// context, one job at a time).
//
// Any thread may call the pool operations; the manager mutex serialises
// them. `collect` runs on the main thread with its context current.

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "ulra/gl/gl_types.h"
#include "ulra/singleton.h"
#include "ulra/threading/semaphore.h"

namespace ulra::gl {

class texture;
class shared_texture;
class pbo;
class pbo_buffers;
class gl_context;
class framebuffer;

class tex_manager : public ulra::singleton<tex_manager> {
 public:
  // The manager mutex (recursive): registry, pools, deletion list.
  static std::recursive_mutex& mutex();
  // Set once destruction has begun; nothing is pooled from then on.
  static bool is_shutting_down();

  // --- texture pool -----------------------------------------------------------------
  std::shared_ptr<shared_texture> get_recycled_texture(std::int32_t width, std::int32_t height, std::int32_t depth,
                                                       gl_enum internal_format, gl_enum target);
  // Pools a copy of a released block; the copy takes over its pending fence.
  void recycle_texture(shared_texture& block);
  // Appends a name (once) to the deletion list.
  void defer_delete(gl_uint name);
  // Per-frame collection on the main thread: deletes the deferred names and,
  // with recycling off, empties the pools.
  void collect();
  void clear_pools();

  void register_texture(texture* tex);
  void unregister_texture(texture* tex);
  std::size_t registered_count() const;
  // Valid registered handles (rectangle family), sorted by GL name, for the
  // texture inspector.
  std::vector<const texture*> inspector_entries() const;

  bool recycling_enabled() const { return recycling_enabled_.load(); }
  void set_recycling_enabled(bool on) { recycling_enabled_.store(on); }
  std::uint64_t texture_pool_limit() const { return texture_pool_limit_.load(); }
  void set_texture_pool_limit(std::uint64_t bytes) { texture_pool_limit_.store(bytes); }
  std::uint64_t texture_pool_bytes() const { return texture_pool_bytes_.load(); }
  std::size_t texture_pool_size() const;
  std::vector<gl_uint> names_to_delete() const;

  // --- pixel-buffer pool --------------------------------------------------------
  std::shared_ptr<pbo_buffers> allocate_pbo(std::int32_t buffer_size, std::int32_t buffer_count);
  void recycle_pbo(std::shared_ptr<pbo_buffers> set);
  std::uint64_t pbo_pool_bytes() const { return pbo_pool_bytes_.load(); }
  std::uint64_t pbo_pool_limit() const { return pbo_pool_limit_.load(); }
  std::size_t pbo_pool_size() const;

  // --- framebuffer pool (render targets: a framebuffer with one rectangle
  // texture attached) ---------------------------------------------------------
  // A framebuffer with a texture of that shape attached; a pooled one when
  // the toggle "Render Target Recycler" is on and one fits. Its per-context
  // objects are made on the contexts that bind it.
  std::shared_ptr<framebuffer> allocate_fb(std::int32_t width, std::int32_t height, gl_enum internal_format);
  // The oldest pooled framebuffer of exactly that shape, or an empty pointer.
  std::shared_ptr<framebuffer> get_recycled_framebuffer(std::int32_t width, std::int32_t height,
                                                        gl_enum internal_format);
  // Pools the framebuffer (when its texture is valid) and empties the
  // caller's pointer; evicts the oldest while the pool is over the texture
  // pool's limit. Does nothing once destruction has begun.
  void recycle_framebuffer(std::shared_ptr<framebuffer>& fb);
  std::uint64_t framebuffer_pool_bytes() const { return framebuffer_pool_bytes_.load(); }
  std::size_t framebuffer_pool_size() const;

  // The largest of the pools' fill ratios.
  double fullness() const;

  // --- asynchronous upload ------------------------------------------------------
  // Creates the upload context when there is none (sharing with the main
  // window's context or the calling thread's current one).
  void create_async_context();
  bool has_async_context() const { return async_pbo_context_ != nullptr; }
  // Hands one upload of `p`'s current buffer to the upload thread and returns
  // when it is done. One producer at a time.
  void async_put_data(pbo* p, std::int32_t width, std::int32_t height, gl_enum format, gl_enum internal_format,
                      gl_enum type);

 private:
  friend class ulra::singleton<tex_manager>;
  tex_manager();
  ~tex_manager();
  void upload_thread_main();
  void evict_textures();

  struct upload_job {
    pbo* target = nullptr;
    std::int32_t width = 0, height = 0;
    std::uint32_t offset = 0;
    gl_enum format = 0, internal_format = 0, type = 0;
  };

  std::set<texture*> textures_;
  std::vector<gl_uint> names_to_delete_;
  std::atomic<bool> recycling_enabled_{true};
  std::list<std::shared_ptr<shared_texture>> texture_pool_;
  std::atomic<std::uint64_t> texture_pool_limit_{std::uint64_t{1} << 31};
  std::atomic<std::uint64_t> texture_pool_bytes_{0};

  std::list<std::shared_ptr<framebuffer>> framebuffer_pool_;
  std::atomic<std::uint64_t> framebuffer_pool_bytes_{0};

  std::list<std::shared_ptr<pbo_buffers>> pbo_pool_;
  std::atomic<std::uint64_t> pbo_pool_limit_{std::uint64_t{1} << 31};
  std::atomic<std::uint64_t> pbo_pool_bytes_{0};

  std::unique_ptr<gl_context> async_pbo_context_;
  std::recursive_mutex job_mutex_;
  upload_job job_;
  bool job_pending_ = false;
  std::thread upload_thread_;
  std::atomic<bool> stop_{true};
  std::unique_ptr<ulra::threading::semaphore> work_;
  std::unique_ptr<ulra::threading::semaphore> done_;
};

}  // namespace ulra::gl
