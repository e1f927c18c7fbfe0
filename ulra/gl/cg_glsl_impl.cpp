#include <GL/glew.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "ulra/gl/cg_glsl.h"
#include "ulra/gl/gl_context.h"

namespace ulra::gl::cg {
namespace {

bool is_identifier(const std::string& text) {
  if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_')) return false;
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// The text with `#define entry main` after its #version line (or after a
// #version 450 line put first when it has none), keeping the owner's line
// numbers for the lines that follow.
std::string with_entry(const std::string& source, const std::string& entry) {
  std::size_t line_start = 0;
  int line = 1;
  while (line_start < source.size()) {
    std::size_t first = line_start;
    while (first < source.size() && (source[first] == ' ' || source[first] == '\t')) ++first;
    std::size_t end = source.find('\n', line_start);
    if (end == std::string::npos) end = source.size();
    if (source.compare(first, 8, "#version") == 0) {
      return source.substr(0, end) + "\n#define " + entry + " main\n#line " + std::to_string(line + 1) + "\n" +
             (end < source.size() ? source.substr(end + 1) : std::string());
    }
    line_start = end + 1;
    ++line;
  }
  return "#version 450\n#define " + entry + " main\n#line 1\n" + source;
}

// The info log of a shader or program object, "<empty>" without one.
std::string read_info_log(GLuint object, PFNGLGETSHADERIVPROC get_parameter, PFNGLGETSHADERINFOLOGPROC get_log) {
  GLint length = 0;
  get_parameter(object, GL_INFO_LOG_LENGTH, &length);
  std::string text(static_cast<std::size_t>(std::max(length, 1)), '\0');
  get_log(object, static_cast<GLsizei>(text.size()), nullptr, text.data());
  text.resize(std::strlen(text.c_str()));
  return text.empty() ? "<empty>" : text;
}

GLbitfield stage_bit(gl_enum stage_type) {
  switch (stage_type) {
    case GL_VERTEX_SHADER:
      return GL_VERTEX_SHADER_BIT;
    case GL_GEOMETRY_SHADER:
      return GL_GEOMETRY_SHADER_BIT;
    case GL_FRAGMENT_SHADER:
      return GL_FRAGMENT_SHADER_BIT;
    default:
      return 0;
  }
}

// The pipeline of one context. It is a container object like a vertex array
// object and sits among the context's vertex-array records under a key of
// its own, so the context's teardown deletes it while the context is current.
class pipeline_record : public context_record {
 public:
  ~pipeline_record() override {
    if (name_ != 0) glDeleteProgramPipelines(1, &name_);
  }
  void abandon() override { name_ = 0; }

  GLuint name() {
    if (name_ == 0) glCreateProgramPipelines(1, &name_);
    return name_;
  }
  GLbitfield stages = 0;  // stages holding a program

 private:
  GLuint name_ = 0;
};

const char g_pipeline_key = 0;

pipeline_record* current_pipeline() {
  gl_context* context = gl_context::get_current_context();
  if (!context) return nullptr;
  std::lock_guard lock(context->data_mutex());
  auto& slot = context->vertex_array_records()[&g_pipeline_key];
  if (!slot) slot = std::make_unique<pipeline_record>();
  return static_cast<pipeline_record*>(slot.get());
}

}  // namespace

std::string shader_log(gl_uint shader) {
  return read_info_log(shader, glGetShaderiv, glGetShaderInfoLog);
}

std::string program_log(gl_uint program) {
  return read_info_log(program, glGetProgramiv, glGetProgramInfoLog);
}

bool is_sampler_type(gl_enum type) {
  switch (type) {
    case GL_SAMPLER_1D:
    case GL_SAMPLER_2D:
    case GL_SAMPLER_3D:
    case GL_SAMPLER_CUBE:
    case GL_SAMPLER_2D_RECT:
    case GL_SAMPLER_1D_SHADOW:
    case GL_SAMPLER_2D_SHADOW:
    case GL_SAMPLER_2D_RECT_SHADOW:
    case GL_SAMPLER_1D_ARRAY:
    case GL_SAMPLER_2D_ARRAY:
    case GL_SAMPLER_BUFFER:
    case GL_SAMPLER_2D_MULTISAMPLE:
    case GL_INT_SAMPLER_2D:
    case GL_INT_SAMPLER_2D_RECT:
    case GL_UNSIGNED_INT_SAMPLER_2D:
    case GL_UNSIGNED_INT_SAMPLER_2D_RECT:
      return true;
    default:
      return false;
  }
}

gl_uint compile_stage(gl_enum stage_type, const std::string& source, const std::string& entry, std::string& info_log) {
  info_log.clear();
  if (!is_identifier(entry)) {
    info_log = "the entry point '" + entry + "' is not a function name";
    return 0;
  }
  if (stage_bit(stage_type) == 0) {
    info_log = "unknown stage type " + std::to_string(stage_type);
    return 0;
  }
  const std::string text = with_entry(source, entry);
  GLuint shader = glCreateShader(stage_type);
  const char* strings[] = {text.c_str()};
  glShaderSource(shader, 1, strings, nullptr);
  glCompileShader(shader);
  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled != GL_TRUE) {
    info_log = shader_log(shader);
    glDeleteShader(shader);
    return 0;
  }
  GLuint program = glCreateProgram();
  glProgramParameteri(program, GL_PROGRAM_SEPARABLE, GL_TRUE);
  glAttachShader(program, shader);
  glLinkProgram(program);
  glDetachShader(program, shader);
  glDeleteShader(shader);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    info_log = program_log(program);
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

std::vector<parameter> collect_parameters(gl_uint program) {
  std::vector<parameter> out;
  if (program == 0) return out;
  GLint count = 0, longest = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
  std::string buffer(static_cast<std::size_t>(std::max(longest, 1)), '\0');
  for (GLint i = 0; i < count; ++i) {
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program, static_cast<GLuint>(i), static_cast<GLsizei>(buffer.size()), &length, &size, &type,
                       buffer.data());
    std::string name(buffer.data(), static_cast<std::size_t>(std::max(length, 0)));
    // Built-in state and members of uniform blocks have no location.
    const GLint location = glGetUniformLocation(program, name.c_str());
    if (location < 0 || name.compare(0, 3, "gl_") == 0) continue;
    if (name.size() > 3 && name.compare(name.size() - 3, 3, "[0]") == 0) name.resize(name.size() - 3);
    out.push_back({std::move(name), type, size, location, -1});
  }
  std::sort(out.begin(), out.end(), [](const parameter& a, const parameter& b) { return a.location < b.location; });
  std::int32_t unit = 0;
  for (auto& p : out) {
    if (!is_sampler_type(p.type)) continue;
    p.unit = unit++;
    glProgramUniform1i(program, p.location, p.unit);
  }
  return out;
}

void delete_stage(gl_uint program) {
  if (program == 0) return;
  gl_context::run_on_share_group([program] { glDeleteProgram(program); });
}

bool use_stage(gl_enum stage_type, gl_uint program) {
  pipeline_record* pipeline = current_pipeline();
  const GLbitfield bit = stage_bit(stage_type);
  if (!pipeline || bit == 0) return false;
  const GLuint name = pipeline->name();
  glUseProgramStages(name, bit, program);
  pipeline->stages = program != 0 ? (pipeline->stages | bit) : (pipeline->stages & ~bit);
  glBindProgramPipeline(pipeline->stages != 0 ? name : 0);
  return true;
}

void clear_stages() {
  pipeline_record* pipeline = current_pipeline();
  if (!pipeline || pipeline->stages == 0) return;
  glUseProgramStages(pipeline->name(), GL_ALL_SHADER_BITS, 0);
  pipeline->stages = 0;
  glBindProgramPipeline(0);
}

}  // namespace ulra::gl::cg
