#include "ulra/gl/ui/tolvi/item.h"

#include <algorithm>

#include "ulra/assert.h"
#include "ulra/gl/ui/tolvi/container.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/system/system_tools.h"
#include "ulra/timing/clock.h"

namespace ulra::tolvi {

namespace {

constexpr std::int32_t label_padding = 8;
constexpr const char* ellipsis = "...";

template <class T>
bool listed(const std::vector<T>& list, const T& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

item::item(const std::string& label, std::int32_t id)
    : id_(id), label_(label), displayed_label_(label), font_(tolvi_interface::instance()->get_default_font()) {
  ULRA_ASSERT(id_ != -1);
  font_manager* fonts = font_manager::instance();
  label_size_ = {fonts->text_width(label_, font_), fonts->line_height(font_)};
  size_ = {std::max(120, label_size_.x + label_padding), 16};
}

item::item(const item& other) : font_(other.font_) {
  *this = other;
}

item& item::operator=(const item& other) {
  if (this == &other) return *this;
  // Every field but the parent: a copy belongs to no container until one
  // adds it, and an assigned item stays where it is, re-indexed under its
  // new id, so no index keeps an entry that its removal would miss.
  if (parent_) parent_->index_remove(this);
  draw_initialised_ = other.draw_initialised_;
  visibility_time_ = other.visibility_time_;
  id_ = other.id_;
  str_id_ = other.str_id_;
  skin_type_ = other.skin_type_;
  label_ = other.label_;
  displayed_label_ = other.displayed_label_;
  previous_label_ = other.previous_label_;
  show_label_ = other.show_label_;
  enabled_ = other.enabled_;
  visible_ = other.visible_;
  last_drawn_frame_ = other.last_drawn_frame_;
  layer_ = other.layer_;
  position_ = other.position_;
  offset_ = other.offset_;
  placement_ = other.placement_;
  auto_size_ = other.auto_size_;
  layout_lock_ = other.layout_lock_;
  size_ = other.size_;
  min_size_ = other.min_size_;
  max_size_ = other.max_size_;
  label_size_ = other.label_size_;
  accepts_drop_ = other.accepts_drop_;
  drop_source_ids_ = other.drop_source_ids_;
  drop_source_string_ids_ = other.drop_source_string_ids_;
  drop_position_ = other.drop_position_;
  confirmation_ = other.confirmation_;
  confirmation_message_ = other.confirmation_message_;
  tooltip_ = other.tooltip_;
  wheel_edit_ = other.wheel_edit_;
  forward_mouse_to_parent_ = other.forward_mouse_to_parent_;
  label_as_tooltip_ = other.label_as_tooltip_;
  auto_colour_ = other.auto_colour_;
  first_colour_ = other.first_colour_;
  second_colour_ = other.second_colour_;
  default_text_colour_ = other.default_text_colour_;
  text_colour_ = other.text_colour_;
  copy_paste_ = other.copy_paste_;
  accepts_focus_ = other.accepts_focus_;
  hovered_ = other.hovered_;
  has_focus_ = other.has_focus_;
  drop_hover_ = other.drop_hover_;
  pressed_ = other.pressed_;
  shortcuts_ = other.shortcuts_;
  callback_ = other.callback_;
  refresh_once_ = other.refresh_once_;
  refresh_pending_ = other.refresh_pending_;
  zoomable_ = other.zoomable_;
  font_ = other.font_;
  cursor_ = other.cursor_;
  label_alignment_ = other.label_alignment_;
  draw_runs_ = other.draw_runs_;
  if (parent_) parent_->index_add(this);
  return *this;
}

item::~item() {
  // While the root itself is being torn down it clears its own references.
  if (tolvi_interface::exists()) {
    tolvi_interface* root = tolvi_interface::instance();
    const bool had_focus = root->get_focus() == this;
    root->forget(this);
    if (had_focus && parent_) root->set_focus(parent_);
  }
  if (parent_) parent_->remove_item(this, false);
}

void item::set_label(const std::string& text) {
  if (text == label_) return;
  label_ = text;
  std::replace(label_.begin(), label_.end(), '\n', ' ');
  displayed_label_ = label_;
  if (auto_size_) update_layout();
  else update_label_layout();
  if (label_as_tooltip_) set_tooltip(text);
}

void item::set_label_alignment(const std::int32_t& horizontal, const std::int32_t& vertical) {
  label_alignment_ = {horizontal, vertical};
}

void item::set_size(std::int32_t w, std::int32_t h) {
  if (ivec2{w, h} == size_ && !auto_size_) return;
  w = std::min(std::max(w, min_size_.x), max_size_.x);
  h = std::min(std::max(h, min_size_.y), max_size_.y);
  size_ = {w, h};
  auto_size_ = false;
  update_layout();
}

void item::set_min_size(std::int32_t w, std::int32_t h) {
  if (ivec2{w, h} == min_size_) return;
  min_size_ = {w, h};
  max_size_ = {std::max(max_size_.x, w), std::max(max_size_.y, h)};
  size_ = {std::max(size_.x, w), std::max(size_.y, h)};
  update_layout();
}

void item::set_max_size(std::int32_t w, std::int32_t h) {
  if (ivec2{w, h} == max_size_) return;
  max_size_ = {w, h};
  min_size_ = {std::min(min_size_.x, w), std::min(min_size_.y, h)};
  size_ = {std::min(size_.x, w), std::min(size_.y, h)};
  update_layout();
}

void item::set_auto_size(bool flag) {
  auto_size_ = flag;
  if (flag) update_layout();
}

void item::update_layout() {
  if (layout_lock_) return;
  layout_lock_ = true;
  if (auto_size_) {
    font_manager* fonts = font_manager::instance();
    std::int32_t width = label_padding;
    std::int32_t line = 0;
    if (const font_metrics* m = fonts->get_font(font_)) {
      width = font_manager::text_width(label_, *m, font_.scale) + label_padding;
      line = static_cast<std::int32_t>(static_cast<float>(m->line_height) * font_.scale);
    }
    width = std::min(std::max(width, min_size_.x), max_size_.x);
    size_ = {width, static_cast<std::int32_t>(line + 0.25 * line)};
  }
  update_label_layout();
  if (parent_) parent_->update_layout();
  layout_lock_ = false;
}

void item::unlock_layout(bool refresh) {
  layout_lock_ = false;
  if (refresh) update_layout();
}

void item::update_label_layout() {
  font_manager* fonts = font_manager::instance();
  const fitted_text fit = fonts->fit_text(label_, size_.x - label_padding, font_, ellipsis);
  displayed_label_ = fit.text;
  label_size_ = {fit.width, fonts->line_height(font_)};
}

void item::set_visible(bool flag) {
  if (flag == visible_) return;
  visibility_time_ = static_cast<std::uint64_t>(timing::get_time_ms());
  visible_ = flag;
  if (parent_) parent_->update_layout();
}

bool item::accepts_drag(const drag_record& drag) const {
  if (!accepts_drop_) return false;
  return listed(drop_source_ids_, drag.source_id) || listed(drop_source_string_ids_, drag.source_string_id);
}

bool item::contains(ivec2 p) const {
  const ivec2 s = get_size();
  return p.x >= 0 && p.x < s.x && p.y >= 0 && p.y < s.y;
}

void item::draw(ivec2 origin, float opacity) {
  if (!draw_initialised_) {
    draw_initialised_ = true;
    init_draw(origin, opacity);
  }
  if (refresh_pending_) {
    refresh(origin, opacity);
    if (refresh_once_) refresh_pending_ = false;
  }
  on_draw(origin, opacity);
  last_drawn_frame_ = tolvi_interface::instance()->get_frame_counter();
}

void item::set_parent(container* parent) {
  if (parent_) parent_->remove_item(this, false);
  parent_ = parent;
}

bool item::shortcut_fires(const key_shortcut& s, std::int32_t key, std::int32_t state,
                          const key_modifiers_state& mods) const {
  // An index past the bit field's width is reported there and reads as unset.
  const auto bit = static_cast<std::uint8_t>(std::clamp(state, 0, 255));
  return s.key == key && s.key_states.get_bit_value(bit) && s.ctrl == mods.ctrl && s.alt == mods.alt &&
         s.shift == mods.shift;
}

bool item::on_key(std::int32_t key, std::int32_t state) {
  const key_modifiers_state mods = tolvi_interface::instance()->modifier_keys();
  for (const key_shortcut& s : shortcuts_) {
    if (!shortcut_fires(s, key, state, mods)) continue;
    event e;
    e.set_kind(event_kind::shortcut);
    e.string_id = str_id_;
    e.i_value = key;
    e.a_data = mods.ctrl ? 1.0 : 0.0;
    e.b_data = mods.alt ? 1.0 : 0.0;
    e.c_data = mods.shift ? 1.0 : 0.0;
    if (s.command_id == invalid_id) {
      e.id = id_;
      e.type = get_type();
    } else {
      e.id = s.command_id;
    }
    raise_event(std::move(e));
    return true;
  }
  if (!copy_paste_) return false;
  static const key_shortcut copy{'C', true, false, false, invalid_id, bit_field<std::uint32_t>(2), "", "Copy",
                                 "Global", false};
  static const key_shortcut paste{'V', true, false, false, invalid_id, bit_field<std::uint32_t>(2), "", "Paste",
                                  "Global", false};
  if (shortcut_fires(copy, key, state, mods)) {
    raise_event(make_event(event_kind::copy));
    return true;
  }
  if (shortcut_fires(paste, key, state, mods)) {
    raise_event(make_event(event_kind::paste));
    return true;
  }
  return false;
}

void item::on_mouse_enter() {
  hovered_ = true;
  if (cursor_ != arrow_cursor) system::system_tools::instance()->set_cursor(static_cast<std::uint32_t>(cursor_));
}

void item::on_mouse_leave() {
  hovered_ = false;
  if (cursor_ != arrow_cursor) system::system_tools::instance()->set_cursor(arrow_cursor);
}

void item::on_focus(item* focused) {
  has_focus_ = focused == this;
  if (parent_) parent_->on_focus(focused);
}

void item::on_focus_lost(item* next) {
  has_focus_ = false;
  if (parent_) parent_->on_focus_lost(next);
}

void item::on_drag_over(const drag_record& drag, ivec2 point) {
  drop_hover_ = false;
  if (listed(drop_source_ids_, drag.source_id) || listed(drop_source_string_ids_, drag.source_string_id)) {
    drop_position_ = point;
    drop_hover_ = true;
  }
}

void item::on_drop(const drag_record& drag, ivec2 point) {
  const bool by_id = listed(drop_source_ids_, drag.source_id);
  const bool by_name = !by_id && listed(drop_source_string_ids_, drag.source_string_id);
  drop_hover_ = false;
  if (!by_id && !by_name) return;
  drop_position_ = point;
  event e;
  e.set_kind(event_kind::dropped);
  e.id = id_;
  e.string_id = str_id_;
  e.caller_id = drag.item_id;
  e.caller_string_id = drag.text;
  e.i_value = drag.source_id;
  e.s_value = drag.source_string_id;
  e.a_data = point.x;
  e.b_data = point.y;
  e.l_value = drag.rows;
  e.l_value_ids = drag.row_ids;
  if (by_name) e.type = get_type();
  raise_event(std::move(e));
}

void item::set_position(std::int32_t x, std::int32_t y) {
  position_ = {x, y};
  placement_ = 0;
}

ivec2 item::get_absolute_position() const {
  ivec2 p{0, 0};
  for (const item* i = this; i; i = i->parent_) {
    p.x += i->position_.x + i->offset_.x;
    p.y += i->position_.y + i->offset_.y;
  }
  return p;
}

bool item::is_shown() const {
  if (!tolvi_interface::instance()->is_ui_shown()) return false;
  for (const item* i = this; i; i = i->parent_)
    if (!i->visible_) return false;
  return true;
}

void item::set_font(const font_descriptor& font) {
  font_ = font;
  if (auto_size_) update_layout();
  else update_label_layout();
}

void item::set_colours(const rgba& first, const rgba& second) {
  first_colour_ = first;
  second_colour_ = second;
  auto_colour_ = false;
}

void item::set_text_colour(double r, double g, double b, double a) {
  text_colour_ = {r, g, b, a};
  default_text_colour_ = false;
}

void item::add_draw_run(std::int32_t list, const draw_run& run) {
  if (list < 0) return;
  const auto n = static_cast<std::size_t>(list);
  if (draw_runs_.size() < n + 1) draw_runs_.resize(n + 1);
  draw_runs_[n].push_back(run);
}

event item::make_event(event_kind kind) const {
  event e;
  e.set_kind(kind);
  e.id = id_;
  e.string_id = str_id_;
  e.type = get_type();
  return e;
}

void item::raise_event(event e) {
  if (e.event_name.empty()) e.event_name = label_;
  if (e.string_id.empty()) e.string_id = str_id_;
  tolvi_interface* root = tolvi_interface::instance();
  e.key_modifiers_state = root->modifier_keys();
  if (callback_) root->post_internal_event(std::move(e), callback_);
  else root->post_event(std::move(e));
}

void item::raise_activation() { raise_event(make_event(event_kind::activated)); }

void item::raise_label_changed() {
  event e = make_event(event_kind::text_validated);
  e.s_value = label_;
  e.s_data = previous_label_;
  raise_event(std::move(e));
}

// --- drop sources, frame stamp, unique names ---

void item::set_accepted_drops(bool accept, const std::vector<std::int32_t>& source_ids,
                              const std::vector<std::string>& source_string_ids) {
  accepts_drop_ = accept;
  drop_source_ids_ = source_ids;
  drop_source_string_ids_ = source_string_ids;
}

bool item::drawn_this_frame() const {
  // Frames are counted from 1, so 0 only ever means "never drawn".
  return last_drawn_frame_ != 0 && last_drawn_frame_ == tolvi_interface::instance()->get_frame_counter();
}

std::string make_unique_name(const std::string& base, const std::function<bool(const std::string&)>& exists) {
  if (!exists || !exists(base)) return base;
  for (std::int32_t n = 2; n <= max_unique_name_tries; ++n) {
    std::string candidate = base + " (" + std::to_string(n) + ")";
    if (!exists(candidate)) return candidate;
  }
  const std::string note = "make_unique_name: every candidate for \"" + base + "\" is taken";
  ULRA_ASSERT_MSG(false, note.c_str());
  return {};
}

}  // namespace ulra::tolvi
