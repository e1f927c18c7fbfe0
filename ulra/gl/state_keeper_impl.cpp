#include <GL/glew.h>

#include <cstring>

#include "ulra/assert.h"
#include "ulra/gl/state_keeper.h"
#include "ulra/log_stream.h"

namespace ulra::gl {

namespace engine {

gl_enum translate_graphic_state_to_gl(std::uint32_t state) {
  static constexpr GLenum table[] = {0,
                                     0,
                                     GL_BLEND,
                                     GL_DEPTH_TEST,
                                     GL_SCISSOR_TEST,
                                     GL_LINE_SMOOTH,
                                     GL_POLYGON_SMOOTH,
                                     GL_POINT_SMOOTH,
                                     GL_TEXTURE_2D,
                                     GL_TEXTURE_RECTANGLE,
                                     GL_POLYGON_OFFSET_LINE,
                                     GL_MULTISAMPLE,
                                     GL_CULL_FACE,
                                     GL_LIGHTING,
                                     GL_LINE_STIPPLE,
                                     0,
                                     GL_CURRENT_COLOR,
                                     GL_COLOR_CLEAR_VALUE,
                                     GL_LINE_WIDTH,
                                     GL_POINT_SIZE,
                                     GL_POLYGON_MODE,
                                     GL_LINE_STIPPLE_PATTERN,
                                     GL_BLEND_SRC,
                                     GL_BLEND_DST,
                                     GL_VIEWPORT,
                                     GL_TEXTURE_MIN_FILTER,
                                     GL_TEXTURE_MAG_FILTER,
                                     GL_NEAREST,
                                     GL_LINEAR,
                                     GL_DEPTH_FUNC,
                                     GL_COLOR_WRITEMASK};
  if (state < std::size(table) && table[state] != 0) return table[state];
  log_warning << log_module("graphics")
              << "engine::translate_graphic_state_to_gl() : graphic state not translated yet : " << state;
  return GL_INVALID_ENUM;
}

namespace {
gl_enum translate(std::uint32_t n, std::initializer_list<GLenum> values, const char* text) {
  if (n >= 1 && n <= values.size()) return *(values.begin() + (n - 1));
  log_warning << log_module("graphics") << text << n;
  return GL_INVALID_ENUM;
}
}  // namespace

gl_enum translate_graphic_cull_face_mode_to_gl(std::uint32_t mode) {
  return translate(mode, {GL_FRONT_AND_BACK, GL_FRONT, GL_BACK},
                   "engine::translate_graphic_cull_face_mode_to_gl() : mode not translated yet : ");
}
gl_enum translate_graphic_polygon_mode_to_gl(std::uint32_t mode) {
  return translate(mode, {GL_POINT, GL_LINE, GL_FILL},
                   "engine::translate_graphic_polygon_mode_to_gl() : mode not translated yet : ");
}
gl_enum translate_graphic_hint_target_to_gl(std::uint32_t target) {
  return translate(
      target,
      {GL_FRAGMENT_SHADER_DERIVATIVE_HINT, GL_TEXTURE_COMPRESSION_HINT, GL_GENERATE_MIPMAP_HINT,
       GL_PERSPECTIVE_CORRECTION_HINT, GL_POINT_SMOOTH_HINT, GL_LINE_SMOOTH_HINT, GL_POLYGON_SMOOTH_HINT, GL_FOG_HINT},
      "engine::translate_graphic_hint_target_to_gl() : target not translated yet : ");
}
gl_enum translate_graphic_hint_mode_to_gl(std::uint32_t mode) {
  return translate(mode, {GL_DONT_CARE, GL_FASTEST, GL_NICEST},
                   "engine::translate_graphic_hint_mode_to_gl() : mode not translated yet : ");
}

}  // namespace engine

// --- enable_state_keeper -------------------------------------------------------------

enable_state_keeper::enable_state_keeper(gl_enum capability)
    : capability_(capability), enabled_(glIsEnabled(capability) == GL_TRUE) {}

enable_state_keeper::~enable_state_keeper() {
  if (capability_ == 0 || capability_ == GL_INVALID_ENUM) return;
  const bool now = glIsEnabled(capability_) == GL_TRUE;
  if (now != enabled_) enabled_ ? glEnable(capability_) : glDisable(capability_);
  capability_ = 0;
}

// --- value_keeper ---------------------------------------------------------------------

namespace {
enum class storage { none, floats, ints, booleans, tex_int };
struct parameter_info {
  storage kind;
  int count;
};
constexpr parameter_info info_of(gl_enum p) {
  switch (p) {
    case GL_CURRENT_COLOR:
    case GL_COLOR_CLEAR_VALUE:
      return {storage::floats, 4};
    case GL_POINT_SIZE:
    case GL_LINE_WIDTH:
      return {storage::floats, 1};
    case GL_POLYGON_MODE:
      return {storage::ints, 2};
    case GL_DEPTH_WRITEMASK:
      return {storage::booleans, 1};
    case GL_DEPTH_FUNC:
    case GL_BLEND_SRC:
    case GL_BLEND_DST:
    case GL_BLEND_EQUATION:
    case GL_BLEND_EQUATION_ALPHA:
      return {storage::ints, 1};
    case GL_VIEWPORT:
      return {storage::ints, 4};
    case GL_MODELVIEW_MATRIX:
    case GL_PROJECTION_MATRIX:
    case GL_TEXTURE_MATRIX:
      return {storage::floats, 16};
    case GL_COLOR_WRITEMASK:
      return {storage::booleans, 4};
    case GL_TEXTURE_MAG_FILTER:
    case GL_TEXTURE_MIN_FILTER:
      return {storage::tex_int, 1};
    default:
      return {storage::none, 0};
  }
}

// Every parameter the keeper reads fits its inline storage.
constexpr bool all_fit() {
  for (GLenum p : {GL_CURRENT_COLOR, GL_COLOR_CLEAR_VALUE, GL_POINT_SIZE, GL_LINE_WIDTH, GL_POLYGON_MODE,
                   GL_DEPTH_WRITEMASK, GL_DEPTH_FUNC, GL_BLEND_SRC, GL_BLEND_DST, GL_BLEND_EQUATION,
                   GL_BLEND_EQUATION_ALPHA, GL_VIEWPORT, GL_MODELVIEW_MATRIX, GL_PROJECTION_MATRIX,
                   GL_TEXTURE_MATRIX, GL_COLOR_WRITEMASK, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_MIN_FILTER})
    if (info_of(p).count > value_keeper::max_values) return false;
  return true;
}
static_assert(all_fit());
static_assert(sizeof(GLfloat) == sizeof(float) && sizeof(GLint) == sizeof(gl_int) &&
              sizeof(GLboolean) == sizeof(unsigned char));

GLint current_int(GLenum p) {
  GLint v = 0;
  glGetIntegerv(p, &v);
  return v;
}
}  // namespace

void value_keeper::save(gl_enum parameter) {
  release();
  const parameter_info info = info_of(parameter);
  if (info.kind == storage::none) {
    log_error << log_module("gl.value_keeper") << "value_keeper : could not fetch values : parameter not implemented";
    return;
  }
  if (!ULRA_ASSERT_MSG(info.count <= max_values, "value_keeper::save : parameter larger than the keeper"))
    return;
  values_ = {};
  switch (info.kind) {
    case storage::floats:
      glGetFloatv(parameter, values_.floats);
      break;
    case storage::ints:
      glGetIntegerv(parameter, values_.ints);
      break;
    case storage::booleans:
      glGetBooleanv(parameter, values_.booleans);
      break;
    case storage::tex_int:
      glGetTexParameteriv(GL_TEXTURE_2D, parameter, values_.ints);
      break;
    case storage::none:
      break;
  }
  parameter_ = parameter;
}

void value_keeper::release() {
  if (parameter_ == 0) return;
  const GLfloat* f = values_.floats;
  const GLint* i = values_.ints;
  const GLboolean* b = values_.booleans;
  switch (parameter_) {
    case GL_CURRENT_COLOR:
      glColor4f(f[0], f[1], f[2], f[3]);
      break;
    case GL_POINT_SIZE:
      glPointSize(f[0]);
      break;
    case GL_LINE_WIDTH:
      glLineWidth(f[0]);
      break;
    case GL_POLYGON_MODE:
      if (i[0] == i[1]) {
        glPolygonMode(GL_FRONT_AND_BACK, static_cast<GLenum>(i[0]));
      } else {
        glPolygonMode(GL_FRONT, static_cast<GLenum>(i[0]));
        glPolygonMode(GL_BACK, static_cast<GLenum>(i[1]));
      }
      break;
    case GL_DEPTH_WRITEMASK:
      glDepthMask(b[0]);
      break;
    case GL_DEPTH_FUNC:
      glDepthFunc(static_cast<GLenum>(i[0]));
      break;
    case GL_VIEWPORT:
      glViewport(i[0], i[1], i[2], i[3]);
      break;
    case GL_MODELVIEW_MATRIX:
      glMatrixMode(GL_MODELVIEW);
      glLoadMatrixf(f);
      break;
    case GL_PROJECTION_MATRIX:
      glMatrixMode(GL_PROJECTION);
      glLoadMatrixf(f);
      break;
    case GL_TEXTURE_MATRIX:
      glMatrixMode(GL_TEXTURE);
      glLoadMatrixf(f);
      break;
    case GL_BLEND_SRC:
      glBlendFunc(static_cast<GLenum>(i[0]), static_cast<GLenum>(current_int(GL_BLEND_DST)));
      break;
    case GL_BLEND_DST:
      glBlendFunc(static_cast<GLenum>(current_int(GL_BLEND_SRC)), static_cast<GLenum>(i[0]));
      break;
    case GL_COLOR_CLEAR_VALUE:
      glClearColor(f[0], f[1], f[2], f[3]);
      break;
    case GL_COLOR_WRITEMASK:
      glColorMask(b[0], b[1], b[2], b[3]);
      break;
    case GL_TEXTURE_MAG_FILTER:
    case GL_TEXTURE_MIN_FILTER:
      glTexParameteriv(GL_TEXTURE_2D, parameter_, i);
      break;
    case GL_BLEND_EQUATION:
      glBlendEquationSeparate(static_cast<GLenum>(i[0]), static_cast<GLenum>(current_int(GL_BLEND_EQUATION_ALPHA)));
      break;
    case GL_BLEND_EQUATION_ALPHA:
      glBlendEquationSeparate(static_cast<GLenum>(current_int(GL_BLEND_EQUATION_RGB)), static_cast<GLenum>(i[0]));
      break;
    default:
      log_error << log_module("gl.value_keeper") << "value_keeper : could not reset values : parameter not implemented";
  }
  parameter_ = 0;
}

// --- state_keeper ----------------------------------------------------------------------

state_keeper::state_keeper(std::uint32_t graphic_state) : state_(graphic_state) {
  const gl_enum translated = engine::translate_graphic_state_to_gl(graphic_state);
  // An untranslated state was reported by the translation: nothing to keep.
  if (translated == engine::invalid_enum) return;
  if (graphic_state >= 2 && graphic_state <= 14) {
    enable_.emplace(translated);
  } else {
    value_.emplace();
    value_->save(translated);
  }
}

state_keeper::~state_keeper() = default;

// --- scissor_state ---------------------------------------------------------------------

scissor_state::scissor_state(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
    : x_(x), y_(y), width_(width), height_(height) {
  glScissor(x, y, width, height);
}

scissor_state& scissor_state::instance() {
  static auto* s = new scissor_state(no_gl{});
  return *s;
}

void scissor_state::enable(bool on) {
  enabled_ = on;
  if (on && !suppressed_)
    glEnable(GL_SCISSOR_TEST);
  else
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace ulra::gl
