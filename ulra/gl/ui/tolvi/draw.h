#pragma once
// The shared means by which items draw themselves: the colour modes of the
// toolkit's one fragment program, the program kinds the root binds, and the
// text cache items keep per shown text. The operations themselves are the
// root's (tolvi_interface.h, "drawing"): `load_ui_programs`,
// `draw_scaled_color`, `set_draw_color`, `bind_texture_program`,
// `bind_program`, `unbind_program` and `draw_text`.
//
// How an item draws (window pixels, y down): select the colour
// (`draw_scaled_color` or `set_draw_color`); when it draws a texture, bind
// the program for it (`bind_texture_program`) and select the colour again so
// the newly bound program receives the parameters; draw the geometry; bind
// the program kind it found again. Opacity multiplies alpha, brightness
// multiplies red, green and blue; there is no program per control.
//
// Everything runs on the thread that owns the toolkit's GL context while the
// toolkit draws.

#include <cstdint>
#include <string>

#include "ulra/gl/text_mesh.h"
#include "ulra/gl/ui/tolvi/font_manager.h"

namespace ulra::tolvi {

// The program's colour modes (its `colorize` parameter).
enum class colour_mode : std::int32_t {
  ignore_colour = 0,     // texel; alpha x vertex alpha
  blend_keep_white = 1,  // tint the texel, keeping its light parts white
  blend = 2,             // texel x vertex colour; rgb x colour brightness
  colour = 3,            // vertex colour; rgb x colour brightness
  pure_colour = 4,       // vertex colour
  texture_alpha = 5,     // vertex rgb, texel alpha x vertex alpha (text)
  distance_field = 6,    // distance-field text
};

// Which variant of the program is bound.
enum class program_kind : std::int32_t {
  none = 0,
  rectangle = 1,       // rectangle textures
  texture_2d = 2,      // 2-D textures
  distance_field = 3,  // the 2-D variant set up for distance-field text
};

// The parameter indices of the program, in its declared order.
enum class ui_parameter : std::int32_t {
  texture = 0,
  colorize = 1,
  global_brightness = 2,
  color_brightness = 3,
  intensity = 4,
  ignore_global_brightness = 5,
  sdf_filter_size = 6,
  sdf_premultiplied = 7,
  tex_kernel = 8,
};

// The GLSL text of one variant: the variant's definitions, then the common
// source.
std::string ui_program_source(bool rectangle);

// One drawn text: the text last drawn, the font it was laid out in and its
// glyph run. Held by the item that shows the text; the run is rebuilt only
// when the text or the font changes.
struct text_cache {
  std::string text;
  font_descriptor font;
  gl::text_mesh run;
  bool built = false;
  std::uint32_t builds = 0;  // how often a run was laid out (for checks)
};

}  // namespace ulra::tolvi
