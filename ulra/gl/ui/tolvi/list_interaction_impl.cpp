// The list's pointer and key handling, dragging the selection out, and
// drops: reordering and nesting its own rows, reporting foreign payloads.
#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "ulra/assert.h"
#include "ulra/gl/ui/tolvi/draw.h"
#include "ulra/gl/ui/tolvi/list.h"
#include "ulra/gl/ui/tolvi/list_item.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/timing/clock.h"

namespace ulra::tolvi {

namespace {

// One pointer, one gesture: shared by every list of the process.
struct gesture_state {
  bool pressed_on_row = false;
  bool drag_started = false;
  bool deferred = false;
  // The list whose rows are being dragged; compared, never dereferenced, so
  // a list destroyed during the drag leaves nothing dangling to reach.
  const list* drag_source = nullptr;
  // When the internal drag came to rest at its present point.
  std::int64_t rest_since_ms = 0;
};

gesture_state& gesture() {
  static gesture_state state;
  return state;
}

void clear_gesture_flags() {
  gesture().pressed_on_row = false;
  gesture().drag_started = false;
  gesture().deferred = false;
}

constexpr std::int32_t key_up = 0x26;
constexpr std::int32_t key_down = 0x28;
constexpr std::int32_t key_a = 0x41;
constexpr std::int64_t hover_expand_ms = 500;

}  // namespace

list::~list() {
  alive_.reset();
  // A list destroyed while its rows are dragged must not be taken for the
  // source by a list later made at the same address.
  if (gesture().drag_source == this) gesture().drag_source = nullptr;
  rows_contextual_menu_.reset();
  multi_selection_.clear();
}

bool list::ctrl_held() const {
  const tolvi_interface* root = tolvi_interface::instance();
  return root->modifier_keys ? root->modifier_keys().ctrl : false;
}

bool list::is_internal(const drag_record& drag) const {
  return allow_internal_drops_ && gesture().drag_source == this && drag.source_id == id_ &&
         drag.source_string_id == str_id_;
}

// --- geometry -----------------------------------------------------------------------

std::int32_t list::row_axis_position(std::int32_t position) const {
  const item* row = items_[static_cast<std::size_t>(position)];
  return layout_direction_ == 0 ? row->get_position().y + row->get_offset().y
                                : row->get_position().x + row->get_offset().x;
}

std::int32_t list::row_axis_size(std::int32_t position) const {
  const item* row = items_[static_cast<std::size_t>(position)];
  return layout_direction_ == 0 ? row->get_height() : row->get_width();
}

std::int32_t list::row_at_point(ivec2 point) const {
  const std::int32_t count = std::min(get_row_count(), get_item_count());
  for (std::int32_t i = 0; i < count; ++i) {
    const item* row = items_[static_cast<std::size_t>(i)];
    if (!row->is_visible() || !item_at(i)) continue;
    const ivec2 local{point.x - row->get_position().x - row->get_offset().x,
                      point.y - row->get_position().y - row->get_offset().y};
    if (row->contains(local)) return i;
  }
  return -1;
}

list::drop_place list::insertion_position(ivec2 point) const {
  drop_place place;
  if (rows_.empty()) return place;
  if (!ULRA_ASSERT(rows_.size() == items_.size())) return place;
  std::int32_t last = -1;
  for (std::int32_t i = get_row_count() - 1; i >= 0; --i)
    if (items_[static_cast<std::size_t>(i)]->is_visible()) {
      last = i;
      break;
    }
  if (last < 0) return place;
  const std::int32_t a = layout_direction_ == 0 ? point.y : point.x;
  auto middle = [&](std::int32_t i) { return row_axis_position(i) + row_axis_size(i) / 2; };
  if (a <= middle(0)) return {0, false};
  if (a >= middle(last)) return {last, true};
  std::int32_t previous = 0;
  for (std::int32_t j = 1; j < get_row_count(); ++j) {
    if (!items_[static_cast<std::size_t>(j)]->is_visible()) continue;
    const bool deeper = rows_[static_cast<std::size_t>(previous)].depth > rows_[static_cast<std::size_t>(j)].depth;
    if (deeper && a <= row_axis_position(previous) + row_axis_size(previous)) return {previous, true};
    if (a <= middle(j)) return {j, false};
    previous = j;
  }
  return {last, true};
}

std::optional<ivec2> list::drop_marker_position() const {
  const drop_place place = insertion_position(drop_position_);
  if (place.index < 0 || place.index >= get_row_count()) return std::nullopt;
  const item* row = items_[static_cast<std::size_t>(place.index)];
  ivec2 at{row->get_position().x + row->get_offset().x, row->get_position().y + row->get_offset().y};
  // The line starts where the row's item does, past its indentation.
  if (const item* it = item_at(place.index)) {
    at.x += it->get_position().x;
    at.y += it->get_position().y;
  }
  std::int32_t& axis = layout_direction_ == 0 ? at.y : at.x;
  if (place.after) axis += row_axis_size(place.index) - 2;
  else if (place.index > 0) axis -= item_spacing_ / 2 + 2;
  return at;
}

// --- drop validity and moves --------------------------------------------------------

bool list::is_valid_drop_row(std::int32_t position) const {
  if (!record_at(position)) return false;
  for (std::int32_t s : multi_selection_)
    if (s == position || is_in_sub_tree(s, position)) return false;
  return true;
}

bool list::is_valid_insert_position(std::int32_t position) const {
  for (std::int32_t s : multi_selection_)
    if (is_in_sub_tree(s, position)) return false;
  return true;
}

void list::move_selected_items(std::int32_t target, bool after, bool nest) {
  if (!record_at(target) || !ULRA_ASSERT(rows_.size() == items_.size())) return;
  mark_drop_row(-1);
  const std::int32_t target_depth = rows_[static_cast<std::size_t>(target)].depth + (nest ? 1 : 0);
  const std::int32_t current = selected_;
  std::vector<bool> moving(rows_.size(), false);
  // A deferred press on a row that is not selected drags that row alone.
  if (defer_press_ && current >= 0 && current < get_row_count() && !is_selected(current)) {
    moving[static_cast<std::size_t>(current)] = true;
  } else {
    for (std::int32_t p : multi_selection_)
      if (p >= 0 && p < get_row_count()) moving[static_cast<std::size_t>(p)] = true;
  }

  std::vector<std::int32_t> moved, kept;  // old positions, in new order
  std::int32_t insert_index = -1;
  const std::int32_t count = get_row_count();
  for (std::int32_t i = 0; i < count;) {
    const bool is_moving = moving[static_cast<std::size_t>(i)];
    if (is_moving) {
      const std::int32_t shift = target_depth - rows_[static_cast<std::size_t>(i)].depth;
      std::int32_t end = i + 1;
      while (end < count && rows_[static_cast<std::size_t>(end)].depth > rows_[static_cast<std::size_t>(i)].depth)
        ++end;
      for (std::int32_t k = i; k < end; ++k) {
        rows_[static_cast<std::size_t>(k)].depth = std::max(0, rows_[static_cast<std::size_t>(k)].depth + shift);
        moved.push_back(k);
      }
      i = end;
      continue;
    }
    if (i == target) {
      insert_index = static_cast<std::int32_t>(kept.size());
      if (after) insert_index += nest ? 1 : static_cast<std::int32_t>(sub_tree(target).size()) + 1;
    }
    kept.push_back(i);
    ++i;
  }
  // The target lies inside a moved sub-tree: nothing to put the rows beside.
  if (insert_index < 0) return;
  if (!ULRA_ASSERT(insert_index <= static_cast<std::int32_t>(kept.size())))
    insert_index = static_cast<std::int32_t>(kept.size());

  std::vector<std::int32_t> order = kept;
  order.insert(order.begin() + insert_index, moved.begin(), moved.end());
  std::vector<item*> new_items;
  std::vector<row_record> new_rows;
  new_items.reserve(order.size());
  new_rows.reserve(order.size());
  for (std::int32_t old : order) {
    new_items.push_back(items_[static_cast<std::size_t>(old)]);
    new_rows.push_back(rows_[static_cast<std::size_t>(old)]);
  }
  const std::vector<std::int32_t> old_selection = multi_selection_;
  items_ = std::move(new_items);
  shown_rows_rows_ = 0;
  rows_ = std::move(new_rows);
  update_max_depth();
  multi_selection_.clear();
  selected_ = anchor_ = -1;
  std::vector<std::int32_t> new_position(order.size(), -1);
  for (std::size_t p = 0; p < order.size(); ++p) new_position[static_cast<std::size_t>(order[p])] = static_cast<std::int32_t>(p);
  if (current >= 0 && current < get_row_count()) selected_ = new_position[static_cast<std::size_t>(current)];
  // Selection order is kept: the i-th selected row is still the i-th.
  for (std::int32_t old : old_selection)
    if (old >= 0 && old < get_row_count()) multi_selection_.push_back(new_position[static_cast<std::size_t>(old)]);
  update_layout();
}

drag_record list::make_drag_record() const {
  drag_record d;
  d.source_id = id_;
  d.source_string_id = str_id_;
  d.item_id = -1;
  if (record_at(selected_)) d.item_id = rows_[static_cast<std::size_t>(selected_)].custom_id;
  std::string joined;
  for (std::int32_t p : multi_selection_) {
    const row_record* r = record_at(p);
    if (!r || !r->draggable) continue;
    d.rows.push_back(p);
    d.row_ids.push_back(r->custom_id);
    if (const item* it = item_at(p)) {
      if (!joined.empty()) joined += '|';
      joined += it->get_label();
    }
  }
  const item* current = item_at(selected_);
  d.text = current && !current->get_str_id().empty() ? current->get_str_id() : joined;
  d.cursor_skin_type = multi_selection_.size() <= 1 ? 65 : 66;
  return d;
}

// --- pointer ------------------------------------------------------------------------

bool list::on_mouse(mouse_event& e) {
  if (container::on_mouse(e)) return true;
  gesture_state& g = gesture();
  const bool ctrl = e.ctrl_down;
  const bool shift = e.shift_down;
  const std::int32_t row = row_at_point(e.press_local);
  // The row's side button keeps its own gesture: no selection changes.
  if (const list_item* entry = list_item_at(row); entry && entry->has_side_button()) {
    const container* w = row_widget_at(row);
    const ivec2 p{e.press_local.x - w->get_position().x - w->get_offset().x - entry->get_position().x,
                  e.press_local.y - w->get_position().y - w->get_offset().y - entry->get_position().y};
    if (entry->on_side_button(p)) {
      if (!e.is(pointer_code::drag)) clear_gesture_flags();
      return true;
    }
  }

  if (e.is(pointer_code::double_click)) {
    clear_gesture_flags();
    if (row >= 0) raise_selection_event(event_kind::double_click);
    return true;
  }
  if (e.is(pointer_code::press)) {
    clear_gesture_flags();
    if (row < 0) return true;
    g.pressed_on_row = true;
    const bool middle = e.pointer_button == static_cast<std::int32_t>(pointer_button_code::middle);
    const bool right = e.pointer_button == static_cast<std::int32_t>(pointer_button_code::right);
    if (selection_mode_ >= 2) {
      if (right && is_selected(row)) {
        selected_ = row;
        return true;
      }
      if (defer_press_ || (is_selected(row) && items_draggable_ && rows_[static_cast<std::size_t>(row)].draggable &&
                           !(middle && !ctrl))) {
        selected_ = row;
        g.deferred = true;
        return true;
      }
      if (!ctrl && !shift) {
        if (middle) select_with_sub_tree(row, true);
        else set_selected(row);
      } else if (ctrl && !shift) {
        toggle_row(row);
      } else if (ctrl && middle && has_sub_rows(row)) {
        select_with_sub_tree(row, false);
      } else {
        select_range(row);
      }
      raise_selection_event(event_kind::selection_changed);
      return true;
    }
    if (selection_mode_ == 1) {
      set_selected(row);
      raise_selection_event(event_kind::selection_changed);
    }
    return true;
  }
  if (e.is(pointer_code::release)) {
    if (row >= 0 && selection_mode_ >= 2 && g.deferred && !g.drag_started) {
      if (!ctrl && !shift) set_selected(row);
      else if (ctrl && !shift) toggle_row(row);
      else select_range(row);
      raise_selection_event(event_kind::selection_changed);
    }
    clear_gesture_flags();
    return true;
  }
  if (e.is(pointer_code::drag)) {
    if (items_draggable_ && g.pressed_on_row && !g.drag_started &&
        (std::abs(e.local_position.x - e.press_local.x) > 2 || std::abs(e.local_position.y - e.press_local.y) > 2)) {
      const drag_record d = make_drag_record();
      if (!d.rows.empty() && tolvi_interface::instance()->start_drag(d)) {
        g.drag_started = true;
        g.drag_source = this;
      }
    }
    return false;
  }
  return false;
}

void list::toggle_row(std::int32_t row) {
  selected_ = anchor_ = row;
  if (is_selected(row)) deselect(row);
  else add_to_selection(row);
}

void list::select_range(std::int32_t row) {
  if (anchor_ < 0 || anchor_ >= get_row_count()) anchor_ = row;
  const std::int32_t low = std::min(anchor_, row), high = std::max(anchor_, row);
  clear_selection();
  // From the anchor towards the row, so the selection order follows the
  // operator's gesture.
  const std::int32_t step = row >= anchor_ ? 1 : -1;
  for (std::int32_t i = anchor_;; i += step) {
    if (i >= low && i <= high) add_to_selection(i);
    if (i == row) break;
  }
  selected_ = row;
}

// --- keys ---------------------------------------------------------------------------

bool list::on_key(std::int32_t key, std::int32_t state) {
  const bool handled_by_container = container::on_key(key, state);
  if (state != 1 && state != 2) return handled_by_container;
  const key_modifiers_state mods =
      tolvi_interface::instance()->modifier_keys ? tolvi_interface::instance()->modifier_keys() : key_modifiers_state{};
  if ((key == key_up || key == key_down) && !mods.ctrl && !mods.alt && !mods.shift && keyboard_navigation_ &&
      !rows_.empty()) {
    const std::int32_t start = (selected_ >= 0 && selected_ < get_row_count()) ? selected_ : 0;
    std::int32_t next = -1;
    if (key == key_up) {
      for (std::int32_t i = start - 1; i >= 0 && next < 0; --i)
        if (is_row_shown(i)) next = i;
    } else {
      for (std::int32_t i = start + 1; i < get_row_count() && next < 0; ++i)
        if (is_row_shown(i)) next = i;
    }
    if (next < 0) return true;
    set_selected(next);
    // The keyboard follows the current row (the root tells the previous
    // focus item it lost the focus).
    if (item* row = item_at(next)) tolvi_interface::instance()->set_focus(row);
    raise_selection_event(event_kind::selection_changed);
    std::int32_t hidden_before = 0;
    for (std::int32_t i = 0; i < next; ++i)
      if (!is_row_shown(i)) ++hidden_before;
    const std::int32_t shown_rows = get_row_count() - static_cast<std::int32_t>(std::count_if(
                                                          items_.begin(), items_.end(),
                                                          [](const item* r) { return !r->is_visible(); }));
    container::scroll_to_row(find_scrolled_ancestor(), next - hidden_before, shown_rows);
    return true;
  }
  if (key == key_a && mods.ctrl && !mods.alt && !mods.shift && selection_mode_ >= 2) {
    for (std::int32_t i = 0; i < get_row_count(); ++i)
      if (is_row_shown(i)) add_to_selection(i);
    raise_selection_event(event_kind::selection_changed);
    return true;
  }
  return handled_by_container;
}

// --- drops --------------------------------------------------------------------------

bool list::accepts_drag(const drag_record& drag) const {
  // Whether an internal drop lands on a valid place depends on the point,
  // which `on_drop` checks; the list takes the drag as its target.
  if (is_internal(drag)) return true;
  return container::accepts_drag(drag);
}

void list::on_drag_over(const drag_record& drag, ivec2 point) {
  dragging_over_self_ = false;
  if (is_internal(drag)) {
    const std::int64_t now = timing::get_time_ms();
    if (!drop_hover_ || point != drop_position_) gesture().rest_since_ms = now;
    drop_position_ = point;
    drop_hover_ = true;
    dragging_over_self_ = true;
    const std::int32_t row = row_at_point(point);
    if (row >= 0 && now - gesture().rest_since_ms > hover_expand_ms) expand(row, false);
    return;
  }
  container::on_drag_over(drag, point);
  mark_drop_row(drop_hover_ ? row_at_point(drop_position_) : -1);
}

void list::mark_drop_row(std::int32_t position) {
  // Only the marked row is visited: a drag over a long list costs the same
  // as over a short one.
  if (position == drop_row_ && (position < 0 || (item_at(position) && item_at(position)->is_drop_hover()))) return;
  if (item* previous = item_at(drop_row_)) previous->set_drop_hover(false);
  drop_row_ = -1;
  if (item* target = item_at(position)) {
    target->set_drop_hover(true);
    drop_row_ = position;
  }
}

void list::on_drag_leave() {
  drop_hover_ = false;
  dragging_over_self_ = false;
  mark_drop_row(-1);
}

void list::on_drop(const drag_record& drag, ivec2 point) {
  if (is_internal(drag)) {
    gesture().drag_source = nullptr;
    if (rows_.empty()) return;
    if (nest_on_ctrl_drop_ && ctrl_held()) {
      const std::int32_t target = row_at_point(point);
      if (is_valid_drop_row(target)) {
        event moved = make_selection_event(rows_moved);
        moved.a_data = target;
        moved.b_data = rows_[static_cast<std::size_t>(target)].custom_id;
        moved.c_data = 1;
        moved.d_data = 1;
        raise_event(std::move(moved));
        move_selected_items(target, true, true);
        raise_selection_event(event_kind::selection_changed);
      }
    } else {
      const drop_place place = insertion_position(point);
      if (record_at(place.index) && is_valid_insert_position(place.index)) {
        event moved = make_selection_event(rows_moved);
        if (defer_press_ && record_at(selected_) && !is_selected(selected_)) {
          moved.l_value = {selected_};
          moved.l_value_ids = {rows_[static_cast<std::size_t>(selected_)].custom_id};
        }
        moved.a_data = place.index;
        moved.b_data = rows_[static_cast<std::size_t>(place.index)].custom_id;
        moved.c_data = place.after ? 1 : 0;
        moved.d_data = 0;
        raise_event(std::move(moved));
        move_selected_items(place.index, place.after, false);
        raise_selection_event(event_kind::selection_changed);
      }
    }
    on_drag_leave();
    return;
  }
  // From elsewhere: the row under the point at the moment of the drop, so a
  // row removed during the drag is never named.
  const bool accepted = std::find(drop_source_ids_.begin(), drop_source_ids_.end(), drag.source_id) !=
                            drop_source_ids_.end() ||
                        std::find(drop_source_string_ids_.begin(), drop_source_string_ids_.end(),
                                  drag.source_string_id) != drop_source_string_ids_.end();
  if (accepted) {
    drop_position_ = point;
    const std::int32_t target = row_at_point(point);
    if (const item* it = item_at(target)) {
      event e = make_event(event_kind::dropped);
      e.caller_id = drag.item_id;
      e.caller_string_id = drag.text;
      e.i_value = drag.source_id;
      e.s_value = drag.source_string_id;
      e.s_data = it->get_label();
      e.a_data = point.x;
      e.b_data = point.y;
      e.c_data = target;
      e.l_value = drag.rows;
      e.l_value_ids = drag.row_ids;
      raise_event(std::move(e));
    }
  }
  on_drag_leave();
}

void list::auto_scroll_step(ivec2 pointer) {
  container* scroller = find_scrolled_ancestor();
  if (!scroller || rows_.empty()) return;
  const std::int32_t top = scroller->get_absolute_position().y;
  const std::int32_t bottom = top + scroller->get_height();
  const std::int32_t h = items_size_.y;
  const double step = 0.1 / static_cast<double>(rows_.size());
  double value = scroller->get_vertical_scroll_value();
  if (pointer.y <= bottom && pointer.y > bottom - h) value += step;
  else if (pointer.y >= top && pointer.y < top + h) value -= step;
  else return;
  scroller->set_vertical_scroll(std::clamp(value, 0.0, 1.0));
}

// The view rectangle in list coordinates: the clip rectangle the drawing
// set, taken back through the same zoom the container draws with.
std::array<double, 4> list::view_rectangle(ivec2 origin) const {
  const ivec2 s = get_size();
  std::array<double, 4> view{0, 0, static_cast<double>(s.x), static_cast<double>(s.y)};
  if (!glIsEnabled(GL_SCISSOR_TEST)) return view;
  GLint box[4];
  glGetIntegerv(GL_SCISSOR_BOX, box);
  const double height = tolvi_interface::instance()->get_height();
  const auto a = from_window(box[0], height - (box[1] + box[3]));
  const auto b = from_window(box[0] + box[2], height - box[1]);
  return {a[0] - origin.x, a[1] - origin.y, b[0] - origin.x, b[1] - origin.y};
}

void list::draw_children(ivec2 origin, float opacity) {
  // Only the rows that meet the view are visited: the shown rows are
  // stacked downwards in row order, so the first one is found by halving.
  // The index is the last layout's; rows added or removed since (under a
  // held layout lock) make the plain walk draw instead.
  const bool indexed = layout_direction_ == 0 && rows_.size() == items_.size() && shown_rows_rows_ == items_.size();
  if (!indexed) {
    container::draw_children(origin, opacity);
  } else {
    const std::array<double, 4> view = view_rectangle(origin);
    auto top_of = [&](std::int32_t i) {
      const item* row = items_[static_cast<std::size_t>(i)];
      return static_cast<double>(row->get_position().y) + row->get_offset().y;
    };
    auto first = std::partition_point(shown_rows_.begin(), shown_rows_.end(), [&](std::int32_t i) {
      return top_of(i) + items_[static_cast<std::size_t>(i)]->get_height() < view[1];
    });
    for (auto it = first; it != shown_rows_.end(); ++it) {
      // Read afresh at every step: a row's drawing may change the rows.
      if (*it >= get_item_count()) break;
      item* row = items_[static_cast<std::size_t>(*it)];
      const double top = top_of(*it);
      if (top > view[3]) break;
      if (!row->is_visible()) continue;
      const std::int64_t x = std::int64_t{row->get_position().x} + row->get_offset().x;
      if (x > view[2] || x + row->get_width() < view[0]) continue;
      row->draw({static_cast<std::int32_t>(origin.x + x), static_cast<std::int32_t>(origin.y + top)},
                row->is_enabled() ? opacity : opacity * 0.5f);
    }
  }

  if (!drop_hover_ || !dragging_over_self_ || rows_.empty()) return;
  auto_scroll_step(tolvi_interface::instance()->get_mouse_position());
  // With Ctrl the rows would go into the row under the pointer: that row is
  // marked instead of a line drawn.
  if (nest_on_ctrl_drop_ && ctrl_held()) {
    mark_drop_row(row_at_point(drop_position_));
    return;
  }
  mark_drop_row(-1);
  // The insertion line of an internal drag: white, two pixels across the
  // rows.
  if (!show_insert_marker_) return;
  const std::optional<ivec2> at = drop_marker_position();
  if (!at) return;
  if (!marker_buffer_) {
    marker_buffer_ = std::make_unique<gl::gl_vertex_array<gl::gl_vertex_c4f_v2f>>(true);
    marker_buffer_->init(4, GL_STREAM_DRAW);
  }
  const ivec2 size = layout_direction_ == 0 ? ivec2{items_size_.x, 2} : ivec2{2, items_size_.y};
  const auto x0 = static_cast<float>(origin.x + at->x), y0 = static_cast<float>(origin.y + at->y);
  const auto x1 = x0 + static_cast<float>(size.x), y1 = y0 + static_cast<float>(size.y);
  tolvi_interface* root = tolvi_interface::instance();
  const auto a = static_cast<float>(opacity * root->get_alpha());
  root->set_draw_color({1, 1, 1, a}, colour_mode::pure_colour, 1.0, 1.0, false);
  if (gl::gl_vertex_c4f_v2f* v = marker_buffer_->map_buffer()) {
    v[0] = {1, 1, 1, a, x0, y0};
    v[1] = {1, 1, 1, a, x0, y1};
    v[2] = {1, 1, 1, a, x1, y0};
    v[3] = {1, 1, 1, a, x1, y1};
  }
  marker_buffer_->unmap_buffer();
  marker_buffer_->draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
}

}  // namespace ulra::tolvi
