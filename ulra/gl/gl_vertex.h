#pragma once
// Interleaved vertex layouts and `gl_vertex_array`, the fixed-function
// vertex path: a list of vertices of one layout, kept in client memory (the
// mode every caller uses) or in a `gl_vbo`, drawn through the client-state
// arrays with glDrawArrays or glDrawElements.
//
// Every operation runs on the thread whose context is current. Arrays are
// not locked.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "ulra/assert.h"
#include "ulra/gl/gl_buffers.h"
#include "ulra/gl/gl_profile.h"
#include "ulra/gl/gl_types.h"

namespace ulra::gl {

// Layouts: t = texture coordinate, c = RGBA colour, n = normal, v = position;
// components in memory order.
struct gl_vertex_v2f {
  float x, y;
};
struct gl_vertex_v3f {
  float x, y, z;
};
struct gl_vertex_c4f_v2f {
  float r, g, b, a, x, y;
};
struct gl_vertex_c4f_v3f {
  float r, g, b, a, x, y, z;
};
struct gl_vertex_t2f_v2f {
  float s, t, x, y;
};
struct gl_vertex_t2f_v3f {
  float s, t, x, y, z;
};
struct gl_vertex_t3f_v3f {
  float s, t, r, x, y, z;
};
struct gl_vertex_t2f_n3f_v3f {
  float s, t, nx, ny, nz, x, y, z;
};
struct gl_vertex_c4f_n3f_v3f {
  float r, g, b, a, nx, ny, nz, x, y, z;
};
struct gl_vertex_c4f_t2f_v3f {
  float r, g, b, a, s, t, x, y, z;
};

namespace detail {

// Which client arrays a layout uses and where its components lie.
struct vertex_layout {
  std::int32_t stride;
  std::int32_t colour_offset;  // -1 when absent; always 4 components
  std::int32_t tex_offset;     // -1 when absent
  std::int32_t tex_components;
  std::int32_t normal_offset;  // -1 when absent
  std::int32_t vertex_offset;
  std::int32_t vertex_components;
};

template <class L>
struct layout_of;
#define ULRA_GL_LAYOUT(type, c, t, tn, n, v, vn)                                                       \
  template <>                                                                                          \
  struct layout_of<type> {                                                                             \
    static constexpr vertex_layout value{static_cast<std::int32_t>(sizeof(type)), c, t, tn, n, v, vn}; \
  };
ULRA_GL_LAYOUT(gl_vertex_v2f, -1, -1, 0, -1, 0, 2)
ULRA_GL_LAYOUT(gl_vertex_v3f, -1, -1, 0, -1, 0, 3)
ULRA_GL_LAYOUT(gl_vertex_c4f_v2f, 0, -1, 0, -1, 16, 2)
ULRA_GL_LAYOUT(gl_vertex_c4f_v3f, 0, -1, 0, -1, 16, 3)
ULRA_GL_LAYOUT(gl_vertex_t2f_v2f, -1, 0, 2, -1, 8, 2)
ULRA_GL_LAYOUT(gl_vertex_t2f_v3f, -1, 0, 2, -1, 8, 3)
ULRA_GL_LAYOUT(gl_vertex_t3f_v3f, -1, 0, 3, -1, 12, 3)
ULRA_GL_LAYOUT(gl_vertex_t2f_n3f_v3f, -1, 0, 2, 8, 20, 3)
ULRA_GL_LAYOUT(gl_vertex_c4f_n3f_v3f, 0, -1, 0, 16, 28, 3)
ULRA_GL_LAYOUT(gl_vertex_c4f_t2f_v3f, 0, 16, 2, -1, 24, 3)
#undef ULRA_GL_LAYOUT

// GL side of the arrays (gl_vertex_impl.cpp). `base` is the client address
// of the first vertex, or null for offsets into the bound buffer.
void disable_all_client_states();
void enable_pointers(const vertex_layout& layout, const void* base);
void disable_pointers(const vertex_layout& layout);
void draw_arrays(gl_enum mode, std::uint32_t first, std::uint32_t count);
void draw_elements(gl_enum mode, const std::vector<std::uint32_t>& indices);
void buffer_sub_data(gl_uint buffer, std::size_t bytes, const void* data);
constexpr gl_enum stream_draw = 0x88E0;  // GL_STREAM_DRAW
constexpr gl_enum write_only = 0x88B9;   // GL_WRITE_ONLY

}  // namespace detail

template <class Layout>
class gl_vertex_array {
 public:
  using vertex_type = Layout;
  static constexpr detail::vertex_layout layout = detail::layout_of<Layout>::value;

  explicit gl_vertex_array(bool use_vbo = false) : use_vbo_(use_vbo) {}
  gl_vertex_array(const gl_vertex_array& other) : use_vbo_(other.use_vbo_) {
    init(static_cast<std::uint32_t>(other.size_), detail::stream_draw);
    if (!use_vbo_ && other.data_ && size_ > 0)
      std::memcpy(data_, other.data_, static_cast<std::size_t>(size_) * sizeof(Layout));
  }
  gl_vertex_array& operator=(const gl_vertex_array&) = delete;

  // Sizes the storage for `count` vertices.
  bool init(std::uint32_t count, gl_enum usage) {
    gl_profile_scope scope("vbo_resize/init");
    size_ = static_cast<std::int32_t>(count);
    if (use_vbo_) {
      if (count > 0) {
        gl_profile_scope create("gl_vbo::create");
        vbo_ = gl_vbo::create(static_cast<std::int32_t>(count * sizeof(Layout)), usage, nullptr);
        usage_ = static_cast<std::int32_t>(usage);
      }
      if (!vbo_) {
        size_ = 0;
        return false;
      }
      return true;
    }
    gl_profile_scope reallocate("reallocate memory");
    vertices_.resize(count);
    data_ = vertices_.empty() ? nullptr : vertices_.data();
    return true;
  }

  Layout* map_buffer() {
    gl_profile_scope scope("gl_vertex::map_buffer");
    ULRA_ASSERT_MSG(!buffer_mapped_, "gl_vertex_array::map_buffer : a buffer is already mapped");
    buffer_mapped_ = true;
    if (use_vbo_) return vbo_ ? static_cast<Layout*>(vbo_->map(detail::write_only)) : nullptr;
    return data_;
  }

  void unmap_buffer() {
    gl_profile_scope scope("gl_vertex::unmap_buffer");
    ULRA_ASSERT_MSG(buffer_mapped_, "gl_vertex_array::unmap_buffer : no buffer was mapped");
    buffer_mapped_ = false;
    if (vbo_ && use_vbo_) gl_vbo::unmap();
  }

  // Replaces the whole contents; an empty vector changes nothing.
  void update(const std::vector<Layout>& vertices, gl_enum usage) {
    const auto n = static_cast<std::int32_t>(vertices.size());
    if (n == 0) return;
    gl_profile_scope scope("gl_vertex::update");
    if (size_ != n || static_cast<std::int32_t>(usage) != usage_) {
      gl_profile_scope init_scope("init", gl_profile_scope::named);
      init(static_cast<std::uint32_t>(n), usage);
    }
    if (use_vbo_) {
      gl_profile_scope sub("buffer_sub_data");
      if (vbo_) detail::buffer_sub_data(vbo_->name(), vertices.size() * sizeof(Layout), vertices.data());
      return;
    }
    Layout* target = nullptr;
    {
      gl_profile_scope map_scope("map_buffer", gl_profile_scope::named);
      target = map_buffer();
    }
    {
      gl_profile_scope convert("convert buffer", gl_profile_scope::named);
      if (target) std::memcpy(target, vertices.data(), vertices.size() * sizeof(Layout));
    }
    gl_profile_scope unmap_scope("unmap_buffer", gl_profile_scope::named);
    unmap_buffer();
  }

  void enable_pointers() {
    gl_profile_scope scope("gl_vertex::enable_pointers()");
    if (vbo_ && use_vbo_) vbo_->bind();
    detail::enable_pointers(layout, use_vbo_ ? nullptr : static_cast<const void*>(data_));
  }

  void draw_arrays(gl_enum mode, std::uint32_t first, std::uint32_t count) {
    gl_profile_scope scope("gl_vertex::draw_arrays()");
    ULRA_ASSERT_MSG(!buffer_mapped_, "gl_vertex_array::draw_arrays : buffer is still mapped");
    if (count == 0 || first + count > static_cast<std::uint32_t>(size_)) return;
    if (use_vbo_ && !vbo_) return;
    {
      gl_profile_scope s("disable_client_states");
      detail::disable_all_client_states();
    }
    {
      gl_profile_scope s("enable_pointers");
      enable_pointers();
    }
    { gl_profile_scope s("enable_shader"); }
    {
      gl_profile_scope s("glDrawArrays");
      detail::draw_arrays(mode, first, count);
    }
    { gl_profile_scope s("disable_shader"); }
    gl_profile_scope s("disable_pointers");
    detail::disable_pointers(layout);
    if (vbo_ && use_vbo_) gl_vbo::unbind();
  }

  void draw(gl_enum mode) {
    gl_profile_scope scope("gl_vertex::draw");
    draw_arrays(mode, 0, static_cast<std::uint32_t>(size_));
  }

  // Draws the vertices named by the indices (each below `size()`).
  void draw_elements(gl_enum mode, const std::vector<std::uint32_t>& indices) {
    gl_profile_scope scope("gl_vertex::draw_elements()");
    ULRA_ASSERT_MSG(!buffer_mapped_, "gl_vertex_array::draw_elements : buffer is still mapped");
    if (use_vbo_ && !vbo_) return;  // offsets would be taken as addresses
    if (indices.empty()) return;
    detail::disable_all_client_states();
    enable_pointers();
    detail::draw_elements(mode, indices);
    detail::disable_pointers(layout);
    if (vbo_ && use_vbo_) gl_vbo::unbind();
  }

  std::int32_t size() const { return size_; }
  bool is_mapped() const { return buffer_mapped_; }
  bool uses_vbo() const { return use_vbo_; }
  const Layout* data() const { return data_; }
  std::size_t capacity() const { return vertices_.capacity(); }

 private:
  bool buffer_mapped_ = false;
  std::int32_t size_ = 0;
  bool use_vbo_ = false;
  std::int32_t usage_ = -1;
  std::shared_ptr<gl_vbo> vbo_;
  Layout* data_ = nullptr;
  std::vector<Layout> vertices_;
};

}  // namespace ulra::gl
