#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "ulra/assert.h"
#include "ulra/gl/gl_tools.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/pop_up_widget.h"
#include "ulra/gl/ui/tolvi/slider.h"
#include "ulra/gl/ui/tolvi/slider_ltc.h"
#include "ulra/gl/ui/tolvi/state_format.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/log_stream.h"
#include "ulra/string_utils.h"
#include "ulra/xml_utils.h"

namespace ulra::tolvi {

namespace {

constexpr const char* source_file = "ulra/gl/ui/tolvi/slider_ltc_impl";
constexpr std::int32_t bar_skin = 15;
constexpr std::int32_t vertex_count = 12;
constexpr std::int32_t f2_key = 0x71;
constexpr std::int32_t key_down = 1;
// Beyond this a frame count no longer converts to a time exactly (and the
// conversion to an integer would overflow): about 9500 years at 30 fps.
constexpr double largest_frame_count = 9.0e12;

// One pointer, one gesture: the drag's anchor (the bar's left edge on the
// press row, where the pointer reappears) and whether the gesture moved.
struct drag_state {
  ivec2 anchor;
  bool moved = false;
};
drag_state& gesture() {
  static drag_state state;
  return state;
}

// The bar's fill along `span` pixels: the value's share of the range,
// the whole span at or past the last frame or for an empty range.
double fill_length(double value, double first, double last, double span) {
  span = std::max(0.0, span);
  if (!(last > first) || value >= last) return span;
  const double f = std::trunc((value - first) / (last - first) * span);
  if (std::isnan(f)) return 0.0;
  return std::clamp(f, 0.0, span);
}

}  // namespace

slider_ltc::slider_ltc(const std::string& name, std::int32_t id, double frames, double first_frame,
                       double last_frame)
    : item(name, id), value_(frames) {
  set_min(first_frame);
  set_max(last_frame);
  if (!ULRA_ASSERT_MSG(std::isfinite(value_), "slider_ltc: the frame count is not a finite number")) value_ = 0.0;
  start_value_ = value_;
  update_value_text();
  skin_type_ = bar_skin;
  size_ = {120, 20};
}

slider_ltc::slider_ltc(const slider_ltc& other)
    : item(other),
      time_(other.time_),
      value_text_(other.value_text_),
      start_value_(other.start_value_),
      value_(other.value_),
      min_value_(other.min_value_),
      max_value_(other.max_value_),
      show_value_(other.show_value_),
      editable_(other.editable_),
      allow_typed_out_of_range_(other.allow_typed_out_of_range_),
      undoable_(other.undoable_) {
  draw_initialised_ = false;
}

slider_ltc::~slider_ltc() {
  // Destroyed in the middle of a gesture: the pointer shows again.
  if (pressed_) {
    hidden_pointer::show();
    gesture().moved = false;
  }
  if (value_editor_w_) {
    tolvi_interface* root = tolvi_interface::instance();
    if (root->get_pop_up() == value_editor_w_.get()) root->set_pop_up(nullptr);
    value_editor_w_->set_owner(nullptr);
    value_editor_w_.reset();
  }
}

// A range read from a file may be reversed: its last frame then wins.
double slider_ltc::clamped(double frames) const {
  return std::clamp(frames, std::min(min_value_, max_value_), max_value_);
}

void slider_ltc::set_min(double frames) {
  if (!ULRA_ASSERT_MSG(std::isfinite(frames), "slider_ltc::set_min: the frame is not a finite number")) return;
  min_value_ = std::max(frames, 0.0);
  if (max_value_ < min_value_) max_value_ = min_value_;
}

void slider_ltc::set_max(double frames) {
  if (!ULRA_ASSERT_MSG(std::isfinite(frames), "slider_ltc::set_max: the frame is not a finite number")) return;
  max_value_ = std::max(frames, min_value_);
}

void slider_ltc::set_value(double frames, bool allow_out_of_range) {
  if (!ULRA_ASSERT_MSG(std::isfinite(frames), "slider_ltc::set_value: the frame count is not a finite number"))
    return;
  const double next = allow_out_of_range ? frames : clamped(frames);
  if (next == value_) return;
  value_ = next;
  update_value_text();
}

void slider_ltc::set_time(const timing::time& t, bool allow_out_of_range) {
  set_value(static_cast<double>(t.to_frames()), allow_out_of_range);
}

void slider_ltc::update_value_text() {
  const double whole = std::trunc(std::clamp(value_, -largest_frame_count, largest_frame_count));
  time_.from_frames(static_cast<std::int64_t>(whole));
  value_text_ = time_.to_timecode_string();
}

void slider_ltc::raise_value_event(bool first_step, bool final_step, bool with_states) {
  event e = make_event(event_kind::value_changed);
  e.value_type = static_cast<std::int32_t>(value_kind::real);
  e.d_value = value_;
  e.b_value = first_step;
  e.need_remote_update = final_step;
  if (with_states) {
    e.undo_event = std::make_unique<event>(make_event(event_kind::value_changed));
    e.undo_event->value_type = e.value_type;
    e.undo_event->d_value = start_value_;
    e.undo_event->need_remote_update = true;
    e.redo_event = std::make_unique<event>(make_event(event_kind::value_changed));
    e.redo_event->value_type = e.value_type;
    e.redo_event->d_value = value_;
    e.redo_event->need_remote_update = true;
  }
  raise_event(std::move(e));
}

bool slider_ltc::on_mouse(mouse_event& e) {
  drag_state& g = gesture();
  if (!e.is_left()) return false;

  if (e.is(pointer_code::press)) {
    hidden_pointer::hide();
    g.anchor = {get_absolute_position().x, e.mouse_position.y};
    start_value_ = value_;
    g.moved = false;
    pressed_ = true;
    update_value_text();
    return true;
  }

  if (e.is(pointer_code::double_click)) {
    hidden_pointer::show();
    if (editable_ && !edit_enable_) open_value_editor();
    g.moved = false;
    pressed_ = false;
    update_value_text();
    return true;
  }

  if (e.is(pointer_code::drag)) {
    if (!pressed_) return false;
    const double dx = e.mouse_position.x - e.press_position.x;
    if (dx == 0.0) return true;
    const double width = size_.x * (e.shift_down ? 10.0 : 1.0);
    const double next = value_ + (max_value_ - min_value_) * dx / width;
    // A zero width makes the step infinite (the bound) or, over an empty
    // range, not a number (the value stays).
    value_ = clamped(std::isnan(next) ? value_ : next);
    raise_value_event(!g.moved, false, false);
    hidden_pointer::warp(tolvi_interface::instance()->get_press_position_raw());
    g.moved = true;
    update_value_text();
    return true;
  }

  if (e.is(pointer_code::release)) {
    if (!pressed_) return false;
    if (g.moved) {
      ivec2 knob = g.anchor;
      knob.x += static_cast<std::int32_t>(fill_length(value_, min_value_, max_value_, size_.x));
      hidden_pointer::warp(tolvi_interface::instance()->ui_to_window(knob));
    }
    hidden_pointer::show();
    raise_value_event(false, true, undoable_ && value_ != start_value_);
    start_value_ = value_;
    g.moved = false;
    pressed_ = false;
    update_value_text();
    return true;
  }
  return false;
}

bool slider_ltc::on_key(std::int32_t key, std::int32_t state) {
  if (item::on_key(key, state)) return false;
  if (key != f2_key || state != key_down) return false;
  const key_modifiers_state mods = tolvi_interface::instance()->modifier_keys();
  if (mods.ctrl || mods.shift || mods.alt) return false;
  if (editable_ && !edit_enable_) open_value_editor();
  return false;
}

void slider_ltc::apply_event(const event& e) {
  if (e.id != id_ || e.kind() != event_kind::value_changed) return;
  if (!ULRA_ASSERT_MSG(std::isfinite(e.d_value), "slider_ltc::apply_event: the frame count is not a finite number"))
    return;
  if (e.d_value != value_) value_ = e.d_value;
  update_value_text();
}

// --- typed timecodes ---------------------------------------------------------------

std::function<void(event&)> slider_ltc::editor_callback() {
  return [this, alive = std::weak_ptr<int>(alive_), generation = editor_generation_](event& e) {
    if (alive.expired() || generation != editor_generation_ || !edit_enable_) return;
    on_editor_event(e);
  };
}

void slider_ltc::open_value_editor() {
  ULRA_ASSERT(edit_enable_ == false && value_editor_w_ == 0);
  if (value_editor_w_) close_value_editor();
  edit_enable_ = true;
  ++editor_generation_;

  tolvi_interface* root = tolvi_interface::instance();
  auto* editor = new label(time_.to_timecode_string(), invalid_id);
  editor->set_editable(true);
  editor->set_cursor(text_cursor);
  font_descriptor font = root->get_default_font();
  font.size = font_.size;
  editor->set_font(font);
  editor->set_auto_size(false);
  editor->set_text_mode(text_mode::timecode);
  editor->set_placement(6);
  editor->set_callback(editor_callback());
  editor->set_size(size_.x, std::max(editor->get_height(), 1));

  value_editor_w_ = std::make_unique<pop_up_widget>(this);
  value_editor_w_->set_callback(editor_callback());
  value_editor_w_->set_min_width(size_.x);
  value_editor_w_->add_item(editor);
  const ivec2 origin = get_absolute_position();
  const std::int32_t editor_height = std::max(value_editor_w_->get_min_size().y, value_editor_w_->get_height());
  value_editor_w_->set_position(origin.x, origin.y + size_.y / 2 - editor_height / 2);
  root->set_pop_up(value_editor_w_.get());
  root->set_focus(editor);
  editor->set_editing(true);
  start_value_ = value_;
}

void slider_ltc::on_editor_event(event& e) {
  if (e.kind() != event_kind::text_validated && e.kind() != event_kind::cancelled) return;
  close_value_editor();
  if (e.kind() == event_kind::cancelled) return;
  timing::time typed = time_;
  bool changed = false;
  // An empty text is no timecode: nothing changes.
  if (string_utils::to_time(e.s_value, typed)) {
    double frames = static_cast<double>(typed.to_frames());
    if (!allow_typed_out_of_range_) frames = clamped(frames);
    if (frames != value_) {
      value_ = frames;
      changed = true;
      update_value_text();
    }
  }
  if (undoable_ && value_ != start_value_)
    raise_value_event(true, true, true);
  else
    raise_value_event(changed, true, false);
  start_value_ = value_;
}

void slider_ltc::close_value_editor() {
  close_in_place_editor(*this, value_editor_w_);
  edit_enable_ = false;
}

// --- state in the tag format ------------------------------------------------------

std::ostream& slider_ltc::write_xml(std::ostream& os) const {
  state_format::stream_guard guard(os);
  os << "<slider_ltc>\n<slider_ltc_item> ";
  item::write_xml(os);
  os << " </slider_ltc_item> <value> ";
  state_format::write_real(os, value_);
  os << " </value> <min_value> ";
  state_format::write_real(os, min_value_);
  os << " </min_value> <max_value> ";
  state_format::write_real(os, max_value_);
  os << " </max_value> <show_value> " << (show_value_ ? 1 : 0) << " </show_value> ";
  os << "<editable> " << (editable_ ? 1 : 0) << " </editable> ";
  os << "</slider_ltc>\n";
  return os;
}

void slider_ltc::read_xml(std::istream& is) {
  const xml_utils::stream_position start = xml_utils::remember_position(is);
  std::string token;
  xml_utils::read_token(is, token);
  if (token != "<slider_ltc>") {
    xml_utils::restore_position(is, start);
    return;
  }
  state_format::reader r(is, source_file);
  auto read_finite = [&](double& target, std::string_view tag) {
    double v = 0.0;
    if (!r.read(v, tag, __LINE__)) return false;
    if (r.check(std::isfinite(v), "std::isfinite(value)", __LINE__)) target = v;
    return true;
  };
  auto close = [&](const char* tag, const char* expression) {
    if (!r.next(token)) token.clear();
    return r.check(token == tag, expression, __LINE__);
  };
  while (r.next(token) && token != "</slider_ltc>") {
    bool ok = true;
    if (token == "<slider_ltc_item>") {
      const std::uint64_t before = state_format::reports_made();
      item::read_xml(is);
      if (is.fail() && state_format::reports_made() != before) return;
      if (!close("</slider_ltc_item>", "token == \"</slider_ltc_item>\"") && token == "</slider_ltc>") break;
      continue;
    }
    if (token == "<value>") {
      ok = read_finite(value_, "<value>") && close("</value>", "token == \"</value>\"");
    } else if (token == "<min_value>") {
      ok = read_finite(min_value_, "<min_value>") && close("</min_value>", "token == \"</min_value>\"");
    } else if (token == "<max_value>") {
      ok = read_finite(max_value_, "<max_value>") && close("</max_value>", "token == \"</max_value>\"");
    } else if (token == "<show_value>") {
      ok = r.read_flag(show_value_, "<show_value>", __LINE__) &&
           close("</show_value>", "token == \"</show_value>\"");
    } else if (token == "<editable>") {
      ok = r.read_flag(editable_, "<editable>", __LINE__) && close("</editable>", "token == \"</editable>\"");
    } else {
      continue;  // unknown words are skipped
    }
    if (!ok && token == "</slider_ltc>") break;  // a missing inner end; the element's own is here
  }
  r.finish(token, "</slider_ltc>", __LINE__);
  start_value_ = value_;
  update_value_text();
}

// --- drawing -------------------------------------------------------------------------

void slider_ltc::init_draw(ivec2, float) {
  vertices_ = std::make_unique<gl::gl_vertex_array<gl::gl_vertex_v2f>>(false);
  vertices_->init(vertex_count, GL_STREAM_DRAW);
}

std::int32_t slider_ltc::build_geometry(double x, double y) {
  const double w = size_.x, h = size_.y;
  const double f = fill_length(value_, min_value_, max_value_, w - 2.0);
  if (!vertices_) return static_cast<std::int32_t>(f);
  gl::gl_vertex_v2f* v = vertices_->map_buffer();
  if (!v) return static_cast<std::int32_t>(f);
  auto rect = [&](std::int32_t first, double xa, double ya, double xb, double yb) {
    v[first + 0] = {static_cast<float>(xa), static_cast<float>(ya)};
    v[first + 1] = {static_cast<float>(xa), static_cast<float>(yb)};
    v[first + 2] = {static_cast<float>(xb), static_cast<float>(ya)};
    v[first + 3] = {static_cast<float>(xb), static_cast<float>(yb)};
  };
  rect(0, x, y, x + w, y + h);
  rect(4, x + 1, y + 1, x + w - 1, y + h - 1);
  rect(8, x + 1, y + 1, x + 1 + f, y + h - 1);
  vertices_->unmap_buffer();
  return static_cast<std::int32_t>(f);
}

void slider_ltc::on_draw(ivec2 origin, float opacity) {
  gl::debug_group_scope group(0, "slider_ltc::on_draw()");
  if (!vertices_) init_draw(origin, opacity);
  tolvi_interface* root = tolvi_interface::instance();
  const double x = origin.x, y = origin.y;
  build_geometry(x, y);
  auto strip = [&](std::int32_t first, const rgba& colour, double brightness) {
    root->set_draw_color(colour, colour_mode::pure_colour, opacity, brightness, false);
    vertices_->draw_arrays(GL_TRIANGLE_STRIP, static_cast<std::uint32_t>(first), 4);
  };
  const double b = (hovered_ ? 0.45 : 0.35) + (pressed_ ? 0.1 : 0.0);
  strip(0, {0.0, 0.0, 0.0, 1.0}, 1.0);
  strip(4, {1.0, 1.0, 1.0, 1.0}, b);
  root->draw_scaled_color(colour_mode::pure_colour, opacity, b + 0.2, false);
  vertices_->draw_arrays(GL_TRIANGLE_STRIP, 8, 4);

  // The open editor shows the text being typed in the bar's place.
  if (edit_enable_ || value_text_.empty()) return;
  font_manager* fonts = font_manager::instance();
  const double tx = x + std::floor(size_.x / 2.0 - fonts->text_width(value_text_, font_) / 2.0);
  const double ty = y + std::floor(size_.y / 2.0 + fonts->line_height(font_) / 2.0);
  const rgba saved = root->get_ui_text_colour();
  if (!default_text_colour_) root->set_ui_text_colour(text_colour_.r, text_colour_.g, text_colour_.b, text_colour_.a);
  root->draw_text(text_cache_, static_cast<float>(tx), static_cast<float>(ty), value_text_, opacity, font_);
  root->set_ui_text_colour(saved.r, saved.g, saved.b, saved.a);
}

}  // namespace ulra::tolvi
