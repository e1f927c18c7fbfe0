#pragma once
// A stand-alone fragment program (profile 7017). See program_base.h for how
// owners hold and load it and ulra/gl/cg_glsl.h for how its text is written.
//
// Setters check the parameter's type (a float setter on a float2 logs
// "unable to set fragment_program parameter in : " with the entry point and
// changes nothing); an id outside the parameters, or elements outside an
// array, are reported and ignored.

#include "ulra/gl/cg/program_base.h"

namespace ulra::gl::cg {

class fragment_program : public program_base {
 public:
  fragment_program() : program_base(stage_fragment, profile_fragment, true) {}
  ~fragment_program() = default;

  void set_parameter_array_1(std::int32_t parameter_id, std::int32_t offset, std::int32_t count, const float* values);
  void set_parameter_array_2(std::int32_t parameter_id, std::int32_t offset, std::int32_t count, const float* values);
  void set_parameter_array_3(std::int32_t parameter_id, std::int32_t offset, std::int32_t count, const float* values);
  // `count` float4x4 matrices of 16 doubles each, row by row.
  void set_matrix_parameter_array(std::int32_t parameter_id, std::int32_t offset, std::int32_t count,
                                  const double* values);
  // Binds the GL texture to the sampler's texture unit (rectangle, 2-D or 3-D).
  void set_texture_parameter(std::int32_t parameter_id, gl_uint texture);
};

}  // namespace ulra::gl::cg
