#include <GL/glew.h>

#include <algorithm>
#include <atomic>

#include "ulra/assert.h"
#include "ulra/gl/cg_glsl.h"
#include "ulra/gl/gl_context.h"
#include "ulra/gl/gl_debug_settings.h"
#include "ulra/gl/gl_tools.h"
#include "ulra/gl/program.h"
#include "ulra/log_stream.h"

namespace ulra::gl {
namespace {

std::atomic<shader_lang> g_default_lang{shader_lang::glsl};

bool verbose() {
  return debug_settings().get_verbose();
}

// Runs `set` with the GLSL location of uniform `name`; false, warned when
// verbose, when the program has no such uniform.
template <class Set>
bool set_glsl_uniform(std::int32_t location, std::string_view name, Set set) {
  if (location < 0) {
    if (verbose()) log_warning << "Failed to find GLSL parameter '" << name << "'.";
    return false;
  }
  set(location);
  return true;
}

std::string gl_errors() {
  std::string text;
  append_gl_errors(text);
  return text;
}

gl_enum cg_stage_type(shader_stage stage) {
  switch (stage) {
    case shader_stage::geometry:
      return cg::stage_geometry;
    case shader_stage::vertex:
      return cg::stage_vertex;
    default:
      return cg::stage_fragment;
  }
}

gl_enum glsl_stage_type(shader_stage stage) {
  switch (stage) {
    case shader_stage::compute:
      return GL_COMPUTE_SHADER;
    case shader_stage::fragment:
      return GL_FRAGMENT_SHADER;
    case shader_stage::geometry:
      return GL_GEOMETRY_SHADER;
    case shader_stage::vertex:
      return GL_VERTEX_SHADER;
    default:
      return GL_INVALID_ENUM;
  }
}

// Deletes GL names where a context of the share group is current; programs
// may die on threads without one (the manager's teardown).
void delete_program_later(gl_uint name) {
  if (name == 0) return;
  gl_context::run_on_share_group([name] {
    glDeleteProgram(name);
    if (std::string errors; append_gl_errors(errors)) log_error << "Failed to delete GLSL program: " << errors << ".";
  });
}

void delete_shader_later(gl_uint name) {
  if (name == 0) return;
  gl_context::run_on_share_group([name] {
    glDeleteShader(name);
    if (std::string errors; append_gl_errors(errors)) log_error << "Failed to delete GLSL shader: " << errors << ".";
  });
}

}  // namespace

std::string stage_name(shader_stage stage) {
  switch (stage) {
    case shader_stage::undefined:
      return "undefined";
    case shader_stage::compute:
      return "compute";
    case shader_stage::fragment:
      return "fragment";
    case shader_stage::vertex:
      return "vertex";
    default:
      return "invalid";
  }
}

void set_default_shader_lang(shader_lang lang) {
  if (!ULRA_ASSERT_MSG(lang == shader_lang::cg || lang == shader_lang::glsl,
                       "Invalid default shader lang ; must be Cg or GLSL.")) {
    g_default_lang.store(shader_lang::glsl);
    return;
  }
  g_default_lang.store(lang);
}

shader_lang get_default_shader_lang() {
  return g_default_lang.load();
}

std::string shader_lang_text(shader_lang lang) {
  switch (lang) {
    case shader_lang::cg:
      return "Cg";
    case shader_lang::glsl:
      return "GLSL";
    default:
      return "";
  }
}

shader_lang shader_lang_from_text(const std::string& text) {
  if (text == "Cg") return shader_lang::cg;
  if (text == "GLSL") return shader_lang::glsl;
  return shader_lang::default_;
}

// --- shader ----------------------------------------------------------------------------

shader::~shader() {
  clear_cg();
  delete_shader_later(glsl_.shader_);
  glsl_.shader_ = 0;
}

void shader::clear_cg() {
  cg::delete_stage(cg_.program_);
  cg_ = cg_side{};
}

bool shader::compile(shader_lang lang, shader_stage stage, const std::string& source, const std::string& entry_point) {
  if (!ULRA_ASSERT_MSG(lang != shader_lang::default_, "Invalid shader language.")) return false;
  if (stage_ != shader_stage::undefined && stage_ != stage) {
    const std::string text = "Attempting to switch shader type, from " + stage_name(stage_) + " to " +
                             stage_name(stage) + ".";
    ULRA_ASSERT_MSG(false, text.c_str());
    return false;
  }
  if (lang == shader_lang::cg) return compile_cg(stage, source, entry_point);
  if (lang == shader_lang::glsl) return compile_glsl(stage, source, entry_point);
  ULRA_ASSERT(false);
  return false;
}

bool shader::compile_cg(shader_stage stage, const std::string& source, const std::string& entry_point) {
  std::string listing;
  const gl_uint created = cg::compile_stage(cg_stage_type(stage), source, entry_point, listing);
  if (created == 0) {
    // The slot keeps its previous Cg stage, as a failed Cg compile did.
    log_error << "Failed to compile Cg shader:";
    log_error << listing;
    return false;
  }
  clear_cg();
  stage_ = stage;
  cg_.program_ = created;
  cg_.params_ = cg::collect_parameters(created);
  for (std::size_t i = 0; i < cg_.params_.size(); ++i) {
    const auto index = static_cast<std::int32_t>(i);
    cg_.name_to_idx_[cg_.params_[i].name] = index;
    cg_.uniforms_.push_back(index);
    if (cg::is_sampler_type(cg_.params_[i].type)) cg_.samplers_.push_back(index);
  }
  cg_.loaded_ = true;
  return true;
}

bool shader::compile_glsl(shader_stage stage, const std::string& source, const std::string& entry_point) {
  if (entry_point != "main") {
    log_error << "GLSL shaders only accept 'main' as they entry_point.";
    return false;
  }
  if (glsl_.shader_ == 0) glsl_.shader_ = glCreateShader(glsl_stage_type(stage));
  if (glsl_.shader_ == 0) {
    log_error << "Failed to compile GLSL shader:";
    log_error << "glCreateShader failed for the " << stage_name(stage) << " stage: " << gl_errors();
    glsl_.compiled_ = false;
    return false;
  }
  const char* strings[] = {source.c_str()};
  glShaderSource(glsl_.shader_, 1, strings, nullptr);
  glCompileShader(glsl_.shader_);
  GLint status = GL_FALSE;
  glGetShaderiv(glsl_.shader_, GL_COMPILE_STATUS, &status);
  if (status == GL_TRUE) {
    stage_ = stage;
    glsl_.compiled_ = true;
    return true;
  }
  // The shader object now holds text that does not compile: the stage is
  // not built until a later compile succeeds. The shader object is kept for
  // that attempt.
  glsl_.compiled_ = false;
  log_error << "Failed to compile GLSL shader:";
  log_error << cg::shader_log(glsl_.shader_);
  return false;
}

// --- program ---------------------------------------------------------------------------

program::~program() {
  is_cg_ = false;
  delete_program_later(program_);
  program_ = 0;
}

shader& program::slot(shader_stage stage) {
  switch (stage) {
    case shader_stage::vertex:
      return vertex_;
    case shader_stage::geometry:
      return geometry_;
    case shader_stage::compute:
      return compute_;
    default:
      return fragment_;
  }
}

const shader& program::get_shader(shader_stage stage) const {
  return const_cast<program*>(this)->slot(stage);
}

bool program::compile(shader_lang lang, shader_stage stage, const std::string& source, const std::string& entry_point) {
  return slot(stage).compile(lang, stage, source, entry_point);
}

bool program::is_built() const {
  for (const shader* s : {&vertex_, &geometry_, &fragment_})
    if (s->cg_.loaded_ || s->glsl_.compiled_) return true;
  return false;
}

shader_lang program::resolved_lang() const {
  if (lang_ == shader_lang::cg || lang_ == shader_lang::glsl) return lang_;
  // A program that follows the default but holds only Cg stages runs them:
  // owners of Cg programs never set a language, and the default is GLSL here.
  if (is_cg_ && !valid_) return shader_lang::cg;
  return get_default_shader_lang();
}

bool program::link() {
  is_cg_ = false;
  for (const shader* s : {&vertex_, &geometry_, &fragment_}) {
    if (s->cg_.program_ != 0) is_cg_ = true;
  }
  for (const shader* s : {&vertex_, &geometry_, &fragment_})
    if (s->cg_.program_ != 0 && !s->cg_.loaded_) is_cg_ = false;

  shader* slots[] = {&vertex_, &geometry_, &fragment_, &compute_};
  bool any_glsl = false;
  for (shader* s : slots) any_glsl = any_glsl || s->glsl_.shader_ != 0;
  if (!any_glsl) return true;

  if (program_ == 0) program_ = glCreateProgram();
  std::vector<gl_uint> attached;
  for (shader* s : slots) {
    if (s->glsl_.shader_ == 0) continue;
    glAttachShader(program_, s->glsl_.shader_);
    attached.push_back(s->glsl_.shader_);
  }
  glLinkProgram(program_);
  GLint status = GL_FALSE;
  glGetProgramiv(program_, GL_LINK_STATUS, &status);
  bool result = false;
  if (status == GL_TRUE) {
    valid_ = collect_uniforms();
    result = true;
  } else {
    log_error << "Failed to link GLSL program:";
    log_error << cg::program_log(program_);
    // A failed link throws the program's executable away: nothing of it can
    // be enabled, and the stages are compiled again by the next set-up.
    valid_ = false;
    uniform_index_.clear();
    uniform_location_.clear();
    index_cache_.clear();
    for (shader* s : slots) s->glsl_.compiled_ = false;
  }
  for (gl_uint name : attached) glDetachShader(program_, name);
  return result;
}

bool program::collect_uniforms() {
  uniform_index_.clear();
  uniform_location_.clear();
  index_cache_.clear();
  if (program_ == 0) return false;
  while (glGetError() != GL_NO_ERROR) {
  }
  GLint longest = 0;
  glGetProgramiv(program_, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
  if (std::string errors; append_gl_errors(errors)) {
    log_error << "Failed to retrieve max uniform length in GLSL: " << errors << ".";
    return false;
  }
  std::string buffer(static_cast<std::size_t>(std::max(longest, 1)), '\0');
  GLint count = 0;
  glGetProgramiv(program_, GL_ACTIVE_UNIFORMS, &count);
  if (std::string errors; append_gl_errors(errors)) {
    log_error << "Failed to retrieve number of active GLSL uniforms: " << errors << ".";
    return false;
  }
  for (GLint i = 0; i < count; ++i) {
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program_, static_cast<GLuint>(i), static_cast<GLsizei>(buffer.size()), &length, &size, &type,
                       buffer.data());
    if (std::string errors; append_gl_errors(errors)) {
      log_error << "Failed to retrieve GLSL uniform #" << i << ": " << errors << ".";
      return false;
    }
    const std::string name(buffer.data(), static_cast<std::size_t>(std::max(length, 0)));
    uniform_index_[name] = i;
    // Locations are fixed by the link: cached here so the setters need no
    // query per call. Arrays answer to both "a" and "a[0]".
    const GLint location = glGetUniformLocation(program_, name.c_str());
    if (location < 0) continue;
    uniform_location_[name] = location;
    if (name.size() > 3 && name.compare(name.size() - 3, 3, "[0]") == 0)
      uniform_location_[name.substr(0, name.size() - 3)] = location;
  }
  return true;
}

std::int32_t program::glsl_location(const std::string& name) const {
  auto it = uniform_location_.find(name);
  return it == uniform_location_.end() ? -1 : it->second;
}

std::int32_t program::glsl_location(std::int32_t index, std::string_view name) {
  // The by-index setters are called with the same (index, name) pair every
  // frame; a name comparison replaces the hash lookup.
  if (index >= 0 && static_cast<std::size_t>(index) < index_cache_.size()) {
    // Names are short: a plain loop beats a call to memcmp here.
    const std::string& cached = index_cache_[index].name;
    bool same = cached.size() == name.size();
    for (std::size_t i = 0; same && i < name.size(); ++i) same = cached[i] == name[i];
    if (same) return index_cache_[index].location;
  }
  std::string key(name);
  const std::int32_t location = glsl_location(key);
  if (index >= 0 && index < 4096) {
    if (static_cast<std::size_t>(index) >= index_cache_.size()) index_cache_.resize(static_cast<std::size_t>(index) + 1);
    index_cache_[index] = {std::move(key), location};
  }
  return location;
}

bool program::enable() {
  const shader_lang lang = resolved_lang();
  if (lang == shader_lang::cg) {
    for (shader* s : {&vertex_, &geometry_, &fragment_})
      if (s->cg_.loaded_) cg::use_stage(cg_stage_type(s->stage_), s->cg_.program_);
    return true;
  }
  cg::clear_stages();
  if (program_ == 0 || !valid_) {
    log_error << "Cannot enable an invalid GLSL program.";
    return false;
  }
  glUseProgram(program_);
  if (std::string errors; append_gl_errors(errors)) {
    log_error << "Failed to enable GLSL program: " << errors << ".";
    return false;
  }
  return true;
}

bool program::disable() {
  if (resolved_lang() == shader_lang::cg) {
    for (shader* s : {&vertex_, &geometry_, &fragment_})
      if (s->cg_.loaded_) cg::use_stage(cg_stage_type(s->stage_), 0);
    return true;
  }
  if (program_ != 0) {
    glUseProgram(0);
    if (std::string errors; append_gl_errors(errors)) {
      log_error << "Failed to disable GLSL program: " << errors << ".";
      return false;
    }
  }
  return true;
}

bool program::refuse_unbuilt(const char* setter, std::string_view name) {
  if (auto due = unbuilt_report_.due())
    log_error << "program::" << setter << " : the program is not built; '" << name << "' was not set."
              << (due.suppressed ? due.note() : "");
  return false;
}

template <class Set>
bool program::set_cg_by_name(const std::string& name, Set set) {
  bool found = false;
  for (shader* s : {&vertex_, &geometry_, &fragment_}) {
    if (!s->cg_.loaded_) continue;
    auto it = s->cg_.name_to_idx_.find(name);
    if (it == s->cg_.name_to_idx_.end()) continue;
    found = true;
    set(s->cg_.program_, s->cg_.params_[static_cast<std::size_t>(it->second)]);
  }
  if (!found && verbose()) log_warning << "Failed to find Cg parameter '" << name << "'.";
  return found;
}

template <class Set>
bool program::set_uniform(const char* setter, const std::string& name, Set set) {
  if (!is_cg_ && !valid_) return refuse_unbuilt(setter, name);
  bool result = true;
  if (is_cg_) result = set_cg_by_name(name, [&](gl_uint p, const cg::parameter& q) { set(p, q.location); });
  if (valid_ && !set_glsl_uniform(glsl_location(name), name, [&](std::int32_t l) { set(program_, l); })) return false;
  return result;
}

bool program::set_1f(const std::string& name, float value) {
  return set_uniform("set_1f", name, [value](gl_uint p, std::int32_t l) { glProgramUniform1f(p, l, value); });
}

bool program::set_2f(const std::string& name, float x, float y) {
  return set_uniform("set_2f", name, [x, y](gl_uint p, std::int32_t l) { glProgramUniform2f(p, l, x, y); });
}

bool program::set_1ui(const std::string& name, std::uint32_t value) {
  if (!is_cg_ && !valid_) return refuse_unbuilt("set_1ui", name);
  bool result = true;
  for (const shader* s : {&vertex_, &geometry_, &fragment_}) {
    if (s->cg_.program_ != 0) {
      if (verbose()) log_error << "Cg shaders do not support set_1ui().";
      result = false;
      break;
    }
  }
  if (valid_ && !set_glsl_uniform(glsl_location(name), name,
                                  [&](std::int32_t l) { glProgramUniform1ui(program_, l, value); }))
    return false;
  return result;
}

bool program::set_matrix4(const std::string& name, std::int32_t count, std::int32_t order, const float* values) {
  if (!is_cg_ && !valid_) return refuse_unbuilt("set_matrix4", name);
  if (!ULRA_ASSERT(values != nullptr && count > 0)) return false;
  bool result = true;
  if (is_cg_)
    result = set_cg_by_name(name, [&](gl_uint p, const cg::parameter& q) {
      if (order != 0 && order != 1) return;
      const GLsizei n = std::min<GLsizei>(count, q.size);
      glProgramUniformMatrix4fv(p, q.location, n, order == 0 ? GL_TRUE : GL_FALSE, values);
    });
  if (valid_ && !set_glsl_uniform(glsl_location(name), name, [&](std::int32_t l) {
        glProgramUniformMatrix4fv(program_, l, count, order == 0 ? GL_TRUE : GL_FALSE, values);
      }))
    return false;
  return result;
}

const cg::parameter* program::cg_uniform(std::int32_t index) const {
  const auto& cg_stage = fragment_.cg_;
  if (index < 0 || static_cast<std::size_t>(index) >= cg_stage.uniforms_.size()) return nullptr;
  const std::int32_t at = cg_stage.uniforms_[static_cast<std::size_t>(index)];
  if (at < 0 || static_cast<std::size_t>(at) >= cg_stage.params_.size()) return nullptr;
  return &cg_stage.params_[static_cast<std::size_t>(at)];
}

template <class Set>
bool program::set_uniform_at(const char* setter, std::int32_t index, std::string_view name, Set set) {
  if (!is_cg_ && !valid_) return refuse_unbuilt(setter, name);
  bool result = true;
  if (is_cg_) {
    const cg::parameter* p = cg_uniform(index);
    if (!p) {
      const std::string text = "Failed to find Cg parameter #'" + std::to_string(index) + "'.";
      ULRA_ASSERT_MSG(p != nullptr, text.c_str());
      result = false;
    } else {
      set(fragment_.cg_.program_, p->location);
    }
  }
  if (valid_ && !set_glsl_uniform(glsl_location(index, name), name, [&](std::int32_t l) { set(program_, l); }))
    return false;
  return result;
}

bool program::set_1f(std::int32_t index, std::string_view name, float value) {
  return set_uniform_at("set_1f", index, name,
                        [value](gl_uint p, std::int32_t l) { glProgramUniform1f(p, l, value); });
}

bool program::set_2f(std::int32_t index, std::string_view name, float x, float y) {
  return set_uniform_at("set_2f", index, name, [x, y](gl_uint p, std::int32_t l) { glProgramUniform2f(p, l, x, y); });
}

bool program::bind_cg_samplers(const texture_units& units, bool unset) {
  const auto& cg_stage = fragment_.cg_;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (i >= cg_stage.samplers_.size()) {
      log_warning << "Cg doesn't have a texture for unit #" << i << ".";
      return false;
    }
    const cg::parameter& sampler = cg_stage.params_[static_cast<std::size_t>(cg_stage.samplers_[i])];
    glBindTextureUnit(static_cast<GLuint>(sampler.unit), unset ? 0 : units[i].second);
    if (std::string errors; append_gl_errors(errors))
      log_error << "Failed to " << (unset ? "unset" : "set") << " Cg texture parameter #" << i << " (" << errors
                << ").";
  }
  return true;
}

bool program::set_textures(const texture_units& units) {
  const shader_lang lang = resolved_lang();
  if (lang == shader_lang::cg && is_cg_) return bind_cg_samplers(units, false);
  if (lang == shader_lang::glsl && valid_) {
    for (std::size_t i = 0; i < units.size(); ++i) {
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
      glEnable(units[i].first);
      glBindTexture(units[i].first, units[i].second);
      glBindTextureUnit(static_cast<GLuint>(i), units[i].second);
    }
    return true;
  }
  return false;
}

bool program::unset_textures(const texture_units& units) {
  const shader_lang lang = resolved_lang();
  if (lang == shader_lang::cg && is_cg_) return bind_cg_samplers(units, true);
  if (lang == shader_lang::glsl && valid_) {
    for (std::size_t i = 0; i < units.size(); ++i) {
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
      glDisable(units[i].first);
      glBindTexture(units[i].first, 0);
    }
    return true;
  }
  return false;
}

}  // namespace ulra::gl
