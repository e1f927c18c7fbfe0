// How a container answers the operator: title-bar buttons, the title drag,
// the resize grip, the wheel, Ctrl+F4, the grip cursor, hiding when the
// focus leaves, and replayed events.

#include <algorithm>
#include <cmath>

#include "ulra/assert.h"
#include "ulra/gl/ui/tolvi/container.h"
#include "ulra/gl/ui/tolvi/pop_up_widget.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/system/system_tools.h"

namespace ulra::tolvi {

namespace {

constexpr std::int32_t key_f4 = 115;
constexpr std::int32_t cursor_size_nwse = 32642;
constexpr std::int32_t cursor_size_nesw = 32643;
constexpr double max_size = 2147483647.0;

}  // namespace

bool container::in_title_area(ivec2 p) const {
  return has_title_bar_ && p.x >= 0 && p.x <= title_bar_size_.x && p.y >= 0 && p.y <= title_bar_size_.y;
}

container::title_button container::title_button_at(ivec2 p) const {
  if (!has_title_bar_ || p.y < 0 || p.y > title_bar_size_.y) return title_button::none;
  const title_button order[] = {title_button::close, title_button::maximize, title_button::minimize,
                                title_button::unfold, title_button::help};
  const bool shown[] = {closable_, maximize_button_, minimizable_, unfold_enabled_, help_button_};
  std::int64_t place = 0;
  for (std::size_t i = 0; i < 5; ++i) {
    if (!shown[i]) continue;
    ++place;
    const std::int64_t right = title_bar_size_.x - (place - 1) * button_size_.x;
    const std::int64_t left = title_bar_size_.x - place * button_size_.x;
    if (p.x > left && p.x < right) return order[i];
  }
  return title_button::none;
}

void container::start_title_drag() {
  dragging_ = true;
  old_pos_ = position_;
}

void container::clear_topmost_maximized() {
  if (container* top = get_topmost_container(this)) top->maximized_ = false;
}

void container::toggle_collapsed() {
  if (collapsed_) {
    expand();
    raise_container_event(event_kind::expanded);
  } else {
    collapse();
    raise_container_event(event_kind::collapsed);
  }
}

void container::release_pressed() {
  close_pressed_ = maximize_pressed_ = minimize_pressed_ = unfold_pressed_ = help_pressed_ = false;
  resizing_ = false;
  dragging_ = false;
}

bool container::on_mouse(mouse_event& e) {
  if (!is_shown()) return false;
  if (scroll_bar_mouse(e)) return true;
  const ivec2 p = e.local_position;
  const std::int32_t state = e.pointer_state;
  const bool any_pressed = close_pressed_ || maximize_pressed_ || minimize_pressed_ || unfold_pressed_ || help_pressed_;

  // Wheel: scrolls when the vertical bar shows.
  if (e.is(pointer_code::wheel_forward) || e.is(pointer_code::wheel_backward)) {
    if (vertical_scroll_shown_ && content_size_.y > 0) {
      const double step = 0.3 * (static_cast<double>(size_.y) / content_size_.y);
      double value = vertical_scroll_value_;
      if (e.is(pointer_code::wheel_forward) && value > 0.0) value -= step;
      if (e.is(pointer_code::wheel_backward) && value < 1.0) value += step;
      set_vertical_scroll(value);
      refresh_pending_ = true;
      return true;
    }
  } else if (e.is(pointer_code::press) && e.is_left()) {
    bool used = false;
    if (e.alt_down) {
      start_title_drag();
      used = true;
    } else {
      switch (title_button_at(p)) {
        case title_button::close: close_pressed_ = used = true; break;
        case title_button::maximize: maximize_pressed_ = used = true; break;
        case title_button::minimize: minimize_pressed_ = used = true; break;
        case title_button::unfold: unfold_pressed_ = used = true; break;
        case title_button::help: help_pressed_ = used = true; break;
        case title_button::none:
          if (!fixed_ && in_title_area(p)) {
            start_title_drag();
            return true;
          }
          break;
      }
    }
    if (!collapsed_ && resizable_ && is_on_resize_grip(p)) {
      resizing_ = true;
      old_size_ = size_;
      used = true;
    }
    if (used) return true;
  } else if (e.is(pointer_code::double_click) && e.is_left()) {
    if (e.alt_down) {
      start_title_drag();
      return true;
    }
    if (in_title_area(p) && title_editable_) {
      edit_title();
      return true;
    }
    if (in_title_area(p) && minimizable_) {
      toggle_collapsed();
      return true;
    }
  } else if (e.is(pointer_code::release) && e.is_left()) {
    // The button under the pointer acts, pressed or not.
    switch (title_button_at(p)) {
      case title_button::close:
        hide();
        raise_container_event(event_kind::closed);
        break;
      case title_button::maximize: {
        event request = make_event(maximized_ ? event_kind::restore : event_kind::maximise);
        request.s_value = label_;
        const ivec2 press = tolvi_interface::instance()->get_press_position_raw();
        request.a_data = press.x;
        request.b_data = press.y;
        raise_event(std::move(request));
        break;
      }
      case title_button::minimize:
        toggle_collapsed();
        break;
      case title_button::unfold:
        toggle_unfold();
        raise_container_event(event_kind::fold_toggled);
        break;
      case title_button::help:
        raise_container_event(event_kind::help);
        break;
      case title_button::none:
        break;
    }
    if (dragging_ || resizing_ || any_pressed) {
      release_pressed();
      return true;
    }
  } else if (e.is(pointer_code::drag) && e.is_left()) {
    if (!fixed_ && has_title_bar_ && dragging_) {
      tolvi_interface::instance()->snap_container(this, e);
    } else if (!collapsed_ && resizable_ && resizing_) {
      // 64-bit, then saturated: sizes read from a state file may be huge.
      const double dx = static_cast<double>(e.mouse_position.x) - e.press_position.x;
      const double dy = static_cast<double>(e.mouse_position.y) - e.press_position.y;
      const ivec2 base = old_size_.value_or(size_);
      double w = base.x, h = base.y;
      switch (grip_corner_) {
        case 2: w -= dx, h -= dy; break;
        case 4: w += dx, h -= dy; break;
        case 8: w -= dx, h += dy; break;
        default: w += dx, h += dy; break;
      }
      if ((e.shift_down || keep_aspect_) && size_.x > 0 && size_.y > 0) {
        const double r = static_cast<double>(size_.y) / size_.x;
        if (dy < dx) h = std::trunc(w * r);
        else w = std::trunc(h / r);
      }
      auto to_size = [](double v) { return static_cast<std::int32_t>(std::clamp(v, -max_size, max_size)); };
      set_size(to_size(w), to_size(h));
      clear_topmost_maximized();
      raise_container_event(event_kind::resized);
    }
    if (dragging_ || resizing_ || any_pressed) return true;
  }

  // Unused: a raw record for the product.
  if (!resizing_ && id_ != invalid_id) {
    const ivec2 s = get_size();
    tolvi_interface::instance()->emit_mouse_data(
        mouse_data(p.x, p.y, s.x, s.y, e.pointer_button, state, id_, str_id_, false, false, false, false));
  }
  return false;
}

bool container::on_key(std::int32_t key, std::int32_t state) {
  if (item::on_key(key, state)) return true;
  if (key != key_f4 || state != 1 || !closable_) return false;
  const key_modifiers_state mods = tolvi_interface::instance()->modifier_keys();
  if (!mods.ctrl || mods.alt || mods.shift) return false;
  hide();
  raise_container_event(event_kind::closed);
  return true;
}

void container::on_mouse_enter() {
  const ivec2 p = tolvi_interface::instance()->get_mouse_event().local_position;
  if (!collapsed_ && resizable_ && is_on_resize_grip(p)) {
    cursor_ = (grip_corner_ == 2 || grip_corner_ == 10) ? cursor_size_nwse : cursor_size_nesw;
    resize_hover_ = true;
  } else if (resize_hover_) {
    cursor_ = arrow_cursor;
    resize_hover_ = false;
  }
  hovered_ = true;
  if (cursor_ != arrow_cursor) {
    system::system_tools::instance()->set_cursor(static_cast<std::uint32_t>(cursor_));
    cursor_applied_ = true;
  }
}

void container::on_mouse_leave() {
  hovered_ = false;
  if (cursor_applied_) {
    system::system_tools::instance()->set_cursor(arrow_cursor);
    cursor_applied_ = false;
  }
  if (resize_hover_) {
    cursor_ = arrow_cursor;
    resize_hover_ = false;
  }
}

void container::on_focus_lost(item* next) {
  if (hide_on_focus_loss_ && !contains_item(next)) {
    // The focus may go into a pop-up opened from inside this container (a
    // drop-down, an editor): it stays open for that.
    container* pop_up = tolvi_interface::instance()->get_pop_up();
    const auto* own = dynamic_cast<const pop_up_widget*>(pop_up);
    item* owner = own ? own->get_owner() : nullptr;
    if (!(owner && pop_up->contains_item(next) && (owner == this || contains_item(owner)))) {
      set_visible(false);
      raise_container_event(event_kind::cancelled);
    }
  }
  has_focus_ = false;
  if (parent_) parent_->on_focus_lost(next);
}

void container::apply_event(const event& e) {
  if (e.id != id_) return;
  switch (e.kind()) {
    case event_kind::resized:
      // Replayed sizes come from cues and the network: a size no int holds
      // is refused.
      if (!ULRA_ASSERT(std::isfinite(e.a_data) && std::isfinite(e.b_data) && e.a_data >= 0 && e.b_data >= 0 &&
                       e.a_data <= max_size && e.b_data <= max_size))
        return;
      set_size(static_cast<std::int32_t>(e.a_data), static_cast<std::int32_t>(e.b_data));
      clear_topmost_maximized();
      break;
    case event_kind::closed: hide(); break;
    case event_kind::collapsed: collapse(); break;
    case event_kind::expanded: expand(); break;
    case event_kind::text_validated: set_label(e.s_value); break;
    default: break;
  }
}

}  // namespace ulra::tolvi
