#include <GL/glew.h>

#include <array>
#include <cstdio>

#include "ulra/assert.h"
#include "ulra/gl/cg/program_base.h"
#include "ulra/log_stream.h"

namespace ulra::gl::cg {
namespace {

using matrix4 = std::array<float, 16>;  // column-major, as GL stores them

matrix4 multiply(const matrix4& a, const matrix4& b) {
  matrix4 r{};
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[c * 4 + k];
      r[c * 4 + row] = sum;
    }
  return r;
}

matrix4 transpose(const matrix4& m) {
  matrix4 r{};
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) r[c * 4 + row] = m[row * 4 + c];
  return r;
}

// Inverse by cofactors; a singular matrix gives the zero matrix.
matrix4 inverse(const matrix4& m) {
  matrix4 inv{};
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  if (det == 0) return matrix4{};
  for (float& v : inv) v /= det;
  return inv;
}

matrix4 state_matrix(gl_matrix which) {
  matrix4 m{};
  switch (which) {
    case gl_matrix::modelview:
      glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
      break;
    case gl_matrix::projection:
      glGetFloatv(GL_PROJECTION_MATRIX, m.data());
      break;
    case gl_matrix::texture:
      glGetFloatv(GL_TEXTURE_MATRIX, m.data());
      break;
    case gl_matrix::modelview_projection: {
      matrix4 p{};
      glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
      glGetFloatv(GL_PROJECTION_MATRIX, p.data());
      m = multiply(p, m);
      break;
    }
  }
  return m;
}

}  // namespace

program_base::program_base(gl_enum stage_type, std::int32_t profile, bool fragment)
    : profile_(profile), stage_type_(stage_type), fragment_(fragment) {}

program_base::~program_base() {
  unload();
}

bool program_base::accepts(gl_enum type) const {
  switch (type) {
    case GL_FLOAT:
    case GL_FLOAT_VEC2:
    case GL_FLOAT_VEC3:
    case GL_FLOAT_VEC4:
    case GL_FLOAT_MAT3:
    case GL_FLOAT_MAT4:
    case GL_SAMPLER_2D:
    case GL_SAMPLER_2D_RECT:
      return true;
    case GL_SAMPLER_3D:
      return fragment_;
    default:
      return false;
  }
}

std::int32_t program_base::parameter_id(const std::string& name) const {
  auto it = parameter_map_.find(name);
  return it == parameter_map_.end() ? -1 : it->second;
}

void program_base::load(const std::string& source, const std::string& entry_point) {
  const char* kind = fragment_ ? "Fragment" : "Vertex";
  if (!initialised_) {
    if (!fragment_) profile_ = profile_vertex_legacy;
    assert_handler(is_profile_supported(profile_),
                   fragment_ ? "cgGLIsProfileSupported( fragment_profile_ ) != 0"
                             : "cgGLIsProfileSupported( vertex_profile_ ) != 0",
                   __FILE__, __LINE__);
    if (!is_context(context_)) {
      context_ = create_context();
      ULRA_ASSERT(context_ != 0);
      owns_context_ = true;
    }
    initialised_ = true;
  }
  assert_handler(is_context(context_), "cgIsContext( context_ ) != 0", __FILE__, __LINE__);
  parameters_.clear();
  parameter_map_.clear();

  std::string listing;
  const gl_uint created = compile_stage(stage_type_, source, entry_point, listing);
  if (created != 0) {
    delete_stage(program_);
    program_ = created;
  } else {
    log_error << kind << " shader compilation error:";
    log_error << (listing.empty() ? "<empty>" : listing);
    if (program_ == 0) {
      // Nothing loaded: the program stays unloaded and the next set-up
      // compiles again.
      log_error << "unable to create " << (fragment_ ? "fragment" : "vertex") << " program:\n" << entry_point;
      return;
    }
    // The previous program keeps running; its parameters are collected
    // again below.
  }
  source_name_ = "[inlined program code]";
  if (created != 0) entry_point_ = entry_point;

  for (parameter& p : collect_parameters(program_)) {
    if (!accepts(p.type)) {
      if (fragment_) {
        std::printf("using unsupported parameter type: %s (type=%u)\n", p.name.c_str(), p.type);
        std::fflush(stdout);
      } else {
        const std::string text = "using unsupported parameter type: " + p.name;
        ULRA_ASSERT_MSG(0, text.c_str());
      }
      continue;
    }
    parameter_map_[p.name] = static_cast<std::int32_t>(parameters_.size());
    parameters_.push_back(std::move(p));
  }
}

void program_base::unload() {
  if (!initialised_) return;
  parameters_.clear();
  parameter_map_.clear();
  delete_stage(program_);
  program_ = 0;
  if (owns_context_ && is_context(context_)) destroy_context(context_);
  context_ = 0;
  owns_context_ = false;
  initialised_ = false;
}

void program_base::enable() {
  if (is_loaded()) use_stage(stage_type_, program_);
}

void program_base::disable() {
  if (is_loaded()) use_stage(stage_type_, 0);
}

const parameter* program_base::checked(std::int32_t parameter_id, std::initializer_list<gl_enum> types) {
  if (!assert_handler(is_valid_parameter(parameter_id), "is_valid_parameter( parameter_id )", __FILE__, __LINE__))
    return nullptr;
  const parameter& p = parameters_[static_cast<std::size_t>(parameter_id)];
  if (fragment_ && types.size() != 0) {
    bool match = false;
    for (gl_enum t : types) match = match || p.type == t;
    if (!match) {
      log_error << "unable to set fragment_program parameter in : " << entry_point_ << "\n";
      return nullptr;
    }
  }
  return &p;
}

bool program_base::in_array(const parameter& p, std::int32_t offset, std::int32_t count) {
  const bool inside = offset >= 0 && count >= 0 && static_cast<std::int64_t>(offset) + count <= p.size;
  if (!inside) {
    const std::string text = "parameter '" + p.name + "' holds " + std::to_string(p.size) + " elements; " +
                             std::to_string(count) + " from " + std::to_string(offset) + " were not set";
    ULRA_ASSERT_MSG(inside, text.c_str());
  }
  return inside;
}

const parameter* program_base::checked_array(std::int32_t parameter_id, std::int32_t offset, std::int32_t count,
                                             const void* values) {
  const parameter* p = checked(parameter_id, {});
  if (!p || !ULRA_ASSERT(values != nullptr) || !in_array(*p, offset, count) || count == 0) return nullptr;
  return p;
}

void program_base::set_parameter_1(std::int32_t parameter_id, float value) {
  if (const parameter* p = checked(parameter_id, {GL_FLOAT})) glProgramUniform1f(program_, p->location, value);
}

void program_base::set_parameter_2(std::int32_t parameter_id, float x, float y) {
  if (const parameter* p = checked(parameter_id, {GL_FLOAT_VEC2})) glProgramUniform2f(program_, p->location, x, y);
}

void program_base::set_parameter_3(std::int32_t parameter_id, float x, float y, float z) {
  if (const parameter* p = checked(parameter_id, {GL_FLOAT_VEC3})) glProgramUniform3f(program_, p->location, x, y, z);
}

void program_base::set_parameter_4(std::int32_t parameter_id, float x, float y, float z, float w) {
  if (const parameter* p = checked(parameter_id, {GL_FLOAT_VEC4}))
    glProgramUniform4f(program_, p->location, x, y, z, w);
}

void program_base::set_parameter_array_4(std::int32_t parameter_id, std::int32_t offset, std::int32_t count,
                                         const float* values) {
  if (const parameter* p = checked_array(parameter_id, offset, count, values))
    glProgramUniform4fv(program_, p->location + offset, count, values);
}

void program_base::set_matrix(const parameter& p, const float* row_major, std::int32_t count) {
  if (p.type == GL_FLOAT_MAT3)
    glProgramUniformMatrix3fv(program_, p.location, count, GL_TRUE, row_major);
  else
    glProgramUniformMatrix4fv(program_, p.location, count, GL_TRUE, row_major);
}

void program_base::set_state_matrix_parameter(std::int32_t parameter_id, gl_matrix matrix,
                                              gl_matrix_transform transform) {
  const parameter* p = checked(parameter_id, {GL_FLOAT_MAT4, GL_FLOAT_MAT3});
  if (!p) return;
  matrix4 m = state_matrix(matrix);
  switch (transform) {
    case gl_matrix_transform::identity:
      break;
    case gl_matrix_transform::transpose:
      m = transpose(m);
      break;
    case gl_matrix_transform::inverse:
      m = inverse(m);
      break;
    case gl_matrix_transform::inverse_transpose:
      m = transpose(inverse(m));
      break;
  }
  // `m` is column-major: its transpose is the row-major form set_matrix takes.
  const matrix4 rows = transpose(m);
  if (p->type == GL_FLOAT_MAT3) {
    const float upper[9] = {rows[0], rows[1], rows[2], rows[4], rows[5], rows[6], rows[8], rows[9], rows[10]};
    set_matrix(*p, upper, 1);
  } else {
    set_matrix(*p, rows.data(), 1);
  }
}

void program_base::set_matrix_parameter(std::int32_t parameter_id, const double* values) {
  const parameter* p = checked(parameter_id, {GL_FLOAT_MAT4, GL_FLOAT_MAT3});
  if (!p || !ULRA_ASSERT(values != nullptr)) return;
  float converted[16] = {};
  const int n = p->type == GL_FLOAT_MAT3 ? 9 : 16;
  for (int i = 0; i < n; ++i) converted[i] = static_cast<float>(values[i]);
  set_matrix(*p, converted, 1);
}

void program_base::set_matrix_parameter_f(std::int32_t parameter_id, const float* values) {
  const parameter* p = checked(parameter_id, {GL_FLOAT_MAT4, GL_FLOAT_MAT3});
  if (!p || !ULRA_ASSERT(values != nullptr)) return;
  set_matrix(*p, values, 1);
}

}  // namespace ulra::gl::cg
