#include <GL/glew.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>

#include "ulra/assert.h"
#include "ulra/gl/gl_tools.h"
#include "ulra/gl/ui/tolvi/color_picker.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"

namespace ulra::tolvi {

namespace {

// The batches of the picker's runs, one per line width.
enum batch : std::int32_t {
  filled = 0,
  thin_lines = 1,
  thick_lines = 2,
};

constexpr std::int32_t wheel_step_degrees = 4;
constexpr std::int32_t wheel_rim_vertices = 360 / wheel_step_degrees + 1;  // the last closes the rim
constexpr std::int32_t hue_stops = 7;                                      // red ... magenta, red again
// Colour bar and its outline, the wheel fan, the wheel marker, the switch
// chevron, five two-colour bars, the hue bar, six bar markers, twelve swatches.
constexpr std::int32_t vertex_capacity =
    4 + 4 + (1 + wheel_rim_vertices) + 4 + 3 + 5 * 4 + hue_stops * 2 + 6 * 3 + 12 * 4;

// The rows of the bars below the wheel, from its bottom edge.
constexpr std::int32_t bar_rows[3] = {70, 100, 130};
constexpr std::int32_t bar_height = 10;
// The readout's baseline below the top of its bar: under the marker.
constexpr std::int32_t readout_baseline = 27;
constexpr const char* readout_names[6] = {"R : ", "G : ", "B : ", "H : ", "S : ", "V : "};

// A hue for whole degrees, half a degree in, so that the truncation to whole
// degrees in `hsv_to_rgb` lands on the degree meant rather than the one below.
double hue_of_degrees(std::int32_t degrees) { return (degrees % 360 + 0.5) / 360.0; }

double unit(double x) { return std::clamp(x, 0.0, 1.0); }

// Appends vertices and their runs; a shape that would pass the capacity is
// reported and left out.
class geometry_writer {
 public:
  geometry_writer(gl::gl_vertex_c4f_v2f* v, float opacity) : v_(v), opacity_(opacity) {}

  std::int32_t next() const { return n_; }

  bool room(std::int32_t count) const {
    return ULRA_ASSERT_MSG(n_ + count <= vertex_capacity, "color_picker : vertex capacity exceeded");
  }

  void put(float x, float y, const rgba& c, double alpha) {
    v_[n_++] = {static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b),
                static_cast<float>(alpha * opacity_), x, y};
  }

  // A rectangle whose left edge has `left` and right edge `right`; its run
  // (empty when it did not fit).
  draw_run rectangle(float x0, float y0, float x1, float y1, const rgba& left, const rgba& right) {
    if (!room(4)) return {};
    const draw_run run{n_, 4, GL_TRIANGLE_STRIP};
    put(x0, y0, left, 1.0);
    put(x0, y1, left, 1.0);
    put(x1, y0, right, 1.0);
    put(x1, y1, right, 1.0);
    return run;
  }

 private:
  gl::gl_vertex_c4f_v2f* v_;
  float opacity_;
  std::int32_t n_ = 0;
};

}  // namespace

void color_picker::init_draw(ivec2, float) {
  vertices_ = std::make_unique<vertex_array>(false);
  vertices_->init(vertex_capacity, GL_STREAM_DRAW);
}

void color_picker::build_geometry(ivec2 origin, float opacity) {
  clear_draw_runs();
  gl::gl_vertex_c4f_v2f* v = vertices_->map_buffer();
  if (!v) {
    vertices_->unmap_buffer();
    return;
  }
  geometry_writer out(v, opacity);
  const auto run = [&](std::int32_t list, const draw_run& r) {
    if (r.count > 0) add_draw_run(list, r);
  };
  const std::int32_t w = size_.x;
  const std::int32_t e = (w - 20) / 2;
  const std::int32_t f = 2 * e;
  const std::int32_t g = w / 2;
  const std::int32_t k = (w - 70) / 6;
  const float x = static_cast<float>(origin.x), y = static_cast<float>(origin.y);
  const rgba white{1.0, 1.0, 1.0, 1.0};
  const rgba black{0.0, 0.0, 0.0, 1.0};
  const rgba current{color_.r, color_.g, color_.b, 1.0};

  // The colour bar, outlined on its outermost pixels.
  run(filled, out.rectangle(x + 10, y + 10, x + w - 10, y + 30, current, current));
  if (out.room(4)) {
    const std::int32_t first = out.next();
    out.put(x + 10.5f, y + 10.5f, white, 1.0);
    out.put(x + w - 10.5f, y + 10.5f, white, 1.0);
    out.put(x + w - 10.5f, y + 29.5f, white, 1.0);
    out.put(x + 10.5f, y + 29.5f, white, 1.0);
    run(thin_lines, {first, 4, GL_LINE_LOOP});
  }

  // The wheel: grey of the current value at the centre, the saturated hues
  // at the rim; angle 0 points down and grows clockwise on screen.
  const float cx = x + e + 10, cy = y + e + 40;
  if (e > 0 && out.room(1 + wheel_rim_vertices)) {
    const std::int32_t first = out.next();
    out.put(cx, cy, hsv_to_rgb(0.0, 0.0, hsv_.v), 1.0);
    for (std::int32_t i = 0; i < wheel_rim_vertices; ++i) {
      const std::int32_t degrees = i * wheel_step_degrees;
      const double t = degrees * std::numbers::pi / 180.0;
      out.put(cx - static_cast<float>(e * std::sin(t)), cy + static_cast<float>(e * std::cos(t)),
              hsv_to_rgb(hue_of_degrees(degrees), 1.0, hsv_.v), 1.0);
    }
    run(filled, {first, 1 + wheel_rim_vertices, GL_TRIANGLE_FAN});
  }
  // The marker at the current hue and saturation; a grey colour (undefined
  // hue, no saturation) puts it at the centre.
  if (out.room(4)) {
    const double turn = 2.0 * std::numbers::pi * hsv_.h;
    const float mx = cx - static_cast<float>(hsv_.s * e * std::sin(turn));
    const float my = cy + static_cast<float>(hsv_.s * e * std::cos(turn));
    const std::int32_t first = out.next();
    out.put(mx - 2, my - 2, black, 0.8);
    out.put(mx + 2, my - 2, black, 0.8);
    out.put(mx + 2, my + 2, black, 0.8);
    out.put(mx - 2, my + 2, black, 0.8);
    run(thick_lines, {first, 4, GL_LINE_LOOP});
  }

  if (!extended_) {
    // The switch to the extended layout: a chevron pointing down.
    if (out.room(3)) {
      const float ax = x + w / 2, ay = y + f + 70;
      const std::int32_t first = out.next();
      out.put(ax - 6, ay - 6, white, 1.0);
      out.put(ax, ay, white, 1.0);
      out.put(ax + 6, ay - 6, white, 1.0);
      run(thick_lines, {first, 3, GL_LINE_STRIP});
    }
    vertices_->unmap_buffer();
    return;
  }

  // Six bars: each runs its component from 0 to 1 with the others kept.
  const float u = static_cast<float>(w * 0.5 - 20.0);
  const float columns[2] = {x + 10, x + g + 10};
  const double values[6] = {color_.r, color_.g, color_.b, unit(hsv_.h), hsv_.s, hsv_.v};
  for (std::int32_t bar = 0; bar < 6; ++bar) {
    const float bx = columns[bar / 3], by = y + f + bar_rows[bar % 3];
    if (bar < 3) {
      rgba low = current, high = current;
      (bar == 0 ? low.r : bar == 1 ? low.g : low.b) = 0.0;
      (bar == 0 ? high.r : bar == 1 ? high.g : high.b) = 1.0;
      run(filled, out.rectangle(bx, by, bx + u, by + bar_height, low, high));
    } else if (bar == 3) {
      // Six equal segments through the hues at the current saturation and
      // value, back to red at the right end.
      if (out.room(hue_stops * 2)) {
        const std::int32_t first = out.next();
        for (std::int32_t i = 0; i < hue_stops; ++i) {
          const rgba c = hsv_to_rgb(hue_of_degrees(i * 60), hsv_.s, hsv_.v);
          const float sx = bx + u * static_cast<float>(i) / (hue_stops - 1);
          out.put(sx, by, c, 1.0);
          out.put(sx, by + bar_height, c, 1.0);
        }
        run(filled, {first, hue_stops * 2, GL_TRIANGLE_STRIP});
      }
    } else {
      const bool saturation = bar == 4;
      const rgba low = saturation ? hsv_to_rgb(hsv_.h, 0.0, hsv_.v) : hsv_to_rgb(hsv_.h, hsv_.s, 0.0);
      const rgba high = saturation ? hsv_to_rgb(hsv_.h, 1.0, hsv_.v) : hsv_to_rgb(hsv_.h, hsv_.s, 1.0);
      run(filled, out.rectangle(bx, by, bx + u, by + bar_height, low, high));
    }
    // The marker under the bar: an upward chevron at the component's value.
    if (out.room(3)) {
      const float mx = bx + u * static_cast<float>(values[bar]), my = by + bar_height + 4;
      const std::int32_t first = out.next();
      out.put(mx - 3, my, white, 1.0);
      out.put(mx, my - 3, white, 1.0);
      out.put(mx + 3, my, white, 1.0);
      run(thick_lines, {first, 3, GL_LINE_STRIP});
    }
  }

  // The twelve swatches: the six hues above the six greys.
  for (std::int32_t i = 0; i < 12; ++i) {
    const std::int32_t row = i / 6, j = i % 6;
    const float sx = x + 10 + j * (k + 10);
    const float sy = y + (row == 0 ? f + 3 * k + 130 : f + 4 * k + 140);
    const rgba c = preset_color(i);
    run(filled, out.rectangle(sx, sy, sx + k, sy + k, c, c));
  }
  vertices_->unmap_buffer();
}

void color_picker::on_draw(ivec2 origin, float opacity) {
  gl::debug_group_scope group(0, "color_picker::on_draw()");
  if (!vertices_) init_draw(origin, opacity);
  tolvi_interface* root = tolvi_interface::instance();
  build_geometry(origin, opacity);
  // The vertices carry the colours; the program takes them as they are.
  root->set_draw_color({1.0, 1.0, 1.0, 1.0}, colour_mode::pure_colour, opacity, 1.0, false);
  const float zoom = root->get_zoom();
  const float widths[3] = {1.0f, std::max(1.0f, zoom), std::max(1.0f, 2.0f * zoom)};
  for (std::size_t list = 0; list < draw_runs_.size() && list < 3; ++list) {
    glLineWidth(widths[list]);
    for (const draw_run& r : draw_runs_[list])
      vertices_->draw_arrays(static_cast<gl::gl_enum>(r.mode), static_cast<std::uint32_t>(r.first),
                             static_cast<std::uint32_t>(r.count));
  }
  glLineWidth(1.0f);
  if (!extended_) return;

  // The readouts, three decimals, under each bar's marker.
  const std::int32_t w = size_.x;
  const std::int32_t f = 2 * ((w - 20) / 2);
  const double values[6] = {color_.r, color_.g, color_.b, unit(hsv_.h), hsv_.s, hsv_.v};
  for (std::size_t bar = 0; bar < 6; ++bar) {
    char digits[32];
    const std::to_chars_result written =
        std::to_chars(digits, digits + sizeof digits, values[bar], std::chars_format::fixed, 3);
    const std::string text = std::string(readout_names[bar]) + std::string(digits, written.ptr);
    const float tx = static_cast<float>(origin.x + (bar < 3 ? 10 : w / 2 + 10));
    const float ty = static_cast<float>(origin.y + f + bar_rows[bar % 3] + readout_baseline);
    root->draw_text(readouts_[bar], tx, ty, text, opacity, font_);
  }
}

}  // namespace ulra::tolvi
