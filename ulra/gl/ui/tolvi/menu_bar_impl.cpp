#include <GL/glew.h>

#include <algorithm>
#include <istream>
#include <ostream>
#include <string>

#include "ulra/assert.h"
#include "ulra/gl/gl_tools.h"
#include "ulra/gl/ui/tolvi/menu_bar.h"
#include "ulra/gl/ui/tolvi/state_format.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/xml_utils.h"

namespace ulra::tolvi {

namespace {

constexpr std::int32_t row = 1;
constexpr std::int32_t left = 1;
constexpr std::int32_t never = 1;
constexpr std::int32_t bar_height = 14;

std::int32_t pixel(double v) { return static_cast<std::int32_t>(std::clamp(v, -1e9, 1e9)); }

}  // namespace

menu::menu(const std::string& label, std::int32_t id) : container(label, id, true, false, true, {0, 0}) {
  set_layout_direction(row);
  set_alignment(left, vertical_alignment_);
  set_margin(1);
  set_item_spacing(1);
  draw_background_ = true;
  horizontal_scroll_policy_ = never;
  update_layout();
  vertical_scroll_policy_ = never;
  update_layout();
  auto_size_ = false;
  size_.y = bar_height;
}

menu::~menu() { clear_menus(); }

void menu::add_menu(container* drop_menu) {
  if (!drop_menu) return;
  drop_menu->set_placement(0);
  drop_menu->hide();
  auto* header = new sub_menu_toggle(drop_menu->get_label(), static_cast<std::int32_t>(drop_menus_.size()));
  header->set_zoomable_value(zoomable_);
  header->set_placement(1);
  drop_menus_.push_back(drop_menu);
  headers_.push_back(header);
  add_item(header);
}

void menu::clear_menus() {
  headers_.clear();
  clear(true);
  std::vector<container*> drop_menus;
  drop_menus.swap(drop_menus_);
  for (container* m : drop_menus) delete m;
  if (is_active()) tolvi_interface::instance()->set_open_menu(nullptr);
}

bool menu::is_active() const {
  const tolvi_interface* root = tolvi_interface::instance();
  return root->is_menu_open() && root->get_open_menu_entry() == this;
}

void menu::raise_opened(container* drop_menu) {
  event e(drop_menu->get_type(), drop_menu->get_id());
  e.set_kind(event_kind::contextual_menu);
  e.string_id = drop_menu->get_str_id();
  drop_menu->raise_event(std::move(e));
}

void menu::open_drop_menu(std::int32_t index, bool from_press) {
  if (index < 0 || static_cast<std::size_t>(index) >= headers_.size()) return;
  sub_menu_toggle* header = headers_[static_cast<std::size_t>(index)];
  container* drop_menu = drop_menus_[static_cast<std::size_t>(index)];
  header->set_checked(true);
  const ivec2 bar = get_absolute_position();
  const ivec2 at = header->get_position();
  drop_menu->set_placement(0);
  drop_menu->set_position(bar.x + at.x - margin_, bar.y + at.y + margin_ + header->get_height());
  if (from_press) drop_menu->set_zoomable(zoomable_);
  drop_menu->show();
  raise_opened(drop_menu);
  tolvi_interface* root = tolvi_interface::instance();
  root->set_pop_up(drop_menu);
  if (from_press) root->set_open_menu(this);
}

void menu::close_drop_menus() {
  for (std::size_t i = 0; i < headers_.size(); ++i) {
    headers_[i]->set_checked(false);
    drop_menus_[i]->hide();
  }
}

void menu::close_menu() { close_drop_menus(); }

void menu::set_visible(bool flag) {
  close_drop_menus();
  if (is_active()) tolvi_interface::instance()->set_open_menu(nullptr);
  container::set_visible(flag);
}

bool menu::on_mouse(mouse_event& e) {
  tolvi_interface* root = tolvi_interface::instance();
  const std::int32_t action = e.pointer_state;
  if (action == 0 || action == 4) {
    if (is_active()) {
      close_drop_menus();
      root->set_open_menu(nullptr);
      show();
      return true;
    }
    item* hit = pick(e.local_position, {false, false, false});
    const auto found = std::find(headers_.begin(), headers_.end(), hit);
    if (found != headers_.end() && (*found)->is_enabled()) {
      (*found)->set_hovered(true);
      if (!(*found)->is_checked()) open_drop_menu(static_cast<std::int32_t>(found - headers_.begin()), true);
      else root->set_open_menu(this);
    }
    return true;
  }
  if (action == 1) {
    item* hit = pick(e.local_position, {false, false, false});
    return std::find(headers_.begin(), headers_.end(), hit) == headers_.end();
  }
  return action == 3;
}

void menu::on_mouse_enter() {
  container::on_mouse_enter();
  on_mouse_move_over(tolvi_interface::instance()->get_mouse_event().local_position);
}

void menu::on_mouse_leave() {
  container::on_mouse_leave();
  for (sub_menu_toggle* header : headers_) header->set_hovered(false);
}

void menu::on_mouse_move_over(ivec2 point) {
  item* hit = pick(point, {false, false, false});
  if (!hit || hit == this) return;
  const bool active = is_active();
  // The header under the pointer opens first, so the root's pop-up passes
  // straight from one drop menu to the next.
  for (std::size_t i = 0; i < headers_.size(); ++i) {
    sub_menu_toggle* header = headers_[i];
    if (header != hit || !header->is_enabled()) continue;
    header->set_hovered(true);
    if (active && !header->is_checked()) open_drop_menu(static_cast<std::int32_t>(i), false);
  }
  for (std::size_t i = 0; i < headers_.size(); ++i) {
    sub_menu_toggle* header = headers_[i];
    if (header == hit && header->is_enabled()) continue;
    header->set_hovered(false);
    if (active && header->is_checked()) {
      header->set_checked(false);
      drop_menus_[i]->hide();
    }
  }
}

// --- look-ups ----------------------------------------------------------------------------

std::vector<item*> menu::find_items_by_id(std::int32_t id, std::int32_t type) const {
  std::vector<item*> out;
  if (id == invalid_id) return out;
  out = find_items(id, 0);
  for (const container* m : drop_menus_) {
    const std::vector<item*> more = m->find_items(id, 0);
    out.insert(out.end(), more.begin(), more.end());
  }
  if (type != 0) {
    tolvi_interface* root = tolvi_interface::instance();
    std::erase_if(out, [&](const item* it) { return !root->check_item_type(it, type); });
  }
  return out;
}

item* menu::find_item_by_id_and_name(std::int32_t id, const std::string& string_id, std::int32_t type) const {
  item* hit = find_item(id, string_id, 0);
  for (auto m = drop_menus_.begin(); !hit && m != drop_menus_.end(); ++m) hit = (*m)->find_item(id, string_id, 0);
  if (hit && type != 0 && !tolvi_interface::instance()->check_item_type(hit, type)) return nullptr;
  return hit;
}

item* menu::find_item_by_id(std::int32_t id, std::int32_t type) const {
  item* hit = find_item(id, 0);
  for (auto m = drop_menus_.begin(); !hit && m != drop_menus_.end(); ++m) hit = (*m)->find_item(id, 0);
  if (hit && type != 0 && !tolvi_interface::instance()->check_item_type(hit, type)) return nullptr;
  return hit;
}

std::vector<item*> menu::children() const {
  std::vector<item*> out = get_items();
  out.insert(out.end(), drop_menus_.begin(), drop_menus_.end());
  return out;
}

bool menu::contains_item_or_drop_menu(const item* it) const {
  if (contains_item(it)) return true;
  return std::any_of(drop_menus_.begin(), drop_menus_.end(), [it](const container* m) { return m->contains_item(it); });
}

void menu::set_string_id_recursive(const std::string& string_id, bool recursive) {
  str_id_ = string_id;
  if (!recursive) return;
  // Entries with the invalid id (the headers among them) are not indexed by
  // their string id, so setting it keeps every index exact.
  set_str_id(string_id, true, true);
  for (container* m : drop_menus_) m->set_str_id(string_id, true, true);
}

// --- drawing -----------------------------------------------------------------------------

void menu::container_draw(ivec2 origin, float opacity) {
  gl::debug_group_scope group(0, "menu::container_draw()");
  const ivec2 s = get_size();
  if (s.x <= 0 || s.y <= 0 || collapsed_) return;
  tolvi_interface* root = tolvi_interface::instance();
  // A drop menu closed by its own rules (an entry chosen) unchecks its header.
  for (std::size_t i = 0; i < headers_.size(); ++i)
    if (headers_[i]->is_checked() && !drop_menus_[i]->is_visible()) headers_[i]->set_checked(false);

  const float o = std::min(opacity, opacity_);
  const double alpha = o * root->get_alpha();
  root->draw_scaled_color(colour_mode::colour, alpha, 0.4, false);
  if (!band_) {
    band_ = std::make_unique<gl::gl_vertex_array<gl::gl_vertex_c4f_v2f>>(true);
    band_->init(4, GL_STREAM_DRAW);
  }
  const double p = parent_ ? 1 : 0;
  const double half_title = has_title_bar_ ? title_bar_size_.y / 2.0 : 0.0;
  const auto x0 = static_cast<float>(origin.x + p), x1 = static_cast<float>(origin.x + s.x - p);
  const auto y0 = static_cast<float>(origin.y + half_title), y1 = static_cast<float>(origin.y + s.y - half_title);
  const rgba& ui = root->ui_colour(0);
  const auto r = static_cast<float>(ui.r * 0.55), g = static_cast<float>(ui.g * 0.55),
             b = static_cast<float>(ui.b * 0.55), a = static_cast<float>(alpha);
  if (gl::gl_vertex_c4f_v2f* v = band_->map_buffer()) {
    v[0] = {r, g, b, a, x0, y0};
    v[1] = {r, g, b, a, x0, y1};
    v[2] = {r, g, b, a, x1, y0};
    v[3] = {r, g, b, a, x1, y1};
  }
  band_->unmap_buffer();
  band_->draw_arrays(GL_TRIANGLE_STRIP, 0, 4);

  // Headers and title, clipped to the inner rectangle.
  const double inset = std::min(margin_, 1);
  const double top = has_title_bar_ ? title_bar_size_.y : 0;
  const double right = vertical_scroll_shown_ ? scroll_bar_thickness + 2 : 0;
  const double bottom = horizontal_scroll_shown_ ? scroll_bar_thickness + 2 : 0;
  const auto a0 = to_window(origin.x + inset, origin.y + top + inset);
  const auto a1 = to_window(origin.x + s.x - inset - right, origin.y + s.y - inset - bottom);
  const auto height = static_cast<double>(root->get_height());
  std::int32_t cx0 = pixel(a0[0]), cx1 = pixel(a1[0]);
  std::int32_t cy0 = pixel(height - a1[1]), cy1 = pixel(height - a0[1]);
  GLint previous[4];
  glGetIntegerv(GL_SCISSOR_BOX, previous);
  const bool was_on = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
  GLint outer[4] = {previous[0], previous[1], previous[2], previous[3]};
  if (!was_on) {
    outer[0] = 0;
    outer[1] = 0;
    outer[2] = root->get_width();
    outer[3] = root->get_height();
  }
  cx0 = std::max(cx0, outer[0]);
  cy0 = std::max(cy0, outer[1]);
  cx1 = std::min(cx1, outer[0] + outer[2]);
  cy1 = std::min(cy1, outer[1] + outer[3]);
  if (cx1 > cx0 && cy1 > cy0) {
    glScissor(cx0, cy0, cx1 - cx0, cy1 - cy0);
    glEnable(GL_SCISSOR_TEST);
    draw_children(origin, o);
    if (!label_.empty()) {
      title_label_.set_label(label_);
      title_label_.set_zoomable_value(zoomable_);
      const ivec2 t = title_label_.get_size();
      title_label_.draw({origin.x + s.x - t.x, origin.y + (s.y - t.y) / 2}, o);
    }
  }
  glScissor(outer[0], outer[1], outer[2], outer[3]);
  was_on ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
}

// --- state -------------------------------------------------------------------------------

std::ostream& menu::write_xml(std::ostream& os) const {
  state_format::stream_guard keep(os);
  os << "<menu>\n<menu_item> ";
  item::write_xml(os);
  os << " </menu_item> </menu>\n";
  return os;
}

void menu::read_xml(std::istream& is) {
  const xml_utils::stream_position start = xml_utils::remember_position(is);
  std::string token;
  is >> token;
  if (token != "<menu>") {
    if (!is.fail()) xml_utils::restore_position(is, start);
    return;
  }
  state_format::reader r(is, ULRA_DETAIL_STRINGIZE(__FILE__));
  while (r.next(token) && token != "</menu>") {
    if (token == "<menu_item>") {
      item::read_xml(is);
      if (is.good()) r.expect("</menu_item>", __LINE__);
    }
  }
  r.finish(token, "</menu>", __LINE__);
}

}  // namespace ulra::tolvi
