#include "ulra/gl/ui/tolvi/container.h"

#include <algorithm>
#include <limits>

#include "ulra/assert.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/timing/clock.h"

namespace ulra::tolvi {

namespace {

bool indexable(const item* it) { return it->get_id() != invalid_id || !it->get_str_id().empty(); }

const container* as_container(const item* it) {
  return it->get_base_type() == 2 ? static_cast<const container*>(it) : nullptr;
}

container* as_container(item* it) { return it->get_base_type() == 2 ? static_cast<container*>(it) : nullptr; }

bool type_matches(const item* it, std::int32_t type) { return type == 0 || it->get_type() == type; }

}  // namespace

container::container(const std::string& label, std::int32_t id, bool visible, bool has_title_bar, bool fixed,
                     ivec2 position)
    : item(label, id), has_title_bar_(has_title_bar), fixed_(fixed), closable_(!fixed), minimizable_(!fixed) {
  first_colour_ = {1.0, 1.0, 1.0, 1.0};
  second_colour_ = {1.0, 1.0, 1.0, 1.0};
  auto_colour_ = false;
  position_ = position;
  set_visible(visible);
  const rgba& base = tolvi_interface::instance()->ui_colour(0);
  frame_colour_ = {base.r, base.g, base.b, 0.25};
}

container::~container() {
  clear(false);
  if (overlay_ && overlay_->parent_ == this) overlay_->parent_ = nullptr;
  index_.clear();
  unfold_items_.clear();
}

std::int32_t container::get_type() const {
  ULRA_ASSERT_MSG(false, "Call to unimplemented function");
  return 0;
}

ivec2 container::get_size() const { return collapsed_ ? title_bar_size_ : size_; }

void container::set_visible(bool flag) {
  if (flag != visible_) {
    visibility_time_ = static_cast<std::uint64_t>(timing::get_time_ms());
    visible_ = flag;
    if (parent_) parent_->update_layout();
  }
  if (!flag) {
    opacity_ = 0.0f;  // showing again fades in from nothing
  } else if (!parent_) {
    tolvi_interface* root = tolvi_interface::instance();
    const auto& tops = root->get_top_containers();
    if (std::find(tops.begin(), tops.end(), this) != tops.end()) root->set_foreground_container(this);
    expand();
  }
}

void container::set_str_id(const std::string& text, bool recursive, bool force) {
  if (force || str_id_.empty()) str_id_ = text;
  if (!recursive) return;
  for (item* child : items_) {
    if (container* c = as_container(child)) c->set_str_id(text, recursive, force);
    else if (force || child->str_id_.empty()) child->str_id_ = text;
  }
}

void container::set_zoomable(bool flag) {
  zoomable_ = flag;
  for (item* child : items_) {
    if (container* c = as_container(child)) c->set_zoomable(flag);
    else child->zoomable_ = flag;
  }
}

void container::collapse() {
  if (collapsed_) return;
  collapsed_ = true;
  if (parent_) parent_->update_layout();
}

void container::expand() {
  if (!collapsed_) return;
  collapsed_ = false;
  if (parent_) parent_->update_layout();
}

std::vector<item*> container::find_items(std::int32_t id, std::int32_t type) const {
  std::vector<item*> found;
  if (id == invalid_id) return found;
  if (id_ == id) found.push_back(const_cast<container*>(this));
  for (auto it = index_.lower_bound({id, nullptr}); it != index_.end() && it->first == id; ++it)
    if (type_matches(it->second, type)) found.push_back(it->second);
  return found;
}

std::vector<item*> container::collect_items(std::int32_t type) const {
  std::vector<item*> found;
  if (type_matches(this, type)) found.push_back(const_cast<container*>(this));
  for (item* child : items_) {
    if (const container* c = as_container(child)) {
      std::vector<item*> below = c->collect_items(type);
      found.insert(found.end(), below.begin(), below.end());
    } else if (type_matches(child, type)) {
      found.push_back(child);
    }
  }
  return found;
}

item* container::find_item(std::int32_t id, const std::string& string_id, std::int32_t type) const {
  if (id == invalid_id && string_id.empty()) return nullptr;
  if (id_ == id && str_id_ == string_id) return const_cast<container*>(this);
  for (auto it = index_.lower_bound({id, nullptr}); it != index_.end() && it->first == id; ++it)
    if (it->second->get_str_id() == string_id && type_matches(it->second, type)) return it->second;
  return nullptr;
}

item* container::find_item(std::int32_t id, std::int32_t type) const {
  if (id == invalid_id) return nullptr;
  if (id_ == id) return const_cast<container*>(this);
  for (auto it = index_.lower_bound({id, nullptr}); it != index_.end() && it->first == id; ++it)
    if (type_matches(it->second, type)) return it->second;
  return nullptr;
}

item* container::pick(ivec2 p, const pick_options& options) const {
  if (!visible_ || !enabled_) return nullptr;
  const ivec2 extent = collapsed_ ? title_bar_size_ : size_;
  if (!unbounded_ && (p.x < 0 || p.x > extent.x || p.y < 0 || p.y > extent.y)) return nullptr;
  auto* self = const_cast<container*>(this);
  const bool self_ok = !options.focus_targets_only || accepts_focus_;
  if (has_title_bar_ && self_ok && p.y <= title_bar_size_.y) return self;
  if (resizable_ && self_ok && is_on_resize_grip(p)) return self;
  if (overlay_ && !options.containers_only && self_ok) {
    const ivec2 op = overlay_->position_;
    if (item* hit = overlay_->pick({p.x - op.x, p.y - op.y}, options)) return hit;
  }
  const auto dx = horizontal_scroll_shown_
                      ? static_cast<std::int32_t>((content_size_.x - size_.x) * horizontal_scroll_value_)
                      : 0;
  const auto dy =
      vertical_scroll_shown_ ? static_cast<std::int32_t>((content_size_.y - size_.y) * vertical_scroll_value_) : 0;
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    item* child = *it;
    if (!child->visible_) continue;
    const ivec2 local{p.x - child->position_.x + dx, p.y - child->position_.y + dy};
    const container* c = as_container(child);
    if (c && options.recursive) {
      if (item* hit = c->pick(local, options)) return hit;
      continue;
    }
    if (options.containers_only) continue;
    if (options.focus_targets_only && !child->accepts_focus_) continue;
    const ivec2 s = child->get_size();
    if (local.x >= 0 && local.x <= s.x && local.y >= 0 && local.y <= s.y && child->contains(local)) return child;
  }
  if (self_ok && contains(p)) return self;
  return nullptr;
}

item* container::get_item(std::int32_t index) const {
  if (index < 0 || index >= get_item_count()) return nullptr;
  return items_[static_cast<std::size_t>(index)];
}

item* container::get_item(std::int32_t index, std::int32_t type) const {
  item* child = get_item(index);
  if (!child || type == 0) return child;
  return tolvi_interface::instance()->check_item_type(child, type) ? child : nullptr;
}

item* container::find_first(std::int32_t type) const {
  std::vector<item*> found = collect_items(type);
  return found.empty() ? nullptr : found.front();
}

bool container::contains_item(const item* it) const {
  if (!it) return false;
  if (it == this) return true;
  if (overlay_ && overlay_->contains_item(it)) return true;
  for (const item* child : items_) {
    if (child == it) return true;
    if (const container* c = as_container(child); c && c->contains_item(it)) return true;
  }
  return false;
}

void container::set_children_enabled(bool flag) {
  for (item* child : items_) child->set_enabled(flag);
}

void container::set_children_visible(bool flag) {
  for (item* child : items_) child->set_visible(flag);
}

bool container::set_item_label(std::int32_t id, const std::string& text, bool direct) {
  if (direct) {
    for (item* child : items_) {
      if (child->id_ != id) continue;
      child->set_label(text);
      return true;
    }
    return false;
  }
  std::vector<item*> found = find_items(id, 0);
  for (item* it : found) it->set_label(text);
  return !found.empty();
}

std::int32_t container::count_visible_items(std::int32_t n) const {
  std::int32_t count = 0;
  for (std::int32_t i = 0; i < n; ++i)
    if (const item* child = get_item(i); child && child->visible_) ++count;
  return count;
}

void container::index_add(item* it) {
  if (indexable(it))
    for (container* c = this; c; c = c->parent_) c->index_.insert({it->id_, it});
  if (container* sub = as_container(it))
    for (item* child : sub->items_) index_add(child);
}

void container::index_remove(item* it) {
  if (container* sub = as_container(it))
    for (auto child = sub->items_.rbegin(); child != sub->items_.rend(); ++child) index_remove(*child);
  for (container* c = this; c; c = c->parent_) c->index_.erase({it->id_, it});
}

void container::detach(std::vector<item*>::iterator pos, bool destroy) {
  item* child = *pos;
  items_.erase(pos);
  index_remove(child);
  child->parent_ = nullptr;
  unfold_items_.erase(std::remove(unfold_items_.begin(), unfold_items_.end(), child), unfold_items_.end());
  if (destroy) delete child;
}

void container::clear(bool relayout) {
  const bool had_children = !items_.empty();
  while (!items_.empty()) detach(items_.end() - 1, true);
  if (relayout && had_children) update_layout();
}

void container::insert_item(std::int32_t index, item* it) {
  // Reported under the condition's usual text.
  if (!assert_handler(it != nullptr, "item != 0", ULRA_DETAIL_STRINGIZE(__FILE__), __LINE__)) return;
  if (!ULRA_ASSERT_MSG(it != this && !(as_container(it) && as_container(it)->contains_item(this)),
                       "container::insert_item : an item cannot hold itself"))
    return;
  it->set_parent(this);
  if (index < 0 || index >= get_item_count()) items_.push_back(it);
  else items_.insert(items_.begin() + index, it);
  index_add(it);
  update_layout();
}

void container::add_item(item* it) { insert_item(-1, it); }

void container::add_items(std::vector<item*>& list) {
  const bool was_locked = layout_lock_;
  layout_lock_ = true;
  for (item* it : list)
    if (it) insert_item(-1, it);
  layout_lock_ = was_locked;
  list.clear();
  update_layout();
}

void container::remove_item(item* it, bool destroy) {
  auto pos = std::find(items_.begin(), items_.end(), it);
  if (pos != items_.end()) detach(pos, destroy);
  update_layout();
}

void container::remove_items_at(const std::vector<std::int32_t>& indices, bool destroy) {
  std::vector<item*> list;
  for (std::int32_t i : indices)
    if (item* child = get_item(i)) list.push_back(child);
  remove_items(list, destroy);
}

void container::remove_items(const std::vector<item*>& list, bool destroy) {
  const bool was_locked = layout_lock_;
  layout_lock_ = true;
  for (item* it : list) {
    auto pos = std::find(items_.begin(), items_.end(), it);
    if (pos != items_.end()) detach(pos, destroy);
  }
  layout_lock_ = was_locked;
  update_layout();
}

void container::remove_item_at(std::int32_t index, bool destroy) {
  if (index < 0 || index >= get_item_count()) return;
  detach(items_.begin() + index, destroy);
  update_layout();
}

void container::remove_item_range(std::int32_t first, std::int32_t count) {
  if (first < 0 || count <= 0 || first >= get_item_count()) {
    update_layout();
    return;
  }
  count = std::min(count, get_item_count() - first);
  for (std::int32_t i = 0; i < count; ++i) detach(items_.begin() + first, true);
  update_layout();
}

void container::remove_item_by_id(std::int32_t id, bool destroy) {
  item* found = find_item(id, 0);
  if (found && found->parent_) found->parent_->remove_item(found, destroy);
}

void container::set_overlay(std::shared_ptr<container> overlay) {
  if (overlay == overlay_) return;
  if (overlay_ && overlay_->parent_ == this) overlay_->parent_ = nullptr;
  overlay_ = std::move(overlay);
  if (overlay_) overlay_->parent_ = this;
  update_layout();
}

void container::set_margin(std::int32_t margin) {
  margin_ = margin;
  update_layout();
}

void container::set_item_spacing(std::int32_t spacing) {
  item_spacing_ = spacing;
  update_layout();
}

void container::set_title_bar_visible(bool flag) {
  has_title_bar_ = flag;
  update_layout();
}

void container::set_closable(bool flag, std::int32_t close_skin_type) {
  closable_ = flag;
  close_skin_type_ = close_skin_type;
}

void container::set_minimizable(bool flag) {
  minimizable_ = flag;
  if (!flag) expand();
}

void container::set_hide_on_focus_loss(bool flag) {
  hide_on_focus_loss_ = flag;
  set_visible(!flag);
}

void container::set_forward_mouse_to_parent(bool flag, bool recursive) {
  for (item* child : items_) {
    child->forward_mouse_to_parent_ = flag;
    if (recursive && child->get_type() == static_cast<std::int32_t>(item_type::widget))
      static_cast<container*>(child)->set_forward_mouse_to_parent(flag, recursive);
  }
}

void container::set_alignment(std::int32_t horizontal, std::int32_t vertical) {
  horizontal_alignment_ = horizontal;
  vertical_alignment_ = vertical;
  update_layout();
}

void container::set_layout_direction(std::int32_t direction) {
  layout_direction_ = direction;
  update_layout();
}

void container::set_unfold_items(bool enable, const std::vector<item*>& list) {
  if (!enable) {
    unfold_items_.clear();
    unfold_enabled_ = false;
    return;
  }
  for (item* it : list)
    if (it && contains_item(it)) unfold_items_.push_back(it);
  unfold_enabled_ = !unfold_items_.empty();
}

void container::toggle_unfold() {
  if (!unfold_enabled_ || unfold_items_.empty()) {
    unfold_enabled_ = false;
    return;
  }
  folded_ = !folded_;
  for (item* it : unfold_items_) {
    if (container* c = as_container(it)) folded_ ? c->hide() : c->show();
    else it->set_visible(!folded_);
  }
  if (parent_) parent_->update_layout();
}

bool container::is_on_resize_grip(ivec2 p) const {
  if (!resizable_) return false;
  const ivec2 s = get_size();
  const ivec2 b = button_size_;
  const bool left = p.x >= 0 && p.x <= b.x;
  const bool right = p.x >= s.x - b.x && p.x <= s.x;
  const bool top = p.y >= 0 && p.y <= b.y;
  const bool bottom = p.y >= s.y - b.y && p.y <= s.y;
  switch (grip_corner_) {
    case 2: return left && top;
    case 4: return right && top;
    case 8: return left && bottom;
    case 10: return right && bottom;
    default: return false;
  }
}

void container::raise_container_event(event_kind kind) {
  event e = make_event(kind);
  e.s_value = label_;
  const ivec2 s = get_size();
  e.a_data = s.x;
  e.b_data = s.y;
  raise_event(std::move(e));
}

container* container::get_topmost_container(item* it) {
  if (!it) return nullptr;
  while (it->get_parent()) it = it->get_parent();
  return as_container(it);
}

bool container::has_focus_within(const item* it) {
  if (!it) return false;
  for (const item* f = tolvi_interface::instance()->get_focus(); f; f = f->get_parent())
    if (f == it) return true;
  return false;
}

// --- quiet showing ---

void container::set_visible_quietly(bool flag) {
  if (flag != visible_) {
    visibility_time_ = static_cast<std::uint64_t>(timing::get_time_ms());
    visible_ = flag;
    if (parent_) parent_->update_layout();
  }
  if (!visible_) opacity_ = 0.0f;
}

}  // namespace ulra::tolvi
