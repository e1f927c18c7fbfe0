#include <GL/glew.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "ulra/assert.h"
#include "ulra/gl/gl_tools.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/pop_up_widget.h"
#include "ulra/gl/ui/tolvi/slider.h"
#include "ulra/gl/ui/tolvi/slider_2d.h"
#include "ulra/gl/ui/tolvi/state_format.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/log_stream.h"
#include "ulra/system/system_tools.h"
#include "ulra/xml_utils.h"

namespace ulra::tolvi {

namespace {

constexpr const char* source_file = "ulra/gl/ui/tolvi/slider_2d_impl";
constexpr std::int32_t pad_skin = 15;
constexpr std::int32_t vertex_count = 24;
constexpr std::int32_t f2_key = 0x71;
constexpr std::int32_t key_down = 1;

bool& gesture_moved() {
  static bool moved = false;
  return moved;
}

// A bound pair in either order; a value that is not a number stays.
double clamp_to(double v, double low, double high) { return std::clamp(v, std::min(low, high), high); }

// Where v lies in [low, high] as a share 0..1; an empty range gives 0.
double share_of(double v, double low, double high) {
  if (!(high > low)) return 0.0;
  const double f = (clamp_to(v, low, high) - low) / (high - low);
  return std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 0.0;
}

void write_number(std::ostream& os, double v, std::int32_t decimals) {
  if (!std::isfinite(v)) v = 0.0;
  if (decimals >= 0) os << std::fixed << std::setprecision(decimals);
  os << v;
}

// A typed coordinate: an optional sign and a finite number, nothing else.
bool parse_number(std::string_view text, double& out) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

std::int32_t to_pixel(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<std::int32_t>(std::floor(std::clamp(v, -1e9, 1e9)));
}

}  // namespace

slider_2d::slider_2d(const std::string& name, std::int32_t id, point_2d value, point_2d min_value,
                     point_2d max_value)
    : item(name, id), value_(value), default_value_(value), min_value_(min_value), max_value_(max_value) {
  update_value_text();
  skin_type_ = pad_skin;
  set_size(120, 40);
}

slider_2d::slider_2d(const slider_2d& other)
    : item(other),
      caption_text_(other.caption_text_),
      value_text_(other.value_text_),
      spare_text_(other.spare_text_),
      start_value_(other.start_value_),
      value_(other.value_),
      default_value_(other.default_value_),
      min_value_(other.min_value_),
      max_value_(other.max_value_),
      mouse_precision_(other.mouse_precision_),
      slider_size_(other.slider_size_),
      slider_precision_(other.slider_precision_),
      slider_edit_precision_(other.slider_edit_precision_),
      show_value_(other.show_value_),
      invert_y_(other.invert_y_),
      invert_x_(other.invert_x_),
      editable_(other.editable_),
      allow_typed_out_of_range_(other.allow_typed_out_of_range_),
      undoable_(other.undoable_) {
  draw_initialised_ = false;
}

slider_2d::~slider_2d() {
  // Destroyed in the middle of a gesture: the pointer shows again.
  if (pressed_) {
    hidden_pointer::show();
    gesture_moved() = false;
  }
  if (value_editor_w_) {
    tolvi_interface* root = tolvi_interface::instance();
    if (root->get_pop_up() == value_editor_w_.get()) root->set_pop_up(nullptr);
    value_editor_w_->set_owner(nullptr);
    value_editor_w_.reset();
  }
}

void slider_2d::set_label(const std::string& text) {
  if (text == label_) return;
  item::set_label(text);
  update_value_text();
}

point_2d slider_2d::clamped(point_2d p) const {
  return {clamp_to(p.x, min_value_.x, max_value_.x), clamp_to(p.y, min_value_.y, max_value_.y)};
}

void slider_2d::set_value(point_2d value, bool allow_out_of_range) {
  if (!ULRA_ASSERT_MSG(std::isfinite(value.x) && std::isfinite(value.y),
                       "slider_2d::set_value: a coordinate is not a finite number"))
    return;
  value_ = allow_out_of_range ? value : clamped(value);
  update_value_text();
}

void slider_2d::set_precision(std::int32_t decimals) {
  slider_precision_ = std::clamp(decimals, 0, maximum_precision);
  update_value_text();
}

void slider_2d::update_value_text() {
  caption_text_ = displayed_label_.empty() ? std::string() : displayed_label_ + ": ";
  std::ostringstream text;
  write_number(text, value_.x, slider_precision_);
  text << ' ';
  write_number(text, value_.y, slider_precision_);
  value_text_ = text.str();
}

void slider_2d::raise_value_event(bool first_step, bool final_step, bool with_states) {
  auto fill = [this](event& e, point_2d p) {
    e.value_type = static_cast<std::int32_t>(value_kind::real);
    e.a_data = p.x;
    e.b_data = p.y;
  };
  event e = make_event(event_kind::value_changed);
  fill(e, value_);
  e.b_value = first_step;
  e.need_remote_update = final_step;
  if (with_states) {
    e.undo_event = std::make_unique<event>(make_event(event_kind::value_changed));
    fill(*e.undo_event, start_value_);
    e.undo_event->need_remote_update = true;
    e.redo_event = std::make_unique<event>(make_event(event_kind::value_changed));
    fill(*e.redo_event, value_);
    e.redo_event->need_remote_update = true;
  }
  raise_event(std::move(e));
}

bool slider_2d::on_mouse(mouse_event& e) {
  bool& moved = gesture_moved();
  if (!e.is_left()) return false;

  if (e.is(pointer_code::press)) {
    hidden_pointer::hide();
    if (e.ctrl_down && e.alt_down) {
      value_ = default_value_;
      update_value_text();
      raise_value_event(true, false, false);
    }
    start_value_ = value_;
    moved = false;
    pressed_ = true;
    update_value_text();
    return true;
  }

  if (e.is(pointer_code::double_click)) {
    hidden_pointer::show();
    if (editable_ && !edit_enable_) open_value_editor();
    moved = false;
    pressed_ = false;
    update_value_text();
    return true;
  }

  if (e.is(pointer_code::drag)) {
    if (!pressed_) return false;
    double dx = e.mouse_position.x - e.press_position.x;
    double dy = e.press_position.y - e.mouse_position.y;  // upwards is positive
    if (invert_x_) dx = -dx;
    if (invert_y_) dy = -dy;
    if (dx == 0.0 && dy == 0.0) return true;
    double mx = (max_value_.x - min_value_.x) / size_.x * dx;
    double my = (max_value_.y - min_value_.y) / size_.y * dy;
    if (e.shift_down) {
      mx *= 0.1;
      my *= 0.1;
    }
    if (e.ctrl_down) {
      // Along the diagonal by the larger step, keeping its sign, cut so
      // that neither axis passes its bound.
      double m = std::fabs(mx) >= std::fabs(my) ? mx : my;
      if (value_.x + m > max_value_.x) m = max_value_.x - value_.x;
      if (value_.x + m < min_value_.x) m = min_value_.x - value_.x;
      if (value_.y + m > max_value_.y) m = max_value_.y - value_.y;
      if (value_.y + m < min_value_.y) m = min_value_.y - value_.y;
      mx = my = m;
    }
    // A zero size makes a step infinite (the bound) or not a number (kept).
    const point_2d next{value_.x + mx, value_.y + my};
    value_ = clamped({std::isnan(next.x) ? value_.x : next.x, std::isnan(next.y) ? value_.y : next.y});
    raise_value_event(!moved, false, false);
    hidden_pointer::warp(tolvi_interface::instance()->get_press_position_raw());
    moved = true;
    update_value_text();
    return true;
  }

  if (e.is(pointer_code::release)) {
    if (!pressed_) return false;
    hidden_pointer::show();
    raise_value_event(false, true, undoable_ && !(value_ == start_value_));
    start_value_ = value_;
    moved = false;
    pressed_ = false;
    update_value_text();
    return true;
  }
  return false;
}

bool slider_2d::on_key(std::int32_t key, std::int32_t state) {
  if (item::on_key(key, state)) return false;
  if (key != f2_key || state != key_down) return false;
  const key_modifiers_state mods = tolvi_interface::instance()->modifier_keys();
  if (mods.ctrl || mods.shift || mods.alt) return false;
  if (editable_ && !edit_enable_) open_value_editor();
  return false;
}

void slider_2d::apply_event(const event& e) {
  if (e.id != id_ || e.kind() != event_kind::value_changed) return;
  if (!ULRA_ASSERT_MSG(std::isfinite(e.a_data) && std::isfinite(e.b_data),
                       "slider_2d::apply_event: a coordinate is not a finite number"))
    return;
  value_ = {e.a_data, e.b_data};
  update_value_text();
}

std::string slider_2d::get_tooltip_text() const {
  std::ostringstream text;
  text << std::setprecision(8) << label_ << "\nvalue : " << value_.x << ' ' << value_.y << "\nmin : " << min_value_.x
       << ' ' << min_value_.y << "\nmax : " << max_value_.x << ' ' << max_value_.y;
  if (!tooltip_.empty()) text << '\n' << tooltip_;
  return text.str();
}

// --- typed points ------------------------------------------------------------------

std::function<void(event&)> slider_2d::editor_callback() {
  return [this, alive = std::weak_ptr<int>(alive_), generation = editor_generation_](event& e) {
    if (alive.expired() || generation != editor_generation_ || !edit_enable_) return;
    on_editor_event(e);
  };
}

void slider_2d::open_value_editor() {
  ULRA_ASSERT(edit_enable_ == false && value_editor_w_ == 0);
  if (value_editor_w_) close_value_editor();
  edit_enable_ = true;
  ++editor_generation_;
  std::ostringstream text;
  const std::int32_t decimals = std::min(slider_edit_precision_, maximum_precision);
  write_number(text, value_.x, decimals);
  text << ' ';
  write_number(text, value_.y, decimals);

  tolvi_interface* root = tolvi_interface::instance();
  auto* editor = new label(text.str(), invalid_id);
  editor->set_editable(true);
  editor->set_cursor(text_cursor);
  editor->set_font(root->get_default_font());
  // Sized once to the first text, then fixed while typing.
  editor->set_auto_size(true);
  editor->set_auto_size(false);
  editor->set_text_mode(text_mode::decimal_pair);
  editor->set_placement(6);
  editor->set_callback(editor_callback());

  value_editor_w_ = std::make_unique<pop_up_widget>(this);
  value_editor_w_->set_callback(editor_callback());
  value_editor_w_->add_item(editor);
  const ivec2 origin = get_absolute_position();
  const ivec2 editor_size = editor->get_size();
  value_editor_w_->set_position(origin.x + std::max(0, (size_.x - editor_size.x) / 2),
                                origin.y + size_.y / 2 + size_.y / 5 - editor_size.y / 2);
  root->set_pop_up(value_editor_w_.get());
  root->set_focus(editor);
  editor->set_editing(true);
  start_value_ = value_;
}

void slider_2d::on_editor_event(event& e) {
  if (e.kind() == event_kind::cancelled) {
    close_value_editor();
    return;
  }
  if (e.kind() != event_kind::text_validated) return;
  const std::string& text = e.s_value;
  const std::size_t blank = text.find(' ');
  const std::string_view whole(text);
  const std::string_view x_text = blank == std::string::npos ? whole : whole.substr(0, blank);
  const std::string_view y_text = blank == std::string::npos ? whole : whole.substr(blank + 1);
  point_2d typed;
  if (!parse_number(x_text, typed.x) || !parse_number(y_text, typed.y)) {
    log_warning << "slider_2d \"" << label_ << "\": the typed point \"" << text
                << "\" is not one or two finite numbers; the point is kept";
    close_value_editor();
    return;
  }
  const point_2d before = value_;
  value_ = allow_typed_out_of_range_ ? typed : clamped(typed);
  update_value_text();
  close_value_editor();
  const bool changed = !(value_ == before);
  if (undoable_ && !(value_ == start_value_))
    raise_value_event(true, true, true);
  else
    raise_value_event(changed, true, false);
  start_value_ = value_;
}

void slider_2d::close_value_editor() {
  close_in_place_editor(*this, value_editor_w_);
  edit_enable_ = false;
}

// --- state in the tag format ------------------------------------------------------

std::ostream& slider_2d::write_xml(std::ostream& os) const {
  state_format::stream_guard guard(os);
  auto pair = [&os](point_2d p) {
    state_format::write_real(os, std::isfinite(p.x) ? p.x : 0.0);
    os << ' ';
    state_format::write_real(os, std::isfinite(p.y) ? p.y : 0.0);
  };
  os << "<slider_2d>\n<slider_2d_item> ";
  item::write_xml(os);
  os << " </slider_2d_item> <value> ";
  pair(value_);
  os << " </value> <min_value> ";
  pair(min_value_);
  os << " </min_value> <max_value> ";
  pair(max_value_);
  os << " </max_value> <mouse_precision> ";
  state_format::write_real(os, mouse_precision_);
  os << " </mouse_precision> <slider_size> " << slider_size_ << " </slider_size> ";
  os << "<slider_precision> " << slider_precision_ << " </slider_precision> ";
  os << "<slider_edit_precision> " << slider_edit_precision_ << " </slider_edit_precision> ";
  os << "<show_value> " << (show_value_ ? 1 : 0) << " </show_value> ";
  os << "<editable> " << (editable_ ? 1 : 0) << " </editable> ";
  os << "</slider_2d>\n";
  return os;
}

void slider_2d::read_xml(std::istream& is) {
  const xml_utils::stream_position start = xml_utils::remember_position(is);
  std::string token;
  xml_utils::read_token(is, token);
  if (token != "<slider_2d>") {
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
  // Both coordinates or neither.
  auto read_pair = [&](point_2d& target, std::string_view tag) {
    point_2d p;
    if (!r.read(p.x, tag, __LINE__) || !r.read(p.y, tag, __LINE__)) return false;
    if (r.check(std::isfinite(p.x) && std::isfinite(p.y), "std::isfinite(value)", __LINE__)) target = p;
    return true;
  };
  auto read_int = [&](std::int32_t& target, std::string_view tag, std::int32_t low, std::int32_t high,
                      const char* expression) {
    std::int32_t v = 0;
    if (!r.read(v, tag, __LINE__)) return false;
    if (r.check(v >= low && v <= high, expression, __LINE__)) target = v;
    return true;
  };
  auto close = [&](const char* tag, const char* expression) {
    if (!r.next(token)) token.clear();
    return r.check(token == tag, expression, __LINE__);
  };
  while (r.next(token) && token != "</slider_2d>") {
    bool ok = true;
    if (token == "<slider_2d_item>") {
      const std::uint64_t before = state_format::reports_made();
      item::read_xml(is);
      if (is.fail() && state_format::reports_made() != before) return;
      if (!close("</slider_2d_item>", "token == \"</slider_2d_item>\"") && token == "</slider_2d>") break;
      continue;
    }
    if (token == "<value>") {
      ok = read_pair(value_, "<value>") && close("</value>", "token == \"</value>\"");
    } else if (token == "<min_value>") {
      ok = read_pair(min_value_, "<min_value>") && close("</min_value>", "token == \"</min_value>\"");
    } else if (token == "<max_value>") {
      ok = read_pair(max_value_, "<max_value>") && close("</max_value>", "token == \"</max_value>\"");
    } else if (token == "<mouse_precision>") {
      ok = read_finite(mouse_precision_, "<mouse_precision>") &&
           close("</mouse_precision>", "token == \"</mouse_precision>\"");
    } else if (token == "<slider_size>") {
      ok = read_int(slider_size_, "<slider_size>", 0, 1 << 20, "slider size within 0 to 2^20") &&
           close("</slider_size>", "token == \"</slider_size>\"");
    } else if (token == "<slider_precision>") {
      ok = read_int(slider_precision_, "<slider_precision>", 0, maximum_precision, "precision within 0 to 17") &&
           close("</slider_precision>", "token == \"</slider_precision>\"");
    } else if (token == "<slider_edit_precision>") {
      ok = read_int(slider_edit_precision_, "<slider_edit_precision>", -1, maximum_precision,
                    "precision within -1 to 17") &&
           close("</slider_edit_precision>", "token == \"</slider_edit_precision>\"");
    } else if (token == "<show_value>") {
      ok = r.read_flag(show_value_, "<show_value>", __LINE__) &&
           close("</show_value>", "token == \"</show_value>\"");
    } else if (token == "<editable>") {
      ok = r.read_flag(editable_, "<editable>", __LINE__) && close("</editable>", "token == \"</editable>\"");
    } else {
      continue;  // unknown words are skipped
    }
    if (!ok && token == "</slider_2d>") break;  // a missing inner end; the element's own is here
  }
  r.finish(token, "</slider_2d>", __LINE__);
  start_value_ = value_;
  update_value_text();
}

// --- drawing -------------------------------------------------------------------------

void slider_2d::init_draw(ivec2, float) {
  vertices_ = std::make_unique<gl::gl_vertex_array<gl::gl_vertex_v2f>>(false);
  vertices_->init(vertex_count, GL_STREAM_DRAW);
}

ivec2 slider_2d::build_geometry(double x0, double y0) {
  const double w = size_.x, h = size_.y;
  const double fx = share_of(value_.x, min_value_.x, max_value_.x);
  const double fy = 1.0 - share_of(value_.y, min_value_.y, max_value_.y);
  const ivec2 knob{to_pixel(x0 + 1.0 + (w - 3.0) * (invert_x_ ? 1.0 - fx : fx)),
                   to_pixel(y0 + 1.0 + (h - 3.0) * (invert_y_ ? 1.0 - fy : fy))};
  if (!vertices_) return knob;
  gl::gl_vertex_v2f* v = vertices_->map_buffer();
  if (!v) return knob;
  auto rect = [&](std::int32_t first, double xa, double ya, double xb, double yb) {
    v[first + 0] = {static_cast<float>(xa), static_cast<float>(ya)};
    v[first + 1] = {static_cast<float>(xa), static_cast<float>(yb)};
    v[first + 2] = {static_cast<float>(xb), static_cast<float>(ya)};
    v[first + 3] = {static_cast<float>(xb), static_cast<float>(yb)};
  };
  const double u = knob.x, o = knob.y;
  rect(0, x0, y0, x0 + w, y0 + h);
  rect(4, x0 + 1, y0 + 1, x0 + w - 1, y0 + h - 1);
  rect(8, u, y0 + 1, u + 1, o - 4);
  rect(12, u, o + 4, u + 1, y0 + h - 1);
  rect(16, x0 + 1, o, u - 4, o + 1);
  rect(20, u + 4, o, x0 + w - 1, o + 1);
  vertices_->unmap_buffer();
  return knob;
}

void slider_2d::on_draw(ivec2 origin, float opacity) {
  gl::debug_group_scope group(0, "slider_2d::on_draw()");
  if (!vertices_) init_draw(origin, opacity);
  tolvi_interface* root = tolvi_interface::instance();
  const double x0 = origin.x, y0 = origin.y, w = size_.x, h = size_.y;
  const ivec2 knob = build_geometry(x0, y0);
  auto strip = [&](std::int32_t first, const rgba& colour, double brightness) {
    root->set_draw_color(colour, colour_mode::pure_colour, opacity, brightness, false);
    vertices_->draw_arrays(GL_TRIANGLE_STRIP, static_cast<std::uint32_t>(first), 4);
  };
  strip(0, {0.0, 0.0, 0.0, 1.0}, 1.0);
  strip(4, {1.0, 1.0, 1.0, 1.0}, (hovered_ ? 0.3 : 0.2) + (pressed_ ? 0.1 : 0.0));
  // Each arm only where it has room: a 4-pixel gap stays around the knob.
  const rgba arm{1.0, 1.0, 1.0, 0.4};
  if (y0 + 1 <= knob.y - 4) strip(8, arm, 1.0);
  if (y0 + h - 1 >= knob.y + 4) strip(12, arm, 1.0);
  if (x0 + 1 <= knob.x - 4) strip(16, arm, 1.0);
  if (x0 + w - 1 >= knob.x + 4) strip(20, arm, 1.0);

  if (!show_value_) return;
  font_manager* fonts = font_manager::instance();
  const double line = fonts->line_height(font_);
  const double k = std::ceil((h - (caption_text_.empty() ? 0.0 : line + 6.0) - line) * 0.5);
  const rgba saved = root->get_ui_text_colour();
  if (!default_text_colour_) root->set_ui_text_colour(text_colour_.r, text_colour_.g, text_colour_.b, text_colour_.a);
  auto centred = [&](text_cache& cache, const std::string& text, double baseline) {
    if (text.empty()) return;
    const double tx = x0 + std::floor((w - fonts->text_width(text, font_)) / 2.0);
    root->draw_text(cache, static_cast<float>(tx), static_cast<float>(baseline), text, opacity, font_);
  };
  centred(text_cache_, caption_text_, y0 + h - k - line - 6.0);
  centred(value_text_cache_, value_text_, y0 + h - k);
  root->set_ui_text_colour(saved.r, saved.g, saved.b, saved.a);
}

}  // namespace ulra::tolvi
