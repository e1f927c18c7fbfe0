#include <GL/glew.h>

#include <mutex>

#include "ulra/assert.h"
#include "ulra/gl/gl_context.h"
#include "ulra/gl/gl_profile.h"
#include "ulra/gl/gl_settings.h"
#include "ulra/gl/gl_tools.h"
#include "ulra/gl/tex_manager.h"
#include "ulra/gl/texture.h"
#include "ulra/log_stream.h"

namespace ulra::gl {
namespace {

std::recursive_mutex& statistics_mutex() {
  static auto* m = new std::recursive_mutex();
  return *m;
}
transfer_totals g_totals{0, 0, 0};

bool has_bound_unpack_buffer() {
  GLint bound = 0;
  glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &bound);
  return bound != 0;
}

}  // namespace

// --- fences ---------------------------------------------------------------------------

void gl_fence_sync::set() {
  if (!ULRA_ASSERT(fence_id_ == 0)) return;
  fence_id_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

bool gl_fence_sync::server_wait() {
  if (!fence_id_) return false;
  glWaitSync(static_cast<GLsync>(fence_id_), 0, GL_TIMEOUT_IGNORED);
  glDeleteSync(static_cast<GLsync>(fence_id_));
  fence_id_ = nullptr;
  return true;
}

gl_enum gl_fence_sync::client_wait() {
  if (!fence_id_) return 0;
  return glClientWaitSync(static_cast<GLsync>(fence_id_), 0, GL_TIMEOUT_IGNORED);
}

void gl_fence_sync::delete_fence() {
  if (!fence_id_) return;
  auto* sync = static_cast<GLsync>(fence_id_);
  fence_id_ = nullptr;
  gl_context::run_on_share_group([sync] { glDeleteSync(sync); });
}

// --- shared_texture ---------------------------------------------------------------------

shared_texture::~shared_texture() {
  release();
}

std::int64_t shared_texture::size_in_bytes() const {
  return static_cast<std::int64_t>(bits_per_pixel(internal_format_) / 8) * depth_ * height_ * width_;
}

void shared_texture::release() {
  if (!valid_ || external_) return;
  if (!managed_) {
    const GLuint name = id_;
    gl_context::run_on_share_group([name] { glDeleteTextures(1, &name); });
  } else if (!tex_manager::is_shutting_down()) {
    tex_manager* manager = tex_manager::instance();
    if (recyclable_ && manager->recycling_enabled() && target_ != GL_TEXTURE_1D && target_ != GL_TEXTURE_3D)
      manager->recycle_texture(*this);
    else
      manager->defer_delete(id_);
  }
  id_ = 0;
  width_ = 0;
  height_ = 0;
  valid_ = false;
}

// --- texture ----------------------------------------------------------------------------

texture::texture(gl_enum target, bool managed)
    : target_(target), data_(std::make_shared<shared_texture>(target, managed)) {}

void texture::unregister() {
  if (data_ && data_->managed_ && tex_manager::exists()) tex_manager::instance()->unregister_texture(this);
  data_valid_ = false;
}

gl_uint texture::get_id() const {
  if (!data_ || !ULRA_ASSERT(data_->valid_)) return 0;
  return data_->id_;
}

bool texture::matches_storage(std::int32_t width, std::int32_t height, gl_enum internal_format) const {
  return data_ && data_->valid_ && data_->width_ == width && data_->height_ == height &&
         data_->internal_format_ == internal_format;
}

void texture::allocate_empty(std::int32_t width, std::int32_t height, gl_enum internal_format) {
  put_data(width, height, nullptr, GL_RGB, internal_format, GL_UNSIGNED_BYTE, false);
}

bool texture::has_alpha() const {
  return format_has_alpha(get_format());
}

bool texture::is_fixed_point() const {
  if (!data_) return true;
  switch (data_->internal_format_) {
    case GL_R16F:
    case GL_R32F:
    case GL_RG16F:
    case GL_RG32F:
    case GL_RGB16F:
    case GL_RGB32F:
    case GL_RGBA16F:
    case GL_RGBA32F:
      return false;
    default:
      return true;
  }
}

void texture::bind() {
  if (!data_) {
    log_error << log_module("gl.texture") << "texture::bind :: invalid texture.";
    return;
  }
  if (!data_->valid_) {
    data_->release();
    GLuint name = 0;
    glGenTextures(1, &name);
    data_->id_ = name;
    data_->valid_ = true;
  }
  glBindTexture(target_, data_->id_);
  ULRA_ASSERT(data_valid_);
}

void texture::enable() {
  glEnable(target_);
}

void texture::unbind() {
  glBindTexture(target_, 0);
  glDisable(target_);
}

void texture::set_parameter(gl_enum name, gl_int value) {
  glTexParameteri(target_, name, value);
}

void texture::allocate(std::int32_t width_p, std::int32_t height_p, std::int32_t depth, gl_enum format,
                       gl_enum internal_format, gl_enum type, const void* data, bool force_upload) {
  gl_profile_scope scope("texture::allocate_memory");
  if (!ULRA_ASSERT(width_p > 0 && height_p > 0)) return;
  data_valid_ = true;
  glEnable(target_);
  const bool fits = data_->valid_ && data_->width_ == width_p && data_->height_ == height_p && data_->depth_ == depth &&
                    data_->internal_format_ == internal_format;
  bool upload = data != nullptr || force_upload;
  // A forced upload reads from the bound pixel-unpack buffer, `data` being an
  // offset into it. Without a bound buffer the offset would be read as a
  // client address: skip the upload instead.
  if (force_upload && !has_bound_unpack_buffer()) {
    log_error << log_module("gl.texture") << "texture::allocate : no pixel-unpack buffer bound, upload skipped.";
    upload = false;
  }
  bool specify = !fits;
  if (!fits && data_->managed_ && settings::tex_cache_recycler()) {
    gl_profile_scope recycled_scope("texture::allocate() - get_recycled");
    auto recycled = tex_manager::instance()->get_recycled_texture(width_p, height_p, depth, internal_format, target_);
    if (recycled) {
      data_ = std::move(recycled);
      // The pooled storage may still be written by its last upload.
      data_->fence_.server_wait();
      specify = false;
    }
  }
  if (specify) {
    gl_profile_scope upload_scope("texture::allocate() - allocate + upload");
    bind();
    data_->width_ = width_p;
    data_->height_ = height_p;
    data_->internal_format_ = internal_format;
    data_->depth_ = depth;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(target_, 0, static_cast<GLint>(internal_format), width_p, height_p, 0, format, type,
                 upload ? data : nullptr);
  } else {
    gl_profile_scope upload_scope("texture::allocate() - upload");
    bind();
    if (upload) {
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexSubImage2D(target_, 0, 0, 0, width_p, height_p, format, type, data);
    }
  }
  glTexParameteri(target_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(target_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(target_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(target_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(target_, 0);
  glDisable(target_);
  if (data_->managed_ && data_->valid_) tex_manager::instance()->register_texture(this);
}

void texture::add_write_statistics(std::int32_t width, std::int32_t height, gl_enum format, gl_enum type) {
  std::lock_guard lock(statistics_mutex());
  g_totals.write_mb += static_cast<double>(width) * height * bytes_per_pixel(format, type) / 1048576.0;
}

void texture::ensure_size(std::int32_t width, std::int32_t height, gl_enum internal_format) {
  if (matches_storage(width, height, internal_format)) return;
  put_data(width, height, nullptr, GL_RGB, internal_format, GL_UNSIGNED_BYTE, false);
}

void texture::make_shared_texture() {
  const bool managed = data_ ? data_->managed_ : true;
  if (managed && tex_manager::exists()) tex_manager::instance()->unregister_texture(this);
  data_ = std::make_shared<shared_texture>(target_, managed);
  data_valid_ = false;
}

bool texture::sync_wait() {
  gl_profile_scope scope("texture::sync_wait()", gl_profile_scope::named);
  return data_ && data_->fence_.server_wait();
}

void texture::set_fence() {
  if (data_) data_->fence_.set();
}

// --- 2-D, UI, rectangle ----------------------------------------------------------------

void texture_2d::put_data(std::int32_t width, std::int32_t height, const void* data, gl_enum format,
                          gl_enum internal_format, gl_enum type, bool) {
  gl_profile_scope scope("texture_2d::put_data");
  allocate(width, height, 1, format, internal_format, type, data, false);
  add_write_statistics(width, height, format, type);
}

bool texture_2d::generate_mipmaps() {
  if (!data_ || data_->id_ == 0) return false;
  glGenerateTextureMipmap(data_->id_);
  return true;
}

std::int32_t texture_ui::width() const {
  const std::int32_t w = texture::width();
  return scale_ == 0 ? w : w / scale_;
}
std::int32_t texture_ui::height() const {
  const std::int32_t h = texture::height();
  return scale_ == 0 ? h : h / scale_;
}

texture_rectangle::texture_rectangle(gl_enum internal_format, gl_uint name, std::int32_t width, std::int32_t height,
                                     std::int32_t depth)
    : texture(GL_TEXTURE_RECTANGLE, true) {
  data_->valid_ = true;
  data_->external_ = true;
  data_->internal_format_ = internal_format;
  data_->id_ = name;
  data_->width_ = width;
  data_->height_ = height;
  data_->depth_ = depth;
  data_valid_ = true;
}

void texture_rectangle::put_data(std::int32_t width, std::int32_t height, const void* data, gl_enum format,
                                 gl_enum internal_format, gl_enum type, bool force_upload) {
  gl_profile_scope scope("texture_rectangle::put_data");
  allocate(width, height, 1, format, internal_format, type, data, force_upload);
  add_write_statistics(width, height, format, type);
}

bool texture_rectangle::generate_mipmaps() {
  ULRA_ASSERT_MSG(false, "Texture type does not support mipmapping.");
  return false;
}

// --- 3-D ----------------------------------------------------------------------------------

void texture_3d::put_data(std::int32_t width, std::int32_t height, const void* data, gl_enum format,
                          gl_enum internal_format, gl_enum type, bool) {
  put_data(width, height, 1, 0, 1, data, format, internal_format, type);
}

void texture_3d::put_data(std::int32_t width_, std::int32_t height_, std::int32_t depth_, std::int32_t first_slice,
                          std::int32_t slice_count, const void* data, gl_enum format, gl_enum internal_format,
                          gl_enum type) {
  if (!ULRA_ASSERT(width_ > 0 && height_ > 0 && depth_ > 0)) return;
  data_valid_ = true;
  glEnable(target_);
  bind();
  glTexParameteri(target_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(target_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(target_, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  glTexParameteri(target_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(target_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  if (data_->width_ != width_ || data_->height_ != height_ || data_->depth_ != depth_ ||
      data_->internal_format_ != internal_format) {
    gl_profile_scope s("texture_3d::put_data() - allocate + upload");
    data_->width_ = width_;
    data_->height_ = height_;
    data_->depth_ = depth_;
    data_->internal_format_ = internal_format;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage3D(target_, 0, static_cast<GLint>(internal_format), width_, height_, depth_, 0, format, type, nullptr);
  }
  if (data) {
    gl_profile_scope s("texture_3d::put_data() - upload");
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage3D(target_, 0, 0, 0, first_slice, data_->width_, data_->height_, slice_count, format, type, data);
  }
  unbind();
  std::lock_guard lock(statistics_mutex());
  g_totals.write_mb += static_cast<double>(height_) * depth_ * width_ * bytes_per_pixel(format, type) / 1048576.0;
}

void texture_3d::put_data(std::int32_t width, std::int32_t height, std::int32_t depth) {
  put_data(width, height, depth, 0, depth, nullptr, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE);
}

bool texture_3d::generate_mipmaps() {
  if (!data_ || data_->id_ == 0) return false;
  glGenerateTextureMipmap(data_->id_);
  return true;
}

// --- free helpers ---------------------------------------------------------------------------

std::unique_ptr<texture> clone(const texture& source) {
  switch (source.get_type()) {
    case 1:
      return std::make_unique<texture_2d>(static_cast<const texture_2d&>(source));
    case 2:
      return std::make_unique<texture_3d>(static_cast<const texture_3d&>(source));
    case 4:
      return std::make_unique<texture_rectangle>(static_cast<const texture_rectangle&>(source));
    case 7:
      return std::make_unique<texture_indexed>(static_cast<const texture_indexed&>(source));
    case 8:
      return std::make_unique<texture_ui>(static_cast<const texture_ui&>(source));
    default:
      return nullptr;
  }
}

bool default_format_is_float() {
  if (settings::force_ldr_timeline()) return false;
  gl_context* context = gl_context::get_current_context();
  return context && context->is_deep_colour();
}

gl_enum get_default_internal_format() {
  return default_format_is_float() ? GL_RGBA16F : GL_RGBA;
}

// One table for the texture's own answer and for a bare format: every format
// with an alpha channel, including the legacy component count 4.
bool format_has_alpha(gl_enum f) {
  switch (f) {
    case 4:
    case GL_RGBA:
    case GL_RGBA2:
    case GL_RGBA4:
    case GL_RGB5_A1:
    case GL_RGBA8:
    case GL_RGBA12:
    case GL_RGBA16:
    case GL_BGRA:
    case GL_COMPRESSED_RGBA:
    case GL_RGBA16F:
    case GL_RGBA32F:
    case GL_SRGB8_ALPHA8:
    case GL_COMPRESSED_SRGB_ALPHA:
    case GL_RGBA8I:
    case GL_RGBA16I:
    case GL_RGBA32I:
    case GL_RGBA8UI:
    case GL_RGBA16UI:
    case GL_RGBA32UI:
    case GL_RGBA8_SNORM:
      return true;
    default:
      return false;
  }
}

bool is_rgba_format(gl_enum f) {
  return f == GL_RGBA || f == GL_RGBA16F || f == GL_RGBA32F;
}

bool is_rectangle_texture(const texture& t) {
  return t.get_type() == 4;
}

std::int32_t pixel_bits(gl_enum format, gl_enum type) {
  std::int32_t components = 4;
  switch (format) {
    case GL_STENCIL_INDEX:
    case GL_DEPTH_COMPONENT:
    case GL_RED:
    case GL_GREEN:
    case GL_BLUE:
    case GL_DEPTH_STENCIL:
      components = 1;
      break;
    case GL_RGB:
    case GL_BGR:
      components = 3;
      break;
    default:
      break;
  }
  switch (type) {
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
    case GL_HALF_FLOAT:
      return 16 * components;
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_FLOAT:
    case GL_FLOAT_32_UNSIGNED_INT_24_8_REV:
      return 32 * components;
    case GL_UNSIGNED_BYTE_3_3_2:
    case GL_UNSIGNED_BYTE_2_3_3_REV:
      return 8;
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1:
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_5_6_5_REV:
    case GL_UNSIGNED_SHORT_4_4_4_4_REV:
    case GL_UNSIGNED_SHORT_1_5_5_5_REV:
      return 16;
    case GL_UNSIGNED_INT_8_8_8_8:
    case GL_UNSIGNED_INT_10_10_10_2:
    case GL_UNSIGNED_INT_8_8_8_8_REV:
    case GL_UNSIGNED_INT_2_10_10_10_REV:
    case GL_UNSIGNED_INT_24_8:
    case GL_UNSIGNED_INT_10F_11F_11F_REV:
    case GL_UNSIGNED_INT_5_9_9_9_REV:
      return 32;
    default:
      return 8 * components;
  }
}

std::int32_t bytes_per_pixel(gl_enum format, gl_enum type) {
  std::int32_t component = 1;
  switch (type) {
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
      component = 2;
      break;
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_FLOAT:
      component = 4;
      break;
    default:
      break;
  }
  switch (format) {
    case GL_RED:
    case GL_GREEN:
    case GL_BLUE:
    case GL_ALPHA:
    case GL_LUMINANCE:
      return component;
    case GL_RGBA:
    case GL_BGRA:
      return component * 4;
    default:
      return component * 3;
  }
}

transfer_totals get_transfer_totals() {
  std::lock_guard lock(statistics_mutex());
  return g_totals;
}
void add_read_statistics(double megabytes) {
  std::lock_guard lock(statistics_mutex());
  g_totals.read_mb += megabytes;
}
void add_copy_statistics(double megabytes) {
  std::lock_guard lock(statistics_mutex());
  g_totals.copy_mb += megabytes;
}

void read_pixels(std::int32_t x, std::int32_t y, std::int32_t width_, std::int32_t height_, gl_enum format,
                 gl_enum type, void* destination) {
  if (!ULRA_ASSERT(width_ > 0 && height_ > 0) || !destination) return;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width_, height_, format, type, destination);
  add_read_statistics(static_cast<double>(width_) * height_ * bytes_per_pixel(format, type) / 1048576.0);
}

namespace {
// Components per pixel that glReadPixels writes for `format`.
std::int32_t read_components(gl_enum format) {
  switch (format) {
    case GL_RG:
    case GL_LUMINANCE_ALPHA:
      return 2;
    case GL_RGB:
    case GL_BGR:
      return 3;
    case GL_RGBA:
    case GL_BGRA:
      return 4;
    default:
      return 1;
  }
}

template <int Channels>
void read_into_picture(std::int32_t x, std::int32_t y, std::int32_t width_, std::int32_t height_, gl_enum format,
                       ulra::picture<std::uint8_t, Channels>& destination) {
  if (!ULRA_ASSERT(width_ > 0 && height_ > 0)) return;
  // More components than the picture has channels would write past its end.
  if (!ULRA_ASSERT(read_components(format) <= Channels)) return;
  if (!destination.is_valid() || destination.width() != width_ || destination.height() != height_)
    destination.resize(width_, height_);
  if (!destination.is_valid()) return;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width_, height_, format, GL_UNSIGNED_BYTE, destination.data());
  add_read_statistics(static_cast<double>(width_) * height_ * bytes_per_pixel(format, GL_UNSIGNED_BYTE) / 1048576.0);
}
}  // namespace

void read_pixels(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, gl_enum format,
                 ulra::picture<std::uint8_t, 1>& destination) {
  read_into_picture(x, y, width, height, format, destination);
}

void read_pixels(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, gl_enum format,
                 ulra::picture<std::uint8_t, 3>& destination) {
  read_into_picture(x, y, width, height, format, destination);
}

}  // namespace ulra::gl
