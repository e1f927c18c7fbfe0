// The root's arrangement of its top-level containers: clamping into the
// window, maximising onto a display area and back, the magnetic title-bar
// move, centring and placing a pop-up at the pointer.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "ulra/gl/ui/tolvi/tolvi_interface.h"

namespace ulra::tolvi {

namespace {

std::vector<container*> descendant_containers(const container* c) {
  std::vector<container*> found;
  for (item* it : c->collect_items(0))
    if (it != c && it->get_base_type() == 2) found.push_back(static_cast<container*>(it));
  return found;
}

std::int32_t bar_height(const container* bar) { return bar ? bar->get_height() : 0; }

// The display area chosen for a step: 0 the largest (first of equal ones);
// -1 or +1 the neighbour in list order of the area nearest to `centre`.
// -1 when there is none.
template <class Area>
std::int64_t choose_area(const std::vector<Area>& areas, std::int32_t step, ivec2 centre) {
  if (areas.empty()) return -1;
  if (step == 0) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < areas.size(); ++i)
      if (std::int64_t{areas[i].width} * areas[i].height > std::int64_t{areas[best].width} * areas[best].height)
        best = i;
    return static_cast<std::int64_t>(best);
  }
  std::size_t nearest = 0;
  std::int64_t nearest_distance = std::numeric_limits<std::int64_t>::max();
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const std::int64_t dx = areas[i].x + areas[i].width / 2 - centre.x;
    const std::int64_t dy = areas[i].y + areas[i].height / 2 - centre.y;
    if (dx * dx + dy * dy < nearest_distance) {
      nearest_distance = dx * dx + dy * dy;
      nearest = i;
    }
  }
  const std::int64_t index = static_cast<std::int64_t>(nearest) + step;
  return index >= 0 && index < static_cast<std::int64_t>(areas.size()) ? index : -1;
}

}  // namespace

void tolvi_interface::clamp_containers_to_window() {
  const double cx = width_ / 2, cy = height_ / 2;
  const double z = std::max(0.1, static_cast<double>(zoom_) * ui_scale_);
  const double left = (0 - cx) / z + cx - scale_offset_.x - pan_.x;
  const double top = (0 - cy) / z + cy - scale_offset_.y - pan_.y;
  const auto right = static_cast<std::int32_t>(left + width_ / z);
  const auto bottom = static_cast<std::int32_t>(top + height_ / z);
  const std::int32_t menu = bar_height(menu_bar_);
  for (container* c : top_containers_) {
    ivec2 p = c->get_position();
    const ivec2 s = c->get_size();
    if (p.x < 0) p.x = 0;
    else if (p.x + s.x > right) p.x = right - s.x;
    if (p.y < menu) p.y = menu;
    else if (p.y + s.y > bottom) p.y = bottom - s.y;
    c->set_position(p);
    c->set_placement(0);
  }
}

ivec2 tolvi_interface::centre_in_window(const container* c) const {
  // The inverse of `window_to_ui`.
  const double z = std::max(0.1, static_cast<double>(zoom_) * ui_scale_);
  const ivec2 p = c->get_position();
  const ivec2 s = c->get_size();
  const double cx = width_ / 2, cy = height_ / 2;
  return {static_cast<std::int32_t>((p.x + s.x / 2 + scale_offset_.x + pan_.x - cx) * z + cx),
          static_cast<std::int32_t>((p.y + s.y / 2 + scale_offset_.y + pan_.y - cy) * z + cy)};
}

void tolvi_interface::fit_container_to_display(container* c, std::int32_t step) {
  if (!c || !c->maximize_button_) return;
  const ivec2 centre = centre_in_window(c);
  const std::int64_t index = choose_area(display_areas_, step, centre);
  if (index < 0) return;
  const display_area& area = display_areas_[static_cast<std::size_t>(index)];
  const ivec2 top_left = window_to_ui({area.x, area.y});
  const ivec2 bottom_right = window_to_ui({area.x + area.width, area.y + area.height});
  const bool auto_size = c->is_auto_size();
  c->old_pos_ = c->get_position();
  c->old_size_ = c->size_;
  c->old_container_size_ = c->content_size_;
  for (container* d : descendant_containers(c)) {
    if (d->is_auto_size()) continue;
    d->old_pos_ = d->get_position();
    d->old_size_ = d->size_;
    d->old_container_size_ = d->content_size_;
  }
  const std::int32_t menu = bar_height(menu_bar_);
  c->set_position(top_left.x, top_left.y + menu);
  c->set_placement(0);
  c->set_size(bottom_right.x - top_left.x, bottom_right.y - top_left.y - menu - bar_height(status_bar_));
  c->maximized_ = true;
  event e(c->get_type(), c->get_id());
  e.set_kind(event_kind::resized);
  e.string_id = c->get_str_id();
  e.a_data = c->size_.x;
  e.b_data = c->size_.y;
  dispatch_event(e);
  c->set_auto_size(auto_size);
}

void tolvi_interface::restore_container(container* c, std::int32_t step) {
  if (!c || !c->maximize_button_) return;
  const ivec2 centre = centre_in_window(c);
  if (choose_area(display_areas_, step, centre) < 0) return;
  const bool auto_size = c->is_auto_size();
  if (c->old_pos_) {
    c->set_position(*c->old_pos_);
    c->set_placement(0);
  }
  c->maximized_ = false;
  std::vector<container*> restored{c};
  for (container* d : descendant_containers(c))
    if (!d->is_auto_size()) restored.push_back(d);
  for (container* d : restored) {
    if (d->old_size_) d->set_size(*d->old_size_);
    if (d->old_container_size_) d->content_size_ = *d->old_container_size_;
    d->maximized_ = false;
    d->refresh_pending_ = true;
  }
  event e(c->get_type(), c->get_id());
  e.set_kind(event_kind::resized);
  e.string_id = c->get_str_id();
  e.a_data = c->get_width();
  e.b_data = c->get_height();
  dispatch_event(e);
  c->set_auto_size(auto_size);
}

void tolvi_interface::snap_container(container* c, const mouse_event& drag) {
  if (!c || drag.pointer_state != static_cast<std::int32_t>(pointer_code::drag)) return;
  const ivec2 base = c->old_pos_.value_or(c->get_position());
  ivec2 next{base.x + drag.mouse_position.x - drag.press_position.x,
             base.y + drag.mouse_position.y - drag.press_position.y};
  if (container* top = container::get_topmost_container(c)) top->maximized_ = false;
  c->refresh_pending_ = true;
  const std::int32_t s = snap_distance_;
  const bool top_level =
      !c->get_parent() && std::find(top_containers_.begin(), top_containers_.end(), c) != top_containers_.end();
  if (top_level && s >= 1) {
    std::int32_t dx = s + 1, dy = s + 1;
    const ivec2 size = c->get_size();
    const std::int32_t left = next.x, right = next.x + size.x, top = next.y, bottom = next.y + size.y;
    // A candidate replaces the correction when it is strictly smaller; an
    // edge candidate also needs the two edges strictly within `s`.
    auto take = [](std::int32_t& d, std::int32_t candidate) {
      if (std::abs(candidate) < std::abs(d)) d = candidate;
    };
    auto take_near = [&](std::int32_t& d, std::int32_t candidate) {
      if (std::abs(candidate) < s) take(d, candidate);
    };
    for (container* b : top_containers_) {
      if (b == c || !b->is_shown()) continue;
      const ivec2 bp = b->get_position();
      const ivec2 bs = b->get_size();
      const std::int32_t b_left = bp.x, b_right = bp.x + bs.x, b_top = bp.y, b_bottom = bp.y + bs.y;
      if (bottom > b_top - s && top < b_bottom + s) {
        take_near(dx, left - b_left);
        take_near(dx, right - b_right);
        take_near(dx, right - b_left);
        take_near(dx, left - b_right);
      }
      if (right > b_left - s && left < b_right + s) {
        take_near(dy, top - b_bottom);
        take_near(dy, bottom - b_top);
        take_near(dy, top - b_top);
        take_near(dy, bottom - b_bottom);
      }
    }
    take(dx, left);
    take(dx, right - width_);
    take(dy, top);
    take(dy, top - bar_height(menu_bar_));
    take(dy, bottom - height_);
    take(dy, bottom + bar_height(status_bar_) - height_);
    if (std::abs(dx) <= s) next.x -= dx;
    if (std::abs(dy) <= s) next.y -= dy;
  }
  c->set_position(next);
}

void tolvi_interface::maximise_or_restore(const event& e) {
  const bool maximise = e.kind() == event_kind::maximise;
  if (!maximise && e.kind() != event_kind::restore) return;
  for (container* c : top_containers_) {
    if (c->get_id() != e.id) continue;
    if (maximise) fit_container_to_display(c, 0);
    else restore_container(c, 0);
    return;
  }
}

void tolvi_interface::centre_container(container* c) {
  if (!c) return;
  std::int32_t anchor_x = width_ / 2;
  if (height_ > 0) {
    const double ratio = static_cast<double>(width_) / height_;
    for (double wide : {32.0 / 9.0, 16.0 / 5.0, 8.0 / 3.0})
      if (std::fabs(ratio - wide) < 0.1) anchor_x = width_ / 4;
  }
  const ivec2 anchor = window_to_ui({anchor_x, height_ / 2});
  const ivec2 s = c->get_size();
  c->set_position(anchor.x - s.x / 2, anchor.y - s.y / 2);
  c->set_placement(0);
}

void tolvi_interface::open_pop_up_at_pointer(container* pop_up) {
  if (!pop_up) return;
  if (ui_scale_ < 1.0f) ui_scale_ = 1.0f;
  const double cx = width_ / 2, cy = height_ / 2;
  const ivec2 limit{static_cast<std::int32_t>((width_ - cx) / ui_scale_ + cx) - scale_offset_.x,
                    static_cast<std::int32_t>((height_ - bar_height(status_bar_) - cy) / ui_scale_ + cy) -
                        scale_offset_.y};
  ivec2 p = pop_up->is_zoomable() ? mouse_position_zoomed_ : mouse_position_unzoomed_;
  const ivec2 s = pop_up->get_size();
  if (p.x + s.x > limit.x) p.x = limit.x - s.x;
  if (p.y + s.y > limit.y) p.y = limit.y - s.y;
  pop_up->set_position(p);
  pop_up->set_placement(0);
  // The owner event tells the product which item the menu was opened for.
  event e(pop_up->get_type(), pop_up->get_id());
  e.set_kind(event_kind::contextual_menu);
  e.caller_id = focus_item_ ? focus_item_->get_id() : invalid_id;
  e.i_value = e.caller_id;
  e.caller_string_id = focus_item_ ? focus_item_->get_str_id() : std::string();
  e.s_value = e.caller_string_id;
  e.string_id = pop_up->get_str_id();
  pop_up->raise_event(std::move(e));
  set_pop_up(pop_up);
  menu_open_ = true;
  open_menu_entry_ = nullptr;
}

}  // namespace ulra::tolvi
