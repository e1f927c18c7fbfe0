#include <GL/glew.h>

#include "ulra/gl/gl_vertex.h"

namespace ulra::gl::detail {
namespace {
const char* at(const void* base, std::int32_t offset) {
  return static_cast<const char*>(base) + offset;  // with a null base: an offset into the bound buffer
}
}  // namespace

void disable_all_client_states() {
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
}

void enable_pointers(const vertex_layout& l, const void* base) {
  // Memory order of the layouts: colour, texture coordinate, normal, vertex.
  if (l.colour_offset >= 0) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, l.stride, at(base, l.colour_offset));
  }
  if (l.tex_offset >= 0) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(l.tex_components, GL_FLOAT, l.stride, at(base, l.tex_offset));
  }
  if (l.normal_offset >= 0) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, l.stride, at(base, l.normal_offset));
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(l.vertex_components, GL_FLOAT, l.stride, at(base, l.vertex_offset));
}

void disable_pointers(const vertex_layout& l) {
  glDisableClientState(GL_VERTEX_ARRAY);
  if (l.tex_offset >= 0) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  if (l.colour_offset >= 0) glDisableClientState(GL_COLOR_ARRAY);
  if (l.normal_offset >= 0) glDisableClientState(GL_NORMAL_ARRAY);
}

void draw_arrays(gl_enum mode, std::uint32_t first, std::uint32_t count) {
  glDrawArrays(mode, static_cast<GLint>(first), static_cast<GLsizei>(count));
}

void draw_elements(gl_enum mode, const std::vector<std::uint32_t>& indices) {
  glDrawElements(mode, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
}

void buffer_sub_data(gl_uint buffer, std::size_t bytes, const void* data) {
  glNamedBufferSubData(buffer, 0, static_cast<GLsizeiptr>(bytes), data);
}

}  // namespace ulra::gl::detail
