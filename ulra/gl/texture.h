#pragma once
// Texture handles: light objects naming a GL texture target and sharing one
// `shared_texture` block (GL name, size, internal format, upload fence).
// Copying a handle shares the block; when the last handle lets go, the name
// goes back to the texture manager (pool or deferred deletion).
//
// A handle is used by one thread at a time; blocks cross threads through the
// shared pointer. GL work needs a current context of the share group.

#include <cstdint>
#include <memory>

#include "ulra/gl/gl_fence_sync.h"
#include "ulra/gl/gl_types.h"
#include "ulra/picture.h"

namespace ulra::gl {

class shared_texture {
 public:
  shared_texture(gl_enum target, bool managed) : managed_(managed), target_(target) {}
  virtual ~shared_texture();
  shared_texture(const shared_texture&) = delete;
  shared_texture& operator=(const shared_texture&) = delete;

  // Gives the name up: to the pool, to the deletion list or deleted; then
  // the block is empty. Does nothing for an invalid or external block.
  void release();
  std::int64_t size_in_bytes() const;

  bool valid_ = false;
  bool external_ = false;
  bool recyclable_ = true;
  bool managed_ = false;
  gl_enum target_ = 0;
  gl_enum internal_format_ = 0x1907;  // GL_RGB
  gl_uint id_ = 0;
  std::int32_t width_ = 0, height_ = 0, depth_ = 0;
  gl_fence_sync fence_;
};

class texture {
 public:
  virtual ~texture() = default;
  virtual std::int32_t get_type() const = 0;
  virtual bool is_a(std::int32_t) const { return false; }
  // Allocates or re-uses storage and uploads `data` (client memory). With
  // `force_upload`, `data` is an offset into the bound pixel-unpack buffer;
  // without a bound buffer that upload is skipped.
  virtual void put_data(std::int32_t width, std::int32_t height, const void* data, gl_enum format,
                        gl_enum internal_format, gl_enum type, bool force_upload = false) = 0;
  virtual void draw(float x, float y, float width, float height, bool unit_ortho = false, bool append = false,
                    bool transpose = false) = 0;
  virtual void cpy_from_tex(const texture&) {}
  virtual void load_texture_matrix(bool) {}
  virtual void reset_texture_matrix() {}

  bool is_valid() const { return data_ && data_->valid_; }
  virtual std::int32_t width() const { return data_ ? data_->width_ : 0; }
  virtual std::int32_t height() const { return data_ ? data_->height_ : 0; }
  std::int32_t depth() const { return data_ ? data_->depth_ : 0; }
  gl_enum get_format() const { return data_ ? data_->internal_format_ : 0x80E0; /* GL_BGR */ }
  // The GL name; reports "valid_" and returns 0 for an invalid block.
  gl_uint get_id() const;
  gl_enum get_target() const { return target_; }
  void set_width(std::int32_t n) { data_->width_ = n; }
  void set_height(std::int32_t n) { data_->height_ = n; }
  void set_recyclable(bool on) { data_->recyclable_ = on; }
  bool matches_storage(std::int32_t width, std::int32_t height, gl_enum internal_format) const;
  void allocate_empty(std::int32_t width, std::int32_t height, gl_enum internal_format);
  std::int64_t size_in_bytes() const { return data_ ? data_->size_in_bytes() : 0; }
  bool has_alpha() const;
  bool is_fixed_point() const;
  bool get_flip_y() const { return flip_y_; }
  void set_flip_y(bool on) { flip_y_ = on; }
  bool has_data() const { return data_valid_; }
  const std::shared_ptr<shared_texture>& block() const { return data_; }
  // Makes this handle share `other`'s block (target, flip and data flag
  // included); the class of this handle stays as it is.
  void share_handle_of(const texture& other) {
    flip_y_ = other.flip_y_;
    target_ = other.target_;
    data_ = other.data_;
    data_valid_ = other.data_valid_;
  }

  void bind();
  void enable();
  void unbind();
  void set_parameter(gl_enum name, gl_int value);

  // 2-D and rectangle storage of `width` x `height` (x `depth`).
  void allocate(std::int32_t width, std::int32_t height, std::int32_t depth, gl_enum format, gl_enum internal_format,
                gl_enum type, const void* data, bool force_upload);
  void ensure_size(std::int32_t width, std::int32_t height, gl_enum internal_format);
  // Gives this handle a new empty block; other handles keep the old image.
  void make_shared_texture();

  // Makes the current context wait for the pending upload fence and deletes
  // it; false when none was pending.
  bool sync_wait();
  void set_fence();

 protected:
  texture(gl_enum target, bool managed);
  texture(const texture& other) = default;
  texture& operator=(const texture& other) = default;
  // Handles of managed blocks leave the texture manager's registry.
  void unregister();
  void add_write_statistics(std::int32_t width, std::int32_t height, gl_enum format, gl_enum type);

  bool flip_y_ = false;
  gl_enum target_ = 0;
  std::shared_ptr<shared_texture> data_;
  bool data_valid_ = false;

  friend class tex_manager;
};

class texture_2d : public texture {
 public:
  explicit texture_2d(bool managed = true) : texture(0x0DE1 /* GL_TEXTURE_2D */, managed) {}
  texture_2d(const texture_2d&) = default;
  texture_2d& operator=(const texture_2d&) = default;
  ~texture_2d() override { unregister(); }
  std::int32_t get_type() const override { return 1; }
  bool is_a(std::int32_t type) const override { return type == 1; }
  void put_data(std::int32_t width, std::int32_t height, const void* data, gl_enum format, gl_enum internal_format,
                gl_enum type, bool force_upload = false) override;
  void draw(float x, float y, float width, float height, bool unit_ortho = false, bool append = false,
            bool transpose = false) override;
  void cpy_from_tex(const texture& source) override;
  void reset_texture_matrix() override;
  void load_texture_matrix(bool reset) override;
  bool generate_mipmaps();
};

class texture_ui : public texture_2d {
 public:
  explicit texture_ui(bool managed = true) : texture_2d(managed) {}
  std::int32_t get_type() const override { return 8; }
  bool is_a(std::int32_t type) const override { return type == 8 || type == 1; }
  std::int32_t width() const override;
  std::int32_t height() const override;
  void set_scale(std::int32_t scale) { scale_ = scale; }
  std::int32_t scale() const { return scale_; }

 private:
  std::int32_t scale_ = 1;
};

class texture_rectangle : public texture {
 public:
  explicit texture_rectangle(bool managed = true) : texture(0x84F5 /* GL_TEXTURE_RECTANGLE */, managed) {}
  // Wraps a GL texture made elsewhere; it is never deleted or pooled here.
  texture_rectangle(gl_enum internal_format, gl_uint name, std::int32_t width, std::int32_t height, std::int32_t depth);
  texture_rectangle(const texture_rectangle&) = default;
  texture_rectangle& operator=(const texture_rectangle&) = default;
  ~texture_rectangle() override { unregister(); }
  std::int32_t get_type() const override { return 4; }
  bool is_a(std::int32_t type) const override { return type == 4; }
  void put_data(std::int32_t width, std::int32_t height, const void* data, gl_enum format, gl_enum internal_format,
                gl_enum type, bool force_upload = false) override;
  void draw(float x, float y, float width, float height, bool unit_ortho = false, bool append = false,
            bool transpose = false) override;
  void cpy_from_tex(const texture& source) override;
  void load_texture_matrix(bool reset) override;
  void reset_texture_matrix() override;
  bool generate_mipmaps();
  // Copies a rectangle of the current read framebuffer into this texture.
  void read_gl_buffer(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, gl_enum internal_format,
                      gl_enum format, gl_enum type);
  std::int32_t use_vertex_array_ = 0;
};

class texture_indexed : public texture_rectangle {
 public:
  using texture_rectangle::texture_rectangle;
  std::int32_t get_type() const override { return 7; }
  bool is_a(std::int32_t type) const override { return type == 7 || type == 4; }
  std::int32_t index_values_[3] = {0, 0, 0};
};

class texture_3d : public texture {
 public:
  explicit texture_3d(bool managed = true) : texture(0x806F /* GL_TEXTURE_3D */, managed) {}
  std::int32_t get_type() const override { return 2; }
  bool is_a(std::int32_t type) const override { return type == 2; }
  void put_data(std::int32_t width, std::int32_t height, const void* data, gl_enum format, gl_enum internal_format,
                gl_enum type, bool force_upload = false) override;
  // Allocates `depth` slices and writes `slice_count` from `first_slice`.
  void put_data(std::int32_t width, std::int32_t height, std::int32_t depth, std::int32_t first_slice,
                std::int32_t slice_count, const void* data, gl_enum format, gl_enum internal_format, gl_enum type);
  void put_data(std::int32_t width, std::int32_t height, std::int32_t depth);
  void draw(float, float, float, float, bool = false, bool = false, bool = false) override {}
  void draw_slice(float x, float y, float width, float height, std::int32_t slice, bool unit_ortho);
  void load_texture_matrix(bool reset) override;
  void reset_texture_matrix() override;
  bool generate_mipmaps();
};

// A new heap object of the same class sharing the block; null for an
// unknown type.
std::unique_ptr<texture> clone(const texture& source);

gl_enum get_default_internal_format();
bool default_format_is_float();
bool format_has_alpha(gl_enum internal_format);
bool is_rgba_format(gl_enum internal_format);
bool is_rectangle_texture(const texture& t);
std::int32_t pixel_bits(gl_enum format, gl_enum type);
std::int32_t bytes_per_pixel(gl_enum format, gl_enum type);

// The process-wide transfer totals in megabytes ("GL Write:", "GL Read:",
// "GL copy:").
struct transfer_totals {
  double write_mb, read_mb, copy_mb;
};
transfer_totals get_transfer_totals();
void add_read_statistics(double megabytes);
void add_copy_statistics(double megabytes);

// Reads the current read framebuffer into caller memory (pack alignment 1).
// A width or height of 0 or less reads nothing.
void read_pixels(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, gl_enum format, gl_enum type,
                 void* destination);
// The same into a picture of 8-bit channels (GL_UNSIGNED_BYTE, `format`
// giving that many channels), first reshaped to `width` x `height` when it
// has no pixels or another size. Rows come bottom first.
void read_pixels(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, gl_enum format,
                 ulra::picture<std::uint8_t, 1>& destination);
void read_pixels(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, gl_enum format,
                 ulra::picture<std::uint8_t, 3>& destination);

}  // namespace ulra::gl
