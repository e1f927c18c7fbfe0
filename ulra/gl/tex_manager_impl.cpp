#include <GL/glew.h>

#include <algorithm>
#include <map>

#include "ulra/assert.h"
#include "ulra/config_singleton.h"
#include "ulra/gl/gl_context.h"
#include "ulra/gl/gl_profile.h"
#include "ulra/gl/gl_settings.h"
#include "ulra/gl/gl_window.h"
#include "ulra/gl/tex_manager.h"
#include "ulra/gl/texture.h"
#include "ulra/gl/texture_pbo.h"
#include "ulra/log_stream.h"
#include "ulra/timing/clock.h"

namespace ulra::gl {
namespace {

std::atomic<bool> g_shutting_down{false};

// One producer hands an upload off at a time.
std::recursive_mutex& async_upload_mutex() {
  static auto* m = new std::recursive_mutex();
  return *m;
}

constexpr double k_gigabyte = 1073741824.0;

std::uint64_t cache_limit_bytes() {
  const double gb = settings::gpu_cache_max_size();
  return gb > 0 ? static_cast<std::uint64_t>(gb * k_gigabyte) : 0;
}

}  // namespace

std::recursive_mutex& tex_manager::mutex() {
  static auto* m = new std::recursive_mutex();
  return *m;
}

bool tex_manager::is_shutting_down() {
  return g_shutting_down.load();
}

tex_manager::tex_manager() {
  recycling_enabled_.store(settings::tex_cache_recycler());
  // The settings panel reaches the manager through these links.
  config_singleton::link_texture_manager(
      [](bool on) { tex_manager::instance()->set_recycling_enabled(on); },
      [](std::uint64_t bytes) { tex_manager::instance()->set_texture_pool_limit(bytes); });
}

tex_manager::~tex_manager() {
  config_singleton::link_texture_manager(nullptr, nullptr);
  if (upload_thread_.joinable()) {
    stop_.store(true);
    if (work_) work_->release();
    upload_thread_.join();
  }
  g_shutting_down.store(true);
  clear_pools();
  std::lock_guard lock(mutex());
  async_pbo_context_.reset();
  pbo_pool_.clear();
  pbo_pool_bytes_.store(0);
  names_to_delete_.clear();
  textures_.clear();
}

// --- registry ------------------------------------------------------------------------

void tex_manager::register_texture(texture* tex) {
  std::lock_guard lock(mutex());
  if (ULRA_ASSERT(tex != 0)) textures_.insert(tex);
}

void tex_manager::unregister_texture(texture* tex) {
  std::lock_guard lock(mutex());
  if (ULRA_ASSERT(tex != 0)) textures_.erase(tex);
}

std::size_t tex_manager::registered_count() const {
  std::lock_guard lock(mutex());
  return textures_.size();
}

std::vector<const texture*> tex_manager::inspector_entries() const {
  std::lock_guard lock(mutex());
  std::map<gl_uint, const texture*> by_name;
  for (texture* t : textures_)
    if (t->is_valid() && t->is_a(4)) by_name[t->block()->id_] = t;
  std::vector<const texture*> out;
  for (auto& [name, t] : by_name) out.push_back(t);
  return out;
}

// --- texture pool ------------------------------------------------------------------

std::shared_ptr<shared_texture> tex_manager::get_recycled_texture(std::int32_t width, std::int32_t height,
                                                                  std::int32_t depth, gl_enum internal_format,
                                                                  gl_enum target) {
  std::lock_guard lock(mutex());
  for (auto it = texture_pool_.begin(); it != texture_pool_.end(); ++it) {
    shared_texture& b = **it;
    if (b.width_ == width && b.height_ == height && b.depth_ == depth && b.internal_format_ == internal_format &&
        b.target_ == target) {
      auto block = std::move(*it);
      texture_pool_.erase(it);
      texture_pool_bytes_ -= static_cast<std::uint64_t>(block->size_in_bytes());
      return block;
    }
  }
  return {};
}

void tex_manager::recycle_texture(shared_texture& released) {
  if (is_shutting_down()) return;
  std::lock_guard lock(mutex());
  auto block = std::make_shared<shared_texture>(released.target_, released.managed_);
  block->valid_ = released.valid_;
  block->external_ = released.external_;
  block->recyclable_ = released.recyclable_;
  block->internal_format_ = released.internal_format_;
  block->id_ = released.id_;
  block->width_ = released.width_;
  block->height_ = released.height_;
  block->depth_ = released.depth_;
  // The pooled copy takes the upload fence over: the released block would
  // otherwise delete it while the pool still refers to it.
  block->fence_ = std::move(released.fence_);
  texture_pool_bytes_ += static_cast<std::uint64_t>(block->size_in_bytes());
  texture_pool_.push_back(std::move(block));
  evict_textures();
}

void tex_manager::evict_textures() {
  std::lock_guard lock(mutex());
  while (texture_pool_bytes_.load() > texture_pool_limit_.load() && !texture_pool_.empty()) {
    log_info << "Tex manager full, releasing textures : "
             << static_cast<double>(texture_pool_bytes_.load()) / k_gigabyte << " GB";
    auto oldest = std::move(texture_pool_.front());
    texture_pool_.pop_front();
    texture_pool_bytes_ -= static_cast<std::uint64_t>(oldest->size_in_bytes());
    oldest->recyclable_ = false;
    oldest.reset();  // its release puts the name on the deletion list
  }
}

void tex_manager::defer_delete(gl_uint name) {
  std::lock_guard lock(mutex());
  if (std::find(names_to_delete_.begin(), names_to_delete_.end(), name) == names_to_delete_.end())
    names_to_delete_.push_back(name);
}

std::vector<gl_uint> tex_manager::names_to_delete() const {
  std::lock_guard lock(mutex());
  return names_to_delete_;
}

std::size_t tex_manager::texture_pool_size() const {
  std::lock_guard lock(mutex());
  return texture_pool_.size();
}

void tex_manager::collect() {
  gl_profile_scope scope("tex_manager::GC-release", gl_profile_scope::named);
  {
    std::lock_guard lock(mutex());
    if (!names_to_delete_.empty()) {
      glDeleteTextures(static_cast<GLsizei>(names_to_delete_.size()), names_to_delete_.data());
      names_to_delete_.clear();
    }
  }
  if (!recycling_enabled_.load()) {
    clear_pools();
    std::lock_guard lock(mutex());
    pbo_pool_.clear();
    pbo_pool_bytes_.store(0);
  }
}

void tex_manager::clear_pools() {
  std::lock_guard lock(mutex());
  // Render targets first: their textures would otherwise go back into the
  // texture pool after it was emptied.
  {
    auto doomed = std::move(framebuffer_pool_);
    framebuffer_pool_.clear();
    framebuffer_pool_bytes_.store(0);
  }
  for (auto& block : texture_pool_) block->recyclable_ = false;
  texture_pool_.clear();
  texture_pool_bytes_.store(0);
}

// --- pixel-buffer pool -------------------------------------------------------------

std::shared_ptr<pbo_buffers> tex_manager::allocate_pbo(std::int32_t buffer_size, std::int32_t buffer_count) {
  std::lock_guard lock(mutex());
  gl_profile_scope scope("TM::allocate_pbo");
  const bool persistent = settings::gpu_persistent_mapped_pbo();
  if (settings::tex_cache_recycler()) {
    for (auto it = pbo_pool_.begin(); it != pbo_pool_.end(); ++it) {
      if ((*it)->count() != buffer_count || (*it)->size() != buffer_size) continue;
      auto set = std::move(*it);
      pbo_pool_.erase(it);
      pbo_pool_bytes_ -= set->bytes();
      if (set->is_persistent() == persistent) {
        for (auto& fence : set->fences_) {
          const GLenum status = fence.client_wait();
          if (status == GL_ALREADY_SIGNALED || status == GL_CONDITION_SATISFIED) fence.delete_fence();
        }
        return set;
      }
      log_info << "PBO Persistence change detected!!!";
      break;
    }
  }
  ulra::timing::scoped_timer timer("allocate pbo : ", 0);
  auto set = std::make_shared<pbo_buffers>(buffer_count);
  set->create(buffer_size, persistent);
  return set;
}

void tex_manager::recycle_pbo(std::shared_ptr<pbo_buffers> set) {
  if (is_shutting_down() || !set) return;
  std::lock_guard lock(mutex());
  pbo_pool_limit_.store(cache_limit_bytes());
  pbo_pool_bytes_ += set->bytes();
  pbo_pool_.push_back(std::move(set));
  while (pbo_pool_bytes_.load() > pbo_pool_limit_.load() && !pbo_pool_.empty()) {
    log_info << "Tex manager full, releasing pbos : " << static_cast<double>(pbo_pool_limit_.load()) / k_gigabyte
             << " GB";
    pbo_pool_bytes_ -= pbo_pool_.front()->bytes();
    pbo_pool_.pop_front();
  }
}

std::size_t tex_manager::pbo_pool_size() const {
  std::lock_guard lock(mutex());
  return pbo_pool_.size();
}

double tex_manager::fullness() const {
  const double texture_limit = static_cast<double>(texture_pool_limit_.load());
  const double pbo_limit = static_cast<double>(pbo_pool_limit_.load());
  double result = 0;
  if (texture_limit > 0) {
    result = std::max(result, static_cast<double>(texture_pool_bytes_.load()) / texture_limit);
    result = std::max(result, static_cast<double>(framebuffer_pool_bytes_.load()) / texture_limit);
  }
  if (pbo_limit > 0) result = std::max(result, static_cast<double>(pbo_pool_bytes_.load()) / pbo_limit);
  return result;
}

// --- asynchronous upload -----------------------------------------------------------

void tex_manager::create_async_context() {
  std::lock_guard lock(job_mutex_);
  if (async_pbo_context_) return;
  log_debug << log_module("gl.texture") << "tex_manager async_pbo_context creation";
  async_pbo_context_.reset(share_context(0));
}

void tex_manager::async_put_data(pbo* p, std::int32_t width, std::int32_t height, gl_enum format,
                                 gl_enum internal_format, gl_enum type) {
  gl_profile_scope scope("tex-pbo-upload", gl_profile_scope::named);
  std::lock_guard hand_off(async_upload_mutex());
  if (!ULRA_ASSERT((bool)async_pbo_context_)) return;
  if (!upload_thread_.joinable()) {
    work_ = std::make_unique<ulra::threading::semaphore>(0, 1);
    done_ = std::make_unique<ulra::threading::semaphore>(0, 1);
    stop_.store(false);
    upload_thread_ = std::thread([this] { upload_thread_main(); });
  }
  // The offset is read before the job mutex is taken: `pbo::init` holds its
  // pbo's mutex while it takes the job mutex (creating the upload context).
  // The hand-off mutex already keeps other producers out.
  const std::uint32_t offset = p->buffer_offset();
  {
    std::lock_guard lock(job_mutex_);
    job_ = {p, width, height, offset, format, internal_format, type};
    job_pending_ = true;
  }
  work_->release();
  gl_profile_scope wait("tex-pbo-upload - wait", gl_profile_scope::named);
  done_->acquire();
}

void tex_manager::upload_thread_main() {
  // Without a current context every upload would be a GL call into nothing:
  // jobs are then refused, but still answered, so producers never hang.
  const bool current = ULRA_ASSERT((bool)async_pbo_context_) && async_pbo_context_->make_current();
  if (!current)
    log_error << log_module("gl.texture")
              << "tex_manager::upload_thread : cannot make the upload context current; uploads are refused.";
  while (!stop_.load()) {
    {
      gl_profile_scope wait("tex_manager::upload-thread-wait", gl_profile_scope::named);
      work_->acquire();
    }
    {
      gl_profile_scope upload("tex_manager::tex-upload", gl_profile_scope::named);
      upload_job job;
      bool pending = false;
      {
        std::lock_guard lock(job_mutex_);
        job = job_;
        pending = job_pending_;
        job_pending_ = false;
        job_ = {};
      }
      if (pending && job.target && current)
        job.target->upload_from_job(job.width, job.height, job.offset, job.format, job.internal_format, job.type);
    }
    done_->release();
  }
  if (current) async_pbo_context_->release_current();
}

}  // namespace ulra::gl
