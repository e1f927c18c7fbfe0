#pragma once
// What `fragment_program` and `vertex_program` share: a stand-alone program
// loaded from source text held by its owner, with parameters addressed by a
// dense id and bound through its profile.
//
// How owners hold them: most keep each program as a process-wide object,
// constructed empty before the main function runs (no context, no program,
// not initialised) and destroyed at exit, which unloads it. The owner's
// set-up (or first draw) calls `load (text, entry point)` only while
// `is_loaded` is false; a program whose first compile failed stays
// unloaded, so the next set-up tries again. Drawing sets parameters by id
// (their position among the program's accepted parameters), then brackets
// the geometry with `enable` and `disable`. Texts are GLSL written for the
// stand-in compiler; ulra/gl/cg_glsl.h says how an entry point selects its
// function and how parameter ids follow the declared locations.
//
// Threads: every call runs on a rendering thread with a current context of
// the share group; nothing is locked.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ulra/gl/cg_context.h"
#include "ulra/gl/cg_glsl.h"
#include "ulra/gl/gl_types.h"
#include "ulra/noncopyable.h"

namespace ulra::gl::cg {

// GL state matrices and their transforms (Cg's numbers).
enum class gl_matrix : std::int32_t { modelview = 4, projection = 5, texture = 6, modelview_projection = 7 };
enum class gl_matrix_transform : std::int32_t { identity = 12, transpose = 13, inverse = 14, inverse_transpose = 15 };

class program_base : ulra::noncopyable {
 public:
  // Compiles and loads; check `is_loaded` afterwards. A failed compile is
  // logged with the driver's log; a program loaded before keeps running.
  void load(const std::string& source, const std::string& entry_point);
  bool is_loaded() const { return initialised_ && program_ != 0; }
  bool is_initialised() const { return initialised_; }
  void enable();
  void disable();
  void unload();

  std::int32_t parameter_count() const { return static_cast<std::int32_t>(parameters_.size()); }
  const std::vector<parameter>& parameters() const { return parameters_; }
  // Id of a parameter by name, -1 when the program has none of that name.
  std::int32_t parameter_id(const std::string& name) const;
  const std::string& source_name() const { return source_name_; }
  const std::string& entry_point() const { return entry_point_; }
  gl_uint gl_program() const { return program_; }

  void set_parameter_1(std::int32_t parameter_id, float value);
  void set_parameter_2(std::int32_t parameter_id, float x, float y);
  void set_parameter_3(std::int32_t parameter_id, float x, float y, float z);
  void set_parameter_4(std::int32_t parameter_id, float x, float y, float z, float w);
  void set_parameter_array_4(std::int32_t parameter_id, std::int32_t offset, std::int32_t count, const float* values);
  void set_state_matrix_parameter(std::int32_t parameter_id, gl_matrix matrix, gl_matrix_transform transform);
  // 16 (float4x4) or 9 (float3x3) values, row by row.
  void set_matrix_parameter(std::int32_t parameter_id, const double* values);
  void set_matrix_parameter_f(std::int32_t parameter_id, const float* values);

 protected:
  program_base(gl_enum stage_type, std::int32_t profile, bool fragment);
  ~program_base();

  bool is_valid_parameter(std::int32_t parameter_id) const {
    return parameter_id >= 0 && parameter_id < static_cast<std::int32_t>(parameters_.size());
  }
  // The parameter of a valid id whose type is one of `types` (fragment
  // programs check it; a mismatch is logged and yields null). Null, with the
  // report "is_valid_parameter( parameter_id )", for a bad id.
  const parameter* checked(std::int32_t parameter_id, std::initializer_list<gl_enum> types);
  // Whether `offset` + `count` elements lie inside the parameter's array.
  bool in_array(const parameter& p, std::int32_t offset, std::int32_t count);
  // The parameter of a valid id for an array setter, when `values` is given
  // and `offset` + `count` elements lie inside its array; null (reported)
  // otherwise, and null without a report when `count` is 0.
  const parameter* checked_array(std::int32_t parameter_id, std::int32_t offset, std::int32_t count,
                                 const void* values);
  void set_matrix(const parameter& p, const float* row_major, std::int32_t count);

  cg_context_handle context_ = 0;
  std::int32_t profile_ = 0;
  gl_uint program_ = 0;
  std::map<std::string, std::int32_t> parameter_map_;
  std::vector<parameter> parameters_;
  std::string source_name_;
  std::string entry_point_;
  bool initialised_ = false;
  bool owns_context_ = false;

 private:
  bool accepts(gl_enum type) const;

  const gl_enum stage_type_;
  const bool fragment_;
};

}  // namespace ulra::gl::cg
