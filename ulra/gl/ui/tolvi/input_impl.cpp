// The root's pointer and keyboard input: window messages become pointer
// state, hover, focus, drag and drop, zoom and pan, item calls, contextual
// menus and shortcut events.

#include <algorithm>
#include <cmath>

#include "ulra/assert.h"
#include "ulra/gl/ui/tolvi/held_item.h"
#include "ulra/gl/ui/tolvi/message_box.h"
#include "ulra/gl/ui/tolvi/pop_up_widget.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/system/system_tools.h"
#include "ulra/timing/clock.h"

namespace ulra::tolvi {

namespace {

constexpr std::int32_t key_shift = 16;
constexpr std::int32_t key_control = 17;
constexpr std::int32_t key_alt = 18;
constexpr std::int32_t key_escape = 27;
constexpr std::int32_t key_left = 37;
constexpr std::int32_t key_right = 39;
constexpr std::int32_t key_f3 = 114;
constexpr std::int32_t key_f4 = 115;
constexpr std::int32_t key_f9 = 120;

// Zoom limits of the Alt gestures.
constexpr float min_zoom = 0.5f;
constexpr float max_zoom = 4.0f;

// Items a key passes at most on its way from the focus item (parents and
// pop-up owners); far beyond any real tree's depth.
constexpr std::int32_t max_key_chain = 1024;

// Pointer positions are kept within this many pixels of the window's
// origin: far beyond any screen, and small enough that no position, pan or
// zoom arithmetic overflows whatever a caller passes.
constexpr std::int32_t max_coordinate = 1 << 24;

std::int32_t bounded(std::int32_t v) { return std::clamp(v, -max_coordinate, max_coordinate); }
std::int32_t bounded(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<std::int32_t>(std::clamp(v, double{-max_coordinate}, double{max_coordinate}));
}

// A right release nearer than this to the press is a click.
constexpr std::int32_t context_click_slop = 4;

bool is_state(std::int32_t state, pointer_code code) { return state == static_cast<std::int32_t>(code); }

ivec2 sub(ivec2 a, ivec2 b) { return {a.x - b.x, a.y - b.y}; }

container* as_container(item* it) {
  return it && it->get_base_type() == 2 ? static_cast<container*>(it) : nullptr;
}

// Key, modifiers and the probe's key-state bit; an index past the bit field
// is reported there and never fires.
bool shortcut_matches(const key_shortcut& s, const key_shortcut& probe, std::int32_t index) {
  if (s.key != probe.key || s.ctrl != probe.ctrl || s.alt != probe.alt || s.shift != probe.shift) return false;
  return s.key_states.get_bit_value(static_cast<std::uint8_t>(std::clamp(index, 0, 255)));
}

bool shortcuts_equal(const key_shortcut& a, const key_shortcut& b) {
  return a.key == b.key && a.ctrl == b.ctrl && a.alt == b.alt && a.shift == b.shift &&
         (a.key_states.value() & b.key_states.value()) != 0;
}

void add_replacing(std::vector<key_shortcut>& list, const key_shortcut& shortcut) {
  auto same = std::find_if(list.begin(), list.end(), [&](const key_shortcut& s) { return shortcuts_equal(s, shortcut); });
  if (same != list.end()) list.erase(same);
  list.push_back(shortcut);
}

}  // namespace

// --- coordinates ---------------------------------------------------------------------

ivec2 tolvi_interface::zoomed_from_raw(ivec2 raw) const {
  const double cx = width_ / 2, cy = height_ / 2;
  const double z = std::max(0.1, static_cast<double>(zoom_) * ui_scale_);
  return {bounded((raw.x - cx) / z + cx - scale_offset_.x - pan_.x),
          bounded((raw.y - cy) / z + cy - scale_offset_.y - pan_.y)};
}

ivec2 tolvi_interface::unzoomed_from_raw(ivec2 raw) const {
  const double cx = width_ / 2, cy = height_ / 2;
  const double s = std::max(1.0f, ui_scale_);
  return {bounded((raw.x - cx) / s + cx - scale_offset_.x), bounded((raw.y - cy) / s + cy - scale_offset_.y)};
}

void tolvi_interface::set_pointer_state(std::int32_t state) {
  pointer_state_ = state;
  mouse_.pointer_state = state;
}

void tolvi_interface::prepare_item_call(item* it) {
  const bool zoomed = it->is_zoomable();
  mouse_.press_position = zoomed ? press_position_zoomed_ : press_position_unzoomed_;
  mouse_.mouse_position = zoomed ? mouse_position_zoomed_ : mouse_position_unzoomed_;
  const ivec2 origin = it->get_absolute_position();
  mouse_.press_local = sub(mouse_.press_position, origin);
  mouse_.local_position = sub(mouse_.mouse_position, origin);
}

// --- pointer -------------------------------------------------------------------------

bool tolvi_interface::walk_on_mouse(item* start, bool any_true) {
  bool result = false;
  for (item* it = start; it;) {
    const bool forward = it->forwards_mouse_to_parent();
    if (it->is_enabled()) {
      held_item held(*this, it);
      prepare_item_call(it);
      const bool used = it->on_mouse(mouse_);
      result = any_true ? (result || used) : used;
      // An item its own handler destroyed (a panel closing itself) has no
      // parent left to reach.
      if (!held.get()) break;
    }
    if (!forward) break;
    it = it->get_parent();
  }
  return result;
}

void tolvi_interface::update_hover(bool menu_only) {
  held_item held(*this, pick({false, true, true}, false));
  if (held.get() == hover_item_) {
    if (hover_item_ && hover_item_->follows_pointer_moves() && hover_item_->is_enabled()) {
      prepare_item_call(hover_item_);
      hover_item_->on_mouse_enter();
    }
    return;
  }
  item* old = hover_item_;
  hover_item_ = nullptr;
  if (old) old->on_mouse_leave();
  item* hit = held.get();
  if (!hit || !hit->is_enabled() || (menu_only && !in_menu_scope(hit))) return;
  hover_item_ = hit;
  prepare_item_call(hit);
  hit->on_mouse_enter();
}

bool tolvi_interface::in_menu_scope(const item* it) const {
  if (!it) return false;
  if (pop_up_ && pop_up_->contains_item(it)) return true;
  const container* entry = as_container(open_menu_entry_);
  return entry ? entry->contains_item(it) : it == open_menu_entry_;
}

void tolvi_interface::close_open_menu() {
  close_menu();
  set_pop_up(nullptr);
}

item* tolvi_interface::pick(const pick_options& options, bool raise) {
  auto pick_in = [&](container* c, bool zoomed) -> item* {
    const ivec2 p = zoomed ? mouse_position_zoomed_ : mouse_position_unzoomed_;
    return c->pick(sub(p, c->get_position()), options);
  };
  if (pop_up_) {
    if (item* hit = pick_in(pop_up_, pop_up_->is_zoomable())) return hit;
  }
  bool ended = false;
  if (item* hit = pick_message_box(options, raise, ended); ended) return hit;
  if (!modal_) {
    if (menu_bar_) {
      if (item* hit = pick_in(menu_bar_, false)) return hit;
    }
    if (status_bar_) {
      if (item* hit = pick_in(status_bar_, false)) return hit;
    }
  }
  if (modal_) return nullptr;
  for (std::int32_t layer = 2; layer >= 0; --layer) {
    for (auto it = top_containers_.rbegin(); it != top_containers_.rend(); ++it) {
      container* c = *it;
      if (c->get_layer() != layer || !c->is_visible()) continue;
      if (item* hit = pick_in(c, c->is_zoomable())) {
        if (!raise) return hit;
        // Focus notices of the raise may destroy the hit.
        held_item held(*this, hit);
        set_foreground_container(c);
        return held.get();
      }
      const ivec2 local = sub(c->is_zoomable() ? mouse_position_zoomed_ : mouse_position_unzoomed_, c->get_position());
      const ivec2 s = c->get_size();
      if (local.x >= 0 && local.x <= s.x && local.y >= 0 && local.y <= s.y) return nullptr;
    }
  }
  return nullptr;
}

void tolvi_interface::emit_mouse_data(const mouse_data& record) {
  mouse_queue_.push_back(record);
  std::vector<mouse_data> queue;
  queue.swap(mouse_queue_);
  const key_modifiers_state mods = modifier_keys();
  for (mouse_data& r : queue) {
    r.mouse_ctrl_down = mods.ctrl;
    r.mouse_shift_down = mods.shift;
    if (mouse_function_) mouse_function_(r);
    else if (mouse_callback_) mouse_callback_(r);
  }
}

bool tolvi_interface::on_mouse(std::int32_t x, std::int32_t y, std::int32_t button, std::int32_t code) {
  x = bounded(x);
  y = bounded(y);
  // The modifiers, the previous record, the raw record for the signal, then
  // the positions (a move of more than a pixel restarts the tooltip's rest).
  tooltip_forced_ = false;
  const key_modifiers_state mods = modifier_keys();
  mouse_.ctrl_down = mods.ctrl;
  mouse_.alt_down = mods.alt;
  mouse_.shift_down = mods.shift;
  previous_ = mouse_;
  previous_.mouse_position = mouse_position_zoomed_;
  previous_.press_position = press_position_zoomed_;
  mouse_signal.emit(mouse_data(x, y, width_, height_, button, code, 0, "", false, mods.ctrl, mods.alt, mods.shift));
  const ivec2 raw{bounded(x - bounded(window_origin_.x)), bounded(y - bounded(window_origin_.y))};
  const ivec2 zoomed = zoomed_from_raw(raw);
  const ivec2 unzoomed = unzoomed_from_raw(raw);
  if (std::abs(zoomed.x - mouse_position_zoomed_.x) > 1 || std::abs(zoomed.y - mouse_position_zoomed_.y) > 1) {
    tooltip_time_ = static_cast<std::uint64_t>(timing::get_time_ms());
    tooltip_shown_ = false;
  }
  mouse_position_unzoomed_ = unzoomed;
  mouse_position_zoomed_ = zoomed;
  mouse_.mouse_position = zoomed;
  mouse_.press_position = press_position_zoomed_;

  // The button of a running gesture is the only one that counts. A wheel
  // notch is no gesture, so a press after it is taken.
  const bool wheel = is_state(code, pointer_code::wheel_forward) || is_state(code, pointer_code::wheel_backward);
  if (button >= 0 && !wheel) {
    const bool idle = pointer_state_ == 1 || pointer_state_ == 2 || pointer_state_ == 5 || pointer_state_ == 6;
    if (!idle && button != mouse_.pointer_button) return false;
    mouse_.pointer_button = button;
  }

  switch (code) {
    case 0:
      set_pointer_state(0);
      press_position_zoomed_ = zoomed;
      press_position_unzoomed_ = unzoomed;
      press_position_raw_ = raw;
      break;
    case 4:
      set_pointer_state(4);
      press_position_zoomed_ = zoomed;
      press_position_unzoomed_ = unzoomed;
      break;
    case 3:
    case -1:
      set_pointer_state(3);
      break;
    case 1:
    case 5:
    case 6:
      set_pointer_state(code);
      break;
    default:
      break;
  }
  mouse_.press_position = press_position_zoomed_;
  const std::int32_t state = pointer_state_;

  // With the UI hidden only the raw listeners hear the pointer.
  if (!ui_shown_) {
    emit_mouse_data(mouse_data(zoomed.x, zoomed.y, width_, height_, button, state, unconsumed_pointer_id, "", false,
                               mods.ctrl, mods.alt, mods.shift));
    return false;
  }

  // A release shows the cursor a dragging item hid, and re-hovers.
  if (state == 1) {
    system::system_tools* tools = system::system_tools::instance();
    if (tools->cursor_display_counter() < 0) tools->show_cursor();
    update_hover(false);
  }

  bool result = false;
  // The wheel: Alt zooms about the pointer, else the item under it scrolls.
  if (state == 5 || state == 6) {
    if (mods.alt && wheel_zoom_) {
      const float old_zoom = zoom_;
      const float next = zoom_ + (state == 5 ? -0.1f : 0.1f);
      if (next >= min_zoom && next <= max_zoom) zoom_ = next;
      zooming_ = true;
      const double cx = width_ / 2, cy = height_ / 2;
      auto ui = [&](float z, double r, double c) {
        return (r - c) / std::max(0.1, static_cast<double>(z) * ui_scale_);
      };
      pan_.x = bounded(pan_.x + std::trunc(ui(zoom_, raw.x, cx) - ui(old_zoom, raw.x, cx)));
      pan_.y = bounded(pan_.y + std::trunc(ui(zoom_, raw.y, cy) - ui(old_zoom, raw.y, cy)));
      if (std::fabs(static_cast<double>(zoom_) - 1.0) < 0.1 && zoom_ >= 0.1f) {
        zoom_ = 1.0f;
        zooming_ = false;
      }
      return true;
    }
    item* hit = pick({false, true, true}, false);
    if (!hit || (pop_up_ && !pop_up_->contains_item(hit))) {
      emit_mouse_data(mouse_data(zoomed.x, zoomed.y, width_, height_, button, state, unconsumed_pointer_id, "",
                                 false, mods.ctrl, mods.alt, mods.shift));
    } else {
      result = walk_on_mouse(hit, true);
    }
    process_events();
    return result;
  }

  // Drag and drop until the release.
  if (dragging_) {
    if (state == 3) {
      item* target = nullptr;
      for (item* it = pick({false, true, true}, false); it; it = it->get_parent()) {
        prepare_item_call(it);
        if (it->accepts_drag(drag_)) {
          target = it;
          break;
        }
      }
      drop_accepted_ = target != nullptr;
      held_item held(*this, target);
      if (target != drop_target_ && drop_target_) {
        item* old = drop_target_;
        drop_target_ = nullptr;
        old->on_drag_leave();
      }
      // The old target's leave may have destroyed the new one.
      target = held.get();
      drop_accepted_ = target != nullptr;
      drop_target_ = target;
      if (drop_target_) {
        if (drop_target_->is_enabled()) {
          prepare_item_call(drop_target_);
          drop_target_->on_drag_over(drag_, mouse_.local_position);
        } else {
          drop_target_ = nullptr;
        }
      }
    } else if (state == 1) {
      item* target = drop_target_;
      drop_target_ = nullptr;
      dragging_ = false;
      drop_accepted_ = false;
      if (target) {
        prepare_item_call(target);
        target->on_drop(drag_, mouse_.local_position);
      }
    }
    process_events();
    return false;
  }

  // Alt with a middle press zooms, with a right press pans, until the release.
  if (drag_zoom_ && mods.alt && state == 0 && (button == 1 || button == 2)) {
    item* main_view = get_item(0, 0);
    if (main_view || !modal_) set_focus(main_view);
    close_open_menu();
    saved_pan_ = pan_;
    saved_zoom_ = zoom_;
    zooming_ = true;
    zoom_gesture_ = true;
    return true;
  }
  // Only a gesture started by a press takes the pointer: a zoom left by the
  // wheel (`zooming_` stays set while the zoom is not 1) lets clicks through.
  if (zoom_gesture_) {
    if (state == 1) {
      zoom_gesture_ = false;
      zooming_ = zoom_ != 1.0f;
      return true;
    }
    if (!mods.alt) return false;
    if (mouse_.pointer_button == 1) {
      const float z = saved_zoom_ + static_cast<float>(raw.y - press_position_raw_.y) / 200.0f;
      if (z >= min_zoom && z <= max_zoom) zoom_ = z;
    } else if (mouse_.pointer_button == 2) {
      pan_ = {bounded(static_cast<double>(saved_pan_.x) + raw.x - press_position_raw_.x),
              bounded(static_cast<double>(saved_pan_.y) + raw.y - press_position_raw_.y)};
    }
    return true;
  }

  // Routing, then the contextual menu of a right click that did not move.
  result = route_pointer(button);
  if (state == 1 && mouse_.pointer_button == 2 &&
      std::abs(zoomed.x - press_position_zoomed_.x) < context_click_slop &&
      std::abs(zoomed.y - press_position_zoomed_.y) < context_click_slop) {
    if (focus_item_ && focus_item_->get_contextual_menu()) {
      open_pop_up_at_pointer(focus_item_->get_contextual_menu().get());
    } else if (!focus_item_ && !press_hit_ && context_pop_up_) {
      open_pop_up_at_pointer(context_pop_up_);
    }
  }
  process_events();
  return result;
}

bool tolvi_interface::route_pointer(std::int32_t button) {
  const std::int32_t state = pointer_state_;
  if (state == 0) {
    press_hit_ = false;
    const bool containers = mouse_.alt_down && !mouse_.ctrl_down;
    const pick_options options = containers ? pick_options{true, false, true} : pick_options{false, true, true};
    item* hit = pick(options, true);
    if (pop_up_ && !pop_up_->contains_item(hit)) {
      set_pop_up(nullptr);
      process_events();
      hit = pick(options, true);
    } else {
      // Listeners may delete the picked item meanwhile.
      held_item held(*this, hit);
      process_events();
      hit = held.get();
    }
    set_focus(hit);
    press_hit_ = focus_item_ != nullptr;
  }
  const bool focus_is_slider = focus_item_ && focus_item_->get_type() == static_cast<std::int32_t>(item_type::slider);
  if (focus_item_ && (!menu_open_ || focus_is_slider)) return walk_on_mouse(focus_item_, false);
  if (menu_open_) {
    switch (state) {
      case 0:
      case 4:
        if (focus_item_ && in_menu_scope(focus_item_)) return walk_on_mouse(focus_item_, false);
        close_open_menu();
        return false;
      case 3:
        update_hover(true);
        return false;
      case 1: {
        // A release inside the menu that no item used leaves it open.
        item* hit = pick({false, true, true}, false);
        if (hit && in_menu_scope(hit) && !walk_on_mouse(hit, false)) return false;
        close_open_menu();
        return hit != nullptr && in_menu_scope(hit);
      }
      default:
        return false;
    }
  }
  emit_mouse_data(mouse_data(mouse_position_zoomed_.x, mouse_position_zoomed_.y, width_, height_, button, state,
                             unconsumed_pointer_id, "", false, mouse_.ctrl_down, mouse_.alt_down,
                             mouse_.shift_down));
  return false;
}

bool tolvi_interface::on_mouse_move(std::int32_t x, std::int32_t y) {
  x = bounded(x);
  y = bounded(y);
  tooltip_forced_ = false;
  const key_modifiers_state mods = modifier_keys();
  mouse_.ctrl_down = mods.ctrl;
  mouse_.alt_down = mods.alt;
  mouse_.shift_down = mods.shift;
  mouse_signal.emit(mouse_data(x, y, width_, height_, -1, 2, 0, "", false, mods.ctrl, mods.alt, mods.shift));
  const ivec2 raw{bounded(x - bounded(window_origin_.x)), bounded(y - bounded(window_origin_.y))};
  const ivec2 zoomed = zoomed_from_raw(raw);
  if (std::abs(zoomed.x - mouse_position_zoomed_.x) > 1 || std::abs(zoomed.y - mouse_position_zoomed_.y) > 1) {
    tooltip_time_ = static_cast<std::uint64_t>(timing::get_time_ms());
    tooltip_shown_ = false;
  }
  mouse_position_zoomed_ = zoomed;
  mouse_position_unzoomed_ = unzoomed_from_raw(raw);
  mouse_.mouse_position = zoomed;
  set_pointer_state(2);
  update_hover(false);
  process_events();
  return false;
}

bool tolvi_interface::start_drag(const drag_record& record) {
  if (dragging_) return false;
  drag_ = record;
  dragging_ = true;
  drop_accepted_ = false;
  return true;
}

void tolvi_interface::forget_input(const item* it) {
  for (item** held : held_items_)
    if (*held == it) *held = nullptr;
}

// --- keyboard ------------------------------------------------------------------------

void tolvi_interface::raise_shortcut_event(const key_shortcut& s, const key_shortcut& probe,
                                           const std::string* string_id) {
  event e;
  e.set_kind(event_kind::shortcut);
  e.id = s.command_id;
  if (string_id) e.string_id = *string_id;
  e.i_value = probe.key;
  e.a_data = probe.ctrl ? 1.0 : 0.0;
  e.b_data = probe.alt ? 1.0 : 0.0;
  e.c_data = probe.shift ? 1.0 : 0.0;
  e.key_modifiers_state = {probe.ctrl, probe.alt, probe.shift};
  post_event(e);
}

bool tolvi_interface::fire_shortcut(const std::vector<key_shortcut>& list, const key_shortcut& probe,
                                    const std::string* string_id, bool modal_rule) {
  for (const key_shortcut& s : list) {
    if (!shortcut_matches(s, probe, key_state_index_)) continue;
    if (modal_rule && modal_ && !s.in_modal) return false;
    raise_shortcut_event(s, probe, string_id);
    return true;
  }
  return false;
}

bool tolvi_interface::on_key(std::int32_t key, std::int32_t state) {
  key_signal.emit(system::key_event{key, state});
  if (key == key_shift) mouse_.shift_down = state == 1;
  if (key == key_alt) mouse_.alt_down = state == 1;
  if (key == key_control) mouse_.ctrl_down = state == 1;
  if (state == 3) key_state_index_ = 3;
  else if (key != last_key_) key_state_index_ = 1;
  else key_state_index_ = (key_state_index_ == 1 || key_state_index_ == 2) ? 2 : 1;
  last_key_ = key;

  if (dragging_) {
    if (drop_target_ && drop_target_->is_enabled()) {
      prepare_item_call(drop_target_);
      drop_target_->on_drag_over(drag_, mouse_.local_position);
    }
    process_events();
    return false;
  }

  const key_modifiers_state mods = modifier_keys();
  key_shortcut probe;
  probe.key = key;
  probe.ctrl = mods.ctrl;
  probe.alt = mods.alt;
  probe.shift = mods.shift;

  if (state == 1) {
    const bool all = mods.ctrl && mods.alt && mods.shift;
    if (all && key == key_f9) {
      skin_.load(skin_.get_folder());
      return true;
    }
    if (key == key_f3) {
      clamp_containers_to_window();
      return true;
    }
    if (all && key >= key_left && key <= key_right) {
      if (container* front = get_front_container()) fit_container_to_display(front, key - key_left - 1);
      return true;
    }
    if (key == key_f4 && mods.ctrl && mods.alt) {
      save_screenshots(mods.shift);
      return true;
    }
  }

  bool result = false;
  bool done = false;
  // The focus chain with each item's own list of shortcuts, through the
  // parents and from a pop-up to its owner. Owners may lead back into a
  // pop-up, so the walk is bounded; an item deleted by its own handler ends
  // it.
  std::int32_t steps = 0;
  for (item* it = focus_item_; it && !done;) {
    if (!ULRA_ASSERT(++steps <= max_key_chain)) break;
    held_item held(*this, it);
    if (it->on_key(key, key_state_index_)) {
      result = done = true;
      break;
    }
    if (!held.get()) break;
    auto list = container_shortcuts_.find(it->get_id());
    if (list != container_shortcuts_.end() && fire_shortcut(list->second, probe, &it->get_str_id(), false)) {
      result = done = true;
      break;
    }
    if (it->get_parent()) it = it->get_parent();
    else if (auto* pop = dynamic_cast<pop_up_widget*>(it)) it = pop->get_owner();
    else it = nullptr;
  }
  // The front container and its list.
  if (!done) {
    container* front = get_front_container();
    if (front && front->is_visible() && front->is_enabled()) {
      held_item held(*this, front);
      if (front->on_key(key, key_state_index_)) {
        result = done = true;
      } else if (held.get()) {
        auto list = container_shortcuts_.find(front->get_id());
        if (list != container_shortcuts_.end() && fire_shortcut(list->second, probe, &front->get_str_id(), true))
          result = done = true;
      }
    }
  }
  // The global list; then Escape closes the pop-up.
  if (!done && fire_shortcut(shortcuts_, probe, nullptr, true)) result = done = true;
  if (!done && key == key_escape && state == 1 && pop_up_) {
    set_pop_up(nullptr);
    result = true;
  }
  process_events();
  return result;
}

bool tolvi_interface::on_char(std::uint32_t character) {
  bool handled = false;
  if (!dragging_) {
    for (item* it = focus_item_; it;) {
      held_item held(*this, it);
      if (it->on_char(static_cast<std::int32_t>(character & 0xFF))) {
        handled = true;
        break;
      }
      if (!held.get()) break;
      it = it->get_parent();
    }
  }
  process_events();
  return handled;
}

void tolvi_interface::add_shortcut(const key_shortcut& shortcut) { add_replacing(shortcuts_, shortcut); }

void tolvi_interface::add_container_shortcut(std::int32_t container_id, const key_shortcut& shortcut) {
  add_replacing(container_shortcuts_[container_id], shortcut);
}

std::vector<key_shortcut> tolvi_interface::get_shortcuts_for_command(std::int32_t command_id) const {
  std::vector<key_shortcut> found;
  for (const key_shortcut& s : shortcuts_)
    if (s.command_id == command_id) found.push_back(s);
  for (const auto& [id, list] : container_shortcuts_)
    for (const key_shortcut& s : list)
      if (s.command_id == command_id) found.push_back(s);
  return found;
}

}  // namespace ulra::tolvi

namespace ulra::tolvi {

bool item::on_mouse(mouse_event&) { return false; }

void item::set_contextual_menu(std::shared_ptr<container> menu) {
  if (menu == contextual_menu_) return;
  ULRA_ASSERT_MSG(menu.get() == 0 || menu->get_parent() == 0,
                  "item::set_contextual_menu : contextual menu already have a parent");
  contextual_menu_ = std::move(menu);
}

}  // namespace ulra::tolvi
