#include <GL/glew.h>

#include <algorithm>

#include "ulra/gl/gl_tools.h"
#include "ulra/gl/ui/tolvi/check_box.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"

namespace ulra::tolvi {

namespace {

constexpr skin_type check_box_skin = 113;
constexpr const char* ellipsis = "...";

}  // namespace

check_box::check_box(const std::string& label, std::int32_t id, bool checked) : item(label, id), checked_(checked) {
  skin_type_ = check_box_skin;
}

void check_box::send_state() {
  event e = make_event(event_kind::value_changed);
  e.value_type = static_cast<std::int32_t>(value_kind::flag);
  e.b_value = checked_;
  raise_event(std::move(e));
}

void check_box::update_layout() {
  if (layout_lock_) return;
  layout_lock_ = true;
  if (auto_size_) {
    const std::int32_t text = font_manager::instance()->text_width(label_, font_);
    std::int32_t width = text + size_.y + 4;
    width = std::max(width, min_size_.x);
    width = std::min(width, max_size_.x);
    size_.x = width;
  }
  update_label_layout();
  if (parent_) parent_->update_layout();
  layout_lock_ = false;
}

void check_box::update_label_layout() {
  font_manager* fonts = font_manager::instance();
  const fitted_text fit = fonts->fit_text(label_, size_.x - (size_.y + 8), font_, ellipsis);
  displayed_label_ = fit.text;
  label_size_ = {fit.width, fonts->line_height(font_)};
}

bool check_box::on_mouse(mouse_event& e) {
  if (!e.is_left()) return false;
  if (e.is(pointer_code::press) || e.is(pointer_code::double_click)) {
    pressed_ = true;
    return true;
  }
  if (e.is(pointer_code::drag)) {
    const ivec2 p = e.local_position;
    pressed_ = p.x >= 0 && p.x <= size_.x && p.y >= 0 && p.y <= size_.y;
    return true;
  }
  if (e.is(pointer_code::release)) {
    if (pressed_) {
      checked_ = !checked_;
      send_state();
    }
    pressed_ = false;
    return true;
  }
  return false;
}

void check_box::apply_event(const event& e) {
  if (e.kind() == event_kind::value_changed && e.id == id_) checked_ = e.b_value;
}

void check_box::on_draw(ivec2 origin, float opacity) {
  gl::debug_group_scope group(0, "check_box::on_draw()");
  tolvi_interface* root = tolvi_interface::instance();
  const float x = static_cast<float>(origin.x), y = static_cast<float>(origin.y);
  const float h = static_cast<float>(size_.y);
  gl::texture* t =
      root->get_skin().get_texture(check_box_skin, checked_ ? skin_state::selected : skin_state::free).second;
  if (t && t->is_valid()) {
    double b = hovered_ ? 1.2 : 1.0;
    if (pressed_ && has_focus_) b += 0.2;
    const program_kind previous = root->get_bound_program_kind();
    root->bind_texture_program(t);
    if (!auto_colour_) {
      root->set_draw_color(checked_ ? second_colour_ : first_colour_, colour_mode::blend, opacity, b, false);
    } else if (checked_) {
      root->set_draw_color({1.0, 1.0, 1.0, 1.0}, colour_mode::blend_keep_white, std::min(1.0, b * opacity), b,
                           false);
    } else {
      root->set_draw_color(root->ui_colour(0), colour_mode::ignore_colour, opacity, b, false);
    }
    t->draw(x, y, h, h);
    root->bind_program(previous);
  }
  if (show_label_ && !displayed_label_.empty()) {
    const std::int32_t line = font_manager::instance()->line_height(font_);
    root->draw_text(text_cache_, x + h + 4.0f, y + static_cast<float>(size_.y / 2 + line / 2), displayed_label_,
                    opacity, font_);
  }
}

}  // namespace ulra::tolvi
