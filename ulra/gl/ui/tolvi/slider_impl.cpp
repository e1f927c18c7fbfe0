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
#include "ulra/gl/ui/tolvi/state_format.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/log_stream.h"
#include "ulra/system/system_tools.h"
#include "ulra/xml_utils.h"

namespace ulra::tolvi {

namespace hidden_pointer {

// The platform keeps a display counter (shown while 0 or more), and the
// root shows a hidden pointer at every release before the item hears of
// it: hide and show only across that boundary, so the counts never drift.
void hide() {
  system::system_tools* tools = system::system_tools::instance();
  if (tools->cursor_display_counter() >= 0) tools->hide_cursor();
}

void show() {
  system::system_tools* tools = system::system_tools::instance();
  if (tools->cursor_display_counter() < 0) tools->show_cursor();
}

void warp(ivec2 ui_area_pixel) {
  const tolvi_interface* root = tolvi_interface::instance();
  const ivec2 origin = root->get_window_origin();
  system::system_tools::instance()->set_cursor_position_in_window(ui_area_pixel.x + origin.x,
                                                                  ui_area_pixel.y + origin.y,
                                                                  root->get_input_window());
}

}  // namespace hidden_pointer

void close_in_place_editor(item& owner, std::unique_ptr<pop_up_widget>& editor) {
  tolvi_interface* root = tolvi_interface::instance();
  if (editor && root->get_pop_up() == editor.get()) root->set_pop_up(nullptr);
  if (editor) {
    editor->set_owner(nullptr);
    editor.reset();
  }
  if (root->get_focus() == nullptr) root->set_focus(&owner);
}

namespace {

constexpr const char* source_file = "ulra/gl/ui/tolvi/slider_impl";
constexpr std::int32_t bar_skin = 4;
constexpr std::int32_t scroll_bar_skin = 6;
constexpr std::int32_t flat_skin = 15;
constexpr std::int32_t vertex_count = 24;
constexpr std::int32_t f2_key = 0x71;
constexpr std::int32_t key_down = 1;

// One pointer, one gesture: the drag's anchor (where the pointer goes back
// to at the release) and whether the gesture has moved the value.
struct drag_state {
  ivec2 anchor;
  bool moved = false;
};
drag_state& gesture() {
  static drag_state state;
  return state;
}

// Pixel positions derived from values may be far outside any window (a
// value far past its range); keep the conversion defined.
std::int32_t to_pixel(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<std::int32_t>(std::clamp(v, -1e9, 1e9));
}

// Where the value lies along a length of `span` pixels, within [0, span].
double fill_length(double value, double min_value, double max_value, double span) {
  span = std::max(0.0, span);
  if (!(max_value > min_value) || value >= max_value) return span;
  const double f = (value - min_value) / (max_value - min_value) * span;
  if (std::isnan(f)) return 0.0;
  return std::clamp(std::floor(f), 0.0, span);
}

}  // namespace

slider::slider(const std::string& name, std::int32_t id, double value, double min_value, double max_value)
    : item(name, id),
      start_value_(value),
      value_(value),
      default_value_(value),
      min_value_(min_value),
      max_value_(max_value) {
  label_alignment_.x = 1;
  update_value_text();
  set_skin_type(bar_skin);
}

slider::slider(const slider& other)
    : item(other),
      value_text_(other.value_text_),
      start_value_(other.start_value_),
      value_(other.value_),
      default_value_(other.default_value_),
      min_value_(other.min_value_),
      max_value_(other.max_value_),
      slider_precision_(other.slider_precision_),
      slider_edit_precision_(other.slider_edit_precision_),
      vertical_(other.vertical_),
      show_value_(other.show_value_),
      editable_(other.editable_),
      pressed_region_(other.pressed_region_),
      hovered_region_(other.hovered_region_),
      allow_typed_out_of_range_(other.allow_typed_out_of_range_),
      undoable_(other.undoable_),
      alert_(other.alert_) {
  // The copy draws through a vertex array of its own, made at its first draw.
  draw_initialised_ = false;
}

slider::~slider() {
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

void slider::set_label(const std::string& text) {
  if (text == label_) return;
  item::set_label(text);
  update_value_text();
}

ivec2 slider::get_size() const { return vertical_ ? ivec2{size_.y, size_.x} : size_; }

void slider::set_value(double value, bool allow_out_of_range) {
  if (!ULRA_ASSERT_MSG(std::isfinite(value), "slider::set_value: the value is not a finite number")) return;
  if (value == value_) return;
  value_ = allow_out_of_range ? value : std::clamp(value, std::min(min_value_, max_value_), max_value_);
  update_value_text();
}

void slider::set_length(std::int32_t length) {
  if (length > 0) set_size(length, size_.y);
}

void slider::set_precision(std::int32_t decimals) {
  slider_precision_ = std::clamp(decimals, 0, maximum_precision);
  update_value_text();
}

void slider::set_skin_type(std::int32_t type) {
  skin_type_ = type;
  std::int32_t height = size_.y;
  std::int32_t picture_height = 0;
  const auto [found, picture] = tolvi_interface::instance()->get_skin().get_texture(type, skin_state::free);
  if (found && picture) picture_height = picture->height();
  if (picture_height > 0) height = picture_height;
  if (type == bar_skin) height = std::max(height, 14);
  set_size(size_.x, height);
}

void slider::update_value_text() {
  std::ostringstream text;
  text << std::fixed << std::setprecision(slider_precision_);
  if (slider_precision_ == 0 && value_ > -0.5 && value_ < 0.0)
    text << 0.0;
  else
    text << value_;
  value_text_ = displayed_label_.empty() ? text.str() : displayed_label_ + ": " + text.str();
}

double slider::visible_fraction() const {
  if (!parent_) return 0.2;
  const ivec2 content = parent_->get_content_size();
  const ivec2 shown = parent_->get_size();
  if (vertical_ && parent_->is_vertical_scroll_shown() && content.y > 0)
    return 1.0 - static_cast<double>(content.y - shown.y) / content.y;
  if (!vertical_ && parent_->is_horizontal_scroll_shown() && content.x > 0)
    return 1.0 - static_cast<double>(content.x - shown.x) / content.x;
  return 1.0;
}

double slider::drag_scale() const {
  if (skin_type_ != scroll_bar_skin) return 1.0;
  const double hidden = 1.0 - visible_fraction();
  // A bar whose parent does not scroll has nothing hidden: plain steps.
  return hidden > 0.0 ? hidden : 1.0;
}

void slider::thumb_extent(double& start, double& length) const {
  const double t = static_cast<double>(size_.y);
  const double track = static_cast<double>(size_.x) - 2.0 * t - 10.0;
  const double v = visible_fraction();
  const double a = t + 5.0;
  const double range = max_value_ - min_value_;
  const double share = range > 0.0 ? std::clamp((value_ - min_value_) / range, 0.0, 1.0) : 0.0;
  start = a + std::floor((1.0 - v) * share * track);
  length = std::floor(v * track);
}

std::int32_t slider::scroll_bar_part(ivec2 point) const {
  if (skin_type_ != scroll_bar_skin) return 0;
  const double p = point.x, q = point.y;
  const double l = size_.x, t = size_.y;
  const double a = t + 5.0;
  if (!(q > 0.0 && q < t)) return 2;
  if (p > 0.0 && p < a) return 1;
  if (p > l - a && p < l) return 3;
  double start = 0.0, length = 0.0;
  thumb_extent(start, length);
  if (p > a && p < start) return 4;
  if (p > start + length && p < l - a) return 5;
  return 2;
}

void slider::raise_value_event(bool first_step, bool final_step, bool with_states) {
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

bool slider::on_mouse(mouse_event& e) {
  drag_state& g = gesture();
  const bool wheel = e.is(pointer_code::wheel_forward) || e.is(pointer_code::wheel_backward);
  if (wheel) {
    if (!wheel_edit_) return false;
    const double step = (max_value_ - min_value_) * (e.shift_down ? 0.01 : 0.05);
    const bool up = e.is(pointer_code::wheel_forward);
    const double next = value_ + ((up != vertical_) ? step : -step);
    if (std::isfinite(next)) value_ = std::clamp(next, std::min(min_value_, max_value_), max_value_);
    raise_value_event(false, false, false);
    update_value_text();
    return true;
  }
  if (!e.is_left()) return false;

  if (e.is(pointer_code::press)) {
    hidden_pointer::hide();
    if (e.ctrl_down && e.alt_down) {
      value_ = default_value_;
      update_value_text();
      raise_value_event(true, false, false);
    }
    const ivec2 origin = get_absolute_position();
    g.anchor = vertical_ ? ivec2{e.mouse_position.x, origin.y} : ivec2{origin.x, e.mouse_position.y};
    start_value_ = value_;
    if (skin_type_ == scroll_bar_skin) {
      const ivec2 local = vertical_ ? ivec2{e.local_position.y, size_.y - e.local_position.x} : e.local_position;
      pressed_region_ = scroll_bar_part(local);
      const double range = max_value_ - min_value_;
      double step = 0.0;
      if (pressed_region_ == 1) step = -0.05;
      if (pressed_region_ == 4) step = -0.10;
      if (pressed_region_ == 3) step = 0.05;
      if (pressed_region_ == 5) step = 0.10;
      const double next = value_ + step * range;
      if (std::isfinite(next)) value_ = std::clamp(next, std::min(min_value_, max_value_), max_value_);
    }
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
    double delta = vertical_ ? e.mouse_position.y - e.press_position.y : e.mouse_position.x - e.press_position.x;
    if (delta == 0.0) return true;
    if (e.shift_down) delta /= e.ctrl_down ? 1000.0 : 10.0;
    const double next = value_ + (max_value_ - min_value_) * delta / (size_.x * drag_scale());
    // A zero length or an empty range makes the step infinite: without Ctrl
    // the range's bound, with Ctrl the value stays (never a non-number).
    if (!e.ctrl_down)
      value_ = std::clamp(std::isnan(next) ? value_ : next, std::min(min_value_, max_value_), max_value_);
    else if (std::isfinite(next))
      value_ = next;
    raise_value_event(!g.moved, false, false);
    hidden_pointer::warp(tolvi_interface::instance()->get_press_position_raw());
    g.moved = true;
    update_value_text();
    return true;
  }

  if (e.is(pointer_code::release)) {
    if (!pressed_) return false;
    if (g.moved) {
      const double along = fill_length(value_, min_value_, max_value_, size_.x);
      ivec2 knob = g.anchor;
      (vertical_ ? knob.y : knob.x) += to_pixel(along);
      hidden_pointer::warp(tolvi_interface::instance()->ui_to_window(knob));
    }
    hidden_pointer::show();
    const bool with_states = undoable_ && value_ != start_value_;
    raise_value_event(!g.moved, true, with_states);
    start_value_ = value_;
    g.moved = false;
    pressed_ = false;
    pressed_region_ = 0;
    update_value_text();
    return true;
  }
  return false;
}

bool slider::on_key(std::int32_t key, std::int32_t state) {
  if (item::on_key(key, state)) return false;
  if (key != f2_key || state != key_down) return false;
  const key_modifiers_state mods = tolvi_interface::instance()->modifier_keys();
  if (mods.ctrl || mods.shift || mods.alt) return false;
  if (editable_ && !edit_enable_) open_value_editor();
  return false;
}

void slider::on_mouse_enter() {
  item::on_mouse_enter();
  if (skin_type_ != scroll_bar_skin) return;
  const tolvi_interface* root = tolvi_interface::instance();
  const ivec2 origin = get_absolute_position();
  const ivec2 pointer = root->get_mouse_position();
  const ivec2 local{pointer.x - origin.x, pointer.y - origin.y};
  hovered_region_ = scroll_bar_part(vertical_ ? ivec2{local.y, size_.y - local.x} : local);
}

void slider::on_mouse_leave() {
  item::on_mouse_leave();
  hovered_region_ = 0;
}

void slider::apply_event(const event& e) {
  if (e.id != id_ || e.kind() != event_kind::value_changed) return;
  if (!ULRA_ASSERT_MSG(std::isfinite(e.d_value), "slider::apply_event: the value is not a finite number")) return;
  if (e.d_value == value_) return;
  value_ = e.d_value;
  update_value_text();
}

std::string slider::get_tooltip_text() const {
  if (skin_type_ == scroll_bar_skin) return {};
  std::ostringstream text;
  text << std::setprecision(8) << label_ << "\nvalue : " << value_ << "\nmin : " << min_value_
       << "\nmax : " << max_value_;
  if (!tooltip_.empty()) text << '\n' << tooltip_;
  return text.str();
}

// --- typed values ---------------------------------------------------------------

std::function<void(event&)> slider::editor_callback() {
  return [this, alive = std::weak_ptr<int>(alive_), generation = editor_generation_](event& e) {
    if (alive.expired() || generation != editor_generation_ || !edit_enable_) return;
    on_editor_event(e);
  };
}

void slider::open_value_editor() {
  ULRA_ASSERT(edit_enable_ == false && value_editor_w_ == 0);
  if (value_editor_w_) close_value_editor();
  edit_enable_ = true;
  ++editor_generation_;
  std::ostringstream text;
  if (slider_edit_precision_ >= 0) text << std::fixed << std::setprecision(std::min(slider_edit_precision_, 17));
  text << value_;

  tolvi_interface* root = tolvi_interface::instance();
  auto* editor = new label(text.str(), invalid_id);
  editor->set_editable(true);
  editor->set_cursor(text_cursor);
  font_descriptor font = root->get_default_font();
  font.size = font_.size;
  editor->set_font(font);
  editor->set_auto_size(false);
  editor->set_text_mode(text_mode::expression);
  editor->set_placement(6);
  editor->set_callback(editor_callback());
  editor->set_size(size_.x, std::max(editor->get_height(), 1));

  value_editor_w_ = std::make_unique<pop_up_widget>(this);
  value_editor_w_->set_callback(editor_callback());
  value_editor_w_->set_min_width(size_.x);
  const ivec2 origin = get_absolute_position();
  value_editor_w_->add_item(editor);
  const std::int32_t editor_height = std::max(value_editor_w_->get_min_size().y, value_editor_w_->get_height());
  value_editor_w_->set_position(origin.x, origin.y + size_.y / 2 - editor_height / 2);
  root->set_pop_up(value_editor_w_.get());
  root->set_focus(editor);
  editor->set_editing(true);
  start_value_ = value_;
}

void slider::on_editor_event(event& e) {
  if (e.kind() == event_kind::cancelled) {
    close_value_editor();
    return;
  }
  if (e.kind() != event_kind::text_validated) return;
  double typed = 0.0;
  const std::string& text = e.s_value;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  while (first != last && (*first == ' ' || *first == '\t')) ++first;
  if (first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, typed);
  if (error != std::errc() || first == last || !std::isfinite(typed)) {
    // An expression such as "1/0" evaluates to a text that is no number the
    // slider can hold: the value stays as it was.
    log_warning << "slider \"" << label_ << "\": the typed value \"" << text
                << "\" is not a finite number; the value is kept";
    close_value_editor();
    return;
  }
  (void)end;
  const bool changed = typed != value_;
  if (changed) {
    value_ = allow_typed_out_of_range_ ? typed : std::clamp(typed, std::min(min_value_, max_value_), max_value_);
    update_value_text();
  }
  if (undoable_ && value_ != start_value_)
    raise_value_event(true, true, true);
  else
    raise_value_event(changed, true, false);
  start_value_ = value_;
  close_value_editor();
}

void slider::close_value_editor() {
  close_in_place_editor(*this, value_editor_w_);
  edit_enable_ = false;
}

// --- state in the tag format ------------------------------------------------------

std::ostream& slider::write_xml(std::ostream& os) const {
  state_format::stream_guard guard(os);
  os << "<slider>\n<slider_item> ";
  item::write_xml(os);
  os << " </slider_item> ";
  os << "<value> ";
  state_format::write_real(os, value_);
  os << " </value> <min_value> ";
  state_format::write_real(os, min_value_);
  os << " </min_value> <max_value> ";
  state_format::write_real(os, max_value_);
  os << " </max_value> <slider_precision> " << slider_precision_ << " </slider_precision> ";
  os << "<slider_edit_precision> " << slider_edit_precision_ << " </slider_edit_precision> ";
  os << "<vertical> " << (vertical_ ? 1 : 0) << " </vertical> ";
  os << "<show_value> " << (show_value_ ? 1 : 0) << " </show_value> ";
  os << "<editable> " << (editable_ ? 1 : 0) << " </editable> ";
  os << "</slider>\n";
  return os;
}

void slider::read_xml(std::istream& is) {
  const xml_utils::stream_position start = xml_utils::remember_position(is);
  std::string token;
  xml_utils::read_token(is, token);
  if (token != "<slider>") {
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
  auto read_precision = [&](std::int32_t& target, std::string_view tag, std::int32_t low) {
    std::int32_t v = 0;
    if (!r.read(v, tag, __LINE__)) return false;
    if (r.check(v >= low && v <= maximum_precision, "precision within 0 to 17", __LINE__)) target = v;
    return true;
  };
  auto close = [&](const char* tag, const char* expression) {
    if (!r.next(token)) token.clear();
    return r.check(token == tag, expression, __LINE__);
  };
  while (r.next(token) && token != "</slider>") {
    bool ok = true;
    if (token == "<slider_item>") {
      const std::uint64_t before = state_format::reports_made();
      item::read_xml(is);
      if (is.fail() && state_format::reports_made() != before) return;
      if (!close("</slider_item>", "token == \"</slider_item>\"") && token == "</slider>") break;
      continue;
    }
    if (token == "<value>") {
      ok = read_finite(value_, "<value>") && close("</value>", "token == \"</value>\"");
    } else if (token == "<min_value>") {
      ok = read_finite(min_value_, "<min_value>") && close("</min_value>", "token == \"</min_value>\"");
    } else if (token == "<max_value>") {
      ok = read_finite(max_value_, "<max_value>") && close("</max_value>", "token == \"</max_value>\"");
    } else if (token == "<slider_precision>") {
      ok = read_precision(slider_precision_, "<slider_precision>", 0) &&
           close("</slider_precision>", "token == \"</slider_precision>\"");
    } else if (token == "<slider_edit_precision>") {
      ok = read_precision(slider_edit_precision_, "<slider_edit_precision>", -1) &&
           close("</slider_edit_precision>", "token == \"</slider_edit_precision>\"");
    } else if (token == "<vertical>") {
      ok = r.read_flag(vertical_, "<vertical>", __LINE__) && close("</vertical>", "token == \"</vertical>\"");
    } else if (token == "<show_value>") {
      ok = r.read_flag(show_value_, "<show_value>", __LINE__) &&
           close("</show_value>", "token == \"</show_value>\"");
    } else if (token == "<editable>") {
      ok = r.read_flag(editable_, "<editable>", __LINE__) && close("</editable>", "token == \"</editable>\"");
    } else {
      continue;  // unknown words are skipped
    }
    if (!ok && token == "</slider>") break;  // a missing inner end; the element's own is here
  }
  r.finish(token, "</slider>", __LINE__);
  start_value_ = value_;
  update_value_text();
}

// --- drawing -------------------------------------------------------------------------

void slider::init_draw(ivec2, float) {
  vertices_ = std::make_unique<gl::gl_vertex_array<gl::gl_vertex_v2f>>(false);
  vertices_->init(vertex_count, GL_STREAM_DRAW);
}

void slider::build_geometry(double x, double y) {
  gl::gl_vertex_v2f* v = vertices_->map_buffer();
  if (!v) return;
  const double w = size_.x, h = size_.y;
  auto rect = [&](std::int32_t first, double x0, double y0, double x1, double y1) {
    v[first + 0] = {static_cast<float>(x0), static_cast<float>(y0)};
    v[first + 1] = {static_cast<float>(x0), static_cast<float>(y1)};
    v[first + 2] = {static_cast<float>(x1), static_cast<float>(y0)};
    v[first + 3] = {static_cast<float>(x1), static_cast<float>(y1)};
  };
  clear_draw_runs();
  auto strip = [&](std::int32_t batch, std::int32_t first) { add_draw_run(batch, {first, 4, GL_TRIANGLE_STRIP}); };
  if (skin_type_ == scroll_bar_skin) {
    const double a = h + 5.0;
    double start = 0.0, length = 0.0;
    thumb_extent(start, length);
    rect(0, x, y, x + w, y + h);
    strip(0, 0);
    rect(4, x, y, x + a, y + h);
    strip(1, 4);
    v[8] = {static_cast<float>(x + a), static_cast<float>(y)};
    v[9] = {static_cast<float>(x + a), static_cast<float>(y + h)};
    v[10] = {static_cast<float>(x + w - a), static_cast<float>(y)};
    v[11] = {static_cast<float>(x + w - a), static_cast<float>(y + h)};
    add_draw_run(2, {8, 4, GL_LINES});
    rect(12, x + start, y + 1, x + start + std::max(1.0, length), y + h - 1);
    strip(3, 12);
    rect(16, x + w - a, y, x + w, y + h);
    strip(4, 16);
    rect(20, x + w - 2, y, x + w, y + h);
    strip(5, 20);
  } else {
    const double f = fill_length(value_, min_value_, max_value_, std::max(0.0, w - 2.0));
    rect(0, x, y, x + w, y + h);
    strip(0, 0);
    rect(4, x + 1, y + 1, x + w - 1, y + h - 1);
    strip(1, 4);
    rect(8, x + 1, y + 1, x + 1 + f, y + h - 1);
    strip(2, 8);
    if (skin_type_ == flat_skin) {
      rect(20, x + w - 2, y, x + w, y + h);
      strip(5, 20);
    }
  }
  vertices_->unmap_buffer();
}

void slider::on_draw(ivec2 origin, float opacity) {
  gl::debug_group_scope group(0, "slider::on_draw()");
  if (!vertices_) init_draw(origin, opacity);
  tolvi_interface* root = tolvi_interface::instance();
  const double x = origin.x, y = origin.y;
  build_geometry(x, y);
  if (vertical_) {
    glPushMatrix();
    glTranslated(x + size_.y, y, 0.0);
    glRotated(90.0, 0.0, 0.0, 1.0);
    glTranslated(-x, -y, 0.0);
  }
  auto draw_batch = [&](std::size_t batch, const rgba& colour, double brightness, double alpha_scale) {
    if (batch >= draw_runs_.size()) return;
    root->set_draw_color({colour.r, colour.g, colour.b, colour.a * alpha_scale}, colour_mode::pure_colour,
                         opacity, brightness, false);
    for (const draw_run& run : draw_runs_[batch])
      vertices_->draw_arrays(static_cast<gl::gl_enum>(run.mode), static_cast<std::uint32_t>(run.first),
                             static_cast<std::uint32_t>(run.count));
  };
  const rgba black{0.0, 0.0, 0.0, 1.0};
  if (skin_type_ == scroll_bar_skin) {
    const rgba dark{0.1764, 0.1764, 0.1764, 1.0};
    const rgba light{0.4, 0.4, 0.4, 1.0};
    const rgba hover{0.55, 0.55, 0.55, 1.0};
    const rgba accent = tolvi_interface::get_accent_colour();
    auto part_colour = [&](std::int32_t part, const rgba& base) {
      if (pressed_region_ == part && (part != 2 || pressed_)) return accent;
      if (hovered_region_ == part) return hover;
      return base;
    };
    draw_batch(0, dark, 1.0, 4.0);
    draw_batch(1, part_colour(1, dark), 1.0, 4.0);
    draw_batch(2, light, 1.0, 4.0);
    draw_batch(3, part_colour(2, light), 1.0, 4.0);
    draw_batch(4, part_colour(3, dark), 1.0, 4.0);
  } else if (skin_type_ == flat_skin) {
    const double b = (hovered_ ? 0.45 : 0.35) + (pressed_ ? 0.1 : 0.0);
    draw_batch(0, black, 1.0, 1.0);
    draw_batch(1, {1.0, 1.0, 1.0, 1.0}, b, 1.0);
    draw_batch(2, root->ui_colour(0), b + 0.2, 1.0);
    if (alert_) draw_batch(5, {0.9, 0.0, 0.0, 1.0}, 1.0, 1.0);
  } else {
    const double b = (hovered_ ? 1.1 : 1.0) + (pressed_ ? 0.1 : 0.0);
    draw_batch(0, black, 1.0, 1.0);
    draw_batch(1, {0.1176, 0.1176, 0.1176, 1.0}, b, 1.0);
    draw_batch(2, {0.32, 0.32, 0.32, 1.0}, b, 1.0);
  }
  if (vertical_) glPopMatrix();

  if (skin_type_ == scroll_bar_skin || !show_value_ || edit_enable_ || value_text_.empty()) return;
  font_manager* fonts = font_manager::instance();
  const double text_width = fonts->text_width(value_text_, font_);
  const double line = fonts->line_height(font_);
  double tx = x + 4.0;
  if (skin_type_ != flat_skin) {
    if (label_alignment_.x == 0) tx = x + std::floor((size_.x - text_width) / 2.0);
    if (label_alignment_.x == 2) tx = x + size_.x - text_width;
  }
  const double ty = y + std::floor(size_.y / 2.0 + line / 2.0);
  const rgba saved = root->get_ui_text_colour();
  if (!default_text_colour_) root->set_ui_text_colour(text_colour_.r, text_colour_.g, text_colour_.b, text_colour_.a);
  root->draw_text(text_cache_, static_cast<float>(tx), static_cast<float>(ty), value_text_, opacity, font_);
  root->set_ui_text_colour(saved.r, saved.g, saved.b, saved.a);
}

}  // namespace ulra::tolvi

// --- containers' scroll bars ------------------------------------------------------------

namespace ulra::tolvi {

container::scroll_bar_holder::~scroll_bar_holder() {
  // A bar's parent is the container being destroyed: it must not try to
  // leave that container's child list.
  for (std::unique_ptr<item>& bar : bars)
    if (bar) container::detach_scroll_bar(*bar);
}

void container::sync_scroll_bars() {
  for (int axis = 0; axis < 2; ++axis) {
    const bool vertical = axis == 1;
    if (!(vertical ? vertical_scroll_shown_ : horizontal_scroll_shown_)) continue;
    std::unique_ptr<item>& held = scroll_bars_.bars[axis];
    if (!held) {
      auto bar = std::make_unique<slider>("", invalid_id, 0.0, 0.0, 1.0);
      bar->set_wheel_edit(true);
      bar->set_skin_type_value(6);
      bar->set_show_value(false);
      bar->set_editable(false);
      bar->set_vertical(vertical);
      bar->parent_ = this;
      bar->set_callback([this, alive = std::weak_ptr<int>(scroll_bars_.alive), vertical](event& e) {
        if (alive.expired() || e.kind() != event_kind::value_changed) return;
        vertical ? set_vertical_scroll(e.d_value) : set_horizontal_scroll(e.d_value);
        refresh_pending_ = true;
      });
      held = std::move(bar);
    }
    auto* bar = static_cast<slider*>(held.get());
    bar->position_ = vertical ? vertical_scroll_position_ : horizontal_scroll_position_;
    bar->placement_ = 0;
    // In the bar's own frame: the length first, then the thickness.
    bar->size_ = {vertical ? vertical_scroll_length_ : horizontal_scroll_length_, scroll_bar_thickness};
    bar->set_value(vertical ? vertical_scroll_value_ : horizontal_scroll_value_);
  }
}

bool container::scroll_bar_mouse(mouse_event& e) {
  item* target = scroll_bars_.pressed;
  if (!target) {
    const bool wheel = e.is(pointer_code::wheel_forward) || e.is(pointer_code::wheel_backward);
    if (!wheel && !e.is(pointer_code::press) && !e.is(pointer_code::double_click)) return false;
    for (int axis = 0; axis < 2 && !target; ++axis) {
      item* bar = scroll_bars_.bars[axis].get();
      if (!bar || !(axis == 1 ? vertical_scroll_shown_ : horizontal_scroll_shown_)) continue;
      const ivec2 local{e.local_position.x - bar->position_.x, e.local_position.y - bar->position_.y};
      if (bar->contains(local)) target = bar;
    }
    if (!target) return false;
  }
  mouse_event forwarded = e;
  forwarded.local_position = {e.local_position.x - target->position_.x, e.local_position.y - target->position_.y};
  forwarded.press_local = {e.press_local.x - target->position_.x, e.press_local.y - target->position_.y};
  const bool used = target->on_mouse(forwarded);
  if (e.is(pointer_code::press) && e.is_left() && used) scroll_bars_.pressed = target;
  if (e.is(pointer_code::release) || e.is(pointer_code::double_click)) scroll_bars_.pressed = nullptr;
  return used || scroll_bars_.pressed != nullptr;
}

void container::draw_scroll_bars(ivec2 origin, float opacity) {
  for (int axis = 0; axis < 2; ++axis) {
    item* bar = scroll_bars_.bars[axis].get();
    if (!bar || !(axis == 1 ? vertical_scroll_shown_ : horizontal_scroll_shown_)) continue;
    bar->draw({origin.x + bar->position_.x, origin.y + bar->position_.y}, opacity);
  }
}

}  // namespace ulra::tolvi
