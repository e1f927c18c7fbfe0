#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <istream>
#include <ostream>
#include <string>

#include "ulra/assert.h"
#include "ulra/gl/gl_tools.h"
#include "ulra/gl/ui/tolvi/button.h"
#include "ulra/gl/ui/tolvi/message_box.h"
#include "ulra/gl/ui/tolvi/state_format.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/xml_utils.h"

namespace ulra::tolvi {

namespace {

constexpr std::int32_t textured_skin = 1;
constexpr std::int32_t framed_skin = 15;
constexpr std::int32_t flat_skin = 46;
constexpr std::int32_t picture_skin = -1;
constexpr float cap_pixels = 10.0f;
// The answers of the confirmation box: Enter and Escape.
constexpr std::int32_t confirm_key = 13;
constexpr std::int32_t cancel_key = 27;

using vertex = gl::gl_vertex_t2f_v2f;

// The face colour: the toolkit's colours with <aco>, the item's own without.
rgba highlight() { return tolvi_interface::instance()->ui_colour(0); }

void draw_strip(gl::gl_vertex_array<vertex>& v, std::uint32_t first, std::uint32_t count) {
  v.draw_arrays(GL_TRIANGLE_STRIP, first, count);
}

// A skin picture drawn over a rectangle with the program its texture needs,
// putting back the program kind found.
void draw_picture(gl::texture* picture, const rgba& colour, colour_mode mode, float opacity, double brightness,
                  float x, float y, float w, float h) {
  tolvi_interface* root = tolvi_interface::instance();
  const program_kind previous = root->get_bound_program_kind();
  root->bind_texture_program(picture);
  root->set_draw_color(colour, mode, opacity, brightness, false);
  picture->draw(x, y, w, h);
  root->bind_program(previous);
}

}  // namespace

button::button(const std::string& label, std::int32_t id) : item(label, id) { skin_type_ = textured_skin; }

button::button(const button& other)
    : item(other),
      action_on_mouse_down_(other.action_on_mouse_down_),
      send_event_on_button_hold_(other.send_event_on_button_hold_),
      highlighted_(other.highlighted_),
      last_pointer_position_(other.last_pointer_position_),
      icon_(other.icon_) {
  if (other.vertices_) vertices_ = std::make_unique<gl::gl_vertex_array<vertex>>(*other.vertices_);
}

button::~button() = default;

void button::set_skin_type(std::int32_t type) {
  if (type == textured_skin || type == framed_skin || type == flat_skin) {
    show_label_ = true;
  } else {
    show_label_ = false;
    if (type != picture_skin) {
      const gl::texture* t = tolvi_interface::instance()->get_skin().get_texture(type, skin_state::free).second;
      if (t && t->width() > 0 && t->height() > 0) set_size(t->width(), t->height());
    }
  }
  skin_type_ = type;
}

void button::set_icon(const gl::texture_rectangle& picture, bool resize) {
  skin_type_ = picture_skin;
  show_label_ = false;
  icon_ = picture;
  if (resize && picture.width() > 0 && picture.height() > 0) set_size(picture.width(), picture.height());
}

event button::click_event() const { return make_event(event_kind::activated); }

void button::activate() { confirm_and_raise(click_event()); }

void button::confirm_and_raise(event e) {
  if (!confirmation_) {
    raise_event(std::move(e));
    return;
  }
  ask_confirmation(std::move(e));
}

void button::ask_confirmation(event e) {
  // The box raises the event as its own: the button's name and string id go
  // in now, so the confirmed click carries what a direct one would.
  if (e.event_name.empty()) e.event_name = label_;
  if (e.string_id.empty()) e.string_id = str_id_;
  auto* box = new message_box("Confirmation Box", confirmation_message_, invalid_id, last_pointer_position_, true,
                              {"OK", 1, std::move(e), confirm_key}, {"Cancel", 0, event{}, cancel_key});
  tolvi_interface::instance()->show_message_box(box, false);
}

bool button::on_mouse(mouse_event& e) {
  last_pointer_position_ = e.mouse_position;
  if (!e.is_left()) return false;
  const ivec2 p = e.local_position;
  const ivec2 s = get_size();
  const bool inside = p.x >= 0 && p.x <= s.x && p.y >= 0 && p.y <= s.y;
  if (e.is(pointer_code::press) || e.is(pointer_code::double_click)) {
    pressed_ = true;
    if (action_on_mouse_down_) activate();
    return true;
  }
  if (e.is(pointer_code::release)) {
    const bool was_pressed = pressed_;
    pressed_ = false;
    if (!action_on_mouse_down_ && was_pressed && inside) activate();
    return true;
  }
  if (e.is(pointer_code::drag)) {
    pressed_ = inside;
    return true;
  }
  return false;
}

void button::init_draw(ivec2, float) {
  vertices_ = std::make_unique<gl::gl_vertex_array<vertex>>(false);
  vertices_->init(8, GL_STREAM_DRAW);
}

void button::refresh(ivec2 origin, float opacity) {
  item::refresh(origin, opacity);
  build_geometry(origin);
}

void button::build_geometry(ivec2 origin) {
  if (!vertices_) return;
  const float x = static_cast<float>(origin.x), y = static_cast<float>(origin.y);
  const ivec2 s = get_size();
  const float w = static_cast<float>(s.x), h = static_cast<float>(s.y);
  vertex* v = vertices_->map_buffer();
  if (!v) {
    vertices_->unmap_buffer();
    return;
  }
  if (skin_type_ == textured_skin) {
    const gl::texture* t = tolvi_interface::instance()->get_skin().get_texture(textured_skin, skin_state::free).second;
    const bool textured = t && t->width() > 0;
    const float cap = textured ? cap_pixels / static_cast<float>(t->width()) : 0.0f;
    // Pressed faces show the picture upside down.
    const float top = textured ? (pressed_ ? 1.0f : 0.0f) : 0.0f;
    const float bottom = textured ? (pressed_ ? 0.0f : 1.0f) : 0.0f;
    const float xs[4] = {x, x + cap_pixels, x + w - cap_pixels, x + w};
    const float us[4] = {0.0f, cap, textured ? 1.0f - cap : 0.0f, textured ? 1.0f : 0.0f};
    for (int i = 0; i < 4; ++i) {
      v[2 * i] = {us[i], top, xs[i], y};
      v[2 * i + 1] = {us[i], bottom, xs[i], y + h};
    }
  } else {
    // The outer rectangle, then the inner one inset by a pixel (type 46
    // uses only the first).
    v[0] = {0, 0, x, y};
    v[1] = {0, 0, x, y + h};
    v[2] = {0, 0, x + w, y};
    v[3] = {0, 0, x + w, y + h};
    v[4] = {0, 0, x + 1, y + 1};
    v[5] = {0, 0, x + 1, y + h - 1};
    v[6] = {0, 0, x + w - 1, y + 1};
    v[7] = {0, 0, x + w - 1, y + h - 1};
  }
  vertices_->unmap_buffer();
}

void button::draw_text_face(ivec2 origin, float opacity) {
  if (!show_label_ || displayed_label_.empty()) return;
  font_manager* fonts = font_manager::instance();
  const std::int32_t text_width = fonts->text_width(displayed_label_, font_);
  const std::int32_t line = fonts->line_height(font_);
  const ivec2 s = get_size();
  std::int32_t dx = (s.x - text_width) / 2;
  if (label_alignment_.x == 1) dx = 4;
  else if (label_alignment_.x == 2) dx = s.x - text_width - 4;
  std::int32_t dy = s.y / 2 + line / 2;
  if (label_alignment_.y == 1) dy = s.y - line - 4;
  else if (label_alignment_.y == 2) dy = 4;
  tolvi_interface::instance()->draw_text(text_cache_, static_cast<float>(origin.x + dx),
                                         static_cast<float>(origin.y + dy), displayed_label_, opacity, font_);
}

void button::on_draw(ivec2 origin, float opacity) {
  gl::debug_group_scope group(0, "button::on_draw()");
  tolvi_interface* root = tolvi_interface::instance();
  const bool lit = hovered_ || highlighted_;
  const rgba reddish = tolvi_interface::get_accent_colour();
  const float x = static_cast<float>(origin.x), y = static_cast<float>(origin.y);
  const float w = static_cast<float>(get_width()), h = static_cast<float>(get_height());
  if (vertices_) {
    if (skin_type_ == textured_skin) {
      gl::texture* t = root->get_skin()
                           .get_texture(textured_skin, pressed_  ? skin_state::selected
                                                       : hovered_ ? skin_state::hover
                                                                  : skin_state::free)
                           .second;
      if (t && t->is_valid()) {
        const double e = lit ? 1.2 : 1.0;
        const rgba c = auto_colour_ ? (pressed_ ? reddish : highlight()) : (pressed_ ? second_colour_ : first_colour_);
        const program_kind previous = root->get_bound_program_kind();
        root->bind_texture_program(t);
        root->set_draw_color(c, colour_mode::blend, opacity, e, false);
        t->bind();
        draw_strip(*vertices_, 0, 8);
        t->unbind();
        root->bind_program(previous);
      }
    } else if (skin_type_ == framed_skin) {
      root->set_draw_color({0.0, 0.0, 0.0, 1.0}, colour_mode::colour, opacity, 1.0, false);
      draw_strip(*vertices_, 0, 4);
      if (auto_colour_) {
        if (pressed_) root->set_draw_color(reddish, colour_mode::colour, opacity, 1.0, false);
        else root->set_draw_color(highlight(), colour_mode::colour, opacity, lit ? 0.6 : 0.4, false);
      } else {
        root->set_draw_color(pressed_ ? second_colour_ : first_colour_, colour_mode::colour, opacity,
                             pressed_ ? 1.0 : (lit ? 0.95 : 0.9), false);
      }
      draw_strip(*vertices_, 4, 4);
    } else if (skin_type_ == flat_skin) {
      if (auto_colour_) {
        const double c = lit ? 0.6 : 0.4;
        root->set_draw_color(pressed_ ? highlight() : rgba{1.0, 1.0, 1.0, 1.0}, colour_mode::colour, opacity, c,
                             false);
      } else {
        const double c = lit ? 1.2 : 1.0;
        root->set_draw_color(pressed_ ? second_colour_ : first_colour_, colour_mode::colour, opacity, c, false);
      }
      draw_strip(*vertices_, 0, 4);
    } else if (skin_type_ == picture_skin) {
      if (icon_.is_valid()) {
        rgba back{0.0, 0.0, 0.0, 0.0};
        double b = 1.0;
        if (auto_colour_) {
          if (pressed_) back = highlight(), b = 0.48;
          else if (lit) back = highlight(), b = 0.6;
        } else {
          if (pressed_) back = second_colour_, b = 0.8;
          else if (lit) back = first_colour_;
        }
        if (back.a > 0.0) {
          root->set_draw_color(back, colour_mode::colour, opacity, b, false);
          draw_strip(*vertices_, 0, 4);
        }
        draw_picture(&icon_, {1.0, 1.0, 1.0, 1.0}, colour_mode::ignore_colour, opacity, 1.0, x, y, w, h);
      }
    } else {
      gl::texture* t =
          root->get_skin().get_texture(skin_type_, lit ? skin_state::selected : skin_state::free).second;
      if (t && t->is_valid()) {
        if (auto_colour_) {
          draw_picture(t, highlight(), pressed_ ? colour_mode::blend_keep_white : colour_mode::ignore_colour,
                       opacity, 1.0, x, y, w, h);
        } else {
          draw_picture(t, pressed_ ? second_colour_ : first_colour_, colour_mode::blend, opacity, 1.0, x, y, w, h);
        }
      }
    }
  }
  draw_text_face(origin, opacity);
  if (pressed_ && send_event_on_button_hold_) raise_event(click_event());
}

// --- state in the tag format ---------------------------------------------------

std::ostream& button::write_xml(std::ostream& os) const {
  state_format::stream_guard keep(os);
  os << "<button>\n<button_item> ";
  item::write_xml(os);
  os << " </button_item> ";
  os << "<action_on_mouse_down> " << (action_on_mouse_down_ ? 1 : 0) << " </action_on_mouse_down> ";
  os << "<send_event_on_button_hold> " << (send_event_on_button_hold_ ? 1 : 0) << " </send_event_on_button_hold> ";
  os << "</button>\n";
  return os;
}

void button::read_xml(std::istream& is) {
  const xml_utils::stream_position start = xml_utils::remember_position(is);
  std::string token;
  is >> token;
  if (token != "<button>") {
    if (!is.fail()) xml_utils::restore_position(is, start);
    // Older files stored buttons as plain items.
    if (token == "<item>") item::read_xml(is);
    return;
  }
  state_format::reader r(is, ULRA_DETAIL_STRINGIZE(__FILE__));
  auto flag = [&](bool& target, const char* tag, const char* close, std::uint32_t line) {
    if (r.read_flag(target, tag, line)) r.expect(close, line);
  };
  while (r.next(token) && token != "</button>") {
    if (token == "<button_item>") {
      item::read_xml(is);
      if (is.good()) r.expect("</button_item>", __LINE__);
    } else if (token == "<action_on_mouse_down>") {
      flag(action_on_mouse_down_, "<action_on_mouse_down>", "</action_on_mouse_down>", __LINE__);
    } else if (token == "<send_event_on_button_hold>") {
      flag(send_event_on_button_hold_, "<send_event_on_button_hold>", "</send_event_on_button_hold>", __LINE__);
    }
  }
  r.finish(token, "</button>", __LINE__);
}

// --- sub-list button -------------------------------------------------------------

event sub_list_button::click_event() const {
  event e = make_event(event_kind::activated);
  e.id = row_id_;
  e.b_value = expanded_;
  return e;
}

void sub_list_button::refresh(ivec2 origin, float opacity) { item::refresh(origin, opacity); }

void sub_list_button::on_draw(ivec2 origin, float opacity) {
  gl::debug_group_scope group(0, "sub_list_button::on_draw()");
  tolvi_interface* root = tolvi_interface::instance();
  const ivec2 s = get_size();
  const double cx = origin.x + s.x / 2.0, cy = origin.y + s.y / 2.0;
  // Collapsed the arrow points to the lower right; expanded it turns a
  // half a right angle clockwise on the screen (y down) to point down.
  const double angle = expanded_ ? M_PI / 4.0 : 0.0;
  const double ca = std::cos(angle), sa = std::sin(angle);
  auto corner = [&](double dx, double dy) {
    glVertex2d(cx + dx * ca - dy * sa, cy + dx * sa + dy * ca);
  };
  auto triangle = [&](double a) {
    const double hw = s.x / a, hh = s.y / a;
    glBegin(GL_TRIANGLES);
    corner(-hw, hh);
    corner(hw, hh);
    corner(hw, -hh);
    glEnd();
  };
  const bool lit = hovered_ || highlighted_;
  root->set_draw_color({0.0, 0.0, 0.0, 1.0}, colour_mode::colour, opacity, 1.0, false);
  triangle(4.0);
  if (auto_colour_) {
    const double b = (expanded_ ? 0.9 : 0.7) + (lit ? 0.2 : 0.0);
    root->set_draw_color(pressed_ ? highlight() : root->ui_colour(1), colour_mode::colour, opacity, b, false);
  } else {
    root->set_draw_color(pressed_ ? second_colour_ : first_colour_, colour_mode::colour, opacity, lit ? 1.2 : 1.0,
                         false);
  }
  triangle(s.x < 16 || s.y < 16 ? 4.0 : 5.0);
}

}  // namespace ulra::tolvi
