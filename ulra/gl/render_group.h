#pragma once
// `render_group`: small pieces of geometry batched into one vertex array,
// one 16-bit index array and one vertex array object. Each piece is a named
// group of primitives of one kind, drawn by name with one indexed call,
// optionally through a `program` and with its own point size, line width
// and primitive restart (index 0xFFFF).
//
// Buffer storage is immutable and sized at the first `prepare`: fill the
// group completely before its first draw. Later edits may rewrite vertices
// and indices in place (the dirty flags upload them) but not grow the
// arrays until `reset` or `release` lets the next `prepare` size new storage.
//
// Threads: used only on the thread whose context is current. The vertex
// array object belongs to the context that prepared it and is kept as a
// record of that context: released at once when that context is current,
// otherwise by a command posted to it, and deleted by the context's own
// teardown when the context goes first. Drawn on another context, the group
// prepares a new object there. The buffers are shared names, deleted on any
// context of the share group.

#include <cstdint>
#include <string>
#include <vector>

#include "ulra/gl/gl_types.h"

namespace ulra::gl {

class program;
class gl_context;

enum class primitive_t : std::int32_t {
  undefined = 0,
  points = 1,
  lines = 2,
  line_strip = 3,
  line_loop = 4,
  triangles = 5,  // quads are stored as two triangles
  triangle_fan = 6,
  triangle_strip = 7,
};

// 36 bytes, tightly packed.
struct render_group_vertex {
  float position[3];
  float colour[4];
  float texcoord[2];
};
static_assert(sizeof(render_group_vertex) == 36);

struct render_group_entry {
  std::string name;
  primitive_t prim_type = primitive_t::undefined;
  float size = -1.0f;  // point size or line width; negative leaves GL alone
  std::uint16_t vertex_start = 0, vertex_count = 0, index_start = 0, index_count = 0;
  program* prog = nullptr;
  bool primitive_restart = false;
};

class render_group {
 public:
  render_group() = default;
  ~render_group();
  render_group(const render_group&) = delete;
  render_group& operator=(const render_group&) = delete;

  // Attribute indices 0 (position), 3 (colour) and 8 (texture coordinate);
  // releases the GL objects.
  bool reset();
  // Appends a group starting where the previous one ends; the caller sets
  // `prog`, `size` and `primitive_restart` on the entry returned. The
  // reference is valid until the next `add_group`.
  render_group_entry& add_group(const std::string& name);
  // Appends a quad (two triangles) to the last group and returns its four
  // zeroed vertices; null when the 16-bit indices would overflow.
  render_group_vertex* add_quad();
  // Appends vertices and indices (relative to the first new vertex) to the
  // last group, which takes `type`; false when the 16-bit indices would
  // overflow. 0xFFFF in `indices` is kept as the restart index.
  bool add_primitives(primitive_t type, const std::vector<render_group_vertex>& vertices,
                      const std::vector<std::uint16_t>& indices);

  bool prepare();
  bool draw(const render_group_entry& group);
  bool draw(const std::string& name);
  bool release();

  const std::vector<render_group_entry>& groups() const { return groups_; }
  std::vector<render_group_entry>& groups() { return groups_; }
  const std::vector<std::uint16_t>& indices() const { return indices_; }
  std::vector<render_group_vertex>& vertices() { return vertices_; }
  // Marks the vertices as changed after the caller rewrote them in place.
  void touch_vertices() { vertices_dirty_ = true; }
  std::uint32_t position_attrib() const { return position_attrib_; }
  std::uint32_t colour_attrib() const { return colour_attrib_; }
  std::uint32_t texcoord_attrib() const { return texcoord_attrib_; }

 private:
  friend class render_group_vao_record;
  render_group_entry& last_group();
  void release_vao();

  std::vector<std::uint16_t> indices_;
  std::vector<render_group_vertex> vertices_;
  std::vector<render_group_entry> groups_;
  bool indices_dirty_ = false;
  bool vertices_dirty_ = false;
  gl_uint vao_ = 0, index_buffer_ = 0, vertex_buffer_ = 0;
  gl_context* vao_context_ = nullptr;  // where `vao_` lives
  std::size_t index_capacity_ = 0, vertex_capacity_ = 0;  // bytes of the storage
  std::uint32_t position_attrib_ = 0, colour_attrib_ = 1, texcoord_attrib_ = 2;
};

// Quad helpers on the four vertices `add_quad` returns (corners 0 to 3).
void fill_unit_quad(render_group_vertex* quad);
void flip_quad_vertically(render_group_vertex* quad);
void flip_quad_horizontally(render_group_vertex* quad);
void transpose_quad(render_group_vertex* quad);

}  // namespace ulra::gl
