#include <GL/glew.h>

#include <cstring>
#include <utility>

#include "ulra/assert.h"
#include "ulra/gl/context_record_owner.h"
#include "ulra/gl/gl_context.h"
#include "ulra/gl/program.h"
#include "ulra/gl/render_group.h"

namespace ulra::gl {
namespace {

constexpr std::size_t k_max_vertices = 0xFFFF;  // vertex 0xFFFF would read as the restart index
constexpr std::size_t k_max_indices = 0xFFFF;   // index ranges are 16-bit

GLenum gl_mode(primitive_t type) {
  switch (type) {
    case primitive_t::points:
      return GL_POINTS;
    case primitive_t::lines:
      return GL_LINES;
    case primitive_t::line_strip:
      return GL_LINE_STRIP;
    case primitive_t::line_loop:
      return GL_LINE_LOOP;
    case primitive_t::triangles:
      return GL_TRIANGLES;
    case primitive_t::triangle_fan:
      return GL_TRIANGLE_FAN;
    case primitive_t::triangle_strip:
      return GL_TRIANGLE_STRIP;
    default:
      ULRA_ASSERT(false);
      return GL_TRIANGLES;
  }
}

bool no_gl_error() {
  bool clean = true;
  while (glGetError() != GL_NO_ERROR) clean = false;
  return clean;
}

}  // namespace

// The group's vertex array object as a record of its context. The record
// deletes the object when it is destroyed (its context is current then) and
// tells the group, unless the group let go of it first.
class render_group_vao_record : public context_record {
 public:
  render_group_vao_record(render_group* group, gl_uint vao) : group_(group), vao_(vao) {}
  ~render_group_vao_record() override {
    if (vao_ != 0) glDeleteVertexArrays(1, &vao_);
    if (group_) {
      group_->vao_ = 0;
      group_->vao_context_ = nullptr;
    }
  }
  void abandon() override { vao_ = 0; }
  void detach() override { group_ = nullptr; }

  render_group* group_;
  gl_uint vao_;
};

void render_group::release_vao() {
  if (vao_ == 0 || !vao_context_) return;
  // On the current context the record clears `vao_` itself.
  release_context_record(vao_context_, &gl_context::vertex_array_records, &gl_context::release_vertex_array_data,
                         this);
  vao_ = 0;
  vao_context_ = nullptr;
}

render_group::~render_group() {
  release();
}

bool render_group::reset() {
  position_attrib_ = 0;
  colour_attrib_ = 3;
  texcoord_attrib_ = 8;
  return release();
}

render_group_entry& render_group::add_group(const std::string& name) {
  render_group_entry entry;
  entry.name = name;
  if (!groups_.empty()) {
    const render_group_entry& previous = groups_.back();
    entry.vertex_start = static_cast<std::uint16_t>(previous.vertex_start + previous.vertex_count);
    entry.index_start = static_cast<std::uint16_t>(previous.index_start + previous.index_count);
  }
  groups_.push_back(std::move(entry));
  return groups_.back();
}

render_group_entry& render_group::last_group() {
  if (groups_.empty()) add_group("");
  return groups_.back();
}

render_group_vertex* render_group::add_quad() {
  render_group_entry& group = last_group();
  const primitive_t prim_type = group.prim_type;
  const primitive_t v = primitive_t::triangles;
  ULRA_ASSERT_MSG(prim_type == v || prim_type == primitive_t::undefined, "Cannot switch primitive type.");
  group.prim_type = v;
  if (!ULRA_ASSERT_MSG(vertices_.size() + 4 <= k_max_vertices && indices_.size() + 6 <= k_max_indices,
                       "render_group::add_quad : the 16-bit indices are used up"))
    return nullptr;
  const auto base = static_cast<std::uint16_t>(vertices_.size());
  for (std::uint16_t i : {0, 3, 2, 0, 2, 1}) indices_.push_back(static_cast<std::uint16_t>(base + i));
  group.index_count = static_cast<std::uint16_t>(group.index_count + 6);
  indices_dirty_ = true;
  vertices_.resize(vertices_.size() + 4, render_group_vertex{});
  group.vertex_count = static_cast<std::uint16_t>(group.vertex_count + 4);
  vertices_dirty_ = true;
  return &vertices_[base];
}

bool render_group::add_primitives(primitive_t type, const std::vector<render_group_vertex>& vertices,
                                  const std::vector<std::uint16_t>& indices) {
  render_group_entry& group = last_group();
  const primitive_t prim_type = group.prim_type;
  ULRA_ASSERT_MSG(prim_type == type || prim_type == primitive_t::undefined, "Cannot switch primitive type.");
  group.prim_type = type;
  if (!ULRA_ASSERT_MSG(vertices_.size() + vertices.size() <= k_max_vertices &&
                           indices_.size() + indices.size() <= k_max_indices,
                       "render_group::add_primitives : the 16-bit indices are used up"))
    return false;
  const auto base = static_cast<std::uint16_t>(vertices_.size());
  for (std::uint16_t i : indices) {
    if (i != 0xFFFF && !ULRA_ASSERT_MSG(i < vertices.size(), "render_group::add_primitives : index out of range"))
      return false;
  }
  for (std::uint16_t i : indices) indices_.push_back(i == 0xFFFF ? i : static_cast<std::uint16_t>(base + i));
  vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
  group.index_count = static_cast<std::uint16_t>(group.index_count + indices.size());
  group.vertex_count = static_cast<std::uint16_t>(group.vertex_count + vertices.size());
  indices_dirty_ = vertices_dirty_ = true;
  return true;
}

bool render_group::prepare() {
  bool ok = true;
  const std::size_t index_bytes = indices_.size() * sizeof(std::uint16_t);
  const std::size_t vertex_bytes = vertices_.size() * sizeof(render_group_vertex);
  gl_context* context = gl_context::get_current_context();
  if (!ULRA_ASSERT_MSG(context != nullptr, "render_group::prepare : no current context")) return false;
  // Storage is immutable: arrays that outgrew it get new objects; so does a
  // group drawn on a context other than the one holding its object.
  if (vao_ != 0 &&
      (index_bytes > index_capacity_ || vertex_bytes > vertex_capacity_ || vao_context_ != context))
    release();
  if (vao_ == 0) {
    release();
    no_gl_error();
    glCreateVertexArrays(1, &vao_);
    {
      std::lock_guard lock(context->data_mutex());
      auto& slot = context->vertex_array_records()[this];
      slot = std::make_unique<render_group_vao_record>(this, vao_);
    }
    vao_context_ = context;
    glCreateBuffers(1, &index_buffer_);
    glVertexArrayElementBuffer(vao_, index_buffer_);
    glNamedBufferStorage(index_buffer_, static_cast<GLsizeiptr>(std::max<std::size_t>(index_bytes, 2)), nullptr,
                         GL_DYNAMIC_STORAGE_BIT);
    glCreateBuffers(1, &vertex_buffer_);
    const struct {
      std::uint32_t index;
      GLint size;
      GLboolean normalized;
      GLuint offset;
    } attributes[] = {{position_attrib_, 3, GL_FALSE, 0}, {colour_attrib_, 4, GL_TRUE, 12}, {texcoord_attrib_, 2, GL_FALSE, 28}};
    for (const auto& a : attributes) {
      glEnableVertexArrayAttrib(vao_, a.index);
      glVertexArrayAttribFormat(vao_, a.index, a.size, GL_FLOAT, a.normalized, a.offset);
      glVertexArrayAttribBinding(vao_, a.index, 0);
    }
    glVertexArrayVertexBuffer(vao_, 0, vertex_buffer_, 0, sizeof(render_group_vertex));
    glNamedBufferStorage(vertex_buffer_, static_cast<GLsizeiptr>(std::max<std::size_t>(vertex_bytes, 36)), nullptr,
                         GL_DYNAMIC_STORAGE_BIT);
    // Mesa does not alias generic attributes 3 and 8 onto the colour and
    // texture-coordinate arrays as NVIDIA does: the object also carries the
    // conventional arrays, so fixed-function vertex processing (programs with
    // a fragment stage only) sees the colours and texture coordinates.
    GLint previous_vao = 0, previous_buffer = 0, previous_client_texture = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previous_vao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previous_buffer);
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &previous_client_texture);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);
    glClientActiveTexture(GL_TEXTURE0);
    glVertexPointer(3, GL_FLOAT, sizeof(render_group_vertex), reinterpret_cast<const void*>(0));
    glColorPointer(4, GL_FLOAT, sizeof(render_group_vertex), reinterpret_cast<const void*>(12));
    glTexCoordPointer(2, GL_FLOAT, sizeof(render_group_vertex), reinterpret_cast<const void*>(28));
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindVertexArray(static_cast<GLuint>(previous_vao));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previous_buffer));
    glClientActiveTexture(static_cast<GLenum>(previous_client_texture));
    index_capacity_ = std::max<std::size_t>(index_bytes, 2);
    vertex_capacity_ = std::max<std::size_t>(vertex_bytes, 36);
    indices_dirty_ = vertices_dirty_ = true;
    ok = no_gl_error();
  }
  if (indices_dirty_) {
    if (index_bytes > 0) glNamedBufferSubData(index_buffer_, 0, static_cast<GLsizeiptr>(index_bytes), indices_.data());
    indices_dirty_ = false;
    ok = no_gl_error() && ok;
  }
  if (vertices_dirty_) {
    if (vertex_bytes > 0)
      glNamedBufferSubData(vertex_buffer_, 0, static_cast<GLsizeiptr>(vertex_bytes), vertices_.data());
    vertices_dirty_ = false;
    ok = no_gl_error() && ok;
  }
  return ok;
}

bool render_group::draw(const render_group_entry& group) {
  if (group.index_count == 0) return true;
  const bool prepared = prepare();
  const bool use_program = group.prog != nullptr && group.prog->is_built();
  if (use_program) group.prog->enable();
  if (group.primitive_restart) {
    glEnable(GL_PRIMITIVE_RESTART);
    glPrimitiveRestartIndex(0xFFFF);
  }
  GLfloat saved_size = -1;
  GLenum restore = 0;
  if (group.size >= 0) {
    switch (group.prim_type) {
      case primitive_t::points:
        glGetFloatv(GL_POINT_SIZE, &saved_size);
        glPointSize(group.size);
        restore = GL_POINT_SIZE;
        break;
      case primitive_t::lines:
      case primitive_t::line_strip:
      case primitive_t::line_loop:
        glGetFloatv(GL_LINE_WIDTH, &saved_size);
        glLineWidth(group.size);
        restore = GL_LINE_WIDTH;
        break;
      default:
        break;
    }
  }
  glBindVertexArray(vao_);
  glDrawElements(gl_mode(group.prim_type), group.index_count, GL_UNSIGNED_SHORT,
                 reinterpret_cast<const void*>(std::uintptr_t{2} * group.index_start));
  const bool drawn = no_gl_error();
  glBindVertexArray(0);
  if (restore == GL_POINT_SIZE) glPointSize(saved_size);
  if (restore == GL_LINE_WIDTH) glLineWidth(saved_size);
  if (group.primitive_restart) glDisable(GL_PRIMITIVE_RESTART);
  if (use_program) group.prog->disable();
  return prepared && drawn;
}

bool render_group::draw(const std::string& name) {
  for (const render_group_entry& group : groups_)
    if (group.name == name) return draw(group);
  return false;
}

bool render_group::release() {
  bool ok = true;
  const bool current = gl_context::get_current_context() != nullptr;
  if (vao_ != 0) {
    release_vao();
    if (current) ok = no_gl_error() && ok;
  }
  // Buffers are shared names: deleted here when a context is current,
  // otherwise on a live context of the share group.
  for (gl_uint* name : {&index_buffer_, &vertex_buffer_}) {
    if (*name == 0) continue;
    const gl_uint doomed = *name;
    *name = 0;
    if (current) {
      glDeleteBuffers(1, &doomed);
      ok = no_gl_error() && ok;
    } else {
      gl_context::run_on_share_group([doomed] { glDeleteBuffers(1, &doomed); });
    }
  }
  index_capacity_ = vertex_capacity_ = 0;
  return ok;
}

// --- quad helpers ----------------------------------------------------------------------

void fill_unit_quad(render_group_vertex* q) {
  if (!ULRA_ASSERT(q != nullptr)) return;
  const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    q[i] = render_group_vertex{{corners[i][0], corners[i][1], 0}, {1, 1, 1, 1}, {corners[i][0], corners[i][1]}};
  }
}

namespace {
void swap_attributes(render_group_vertex& a, render_group_vertex& b) {
  std::swap(a.colour, b.colour);
  std::swap(a.texcoord, b.texcoord);
}
}  // namespace

void flip_quad_vertically(render_group_vertex* q) {
  if (!ULRA_ASSERT(q != nullptr)) return;
  swap_attributes(q[0], q[3]);
  swap_attributes(q[1], q[2]);
}

void flip_quad_horizontally(render_group_vertex* q) {
  if (!ULRA_ASSERT(q != nullptr)) return;
  swap_attributes(q[0], q[1]);
  swap_attributes(q[2], q[3]);
}

void transpose_quad(render_group_vertex* q) {
  if (!ULRA_ASSERT(q != nullptr)) return;
  std::swap(q[1], q[3]);
  for (int i = 0; i < 4; ++i) std::swap(q[i].position[0], q[i].position[1]);
}

}  // namespace ulra::gl
