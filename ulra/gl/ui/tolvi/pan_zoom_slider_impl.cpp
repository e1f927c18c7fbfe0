#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "ulra/assert.h"
#include "ulra/gl/gfx.h"
#include "ulra/gl/gl_tools.h"
#include "ulra/gl/ui/tolvi/line.h"
#include "ulra/gl/ui/tolvi/pan_zoom_slider.h"
#include "ulra/gl/ui/tolvi/state_format.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/system/system_tools.h"
#include "ulra/xml_utils.h"

namespace ulra::tolvi {

namespace {

constexpr const char* source_file = "ulra/gl/ui/tolvi/pan_zoom_slider_impl";

// One pointer, one gesture: where the pointer was pressed (UI pixels) and
// how far the window has moved since, in range units.
struct drag_state {
  ivec2 anchor;
  double motion = 0.0;
};
drag_state& gesture() {
  static drag_state state;
  return state;
}

// The root shows a hidden pointer at every release before the item hears
// of it; hide and show only across the display counter's boundary so the
// counts never drift.
void hide_pointer() {
  system::system_tools* tools = system::system_tools::instance();
  if (tools->cursor_display_counter() >= 0) tools->hide_cursor();
}

void show_pointer() {
  system::system_tools* tools = system::system_tools::instance();
  if (tools->cursor_display_counter() < 0) tools->show_cursor();
}

// UI-area pixels to the input window's client pixels.
void warp_pointer(ivec2 ui_area_pixel) {
  const tolvi_interface* root = tolvi_interface::instance();
  const ivec2 origin = root->get_window_origin();
  system::system_tools::instance()->set_cursor_position_in_window(ui_area_pixel.x + origin.x,
                                                                  ui_area_pixel.y + origin.y,
                                                                  root->get_input_window());
}

// Positions derived from hostile values may lie far outside any window.
std::int32_t to_pixel(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<std::int32_t>(std::clamp(v, -1e9, 1e9));
}

// The class's order of the window, reported under its members' names.
bool window_ordered(double low, double high, std::uint32_t line) {
  return ::ulra::assert_handler(low < high, "low_value_ < high_value_", source_file, line, nullptr);
}

// Clamping that stays defined when a read state has its bounds crossed
// (the lower bound wins).
double limit(double v, double low, double high) { return std::max(low, std::min(v, high)); }

}  // namespace

pan_zoom_slider::pan_zoom_slider(std::int32_t id, double low, double high, double min_value, double max_value)
    : item("", id), low_value_(low), high_value_(high), min_value_(min_value), max_value_(max_value) {
  wheel_edit_ = true;
  set_size(120, 10);
}

pan_zoom_slider::~pan_zoom_slider() {
  // Destroyed in the middle of a gesture: the pointer shows again.
  if (pressed_) {
    show_pointer();
    gesture().motion = 0.0;
  }
}

void pan_zoom_slider::set_range(double low, double high) {
  low = std::max(low, min_value_);
  high = std::min(high, max_value_);
  if (!window_ordered(low, high, __LINE__)) return;
  low_value_ = low;
  high_value_ = high;
}

void pan_zoom_slider::set_low(double value) {
  const double low = std::max(value, min_value_);
  if (!window_ordered(low, high_value_, __LINE__)) return;
  low_value_ = low;
}

void pan_zoom_slider::set_high(double value) {
  const double high = std::min(value, max_value_);
  if (!window_ordered(low_value_, high, __LINE__)) return;
  high_value_ = high;
}

void pan_zoom_slider::set_knob_size(std::int32_t pixels) {
  if (!ULRA_ASSERT(pixels >= 0 && pixels <= state_format::max_pixels)) return;
  knob_size_ = pixels;
}

void pan_zoom_slider::set_marker(const pan_zoom_marker& marker) { markers_[marker.id] = marker; }

void pan_zoom_slider::set_marker_range(std::int32_t id, double start, double end) {
  const auto it = markers_.find(id);
  if (it == markers_.end()) return;
  it->second.start = start;
  it->second.end = end;
}

void pan_zoom_slider::set_marker_colour(std::int32_t id, const rgba& colour) {
  const auto it = markers_.find(id);
  if (it != markers_.end()) it->second.colour = colour;
}

const pan_zoom_marker* pan_zoom_slider::find_marker(std::int32_t id) const {
  const auto it = markers_.find(id);
  return it == markers_.end() ? nullptr : &it->second;
}

void pan_zoom_slider::move_window(double shift) {
  if (!std::isfinite(shift)) return;
  if (low_value_ + shift < min_value_)
    shift = min_value_ - low_value_;
  else if (high_value_ + shift > max_value_)
    shift = max_value_ - high_value_;
  low_value_ += shift;
  high_value_ += shift;
}

void pan_zoom_slider::scroll_to_marker(std::int32_t id, double fraction) {
  const pan_zoom_marker* marker = find_marker(id);
  if (!marker) return;
  move_window(marker->start - (low_value_ + fraction * (high_value_ - low_value_)));
}

double pan_zoom_slider::value_to_pixel(double value) const {
  if (!(max_value_ > min_value_)) return -1.0;
  const double k = knob_size_;
  return (size_.x - 2.0 * k) * (value - min_value_) / (max_value_ - min_value_) + k;
}

// --- pointer -------------------------------------------------------------------------

std::int32_t pan_zoom_slider::part_at(std::int32_t x) const {
  const std::int32_t k = knob_size_;
  const std::int32_t low = to_pixel(value_to_pixel(low_value_));
  const std::int32_t high = to_pixel(value_to_pixel(high_value_));
  if (x >= low - k + 1 && x <= low) return low_handle;
  if (x >= high && x <= high + k - 1) return high_handle;
  return (x > low && x < high) ? band : outside;
}

std::int32_t pan_zoom_slider::region_at(std::int32_t x) const {
  const std::int32_t part = part_at(x);
  return fixed_zoom_ && (part == low_handle || part == high_handle) ? band : part;
}

void pan_zoom_slider::hover_at(std::int32_t x) {
  hovered_region_ = region_at(x);
  const std::int32_t cursor =
      (hovered_region_ == low_handle || hovered_region_ == high_handle) ? west_east_cursor : arrow_cursor;
  if (cursor != cursor_) {
    cursor_ = cursor;
    system::system_tools::instance()->set_cursor(static_cast<std::uint32_t>(cursor));
  }
}

void pan_zoom_slider::on_mouse_enter() {
  hovered_ = true;
  const tolvi_interface* root = tolvi_interface::instance();
  hover_at(root->get_mouse_position().x - get_absolute_position().x);
}

void pan_zoom_slider::on_mouse_leave() {
  hovered_ = false;
  hovered_region_ = none;
  if (cursor_ != arrow_cursor) {
    cursor_ = arrow_cursor;
    system::system_tools::instance()->set_cursor(arrow_cursor);
  }
}

void pan_zoom_slider::raise_range_event(bool final_step) {
  event e = make_event(event_kind::value_changed);
  e.a_data = low_value_;
  e.b_data = high_value_;
  e.need_remote_update = final_step;
  raise_event(std::move(e));
}

void pan_zoom_slider::zoom(bool zoom_in, bool fine, std::int32_t x) {
  // The step is a share of the window's width. Scaling it by the range as
  // well would make one notch close any window over a range wider than 1.
  const double span = high_value_ - low_value_;
  double f = zoom_in ? span * 0.125 : span / 5.0;
  if (fine) f /= 10.0;
  if (zoom_in) {
    if ((high_value_ - f) - (low_value_ + f) < min_span) f = (span - min_span) / 2.0;
    low_value_ += f;
    high_value_ -= f;
  } else {
    low_value_ = limit(low_value_ - f, min_value_, max_value_);
    high_value_ = limit(high_value_ + f, min_value_, max_value_);
  }
  const double track = size_.x - 2.0 * knob_size_;
  const double target = min_value_ + (x - knob_size_) / track * (max_value_ - min_value_);
  move_window(target - (low_value_ + high_value_) / 2.0);
}

bool pan_zoom_slider::on_mouse(mouse_event& e) {
  drag_state& g = gesture();
  const std::int32_t x = e.local_position.x;
  const double track = size_.x - 2.0 * knob_size_;
  const double range = max_value_ - min_value_;

  if (e.is(pointer_code::wheel_forward) || e.is(pointer_code::wheel_backward)) {
    if (!wheel_edit_) return false;
    zoom(e.is(pointer_code::wheel_forward), e.shift_down, x);
    raise_range_event(true);
    return true;
  }

  if (e.is(pointer_code::press)) {
    // Anywhere off the handles grabs the band; with a fixed zoom a press on
    // a handle grabs nothing at all.
    const std::int32_t part = part_at(x);
    const bool on_handle = part == low_handle || part == high_handle;
    grab_low_ = !fixed_zoom_ && part == low_handle;
    grab_high_ = !fixed_zoom_ && part == high_handle;
    grab_band_ = !on_handle;
    hide_pointer();
    g.anchor = e.mouse_position;
    g.motion = 0.0;
    pressed_ = true;
    return true;
  }

  if (e.is(pointer_code::drag)) {
    if (!pressed_) return false;
    const std::int32_t d = e.mouse_position.x - e.press_position.x;
    if (d == 0) return true;
    // An empty track or range gives no usable step: nothing moves.
    if (!(range > 0.0) || !(track > 0.0)) return true;
    double step = range * d / track;
    if (e.shift_down) step /= 100.0;
    const double low = low_value_, high = high_value_;
    if (grab_low_) {
      low_value_ = limit(low_value_ + step, min_value_, high_value_ - min_span);
    } else if (grab_high_) {
      high_value_ = limit(high_value_ + step, low_value_ + min_span, max_value_);
    } else if (grab_band_) {
      move_window(step);
    }
    raise_range_event(false);
    warp_pointer(tolvi_interface::instance()->get_press_position_raw());
    // What the pointer would have travelled: the window's change, so that
    // the release puts it where the dragged part now lies.
    g.motion += grab_high_ ? high_value_ - high : low_value_ - low;
    return true;
  }

  if (e.is(pointer_code::release)) {
    if (!pressed_) return false;
    if (g.motion != 0.0) {
      const double shift = g.motion / range * track;
      const ivec2 origin = get_absolute_position();
      ivec2 target = g.anchor;
      if (std::isfinite(shift))
        target.x = std::clamp(to_pixel(target.x + std::trunc(shift)), origin.x, origin.x + size_.x);
      warp_pointer(tolvi_interface::instance()->ui_to_window(target));
    }
    grab_low_ = grab_high_ = grab_band_ = false;
    show_pointer();
    g.motion = 0.0;
    pressed_ = false;
    raise_range_event(true);
    return true;
  }

  if (e.is(pointer_code::double_click)) {
    // The nearest start in pixels; the first in id order wins a tie, and
    // one farther away than the bar is wide is never chosen.
    std::int32_t chosen = invalid_id;
    double best = size_.x;
    bool found = false;
    for (const auto& [id, marker] : markers_) {
      const double distance = std::abs(to_pixel(value_to_pixel(marker.start)) - static_cast<double>(x));
      if (distance <= best && (!found || distance < best)) {
        best = distance;
        chosen = id;
        found = true;
      }
    }
    scroll_to_marker(chosen, 0.2);
    event jumped = make_event(event_kind::marker_jumped);
    jumped.a_data = low_value_;
    jumped.b_data = high_value_;
    jumped.c_data = min_value_;
    jumped.d_data = max_value_;
    jumped.need_remote_update = true;
    raise_event(std::move(jumped));
    return true;
  }
  return false;
}

void pan_zoom_slider::apply_event(const event& e) {
  if (e.id != id_) return;
  if (e.kind() == event_kind::value_changed) {
    const double low = std::max(e.a_data, min_value_);
    const double high = std::min(e.b_data, max_value_);
    if (!window_ordered(low, high, __LINE__)) return;
    low_value_ = low;
    high_value_ = high;
  } else if (e.kind() == event_kind::marker_jumped) {
    scroll_to_marker(0, 0.2);
  }
}

// --- drawing -------------------------------------------------------------------------

void pan_zoom_slider::on_draw(ivec2 origin, float opacity) {
  gl::debug_group_scope group(0, "pan_zoom_slider::draw()");
  tolvi_interface* root = tolvi_interface::instance();
  // The root tells an item only when the pointer enters it; the parts under
  // a pointer moving inside it are looked up each frame.
  if (hovered_ && !pressed_ && zoomable_) {
    const ivec2 pointer = root->get_mouse_position();
    hovered_region_ = region_at(pointer.x - get_absolute_position().x);
  }
  gl::GFX& gfx = gl::GFX::instance();
  const double x = origin.x, y = origin.y, w = size_.x, h = size_.y;
  const double k = knob_size_;
  const double g = (hovered_ ? 0.2 : 0.0) + (pressed_ ? 0.1 : 0.0);
  const rgba white{1.0, 1.0, 1.0, 1.0};
  // The brightness scales the colour itself; handing it to the program as
  // well would apply it twice.
  auto fill = [&](const rgba& colour, double brightness, double x0, double y0, double x1, double y1) {
    const rgba scaled{colour.r * brightness, colour.g * brightness, colour.b * brightness, colour.a};
    root->set_draw_color(scaled, colour_mode::pure_colour, opacity, 1.0, false);
    gfx.fill_quad(x0, y0, x1, y1);
  };

  fill({0.0, 0.0, 0.0, 1.0}, 1.0, x, y, x + w, y + h);
  fill(white, hovered_region_ == outside ? g + 0.2 : 0.2, x + k, y + 1, x + w - k, y + h - 1);
  const double band_start = x + k + std::trunc(value_to_pixel(low_value_) - k) - 1.0;
  const double band_end = x + k + std::trunc(value_to_pixel(high_value_) - k) + 1.0;
  fill(root->ui_colour(0), hovered_region_ == band ? g + 0.3 : 0.3, band_start, y + 1, band_end, y + h - 1);
  if (k > 2) {
    fill(white, hovered_region_ == low_handle ? g + 1.0 : 1.0, band_start - (k - 1), y + 1, band_start - 1,
         y + h - 1);
    fill(white, hovered_region_ == high_handle ? g + 1.0 : 1.0, band_end + 1, y + 1, band_end + k - 1, y + h - 1);
  }
  for (const auto& [id, marker] : markers_) {
    if (!marker.shown) continue;
    const double start = x + to_pixel(value_to_pixel(marker.start));
    const double end = x + to_pixel(value_to_pixel(marker.end));
    fill(marker.colour, 1.0, start, y + 1, marker.start == marker.end ? start + 1 : end, y + h - 1);
    if (marker.start != marker.end) fill(marker.colour, 1.0, end, y + 1, end + 1, y + h - 1);
  }
}

// --- state in the tag format ------------------------------------------------------

std::ostream& pan_zoom_slider::write_xml(std::ostream& os) const {
  state_format::stream_guard guard(os);
  os << "<pan_zoom_slider>\n<pan_zoom_slider_item> ";
  item::write_xml(os);
  os << " </pan_zoom_slider_item> <low_value> ";
  state_format::write_real(os, low_value_);
  os << " </low_value> <high_value> ";
  state_format::write_real(os, high_value_);
  os << " </high_value> <min_value> ";
  state_format::write_real(os, min_value_);
  os << " </min_value> <max_value> ";
  state_format::write_real(os, max_value_);
  os << " </max_value> <knob_size> " << knob_size_ << " </knob_size> </pan_zoom_slider>\n";
  return os;
}

void pan_zoom_slider::read_xml(std::istream& is) {
  const xml_utils::stream_position start = xml_utils::remember_position(is);
  std::string token;
  xml_utils::read_token(is, token);
  if (token != "<pan_zoom_slider>") {
    xml_utils::restore_position(is, start);
    return;
  }
  state_format::reader r(is, source_file);
  auto close = [&](const char* tag, const char* expression) {
    if (!r.next(token)) token.clear();
    return r.check(token == tag, expression, __LINE__);
  };
  auto read_finite = [&](double& target, std::string_view tag) {
    double v = 0.0;
    if (!r.read(v, tag, __LINE__)) return false;
    if (r.check(std::isfinite(v), "std::isfinite(value)", __LINE__)) target = v;
    return true;
  };
  while (r.next(token) && token != "</pan_zoom_slider>") {
    bool ok = true;
    if (token == "<pan_zoom_slider_item>") {
      const std::uint64_t before = state_format::reports_made();
      item::read_xml(is);
      if (is.fail() && state_format::reports_made() != before) return;
      if (!close("</pan_zoom_slider_item>", "token == \"</pan_zoom_slider_item>\"") &&
          token == "</pan_zoom_slider>")
        break;
      continue;
    }
    if (token == "<low_value>") {
      ok = read_finite(low_value_, "<low_value>") && close("</low_value>", "token == \"</low_value>\"");
    } else if (token == "<high_value>") {
      ok = read_finite(high_value_, "<high_value>") && close("</high_value>", "token == \"</high_value>\"");
    } else if (token == "<min_value>") {
      ok = read_finite(min_value_, "<min_value>") && close("</min_value>", "token == \"</min_value>\"");
    } else if (token == "<max_value>") {
      ok = read_finite(max_value_, "<max_value>") && close("</max_value>", "token == \"</max_value>\"");
    } else if (token == "<knob_size>") {
      std::int32_t v = knob_size_;
      if (r.read(v, "<knob_size>", 0, state_format::max_pixels, __LINE__)) knob_size_ = v;
      ok = !is.fail() && close("</knob_size>", "token == \"</knob_size>\"");
    } else {
      continue;  // unknown words are skipped
    }
    if (!ok && token == "</pan_zoom_slider>") break;  // a missing inner end; the element's own is here
  }
  r.finish(token, "</pan_zoom_slider>", __LINE__);
}

}  // namespace ulra::tolvi
