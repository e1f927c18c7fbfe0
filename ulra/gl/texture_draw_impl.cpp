// Texture drawing, texture matrices, copies by rendering and read-back.

#include <GL/glew.h>

#include <algorithm>

#include "ulra/assert.h"
#include "ulra/gl/framebuffer.h"
#include "ulra/gl/gl_profile.h"
#include "ulra/gl/gl_vertex.h"
#include "ulra/gl/texture.h"
#include "ulra/gl/unit_ortho_impl.h"

namespace ulra::gl {
namespace {

struct corners {
  float p[4][2];  // strip order: (s min, t min), (s min, t max), (s max, t min), (s max, t max)
};

corners place(float x, float y, float w, float h, bool flip, bool transpose, bool rectangle_family) {
  if (flip && transpose) {
    if (rectangle_family) return {{{x + w, y + h}, {x, y + h}, {x + w, y}, {x, y}}};
    return {{{x + w, y + h}, {x + w, y}, {x, y + h}, {x, y}}};
  }
  if (flip) return {{{x, y + h}, {x, y}, {x + w, y + h}, {x + w, y}}};
  if (transpose) return {{{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}}};
  return {{{x, y}, {x, y + h}, {x + w, y}, {x + w, y + h}}};
}

// The rectangle family's vertex-array path: one vertex-array object per
// drawing thread (vertex-array objects are not shared between contexts).
struct quad_vao {
  GLuint vao = 0;
  GLuint buffers[2] = {0, 0};
};

}  // namespace

void texture_rectangle::draw(float x, float y, float w, float h, bool unit_ortho, bool append, bool transpose) {
  if (!is_valid()) return;
  ULRA_ASSERT(width() > 0 && height() > 0);
  const auto W = static_cast<float>(width()), H = static_cast<float>(height());
  if (append) {
    // Texel coordinates and vertices for a primitive the caller has opened.
    enable();
    bind();
    const int iw = width(), ih = height();
    if (flip_y_) {
      glTexCoord2i(0, ih), glVertex2f(x, y);
      glTexCoord2i(0, 0), glVertex2f(x, y + h);
      glTexCoord2i(iw, 0), glVertex2f(x + w, y + h);
      glTexCoord2i(iw, ih), glVertex2f(x + w, y);
    } else if (transpose) {
      glTexCoord2i(0, 0), glVertex2f(x + w, y);
      glTexCoord2i(0, ih), glVertex2f(x, y);
      glTexCoord2i(iw, ih), glVertex2f(x, y + h);
      glTexCoord2i(iw, 0), glVertex2f(x + w, y + h);
    } else {
      glTexCoord2i(0, 0), glVertex2f(x, y);
      glTexCoord2i(0, ih), glVertex2f(x, y + h);
      glTexCoord2i(iw, ih), glVertex2f(x + w, y + h);
      glTexCoord2i(iw, 0), glVertex2f(x + w, y);
    }
    return;
  }
  if (unit_ortho) detail::push_unit_ortho();
  enable();
  bind();
  const corners c = place(x, y, w, h, flip_y_, transpose, true);
  const GLfloat positions[8] = {c.p[0][0], c.p[0][1], c.p[1][0], c.p[1][1], c.p[2][0], c.p[2][1], c.p[3][0], c.p[3][1]};
  const GLfloat coords[8] = {0, 0, 0, H, W, 0, W, H};
  static constexpr GLubyte indices[4] = {0, 1, 2, 3};
  if (use_vertex_array_) {
    thread_local quad_vao q;
    if (!q.vao) {
      glGenVertexArrays(1, &q.vao);
      glCreateBuffers(2, q.buffers);
    }
    glBindVertexArray(q.vao);
    glNamedBufferData(q.buffers[0], sizeof positions, positions, GL_DYNAMIC_DRAW);
    glNamedBufferData(q.buffers[1], sizeof coords, coords, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, q.buffers[0]);
    glVertexPointer(2, GL_FLOAT, 8, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, q.buffers[1]);
    glTexCoordPointer(2, GL_FLOAT, 8, nullptr);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_BYTE, indices);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindVertexArray(0);
    ULRA_ASSERT(glGetError() == 0);
  } else {
    glVertexPointer(2, GL_FLOAT, 0, positions);
    glTexCoordPointer(2, GL_FLOAT, 0, coords);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_BYTE, indices);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  glBindTexture(target_, 0);
  glDisable(target_);
  if (unit_ortho) detail::pop_unit_ortho();
}

void texture_2d::draw(float x, float y, float w, float h, bool unit_ortho, bool, bool transpose) {
  if (!is_valid()) return;
  if (unit_ortho) detail::push_unit_ortho();
  enable();
  bind();
  // One four-vertex array per drawing thread.
  thread_local gl_vertex_array<gl_vertex_t2f_v2f> quad(false);
  if (quad.size() != 4) quad.init(4, GL_STREAM_DRAW);
  const corners c = place(x, y, w, h, flip_y_, transpose, false);
  static constexpr float st[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  if (gl_vertex_t2f_v2f* v = quad.map_buffer()) {
    for (int i = 0; i < 4; ++i) v[i] = {st[i][0], st[i][1], c.p[i][0], c.p[i][1]};
  }
  quad.unmap_buffer();
  quad.draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
  glBindTexture(target_, 0);
  glDisable(target_);
  if (unit_ortho) detail::pop_unit_ortho();
}

void texture_3d::draw_slice(float x, float y, float w, float h, std::int32_t slice, bool unit_ortho) {
  if (!is_valid() || !data_valid_) return;
  if (unit_ortho) detail::push_unit_ortho();
  enable();
  bind();
  thread_local gl_vertex_array<gl_vertex_t3f_v3f> quad(false);
  if (quad.size() != 4) quad.init(4, GL_STREAM_DRAW);
  const float r = (static_cast<float>(slice) + 0.5f) / static_cast<float>(std::max(depth(), 1));
  const float st[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  const float xy[4][2] = {{x, y}, {x, y + h}, {x + w, y}, {x + w, y + h}};
  if (gl_vertex_t3f_v3f* v = quad.map_buffer()) {
    for (int i = 0; i < 4; ++i) {
      v[i].s = st[i][0], v[i].t = st[i][1], v[i].r = r;
      v[i].x = xy[i][0], v[i].y = xy[i][1];
    }
  }
  quad.unmap_buffer();
  quad.draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
  unbind();
  if (unit_ortho) detail::pop_unit_ortho();
}

// --- texture matrices ----------------------------------------------------------------------

void texture_2d::load_texture_matrix(bool reset) {
  glMatrixMode(GL_TEXTURE);
  if (reset) glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
}

void texture_2d::reset_texture_matrix() {
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
}

void texture_rectangle::load_texture_matrix(bool reset) {
  glMatrixMode(GL_TEXTURE);
  if (reset) glLoadIdentity();
  const auto w = static_cast<GLfloat>(width()), h = static_cast<GLfloat>(height());
  if (flip_y_) {
    glTranslatef(0, h, 0);
    glScalef(w, -h, 1);
  } else {
    glScalef(w, h, 1);
  }
  glMatrixMode(GL_MODELVIEW);
}

void texture_rectangle::reset_texture_matrix() {
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
}

void texture_3d::load_texture_matrix(bool reset) {
  glMatrixMode(GL_TEXTURE);
  if (reset) glLoadIdentity();
  glScalef(static_cast<GLfloat>(width()), static_cast<GLfloat>(height()), static_cast<GLfloat>(depth()));
  glMatrixMode(GL_MODELVIEW);
}

void texture_3d::reset_texture_matrix() {
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
}

// --- copies and read-back -----------------------------------------------------------------------

namespace {
void render_copy(texture& target, const texture& source) {
  framebuffer fb(0, true);
  fb.bind();
  fb.attach(target, 0, 0);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  glViewport(0, 0, source.width(), source.height());
  glColor4f(1, 1, 1, 1);
  // Drawing does not change the source; `draw` is not const for the UI's sake.
  const_cast<texture&>(source).draw(0, 0, 1, 1, true, false, false);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  fb.unbind();
}
}  // namespace

void texture_rectangle::cpy_from_tex(const texture& source) {
  gl_profile_scope scope("texture_rectangle::cpy_from_tex");
  if (!source.is_valid()) return;
  if (!is_valid() || width() != source.width() || height() != source.height() || get_format() != source.get_format())
    put_data(source.width(), source.height(), nullptr, GL_RGB, source.get_format(), GL_UNSIGNED_BYTE, false);
  render_copy(*this, source);
}

void texture_2d::cpy_from_tex(const texture& source) {
  gl_profile_scope scope("texture_rectangle::cpy_from_tex");
  if (!source.is_valid()) return;
  put_data(source.width(), source.height(), nullptr, GL_RGB, source.get_format(), GL_UNSIGNED_BYTE, false);
  render_copy(*this, source);
}

void texture_rectangle::read_gl_buffer(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                       gl_enum internal_format, gl_enum format, gl_enum type) {
  gl_profile_scope scope("texture_rectangle::read_gl_buffer");
  allocate(w, h, 1, format, internal_format, type, nullptr, false);
  if (!is_valid()) return;
  enable();
  bind();
  glCopyTexSubImage2D(target_, 0, 0, 0, x, y, data_->width_, data_->height_);
  unbind();
  add_copy_statistics(static_cast<double>(w) * bytes_per_pixel(internal_format, GL_UNSIGNED_BYTE) * h / 1048576.0);
}

}  // namespace ulra::gl
