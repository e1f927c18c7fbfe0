#include <GL/glew.h>

#include <sstream>

#include "ulra/assert.h"
#include "ulra/gl/texture.h"
#include "ulra/gl/ui/tolvi/list_item.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"
#include "ulra/gl/ui/tolvi/state_format.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/xml_utils.h"

namespace ulra::tolvi {

namespace {

constexpr rgba white{1.0, 1.0, 1.0, 1.0};
constexpr std::int32_t check_skin_type = 113;

}  // namespace

list_item::list_item(const std::string& text, std::int32_t custom_id)
    : toggle(text, invalid_id, false), custom_id_(custom_id) {
  label_alignment_ = {1, 0};
  action_on_mouse_down_ = true;
  forward_mouse_to_parent_ = true;
  set_skin_type(123);
}

void list_item::set_label(const std::string& text) {
  item::set_label(text);
  if (label_as_tooltip_) set_tooltip(text);
}

event list_item::row_event(event_kind kind) const {
  event e = make_event(kind);
  e.id = row_index_;
  e.caller_id = custom_id_;
  e.caller_string_id = str_id_;
  return e;
}

void list_item::notify_state_changed() {
  event e = row_event(event_kind::value_changed);
  e.b_value = state_;
  raise_event(std::move(e));
}

void list_item::notify_text_changed() {
  event e = row_event(event_kind::text_validated);
  e.s_value = label_;
  e.s_data = previous_label_;
  raise_event(std::move(e));
}

void list_item::notify_side_button() { raise_event(row_event(event_kind::activated)); }

rgba list_item::row_colour() const {
  if (state_) return {0.5372, 0.2313, 0.2313, 1.0};
  const double grey = row_index_ % 2 != 0 ? 0.1764 : 0.1176;
  return {grey, grey, grey, 1.0};
}

bool list_item::on_mouse(mouse_event& e) {
  if (!e.is_left()) return false;
  const ivec2 p = e.local_position;
  const bool on_side = has_side_button_ && on_side_button(p);
  const auto clear = [this] { side_button_pressed_ = side_button_armed_ = pressed_ = false; };
  if (e.is(pointer_code::press)) {
    clear();
    if (on_side) side_button_pressed_ = side_button_armed_ = true;
    // The list selects the row on the press it sees next.
    return false;
  }
  if (e.is(pointer_code::double_click)) {
    clear();
    if (on_side) {
      side_button_pressed_ = side_button_armed_ = true;
      return true;
    }
    if (editable_) start_label_edit();
    return true;
  }
  if (e.is(pointer_code::release)) {
    if (side_button_armed_ && side_button_pressed_) notify_side_button();
    clear();
    return true;
  }
  if (e.is(pointer_code::drag)) {
    if (side_button_armed_) side_button_pressed_ = on_side;
    return true;
  }
  if (e.is(pointer_code::hover) && has_side_button_) side_button_hovered_ = on_side;
  return false;
}

// --- state in the tag format -------------------------------------------------------------

std::ostream& list_item::write_xml(std::ostream& os) const {
  state_format::stream_guard keep(os);
  os << "<list_item>\n<list_item_toggle>\n";
  toggle::write_xml(os);
  os << "\n</list_item_toggle>\n<custom_id>\n" << custom_id_ << "\n</custom_id>\n</list_item>\n";
  return os;
}

void list_item::read_xml(std::istream& is) {
  const xml_utils::stream_position start = xml_utils::remember_position(is);
  std::string token;
  is >> token;
  if (token != "<list_item>") {
    if (!is.fail()) xml_utils::restore_position(is, start);
    return;
  }
  state_format::reader r(is, ULRA_DETAIL_STRINGIZE(__FILE__));
  bool nested_failed = false;
  while (r.next(token) && token != "</list_item>") {
    if (token == "<list_item_toggle>") {
      const std::uint64_t before = state_format::reports_made();
      toggle::read_xml(is);
      if (is.fail()) {
        nested_failed = state_format::reports_made() != before;
        break;
      }
      r.expect("</list_item_toggle>", __LINE__);
    } else if (token == "<custom_id>") {
      if (r.read(custom_id_, "<custom_id>", __LINE__)) r.expect("</custom_id>", __LINE__);
    }
  }
  if (!nested_failed) r.finish(token, "</list_item>", __LINE__);
}

// --- drawing -----------------------------------------------------------------------------

bool list_item::build_custom_geometry(ivec2 origin, float opacity) {
  float inset = 0.0f;
  if (skin_type_ == 123) inset = 1.0f;
  else if (skin_type_ != 46 && skin_type_ != 57) return false;
  gl::gl_vertex_c4f_v2f* v = vertex_array_->map_buffer();
  if (v) {
    const ivec2 s = get_size();
    const auto x0 = static_cast<float>(origin.x), y0 = static_cast<float>(origin.y);
    const float x1 = x0 + static_cast<float>(s.x), y1 = y0 + static_cast<float>(s.y);
    rgba fill = auto_colour_ ? row_colour() : state_ ? second_colour_ : first_colour_;
    fill.a *= opacity;
    put_quad(v, 0, 0, x0 + inset, y0 + inset, x1 - inset, y1 - inset, fill, fill);
    const bool pressed_focus = pressed_ && has_focus_;
    if (hovered_ || drop_hover_ || pressed_focus) {
      const double a = drop_hover_ ? 0.6 : (hovered_ ? 0.25 : 0.0) + (pressed_focus ? 0.25 : 0.0);
      const rgba h{1.0, 1.0, 1.0, a * opacity};
      put_quad(v, 4, 1, x0, y0, x1, y1, h, h);
    }
  }
  vertex_array_->unmap_buffer();
  return true;
}

bool list_item::draw_custom_background(ivec2 origin, float opacity) {
  tolvi_interface* root = tolvi_interface::instance();
  const bool pressed_focus = pressed_ && has_focus_;
  if (skin_type_ == 123 || skin_type_ == 46 || skin_type_ == 57) {
    if (auto_colour_) root->set_draw_color(row_colour(), colour_mode::pure_colour, opacity, 1.0, false);
    else root->set_draw_color(state_ ? second_colour_ : first_colour_, colour_mode::colour, opacity, 1.0, false);
    draw_run_list(0);
    if (hovered_ || pressed_focus || (skin_type_ == 57 && drop_hover_)) {
      root->set_draw_color(white, colour_mode::pure_colour, opacity, 1.0, false);
      draw_run_list(1);
    }
    return true;
  }
  if (skin_type_ != check_skin_type) return false;
  gl::texture* picture =
      root->get_skin().get_texture(check_skin_type, state_ ? skin_state::selected : skin_state::free).second;
  if (!picture) return true;
  const ivec2 s = get_size();
  const program_kind previous = root->get_bound_program_kind();
  root->bind_texture_program(picture);
  if (auto_colour_) {
    if (state_) {
      root->draw_scaled_color(colour_mode::blend_keep_white, opacity, 1.0, false);
      glColor4d(1.0, 1.0, 1.0, opacity);
    } else {
      root->draw_scaled_color(colour_mode::ignore_colour, opacity, 1.0, false);
    }
  } else {
    root->set_draw_color(pressed_ ? second_colour_ : first_colour_, colour_mode::blend_keep_white, opacity, opacity,
                         false);
  }
  picture->draw(static_cast<float>(origin.x), static_cast<float>(origin.y), static_cast<float>(s.y),
                static_cast<float>(s.y));
  root->bind_program(previous);
  return true;
}

}  // namespace ulra::tolvi
