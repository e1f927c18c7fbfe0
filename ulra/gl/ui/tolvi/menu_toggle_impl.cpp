#include <GL/glew.h>

#include <algorithm>
#include <istream>
#include <ostream>
#include <string>

#include "ulra/assert.h"
#include "ulra/gl/gl_tools.h"
#include "ulra/gl/ui/tolvi/menu_toggle.h"
#include "ulra/gl/ui/tolvi/state_format.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/xml_utils.h"

namespace ulra::tolvi {

namespace {

// The skin picture of a header's arrow.
constexpr std::int32_t arrow_skin = 74;

void put_quad(gl::gl_vertex_c4f_v2f* v, float x0, float y0, float x1, float y1, const rgba& c) {
  const auto r = static_cast<float>(c.r), g = static_cast<float>(c.g), b = static_cast<float>(c.b),
             a = static_cast<float>(c.a);
  v[0] = {r, g, b, a, x0, y0};
  v[1] = {r, g, b, a, x0, y1};
  v[2] = {r, g, b, a, x1, y0};
  v[3] = {r, g, b, a, x1, y1};
}

rgba scaled(const rgba& c, double f, double alpha) { return {c.r * f, c.g * f, c.b * f, alpha}; }

bool pointer_button_down() {
  const std::int32_t action = tolvi_interface::instance()->get_pointer_state();
  return action == 0 || action == 3 || action == 4;
}

}  // namespace

// --- menu_toggle ---------------------------------------------------------------------

menu_toggle::menu_toggle(const std::string& label, std::int32_t id, bool checked)
    : menu_entry(label, id, id != invalid_id, 0), checked_(checked) {}

void menu_toggle::send_state(std::int32_t caller_id, const std::string& caller_string_id) {
  event e = make_event(event_kind::value_changed);
  e.value_type = static_cast<std::int32_t>(value_kind::flag);
  e.b_value = checked_;
  e.caller_id = caller_id;
  e.i_value = caller_id;
  e.caller_string_id = caller_string_id;
  e.s_value = caller_string_id;
  raise_event(std::move(e));
}

void menu_toggle::on_draw(ivec2 origin, float opacity) {
  gl::debug_group_scope group(0, "menu_toggle::on_draw()");
  tolvi_interface* root = tolvi_interface::instance();
  const ivec2 s = get_size();
  const auto x0 = static_cast<float>(origin.x), y0 = static_cast<float>(origin.y);
  const float x1 = x0 + static_cast<float>(s.x), y1 = y0 + static_cast<float>(s.y);
  container* top = container::get_topmost_container(this);
  const rgba frame_base = top ? top->get_frame_colour() : root->ui_colour(0);
  const rgba frame = checked_ ? rgba{frame_base.r, frame_base.g, frame_base.b, frame_base.a * opacity}
                              : rgba{0.1, 0.1, 0.1, opacity};
  const rgba highlight = root->ui_colour(0);
  rgba inner = checked_ ? scaled(highlight, 0.4, highlight.a) : get_menu_entry_colour(this);
  inner.a *= opacity;
  const rgba light{1.0, 1.0, 1.0, (pointer_button_down() ? 0.5 : 0.25) * opacity};
  face_array& f = face(12);
  if (gl::gl_vertex_c4f_v2f* v = f.map_buffer()) {
    put_quad(v, x0, y0, x1, y1, frame);
    put_quad(v + 4, x0 + 1, y0 + 1, x1 - 1, y1 - 1, inner);
    put_quad(v + 8, x0 + 1, y0 + 1, x1 - 1, y1 - 1, light);
  }
  f.unmap_buffer();
  root->set_draw_color({1, 1, 1, 1}, colour_mode::pure_colour, 1.0, 1.0, false);
  f.draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
  f.draw_arrays(GL_TRIANGLE_STRIP, 4, 4);
  if (hovered_) f.draw_arrays(GL_TRIANGLE_STRIP, 8, 4);
  draw_texts(origin, opacity);
}

std::ostream& menu_toggle::write_xml(std::ostream& os) const {
  state_format::stream_guard keep(os);
  os << "<menu_toggle>\n<menu_toggle_item> ";
  item::write_xml(os);
  os << " </menu_toggle_item> ";
  state_format::write_flag(os, "checked", checked_);
  os << "</menu_toggle>\n";
  return os;
}

void menu_toggle::read_xml(std::istream& is) {
  const xml_utils::stream_position start = xml_utils::remember_position(is);
  std::string token;
  is >> token;
  if (token != "<menu_toggle>") {
    if (!is.fail()) xml_utils::restore_position(is, start);
    return;
  }
  state_format::reader r(is, ULRA_DETAIL_STRINGIZE(__FILE__));
  while (r.next(token) && token != "</menu_toggle>") {
    if (token == "<menu_toggle_item>") {
      item::read_xml(is);
      if (is.good()) r.expect("</menu_toggle_item>", __LINE__);
    } else if (token == "<checked>") {
      if (r.read_flag(checked_, "<checked>", __LINE__)) r.expect("</checked>", __LINE__);
    }
  }
  r.finish(token, "</menu_toggle>", __LINE__);
  update_layout();
}

// --- sub_menu_toggle -------------------------------------------------------------------

sub_menu_toggle::sub_menu_toggle(const std::string& label, std::int32_t sub_menu_index)
    : menu_toggle(label, invalid_id, false), sub_menu_index_(sub_menu_index) {}

void sub_menu_toggle::send_open_state() {
  event e = make_event(event_kind::value_changed);
  e.id = sub_menu_index_;
  e.value_type = static_cast<std::int32_t>(value_kind::flag);
  e.b_value = checked_;
  raise_event(std::move(e));
}

void sub_menu_toggle::on_draw(ivec2 origin, float opacity) {
  gl::debug_group_scope group(0, "sub_menu_toggle::on_draw()");
  tolvi_interface* root = tolvi_interface::instance();
  const ivec2 s = get_size();
  const auto x0 = static_cast<float>(origin.x), y0 = static_cast<float>(origin.y);
  const float x1 = x0 + static_cast<float>(s.x), y1 = y0 + static_cast<float>(s.y);
  if (checked_ || hovered_) {
    const rgba highlight = root->ui_colour(0);
    face_array& f = face(8);
    if (gl::gl_vertex_c4f_v2f* v = f.map_buffer()) {
      put_quad(v, x0, y0, x1, y1, {highlight.r, highlight.g, highlight.b, highlight.a * opacity});
      put_quad(v + 4, x0 + 1, y0 + 1, x1 - 1, y1 - 1, {1.0, 1.0, 1.0, 0.25 * opacity});
    }
    f.unmap_buffer();
    root->set_draw_color({1, 1, 1, 1}, colour_mode::pure_colour, 1.0, 1.0, false);
    if (checked_) f.draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
    if (hovered_) f.draw_arrays(GL_TRIANGLE_STRIP, 4, 4);
  }
  ivec2 arrow{0, 0};
  if (const gl::texture* t = root->get_skin().get_texture(arrow_skin, skin_state::free).second)
    arrow = {static_cast<std::int32_t>(t->width()), static_cast<std::int32_t>(t->height())};
  if (!displayed_label_.empty()) {
    const float x = static_cast<float>(origin.x) + static_cast<float>(s.x - arrow.x + 5) / 2.0f -
                    static_cast<float>(label_size_.x) / 2.0f;
    const float baseline = static_cast<float>(origin.y) + static_cast<float>(label_size_.y + s.y) / 2.0f;
    root->draw_text(text_cache_, x, baseline, displayed_label_, opacity, font_);
  }
  if (arrow.x > 0 && arrow.y > 0) {
    if (arrow_.get_skin_type_value() != arrow_skin) arrow_.set_skin_type(arrow_skin);
    if (arrow_.get_size() != arrow) arrow_.set_size(arrow);
    arrow_.draw({origin.x + s.x - arrow.x - 5, origin.y + s.y / 2 - arrow.y / 2}, opacity);
  }
}

}  // namespace ulra::tolvi
