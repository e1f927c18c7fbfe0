#include "render_target_support.h"

#include <GL/glew.h>

#include <cstdlib>

#include "ulra/gl/framebuffer.h"
#include "ulra/gl/gfx.h"
#include "ulra/gl/texture.h"

namespace ulra::gl::test {

std::array<int, 4> rgba_image::at(int x, int y) const {
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

int rgba_image::count(int r, int g, int b, int tolerance) const {
  int n = 0;
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4)
    n += std::abs(pixels[i] - r) <= tolerance && std::abs(pixels[i + 1] - g) <= tolerance &&
         std::abs(pixels[i + 2] - b) <= tolerance;
  return n;
}

rgba_image render(int width, int height, const std::function<void()>& draw, const double* ortho) {
  texture_rectangle target(true);
  target.put_data(width, height, nullptr, GL_RGB, GL_RGBA8, GL_UNSIGNED_BYTE);
  framebuffer fb(0, true);
  fb.bind();
  fb.attach(target);
  fb.push_viewport(0, 0, width, height);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  if (ortho)
    GFX::instance().push_ortho(ortho[0], ortho[1], ortho[2], ortho[3], -1, 1);
  else
    GFX::instance().push_ortho(0, 1, 0, 1, -1, 1);
  glColor4f(1, 1, 1, 1);
  draw();
  GFX::instance().pop_ortho();
  rgba_image out{width, height, std::vector<unsigned char>(static_cast<std::size_t>(width * height * 4))};
  read_pixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.pixels.data());
  fb.pop_viewport();
  fb.unbind();
  return out;
}

void draw_unit_quad(float s_max, float t_max) {
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(0, 0);
  glTexCoord2f(s_max, 0);
  glVertex2f(1, 0);
  glTexCoord2f(s_max, t_max);
  glVertex2f(1, 1);
  glTexCoord2f(0, t_max);
  glVertex2f(0, 1);
  glEnd();
}

}  // namespace ulra::gl::test
