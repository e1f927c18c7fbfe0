#pragma once
// For `_impl` files only (includes GLEW): brackets fixed-function drawing in
// unit coordinates, (0,0) to (1,1), saving and restoring both matrices.

#include <GL/glew.h>

namespace ulra::gl::detail {

inline void push_unit_ortho() {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, 1, 0, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

inline void pop_unit_ortho() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

}  // namespace ulra::gl::detail
