#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>
#include <string>

#include "ulra/assert.h"
#include "ulra/gl/gl_tools.h"
#include "ulra/gl/ui/tolvi/contextual_menu.h"
#include "ulra/gl/ui/tolvi/line.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"
#include "ulra/gl/ui/tolvi/state_format.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/xml_utils.h"

namespace ulra::tolvi {

namespace {

constexpr std::int32_t key_enter = 13;
constexpr std::int32_t key_escape = 27;
constexpr std::int32_t key_left = 37;
constexpr std::int32_t key_up = 38;
constexpr std::int32_t key_right = 39;
constexpr std::int32_t key_down = 40;

constexpr std::int32_t arrow_skin_type = 71;
constexpr std::int32_t separator_height = 6;
constexpr std::int32_t arrow_room = 16;

constexpr std::int32_t type_of(item_type t) { return static_cast<std::int32_t>(t); }

// The root's pointer position as the last item call saw it, relative to `it`.
ivec2 pointer_in(const item& it) {
  const ivec2 p = tolvi_interface::instance()->get_mouse_event().mouse_position;
  const ivec2 o = it.get_absolute_position();
  return {p.x - o.x, p.y - o.y};
}

gl::gl_vertex_c4f_v2f vertex(const rgba& c, float x, float y) {
  return {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b), static_cast<float>(c.a), x, y};
}

void put_quad(gl::gl_vertex_c4f_v2f* v, std::int32_t first, float x0, float y0, float x1, float y1, const rgba& c) {
  v[first + 0] = vertex(c, x0, y0);
  v[first + 1] = vertex(c, x0, y1);
  v[first + 2] = vertex(c, x1, y0);
  v[first + 3] = vertex(c, x1, y1);
}

}  // namespace

// --- sub-menu entry -------------------------------------------------------------------

sub_contextual_menu_toggle::sub_contextual_menu_toggle(const std::string& label, std::int32_t id, bool state)
    : item(label, id), state_(state) {}

sub_contextual_menu_toggle::~sub_contextual_menu_toggle() = default;

contextual_menu* sub_contextual_menu_toggle::owner_menu() const {
  container* content = get_parent();
  return content ? dynamic_cast<contextual_menu*>(content->get_parent()) : nullptr;
}

void sub_contextual_menu_toggle::raise_state() {
  event e = make_event(event_kind::value_changed);
  e.id = menu_index_;
  e.b_value = state_;
  raise_event(std::move(e));
}

void sub_contextual_menu_toggle::on_mouse_enter() {
  item::on_mouse_enter();
  contextual_menu* menu = owner_menu();
  if (!menu) return;
  menu->on_pointer_over(pointer_in(*menu));
}

rgba sub_contextual_menu_toggle::row_colour() const {
  // Separators do not count, so entries keep alternating across them.
  std::int32_t row = 0;
  if (parent_) {
    for (const item* it : parent_->get_items()) {
      if (it == this) break;
      if (it->is_visible() && it->get_type() != type_of(item_type::line)) ++row;
    }
  }
  const double grey = row % 2 != 0 ? 0.1764 : 0.1176;
  return {grey, grey, grey, 1.0};
}

void sub_contextual_menu_toggle::init_draw(ivec2, float) {
  vertices_ = std::make_unique<gl::gl_vertex_array<gl::gl_vertex_c4f_v2f>>(false);
  vertices_->init(12, GL_STREAM_DRAW);
}

void sub_contextual_menu_toggle::refresh(ivec2 origin, float opacity) {
  item::refresh(origin, opacity);
  if (!vertices_) return;
  gl::gl_vertex_c4f_v2f* v = vertices_->map_buffer();
  if (!v) {
    vertices_->unmap_buffer();
    return;
  }
  const ivec2 s = get_size();
  const auto x0 = static_cast<float>(origin.x), y0 = static_cast<float>(origin.y);
  const float x1 = x0 + static_cast<float>(s.x), y1 = y0 + static_cast<float>(s.y);
  put_quad(v, 0, x0, y0, x1, y1, {0.0, 0.0, 0.0, 1.0});
  rgba fill = row_colour();
  if (state_) {
    const rgba& h = tolvi_interface::instance()->ui_colour(0);
    fill = {h.r * 0.4, h.g * 0.4, h.b * 0.4, h.a * opacity};
  }
  put_quad(v, 4, x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill);
  put_quad(v, 8, x0 + 1, y0 + 1, x1 - 1, y1 - 1, {1.0, 1.0, 1.0, 0.25 * opacity});
  vertices_->unmap_buffer();
}

void sub_contextual_menu_toggle::on_draw(ivec2 origin, float opacity) {
  gl::debug_group_scope group(0, "sub_contextual_menu_toggle::on_draw()");
  tolvi_interface* root = tolvi_interface::instance();
  const ivec2 s = get_size();
  if (vertices_) {
    root->set_draw_color({1.0, 1.0, 1.0, 1.0}, colour_mode::pure_colour, opacity, 1.0, false);
    vertices_->draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
    vertices_->draw_arrays(GL_TRIANGLE_STRIP, 4, 4);
    if (menu_hover_ || hovered_) vertices_->draw_arrays(GL_TRIANGLE_STRIP, 8, 4);
  }
  const std::int32_t line = font_manager::instance()->line_height(font_);
  root->draw_text(text_cache_, static_cast<float>(origin.x + 2), static_cast<float>(origin.y + (line + s.y) / 2),
                  displayed_label_, opacity, font_);
  gl::texture* arrow = root->get_skin().get_texture(arrow_skin_type, skin_state::free).second;
  if (arrow && arrow->is_valid()) {
    const std::int32_t aw = arrow->width(), ah = arrow->height();
    const program_kind previous = root->get_bound_program_kind();
    root->bind_texture_program(arrow);
    root->set_draw_color({1.0, 1.0, 1.0, 1.0}, colour_mode::ignore_colour, opacity, 1.0, false);
    arrow->draw(static_cast<float>(origin.x + s.x - aw - 5), static_cast<float>(origin.y + s.y / 2 - ah / 2),
                static_cast<float>(aw), static_cast<float>(ah));
    root->bind_program(previous);
  }
}

std::ostream& sub_contextual_menu_toggle::write_xml(std::ostream& os) const {
  state_format::stream_guard keep(os);
  os << "<sub_contextual_menu_toggle>\n<sub_contextual_menu_toggle_item> ";
  item::write_xml(os);
  os << " </sub_contextual_menu_toggle_item> ";
  state_format::write_int(os, "menu_index", menu_index_);
  os << "</sub_contextual_menu_toggle>\n";
  return os;
}

void sub_contextual_menu_toggle::read_xml(std::istream& is) {
  const xml_utils::stream_position start = xml_utils::remember_position(is);
  std::string token;
  is >> token;
  if (token != "<sub_contextual_menu_toggle>") {
    if (!is.fail()) xml_utils::restore_position(is, start);
    return;
  }
  state_format::reader r(is, ULRA_DETAIL_STRINGIZE(__FILE__));
  while (r.next(token) && token != "</sub_contextual_menu_toggle>") {
    if (token == "<sub_contextual_menu_toggle_item>") {
      item::read_xml(is);
      if (is.good()) r.expect("</sub_contextual_menu_toggle_item>", __LINE__);
    } else if (token == "<menu_index>") {
      // The owning menu checks the index against its nested menus.
      if (r.read(menu_index_, "<menu_index>", -1, state_format::max_pixels, __LINE__))
        r.expect("</menu_index>", __LINE__);
    }
  }
  r.finish(token, "</sub_contextual_menu_toggle>", __LINE__);
  state_ = false;
}

// --- contextual menu ------------------------------------------------------------------

contextual_menu::contextual_menu(const std::string& label, std::int32_t id, item* owner) : pop_up_widget(owner) {
  // No parent yet, so no index holds the id.
  id_ = id;
  set_label(label);
  unbounded_ = true;
  margin_ = 0;
  item_spacing_ = 0;
  make_content();
}

contextual_menu::~contextual_menu() {
  // The container part deletes the children; nothing here may point at them.
  sub_menus_.clear();
  sub_menu_toggles_.clear();
  content_ = nullptr;
  last_hover_ = nullptr;
}

void contextual_menu::make_content() {
  auto* c = new widget("", invalid_id, true, false, true);
  c->set_draw_background(true);
  c->set_placement(0);
  c->set_position(0, 0);
  c->set_accepts_focus(false);
  content_ = c;
  container::add_item(c);
  // Messages on the content or an entry reach the menu, which handles them.
  set_forward_mouse_to_parent(true, false);
  for (contextual_menu* s : sub_menus_) s->forward_mouse_to_parent_ = false;
}

void contextual_menu::adopt_entry(item* entry) {
  entry->set_placement(1);
  const ivec2 s = entry->get_size();
  if (s.x < entry_width_) {
    entry->set_size(entry_width_, s.y);
  } else if (s.x > entry_width_) {
    entry_width_ = s.x;
    content_->lock_layout();
    for (item* other : content_->get_items()) other->set_size(entry_width_, other->get_height());
    content_->unlock_layout(false);
  }
  content_->add_item(entry);
  content_->set_forward_mouse_to_parent(true, false);
}

void contextual_menu::add_item(item* entry) {
  if (!entry || !ULRA_ASSERT(content_ != nullptr)) return;
  adopt_entry(entry);
}

void contextual_menu::add_separator() {
  if (!content_) return;
  auto* separator = new line("", invalid_id);
  separator->set_size(entry_width_, separator_height);
  separator->set_colours({1.0, 1.0, 1.0, 0.2}, {1.0, 1.0, 1.0, 0.2});
  separator->set_auto_colour(false);
  separator->set_placement(1);
  content_->add_item(separator);
  content_->set_forward_mouse_to_parent(true, false);
}

void contextual_menu::insert_item(contextual_menu* sub) {
  if (!sub || !ULRA_ASSERT(content_ != nullptr)) return;
  if (!ULRA_ASSERT_MSG(sub->get_parent() == nullptr,
                       "contextual_menu::insert_item : contextual menu already have a parent"))
    return;
  // A menu nested in itself, or in one of its own nested menus, would own
  // itself.
  if (!ULRA_ASSERT(sub != this && !sub->contains_item(this))) return;
  sub->set_placement(0);
  sub->hide();
  container::add_item(sub);
  sub->forward_mouse_to_parent_ = false;
  sub->set_caller(target_id_, target_string_id_);
  auto* entry = new sub_contextual_menu_toggle(sub->get_label(), invalid_id, false);
  entry->set_font(sub->get_font());
  // Room for the arrow at the right end.
  entry->set_size(entry->get_width() + arrow_room, entry->get_height());
  entry->set_menu_index(static_cast<std::int32_t>(sub_menus_.size()));
  adopt_entry(entry);
  sub_menus_.push_back(sub);
  sub_menu_toggles_.push_back(entry);
}

void contextual_menu::clear_entries() {
  last_hover_ = nullptr;
  key_index_ = -1;
  sub_menus_.clear();
  sub_menu_toggles_.clear();
  content_ = nullptr;
  clear(true);
  entry_width_ = 0;
  make_content();
}

void contextual_menu::set_caller(std::int32_t id, const std::string& string_id) {
  target_id_ = id;
  target_string_id_ = string_id;
  for (contextual_menu* s : sub_menus_) s->set_caller(id, string_id);
}

void contextual_menu::raise_owner_event() {
  event e = make_event(event_kind::contextual_menu);
  e.i_value = target_id_;
  e.caller_id = target_id_;
  e.s_value = target_string_id_;
  e.caller_string_id = target_string_id_;
  raise_event(std::move(e));
}

// --- pointer and keyboard ---------------------------------------------------------------

item* contextual_menu::entry_at(ivec2 point) const {
  if (!content_ || !content_->is_visible()) return nullptr;
  const ivec2 cp = content_->get_position();
  const ivec2 local{point.x - cp.x, point.y - cp.y};
  const ivec2 s = content_->get_size();
  if (local.x < 0 || local.y < 0 || local.x > s.x || local.y > s.y) return nullptr;
  item* hit = content_->pick(local, {false, false, false});
  return hit == content_ ? nullptr : hit;
}

bool contextual_menu::activate(item* entry) {
  if (!entry->is_enabled()) return false;
  const std::int32_t type = entry->get_type();
  if (type == type_of(item_type::line)) return false;
  if (type == type_of(item_type::sub_contextual_menu_toggle)) {
    // Choosing a sub-menu entry opens its menu and keeps this one open.
    auto* t = static_cast<sub_contextual_menu_toggle*>(entry);
    if (!t->get_state()) open_sub_menu(*t);
    return false;
  }
  // The entry's command, naming the item the menu acts for.
  event e(type, entry->get_id());
  e.set_kind(event_kind::activated);
  e.i_value = target_id_;
  e.caller_id = target_id_;
  e.s_value = target_string_id_;
  e.caller_string_id = target_string_id_;
  entry->raise_event(std::move(e));
  return true;
}

bool contextual_menu::on_mouse(mouse_event& e) {
  if (container::on_mouse(e)) return true;
  if (!ULRA_ASSERT(content_ != nullptr)) return false;
  if (e.is(pointer_code::press) || e.is(pointer_code::double_click) || e.is(pointer_code::drag)) return true;
  if (!e.is(pointer_code::release)) return false;
  item* hit = entry_at(e.local_position);
  return hit ? activate(hit) : false;
}

void contextual_menu::open_sub_menu(sub_contextual_menu_toggle& entry) {
  entry.set_state(true);
  const std::int32_t index = entry.get_menu_index();
  if (index < 0 || index >= static_cast<std::int32_t>(sub_menus_.size())) return;
  contextual_menu* s = sub_menus_[static_cast<std::size_t>(index)];
  tolvi_interface* root = tolvi_interface::instance();
  // Entries are as wide as the column, so the first one's x is the
  // content's edge offset.
  const std::int32_t margin = entry.get_position().x;
  const ivec2 at{content_->get_position().x + entry.get_position().x,
                 content_->get_position().y + entry.get_position().y};
  const ivec2 size = s->get_size();
  std::int64_t x = std::int64_t{at.x} + entry.get_width() + margin;
  std::int64_t y = std::int64_t{at.y} - margin;
  opens_left_ = false;

  // The nested menu's far corner in window pixels, through the zoom when
  // the menu follows it.
  const bool zoomed = is_zoomable();
  const double zoom = zoomed ? std::max(1.0, static_cast<double>(root->get_zoom())) : 1.0;
  const ivec2 pan = zoomed ? root->get_pan() : ivec2{};
  const double cx = root->get_width() / 2.0, cy = root->get_height() / 2.0;
  const ivec2 base = get_absolute_position();
  const auto to_window = [&](double p, double pan_offset, double centre) {
    return (p + pan_offset - centre) * zoom + centre + (zoom != 1.0 ? 1.0 : 0.0);
  };
  const double right = to_window(static_cast<double>(base.x) + x + size.x, pan.x, cx);
  const double bottom = to_window(static_cast<double>(base.y) + y + size.y, pan.y, cy);

  const auto* parent_menu_ptr = parent_menu();
  if ((parent_menu_ptr && parent_menu_ptr->opens_left_) || right > root->get_width()) {
    x = std::int64_t{at.x} - margin - size.x;
    opens_left_ = true;
  }
  const container* bar = root->get_status_bar();
  const double limit = root->get_height() - (bar && bar->is_visible() ? bar->get_height() : 0);
  if (bottom > limit) y -= static_cast<std::int64_t>(std::ceil((bottom - limit) / zoom));

  const auto narrow = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -state_format::max_pixels, state_format::max_pixels));
  };
  s->set_placement(0);
  s->set_position(narrow(x), narrow(y));
  s->show();
  s->raise_owner_event();
  entry.raise_state();
}

void contextual_menu::close_sub_menu(sub_contextual_menu_toggle& entry) {
  entry.set_state(false);
  const std::int32_t index = entry.get_menu_index();
  if (index >= 0 && index < static_cast<std::int32_t>(sub_menus_.size()))
    sub_menus_[static_cast<std::size_t>(index)]->hide();
  entry.raise_state();
}

void contextual_menu::on_pointer_over(ivec2 point) {
  if (!content_) return;
  item* hit = entry_at(point);
  if (!hit) return;
  last_hover_ = hit;
  const std::vector<item*> entries = content_->get_items();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    item* it = entries[i];
    if (it == hit) key_index_ = static_cast<std::int32_t>(i);
    if (it->get_type() != type_of(item_type::sub_contextual_menu_toggle)) continue;
    auto* t = static_cast<sub_contextual_menu_toggle*>(it);
    if (it == hit && it->is_enabled()) {
      t->set_menu_hover(true);
      if (!t->get_state()) open_sub_menu(*t);
    } else {
      t->set_menu_hover(false);
      if (t->get_state()) close_sub_menu(*t);
    }
  }
}

void contextual_menu::on_mouse_leave() {
  container::on_mouse_leave();
  if (!ULRA_ASSERT(content_ != nullptr)) return;
  for (sub_contextual_menu_toggle* t : sub_menu_toggles_) t->set_menu_hover(false);
}

contextual_menu* contextual_menu::parent_menu() const { return dynamic_cast<contextual_menu*>(get_parent()); }

std::int32_t contextual_menu::next_enabled_entry(std::int32_t from, std::int32_t step) const {
  const std::vector<item*> entries = content_->get_items();
  const auto n = static_cast<std::int32_t>(entries.size());
  if (n == 0) return -1;
  std::int32_t i = from < 0 ? (step > 0 ? -1 : n) : from;
  for (std::int32_t tries = 0; tries < n; ++tries) {
    i = ((i + step) % n + n) % n;
    const item* it = entries[static_cast<std::size_t>(i)];
    if (it->is_visible() && it->is_enabled() && it->get_type() != type_of(item_type::line)) return i;
  }
  return -1;
}

bool contextual_menu::on_key(std::int32_t key, std::int32_t state) {
  if (container::on_key(key, state)) return true;
  if (state == 3 || !content_ || !is_visible()) return false;
  tolvi_interface* root = tolvi_interface::instance();
  item* current = content_->get_item(key_index_);
  auto* sub_entry = current && current->get_type() == type_of(item_type::sub_contextual_menu_toggle)
                        ? static_cast<sub_contextual_menu_toggle*>(current)
                        : nullptr;
  switch (key) {
    case key_up:
    case key_down: {
      const std::int32_t next = next_enabled_entry(key_index_, key == key_down ? 1 : -1);
      if (next < 0) return true;
      key_index_ = next;
      // The highlight moves as the pointer would: nested menus follow it.
      item* target = content_->get_item(next);
      for (sub_contextual_menu_toggle* t : sub_menu_toggles_) {
        t->set_menu_hover(t == target);
        if (t != target && t->get_state()) close_sub_menu(*t);
      }
      return true;
    }
    case key_right:
    case key_enter:
      if (state != 1 && key == key_enter) return true;
      if (sub_entry && sub_entry->is_enabled()) {
        if (!sub_entry->get_state()) open_sub_menu(*sub_entry);
        const std::int32_t index = sub_entry->get_menu_index();
        if (index >= 0 && index < static_cast<std::int32_t>(sub_menus_.size())) {
          contextual_menu* s = sub_menus_[static_cast<std::size_t>(index)];
          s->key_index_ = s->next_enabled_entry(-1, 1);
          root->set_focus(s);
        }
        return true;
      }
      if (key == key_enter && current && activate(current)) {
        root->close_menu();
        if (root->get_pop_up()) root->set_pop_up(nullptr);
      }
      return true;
    case key_left:
    case key_escape: {
      if (state != 1) return true;
      contextual_menu* parent = parent_menu();
      if (parent) {
        for (sub_contextual_menu_toggle* t : parent->sub_menu_toggles_) {
          const std::int32_t index = t->get_menu_index();
          if (index >= 0 && index < static_cast<std::int32_t>(parent->sub_menus_.size()) &&
              parent->sub_menus_[static_cast<std::size_t>(index)] == this && t->get_state())
            parent->close_sub_menu(*t);
        }
        root->set_focus(parent);
        return true;
      }
      if (key == key_escape) {
        root->close_menu();
        if (root->get_pop_up() == this) root->set_pop_up(nullptr);
        else hide();
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

void contextual_menu::set_visible(bool flag) {
  for (contextual_menu* s : sub_menus_) s->hide();
  for (sub_contextual_menu_toggle* t : sub_menu_toggles_) {
    t->set_state(false);
    t->set_menu_hover(false);
  }
  if (!flag) key_index_ = -1;
  pop_up_widget::set_visible(flag);
}

bool contextual_menu::contains(ivec2 p) const {
  const auto dx = horizontal_scroll_shown_ ? static_cast<std::int32_t>((content_size_.x - size_.x) * horizontal_scroll_value_) : 0;
  const auto dy = vertical_scroll_shown_ ? static_cast<std::int32_t>((content_size_.y - size_.y) * vertical_scroll_value_) : 0;
  if (content_ && content_->is_visible()) {
    const ivec2 cp = content_->get_position();
    const ivec2 local{p.x - cp.x + dx, p.y - cp.y + dy};
    const ivec2 s = content_->get_size();
    if (local.x >= 0 && local.y >= 0 && local.x < s.x && local.y < s.y) return true;
  }
  for (const contextual_menu* s : sub_menus_) {
    if (!s->is_visible() || (s->get_parent() && !s->is_shown())) continue;
    const ivec2 sp = s->get_position();
    if (s->contains({p.x - sp.x, p.y - sp.y})) return true;
  }
  return false;
}

void contextual_menu::set_entry_margin(std::int32_t margin) {
  if (content_) content_->set_margin(margin);
}

void contextual_menu::set_entry_spacing(std::int32_t spacing) {
  if (content_) content_->set_item_spacing(spacing);
}

void contextual_menu::on_draw(ivec2 origin, float opacity) {
  // Entries of other classes only mark themselves hovered; the menu learns
  // of the move here, once per new hover item.
  const item* hover = tolvi_interface::instance()->get_hover();
  if (hover != last_hover_ && hover && content_ && hover->get_parent() == content_) {
    on_pointer_over(pointer_in(*this));
  }
  last_hover_ = hover;
  pop_up_widget::on_draw(origin, opacity);
}

// --- state in the tag format -------------------------------------------------------------

std::ostream& contextual_menu::write_xml(std::ostream& os) const {
  state_format::stream_guard keep(os);
  os << "<contextual_menu>\n";
  widget::write_xml(os);
  state_format::write_int(os, "target_id", target_id_);
  os << "<target_string_id>\n" << target_string_id_ << "\n</target_string_id>\n";
  state_format::write_int(os, "entry_width", entry_width_);
  state_format::write_flag(os, "opens_left", opens_left_);
  os << "</contextual_menu>\n";
  return os;
}

void contextual_menu::read_xml(std::istream& is) {
  const xml_utils::stream_position start = xml_utils::remember_position(is);
  std::string token;
  is >> token;
  if (token != "<contextual_menu>") {
    if (!is.fail()) xml_utils::restore_position(is, start);
    return;
  }
  // The widget part replaces the children: nothing may point at them then.
  sub_menus_.clear();
  sub_menu_toggles_.clear();
  last_hover_ = nullptr;
  key_index_ = -1;
  content_ = nullptr;
  state_format::reader r(is, ULRA_DETAIL_STRINGIZE(__FILE__));
  bool nested_failed = false;
  while (true) {
    const xml_utils::stream_position at = xml_utils::remember_position(is);
    if (!r.next(token) || token == "</contextual_menu>") break;
    if (token == "<widget>") {
      xml_utils::restore_position(is, at);
      const std::uint64_t before = state_format::reports_made();
      widget::read_xml(is);
      if (is.fail()) {
        nested_failed = state_format::reports_made() != before;
        break;
      }
    } else if (token == "<target_id>") {
      if (r.read(target_id_, "<target_id>", __LINE__)) r.expect("</target_id>", __LINE__);
    } else if (token == "<target_string_id>") {
      r.read_text(target_string_id_, "</target_string_id>", __LINE__);
    } else if (token == "<entry_width>") {
      if (r.read(entry_width_, "<entry_width>", 0, state_format::max_pixels, __LINE__))
        r.expect("</entry_width>", __LINE__);
    } else if (token == "<opens_left>") {
      if (r.read_flag(opens_left_, "<opens_left>", __LINE__)) r.expect("</opens_left>", __LINE__);
    }
  }
  if (!nested_failed) r.finish(token, "</contextual_menu>", __LINE__);
  relink();
  unbounded_ = true;
}

void contextual_menu::relink() {
  sub_menus_.clear();
  sub_menu_toggles_.clear();
  content_ = nullptr;
  for (item* child : get_items()) {
    if (!content_ && child->get_type() == type_of(item_type::widget)) content_ = static_cast<widget*>(child);
    else if (child->get_type() == type_of(item_type::contextual_menu)) sub_menus_.push_back(static_cast<contextual_menu*>(child));
  }
  if (!ULRA_ASSERT_MSG(content_ != nullptr, "contextual_menu::read_xml : no entry widget")) make_content();
  content_->set_draw_background(true);
  content_->set_placement(0);
  content_->set_accepts_focus(false);
  set_forward_mouse_to_parent(true, false);
  for (contextual_menu* s : sub_menus_) {
    s->forward_mouse_to_parent_ = false;
    s->set_placement(0);
    s->hide();
    s->set_caller(target_id_, target_string_id_);
  }
  // Each nested menu gets the first entry naming it; an entry naming no
  // menu opens nothing, a menu without an entry gets a fresh one.
  std::vector<sub_contextual_menu_toggle*> by_index(sub_menus_.size(), nullptr);
  for (item* it : content_->get_items()) {
    if (it->get_type() != type_of(item_type::sub_contextual_menu_toggle)) continue;
    auto* t = static_cast<sub_contextual_menu_toggle*>(it);
    t->set_state(false);
    const std::int32_t index = t->get_menu_index();
    const bool known = index >= 0 && index < static_cast<std::int32_t>(by_index.size()) &&
                       by_index[static_cast<std::size_t>(index)] == nullptr;
    if (!ULRA_ASSERT_MSG(known, "contextual_menu::read_xml : sub-menu entry without its menu")) {
      t->set_menu_index(-1);
      continue;
    }
    by_index[static_cast<std::size_t>(index)] = t;
  }
  for (std::size_t i = 0; i < by_index.size(); ++i) {
    if (!by_index[i]) {
      auto* t = new sub_contextual_menu_toggle(sub_menus_[i]->get_label(), invalid_id, false);
      t->set_menu_index(static_cast<std::int32_t>(i));
      adopt_entry(t);
      by_index[i] = t;
    }
  }
  sub_menu_toggles_ = by_index;
  content_->set_forward_mouse_to_parent(true, false);
}

}  // namespace ulra::tolvi
