#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

#include "ulra/assert.h"
#include "ulra/gl/gl_tools.h"
#include "ulra/gl/texture.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/pointer_records.h"
#include "ulra/gl/ui/tolvi/pop_up_widget.h"
#include "ulra/gl/ui/tolvi/state_format.h"
#include "ulra/gl/ui/tolvi/toggle.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/xml_utils.h"

namespace ulra::tolvi {

namespace {

constexpr std::int32_t key_f2 = 0x71;
const std::string ellipsis_text = "...";

// The frame colours of the alert looks.
constexpr rgba error_frame{0.9, 0.0, 0.0, 1.0};
constexpr rgba warning_frame{0.89, 0.65, 0.0, 1.0};
constexpr rgba sound_only_frame{0.32, 0.68, 0.45, 1.0};
// The selection gradient of an "on" frame runs from the accent colour to a
// darker shade of it.
constexpr rgba selection_start{0.5372, 0.2313, 0.2313, 1.0};
constexpr rgba selection_end{0.3223, 0.1388, 0.1388, 1.0};
constexpr rgba white{1.0, 1.0, 1.0, 1.0};
constexpr rgba black{0.0, 0.0, 0.0, 1.0};

constexpr rgba grey(double v) { return {v, v, v, 1.0}; }
rgba scaled(const rgba& c, double k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
rgba with_opacity(rgba c, float opacity) {
  c.a *= opacity;
  return c;
}

enum class look { flat, frameless, inset, capsule, textured };

// The capsule's half circles: points per end.
constexpr std::int32_t capsule_segments = 8;

}  // namespace

toggle::toggle(const std::string& text, std::int32_t id, bool state) : item(text, id), state_(state) {
  skin_type_ = 15;
  auto_size_ = false;
}

toggle::toggle(const toggle& other)
    : item(other),
      state_(other.state_),
      action_on_mouse_down_(other.action_on_mouse_down_),
      editable_(other.editable_),
      icon_(other.icon_),
      icon_scale_(other.icon_scale_),
      has_side_button_(other.has_side_button_),
      side_button_skin_type_(other.side_button_skin_type_),
      side_button_size_(other.side_button_size_),
      undo_flags_(other.undo_flags_),
      draw_style_(other.draw_style_),
      dark_frame_(other.dark_frame_),
      skin_overlay_(other.skin_overlay_) {
  if (other.vertex_array_) vertex_array_ = std::make_unique<face_array>(*other.vertex_array_);
  else draw_initialised_ = false;
}

toggle::~toggle() {
  alive_.reset();
  if (label_editor_w_) {
    // The pop-up's own destruction drops the root's references to it.
    label_editor_w_->set_owner(nullptr);
    label_editor_w_.reset();
  }
}

void toggle::set_skin_type(std::int32_t type) {
  skin_type_ = type;
  switch (type) {
    case 7: case 15: case 16: case 18: case 46: case 57: case 78: case 108: case 122: case 123: case 171:
    case 181: case 182:
      show_label_ = true;
      return;
    default: break;
  }
  show_label_ = false;
  const gl::texture* picture = tolvi_interface::instance()->get_skin().get_texture(type, skin_state::free).second;
  if (picture && picture->width() > 0 && picture->height() > 0) set_size(picture->width(), picture->height());
}

void toggle::set_icon(std::shared_ptr<gl::texture> texture, double scale) {
  icon_ = std::move(texture);
  // NaN compares false both ways and would pass a plain clamp.
  const double s = std::isnan(scale) ? 0.0 : std::clamp(scale, 0.0, 1.0);
  if (s == icon_scale_) return;
  icon_scale_ = s;
  update_layout();
}

void toggle::set_side_button(bool present, std::int32_t type) {
  has_side_button_ = present;
  side_button_skin_type_ = type;
  const gl::texture* picture = tolvi_interface::instance()->get_skin().get_texture(type, skin_state::free).second;
  side_button_size_ = picture ? ivec2{picture->width(), picture->height()} : ivec2{};
}

bool toggle::on_side_button(ivec2 p) const {
  const ivec2 s = get_size();
  const std::int32_t ew = std::min(s.x - 8, side_button_size_.x);
  const std::int32_t eh = std::min(s.y - 4, side_button_size_.y);
  return s.x - ew - 4 < p.x && p.x < s.x - 4 && s.y / 2 - eh / 2 < p.y && p.y < s.y / 2 + eh / 2;
}

bool toggle::icon_loaded() const { return icon_ && icon_->is_valid(); }

std::int32_t toggle::text_room() const {
  const ivec2 s = get_size();
  std::int32_t room = s.x;
  if (icon_loaded() && s.y < s.x - 8) room -= s.y + 4;
  if (has_side_button_) room -= side_button_size_.x + 4;
  return room;
}

// --- layout --------------------------------------------------------------------------

void toggle::update_layout() {
  if (layout_lock_) return;
  layout_lock_ = true;
  if (auto_size_) {
    const std::int64_t text = font_manager::instance()->text_width(label_, font_);
    std::int64_t w = text + 8;
    if (icon_loaded() && size_.y < w - 8) w += size_.y + 4;
    if (has_side_button_) w += std::int64_t{side_button_size_.x} + 4;
    w = std::min<std::int64_t>(std::max<std::int64_t>(w, min_size_.x), max_size_.x);
    size_.x = static_cast<std::int32_t>(w);
  }
  update_label_layout();
  if (parent_) parent_->update_layout();
  layout_lock_ = false;
}

void toggle::update_label_layout() {
  font_manager* fonts = font_manager::instance();
  const font_metrics* m = fonts->get_font(font_);
  displayed_label_ = label_;
  if (!m) {
    label_size_ = {};
    return;
  }
  const auto advance = [&](unsigned char c) { return static_cast<double>(m->advances[c]) * font_.scale; };
  double width = 0;
  for (unsigned char c : label_) width += advance(c);
  const double dots = 3 * advance('.');
  const double room = static_cast<double>(text_room()) - 8;
  if (width > room) {
    if (dots <= room) {
      // Drop characters from the end until the rest and the dots fit.
      while (!displayed_label_.empty() && width + dots > room) {
        width -= advance(static_cast<unsigned char>(displayed_label_.back()));
        displayed_label_.pop_back();
      }
      displayed_label_ += ellipsis_text;
      width += dots;
    } else {
      displayed_label_.clear();
      width = 0;
    }
  }
  label_size_ = {static_cast<std::int32_t>(width), fonts->line_height(font_)};
}

// --- state and events ------------------------------------------------------------------

bool toggle::flip_state() {
  state_ = !state_;
  return state_;
}

event toggle::state_event() const {
  event e = make_event(event_kind::value_changed);
  e.b_value = state_;
  if (records_undo(toggle_undo::state)) {
    event before = e;
    before.b_value = !state_;
    event after = e;
    e.undo_event = std::make_unique<event>(std::move(before));
    e.redo_event = std::make_unique<event>(std::move(after));
  }
  return e;
}

event toggle::label_event() const {
  event e = make_event(event_kind::text_validated);
  e.s_value = label_;
  e.s_data = previous_label_;
  if (records_undo(toggle_undo::text)) {
    event before = e;
    before.s_value = previous_label_;
    event after = e;
    e.undo_event = std::make_unique<event>(std::move(before));
    e.redo_event = std::make_unique<event>(std::move(after));
  }
  return e;
}

void toggle::notify_state_changed() { raise_event(state_event()); }

void toggle::notify_text_changed() { raise_event(label_event()); }

void toggle::notify_side_button() {
  event e = make_event(event_kind::activated);
  e.b_value = state_;
  raise_event(std::move(e));
}

void toggle::apply_event(const event& e) {
  if (e.id != id_) return;
  if (e.kind() == event_kind::value_changed) state_ = e.b_value;
  else if (e.kind() == event_kind::text_validated) set_label(e.s_value);
}

// --- pointer and keys ----------------------------------------------------------------

bool toggle::on_mouse(mouse_event& e) {
  if (!e.is_left()) return false;
  const ivec2 p = e.local_position;
  const auto clear = [this] { side_button_pressed_ = side_button_armed_ = pressed_ = false; };
  if (e.is(pointer_code::press)) {
    clear();
    if (has_side_button_ && on_side_button(p)) {
      side_button_pressed_ = side_button_armed_ = true;
      return true;
    }
    pressed_ = true;
    if (action_on_mouse_down_) {
      flip_state();
      notify_state_changed();
    }
    return true;
  }
  if (e.is(pointer_code::double_click)) {
    clear();
    if (has_side_button_ && on_side_button(p)) {
      side_button_pressed_ = side_button_armed_ = true;
      return true;
    }
    if (editable_) start_label_edit();
    return true;
  }
  if (e.is(pointer_code::release)) {
    if (side_button_armed_) {
      if (side_button_pressed_) notify_side_button();
    } else if (!action_on_mouse_down_ && pressed_) {
      flip_state();
      notify_state_changed();
    }
    clear();
    return true;
  }
  if (e.is(pointer_code::drag)) {
    if (side_button_armed_) {
      side_button_pressed_ = on_side_button(p);
    } else {
      const ivec2 s = get_size();
      pressed_ = p.x >= 0 && p.x <= s.x && p.y >= 0 && p.y <= s.y;
    }
    return true;
  }
  if (e.is(pointer_code::hover) && has_side_button_) side_button_hovered_ = on_side_button(p);
  return false;
}

void toggle::on_mouse_enter() {
  item::on_mouse_enter();
  if (has_side_button_) side_button_hovered_ = on_side_button(tolvi_interface::instance()->get_mouse_event().local_position);
}

void toggle::on_mouse_leave() {
  item::on_mouse_leave();
  side_button_hovered_ = false;
}

bool toggle::on_key(std::int32_t key, std::int32_t state) {
  if (item::on_key(key, state)) return true;
  if (key == key_f2 && state == 1 && editable_) {
    const key_modifiers_state mods = tolvi_interface::instance()->modifier_keys();
    if (!mods.ctrl && !mods.alt && !mods.shift) start_label_edit();
  }
  return false;
}

// --- in-place renaming ---------------------------------------------------------------

void toggle::start_label_edit() {
  if (editing_ || !editable_) return;
  if (!ULRA_ASSERT(label_editor_w_ == 0)) label_editor_w_.reset();
  editing_ = true;
  previous_label_ = label_;

  auto* editor = new label(label_, invalid_id);
  editor->set_font(font_);
  editor->set_editable(true);
  editor->set_cursor(text_cursor);
  editor->set_auto_size(true);
  editor->set_auto_size(false);
  // Both report through the root's queue: by the time an event arrives the
  // toggle may be gone.
  const std::weak_ptr<bool> alive = alive_;
  const auto forward = [this, alive](event& e) {
    if (alive.lock()) on_label_editor_event(e);
  };
  editor->set_callback(forward);
  label_editor_w_ = std::make_unique<pop_up_widget>(this);
  label_editor_w_->set_callback(forward);
  label_editor_w_->set_placement(0);
  label_editor_w_->add_item(editor);

  const ivec2 at = get_absolute_position();
  const ivec2 s = get_size(), es = editor->get_size();
  label_editor_w_->set_position(at.x + std::max(0, s.x / 2 - es.x / 2), at.y + s.y / 2 - es.y / 2);

  tolvi_interface* root = tolvi_interface::instance();
  root->set_pop_up(label_editor_w_.get());
  root->set_focus(editor);
  editor->set_editing(true);
}

void toggle::on_label_editor_event(event& e) {
  // Events queued by an editor that has already closed (its pop-up's
  // dismissal, the label's end of editing on destruction) change nothing.
  if (!editing_) return;
  if (e.kind() != event_kind::text_validated && e.kind() != event_kind::cancelled) return;
  tolvi_interface* root = tolvi_interface::instance();
  if (label_editor_w_) {
    if (root->get_pop_up() == label_editor_w_.get()) root->set_pop_up(nullptr);
    label_editor_w_->set_owner(nullptr);
    label_editor_w_.reset();
  }
  if (!root->get_focus()) root->set_focus(this);
  editing_ = false;
  if (e.kind() != event_kind::text_validated) return;
  set_label(e.s_value);
  notify_text_changed();
}

// --- state in the tag format -------------------------------------------------------------

std::ostream& toggle::write_xml(std::ostream& os) const {
  state_format::stream_guard keep(os);
  os << "<toggle>\n<toggle_item> ";
  item::write_xml(os);
  os << " </toggle_item> <value> " << (state_ ? 1 : 0) << " </value> <action_on_mouse_down> "
     << (action_on_mouse_down_ ? 1 : 0) << " </action_on_mouse_down> <editable> " << (editable_ ? 1 : 0)
     << " </editable> </toggle>\n";
  return os;
}

void toggle::read_xml(std::istream& is) {
  const xml_utils::stream_position start = xml_utils::remember_position(is);
  std::string token;
  is >> token;
  if (token != "<toggle>") {
    if (!is.fail()) xml_utils::restore_position(is, start);
    return;
  }
  state_format::reader r(is, ULRA_DETAIL_STRINGIZE(__FILE__));
  const auto flag = [&](bool& target, const char* tag, const char* close, std::uint32_t line) {
    if (r.read_flag(target, tag, line)) r.expect(close, line);
  };
  bool nested_failed = false;
  while (r.next(token) && token != "</toggle>") {
    if (token == "<toggle_item>") {
      const std::uint64_t before = state_format::reports_made();
      item::read_xml(is);
      if (is.fail()) {
        // The item's reader has said why when it failed the stream.
        nested_failed = state_format::reports_made() != before;
        break;
      }
      r.expect("</toggle_item>", __LINE__);
    } else if (token == "<value>") flag(state_, "<value>", "</value>", __LINE__);
    else if (token == "<action_on_mouse_down>")
      flag(action_on_mouse_down_, "<action_on_mouse_down>", "</action_on_mouse_down>", __LINE__);
    else if (token == "<editable>") flag(editable_, "<editable>", "</editable>", __LINE__);
  }
  if (!nested_failed) r.finish(token, "</toggle>", __LINE__);
  update_layout();
}

// --- drawing -----------------------------------------------------------------------------

void toggle::init_draw(ivec2, float) {
  vertex_array_ = std::make_unique<face_array>();
  vertex_array_->init(face_vertices, GL_STREAM_DRAW);
}

void toggle::put_quad(gl::gl_vertex_c4f_v2f* v, std::int32_t first, std::int32_t list, float x0, float y0, float x1,
                      float y1, const rgba& left, const rgba& right) {
  const auto vertex = [](const rgba& c, float x, float y) {
    return gl::gl_vertex_c4f_v2f{static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b),
                                 static_cast<float>(c.a), x, y};
  };
  v[first + 0] = vertex(left, x0, y0);
  v[first + 1] = vertex(left, x0, y1);
  v[first + 2] = vertex(right, x1, y0);
  v[first + 3] = vertex(right, x1, y1);
  add_draw_run(list, {first, 4, GL_TRIANGLE_STRIP});
}

namespace {

look look_of(std::int32_t skin_type, toggle_style style) {
  if (style == toggle_style::flat) return look::flat;
  if (style == toggle_style::capsule || style == toggle_style::capsule_mirrored) return look::capsule;
  switch (skin_type) {
    case 15: case 16: case 18: case 108: case 123: case 171: return look::flat;
    case 46: case 57: return look::frameless;
    case 78: return look::inset;
    case 181: case 182: return look::capsule;
    default: return look::textured;
  }
}

// A capsule over the rectangle as two half-circle fans and a middle strip;
// returns the next free vertex.
std::int32_t put_capsule(gl::gl_vertex_c4f_v2f* v, std::int32_t first, float x0, float y0, float x1, float y1,
                         const rgba& c, const std::function<void(const draw_run&)>& add) {
  const auto vertex = [&](float x, float y) {
    return gl::gl_vertex_c4f_v2f{static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b),
                                 static_cast<float>(c.a), x, y};
  };
  const float r = std::max(0.0f, std::min(y1 - y0, x1 - x0) / 2);
  const float cy = (y0 + y1) / 2;
  const float left = x0 + r, right = x1 - r;
  std::int32_t n = first;
  // Left end: from the top through the far left to the bottom; right end the
  // other way round.
  for (const auto& [cx, start] : {std::pair{left, std::numbers::pi / 2}, std::pair{right, -std::numbers::pi / 2}}) {
    const std::int32_t fan = n;
    v[n++] = vertex(cx, cy);
    for (std::int32_t j = 0; j <= capsule_segments; ++j) {
      const double a = start + std::numbers::pi * j / capsule_segments;
      v[n++] = vertex(cx + static_cast<float>(std::cos(a)) * r, cy - static_cast<float>(std::sin(a)) * r);
    }
    add({fan, n - fan, GL_TRIANGLE_FAN});
  }
  v[n + 0] = vertex(left, y0);
  v[n + 1] = vertex(left, y1);
  v[n + 2] = vertex(right, y0);
  v[n + 3] = vertex(right, y1);
  add({n, 4, GL_TRIANGLE_STRIP});
  return n + 4;
}

}  // namespace

void toggle::refresh(ivec2 origin, float opacity) {
  // Rebuilt at every draw: the runs are emptied in place, so their storage
  // is reused and a drawn toggle allocates nothing per frame.
  clear_draw_runs();
  if (!vertex_array_) return;
  if (build_custom_geometry(origin, opacity)) return;
  const look l = look_of(skin_type_, draw_style_);
  if (l == look::textured) return;

  const rgba highlight = tolvi_interface::instance()->ui_colour(0);
  const ivec2 s = get_size();
  const auto x0 = static_cast<float>(origin.x), y0 = static_cast<float>(origin.y);
  const float x1 = x0 + static_cast<float>(s.x), y1 = y0 + static_cast<float>(s.y);
  const bool lit = hovered_ || (pressed_ && has_focus_);
  const double light = (hovered_ ? 0.25 : 0.0) + (pressed_ && has_focus_ ? 0.25 : 0.0);

  rgba fill;
  if (auto_colour_) {
    if (l == look::inset) fill = state_ ? highlight : white;
    else if (state_) fill = scaled(highlight, 0.4);
    else fill = grey(l == look::frameless ? 0.2 : 0.16);
  } else {
    fill = state_ ? second_colour_ : first_colour_;
  }
  fill = with_opacity(fill, opacity);

  gl::gl_vertex_c4f_v2f* v = vertex_array_->map_buffer();
  if (!v) {
    vertex_array_->unmap_buffer();
    return;
  }
  switch (l) {
    case look::flat: {
      rgba left = grey(dark_frame_ ? 0.1 : 0.16), right = left;
      if (skin_type_ == 16) left = right = error_frame;
      else if (skin_type_ == 18) left = right = warning_frame;
      else if (skin_type_ == 108) left = right = sound_only_frame;
      else if (drop_hover_) left = right = highlight;
      else if (skin_type_ == 123) left = right = grey(0.55);
      else if (state_) left = selection_start, right = selection_end;
      if (skin_type_ == 123) put_quad(v, 0, 0, x0 + 1, y1 - 1, x1 - 1, y1, with_opacity(left, opacity), with_opacity(right, opacity));
      else put_quad(v, 0, 0, x0, y0, x1, y1, with_opacity(left, opacity), with_opacity(right, opacity));
      put_quad(v, 4, 1, x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill, fill);
      if (lit) {
        const rgba h = with_opacity({1, 1, 1, light}, opacity);
        if (state_ || dark_frame_) put_quad(v, 8, 2, x0 + 1, y0 + 1, x1 - 1, y1 - 1, h, h);
        else put_quad(v, 8, 2, x0, y0, x1, y1, h, h);
      }
      break;
    }
    case look::frameless: {
      put_quad(v, 0, 0, x0, y0, x1, y1, fill, fill);
      if (lit || drop_hover_) {
        const rgba h = with_opacity({1, 1, 1, drop_hover_ ? 0.6 : light}, opacity);
        put_quad(v, 4, 1, x0, y0, x1, y1, h, h);
      }
      break;
    }
    case look::inset: {
      const rgba frame = with_opacity(drop_hover_ ? scaled(highlight, 0.55) : black, opacity);
      put_quad(v, 0, 0, x0, y0, x1, y1, frame, frame);
      put_quad(v, 4, 1, x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill, fill);
      if (lit) {
        const rgba h = with_opacity({1, 1, 1, light}, opacity);
        put_quad(v, 8, 2, x0 + 1, y0 + 1, x1 - 1, y1 - 1, h, h);
      }
      break;
    }
    case look::capsule: {
      const rgba frame = with_opacity(state_ ? selection_start : grey(dark_frame_ ? 0.1 : 0.16), opacity);
      std::int32_t n = 0;
      const auto runs = [this](std::int32_t list) {
        return [this, list](const draw_run& run) { add_draw_run(list, run); };
      };
      n = put_capsule(v, n, x0, y0, x1, y1, frame, runs(0));
      n = put_capsule(v, n, x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill, runs(1));
      if (lit) {
        const rgba h = with_opacity({1, 1, 1, light}, opacity);
        if (!state_ && !dark_frame_) put_capsule(v, n, x0, y0, x1, y1, h, runs(2));
        else put_capsule(v, n, x0 + 1, y0 + 1, x1 - 1, y1 - 1, h, runs(2));
      }
      break;
    }
    case look::textured: break;
  }
  vertex_array_->unmap_buffer();
}

void toggle::draw_run_list(std::size_t index) {
  if (!vertex_array_ || index >= draw_runs_.size()) return;
  for (const draw_run& run : draw_runs_[index]) {
    if (run.first < 0 || run.count <= 0) continue;
    vertex_array_->draw_arrays(static_cast<gl::gl_enum>(run.mode), static_cast<std::uint32_t>(run.first),
                               static_cast<std::uint32_t>(run.count));
  }
}

void toggle::draw_skin_picture(gl::texture* picture, const rgba& colour, std::int32_t mode, float opacity,
                               double brightness, float x, float y, float w, float h) {
  tolvi_interface* root = tolvi_interface::instance();
  const program_kind previous = root->get_bound_program_kind();
  root->bind_texture_program(picture);
  root->set_draw_color(colour, static_cast<colour_mode>(mode), opacity, brightness, false);
  picture->draw(x, y, w, h);
  root->bind_program(previous);
}

void toggle::on_draw(ivec2 origin, float opacity) {
  gl::debug_group_scope group(0, "toggle::on_draw()");
  tolvi_interface* root = tolvi_interface::instance();
  const ivec2 s = get_size();
  const auto x = static_cast<float>(origin.x), y = static_cast<float>(origin.y);
  const auto w = static_cast<float>(s.x), h = static_cast<float>(s.y);
  const bool lit = hovered_ || (pressed_ && has_focus_);

  if (!draw_custom_background(origin, opacity)) {
    const look l = look_of(skin_type_, draw_style_);
    const auto fill_colour = [&](double on_brightness, double off_brightness) {
      if (auto_colour_) {
        if (state_) root->draw_scaled_color(colour_mode::colour, opacity, on_brightness, false);
        else root->set_draw_color(white, colour_mode::pure_colour, opacity, off_brightness, false);
      } else {
        root->set_draw_color(state_ ? second_colour_ : first_colour_, colour_mode::colour, opacity, 1.0, false);
      }
    };
    switch (l) {
      case look::flat:
        if (skin_type_ == 16) root->set_draw_color(error_frame, colour_mode::pure_colour, opacity, 1.0, false);
        else if (skin_type_ == 18) root->set_draw_color(warning_frame, colour_mode::pure_colour, opacity, 1.0, false);
        else if (skin_type_ == 108)
          root->set_draw_color(sound_only_frame, colour_mode::pure_colour, opacity, 1.0, false);
        else if (drop_hover_) root->draw_scaled_color(colour_mode::colour, opacity, 1.0, false);
        else if (skin_type_ == 123) root->draw_scaled_color(colour_mode::colour, opacity, 0.6, false);
        else root->set_draw_color(black, colour_mode::pure_colour, opacity, 1.0, false);
        draw_run_list(0);
        fill_colour(0.4, 0.2);
        if (!(skin_type_ == 123 && !state_ && auto_colour_)) draw_run_list(1);
        if (skin_overlay_) {
          if (gl::texture* picture =
                  root->get_skin().get_texture(skin_type_, state_ ? skin_state::selected : skin_state::free).second)
            draw_skin_picture(picture, white, static_cast<std::int32_t>(colour_mode::ignore_colour), opacity, 1.0, x,
                              y, w, h);
        }
        if (lit) {
          root->set_draw_color(white, colour_mode::pure_colour, opacity, 1.0, false);
          draw_run_list(2);
        }
        break;
      case look::inset:
        if (drop_hover_) root->draw_scaled_color(colour_mode::colour, opacity, 1.0, false);
        else root->set_draw_color(black, colour_mode::pure_colour, opacity, 1.0, false);
        draw_run_list(0);
        fill_colour(0.4, 0.2);
        draw_run_list(1);
        if (lit) {
          root->set_draw_color(white, colour_mode::pure_colour, opacity, 1.0, false);
          draw_run_list(2);
        }
        break;
      case look::frameless:
        if (skin_type_ == 57) {
          if (state_) {
            if (auto_colour_) root->draw_scaled_color(colour_mode::colour, opacity, 0.4, false);
            else root->set_draw_color(second_colour_, colour_mode::colour, opacity, 1.0, false);
            draw_run_list(0);
          }
          if (lit || drop_hover_) {
            root->set_draw_color(white, colour_mode::pure_colour, opacity, 1.0, false);
            draw_run_list(1);
          }
        } else {
          fill_colour(0.2, 0.05);
          draw_run_list(0);
          if (lit || drop_hover_) {
            root->set_draw_color(white, colour_mode::pure_colour, opacity, 1.0, false);
            draw_run_list(1);
          }
        }
        break;
      case look::capsule: {
        const bool mirrored = skin_type_ == 182 || draw_style_ == toggle_style::capsule_mirrored;
        if (mirrored) {
          glMatrixMode(GL_MODELVIEW);
          glPushMatrix();
          glTranslatef(w + 2 * x, 0.0f, 0.0f);
          glRotatef(180.0f, 0.0f, 1.0f, 0.0f);
        }
        root->set_draw_color(white, colour_mode::pure_colour, opacity, 1.0, false);
        draw_run_list(0);
        draw_run_list(1);
        if (lit) draw_run_list(2);
        if (mirrored) glPopMatrix();
        break;
      }
      case look::textured: {
        const skin_state st = state_ ? skin_state::selected : hovered_ ? skin_state::hover : skin_state::free;
        if (gl::texture* picture = root->get_skin().get_texture(skin_type_, st).second) {
          double brightness = hovered_ ? 1.2 : 1.0;
          if (pressed_ && has_focus_) brightness += 0.2;
          const program_kind previous = root->get_bound_program_kind();
          root->bind_texture_program(picture);
          if (auto_colour_) {
            root->draw_scaled_color(state_ ? colour_mode::blend_keep_white : colour_mode::ignore_colour, opacity,
                                    brightness, false);
            if (state_) {
              const rgba c{selection_start.r, selection_start.g, selection_start.b, opacity * brightness};
              glColor4d(c.r, c.g, c.b, c.a);
            }
          } else {
            root->set_draw_color(state_ ? second_colour_ : first_colour_, colour_mode::blend_keep_white, opacity,
                                 brightness, false);
          }
          picture->draw(x, y, w, h);
          root->bind_program(previous);
        }
        break;
      }
    }
  }
  draw_text_and_decorations(origin, opacity);
}

void toggle::draw_text_and_decorations(ivec2 origin, float opacity) {
  tolvi_interface* root = tolvi_interface::instance();
  const ivec2 s = get_size();
  const std::int32_t x = origin.x, y = origin.y, w = s.x, h = s.y;
  const bool icon = icon_loaded();
  const std::int32_t side = has_side_button_ ? side_button_size_.x : 0;

  // 1. The text.
  if (!editing_ && show_label_ && !displayed_label_.empty()) {
    std::int32_t f = 4, room = w;
    if (icon && w > h) {
      f = h + 8;
      room = w - h - 4;
    }
    if (has_side_button_) room -= side + 4;
    std::int32_t tx = 0;
    if (label_alignment_.x == 1) tx = f + 4;
    else if (label_alignment_.x == 2) tx = f + room - label_size_.x - 4;
    else {
      tx = std::max(f, w / 2 - label_size_.x / 2);
      if (has_side_button_) tx -= std::max(0, label_size_.x + side + tx + 4 - w);
    }
    std::int32_t area_top = 0, area_height = h;
    if (icon && h > w) {
      area_top = w;
      area_height = h - w;
    }
    const std::int32_t line = font_manager::instance()->line_height(font_);
    std::int32_t ty = area_top + area_height / 2 + line / 2;
    if (label_alignment_.y == 1) ty = area_top + label_size_.y + 2;
    else if (label_alignment_.y == 2) ty = area_top + area_height - 2;
    const rgba kept = root->get_ui_text_colour();
    if (!default_text_colour_) root->set_ui_text_colour(text_colour_.r, text_colour_.g, text_colour_.b, text_colour_.a);
    root->draw_text(text_cache_, static_cast<float>(x + tx), static_cast<float>(y + ty), displayed_label_, opacity,
                    font_);
    if (!default_text_colour_) root->set_ui_text_colour(kept.r, kept.g, kept.b, kept.a);
  }

  // 2. The alert and lock looks' picture at the right end.
  if (skin_type_ == 16 || skin_type_ == 18 || skin_type_ == 108 || skin_type_ == 171) {
    if (gl::texture* picture = root->get_skin().get_texture(skin_type_, skin_state::free).second) {
      const std::int32_t pw = picture->width(), ph = picture->height();
      std::int32_t px = x + w - pw - 5;
      if (has_side_button_) px -= side + 5;
      draw_skin_picture(picture, white, static_cast<std::int32_t>(colour_mode::ignore_colour), opacity, 1.0,
                        static_cast<float>(px), static_cast<float>(y + h / 2 - ph / 2), static_cast<float>(pw),
                        static_cast<float>(ph));
    }
  }

  // 3. The icon, keeping its aspect ratio.
  if (icon && icon_->width() > 0 && icon_->height() > 0) {
    const double tw = icon_->width(), th = icon_->height();
    if (h < w - 8) {
      const auto ih = static_cast<std::int32_t>((h - 2) * icon_scale_);
      const double iw = ih * tw / th;
      draw_skin_picture(icon_.get(), white, static_cast<std::int32_t>(colour_mode::ignore_colour), opacity, 1.0,
                        static_cast<float>(x + (h - ih) / 2 + 4), static_cast<float>(y + (h - ih) / 2),
                        static_cast<float>(iw), static_cast<float>(ih));
    } else {
      const auto iw = static_cast<std::int32_t>((w - 2) * icon_scale_);
      const double ih = iw * th / tw;
      draw_skin_picture(icon_.get(), white, static_cast<std::int32_t>(colour_mode::ignore_colour), opacity, 1.0,
                        static_cast<float>(x + (w - iw) / 2), static_cast<float>(y + (w - iw) / 2),
                        static_cast<float>(iw), static_cast<float>(ih));
    }
  }

  // 4. The side button, shown while on or hovered (it reacts to clicks
  // either way).
  if (has_side_button_ && (state_ || hovered_)) {
    const skin_state st = side_button_hovered_ ? skin_state::selected : skin_state::free;
    if (gl::texture* picture = root->get_skin().get_texture(side_button_skin_type_, st).second) {
      const std::int32_t dw = std::min(w - 4, side_button_size_.x);
      const std::int32_t eh = std::min(h - 4, side_button_size_.y);
      draw_skin_picture(picture, white,
                        static_cast<std::int32_t>(side_button_pressed_ ? colour_mode::blend_keep_white
                                                                       : colour_mode::ignore_colour),
                        opacity, 1.0, static_cast<float>(x + w - dw - 4), static_cast<float>(y + h / 2 - eh / 2),
                        static_cast<float>(dw), static_cast<float>(eh));
    }
  }
}

}  // namespace ulra::tolvi
