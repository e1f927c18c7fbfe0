#pragma once
// The process-wide drawing object: one-call GL switches, colours, matrix
// pushes, clears and reads, and immediate 2-D and 3-D primitives drawn
// through `draw_vertex_array`. Everything runs on the thread whose context
// is current.

#include <array>
#include <cstdint>
#include <vector>

#include "ulra/gl/gl_types.h"
#include "ulra/gl/gl_vertex.h"

namespace ulra::gl {

class GFX {
 public:
  static GFX& instance();

  void enable_blend(bool on);
  void enable_cull_face(bool on);
  void enable_depth_test(bool on);
  void enable_lighting(bool on);
  void enable_line_smooth(bool on);
  void enable_line_stipple(bool on);
  void enable_multisample(bool on);
  void enable_point_smooth(bool on);
  void enable_polygon_offset_line(bool on);
  void enable_polygon_smooth(bool on);
  void enable_scissor_test(bool on);
  void enable_texture_2d(bool on);
  void enable_texture_rectangle(bool on);
  bool is_point_smooth_enabled();

  void set_color(float r, float g, float b, float a);
  void set_color(const std::array<double, 4>& rgba);
  void set_clear_color(float r, float g, float b, float a);
  void clear_color_depth();
  void clear_color();
  void clear_depth();
  void set_line_width(float width);
  void set_point_size(float size);
  float get_point_size();
  void set_line_stipple(std::int32_t factor, std::uint16_t pattern);
  std::uint16_t get_line_stipple_pattern();
  void set_mag_filter(std::uint32_t graphic_state);
  void set_min_filter(std::uint32_t graphic_state);
  void set_polygon_mode(std::uint32_t face, std::uint32_t mode);
  void set_hint(std::uint32_t target, std::uint32_t mode);
  std::array<std::int32_t, 4> get_viewport();
  std::array<double, 16> get_modelview_matrix();
  std::array<double, 16> get_projection_matrix();
  void push_modelview(bool load_identity);
  void push_projection(bool load_identity);
  void pop_modelview();
  void pop_projection();
  void push_ortho(double left, double right, double bottom, double top, double near_plane, double far_plane);
  void pop_ortho();

  void draw_point(double x, double y);
  void draw_line(double x0, double y0, double x1, double y1);
  void fill_triangle(double x0, double y0, double x1, double y1, double x2, double y2);
  void fill_quad(double x0, double y0, double x1, double y1);
  void draw_rectangle(double x, double y, double width, double height);
  void draw_rectangle_outline(double x, double y, double width, double height);
  void fill_circle(double radius, std::int32_t segments, double x, double y);
  void fill_sector(std::int32_t x, std::int32_t y, std::int32_t radius, std::int32_t segments, float start_degrees,
                   float end_degrees);
  void draw_ellipse_ring(double rx, double ry, double thickness, std::int32_t segments, double x, double y);
  void draw_ring(double radius, double thickness, std::int32_t segments, double x, double y);
  void draw_line_3d(const std::array<double, 3>& a, const std::array<double, 3>& b);
  void draw_dashed_line_3d(const std::array<double, 3>& from, const std::array<double, 3>& to);
  // `affine` is a row-major 3 x 4 matrix.
  void draw_box_edges(const std::array<double, 3>& corner_a, const std::array<double, 3>& corner_b,
                      const std::array<double, 12>& affine);
  void draw_box_faces(const std::array<std::array<double, 3>, 8>& corners);
  void draw_cube(double edge, double x, double y, double z);
  void draw_cylinder(double radius, double height, std::int32_t segments);
  void draw_sphere(double radius, std::int32_t slices, std::int32_t stacks);

  // Draws the vertices in one call through one shared client-memory array
  // per layout; an empty vector draws nothing. The shared arrays belong to
  // the drawing thread: each thread that draws gets its own.
  template <class Layout>
  void draw_vertex_array(const std::vector<Layout>& vertices, gl_enum mode) {
    gl_profile_scope scope("GFX::draw_vertex_array");
    thread_local gl_vertex_array<Layout> array(false);
    if (vertices.empty()) return;
    array.update(vertices, detail::stream_draw);
    array.draw(mode);
  }

 private:
  GFX() = default;
};

}  // namespace ulra::gl
