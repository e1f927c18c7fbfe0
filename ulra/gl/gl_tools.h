#pragma once
// GL diagnostics: pending-error texts, state dumps, debug groups, the one-time
// GLEW set-up and the GL size limits; and the small GL helpers shared by the
// layer (format sizes, blend modes, immediate quads and viewing matrices).
//
// Everything that issues GL calls runs on a thread with a current context.

#include <cstdint>
#include <functional>
#include <string>

#include "ulra/gl/gl_types.h"

namespace ulra::gl {

// Appends the text of the pending GL errors, e.g. "1280=GL_INVALID_ENUM
// 1282=GL_INVALID_OPERATION"; true when there was at least one. A code that
// repeats immediately ends the reading (a thread without context keeps
// returning the same one).
bool append_gl_errors(std::string& text);
// The same with the error codes read from `read_error` instead of glGetError.
bool append_gl_errors(std::string& text, const std::function<gl_enum()>& read_error);

// Writes the bound GL state to standard output.
void dump_gl_state();

// Debug groups around a scope; active only with "use debug groups" set.
void push_debug_group(std::uint32_t id, const char* name);
inline void push_debug_group(std::uint32_t id, const std::string& name) {
  push_debug_group(id, name.c_str());
}
void pop_debug_group();
class debug_group_scope {
 public:
  debug_group_scope(std::uint32_t id, const char* name) { push_debug_group(id, name); }
  ~debug_group_scope() { pop_debug_group(); }
  debug_group_scope(const debug_group_scope&) = delete;
  debug_group_scope& operator=(const debug_group_scope&) = delete;
};

// GLEW set-up, once per process, on the thread that creates the first
// context (with that context current). Later calls return false.
bool init_glew();

// Reads and logs the GL size limits once per process.
void query_gl_limits();
int get_max_texture_width();
int get_max_texture_height();
int get_max_3d_texture_size();
int get_max_framebuffer_width();
int get_max_framebuffer_height();

// "Prompt on error" and "Break on error" (saved by the settings).
void set_prompt_on_error(bool on);
bool get_prompt_on_error();
void set_break_on_error(bool on);
bool get_break_on_error();

// What the debug callback does on an error with "Prompt on error" set. The
// default stalls the process (SIGSTOP) after printing the prompt, so a
// debugger can attach and continue it; tests install their own.
using prompt_handler = std::function<void(const std::string& text, const std::string& caption)>;
void set_prompt_handler(prompt_handler handler);

// The debug-output callback that contexts with a debug context install
// (GLDEBUGPROC signature, with GL types spelled out).
void debug_output_callback(gl_enum source, gl_enum type, gl_uint id, gl_enum severity, gl_sizei length,
                           const char* message, const void* user);

// Video memory of the current context in kilobytes (NVX memory info); 0 when
// the driver does not offer the query.
double available_video_memory();
double total_video_memory();

// Bits per texel of an internal format, for texture memory accounting; an
// unknown format is reported and counted as 128.
int bits_per_pixel(gl_enum internal_format);

// Blend modes of effects, graph modules and renderers (0 to 13).
void set_blend_mode(std::int32_t mode, float alpha);

// One 2-D line in the current colour and line width.
void draw_segment(float x1, float y1, float x2, float y2);
// One textured quad (the caller binds the texture); `unit_ortho` draws in a
// 0..1 projection, `flip` mirrors the texture coordinates.
void draw_textured_quad(float x, float y, float width, float height, gl_enum mode, bool unit_ortho, bool flip);
// A filled disc of n segments.
void draw_disc(float x, float y, float radius, int segments, bool unit_ortho);

void ortho(double left, double right, double bottom, double top, double near_plane, double far_plane);
void perspective(float fov_y, float aspect, float near_plane, float far_plane);
// Multiplies the current matrix by a viewing transform.
void look_at(float eye_x, float eye_y, float eye_z, float centre_x, float centre_y, float centre_z, float up_x,
             float up_y, float up_z);
// Pushes and sets the projection and model-view of the 3-D viewers; the
// caller pops both.
void set_viewer_projection(float fov, float aspect, float zoom_x, float zoom_y, const double eye[3],
                           const double centre[3], const double up[3], const double shift[2], bool horizontal_fov,
                           float far_plane);

}  // namespace ulra::gl
