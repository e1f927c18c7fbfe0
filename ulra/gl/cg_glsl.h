#pragma once
// The GLSL stand-in for the Cg runtime: how Cg-style program texts are
// compiled, how their parameters are numbered and how their stages are bound.
// Used by the Cg stages of `ulra::gl::program` and by the stand-alone
// `ulra::gl::cg::fragment_program` and `vertex_program`.
//
// How an owner maps a Cg entry point to its GLSL text
// ----------------------------------------------------
// An owner's program text is GLSL 4.50 (`#version 450`, or
// `#version 450 compatibility` when it reads fixed-function inputs such as
// gl_TexCoord or gl_Color). Loading it with entry point E compiles the text
// with `#define E main` inserted right after the `#version` line, so:
// - the function named E becomes the stage's `main`; a text may define
//   several entry functions, and each program object loaded from it with a
//   different entry point runs its own;
// - what only one entry uses (its uniforms, helpers) may sit inside
//   `#ifdef E ... #endif`, since E is a defined macro while that entry is
//   compiled;
// - the parameters of the entry (the uniforms of Cg's entry function) are
//   declared with `layout(location = n)`, n counting from 0 in the order the
//   owner's parameter ids use. A parameter id is the position of the
//   uniform among the stage's active uniforms ordered by location, so ids
//   follow the declaration order the owner gives. Samplers get texture
//   units 0, 1, ... in the same order.
// Line numbers in the driver's info log are those of the owner's text.
//
// Each Cg-style stage is a separable single-stage GL program. Stages are
// bound through one program pipeline per context (a container object, so it
// lives as a record of that context and dies with it): binding a stage is
// what enabling a Cg profile and binding its program did. A GLSL program in
// use (glUseProgram) takes precedence over the pipeline, as a GLSL program
// did over Cg profiles. Stages the pipeline leaves empty run fixed-function
// (compatibility contexts).
//
// Everything here runs on a thread with a current context of the share
// group; program names are shared, the pipeline is per context.

#include <cstdint>
#include <string>
#include <vector>

#include "ulra/gl/gl_types.h"

namespace ulra::gl::cg {

// GL shader stage types and pipeline stage bits, without including GL.
inline constexpr gl_enum stage_vertex = 0x8B31;    // GL_VERTEX_SHADER
inline constexpr gl_enum stage_geometry = 0x8DD9;  // GL_GEOMETRY_SHADER
inline constexpr gl_enum stage_fragment = 0x8B30;  // GL_FRAGMENT_SHADER

// One parameter of a compiled stage.
struct parameter {
  std::string name;        // as GL names it; an array without its "[0]"
  gl_enum type = 0;        // GL uniform type (GL_FLOAT, GL_FLOAT_VEC2, GL_SAMPLER_2D, ...)
  std::int32_t size = 1;   // array length, 1 for a plain value
  std::int32_t location = -1;
  std::int32_t unit = -1;  // texture unit of a sampler, -1 otherwise
};

// The driver's info log of a shader or of a program object, "<empty>"
// when it has none.
std::string shader_log(gl_uint shader);
std::string program_log(gl_uint program);

// True when `type` is a GL sampler type.
bool is_sampler_type(gl_enum type);

// Compiles `source` as one separable stage of `stage_type` with `entry`
// mapped to main (see above). On success returns the program name and
// leaves `info_log` empty; on failure returns 0 with the driver's compile or
// link log (or the reason the entry point was refused) in `info_log`.
gl_uint compile_stage(gl_enum stage_type, const std::string& source, const std::string& entry, std::string& info_log);

// The active uniforms of a linked program, ordered by location, with
// texture units given to the samplers in that order (set in the program).
std::vector<parameter> collect_parameters(gl_uint program);

// Deletes a program made by `compile_stage` (0 is ignored): on this thread
// when a context of the share group is current, otherwise on a live one.
void delete_stage(gl_uint program);

// Binds `program` (0 unbinds) to the stage of `stage_type` in the current
// context's pipeline and makes the pipeline current. False without a
// current context.
bool use_stage(gl_enum stage_type, gl_uint program);
// Empties every stage of the current context's pipeline and unbinds it.
void clear_stages();

}  // namespace ulra::gl::cg
