#pragma once
// GL scalar types for the layer's interfaces. Headers of the layer do not
// include GLEW or GL: callers that issue GL calls include <GL/glew.h> in
// their own source files; these aliases have the same widths as the GL types.

#include <cstdint>

namespace ulra::gl {

using gl_enum = std::uint32_t;  // GLenum
using gl_uint = std::uint32_t;  // GLuint (object names)
using gl_int = std::int32_t;    // GLint
using gl_sizei = std::int32_t;  // GLsizei
using gl_sync = void*;          // GLsync (opaque fence object)

// X11 window id (XID) of a GL window; 0 = none.
using native_window = unsigned long;

}  // namespace ulra::gl
