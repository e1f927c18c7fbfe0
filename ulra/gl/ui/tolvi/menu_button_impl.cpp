#include <GL/glew.h>

#include <algorithm>
#include <istream>
#include <ostream>
#include <string>

#include "ulra/assert.h"
#include "ulra/gl/gl_tools.h"
#include "ulra/gl/ui/tolvi/key_names.h"
#include "ulra/gl/ui/tolvi/menu_button.h"
#include "ulra/gl/ui/tolvi/state_format.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/xml_utils.h"

namespace ulra::tolvi {

namespace {

constexpr std::int32_t default_item_width = 120;
constexpr const char* ellipsis_text = "...";

}  // namespace

rgba get_menu_entry_colour(const item* entry) {
  const rgba dark{0.1176, 0.1176, 0.1176, 1.0};
  const rgba light{0.1764, 0.1764, 0.1764, 1.0};
  if (!entry || !entry->get_parent()) return dark;
  std::int32_t position = 0;
  for (const item* child : entry->get_parent()->get_items()) {
    if (!child->is_visible() || child->get_type() == static_cast<std::int32_t>(item_type::line)) continue;
    if (child == entry) return position % 2 == 1 ? light : dark;
    ++position;
  }
  return dark;
}

// --- menu_entry -------------------------------------------------------------------

menu_entry::menu_entry(const std::string& label, std::int32_t id, bool look_up_shortcut,
                       std::int32_t min_auto_width)
    : item(label, id), min_auto_width_(min_auto_width) {
  accepts_focus_ = false;
  if (look_up_shortcut) {
    const std::vector<key_shortcut> shortcuts = tolvi_interface::instance()->get_shortcuts_for_command(id);
    if (!shortcuts.empty()) {
      set_shortcut_text(shortcut_text(shortcuts.front()));
      return;
    }
  }
  update_layout();
}

menu_entry::menu_entry(const menu_entry& other)
    : item(other),
      shortcut_text_(other.shortcut_text_),
      shortcut_size_(other.shortcut_size_),
      min_auto_width_(other.min_auto_width_) {}

void menu_entry::set_shortcut_text(const std::string& text) {
  shortcut_text_ = text;
  font_manager* fonts = font_manager::instance();
  shortcut_size_ = {text.empty() ? 0 : fonts->text_width(text, font_), fonts->line_height(font_)};
  update_layout();
}

void menu_entry::update_layout() {
  if (layout_lock_) return;
  layout_lock_ = true;
  if (auto_size_) {
    const std::int32_t text = font_manager::instance()->text_width(label_, font_);
    std::int32_t width = shortcut_text_.empty() ? text + 8 : text + shortcut_size_.x + 40;
    width = std::max(width, min_auto_width_);
    size_.x = std::min(std::max(width, min_size_.x), max_size_.x);
  }
  update_label_layout();
  if (parent_) parent_->update_layout();
  layout_lock_ = false;
}

void menu_entry::update_label_layout() {
  font_manager* fonts = font_manager::instance();
  displayed_label_ = label_;
  const std::int32_t text = fonts->text_width(displayed_label_, font_);
  const std::int32_t room = size_.x - 4;
  const std::int32_t dots = fonts->text_width(ellipsis_text, font_);
  label_size_ = {text, fonts->line_height(font_)};
  if (text >= room && room > dots && !displayed_label_.empty()) {
    // The longest shorter prefix that leaves room for the dots (at least one
    // character goes). Widths grow with the prefix, so a bisection finds it
    // in a few measurements even for a very long label.
    std::size_t low = 0, high = displayed_label_.size() - 1;
    while (low < high) {
      const std::size_t mid = (low + high + 1) / 2;
      if (fonts->text_width(displayed_label_.substr(0, mid), font_) + dots < room) low = mid;
      else high = mid - 1;
    }
    displayed_label_.resize(low);
    label_size_.x = fonts->text_width(displayed_label_, font_) + dots;
    displayed_label_ += ellipsis_text;
  } else if (!displayed_label_.empty() && room <= dots) {
    displayed_label_.clear();
    label_size_.x = 0;
  }
}

void menu_entry::draw_texts(ivec2 origin, float opacity) {
  tolvi_interface* root = tolvi_interface::instance();
  const ivec2 s = get_size();
  const float baseline = static_cast<float>(origin.y + s.y / 2 + label_size_.y / 2);
  if (!displayed_label_.empty())
    root->draw_text(text_cache_, static_cast<float>(origin.x + 4), baseline, displayed_label_, opacity, font_);
  if (!shortcut_text_.empty())
    root->draw_text(shortcut_cache_, static_cast<float>(origin.x + s.x - shortcut_size_.x - 4), baseline,
                    shortcut_text_, opacity, font_);
}

menu_entry::face_array& menu_entry::face(std::uint32_t count) {
  if (!face_buffer_) {
    face_buffer_ = std::make_unique<face_array>(true);
    face_buffer_->init(count, GL_STREAM_DRAW);
  }
  return *face_buffer_;
}

namespace {

void put_quad(gl::gl_vertex_c4f_v2f* v, float x0, float y0, float x1, float y1, const rgba& c) {
  const auto r = static_cast<float>(c.r), g = static_cast<float>(c.g), b = static_cast<float>(c.b),
             a = static_cast<float>(c.a);
  v[0] = {r, g, b, a, x0, y0};
  v[1] = {r, g, b, a, x0, y1};
  v[2] = {r, g, b, a, x1, y0};
  v[3] = {r, g, b, a, x1, y1};
}

}  // namespace

// --- menu_button ---------------------------------------------------------------------

menu_button::menu_button(const std::string& label, std::int32_t id)
    : menu_entry(label, id, true, default_item_width) {}

menu_button::menu_button(const menu_button& other) : menu_entry(other), highlighted_(other.highlighted_) {}

void menu_button::send_command(std::int32_t caller_id, const std::string& caller_string_id) {
  event e = make_event(event_kind::activated);
  e.caller_id = caller_id;
  e.i_value = caller_id;
  e.caller_string_id = caller_string_id;
  e.s_value = caller_string_id;
  raise_event(std::move(e));
}

void menu_button::on_draw(ivec2 origin, float opacity) {
  gl::debug_group_scope group(0, "menu_button::on_draw()");
  tolvi_interface* root = tolvi_interface::instance();
  const ivec2 s = get_size();
  const auto x0 = static_cast<float>(origin.x), y0 = static_cast<float>(origin.y);
  const float x1 = x0 + static_cast<float>(s.x), y1 = y0 + static_cast<float>(s.y);
  rgba fill = auto_colour_ ? get_menu_entry_colour(this) : first_colour_;
  fill.a *= opacity;
  // A pressed button shows a brighter highlight than a hovered one.
  const std::int32_t action = root->get_pointer_state();
  const bool button_down = action == 0 || action == 3 || action == 4;
  const rgba light{1.0, 1.0, 1.0, (button_down ? 0.5 : 0.25) * opacity};
  face_array& f = face(8);
  if (gl::gl_vertex_c4f_v2f* v = f.map_buffer()) {
    put_quad(v, x0, y0, x1, y1, fill);
    put_quad(v + 4, x0, y0, x1, y1, light);
  }
  f.unmap_buffer();
  root->set_draw_color({1, 1, 1, 1}, colour_mode::pure_colour, 1.0, 1.0, false);
  f.draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
  if (highlighted_) f.draw_arrays(GL_TRIANGLE_STRIP, 4, 4);
  draw_texts(origin, opacity);
}

std::ostream& menu_button::write_xml(std::ostream& os) const {
  state_format::stream_guard keep(os);
  os << "<menu_button>\n<menu_button_item> ";
  item::write_xml(os);
  os << " </menu_button_item> </menu_button>\n";
  return os;
}

void menu_button::read_xml(std::istream& is) {
  const xml_utils::stream_position start = xml_utils::remember_position(is);
  std::string token;
  is >> token;
  if (token != "<menu_button>") {
    if (!is.fail()) xml_utils::restore_position(is, start);
    return;
  }
  state_format::reader r(is, ULRA_DETAIL_STRINGIZE(__FILE__));
  while (r.next(token) && token != "</menu_button>") {
    if (token == "<menu_button_item>") {
      item::read_xml(is);
      if (is.good()) r.expect("</menu_button_item>", __LINE__);
    }
  }
  r.finish(token, "</menu_button>", __LINE__);
  update_layout();
}

}  // namespace ulra::tolvi
