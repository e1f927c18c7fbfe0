#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "ulra/assert.h"
#include "ulra/gl/texture.h"
#include "ulra/gl/ui/tolvi/draw.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/log_stream.h"

namespace ulra::tolvi {

namespace {

// The common source of both variants. The uniforms keep the program's
// parameter order through their locations. Cg's fmod is not used, so GLSL's
// mod (which differs for negatives) never stands in for it.
constexpr const char* k_common_source = R"glsl(
layout(location = 0) uniform samplerOSK tolvi_texture;
layout(location = 1) uniform float colorize;
layout(location = 2) uniform float global_brightness;
layout(location = 3) uniform float color_brightness;
layout(location = 4) uniform float intensity;
layout(location = 5) uniform float ignore_global_brightness;
layout(location = 6) uniform float sdf_filter_size;
layout(location = 7) uniform float sdf_premultiplied;
layout(location = 8) uniform vec3 tex_kernel;

layout(location = 0) out vec4 fragment_colour;

// Texels per unit of the texture coordinate: 2-D coordinates are
// normalised, rectangle coordinates count texels.
vec2 texel_step() {
#if ULRA_USE_TEXTURE_2D
  return 1.0 / vec2(textureSize(tolvi_texture, 0));
#else
  return vec2(1.0);
#endif
}

// Kernel sizes are bounded so a wild parameter cannot stall a frame.
const int max_kernel = 64;

vec4 read_texel(vec2 uv) {
  if (tex_kernel.z > 1.5) {
    vec4 m = vec4(0.0);
    vec2 step = texel_step();
    for (int j = 0; j < max_kernel && float(j) < tex_kernel.y; ++j)
      for (int i = 0; i < max_kernel && float(i) < tex_kernel.x; ++i)
        m = max(m, texOSK(tolvi_texture, uv + vec2(float(i), float(j)) * step));
    return m;
  }
  if (tex_kernel.z > 0.5) {
    vec4 sum = vec4(0.0);
    float total = 0.0;
    vec2 step = texel_step();
    for (int j = 0; j < max_kernel && float(j) < tex_kernel.y; ++j)
      for (int i = 0; i < max_kernel && float(i) < tex_kernel.x; ++i) {
        float w = clamp(tex_kernel.x - float(i), 0.0, 1.0) * clamp(tex_kernel.y - float(j), 0.0, 1.0);
        sum += w * texOSK(tolvi_texture, uv + vec2(float(i), float(j)) * step);
        total += w;
      }
    return total > 0.0 ? sum / total : texOSK(tolvi_texture, uv);
  }
  return texOSK(tolvi_texture, uv);
}

void main() {
  vec4 vc = gl_Color;
  vec2 uv = gl_TexCoord[0].xy;
  // One texel read for every mode (the two colour modes ignore it): a
  // software rasteriser runs every branch of a uniform condition under a
  // mask, so a read in each branch would be paid for in every mode.
  vec4 t = read_texel(uv);
  vec4 c;
  if (colorize > 5.5) {
    float d = t.a;
    float w = abs(dFdx(uv.x)) + abs(dFdy(uv.x));
#if !ULRA_USE_TEXTURE_2D
    w /= float(textureSize(tolvi_texture).x);
#endif
    w = max(w * sdf_filter_size, 1e-6);
    float f = clamp((d - (0.5 - w)) / (2.0 * w), 0.0, 1.0);
    c.a = vc.a * f;
    c.rgb = sdf_premultiplied > 0.0 ? vc.rgb * c.a : vc.rgb;
  } else if (colorize > 4.5) {
    c = vec4(vc.rgb, t.a * vc.a);
  } else if (colorize > 3.5) {
    c = vc;
  } else if (colorize > 2.5) {
    c = vec4(vc.rgb * color_brightness, vc.a);
  } else if (colorize > 1.5) {
    c = t * vc;
    c.rgb *= color_brightness;
  } else if (colorize > 0.5) {
    float m = 0.333 * (t.r + t.g + t.b);
    vec3 tint = t.rgb * vc.rgb * color_brightness;
    vec3 rgb = t.rgb;
    if (m < 0.85 && intensity > 0.5) {
      float f = (m - 0.5) / (0.85 - 0.5);
      rgb = tint + f * (t.rgb - tint);
    } else if (m <= 0.5) {
      rgb = tint;
    }
    c = vec4(rgb, t.a * vc.a);
  } else {
    c = t;
    c.a *= vc.a;
  }
  if (ignore_global_brightness < 0.5) c.rgb *= global_brightness;
  c.rgb *= intensity;
  fragment_colour = c;
}
)glsl";

void set_1(gl::program* p, ui_parameter index, std::string_view name, float value) {
  if (p && p->is_valid_glsl()) p->set_1f(static_cast<std::int32_t>(index), name, value);
}

bool compiled(const std::unique_ptr<gl::program>& p) { return p && p->is_valid_glsl(); }

}  // namespace

std::string ui_program_source(bool rectangle) {
  std::string text = "#version 450 compatibility\n";
  text += rectangle ? "#define ULRA_USE_TEXTURE_2D 0\n#define samplerOSK sampler2DRect\n#define texOSK texture\n"
                    : "#define ULRA_USE_TEXTURE_2D 1\n#define samplerOSK sampler2D\n#define texOSK texture\n";
  text += k_common_source;
  return text;
}

bool tolvi_interface::ui_programs_loaded() const { return compiled(texture_program_); }

void tolvi_interface::load_ui_programs() {
  if (compiled(texture_program_)) return;
  for (bool rectangle : {true, false}) {
    auto p = std::make_unique<gl::program>();
    p->set_lang(gl::shader_lang::glsl);
    if (!p->compile(gl::shader_lang::glsl, gl::shader_stage::fragment, ui_program_source(rectangle), "main") ||
        !p->link()) {
      log_error << "tolvi_interface::load_ui_programs : the " << (rectangle ? "rectangle" : "2-D")
                << " variant of tolvi_fp did not build; the toolkit draws without it.";
      continue;
    }
    (rectangle ? rectangle_program_ : texture_program_) = std::move(p);
  }
  for (gl::program* p : {rectangle_program_.get(), texture_program_.get()}) {
    set_1(p, ui_parameter::global_brightness, "global_brightness", std::max(1.0f, brightness_));
    set_1(p, ui_parameter::color_brightness, "color_brightness", colour_brightness_);
    set_1(p, ui_parameter::intensity, "intensity", 1.0f);
    set_1(p, ui_parameter::sdf_filter_size, "sdf_filter_size", sdf_filter_size_);
  }
  if (compiled(texture_program_)) {
    glProgramUniform3f(texture_program_->glsl_program(), static_cast<GLint>(ui_parameter::tex_kernel), 0, 0, 0);
  }
  bound_program_ = rectangle_program_.get();
}

void tolvi_interface::draw_scaled_color(colour_mode mode, double opacity, double brightness,
                                        bool ignore_global_brightness) {
  const rgba& c = ui_colours_[0];
  glColor4d(c.r * brightness, c.g * brightness, c.b * brightness, c.a * opacity);
  for (gl::program* p : {rectangle_program_.get(), texture_program_.get()}) {
    set_1(p, ui_parameter::colorize, "colorize", static_cast<float>(mode));
    set_1(p, ui_parameter::intensity, "intensity", static_cast<float>(brightness));
    set_1(p, ui_parameter::ignore_global_brightness, "ignore_global_brightness", ignore_global_brightness ? 1.0f : 0.0f);
  }
}

void tolvi_interface::set_draw_color(const rgba& colour, colour_mode mode, double opacity, double brightness,
                                     bool ignore_global_brightness) {
  glColor4d(colour.r * brightness, colour.g * brightness, colour.b * brightness, colour.a * opacity);
  if (bound_program_kind_ == program_kind::none) return;
  set_1(bound_program_, ui_parameter::colorize, "colorize", static_cast<float>(mode));
  set_1(bound_program_, ui_parameter::intensity, "intensity", static_cast<float>(brightness));
  set_1(bound_program_, ui_parameter::ignore_global_brightness, "ignore_global_brightness",
        ignore_global_brightness ? 1.0f : 0.0f);
}

void tolvi_interface::bind_texture_program(const gl::texture* texture) {
  if (!texture) {
    unbind_program();
    return;
  }
  bind_program(gl::is_rectangle_texture(*texture) ? program_kind::rectangle : program_kind::texture_2d);
}

void tolvi_interface::bind_program(program_kind kind) {
  if (kind == bound_program_kind_) return;
  unbind_program();
  switch (kind) {
    case program_kind::none:
      return;
    case program_kind::rectangle:
      if (!compiled(rectangle_program_)) return;
      rectangle_program_->enable();
      bound_program_ = rectangle_program_.get();
      break;
    case program_kind::distance_field:
      if (!compiled(texture_program_)) return;
      set_1(texture_program_.get(), ui_parameter::colorize, "colorize", 6.0f);
      set_1(texture_program_.get(), ui_parameter::sdf_filter_size, "sdf_filter_size", sdf_filter_size_);
      set_1(texture_program_.get(), ui_parameter::sdf_premultiplied, "sdf_premultiplied", sdf_premultiplied_ ? 1.0f : 0.0f);
      texture_program_->enable();
      bound_program_ = texture_program_.get();
      break;
    case program_kind::texture_2d:
      if (!compiled(texture_program_)) return;
      texture_program_->enable();
      bound_program_ = texture_program_.get();
      break;
  }
  bound_program_kind_ = kind;
}

void tolvi_interface::unbind_program() {
  switch (bound_program_kind_) {
    case program_kind::rectangle:
      if (compiled(rectangle_program_)) rectangle_program_->disable();
      break;
    case program_kind::texture_2d:
    case program_kind::distance_field:
      if (compiled(texture_program_)) texture_program_->disable();
      break;
    case program_kind::none:
      break;
  }
  bound_program_kind_ = program_kind::none;
  bound_program_ = nullptr;
}

void tolvi_interface::set_tex_kernel(float x, float y, float mode) {
  if (bound_program_kind_ == program_kind::none || !bound_program_ || !bound_program_->is_valid_glsl()) return;
  glProgramUniform3f(bound_program_->glsl_program(), static_cast<GLint>(ui_parameter::tex_kernel), x, y, mode);
}

gl::font_record* tolvi_interface::text_font(const font_descriptor& font) {
  auto it = text_fonts_.find(font);
  if (it == text_fonts_.end()) {
    // A scaled font is rasterised at its drawn size, so it stays sharp.
    const auto pixels = static_cast<std::int32_t>(std::lround(static_cast<float>(font.size) * font.scale));
    it = text_fonts_.emplace(font, pixels > 0 ? gl::font_record::load(font.name, pixels) : nullptr).first;
  }
  return it->second.get();
}

void tolvi_interface::draw_text(text_cache& cache, float x, float y, const std::string& text, float opacity,
                                const font_descriptor& font) {
  set_draw_color(ui_colours_[3], colour_mode::texture_alpha, opacity, 1.0, false);
  gl::font_record* record = text_font(font);
  if (!record) return;
  if (!cache.built || cache.text != text || !(cache.font == font)) {
    cache.run = gl::build_text_mesh(*record, text);
    cache.text = text;
    cache.font = font;
    cache.built = true;
    ++cache.builds;
  }
  if (!cache.run.atlas || !cache.run.atlas->is_valid()) return;
  const program_kind previous = bound_program_kind_;
  bind_texture_program(cache.run.atlas);
  set_draw_color(ui_colours_[3], colour_mode::texture_alpha, opacity, 1.0, false);
  // The run's origin is the top of the line; (x, y) is on the baseline.
  gl::draw_text_mesh(cache.run, x, y - static_cast<float>(record->line));
  bind_program(previous);
}

}  // namespace ulra::tolvi
