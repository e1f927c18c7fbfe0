#include <algorithm>
#include <cmath>
#include <istream>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "ulra/assert.h"
#include "ulra/gl/ui/tolvi/color_picker.h"
#include "ulra/gl/ui/tolvi/container.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"
#include "ulra/gl/ui/tolvi/state_format.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/gl/ui/tolvi/widget.h"
#include "ulra/xml_utils.h"

namespace ulra::tolvi {

namespace {

constexpr double undefined_hue = -1.0 / 360.0;

double unit(double x) { return std::clamp(x, 0.0, 1.0); }

bool inside(ivec2 p, std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1) {
  return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
}

// The swatch under `p` (9 to 20), or 0. The release test measures the
// squares with a fractional side, the press test with a whole one.
std::int32_t swatch_at(ivec2 p, std::int32_t w, std::int32_t f, bool fractional_side) {
  const double k = fractional_side ? (w - 70) / 6.0 : static_cast<double>((w - 70) / 6);
  for (std::int32_t row = 0; row < 2; ++row) {
    const double top = row == 0 ? f + 3 * k + 130 : f + 4 * k + 140;
    if (p.y < top || p.y > top + k) continue;
    for (std::int32_t j = 0; j < 6; ++j) {
      const double left = 10 + j * (k + 10);
      if (p.x >= left && p.x <= left + k) return color_picker::first_swatch + row * 6 + j;
    }
  }
  return color_picker::no_region;
}

}  // namespace

color_picker::color_picker(const std::string& label, std::int32_t id) : item(label, id) {
  hsv_ = rgb_to_hsv(color_.r, color_.g, color_.b);
  set_size(140, extended_ ? 320 : 200);
}

color_picker::~color_picker() = default;

rgba color_picker::hsv_to_rgb(double h, double s, double v) {
  if (!(s >= 0.001)) return {v, v, v, 1.0};
  double degrees = h * 360.0;
  // An undefined (negative) or non-numeric hue starts from red once the
  // colour gains saturation.
  if (!(degrees >= 0.0) || std::round(degrees) >= 360.0) degrees = 0.0;
  const std::int32_t whole = static_cast<std::int32_t>(degrees) % 360;
  const std::int32_t sector = whole / 60;
  const double f = (whole % 60) / 60.0;
  const double p = v * (1.0 - s);
  const double q = v * (1.0 - f * s);
  const double t = v * (1.0 - (1.0 - f) * s);
  switch (sector) {
    case 0: return {v, t, p, 1.0};
    case 1: return {q, v, p, 1.0};
    case 2: return {p, v, t, 1.0};
    case 3: return {p, q, v, 1.0};
    case 4: return {t, p, v, 1.0};
    default: return {v, p, q, 1.0};
  }
}

hsv color_picker::rgb_to_hsv(double r, double g, double b) {
  const double high = std::max({r, g, b});
  const double low = std::min({r, g, b});
  hsv out;
  out.v = high;
  if (high <= 0.001) {
    out.h = undefined_hue;
    out.s = 0.0;
    return out;
  }
  out.s = (high - low) / high;
  if (out.s < 0.001) {
    out.h = undefined_hue;
    return out;
  }
  // The deciding channel is found on 8-bit values, so a channel a rounding
  // error below the maximum still counts as the maximum.
  const auto byte = [](double x) { return static_cast<std::int32_t>(x * 255.0 + 0.5); };
  const double delta = high - low;
  double h;
  if (byte(r) == byte(high)) h = (g - b) / delta;
  else if (byte(g) == byte(high)) h = 2.0 + (b - r) / delta;
  else h = 4.0 + (r - g) / delta;
  h *= 60.0;
  if (h < 0.0) h += 360.0;
  if (h > 360.0) h -= 360.0;
  out.h = h / 360.0;
  return out;
}

rgba color_picker::preset_color(std::int32_t index) {
  switch (index) {
    case 0: return {1.0, 0.0, 0.0, 1.0};
    case 1: return {1.0, 1.0, 0.0, 1.0};
    case 2: return {0.0, 1.0, 0.0, 1.0};
    case 3: return {0.0, 1.0, 1.0, 1.0};
    case 4: return {0.0, 0.0, 1.0, 1.0};
    case 5: return {1.0, 0.0, 1.0, 1.0};
    case 7: return {0.2, 0.2, 0.2, 1.0};
    case 8: return {0.4, 0.4, 0.4, 1.0};
    case 9: return {0.6, 0.6, 0.6, 1.0};
    case 10: return {0.8, 0.8, 0.8, 1.0};
    case 11: return {1.0, 1.0, 1.0, 1.0};
    default: return {0.0, 0.0, 0.0, 1.0};
  }
}

void color_picker::set_color(double r, double g, double b, double a) {
  // A non-numeric channel would reach the caller, the linked button and the
  // saved files; the colour held stays instead.
  if (!ULRA_ASSERT(!std::isnan(r) && !std::isnan(g) && !std::isnan(b) && !std::isnan(a))) return;
  color_ = {unit(r), unit(g), unit(b), a};
  hsv_ = rgb_to_hsv(color_.r, color_.g, color_.b);
}

void color_picker::set_hsv(const hsv& value) {
  hsv_ = value;
  const rgba c = hsv_to_rgb(hsv_.h, hsv_.s, hsv_.v);
  color_.r = c.r;
  color_.g = c.g;
  color_.b = c.b;
}

void color_picker::set_caller(std::int32_t id, const std::string& string_id) {
  caller_id_ = id;
  caller_string_id_ = string_id;
}

void color_picker::set_linked_button(std::int32_t id, const std::string& string_id) {
  linked_button_id_ = id;
  linked_button_string_id_ = string_id;
}

void color_picker::send_color(bool final) {
  event e = make_event(event_kind::value_changed);
  e.type = get_type();
  e.id = caller_id_;
  e.string_id = caller_string_id_;
  e.a_data = color_.r;
  e.b_data = color_.g;
  e.c_data = color_.b;
  e.b_value = final;
  raise_event(std::move(e));
}

std::int32_t color_picker::region_at(ivec2 p) const {
  const std::int32_t w = size_.x;
  const std::int32_t e = (w - 20) / 2;
  const std::int32_t f = 2 * e;
  const std::int32_t g = w / 2;
  if (inside(p, 10, 10 + 2 * e, 40, 40 + 2 * e)) return wheel_region;
  if (inside(p, g - 8, g + 8, f + 62, f + 70)) return switch_region;
  if (!extended_) return no_region;
  static constexpr std::int32_t rows[3] = {70, 100, 130};
  for (std::int32_t i = 0; i < 3; ++i) {
    if (inside(p, 10, g - 10, f + rows[i], f + rows[i] + 13)) return red_bar + i;
  }
  for (std::int32_t i = 0; i < 3; ++i) {
    if (inside(p, g + 10, 2 * g - 10, f + rows[i], f + rows[i] + 13)) return hue_bar + i;
  }
  return swatch_at(p, w, f, false);
}

bool color_picker::on_mouse(mouse_event& m) {
  const ivec2 p = m.local_position;
  const std::int32_t w = size_.x;
  const std::int32_t e = (w - 20) / 2;
  const bool release = m.is(pointer_code::release);
  if (m.is(pointer_code::press)) {
    pressed_region_ = region_at(p);
  } else if (release) {
    if (pressed_region_ == switch_region && region_at(p) == switch_region) {
      extended_ = !extended_;
      set_size(140, extended_ ? 360 : 200);
      if (get_parent()) get_parent()->update_layout();
    } else if (pressed_region_ >= first_swatch && pressed_region_ <= last_swatch && extended_ &&
               swatch_at(p, w, 2 * e, true) == pressed_region_) {
      const rgba c = preset_color(pressed_region_ - first_swatch);
      color_ = c;
      hsv_ = rgb_to_hsv(c.r, c.g, c.b);
    }
  }
  // A release ends the gesture, but the part it grabbed still takes the
  // release position below.
  const std::int32_t grabbed = pressed_region_;
  if (release) pressed_region_ = no_region;
  if (grabbed == wheel_region && e > 0) {
    const double dx = p.x - e - 10.0, dy = p.y - e - 40.0;
    const double d = std::sqrt(dx * dx + dy * dy);
    double angle;
    if (dx == 0.0) angle = dy < 0.0 ? std::numbers::pi : 0.0;
    else angle = std::atan(dy / dx) + std::numbers::pi / 2.0 + (dx > 0.0 ? std::numbers::pi : 0.0);
    set_hsv({angle / (2.0 * std::numbers::pi), d <= e ? d / e : 1.0, hsv_.v});
  } else if (grabbed >= red_bar && grabbed <= blue_bar) {
    const double u = w * 0.5 - 20.0;
    if (u > 0.0) {
      const double value = unit((p.x - 10.0) / u);
      rgba c = color_;
      (grabbed == red_bar ? c.r : grabbed == green_bar ? c.g : c.b) = value;
      color_ = c;
      hsv_ = rgb_to_hsv(c.r, c.g, c.b);
    }
  } else if (grabbed >= hue_bar && grabbed <= value_bar) {
    const double u = w * 0.5 - 20.0;
    if (u > 0.0) {
      const double value = unit((p.x - 30.0 - u) / u);
      hsv next = hsv_;
      (grabbed == hue_bar ? next.h : grabbed == saturation_bar ? next.s : next.v) = value;
      set_hsv(next);
    }
  }
  if (caller_id_ != invalid_id) send_color(release);
  paint_linked_button();
  return true;
}

void color_picker::paint_linked_button() {
  if (linked_button_id_ == invalid_id) return;
  item* button = tolvi_interface::instance()->get_item_by_name(linked_button_id_, linked_button_string_id_,
                                                               static_cast<std::int32_t>(item_type::button));
  if (button) button->set_colours(color_, color_);
}

// --- state in the tag format ---------------------------------------------------

std::ostream& color_picker::write_xml(std::ostream& os) const {
  state_format::stream_guard keep(os);
  os << "<color_picker>\n<color_picker_item> ";
  item::write_xml(os);
  os << " </color_picker_item> ";
  state_format::write_int(os, "c_id", caller_id_);
  os << "<c_sid>\n" << caller_string_id_ << "\n</c_sid>\n";
  state_format::write_int(os, "lb_id", linked_button_id_);
  os << "<lb_sid>\n" << linked_button_string_id_ << "\n</lb_sid>\n";
  state_format::write_flag(os, "is_extended", extended_);
  os << "</color_picker>\n";
  return os;
}

void color_picker::read_xml(std::istream& is) {
  const xml_utils::stream_position start = xml_utils::remember_position(is);
  std::string token;
  is >> token;
  if (token != "<color_picker>") {
    if (!is.fail()) xml_utils::restore_position(is, start);
    return;
  }
  state_format::reader r(is, ULRA_DETAIL_STRINGIZE(__FILE__));
  while (r.next(token) && token != "</color_picker>") {
    if (token == "<color_picker_item>") {
      item::read_xml(is);
      if (is.good()) r.expect("</color_picker_item>", __LINE__);
    } else if (token == "<c_id>") {
      if (r.read(caller_id_, "<c_id>", __LINE__)) r.expect("</c_id>", __LINE__);
    } else if (token == "<lb_id>") {
      if (r.read(linked_button_id_, "<lb_id>", __LINE__)) r.expect("</lb_id>", __LINE__);
    } else if (token == "<c_sid>") {
      r.read_text(caller_string_id_, "</c_sid>", __LINE__);
    } else if (token == "<lb_sid>") {
      r.read_text(linked_button_string_id_, "</lb_sid>", __LINE__);
    } else if (token == "<color>") {
      // Only earlier files carry the colour; it is no longer written.
      double c[4] = {1.0, 1.0, 1.0, 1.0};
      bool read = true;
      for (double& channel : c) read = read && r.read(channel, "<color>", __LINE__);
      if (!read) {
        set_color(1.0, 1.0, 1.0, 1.0);
        continue;
      }
      r.expect("</color>", __LINE__);
      // A damaged colour falls back to opaque white rather than carrying a
      // non-number into events and drawing.
      const bool finite = std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2]) && std::isfinite(c[3]);
      if (r.check(finite, "color channels are finite", __LINE__)) set_color(c[0], c[1], c[2], c[3]);
      else set_color(1.0, 1.0, 1.0, 1.0);
    }
  }
  r.finish(token, "</color_picker>", __LINE__);
}

}  // namespace ulra::tolvi

namespace ulra::tolvi {

// --- the root's one picker -----------------------------------------------------

color_picker* tolvi_interface::get_colour_picker() const {
  if (!colour_picker_container_) return nullptr;
  const std::vector<container*>& tops = get_top_containers();
  if (std::find(tops.begin(), tops.end(), colour_picker_container_) == tops.end()) return nullptr;
  const std::vector<item*> children = colour_picker_container_->get_items();
  if (std::find(children.begin(), children.end(), colour_picker_) == children.end()) return nullptr;
  return colour_picker_;
}

void tolvi_interface::show_colour_picker(const std::string& title, const rgba& colour, std::int32_t caller_id,
                                         const std::string& caller_string_id, std::int32_t button_id,
                                         const std::string& button_string_id) {
  if (!get_colour_picker()) {
    auto* holder = new widget("Color Picker", invalid_id, false, true, false, ivec2{50, 50});
    auto* picker = new color_picker("", invalid_id);
    holder->add_item(picker);
    add_container(holder);
    colour_picker_container_ = holder;
    colour_picker_ = picker;
  }
  if (!ULRA_ASSERT(get_colour_picker() != nullptr)) return;
  colour_picker_container_->set_visible(true);
  set_foreground_container(colour_picker_container_);
  colour_picker_container_->set_label(title);
  colour_picker_->set_caller(caller_id, caller_string_id);
  colour_picker_->set_linked_button(button_id, button_string_id);
  colour_picker_->set_color(colour.r, colour.g, colour.b, colour.a);
}

}  // namespace ulra::tolvi
