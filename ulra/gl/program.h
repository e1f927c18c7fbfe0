#pragma once
// `program`: one shader program object for either shading language. It has
// four stage slots (vertex, geometry, fragment, compute); each `compile`
// names the language of its stage. A Cg stage is served by the GLSL
// stand-in of cg_glsl.h (a separable single-stage program per slot, bound
// through the context's pipeline); a GLSL stage is a shader object that
// `link` builds into one GL program with the other GLSL stages.
//
// Owners compile while `is_built` is false, then link: a stage that failed
// to compile or a program that failed to link leaves `is_built` false, so
// the next set-up tries again. Enabling, disabling and texture binding follow
// `lang_` (or the process-wide default); the parameter setters write the Cg
// parameters when the program is Cg and the GLSL uniform when a GL program is
// linked.
//
// Threads: used on the rendering threads, whose contexts share program
// names; nothing is locked here. The GL manager keeps named programs for
// shared use (`manager::get_program`).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ulra/gl/cg_glsl.h"
#include "ulra/gl/gl_types.h"
#include "ulra/noncopyable.h"
#include "ulra/timing/report_throttle.h"

namespace ulra::gl {

// Values are stored in settings ("Cg" 1, "GLSL" 2).
enum class shader_lang : std::int32_t { default_ = 0, cg = 1, glsl = 2 };

enum class shader_stage : std::int32_t { undefined = 0, compute = 1, fragment = 2, geometry = 3, vertex = 4 };

// Message names of stages: "undefined", "compute", "fragment", "vertex", and
// "invalid" for any other value (geometry included).
std::string stage_name(shader_stage stage);

// The process-wide default language that programs whose `lang_` is
// `default_` follow. GLSL on this platform (there is no Cg runtime). Values
// other than `cg` and `glsl` are refused with a report and leave GLSL.
void set_default_shader_lang(shader_lang lang);
shader_lang get_default_shader_lang();
// The settings' texts of the choice "Default Shader Lang": "Cg" and "GLSL".
// An unknown text reads as `default_`.
std::string shader_lang_text(shader_lang lang);
shader_lang shader_lang_from_text(const std::string& text);

// One stage slot of a program.
class shader : ulra::noncopyable {
 public:
  shader() = default;
  ~shader();

  // Compiles the slot's source as `lang`; see program.h's opening notes.
  bool compile(shader_lang lang, shader_stage stage, const std::string& source, const std::string& entry_point);

  shader_stage stage() const { return stage_; }
  bool is_cg_loaded() const { return cg_.loaded_; }
  bool is_glsl_compiled() const { return glsl_.compiled_; }
  const std::vector<cg::parameter>& cg_parameters() const { return cg_.params_; }

 private:
  friend class program;

  struct cg_side {
    bool loaded_ = false;
    gl_uint program_ = 0;  // separable single-stage program, 0 when none
    std::vector<cg::parameter> params_;
    std::unordered_map<std::string, std::int32_t> name_to_idx_;
    std::vector<std::int32_t> uniforms_;
    std::vector<std::int32_t> samplers_;  // texture unit i is entry i
  };
  struct glsl_side {
    bool compiled_ = false;
    gl_uint shader_ = 0;
  };

  bool compile_cg(shader_stage stage, const std::string& source, const std::string& entry_point);
  bool compile_glsl(shader_stage stage, const std::string& source, const std::string& entry_point);
  void clear_cg();

  shader_stage stage_ = shader_stage::undefined;
  cg_side cg_;
  glsl_side glsl_;
};

class program : ulra::noncopyable {
 public:
  // (texture target, GL texture name); pair i goes to texture unit i.
  using texture_units = std::vector<std::pair<gl_enum, gl_uint>>;

  program() = default;
  ~program();

  // The language enable, disable and texture binding use; any value other
  // than `cg` or `glsl` means the process-wide default.
  shader_lang get_lang() const { return lang_; }
  void set_lang(shader_lang lang) { lang_ = lang; }

  bool compile(shader_lang lang, shader_stage stage, const std::string& source, const std::string& entry_point);
  // Decides `is_cg` and links the GLSL stages into the GL program. A failed
  // link is logged with the driver's log and unbuilds the GLSL stages.
  bool link();
  // True when the vertex, geometry or fragment slot holds a loaded Cg stage
  // or a compiled GLSL shader (one that has not failed to link).
  bool is_built() const;
  bool is_cg() const { return is_cg_; }
  bool is_valid_glsl() const { return valid_; }
  gl_uint glsl_program() const { return program_; }
  const shader& get_shader(shader_stage stage) const;
  shader& get_shader(shader_stage stage) { return slot(stage); }

  bool enable();
  bool disable();

  bool set_1f(const std::string& name, float value);
  bool set_2f(const std::string& name, float x, float y);
  bool set_1ui(const std::string& name, std::uint32_t value);
  // `order` 0 row-major, 1 column-major.
  bool set_matrix4(const std::string& name, std::int32_t count, std::int32_t order, const float* values);
  // The Cg side takes uniform `index` of the fragment stage; the GLSL side the
  // uniform `name`.
  // Called every frame with the same pair: the name is a view, so a literal
  // costs no string, and the pair's location is cached.
  bool set_1f(std::int32_t index, std::string_view name, float value);
  bool set_2f(std::int32_t index, std::string_view name, float x, float y);

  bool set_textures(const texture_units& units);
  bool unset_textures(const texture_units& units);

 private:
  struct located {
    std::string name;
    std::int32_t location = -1;
  };
  shader& slot(shader_stage stage);
  shader_lang resolved_lang() const;
  // The GLSL location of `name`, -1 when the program has none.
  std::int32_t glsl_location(const std::string& name) const;
  std::int32_t glsl_location(std::int32_t index, std::string_view name);
  bool collect_uniforms();
  bool refuse_unbuilt(const char* setter, std::string_view name);
  // The Cg parameter of uniform `index` of the fragment stage, or null.
  const cg::parameter* cg_uniform(std::int32_t index) const;
  template <class Set>
  bool set_cg_by_name(const std::string& name, Set set);
  // A uniform setter on every stage language the program uses: `set(program,
  // location)` runs on the Cg stage(s) and on the GLSL program holding the
  // uniform; `setter` names the call in the report of an unbuilt program.
  template <class Set>
  bool set_uniform(const char* setter, const std::string& name, Set set);
  // The same by the uniform's index (the fragment stage's on Cg, a cached
  // location on GLSL).
  // Binds the textures of `units` (none, when `unset`) to the Cg fragment
  // stage's samplers in order; false when it has fewer samplers.
  bool bind_cg_samplers(const texture_units& units, bool unset);
  template <class Set>
  bool set_uniform_at(const char* setter, std::int32_t index, std::string_view name, Set set);

  shader vertex_, geometry_, fragment_, compute_;
  shader_lang lang_ = shader_lang::default_;
  bool is_cg_ = false;
  // GLSL program cg_stage.
  bool valid_ = false;
  gl_uint program_ = 0;
  std::unordered_map<std::string, std::int32_t> uniform_index_;     // active uniform index
  std::unordered_map<std::string, std::int32_t> uniform_location_;  // cached locations
  std::vector<located> index_cache_;                                // by-index setters' names
  ulra::timing::report_throttle unbuilt_report_{5000};
};

}  // namespace ulra::gl
