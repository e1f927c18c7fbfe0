#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "ulra/gl/gfx.h"
#include "ulra/gl/state_keeper.h"

namespace ulra::gl {
namespace {
void toggle(GLenum cap, bool on) {
  on ? glEnable(cap) : glDisable(cap);
}
float f(double v) {
  return static_cast<float>(v);
}

// Primitives are drawn per item per frame: their vertices go through one
// buffer per layout and drawing thread, emptied for each use and kept between
// draws, so a frame allocates nothing once the buffers have grown. A shape
// that grew one beyond `kept_bytes` gives the memory back afterwards.
constexpr std::size_t kept_bytes = 64 * 1024;

template <class Layout>
std::vector<Layout>& vertex_buffer() {
  thread_local std::vector<Layout> buffer;
  buffer.clear();
  return buffer;
}

template <class Layout>
void draw_buffer(std::vector<Layout>& vertices, GLenum mode) {
  GFX::instance().draw_vertex_array(vertices, mode);
  if (vertices.capacity() * sizeof(Layout) > kept_bytes) std::vector<Layout>().swap(vertices);
}

template <class Layout>
void draw_vertices(std::initializer_list<Layout> vertices, GLenum mode) {
  std::vector<Layout>& buffer = vertex_buffer<Layout>();
  buffer.assign(vertices);
  draw_buffer(buffer, mode);
}
}  // namespace

GFX& GFX::instance() {
  static GFX* gfx = new GFX();
  return *gfx;
}

void GFX::enable_blend(bool on) {
  toggle(GL_BLEND, on);
}
void GFX::enable_cull_face(bool on) {
  toggle(GL_CULL_FACE, on);
}
void GFX::enable_depth_test(bool on) {
  toggle(GL_DEPTH_TEST, on);
}
void GFX::enable_lighting(bool on) {
  toggle(GL_LIGHTING, on);
}
void GFX::enable_line_smooth(bool on) {
  toggle(GL_LINE_SMOOTH, on);
}
void GFX::enable_line_stipple(bool on) {
  toggle(GL_LINE_STIPPLE, on);
}
void GFX::enable_multisample(bool on) {
  toggle(GL_MULTISAMPLE, on);
}
void GFX::enable_point_smooth(bool on) {
  toggle(GL_POINT_SMOOTH, on);
}
void GFX::enable_polygon_offset_line(bool on) {
  toggle(GL_POLYGON_OFFSET_LINE, on);
}
void GFX::enable_polygon_smooth(bool on) {
  toggle(GL_POLYGON_SMOOTH, on);
}
void GFX::enable_scissor_test(bool on) {
  toggle(GL_SCISSOR_TEST, on);
}
void GFX::enable_texture_2d(bool on) {
  toggle(GL_TEXTURE_2D, on);
}
void GFX::enable_texture_rectangle(bool on) {
  toggle(GL_TEXTURE_RECTANGLE, on);
}
bool GFX::is_point_smooth_enabled() {
  return glIsEnabled(GL_POINT_SMOOTH) == GL_TRUE;
}

void GFX::set_color(float r, float g, float b, float a) {
  glColor4f(r, g, b, a);
}
void GFX::set_color(const std::array<double, 4>& c) {
  glColor4f(f(c[0]), f(c[1]), f(c[2]), f(c[3]));
}
void GFX::set_clear_color(float r, float g, float b, float a) {
  glClearColor(r, g, b, a);
}
void GFX::clear_color_depth() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}
void GFX::clear_color() {
  glClear(GL_COLOR_BUFFER_BIT);
}
void GFX::clear_depth() {
  glClear(GL_DEPTH_BUFFER_BIT);
}
void GFX::set_line_width(float width) {
  glLineWidth(width);
}
void GFX::set_point_size(float size) {
  glPointSize(size);
}
float GFX::get_point_size() {
  GLfloat size = 1;
  glGetFloatv(GL_POINT_SIZE, &size);
  return size;
}
void GFX::set_line_stipple(std::int32_t factor, std::uint16_t pattern) {
  glLineStipple(factor & 0xFF, pattern);
}
std::uint16_t GFX::get_line_stipple_pattern() {
  GLint pattern = 0;
  glGetIntegerv(GL_LINE_STIPPLE_PATTERN, &pattern);
  return static_cast<std::uint16_t>(pattern);
}
void GFX::set_mag_filter(std::uint32_t s) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(engine::translate_graphic_state_to_gl(s)));
}
void GFX::set_min_filter(std::uint32_t s) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(engine::translate_graphic_state_to_gl(s)));
}
void GFX::set_polygon_mode(std::uint32_t face, std::uint32_t mode) {
  const GLenum f_gl = engine::translate_graphic_cull_face_mode_to_gl(face);
  const GLenum m_gl = engine::translate_graphic_polygon_mode_to_gl(mode);
  if (f_gl != GL_INVALID_ENUM && m_gl != GL_INVALID_ENUM) glPolygonMode(f_gl, m_gl);
}
void GFX::set_hint(std::uint32_t target, std::uint32_t mode) {
  const GLenum t = engine::translate_graphic_hint_target_to_gl(target);
  const GLenum m = engine::translate_graphic_hint_mode_to_gl(mode);
  if (t != GL_INVALID_ENUM && m != GL_INVALID_ENUM) glHint(t, m);
}
std::array<std::int32_t, 4> GFX::get_viewport() {
  std::array<std::int32_t, 4> v{};
  glGetIntegerv(GL_VIEWPORT, v.data());
  return v;
}
std::array<double, 16> GFX::get_modelview_matrix() {
  std::array<double, 16> m{};
  glGetDoublev(GL_MODELVIEW_MATRIX, m.data());
  return m;
}
std::array<double, 16> GFX::get_projection_matrix() {
  std::array<double, 16> m{};
  glGetDoublev(GL_PROJECTION_MATRIX, m.data());
  return m;
}
void GFX::push_modelview(bool identity) {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  if (identity) glLoadIdentity();
}
void GFX::push_projection(bool identity) {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  if (identity) glLoadIdentity();
}
void GFX::pop_modelview() {
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}
void GFX::pop_projection() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
}
void GFX::push_ortho(double l, double r, double b, double t, double n, double fa) {
  push_projection(true);
  glOrtho(l, r, b, t, n, fa);
  push_modelview(true);
}
void GFX::pop_ortho() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

// --- primitives ----------------------------------------------------------------------

void GFX::draw_point(double x, double y) {
  draw_vertices<gl_vertex_v2f>({{f(x), f(y)}}, GL_POINTS);
}

void GFX::draw_line(double x0, double y0, double x1, double y1) {
  draw_vertices<gl_vertex_v2f>({{f(x0), f(y0)}, {f(x1), f(y1)}}, GL_LINES);
}

void GFX::fill_triangle(double x0, double y0, double x1, double y1, double x2, double y2) {
  draw_vertices<gl_vertex_v2f>({{f(x0), f(y0)}, {f(x1), f(y1)}, {f(x2), f(y2)}}, GL_TRIANGLES);
}

void GFX::fill_quad(double x0, double y0, double x1, double y1) {
  draw_vertices<gl_vertex_v2f>({{f(x0), f(y0)}, {f(x0), f(y1)}, {f(x1), f(y0)}, {f(x1), f(y1)}},
                    GL_TRIANGLE_STRIP);
}

void GFX::draw_rectangle(double x, double y, double w, double h) {
  draw_vertices<gl_vertex_v2f>({{f(x), f(y)}, {f(x), f(y + h)}, {f(x + w), f(y)}, {f(x + w), f(y + h)}},
                    GL_TRIANGLE_STRIP);
}

void GFX::draw_rectangle_outline(double x, double y, double w, double h) {
  draw_vertices<gl_vertex_v2f>({{f(x), f(y + h)}, {f(x), f(y)}, {f(x + w), f(y)}, {f(x + w), f(y + h)}},
                    GL_LINE_LOOP);
}

// Round shapes of fewer than one segment draw nothing (their angles would
// divide by zero).
void GFX::fill_circle(double r, std::int32_t n, double x, double y) {
  if (n < 1) return;
  std::vector<gl_vertex_v2f>& v = vertex_buffer<gl_vertex_v2f>();
  for (std::int32_t i = 0; i <= n; ++i) {
    const double a = 2.0 * M_PI * i / n;
    v.push_back({f(x + r * std::cos(a)), f(y + r * std::sin(a))});
  }
  draw_buffer(v, GL_TRIANGLE_FAN);
}

void GFX::fill_sector(std::int32_t x, std::int32_t y, std::int32_t r, std::int32_t n, float start, float end) {
  const double lo = std::min(start, end) * M_PI / 180.0;
  const double hi = std::max(start, end) * M_PI / 180.0;
  std::vector<gl_vertex_v2f>& v = vertex_buffer<gl_vertex_v2f>();
  v.push_back({static_cast<float>(x), static_cast<float>(y)});
  if (n > 0) {
    const double step = (hi - lo) / n;
    for (std::int32_t i = 0; i <= n; ++i) {
      const double a = lo + step * i;
      if (a > hi + 1e-12) break;
      v.push_back({f(x + r * std::cos(a)), f(y - r * std::sin(a))});
    }
  }
  draw_buffer(v, GL_TRIANGLE_FAN);
}

void GFX::draw_ellipse_ring(double rx, double ry, double t, std::int32_t n, double x, double y) {
  if (n < 1) return;
  std::vector<gl_vertex_v2f>& v = vertex_buffer<gl_vertex_v2f>();
  for (std::int32_t i = 0; i <= n; i += 2) {
    const double outer = 2.0 * M_PI * i / n;
    const double inner = 2.0 * M_PI * (i + 1) / n;
    v.push_back({f(x + rx * std::cos(outer)), f(y + ry * std::sin(outer))});
    v.push_back({f(x + (rx - t) * std::cos(inner)), f(y + (ry - t) * std::sin(inner))});
  }
  draw_buffer(v, GL_TRIANGLE_STRIP);
}

void GFX::draw_ring(double radius, double thickness, std::int32_t n, double x, double y) {
  draw_ellipse_ring(radius, radius, thickness, n, x, y);
}

void GFX::draw_line_3d(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  draw_vertices<gl_vertex_v3f>({{f(a[0]), f(a[1]), f(a[2])}, {f(b[0]), f(b[1]), f(b[2])}}, GL_LINES);
}

void GFX::draw_dashed_line_3d(const std::array<double, 3>& from, const std::array<double, 3>& to) {
  const double d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
  const double k = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) / 0.01;
  std::vector<gl_vertex_v3f>& v = vertex_buffer<gl_vertex_v3f>();
  for (int i = 0; i < k - 1; ++i) {
    const double s = (i + 1) / (k + 1);
    v.push_back({f(from[0] + d[0] * s), f(from[1] + d[1] * s), f(from[2] + d[2] * s)});
  }
  draw_buffer(v, GL_LINES);
}

void GFX::draw_box_edges(const std::array<double, 3>& a, const std::array<double, 3>& b,
                         const std::array<double, 12>& m) {
  std::array<std::array<double, 3>, 8> c{};
  for (int i = 0; i < 8; ++i) {
    const double p[3] = {(i & 1) ? b[0] : a[0], (i & 2) ? b[1] : a[1], (i & 4) ? b[2] : a[2]};
    for (int r = 0; r < 3; ++r) c[i][r] = m[r * 4] * p[0] + m[r * 4 + 1] * p[1] + m[r * 4 + 2] * p[2] + m[r * 4 + 3];
  }
  static constexpr int edges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                                       {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (auto& e : edges) draw_line_3d(c[e[0]], c[e[1]]);
}

void GFX::draw_box_faces(const std::array<std::array<double, 3>, 8>& c) {
  static constexpr int faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 4, 5},
                                      {2, 3, 6, 7}, {0, 2, 4, 6}, {1, 3, 5, 7}};
  for (auto& face : faces) {
    std::vector<gl_vertex_v3f>& v = vertex_buffer<gl_vertex_v3f>();
    for (int i : face) v.push_back({f(c[i][0]), f(c[i][1]), f(c[i][2])});
    draw_buffer(v, GL_TRIANGLE_STRIP);
  }
}

void GFX::draw_cube(double e, double x, double y, double z) {
  const double h = e / 2;
  std::array<std::array<double, 3>, 8> c{};
  for (int i = 0; i < 8; ++i) c[i] = {x + ((i & 1) ? h : -h), y + ((i & 2) ? h : -h), z + ((i & 4) ? h : -h)};
  draw_box_faces(c);
}

void GFX::draw_cylinder(double r, double h, std::int32_t n) {
  if (n < 1) return;
  std::vector<gl_vertex_v3f>& v = vertex_buffer<gl_vertex_v3f>();
  for (std::int32_t i = 0; i <= n; ++i) {
    const float a = 2.0f * static_cast<float>(M_PI) * static_cast<float>(i) / static_cast<float>(n);
    const float cx = f(r) * std::cos(a), cz = f(r) * std::sin(a);
    v.push_back({cx, f(h / 2), cz});
    v.push_back({cx, f(-h / 2), cz});
  }
  draw_buffer(v, GL_TRIANGLE_STRIP);
}

void GFX::draw_sphere(double r, std::int32_t s, std::int32_t k) {
  if (s < 1 || k < 1) return;
  for (std::int32_t j = 0; j < k; ++j) {
    const double l0 = M_PI * j / k - M_PI / 2, l1 = M_PI * (j + 1) / k - M_PI / 2;
    std::vector<gl_vertex_v3f>& v = vertex_buffer<gl_vertex_v3f>();
    for (std::int32_t i = 0; i <= s; ++i) {
      const double t = 2 * M_PI * i / s;
      v.push_back({f(r * std::cos(l0) * std::cos(t)), f(r * std::sin(l0)), f(r * std::cos(l0) * std::sin(t))});
      v.push_back({f(r * std::cos(l1) * std::cos(t)), f(r * std::sin(l1)), f(r * std::cos(l1) * std::sin(t))});
    }
    draw_buffer(v, GL_TRIANGLE_STRIP);
  }
}

}  // namespace ulra::gl
