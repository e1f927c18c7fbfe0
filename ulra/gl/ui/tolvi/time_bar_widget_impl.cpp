#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <istream>
#include <limits>
#include <ostream>
#include <string>

#include "ulra/assert.h"
#include "ulra/gl/gl_tools.h"
#include "ulra/gl/ui/tolvi/container.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"
#include "ulra/gl/ui/tolvi/state_format.h"
#include "ulra/gl/ui/tolvi/time_bar_widget.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/timing_tags.h"
#include "ulra/xml_utils.h"

namespace ulra::tolvi {

namespace {

// How far left of the parent's view the first drawn tick may lie, so a
// label cut by the left edge still shows its right half.
constexpr double leading_margin = 100.0;

// The rounding unit of a timecode field.
std::int64_t rounding_unit(std::int64_t n) {
  if (n < 2) return 1;
  if (n < 10) return 2;
  if (n < 30) return 5;
  return 15;
}

std::int64_t saturate_frames(double frames) {
  constexpr double limit = 9.0e18;
  if (!(frames > -limit)) return frames != frames ? 0 : -static_cast<std::int64_t>(limit);
  if (frames >= limit) return static_cast<std::int64_t>(limit);
  return static_cast<std::int64_t>(frames);
}

// A time of n frames at the default rate.
timing::time at_frames(std::int64_t frames) {
  timing::time t;
  t.from_frames(frames);
  return t;
}

bool sane_division_interval(std::int32_t v) { return v >= 1 && v <= state_format::max_pixels; }
bool sane_min_division_interval(std::int32_t v) { return v >= 0 && v <= state_format::max_pixels; }

}  // namespace

time_bar_widget::time_bar_widget(std::int32_t id) : item("", id) {
  size_ = {120, 30};
  auto_size_ = false;
}

time_bar_widget::~time_bar_widget() = default;

void time_bar_widget::set_division_interval(std::int32_t pixels) {
  if (!ULRA_ASSERT(sane_division_interval(pixels))) return;
  division_interval_ = pixels;
}

void time_bar_widget::set_min_division_interval(std::int32_t pixels) {
  if (!ULRA_ASSERT(sane_min_division_interval(pixels))) return;
  min_division_interval_ = pixels;
}

std::int64_t time_bar_widget::max_frames() const { return max_time_frame_.to_frames(); }

time_bar_widget::division time_bar_widget::compute_division(std::int32_t width) const {
  const std::int64_t total = max_frames();
  if (total <= 0 || width <= 0) return {};
  const double w = width, f = static_cast<double>(total);
  // The time one division should cover, rounded down to a round timecode.
  const timing::time raw = at_frames(saturate_frames(division_interval_ / w * f));
  const std::int64_t hours = raw.hours(), minutes = raw.minutes_part(), seconds = raw.seconds_part(),
                     frames = raw.frames_part();
  timing::time step;
  if (hours >= 1) {
    step = timing::time(hours, 0, 0, 0);
  } else if (minutes >= 1) {
    step = timing::time(0, minutes - minutes % rounding_unit(minutes), 0, 0);
  } else if (seconds >= 1) {
    step = timing::time(0, 0, seconds - seconds % rounding_unit(seconds), 0);
  } else {
    step = timing::time(0, 0, 0, frames - frames % rounding_unit(frames));
  }
  division d;
  d.frames = std::max<std::int64_t>(4, step.to_frames());
  d.pixels = w * static_cast<double>(d.frames) / f;
  if (d.pixels < min_division_interval_) {
    d.frames = d.frames > std::numeric_limits<std::int64_t>::max() / 2 ? d.frames : d.frames * 2;
    d.pixels = std::max(1.0, d.pixels * 2.0);
  }
  return d;
}

std::vector<time_bar_widget::tick> time_bar_widget::visible_ticks() const {
  std::vector<tick> ticks;
  const division d = compute_division(size_.x);
  if (d.frames <= 0 || !(d.pixels > 0.0)) return ticks;
  // The bar's place in its parent: negative while the parent is scrolled.
  const double x = static_cast<double>(position_.x) + offset_.x;
  const double view = parent_ ? parent_->get_width() : x + size_.x;
  const double first = std::max(0.0, std::floor((-x - leading_margin) / d.pixels));
  double frame = first * static_cast<double>(d.frames);
  double offset = first * d.pixels;
  while (view > x + offset - division_interval_ && static_cast<std::int32_t>(ticks.size()) < max_labels_per_frame) {
    const std::int64_t n = saturate_frames(frame);
    ticks.push_back({offset, n, at_frames(n).to_timecode_string()});
    frame += static_cast<double>(d.frames);
    offset += d.pixels;
  }
  return ticks;
}

double time_bar_widget::offset_of(const timing::time& t) const {
  const std::int64_t total = max_frames();
  if (total <= 0) return 0.0;
  return static_cast<double>(t.to_frames()) / static_cast<double>(total) * size_.x;
}

void time_bar_widget::advance_reference_fade() {
  reference_time_alpha_ = std::clamp(reference_time_alpha_ + (show_reference_time_ ? 0.1f : -0.1f), 0.0f, 1.0f);
  // Ten steps of 0.1 in float do not land on 0 or 1 exactly.
  if (reference_time_alpha_ < 1e-4f) reference_time_alpha_ = 0.0f;
  if (reference_time_alpha_ > 1.0f - 1e-4f) reference_time_alpha_ = 1.0f;
}

// --- pointer and events --------------------------------------------------------

void time_bar_widget::raise_time_event(bool final) {
  event e = make_event(event_kind::value_changed);
  e.d_value = static_cast<double>(current_time_.to_frames());
  e.need_remote_update = final;
  raise_event(std::move(e));
}

bool time_bar_widget::on_mouse(mouse_event& e) {
  const std::int64_t total = std::max<std::int64_t>(0, max_frames());
  const double w = std::max(1, size_.x);
  if (e.is(pointer_code::press)) {
    press_frame_ = current_time_.to_frames();
    pressed_ = true;
    return true;
  }
  if (e.is(pointer_code::drag)) {
    if (!pressed_) return false;
    const double moved = static_cast<double>(e.mouse_position.x - e.press_position.x) / w * static_cast<double>(total);
    const double f = static_cast<double>(press_frame_) + std::trunc(moved);
    current_time_ = at_frames(saturate_frames(std::clamp(f, 0.0, static_cast<double>(total))));
    raise_time_event(false);
    return true;
  }
  if (e.is(pointer_code::release)) {
    raise_time_event(true);
    pressed_ = false;
    return true;
  }
  if (e.is(pointer_code::double_click)) {
    const double f = static_cast<double>(total) * e.local_position.x / w;
    current_time_ = at_frames(saturate_frames(std::clamp(f, 0.0, static_cast<double>(total))));
    press_frame_ = current_time_.to_frames();
    raise_time_event(true);
    pressed_ = true;
    return true;
  }
  return false;
}

void time_bar_widget::apply_event(const event& e) {
  if (e.id != id_ || e.kind() != event_kind::value_changed) return;
  if (!ULRA_ASSERT_MSG(std::isfinite(e.d_value), "time bar event frame must be finite")) return;
  current_time_ = at_frames(saturate_frames(e.d_value));
}

// --- drawing -------------------------------------------------------------------

namespace {

void push_rect(std::vector<gl::gl_vertex_c4f_v2f>& out, double x, double y, double w, double h, const rgba& c) {
  const float r = static_cast<float>(c.r), g = static_cast<float>(c.g), b = static_cast<float>(c.b),
              a = static_cast<float>(c.a);
  const float x0 = static_cast<float>(x), y0 = static_cast<float>(y), x1 = static_cast<float>(x + w),
              y1 = static_cast<float>(y + h);
  out.push_back({r, g, b, a, x0, y0});
  out.push_back({r, g, b, a, x1, y0});
  out.push_back({r, g, b, a, x0, y1});
  out.push_back({r, g, b, a, x1, y0});
  out.push_back({r, g, b, a, x1, y1});
  out.push_back({r, g, b, a, x0, y1});
}

void push_triangle(std::vector<gl::gl_vertex_c4f_v2f>& out, const double (&p)[6], const rgba& c) {
  for (int i = 0; i < 3; ++i)
    out.push_back({static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b), static_cast<float>(c.a),
                   static_cast<float>(p[2 * i]), static_cast<float>(p[2 * i + 1])});
}

}  // namespace

void time_bar_widget::on_draw(ivec2 origin, float opacity) {
  gl::debug_group_scope group(0, "time_bar_widget::on_draw()");
  tolvi_interface* root = tolvi_interface::instance();
  if (!vertices_) vertices_ = std::make_unique<gl::gl_vertex_array<gl::gl_vertex_c4f_v2f>>(false);
  // Uploads and draws the pending triangles in their own colours.
  auto flush = [&] {
    if (batch_.empty()) return;
    const auto count = static_cast<std::uint32_t>(batch_.size());
    if (count > vertex_capacity_) {
      vertices_->init(count, GL_STREAM_DRAW);
      vertex_capacity_ = count;
    }
    if (gl::gl_vertex_c4f_v2f* v = vertices_->map_buffer()) std::copy(batch_.begin(), batch_.end(), v);
    vertices_->unmap_buffer();
    root->set_draw_color({1, 1, 1, 1}, colour_mode::pure_colour, 1.0, 1.0, false);
    vertices_->draw_arrays(GL_TRIANGLES, 0, count);
    batch_.clear();
  };

  const double x0 = origin.x, y0 = origin.y, w = size_.x, h = size_.y, bottom = y0 + h;
  const double o = opacity;
  push_rect(batch_, x0, y0, w, h, {0, 0, 0, o});
  const std::vector<tick> ticks = visible_ticks();
  const double spacing = compute_division(size_.x).pixels;
  const rgba white{1, 1, 1, o};
  for (const tick& t : ticks) {
    const double x = x0 + std::trunc(t.offset);
    push_rect(batch_, x, bottom - h / 3.0, 1, h / 3.0, white);
    push_rect(batch_, x + spacing / 4.0, bottom - h / 8.0, 1, h / 8.0, white);
    push_rect(batch_, x + spacing / 2.0, bottom - h / 4.0, 1, h / 4.0, white);
    push_rect(batch_, x + spacing * 3.0 / 4.0, bottom - h / 8.0, 1, h / 8.0, white);
  }
  flush();

  const rgba text_colour = root->get_ui_text_colour();
  font_manager* fonts = font_manager::instance();
  if (label_caches_.size() > ticks.size()) label_caches_.resize(ticks.size());
  while (label_caches_.size() < ticks.size()) label_caches_.push_back(std::make_unique<text_cache>());
  root->set_ui_text_colour(1, 1, 1, 1);
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    const double x = x0 + std::trunc(ticks[i].offset);
    const double text_width = fonts->text_width(ticks[i].text, font_);
    root->draw_text(*label_caches_[i], static_cast<float>(x - text_width / 2.0),
                    static_cast<float>(bottom - h / 3.0 - 4.0), ticks[i].text, opacity, font_);
  }

  const bool ranged = max_frames() > 0;
  if (show_playhead_ && ranged) {
    const double p = x0 + offset_of(current_time_);
    const double corners[6] = {p, bottom, p + h / 4.0, bottom - h / 3.0, p - h / 4.0, bottom - h / 3.0};
    rgba c = playhead_colour_;
    c.a = 0.8 * o;
    push_triangle(batch_, corners, c);
  }

  advance_reference_fade();
  if (reference_time_alpha_ > 0.0f && ranged) {
    const std::string text = reference_time_.to_timecode_string();
    const double text_width = fonts->text_width(text, font_);
    const double r = x0 + offset_of(reference_time_);
    const double a = o * reference_time_alpha_;
    push_rect(batch_, r - 0.8 * text_width, y0, 1.6 * text_width, 0.666 * h, {0, 0, 0, 0.8 * a});
    push_rect(batch_, r, bottom - h / 8.0, 1, h / 8.0, {1, 0, 0, a});
    flush();
    root->set_ui_text_colour(1, 0, 0, 1);
    root->draw_text(reference_cache_, static_cast<float>(r - text_width / 2.0), static_cast<float>(y0 + h / 2.0 + 3.0),
                    text, static_cast<float>(a), font_);
  }
  flush();
  root->set_ui_text_colour(text_colour.r, text_colour.g, text_colour.b, text_colour.a);
}

// --- state in the tag format ---------------------------------------------------

std::ostream& time_bar_widget::write_xml(std::ostream& os) const {
  state_format::stream_guard keep(os);
  os << "<time_bar_widget>\n<time_bar_item> ";
  item::write_xml(os);
  os << " </time_bar_item> ";
  auto time_element = [&](const char* open, const char* close, const timing::time& t) {
    os << open << ' ';
    timing::write_tag(os, t);
    os << ' ' << close << ' ';
  };
  time_element("<current_time>", "</current_time>", current_time_);
  time_element("<reference_time>", "</reference_time>", reference_time_);
  time_element("<max_time_frame>", "</max_time_frame>", max_time_frame_);
  state_format::write_int(os, "division_interval", division_interval_);
  state_format::write_int(os, "min_division_interval", min_division_interval_);
  state_format::write_flag(os, "show_reference_time", show_reference_time_);
  os << "<reference_time_alpha> ";
  // The float's own shortest text (0.1, not the double 0.10000000149...).
  xml_utils::write_number(os, reference_time_alpha_);
  os << " </reference_time_alpha> ";
  os << "</time_bar_widget>\n";
  return os;
}

void time_bar_widget::read_xml(std::istream& is) {
  const xml_utils::stream_position start = xml_utils::remember_position(is);
  std::string token;
  is >> token;
  if (token != "<time_bar_widget>") {
    if (!is.fail()) xml_utils::restore_position(is, start);
    return;
  }
  state_format::reader r(is, ULRA_DETAIL_STRINGIZE(__FILE__));
  auto time_value = [&](timing::time& target, const char* close, std::uint32_t at) {
    timing::time read = target;
    if (!r.check(timing::read_tag(is, read), "<time> element", at)) {
      is.setstate(std::ios_base::failbit);
      return;
    }
    if (r.check(std::isfinite(read.microseconds()), "time finite", at)) target = read;
    if (is.good()) r.expect(close, at);
  };
  auto pixels = [&](std::int32_t& target, const char* tag, const char* close, std::int32_t low, std::uint32_t at) {
    std::int32_t v = target;
    if (r.read(v, tag, low, state_format::max_pixels, at)) target = v;
    if (is.good()) r.expect(close, at);
  };
  while (r.next(token) && token != "</time_bar_widget>") {
    if (token == "<time_bar_item>") {
      item::read_xml(is);
      if (is.good()) r.expect("</time_bar_item>", __LINE__);
    } else if (token == "<current_time>") {
      time_value(current_time_, "</current_time>", __LINE__);
    } else if (token == "<reference_time>") {
      time_value(reference_time_, "</reference_time>", __LINE__);
    } else if (token == "<max_time_frame>") {
      time_value(max_time_frame_, "</max_time_frame>", __LINE__);
    } else if (token == "<division_interval>") {
      pixels(division_interval_, "<division_interval>", "</division_interval>", 1, __LINE__);
    } else if (token == "<min_division_interval>") {
      pixels(min_division_interval_, "<min_division_interval>", "</min_division_interval>", 0, __LINE__);
    } else if (token == "<show_reference_time>") {
      if (r.read_flag(show_reference_time_, "<show_reference_time>", __LINE__))
        r.expect("</show_reference_time>", __LINE__);
    } else if (token == "<reference_time_alpha>") {
      float a = reference_time_alpha_;
      if (r.read(a, "<reference_time_alpha>", __LINE__)) {
        if (r.check(a >= 0.0f && a <= 1.0f, "<reference_time_alpha> within 0 and 1", __LINE__))
          reference_time_alpha_ = a;
        r.expect("</reference_time_alpha>", __LINE__);
      }
    }
  }
  r.finish(token, "</time_bar_widget>", __LINE__);
}

}  // namespace ulra::tolvi
