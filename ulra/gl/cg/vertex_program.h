#pragma once
// A stand-alone vertex program (profile 7011, set at its first load). See
// program_base.h for how owners hold and load it and ulra/gl/cg_glsl.h for
// how its text is written. Unlike fragment programs its setters do not check
// parameter types, and 3-D samplers are not accepted as parameters.

#include "ulra/gl/cg/program_base.h"

namespace ulra::gl::cg {

class vertex_program : public program_base {
 public:
  vertex_program() : program_base(stage_vertex, 0, false) {}
  ~vertex_program() = default;
};

}  // namespace ulra::gl::cg
