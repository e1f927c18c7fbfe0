#pragma once
// The shader program kept by the GL manager under a name for shared use
// (effects and render groups that want one object for either shading
// language). This header carries what the manager and its users rely on
// today: the language the program is enabled with and whether any stage has
// been built. The stage slots, compiling, linking and the parameter setters
// join this class with the shader code; the manager holds programs by
// pointer, so growing the class never moves a program the manager handed out.
//
// A program is used on the rendering threads (contexts of one share group);
// the manager's mutex guards only its map, not the programs.

#include <cstdint>

#include "ulra/noncopyable.h"

namespace ulra::gl {

// Values are stored in settings ("Cg" 1, "GLSL" 2).
enum class shader_lang : std::int32_t { default_ = 0, cg = 1, glsl = 2 };

class program : ulra::noncopyable {
 public:
  program() = default;
  ~program() = default;

  // The language enable, disable and texture binding use; any value other
  // than `cg` or `glsl` means the process-wide default.
  shader_lang get_lang() const { return lang_; }
  void set_lang(shader_lang lang) { lang_ = lang; }

  // True once a vertex, geometry or fragment stage holds a compiled shader.
  // Owners compile only while it is false; an empty program has no stage.
  bool is_built() const { return built_stages_ != 0; }

 protected:
  shader_lang lang_ = shader_lang::default_;
  std::uint32_t built_stages_ = 0;  // one bit per graphics stage
};

}  // namespace ulra::gl
