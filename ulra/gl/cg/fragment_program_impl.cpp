#include <GL/glew.h>

#include <vector>

#include "ulra/gl/cg/fragment_program.h"

namespace ulra::gl::cg {

void fragment_program::set_parameter_array_1(std::int32_t parameter_id, std::int32_t offset, std::int32_t count,
                                             const float* values) {
  if (const parameter* p = checked_array(parameter_id, offset, count, values))
    glProgramUniform1fv(program_, p->location + offset, count, values);
}

void fragment_program::set_parameter_array_2(std::int32_t parameter_id, std::int32_t offset, std::int32_t count,
                                             const float* values) {
  if (const parameter* p = checked_array(parameter_id, offset, count, values))
    glProgramUniform2fv(program_, p->location + offset, count, values);
}

void fragment_program::set_parameter_array_3(std::int32_t parameter_id, std::int32_t offset, std::int32_t count,
                                             const float* values) {
  if (const parameter* p = checked_array(parameter_id, offset, count, values))
    glProgramUniform3fv(program_, p->location + offset, count, values);
}

void fragment_program::set_matrix_parameter_array(std::int32_t parameter_id, std::int32_t offset, std::int32_t count,
                                                  const double* values) {
  const parameter* p = checked_array(parameter_id, offset, count, values);
  if (!p) return;
  std::vector<float> converted(static_cast<std::size_t>(count) * 16);
  for (std::size_t i = 0; i < converted.size(); ++i) converted[i] = static_cast<float>(values[i]);
  glProgramUniformMatrix4fv(program_, p->location + offset, count, GL_TRUE, converted.data());
}

void fragment_program::set_texture_parameter(std::int32_t parameter_id, gl_uint texture) {
  const parameter* p = checked(parameter_id, {GL_SAMPLER_2D, GL_SAMPLER_3D, GL_SAMPLER_2D_RECT});
  if (!p || p->unit < 0) return;
  glBindTextureUnit(static_cast<GLuint>(p->unit), texture);
}

}  // namespace ulra::gl::cg
