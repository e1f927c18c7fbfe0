#include "ulra/gl/ui/tolvi/widget_gl.h"

#include <GL/glew.h>

#include <algorithm>
#include <istream>
#include <ostream>

#include "ulra/assert.h"
#include "ulra/gl/gfx.h"
#include "ulra/gl/gl_context.h"
#include "ulra/gl/ui/tolvi/draw.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/system/system_tools.h"
#include "ulra/gl/ui/tolvi/state_format.h"
#include "ulra/xml_utils.h"

namespace ulra::tolvi {

widget_gl::widget_gl(const std::string& label, std::int32_t id, bool visible, bool has_title_bar, bool fixed,
                     ivec2 position)
    : container(label, id, visible, has_title_bar, fixed, position) {
  margin_ = 0;
  update_layout();
  update_title_width();
  if (has_title_bar_) set_min_size(title_bar_size_.x, title_bar_size_.y + button_size_.y);
  else set_min_size(0, button_size_.y);
  set_size(320, 240);
}

widget_gl::~widget_gl() {
  // A picture left bound would keep the frame buffer's record marked bound
  // on its context.
  if (drawing_) end_drawing();
}

void widget_gl::layout() {
  update_title_width();
  const ivec2 s = get_size();
  content_size_ = {s.x - 2 * margin_, s.y - 2 * margin_ - get_title_bar_size().y};
}

bool widget_gl::on_mouse(mouse_event& e) {
  if (container::on_mouse(e)) return true;
  if (!e.is_left()) return false;
  if (e.is(pointer_code::press)) {
    raise_container_event(event_kind::gl_pressed);
    return true;
  }
  if (e.is(pointer_code::double_click)) {
    raise_container_event(event_kind::double_click);
    return true;
  }
  return false;
}

void widget_gl::on_mouse_leave() {
  container::on_mouse_leave();
  system::system_tools::instance()->set_cursor(static_cast<std::uint32_t>(arrow_cursor));
}

std::ostream& widget_gl::write_xml(std::ostream& os) const {
  os << "<widget_gl>\n<container_widget> ";
  container::write_xml(os);
  os << " </container_widget> </widget_gl>\n";
  return os;
}

void widget_gl::read_xml(std::istream& is) {
  const xml_utils::stream_position start = xml_utils::remember_position(is);
  std::string token;
  xml_utils::read_token(is, token);
  if (token != "<widget_gl>") {
    xml_utils::restore_position(is, start);
    return;
  }
  read_wrapped_container(is, "</widget_gl>");
}

void widget_gl::draw_children(ivec2 origin, float opacity) {
  const float x = static_cast<float>(origin.x + margin_);
  const float y = static_cast<float>(origin.y + get_title_bar_size().y + margin_);
  if (!picture_.is_valid()) return;
  tolvi_interface* root = tolvi_interface::instance();
  const program_kind previous = root->get_bound_program_kind();
  root->bind_texture_program(&picture_);
  root->draw_scaled_color(colour_mode::ignore_colour, opacity, 1.0, ignore_global_brightness_);
  picture_.draw(x, y, static_cast<float>(content_size_.x), static_cast<float>(content_size_.y));
  root->bind_program(previous);
}

bool widget_gl::begin_drawing(bool flip, gl::gl_enum pixel_format) {
  if (!ULRA_ASSERT(!drawing_)) return false;
  if (!ULRA_ASSERT(gl::gl_context::get_current_context() != nullptr)) return false;
  const std::int32_t w = content_size_.x;
  const std::int32_t h = content_size_.y;
  if (!ULRA_ASSERT(w > 0 && h > 0)) return false;
  // Larger than the driver allows, the picture and its multisampled buffers
  // cannot be made (and would take gigabytes before failing).
  GLint max_texture = 0, max_buffer = 0;
  glGetIntegerv(GL_MAX_RECTANGLE_TEXTURE_SIZE, &max_texture);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &max_buffer);
  const std::int32_t max_side = std::min(max_texture, max_buffer);
  if (!ULRA_ASSERT(w <= max_side && h <= max_side)) return false;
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
