// The label's text model, layout, drawing and state element. Editing, the
// arithmetic and the timecode reading are in label_edit_impl.cpp.

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <istream>
#include <limits>
#include <ostream>
#include <string>

#include "ulra/assert.h"
#include "ulra/gl/gl_tools.h"
#include "ulra/gl/ui/tolvi/button.h"
#include "ulra/gl/ui/tolvi/container.h"
#include "ulra/gl/ui/tolvi/label.h"
#include "ulra/gl/ui/tolvi/state_format.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/xml_utils.h"

namespace ulra::tolvi {

namespace {

// The most display lines a state element may hold: one per byte of the
// longest text.
constexpr std::size_t max_read_lines = label::max_text_bytes;

// One line of a state stream into `line`, at most `limit` bytes: a longer
// line fails the stream (false) instead of growing without bound.
bool read_line(std::istream& is, std::string& line, std::size_t limit) {
  line.clear();
  for (int c = is.get(); c != std::char_traits<char>::eof(); c = is.get()) {
    if (c == '\n') return true;
    if (line.size() >= limit) {
      is.setstate(std::ios::failbit);
      return false;
    }
    line.push_back(static_cast<char>(c));
  }
  return !line.empty();
}

bool has_texture(std::int32_t skin) {
  return !(skin == 15 || skin == 16 || skin == 18 || skin == label::default_skin || skin == 95 ||
           skin == label::search_skin);
}

}  // namespace

label::label(const std::string& text, std::int32_t id) : item(text, id) {
  skin_type_ = default_skin;
  show_label_ = true;
  // The stored text must differ from `text` for the first layout to run.
  label_ += "force_set_label";
  set_text_lines(text.size() > max_text_bytes ? text.substr(0, max_text_bytes) : text);
  if (label_as_tooltip_) set_tooltip(text);
}

label::label(const label& other)
    : item(other),
      editable_(other.editable_),
      editing_(other.editing_),
      key_consumed_(other.key_consumed_),
      selection_anchor_(other.selection_anchor_),
      caret_(other.caret_),
      blink_counter_(other.blink_counter_),
      mouse_selecting_(other.mouse_selecting_),
      margin_x_(other.margin_x_),
      margin_y_(other.margin_y_),
      text_mode_(other.text_mode_),
      validation_pattern_(other.validation_pattern_),
      validation_regex_(other.validation_regex_),
      placeholder_(other.placeholder_),
      search_box_region_(other.search_box_region_) {
  // Glyph runs hold GL names of the original's; the copy lays out its own.
  label_text_lines_.reserve(other.label_text_lines_.size());
  for (const label_text_line& l : other.label_text_lines_) {
    label_text_line c;
    c.label_string_ = l.label_string_;
    c.label_width_ = l.label_width_;
    label_text_lines_.push_back(std::move(c));
  }
}

label::~label() {
  if (editing_) {
    destroying_ = true;
    editing_ = false;
    mouse_selecting_ = false;
    send_text_event();
  }
}

void label::set_label(const std::string& text) {
  if (editable_ && editing_) return;
  if (text == label_) return;
  set_text_lines(text.size() > max_text_bytes ? text.substr(0, max_text_bytes) : text);
  if (label_as_tooltip_) set_tooltip(text);
}

bool label::multi_line() const { return text_mode_ == text_mode::multi_line || text_mode_ == text_mode::wrapped; }

std::int32_t label::line_height() const { return font_manager::instance()->line_height(font_); }

std::vector<label_text_line> label::layout_paragraph(const std::string& s) const {
  ULRA_ASSERT(s.find('\n') == ::std::string::npos);
  std::vector<label_text_line> out;
  font_manager* fonts = font_manager::instance();
  const font_metrics* m = fonts->get_font(font_);
  auto width = [&](std::string_view t) {
    return m ? font_manager::text_width(std::string(t), *m, font_.scale) : 0;
  };
  auto emit = [&](std::string_view t) {
    label_text_line l;
    l.label_string_ = std::string(t);
    l.label_width_ = width(t);
    out.push_back(std::move(l));
  };
  if (text_mode_ != text_mode::wrapped || !m) {
    emit(s);
    return out;
  }
  const std::int32_t L = get_size().x - margin_x_;
  const std::int32_t o = width("O");
  if (width(s) < L - 2 * o) {
    emit(s);
    return out;
  }
  const std::string_view piece(s);
  const std::size_t n = piece.size();
  const double cut_limit = L - 4 * o;
  // Characters cut one by one from `from` up to `to`: each piece that
  // reaches the limit becomes a line (at least one character each, so the
  // walk always advances); the rest is returned as the next line start.
  auto cut = [&](std::size_t from, std::size_t to) {
    double acc = 0;
    std::size_t begin = from;
    for (std::size_t i = from; i < to; ++i) {
      acc += static_cast<double>(m->advances[static_cast<unsigned char>(piece[i])]) * font_.scale;
      if (acc >= cut_limit) {
        emit(piece.substr(begin, i + 1 - begin));
        begin = i + 1;
        acc = 0;
      }
    }
    return begin;
  };
  std::size_t start = 0;
  std::size_t accepted = 0;  // end of the accepted text, behind its blank
  std::size_t search = 1;
  while (start < n) {
    const std::size_t blank = piece.find(' ', std::min(search, n));
    const std::size_t end = blank == std::string_view::npos ? n : blank + 1;
    const std::string_view candidate = piece.substr(start, end - start);
    if (width(candidate) < L - 2 * o) {
      if (end == n) {
        emit(candidate);
        break;
      }
      accepted = end;
      search = end;
      continue;
    }
    if (std::count(candidate.begin(), candidate.end(), ' ') >= 2 && accepted > start) {
      emit(piece.substr(start, accepted - start));
      start = accepted;
      search = start + 1;
      continue;
    }
    const std::size_t rest = cut(start, end);
    start = rest;
    accepted = start;
    search = start + 1;
  }
  return out;
}

void label::set_text_lines(const std::string& text) {
  label_ = text;
  displayed_label_ = text;
  if (!multi_line() && label_text_lines_.size() == 1) {
    // The one line is rewritten in place, keeping its storage and glyph
    // cache: a field whose value changes every frame allocates nothing.
    label_text_line& l = label_text_lines_.front();
    l.label_string_ = label_;
    std::replace(l.label_string_.begin(), l.label_string_.end(), '\n', ' ');
    const font_metrics* m = font_manager::instance()->get_font(font_);
    l.label_width_ = m ? font_manager::text_width(l.label_string_, *m, font_.scale) : 0;
  } else if (multi_line()) {
    label_text_lines_.clear();
    std::size_t from = 0;
    while (true) {
      const std::size_t lf = label_.find('\n', from);
      const std::string piece = label_.substr(from, lf == std::string::npos ? std::string::npos : lf - from);
      for (label_text_line& l : layout_paragraph(piece)) label_text_lines_.push_back(std::move(l));
      if (lf == std::string::npos) break;
      from = lf + 1;
    }
  } else {
    label_text_lines_.clear();
    std::string one = label_;
    std::replace(one.begin(), one.end(), '\n', ' ');
    for (label_text_line& l : layout_paragraph(one)) label_text_lines_.push_back(std::move(l));
  }
  std::int32_t widest = 0;
  for (const label_text_line& l : label_text_lines_) widest = std::max(widest, l.label_width_);
  label_size_ = {widest, line_height() * static_cast<std::int32_t>(label_text_lines_.size()) + 2 * margin_y_};
  selection_anchor_ = std::clamp(selection_anchor_, 0, static_cast<std::int32_t>(label_.size()));
  caret_ = std::clamp(caret_, 0, static_cast<std::int32_t>(label_.size()));
  refresh_pending_ = true;
  update_layout();
}

void label::set_editable(bool flag) {
  editable_ = flag;
  cursor_ = arrow_cursor + (flag ? 1 : 0);
}

void label::set_text_mode(text_mode mode) {
  text_mode_ = mode;
  if (!editing_) set_text_lines(label_);
}

void label::set_text_mode(text_mode mode, const std::string& placeholder) {
  placeholder_ = placeholder;
  set_text_mode(mode);
}

void label::set_margins(std::int32_t x, std::int32_t y) {
  margin_x_ = x;
  margin_y_ = y;
  if (!editing_) set_text_lines(label_);
}

void label::set_skin_type(std::int32_t type) {
  skin_type_ = type;
  show_label_ = !has_texture(type);
  if (type == search_skin) label_alignment_ = {1, 0};
  if (show_label_) return;
  // A textured look takes the picture's size.
  if (tolvi_interface::instance()->ui_programs_loaded()) {
    auto [found, texture] = tolvi_interface::instance()->get_skin().get_texture(type, skin_state::free);
    if (found && texture) set_size(texture->width(), texture->height());
  }
}

ivec2 label::get_size() const {
  if (!editing_) return size_;
  return {std::max(size_.x, label_size_.x + 8), std::max(size_.y, label_size_.y)};
}

void label::update_layout() {
  if (layout_lock_) return;
  layout_lock_ = true;
  if (auto_size_) {
    size_ = {std::min(std::max(label_size_.x + 8, min_size_.x), max_size_.x),
             std::min(std::max(label_size_.y, min_size_.y), max_size_.y)};
    refresh_pending_ = true;
  }
  if (parent_) parent_->update_layout();
  layout_lock_ = false;
}

void label::on_focus_lost(item* next) {
  if (has_focus_ && editing_) set_editing(false);
  item::on_focus_lost(next);
}

void label::on_mouse_enter() {
  item::on_mouse_enter();
  if (skin_type_ != search_skin) return;
  const ivec2 m = tolvi_interface::instance()->get_mouse_position();
  const ivec2 a = get_absolute_position();
  search_box_region_ = search_hit({m.x - a.x, m.y - a.y});
  cursor_ = search_box_region_ == 3 ? text_cursor : arrow_cursor;
}

void label::on_mouse_leave() {
  item::on_mouse_leave();
  if (skin_type_ != search_skin) return;
  search_box_region_ = 0;
  cursor_ = arrow_cursor;
}

void label::apply_event(const event& e) {
  if (e.id == id_ && e.event_type == static_cast<std::int32_t>(event_kind::text_validated)) set_label(e.s_value);
}

std::int32_t label::count_char(const std::string& text, char c) {
  return static_cast<std::int32_t>(std::count(text.begin(), text.end(), c));
}

std::int32_t label::search_hit(ivec2 p) {
  skin& s = tolvi_interface::instance()->get_skin();
  const gl::texture* clear = s.get_texture(clear_icon_skin, skin_state::free).second;
  const gl::texture* magnifier = s.get_texture(search_icon_skin, skin_state::free).second;
  if (!clear || !magnifier) return 3;
  const std::int32_t w = get_size().x, h = get_size().y;
  const std::int32_t a = clear->width(), d = magnifier->width();
  if (w - 3 - 5 - d - a < p.x && p.x < w - d && 0 < p.y && p.y < h) return 1;
  if (w - 3 - d < p.x && p.x < w && 0 < p.y && p.y < h) return 2;
  return 3;
}

// --- placement ----------------------------------------------------------------

std::int32_t label::text_top() const {
  const std::int32_t H = get_size().y;
  const std::int32_t used = line_height() * static_cast<std::int32_t>(label_text_lines_.size());
  switch (label_alignment_.y) {
    case 1:
      return margin_y_;
    case 2: {
      const std::int32_t v = H - used - margin_y_ / 2;
      return v < 1 ? 0 : v;
    }
    default:
      return std::max(0, H - used) / 2;
  }
}

std::int32_t label::line_left(std::int32_t w) const {
  const std::int32_t W = get_size().x;
  switch (label_alignment_.x) {
    case 1:
      return margin_x_;
    case 2:
      return std::max(margin_x_, W - w);
    default:
      return std::max(margin_x_, W / 2 - w / 2);
  }
}

// --- state element --------------------------------------------------------------

std::ostream& label::write_xml(std::ostream& os) const {
  state_format::stream_guard keep(os);
  os << "<label>\n<label_item> ";
  item::write_xml(os);
  os << " </label_item> ";
  os << "<editable> " << (editable_ ? 1 : 0) << " </editable> ";
  for (const label_text_line& l : label_text_lines_) {
    os << "<label_info_item>\n\n<label_name>\n" << l.label_string_ << "\n</label_name>\n";
    os << "\n<label_width>\n" << l.label_width_ << " </label_width> </label_info_item>\n";
  }
  os << "<text_mode> " << static_cast<std::int32_t>(text_mode_) << " </text_mode> </label>\n";
  return os;
}

void label::read_xml(std::istream& is) {
  const xml_utils::stream_position start = xml_utils::remember_position(is);
  std::string token;
  is >> token;
  if (token != "<label>") {
    if (!is.fail()) xml_utils::restore_position(is, start);
    return;
  }
  state_format::reader r(is, ULRA_DETAIL_STRINGIZE(__FILE__));
  std::vector<label_text_line> lines;
  bool lines_read = false;
  std::size_t bytes = 0;
  bool nested_failed = false;
  while (r.next(token) && token != "</label>") {
    if (token == "<label_item>") {
      const std::uint64_t before = state_format::reports_made();
      item::read_xml(is);
      if (is.fail()) {
        nested_failed = state_format::reports_made() != before;
        break;
      }
      r.expect("</label_item>", __LINE__);
    } else if (token == "<editable>") {
      bool v = editable_;
      if (r.read_flag(v, "<editable>", __LINE__)) {
        r.expect("</editable>", __LINE__);
        set_editable(v);
      }
    } else if (token == "<text_mode>") {
      std::int32_t v = 0;
      if (!r.read(v, "<text_mode>", __LINE__)) break;
      if (r.check(v >= 0 && v <= 8, "text_mode within 0 to 8", __LINE__)) text_mode_ = static_cast<text_mode>(v);
      r.expect("</text_mode>", __LINE__);
    } else if (token == "<label_info_item>") {
      lines_read = true;
      label_text_line l;
      std::string t;
      if (!r.next(t)) break;
      if (t == "<label_name>") {
        // The name is the first non-empty line; a line "</label_name>"
        // there means an empty name.
        std::string line;
        read_line(is, line, max_text_bytes);  // the rest of the tag's line
        bool closed = false;
        while (!is.fail() && read_line(is, line, max_text_bytes)) {
          if (!line.empty() && line.back() == '\r') line.pop_back();
          if (line.empty()) continue;
          if (line == "</label_name>") closed = true;
          else l.label_string_ = line;
          break;
        }
        if (is.fail()) {
          // A name longer than any label holds; a cut stream is reported
          // at the element's end.
          if (!is.eof()) r.check(false, "label_name within limits", __LINE__);
          break;
        }
        if (!closed) r.expect("</label_name>", __LINE__);
        if (!r.next(t)) break;
      }
      if (t == "<label_width>") {
        std::int32_t w = 0;
        if (!r.read(w, "<label_width>", 0, state_format::max_pixels, __LINE__)) {
          if (is.fail()) break;
        } else {
          l.label_width_ = w;
        }
        r.expect("</label_width>", __LINE__);
        if (!r.next(t)) break;
      }
      r.check(t == "</label_info_item>", "token == \"</label_info_item>\"", __LINE__);
      bytes += l.label_string_.size() + 1;
      if (!r.check(lines.size() < max_read_lines && bytes <= max_text_bytes, "label lines within limits",
                   __LINE__)) {
        is.setstate(std::ios::failbit);
        break;
      }
      lines.push_back(std::move(l));
    }
    // Any other token is skipped.
  }
  if (!nested_failed) r.finish(token, "</label>", __LINE__);
  if (label_.size() > max_text_bytes) label_.resize(max_text_bytes);
  // A label always has a line: an element whose lines could not be read
  // keeps the ones it had.
  if (lines_read && !lines.empty()) {
    label_text_lines_ = std::move(lines);
  } else if (label_text_lines_.empty()) {
    label_text_lines_.emplace_back();
  }
  std::int32_t widest = 0;
  for (const label_text_line& l : label_text_lines_) widest = std::max(widest, l.label_width_);
  label_size_ = {widest, line_height() * static_cast<std::int32_t>(label_text_lines_.size()) + 2 * margin_y_};
  selection_anchor_ = std::clamp(selection_anchor_, 0, static_cast<std::int32_t>(label_.size()));
  caret_ = std::clamp(caret_, 0, static_cast<std::int32_t>(label_.size()));
  refresh_pending_ = true;
}

// --- drawing ----------------------------------------------------------------------

void label::init_draw(ivec2, float) {
  geometry_ = std::make_unique<gl::gl_vertex_array<gl::gl_vertex_c4f_v2f>>(true);
  geometry_->init(8, GL_STREAM_DRAW);
}

void label::refresh(ivec2 origin, float opacity) {
  item::refresh(origin, opacity);
  const bool framed = skin_type_ == search_skin ||
                      (!editing_ && (skin_type_ == 15 || skin_type_ == 16 || skin_type_ == 18));
  if (framed) {
    add_draw_run(0, {0, 4, GL_TRIANGLE_STRIP});
    add_draw_run(1, {4, 4, GL_TRIANGLE_STRIP});
  } else if (editing_) {
    add_draw_run(0, {0, 4, GL_TRIANGLE_STRIP});
  }
}

void label::fill_quad(std::int32_t first, const rgba& colour, colour_mode mode, float opacity, double brightness) {
  tolvi_interface::instance()->set_draw_color(colour, mode, opacity, brightness, false);
  if (!geometry_ || geometry_->size() < first + 4) return;
  // The program takes the vertex colour: the quad carries the colour.
  const auto r = static_cast<float>(colour.r), g = static_cast<float>(colour.g), b = static_cast<float>(colour.b),
             a = static_cast<float>(colour.a * opacity);
  if (gl::gl_vertex_c4f_v2f* v = geometry_->map_buffer()) {
    for (std::int32_t i = 0; i < 8; ++i) {
      v[i] = quad_[static_cast<std::size_t>(i)];
      if (i >= first && i < first + 4) {
        v[i].r = r;
        v[i].g = g;
        v[i].b = b;
        v[i].a = a;
      }
    }
  }
  geometry_->unmap_buffer();
  geometry_->draw_arrays(GL_TRIANGLE_STRIP, first, 4);
}

void label::on_draw(ivec2 origin, float opacity) {
  gl::debug_group_scope group(0, "label::on_draw()");
  // A copy of a drawn label counts as initialised but has no array yet.
  if (!geometry_) init_draw(origin, opacity);
  tolvi_interface* root = tolvi_interface::instance();
  const ivec2 size = get_size();
  const auto x0 = static_cast<float>(origin.x), y0 = static_cast<float>(origin.y);
  const auto x1 = static_cast<float>(origin.x + size.x), y1 = static_cast<float>(origin.y + size.y);
  quad_[0] = {1, 1, 1, 1, x0, y0};
  quad_[1] = {1, 1, 1, 1, x0, y1};
  quad_[2] = {1, 1, 1, 1, x1, y0};
  quad_[3] = {1, 1, 1, 1, x1, y1};
  quad_[4] = {1, 1, 1, 1, x0 + 1, y0 + 1};
  quad_[5] = {1, 1, 1, 1, x0 + 1, y1 - 1};
  quad_[6] = {1, 1, 1, 1, x1 - 1, y0 + 1};
  quad_[7] = {1, 1, 1, 1, x1 - 1, y1 - 1};

  if (editing_) {
    // The grown box may reach beyond the parent's clip.
    const bool clip_was_on = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    glDisable(GL_SCISSOR_TEST);
    if (skin_type_ == search_skin) draw_search_look(origin, opacity);
    else fill_quad(0, {1, 1, 1, 1}, colour_mode::pure_colour, opacity, 1.0);
    ++blink_counter_;
    draw_editing_marks(origin, opacity);
    if (show_label_) {
      const rgba previous = root->get_ui_text_colour();
      root->set_ui_text_colour(0, 0, 0, 1);
      draw_text_lines(origin, opacity);
      root->set_ui_text_colour(previous.r, previous.g, previous.b, previous.a);
    }
    if (clip_was_on) glEnable(GL_SCISSOR_TEST);
    return;
  }

  if (skin_type_ == 15 || skin_type_ == 16 || skin_type_ == 18) {
    const rgba frame = skin_type_ == 15 ? rgba{0, 0, 0, 1} : skin_type_ == 16 ? rgba{0.9, 0, 0, 1} : rgba{0.89, 0.65, 0, 1};
    fill_quad(0, frame, colour_mode::pure_colour, opacity, 1.0);
    const double level = text_mode_ == text_mode::search ? 1.0 : 0.6;
    fill_quad(4, first_colour_, colour_mode::colour, static_cast<float>(opacity * first_colour_.a), level);
    if (skin_type_ != 15) {
      if (!end_button_ || end_button_skin_ != skin_type_) {
        end_button_ = std::make_unique<button>("", invalid_id);
        end_button_->set_skin_type(skin_type_);
        end_button_skin_ = skin_type_;
      }
      const ivec2 b = end_button_->get_size();
      end_button_->draw({origin.x + size.x - b.x - 5, origin.y + size.y / 2 - b.y / 2}, opacity);
    }
  } else if (skin_type_ == search_skin) {
    draw_search_look(origin, opacity);
  } else if (skin_type_ != default_skin && skin_type_ != 95) {
    auto [found, texture] = root->get_skin().get_texture(skin_type_, skin_state::free);
    if (found && texture) {
      const program_kind previous = root->get_bound_program_kind();
      root->bind_texture_program(texture);
      root->set_draw_color(first_colour_, colour_mode::blend, opacity, 1.0, false);
      texture->draw(x0, y0, static_cast<float>(size.x), static_cast<float>(size.y));
      root->bind_program(previous);
    }
  }
  if (!show_label_) return;

  // The text, clipped to the label (and to the clip found).
  GLint previous_box[4];
  glGetIntegerv(GL_SCISSOR_BOX, previous_box);
  const bool was_on = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
  GLint outer[4] = {previous_box[0], previous_box[1], previous_box[2], previous_box[3]};
  if (!was_on) {
    outer[0] = 0;
    outer[1] = 0;
    outer[2] = root->get_width();
    outer[3] = root->get_height();
  }
  const ivec2 a = root->ui_to_window({origin.x, origin.y});
  const ivec2 b = root->ui_to_window({origin.x + size.x, origin.y + size.y});
  const std::int32_t height = root->get_height();
  const std::int32_t cx0 = std::max(a.x, outer[0]), cx1 = std::min(b.x, outer[0] + outer[2]);
  const std::int32_t cy0 = std::max(height - b.y, outer[1]), cy1 = std::min(height - a.y, outer[1] + outer[3]);
  const rgba previous_text = root->get_ui_text_colour();
  if (!default_text_colour_) root->set_ui_text_colour(text_colour_.r, text_colour_.g, text_colour_.b, text_colour_.a);
  if (cx1 > cx0 && cy1 > cy0) {
    glScissor(cx0, cy0, cx1 - cx0, cy1 - cy0);
    glEnable(GL_SCISSOR_TEST);
    draw_text_lines(origin, opacity);
  }
  root->set_ui_text_colour(previous_text.r, previous_text.g, previous_text.b, previous_text.a);
  glScissor(outer[0], outer[1], outer[2], outer[3]);
  was_on ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
}

void label::draw_text_lines(ivec2 origin, float opacity) {
  tolvi_interface* root = tolvi_interface::instance();
  const std::int32_t lh = line_height();
  const std::int32_t v = text_top();
  if (text_mode_ == text_mode::search && label_.empty() && !editing_) {
    const std::int32_t w = font_manager::instance()->text_width(placeholder_, font_);
    if (label_text_lines_.empty()) return;
    root->draw_text(label_text_lines_.front().render_cache, static_cast<float>(origin.x + line_left(w)),
                    static_cast<float>(origin.y + v + lh), placeholder_, opacity, font_);
    return;
  }
  for (std::size_t i = 0; i < label_text_lines_.size(); ++i) {
    label_text_line& l = label_text_lines_[i];
    if (l.label_string_.empty()) continue;
    root->draw_text(l.render_cache, static_cast<float>(origin.x + line_left(l.label_width_)),
                    static_cast<float>(origin.y + v + lh * static_cast<std::int32_t>(i + 1)), l.label_string_,
                    opacity, font_);
  }
}

void label::draw_search_look(ivec2 origin, float opacity) {
  tolvi_interface* root = tolvi_interface::instance();
  const bool active = editing_ || !label_.empty();
  const double grey = search_box_region_ == 3 ? 0.55 : 0.4;
  text_colour_ = {grey, grey, grey, 1};
  default_text_colour_ = false;
  fill_quad(0, text_colour_, colour_mode::pure_colour, opacity, 1.0);
  fill_quad(4, active ? rgba{1, 1, 1, 1} : rgba{0.1176, 0.1176, 0.1176, 1}, colour_mode::pure_colour, opacity, 1.0);
  skin& s = root->get_skin();
  const ivec2 size = get_size();
  auto picture = [&](gl::texture* t, float x) {
    const program_kind previous = root->get_bound_program_kind();
    root->bind_texture_program(t);
    root->set_draw_color({1, 1, 1, 1}, colour_mode::ignore_colour, opacity, 1.0, false);
    t->draw(x, static_cast<float>(origin.y + size.y / 2 - t->height() / 2), static_cast<float>(t->width()),
            static_cast<float>(t->height()));
    root->bind_program(previous);
  };
  const skin_state magnifier_state = active ? skin_state::selected
                                            : search_box_region_ == 3 ? skin_state::hover : skin_state::free;
  gl::texture* magnifier = s.get_texture(search_icon_skin, magnifier_state).second;
  if (!magnifier) return;
  const float mx = static_cast<float>(origin.x + size.x - 3 - magnifier->width());
  picture(magnifier, mx);
  if (label_.empty()) return;
  gl::texture* clear =
      s.get_texture(clear_icon_skin, search_box_region_ == 1 ? skin_state::hover : skin_state::free).second;
  if (clear) picture(clear, mx - 5 - static_cast<float>(clear->width()));
}

void label::draw_editing_marks(ivec2 origin, float opacity) {
  tolvi_interface* root = tolvi_interface::instance();
  const bool selection = selection_anchor_ != caret_;
  if (!selection && blink_counter_ % 60 >= 30) return;
  const rgba accent = tolvi_interface::get_accent_colour();
  const double brightness =
      selection ? 0.6 + 0.4 * (0.5 + 0.25 * std::sin(static_cast<double>(blink_counter_) / 15.0)) : 0.5;
  root->set_draw_color(accent, colour_mode::colour, opacity, brightness, false);
  const std::int32_t lh = line_height();
  auto from = marker_to_line_position(std::min(selection_anchor_, caret_));
  auto to = marker_to_line_position(std::max(selection_anchor_, caret_));
  const font_descriptor& f = font_;
  font_manager* fonts = font_manager::instance();
  const std::int32_t H = get_size().y;
  const auto n = static_cast<std::int32_t>(label_text_lines_.size());
  for (std::int32_t i = from.first; i <= to.first && i < n; ++i) {
    const std::string& s = label_text_lines_[static_cast<std::size_t>(i)].label_string_;
    const auto len = static_cast<std::int32_t>(s.size());
    const std::int32_t c0 = std::clamp(i == from.first ? from.second : 0, 0, len);
    const std::int32_t c1 = std::clamp(i == to.first ? to.second : len, c0, len);
    const std::int32_t x = origin.x + line_left(label_text_lines_[static_cast<std::size_t>(i)].label_width_) +
                           fonts->text_width(s.substr(0, static_cast<std::size_t>(c0)), f);
    const std::int32_t w = std::max(1, fonts->text_width(s.substr(static_cast<std::size_t>(c0),
                                                                  static_cast<std::size_t>(c1 - c0)), f));
    std::int32_t y = origin.y + i * lh + 1;
    if (label_alignment_.y == 0) {
      const std::int32_t N = (H - n * (lh + 2)) / 2;
      if (N >= 0 && H >= i * lh + 1 + (lh + 2) + N) y += N - 1;
    }
    glRecti(x, y, x + w, y + lh + 2);
  }
}

}  // namespace ulra::tolvi
