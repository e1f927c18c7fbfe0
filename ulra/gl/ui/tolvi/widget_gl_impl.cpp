#include "ulra/gl/ui/tolvi/widget_gl.h"

#include <GL/glew.h>

#include "ulra/assert.h"
#include "ulra/gl/gfx.h"

namespace ulra::tolvi {

widget_gl::widget_gl(const std::string& label, std::int32_t id, bool visible, bool has_title_bar, bool fixed,
                     ivec2 position)
    : container(label, id, visible, has_title_bar, fixed, position) {
  margin_ = 0;
  update_layout();
  if (has_title_bar_) set_min_size(title_bar_size_.x, title_bar_size_.y + button_size_.y);
  else set_min_size(0, button_size_.y);
  set_size(320, 240);
}

widget_gl::~widget_gl() {
  // A picture left bound would keep the frame buffer's record marked bound
  // on its context.
  if (drawing_) end_drawing();
}

void widget_gl::update_layout() {
  container::update_layout();
  fit_content_size();
}

void widget_gl::fit_content_size() {
  const ivec2 s = get_size();
  content_size_ = {s.x - 2 * margin_, s.y - 2 * margin_ - get_title_bar_size().y};
}

bool widget_gl::begin_drawing(bool flip, gl::gl_enum pixel_format) {
  if (!ULRA_ASSERT(!drawing_)) return false;
  const std::int32_t w = content_size_.x;
  const std::int32_t h = content_size_.y;
  if (!ULRA_ASSERT(w > 0 && h > 0)) return false;
  picture_.ensure_size(w, h, pixel_format);
  if (!ULRA_ASSERT(picture_.is_valid())) return false;
  frame_buffer_.bind();
  auto* record = frame_buffer_.current_context_data();
  if (!record || !record->is_bound()) return false;
  frame_buffer_.attach(picture_);
  frame_buffer_.attach_depth();
  frame_buffer_.push_viewport(0, 0, w, h);
  const double top = flip ? 0.0 : static_cast<double>(h);
  const double bottom = flip ? static_cast<double>(h) : 0.0;
  gl::GFX::instance().push_ortho(0.0, static_cast<double>(w), bottom, top, -1.0, 1.0);
  gl::GFX::instance().clear_color_depth();
  drawing_ = true;
  return true;
}

void widget_gl::end_drawing() {
  if (!ULRA_ASSERT(drawing_)) return;
  drawing_ = false;
  gl::GFX::instance().pop_ortho();
  frame_buffer_.pop_viewport();
  frame_buffer_.resolve();
  frame_buffer_.unbind();
}

}  // namespace ulra::tolvi
