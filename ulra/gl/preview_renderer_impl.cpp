#include <GL/glew.h>

#include "ulra/gl/preview_renderer.h"
#include "ulra/gl/state_keeper.h"

namespace ulra::gl {
namespace {

// Graphic-state numbers of the state keepers.
constexpr std::uint32_t k_blend = 2, k_depth_test = 3, k_cull_face = 12, k_current_colour = 16, k_clear_colour = 17,
                        k_blend_source = 22, k_blend_destination = 23, k_min_filter = 25, k_mag_filter = 26;

struct placement {
  float x, y, width, height;
};

placement fitted(float aspect) {
  if (aspect <= 1.0f) return {(1.0f - aspect) / 2.0f, 0.0f, aspect, 1.0f};
  return {0.0f, (1.0f - 1.0f / aspect) / 2.0f, 1.0f, 1.0f / aspect};
}

}  // namespace

void preview_renderer::render(texture_rectangle& source, texture& target) {
  framebuffer_.bind();
  framebuffer_.attach(target, 0, 0);
  const bool sized = target.has_data();
  framebuffer_.push_viewport(0, 0, sized ? target.width() : 0, sized ? target.height() : 0);
  draw_fitted(source, target, 1.0f);
  framebuffer_.pop_viewport();
  framebuffer_.unbind();
}

void preview_renderer::draw_fitted(texture& source, const texture& reference, float aspect) {
  const state_keeper cull(k_cull_face), depth(k_depth_test), colour(k_current_colour), clear(k_clear_colour),
      blend(k_blend), mag(k_mag_filter), min(k_min_filter), blend_source(k_blend_source),
      blend_destination(k_blend_destination);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glColor4f(1, 1, 1, 1);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (format_has_alpha(source.get_format())) draw_checkerboard(reference.width(), reference.height(), true, aspect);
  glEnable(GL_BLEND);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const placement p = fitted(aspect);
  source.draw(p.x, p.y, p.width, p.height, true, false, false);
}

void preview_renderer::draw_checkerboard(std::int32_t width, std::int32_t height, bool unit_ortho, float aspect) {
  if (!checkerboard_.is_valid()) {
    static constexpr unsigned char k_image[2 * 2 * 3] = {208, 208, 208, 255, 255, 255,   // row 0: (0, 0), (1, 0)
                                                         255, 255, 255, 208, 208, 208};  // row 1: (0, 1), (1, 1)
    checkerboard_.put_data(2, 2, k_image, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE);
  }
  checkerboard_.enable();
  checkerboard_.bind();
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  const auto square = static_cast<float>(square_size_);
  glMatrixMode(GL_TEXTURE);
  if (aspect <= 1.0f)
    glScalef(static_cast<float>(static_cast<std::int32_t>(static_cast<float>(width) * aspect)) / square,
             static_cast<float>(height) / square, 1.0f);
  else
    glScalef(static_cast<float>(width) / square,
             static_cast<float>(static_cast<std::int32_t>(static_cast<float>(height) / aspect)) / square, 1.0f);
  glMatrixMode(GL_MODELVIEW);
  {
    const state_keeper blend(k_blend);
    glDisable(GL_BLEND);
    const placement p = fitted(aspect);
    checkerboard_.draw(p.x, p.y, p.width, p.height, unit_ortho, false, false);
    checkerboard_.reset_texture_matrix();
  }
}

}  // namespace ulra::gl
