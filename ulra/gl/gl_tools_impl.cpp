#include <GL/glew.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <mutex>

#include "ulra/assert.h"
#include "ulra/gl/gl_debug_settings.h"
#include "ulra/gl/gl_tools.h"
#include "ulra/gl/unit_ortho_impl.h"
#include "ulra/log_stream.h"

namespace ulra::gl {
namespace {

std::atomic<bool> g_prompt_on_error{false};
std::atomic<bool> g_break_on_error{false};
std::atomic<bool> g_glew_pending{true};
std::atomic<int> g_max_tex_w{0}, g_max_tex_h{0}, g_max_tex_d{0}, g_max_fb_w{0}, g_max_fb_h{0};

std::mutex& prompt_mutex() {
  static auto* m = new std::mutex();
  return *m;
}
prompt_handler& prompt() {
  static auto* h = new prompt_handler([](const std::string& text, const std::string& caption) {
    std::fprintf(stderr, "%s : %s (pid %d stopped; continue it with SIGCONT)\n", caption.c_str(), text.c_str(),
                 static_cast<int>(getpid()));
    std::raise(SIGSTOP);
  });
  return *h;
}

const GLenum k_sources[] = {GL_DEBUG_SOURCE_API,         GL_DEBUG_SOURCE_WINDOW_SYSTEM, GL_DEBUG_SOURCE_SHADER_COMPILER,
                            GL_DEBUG_SOURCE_THIRD_PARTY, GL_DEBUG_SOURCE_APPLICATION,   GL_DEBUG_SOURCE_OTHER};
const GLenum k_types[] = {
    GL_DEBUG_TYPE_ERROR,       GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR, GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR,
    GL_DEBUG_TYPE_PORTABILITY, GL_DEBUG_TYPE_PERFORMANCE,         GL_DEBUG_TYPE_MARKER,
    GL_DEBUG_TYPE_PUSH_GROUP,  GL_DEBUG_TYPE_POP_GROUP,           GL_DEBUG_TYPE_OTHER};
const GLenum k_severities[] = {GL_DEBUG_SEVERITY_HIGH, GL_DEBUG_SEVERITY_MEDIUM, GL_DEBUG_SEVERITY_LOW,
                               GL_DEBUG_SEVERITY_NOTIFICATION};

}  // namespace

// --- debug settings ---------------------------------------------------------------

gl_debug_settings& debug_settings() {
  static auto* s = new gl_debug_settings();
  return *s;
}

void gl_debug_settings::set_debug_context(bool on) {
  debug_context_.store(on);
  apply();
}
void gl_debug_settings::set_debug_output(bool on) {
  debug_output_.store(on);
  apply();
}
void gl_debug_settings::set_source_bit(std::int32_t bits, bool on) {
  on ? source_mask_.fetch_or(bits) : source_mask_.fetch_and(~bits);
  apply();
}
void gl_debug_settings::set_type_bit(std::int32_t bits, bool on) {
  on ? type_mask_.fetch_or(bits) : type_mask_.fetch_and(~bits);
  apply();
}
void gl_debug_settings::set_severity_bit(std::int32_t bits, bool on) {
  on ? severity_mask_.fetch_or(bits) : severity_mask_.fetch_and(~bits);
  apply();
}

std::string gl_debug_settings::label() const {
  return "OpenGL (" + std::to_string(major_version()) + "." + std::to_string(minor_version()) +
         (get_debug_context() ? " debug" : "") + ")";
}

void gl_debug_settings::apply() const {
  if (!get_debug_context() || !glDebugMessageControl) return;
  if (!get_debug_output()) {
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_FALSE);
    return;
  }
  glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
  for (int i = 0; i < 6; ++i)
    if (!(source_mask() & (1 << i)))
      glDebugMessageControl(k_sources[i], GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_FALSE);
  for (int i = 0; i < 9; ++i)
    if (!(type_mask() & (1 << i))) glDebugMessageControl(GL_DONT_CARE, k_types[i], GL_DONT_CARE, 0, nullptr, GL_FALSE);
  for (int i = 0; i < 4; ++i)
    if (!(severity_mask() & (1 << i)))
      glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, k_severities[i], 0, nullptr, GL_FALSE);
}

// --- errors, state, groups -----------------------------------------------------------

bool append_gl_errors(std::string& text) {
  return append_gl_errors(text, [] { return static_cast<gl_enum>(glGetError()); });
}

bool append_gl_errors(std::string& text, const std::function<gl_enum()>& read_error) {
  bool any = false;
  GLenum previous = GL_NO_ERROR;
  for (GLenum code = read_error(); code != GL_NO_ERROR && code != previous; code = read_error()) {
    previous = code;
    if (!text.empty()) text += ' ';
    text += std::to_string(code) + "=";
    switch (code) {
      case GL_INVALID_ENUM:
        text += "GL_INVALID_ENUM";
        break;
      case GL_INVALID_VALUE:
        text += "GL_INVALID_VALUE";
        break;
      case GL_INVALID_OPERATION:
        text += "GL_INVALID_OPERATION";
        break;
      case GL_STACK_OVERFLOW:
        text += "GL_STACK_OVERFLOW";
        break;
      case GL_STACK_UNDERFLOW:
        text += "GL_STACK_UNDERFLOW";
        break;
      case GL_OUT_OF_MEMORY:
        text += "GL_OUT_OF_MEMORY";
        break;
      case GL_INVALID_FRAMEBUFFER_OPERATION:
        text += "GL_INVALID_FRAMEBUFFER_OPERATION";
        break;
      case GL_CONTEXT_LOST:
        text += "GL_CONTEXT_LOST";
        break;
      default:
        ULRA_ASSERT(false);
        text += "UNKNOWN_GL_ERROR";
    }
    any = true;
  }
  return any;
}

void dump_gl_state() {
  auto yn = [](GLenum cap) { return glIsEnabled(cap) ? "y" : "n"; };
  auto bound = [](GLenum query) {
    GLint v = 0;
    glGetIntegerv(query, &v);
    return v;
  };
  glPushAttrib(0xFFFFF);
  std::cout << "Current OpenGL state:\n---------------------\n8 texture units:\n";
  for (int i = 0; i < 8; ++i) {
    glActiveTexture(GL_TEXTURE0 + i);
    std::cout << "  unit#" << i << ":"
              << " 1D=" << yn(GL_TEXTURE_1D) << "=" << bound(GL_TEXTURE_BINDING_1D) << " 2D=" << yn(GL_TEXTURE_2D)
              << "=" << bound(GL_TEXTURE_BINDING_2D) << " 3D=" << yn(GL_TEXTURE_3D) << "="
              << bound(GL_TEXTURE_BINDING_3D) << " rect=" << yn(GL_TEXTURE_RECTANGLE) << "="
              << bound(GL_TEXTURE_BINDING_RECTANGLE) << "\n";
  }
  glActiveTexture(GL_TEXTURE0);
  std::cout << "Fixed-function arrays:\n"
            << "  glVertexPointer(): " << yn(GL_VERTEX_ARRAY) << "\n  glColorPointer(): " << yn(GL_COLOR_ARRAY)
            << "\n  glSecondaryColorPointer(): " << yn(GL_SECONDARY_COLOR_ARRAY)
            << "\n  glTexCoordPointer(): " << yn(GL_TEXTURE_COORD_ARRAY)
            << "\n  glNormalPointer(): " << yn(GL_NORMAL_ARRAY) << "\n  glIndexPointer(): " << yn(GL_INDEX_ARRAY)
            << "\n";
  std::cout << "Bound buffers:\n  GL_ARRAY_BUFFER=" << bound(GL_ARRAY_BUFFER_BINDING)
            << "\n  GL_ELEMENT_ARRAY_BUFFER=" << bound(GL_ELEMENT_ARRAY_BUFFER_BINDING)
            << "\n  GL_DISPATCH_INDIRECT_BUFFER=" << bound(GL_DISPATCH_INDIRECT_BUFFER_BINDING)
            << "\n  GL_PIXEL_PACK_BUFFER=" << bound(GL_PIXEL_PACK_BUFFER_BINDING)
            << "\n  GL_PIXEL_UNPACK_BUFFER=" << bound(GL_PIXEL_UNPACK_BUFFER_BINDING)
            << "\n  GL_RENDERBUFFER=" << bound(GL_RENDERBUFFER_BINDING)
            << "\n  GL_UNIFORM_BUFFER=" << bound(GL_UNIFORM_BUFFER_BINDING) << "\n";
  std::cout << "Bound vertex array: " << bound(GL_VERTEX_ARRAY_BINDING) << "\nBound vertex buffers:\n";
  for (GLuint i = 0; i < 8; ++i) {
    GLint id = 0, offset = 0, stride = 0, divisor = 0;
    glGetIntegeri_v(GL_VERTEX_BINDING_BUFFER, i, &id);
    glGetIntegeri_v(GL_VERTEX_BINDING_OFFSET, i, &offset);
    glGetIntegeri_v(GL_VERTEX_BINDING_STRIDE, i, &stride);
    glGetIntegeri_v(GL_VERTEX_BINDING_DIVISOR, i, &divisor);
    std::cout << "  idx#" << i << " id=" << id << " offset=" << offset << " stride=" << stride << " divisor=" << divisor
              << "\n";
  }
  std::cout << "---------------------" << std::endl;
  glPopAttrib();
}

void push_debug_group(std::uint32_t id, const char* name) {
  if (debug_settings().get_use_debug_groups() && glPushDebugGroup)
    glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, id, -1, name);
}
void pop_debug_group() {
  if (debug_settings().get_use_debug_groups() && glPopDebugGroup) glPopDebugGroup();
}

bool init_glew() {
  if (!g_glew_pending.exchange(false)) return false;
  glewExperimental = GL_TRUE;
  const GLenum result = glewInit();
  // GLEW reads a harmless GL_INVALID_ENUM while probing; it is not ours.
  while (glGetError() != GL_NO_ERROR) {
  }
  if (result == GLEW_OK) {
    log_info << "GLEW initialized successfully";
    return true;
  }
  log_error << "GLEW initialization failed";
  return false;
}

void query_gl_limits() {
  GLint max_tex_wh = 0, max_tex_d = 0, max_fb_w = 0, max_fb_h = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_tex_wh);
  glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &max_tex_d);
  ULRA_ASSERT(max_tex_wh > 0);
  ULRA_ASSERT(max_tex_d > 0);
  g_max_tex_w = max_tex_wh;
  g_max_tex_h = max_tex_wh;
  g_max_tex_d = max_tex_d;
  char text[128];
  std::snprintf(text, sizeof text, "GL - Max texture size %d x %d x %d", max_tex_wh, max_tex_wh, max_tex_d);
  log_info << text;
  glGetIntegerv(0x9315 /* GL_MAX_FRAMEBUFFER_WIDTH */, &max_fb_w);
  glGetIntegerv(0x9316 /* GL_MAX_FRAMEBUFFER_HEIGHT */, &max_fb_h);
  ULRA_ASSERT(max_fb_w > 0);
  ULRA_ASSERT(max_fb_h > 0);
  ULRA_ASSERT(max_fb_w == max_tex_wh);
  g_max_fb_w = max_fb_w;
  g_max_fb_h = max_fb_h;
  std::snprintf(text, sizeof text, "GL - Max framebuffer size %d x %d", max_fb_w, max_fb_h);
  log_info << text;
}

int get_max_texture_width() {
  return g_max_tex_w.load();
}
int get_max_texture_height() {
  return g_max_tex_h.load();
}
int get_max_3d_texture_size() {
  return g_max_tex_d.load();
}
int get_max_framebuffer_width() {
  return g_max_fb_w.load();
}
int get_max_framebuffer_height() {
  return g_max_fb_h.load();
}

void set_prompt_on_error(bool on) {
  g_prompt_on_error.store(on);
}
bool get_prompt_on_error() {
  return g_prompt_on_error.load();
}
void set_break_on_error(bool on) {
  g_break_on_error.store(on);
}
bool get_break_on_error() {
  return g_break_on_error.load();
}

void set_prompt_handler(prompt_handler handler) {
  std::lock_guard lock(prompt_mutex());
  prompt() = std::move(handler);
}

void debug_output_callback(gl_enum, gl_enum type, gl_uint, gl_enum severity, gl_sizei length, const char* message,
                           const void*) {
  std::string text = "GL> ";
  if (message) text += length < 0 ? std::string(message) : std::string(message, static_cast<std::size_t>(length));
  if (type == GL_DEBUG_TYPE_PERFORMANCE || severity == GL_DEBUG_SEVERITY_LOW ||
      severity == GL_DEBUG_SEVERITY_NOTIFICATION) {
    log_verbose << text;
    return;
  }
  log_error << text;
  if (g_prompt_on_error.load()) {
    std::lock_guard lock(prompt_mutex());
    if (prompt()) prompt()("Waiting for debugger to attach", "OpenGL Error");
  }
}

double available_video_memory() {
  GLint kb = 0;
  glGetIntegerv(0x9049, &kb);
  glGetError();  // drivers without the NVX query flag GL_INVALID_ENUM
  return static_cast<double>(kb);
}
double total_video_memory() {
  GLint kb = 0;
  glGetIntegerv(0x9048, &kb);
  glGetError();
  return static_cast<double>(kb);
}

// --- format sizes -------------------------------------------------------------------

int bits_per_pixel(gl_enum format) {
  switch (format) {
    case 1:
      return 8;
    case 2:
      return 16;
    case 3:
      return 24;
    case 4:
      return 32;
    case GL_RED:
    case GL_R8:
    case GL_R8I:
    case GL_R8UI:
    case GL_R8_SNORM:
    case GL_RGBA2:
    case GL_R3_G3_B2:
      return 8;
    case GL_RGB4:
      return 12;
    case GL_RGB5:
      return 15;
    case GL_RG:
    case GL_R16:
    case GL_RG8:
    case GL_R16F:
    case GL_R16I:
    case GL_R16UI:
    case GL_RG8I:
    case GL_RG8UI:
    case GL_RGBA4:
    case GL_RGB5_A1:
    case GL_RG8_SNORM:
    case GL_R16_SNORM:
      return 16;
    case GL_RGB:
    case GL_RGB8:
    case GL_SRGB8:
    case GL_RGB8UI:
    case GL_RGB8I:
    case GL_RGB8_SNORM:
    case GL_LUMINANCE:
      return 24;
    case GL_RGB10:
      return 30;
    case GL_RGBA:
    case GL_RGBA8:
    case GL_RGB10_A2:
    case GL_RGB10_A2UI:
    case GL_SRGB8_ALPHA8:
    case GL_RGBA8UI:
    case GL_RGBA8I:
    case GL_RGBA8_SNORM:
    case GL_R11F_G11F_B10F:
    case GL_RGB9_E5:
    case GL_RG16:
    case GL_RG16F:
    case GL_RG16I:
    case GL_RG16UI:
    case GL_RG16_SNORM:
    case GL_R32F:
    case GL_R32I:
    case GL_R32UI:
    case GL_DEPTH_COMPONENT:
    case GL_LUMINANCE_ALPHA:
      return 32;
    case GL_RGB12:
      return 36;
    case GL_RGB16:
    case GL_RGBA12:
    case GL_RGB16F:
    case GL_RGB16UI:
    case GL_RGB16I:
    case GL_RGB16_SNORM:
      return 48;
    case GL_RGBA16:
    case GL_RGBA16F:
    case GL_RGBA16UI:
    case GL_RGBA16I:
    case GL_RG32F:
    case GL_RG32I:
    case GL_RG32UI:
    case GL_DEPTH_STENCIL:
      return 64;
    case GL_RGB32F:
    case GL_RGB32UI:
    case GL_RGB32I:
      return 96;
    case GL_RGBA32F:
    case GL_RGBA32UI:
    case GL_RGBA32I:
      return 128;
    default:
      ULRA_ASSERT(0);
      return 128;
  }
}

// --- blend modes and immediate helpers ----------------------------------------------------

void set_blend_mode(std::int32_t mode, float alpha) {
  glColor4f(1, 1, 1, alpha);
  struct entry {
    GLenum equation, source, destination;
    bool alpha_colour;  // (a, a, a, a)
    bool max_min;       // (a, a, a, 1)
  };
  entry e{};
  switch (mode) {
    case 0:
      e = {GL_FUNC_ADD, GL_ONE, GL_ZERO, false, false};
      break;
    case 1:
    case 10:
    case 11:
    case 12:
      e = {GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false, false};
      break;
    case 2:
      e = {GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE, false, false};
      break;
    case 3:
      e = {GL_FUNC_REVERSE_SUBTRACT, GL_SRC_ALPHA, GL_ONE, false, false};
      break;
    case 4:
      e = {GL_FUNC_SUBTRACT, GL_SRC_ALPHA, GL_ONE, false, false};
      break;
    case 5:
      e = {GL_MAX, GL_SRC_ALPHA, GL_ONE, false, true};
      break;
    case 6:
      e = {GL_MIN, GL_SRC_ALPHA, GL_ONE, false, true};
      break;
    case 7:
      e = {GL_FUNC_ADD, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, true, false};
      break;
    case 8:
      e = {GL_FUNC_ADD, GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, true, false};
      break;
    case 9:
      e = {GL_FUNC_ADD, GL_ONE, GL_ONE_MINUS_SRC_COLOR, true, false};
      break;
    case 13:
      e = {GL_FUNC_ADD, GL_ONE, GL_ONE, true, false};
      break;
    default:
      return;
  }
  glBlendEquation(e.equation);
  glBlendFunc(e.source, e.destination);
  if (e.alpha_colour) glColor4f(alpha, alpha, alpha, alpha);
  if (e.max_min) glColor4f(alpha, alpha, alpha, 1);
}

// The client arrays live on the caller's stack: the UI thread and effect
// threads draw with these helpers at the same time.
void draw_segment(float x1, float y1, float x2, float y2) {
  const GLfloat positions[4] = {x1, y1, x2, y2};
  static constexpr GLubyte indices[4] = {0, 1, 2, 3};
  glVertexPointer(2, GL_FLOAT, 0, positions);
  glEnableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDrawElements(GL_LINES, 2, GL_UNSIGNED_BYTE, indices);
  glDisableClientState(GL_VERTEX_ARRAY);
}

void draw_textured_quad(float x, float y, float width, float height, gl_enum mode, bool unit_ortho, bool flip) {
  if (unit_ortho) detail::push_unit_ortho();
  const GLfloat positions[8] = {x, y, x + width, y, x + width, y + height, x, y + height};
  GLfloat coords[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  if (flip) {
    coords[0] = 1, coords[1] = 1;
    coords[4] = 0, coords[5] = 0;
  }
  static constexpr GLubyte indices[4] = {0, 1, 2, 3};
  glVertexPointer(2, GL_FLOAT, 0, positions);
  glTexCoordPointer(2, GL_FLOAT, 0, coords);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glDrawElements(mode, 4, GL_UNSIGNED_BYTE, indices);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  if (unit_ortho) detail::pop_unit_ortho();
}

void draw_disc(float x, float y, float r, int n, bool unit_ortho) {
  if (n < 1) return;  // no segment: nothing to draw, and no division by zero
  if (unit_ortho) detail::push_unit_ortho();
  glBegin(GL_TRIANGLE_FAN);
  glVertex3f(x, y, 0);
  for (int i = 0; i <= n; ++i) {
    const double a = 2.0 * M_PI * i / n;
    glVertex3f(static_cast<float>(x + r * std::cos(a)), static_cast<float>(y + r * std::sin(a)), 0);
  }
  glEnd();
  if (unit_ortho) detail::pop_unit_ortho();
}

void ortho(double left, double right, double bottom, double top, double near_plane, double far_plane) {
  glOrtho(left, right, bottom, top, near_plane, far_plane);
}

// gluPerspective, without linking GLU.
void perspective(float fov_y, float aspect, float near_plane, float far_plane) {
  const double f = 1.0 / std::tan(fov_y * M_PI / 360.0);
  const double depth = near_plane - far_plane;
  const GLdouble m[16] = {f / aspect,
                          0,
                          0,
                          0,
                          0,
                          f,
                          0,
                          0,
                          0,
                          0,
                          (far_plane + near_plane) / depth,
                          -1,
                          0,
                          0,
                          2.0 * far_plane * near_plane / depth,
                          0};
  glMultMatrixd(m);
}

void look_at(float ex, float ey, float ez, float cx, float cy, float cz, float ux, float uy, float uz) {
  auto normalise = [](float v[3]) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i) v[i] = length > 0 ? v[i] / length : 0.0f;
  };
  auto cross = [](const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
  };
  float forward[3] = {cx - ex, cy - ey, cz - ez};
  normalise(forward);
  const float up[3] = {ux, uy, uz};
  float side[3], true_up[3];
  cross(forward, up, side);
  normalise(side);
  cross(side, forward, true_up);
  const GLfloat m[16] = {side[0], true_up[0], -forward[0], 0, side[1], true_up[1], -forward[1], 0,
                         side[2], true_up[2], -forward[2], 0, 0,       0,          0,           1};
  glMultMatrixf(m);
  glTranslatef(-ex, -ey, -ez);
}

void set_viewer_projection(float fov, float aspect, float zoom_x, float zoom_y, const double eye[3],
                           const double centre[3], const double up[3], const double shift[2], bool horizontal_fov,
                           float far_plane) {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  if (fov != 0) {
    double angle = fov, pass_aspect = aspect;
    if (horizontal_fov) {
      const double half = fov * M_PI / 360.0;
      angle = 2.0 * std::atan2(0.5 * aspect, 0.5 / std::tan(half)) * 180.0 / M_PI;
      pass_aspect = 1.0 / aspect;
    }
    glTranslatef(static_cast<float>(-shift[0]), static_cast<float>(-shift[1]), 0);
    perspective(static_cast<float>(angle), static_cast<float>(pass_aspect), 0.001f, far_plane);
  } else {
    glOrtho(-1, 1, -1, 1, 0, far_plane);
    if (zoom_x == 0) zoom_x = 0.1f;
    if (zoom_y == 0) zoom_y = 0.1f;
    glScalef(1 / zoom_x, 1 / zoom_y, 1);
  }
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  look_at(static_cast<float>(eye[0]), static_cast<float>(eye[1]), static_cast<float>(eye[2]),
          static_cast<float>(centre[0]), static_cast<float>(centre[1]), static_cast<float>(centre[2]),
          static_cast<float>(up[0]), static_cast<float>(up[1]), static_cast<float>(up[2]));
}

}  // namespace ulra::gl
