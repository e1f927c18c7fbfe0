#include <GL/glew.h>

#include <cmath>
#include <istream>
#include <ostream>
#include <string>

#include "ulra/assert.h"
#include "ulra/gl/gl_tools.h"
#include "ulra/gl/ui/tolvi/line.h"
#include "ulra/gl/ui/tolvi/state_format.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/xml_utils.h"

namespace ulra::tolvi {

namespace {

constexpr std::uint32_t line_vertices = 7;

bool sane_width(float w) { return std::isfinite(w) && w >= 0.0f && w <= static_cast<float>(state_format::max_pixels); }

}  // namespace

line::line(const std::string& label, std::int32_t id) : item(label, id) {
  size_ = {120, 8};
  auto_size_ = false;
}

line::line(std::int32_t width, std::int32_t height, float line_width, bool vertical, std::int32_t id)
    : item("", id), vertical_(vertical) {
  set_line_width(line_width);
  size_ = {width, height};
  auto_size_ = false;
}

line::line(const line& other)
    : item(other),
      vertical_(other.vertical_),
      line_width_(other.line_width_),
      manipulable_(other.manipulable_),
      show_grip_(other.show_grip_),
      dragging_(false),
      last_drag_position_(other.last_drag_position_) {
  if (other.vertices_) vertices_ = std::make_unique<gl::gl_vertex_array<gl::gl_vertex_v2f>>(*other.vertices_);
}

line::~line() = default;

void line::set_vertical(bool flag) {
  vertical_ = flag;
  if (manipulable_) cursor_ = vertical_ ? west_east_cursor : north_south_cursor;
}

void line::set_line_width(float width) {
  if (!ULRA_ASSERT(sane_width(width))) return;
  line_width_ = width;
}

void line::set_manipulable(bool flag) {
  manipulable_ = flag;
  cursor_ = !flag ? arrow_cursor : vertical_ ? west_east_cursor : north_south_cursor;
}

void line::drag_step(ivec2 position) {
  const ivec2 moved{position.x - last_drag_position_.x, position.y - last_drag_position_.y};
  last_drag_position_ = position;
  event e = make_event(event_kind::dragged);
  e.a_data = vertical_ ? moved.x : 0.0;
  e.b_data = vertical_ ? 0.0 : moved.y;
  raise_event(std::move(e));
}

bool line::on_mouse(mouse_event& e) {
  if (!e.is_left()) return false;
  if (e.is(pointer_code::press)) {
    if (manipulable_) {
      dragging_ = true;
      last_drag_position_ = e.mouse_position;
    }
    return true;
  }
  if (e.is(pointer_code::drag)) {
    if (dragging_) drag_step(e.mouse_position);
    return true;
  }
  if (e.is(pointer_code::release)) {
    if (dragging_) {
      drag_step(e.mouse_position);
      dragging_ = false;
    }
    return true;
  }
  if (e.is(pointer_code::double_click)) {
    if (manipulable_) raise_event(make_event(event_kind::double_click));
    return true;
  }
  return false;
}

void line::init_draw(ivec2, float) {
  vertices_ = std::make_unique<gl::gl_vertex_array<gl::gl_vertex_v2f>>(false);
  vertices_->init(line_vertices, GL_STREAM_DRAW);
}

void line::refresh(ivec2 origin, float opacity) {
  item::refresh(origin, opacity);
  build_geometry(origin);
}

void line::build_geometry(ivec2 origin) {
  if (!vertices_) return;
  gl::gl_vertex_v2f* v = vertices_->map_buffer();
  if (v) {
    const float x = static_cast<float>(origin.x), y = static_cast<float>(origin.y);
    const float w = static_cast<float>(size_.x), h = static_cast<float>(size_.y), t = line_width_;
    if (vertical_) {
      const float x0 = x + (w - t) / 2.0f;
      v[0] = {x0, y};
      v[1] = {x0, y + h};
      v[2] = {x0 + t, y};
      v[3] = {x0 + t, y + h};
      v[4] = v[5] = v[6] = {x0, y};
    } else {
      const float y0 = y + (h - t) / 2.0f;
      v[0] = {x, y0};
      v[1] = {x, y0 + t};
      v[2] = {x + w, y0};
      v[3] = {x + w, y0 + t};
      const float mid = x + static_cast<float>(size_.x / 2);
      v[4] = {mid - 4.0f, y0 + t + 2.0f};
      v[5] = {mid, y0 + t + 2.0f};
      v[6] = {mid + 4.0f, y0 + t + 2.0f};
    }
  }
  vertices_->unmap_buffer();
}

void line::on_draw(ivec2, float opacity) {
  gl::debug_group_scope group(0, "line::on_draw()");
  if (!vertices_) return;
  tolvi_interface* root = tolvi_interface::instance();
  root->set_draw_color(auto_colour_ ? root->ui_colour(0) : first_colour_, colour_mode::colour, opacity, 1.0, false);
  const float zoom = root->get_zoom();
  glLineWidth(std::max(1.0f, zoom * line_width_));
  vertices_->draw_arrays(GL_TRIANGLE_STRIP, 0, 4);
  glLineWidth(1.0f);
  if (manipulable_) {
    const GLboolean smoothing = glIsEnabled(GL_POINT_SMOOTH);
    glEnable(GL_POINT_SMOOTH);
    glPointSize(2.0f * zoom);
    if (!vertical_ && show_grip_) vertices_->draw_arrays(GL_POINTS, 4, 3);
    glPointSize(1.0f);
    if (!smoothing) glDisable(GL_POINT_SMOOTH);
  }
}

// --- state in the tag format ---------------------------------------------------

std::ostream& line::write_xml(std::ostream& os) const {
  state_format::stream_guard keep(os);
  os << "<line>\n<line_item> ";
  item::write_xml(os);
  os << " </line_item> ";
  os << "<vertical> " << (vertical_ ? 1 : 0) << " </vertical> ";
  os << "<line_width> ";
  state_format::write_real(os, line_width_);
  os << " </line_width> ";
  os << "<manipulable> " << (manipulable_ ? 1 : 0) << " </manipulable> ";
  os << "</line>\n";
  return os;
}

void line::read_xml(std::istream& is) {
  const xml_utils::stream_position start = xml_utils::remember_position(is);
  std::string token;
  is >> token;
  if (token != "<line>") {
    if (!is.fail()) xml_utils::restore_position(is, start);
    return;
  }
  state_format::reader r(is, ULRA_DETAIL_STRINGIZE(__FILE__));
  auto flag = [&](bool& target, const char* tag, const char* close, std::uint32_t at) {
    if (r.read_flag(target, tag, at)) r.expect(close, at);
  };
  while (r.next(token) && token != "</line>") {
    if (token == "<line_item>") {
      item::read_xml(is);
      if (is.good()) r.expect("</line_item>", __LINE__);
    } else if (token == "<vertical>") {
      flag(vertical_, "<vertical>", "</vertical>", __LINE__);
    } else if (token == "<line_width>") {
      float w = line_width_;
      if (r.read(w, "<line_width>", __LINE__)) {
        if (r.check(sane_width(w), "<line_width> finite and within pixel limits", __LINE__)) line_width_ = w;
        r.expect("</line_width>", __LINE__);
      }
    } else if (token == "<manipulable>") {
      flag(manipulable_, "<manipulable>", "</manipulable>", __LINE__);
    }
  }
  r.finish(token, "</line>", __LINE__);
}

}  // namespace ulra::tolvi
