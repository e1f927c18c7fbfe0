#include "ulra/gl/ui/tolvi/font_manager.h"

#include <algorithm>
#include <tuple>

#include "ulra/gl/font.h"
#include "ulra/log_stream.h"

namespace ulra {

namespace {

std::unique_ptr<font_metrics> measure(const font_descriptor& d) {
  gl::font face(d.name, static_cast<std::int32_t>(d.size));
  if (d.size == 0 || !face.rasterise()) return nullptr;
  auto m = std::make_unique<font_metrics>();
  std::int32_t ascent = 0;
  std::int32_t descent = 0;
  for (std::int32_t i = 0; i < gl::font_char_count; ++i) {
    const gl::glyph_metrics& g = face.metrics()[static_cast<std::size_t>(i)];
    m->advances[static_cast<std::size_t>(gl::font_first_char + i)] = g.cell_inc_x;
    ascent = std::max(ascent, g.origin_y);
    descent = std::max(descent, static_cast<std::int32_t>(g.black_box_y) - g.origin_y);
  }
  m->line_height = std::max(ascent + descent, static_cast<std::int32_t>(d.size));
  return m;
}

}  // namespace

bool font_descriptor::operator<(const font_descriptor& o) const {
  return std::tie(name, size, scale, flag) < std::tie(o.name, o.size, o.scale, o.flag);
}

font_manager::font_manager() : default_font_{"DejaVu Sans", 13, 1.0f, false} {}

font_descriptor font_manager::default_font() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return default_font_;
}

void font_manager::set_default_font(const font_descriptor& font) {
  std::lock_guard<std::mutex> lock(mutex_);
  default_font_ = font;
}

const font_metrics* font_manager::get_font(const font_descriptor& font) {
  // Scale and flag change how a font is drawn, not its measures.
  font_descriptor key{font.name, font.size, 1.0f, false};
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = fonts_.find(key);
  if (it == fonts_.end()) {
    auto made = measure(key);
    if (!made) log_error << "font_manager : no font for \"" << key.name << "\" at " << key.size << " pixels";
    it = fonts_.emplace(key, std::move(made)).first;
  }
  return it->second.get();
}

void font_manager::add_font(const font_descriptor& font, const font_metrics& metrics) {
  font_descriptor key{font.name, font.size, 1.0f, false};
  std::lock_guard<std::mutex> lock(mutex_);
  fonts_[key] = std::make_unique<font_metrics>(metrics);
}

std::int32_t font_manager::text_width(const std::string& text, const font_metrics& metrics, float scale) {
  float w = 0.0f;
  for (unsigned char c : text) w += metrics.advances[c];
  return static_cast<std::int32_t>(w * scale);
}

std::int32_t font_manager::text_width(const std::string& text, const font_descriptor& font) {
  const font_metrics* m = get_font(font);
  return m ? text_width(text, *m, font.scale) : 0;
}

std::int32_t font_manager::line_height(const font_descriptor& font) {
  const font_metrics* m = get_font(font);
  return m ? static_cast<std::int32_t>(static_cast<float>(m->line_height) * font.scale) : 0;
}

fitted_text font_manager::fit_text(const std::string& text, std::int32_t available, const font_descriptor& font,
                                   const std::string& ellipsis) {
  const font_metrics* m = get_font(font);
  if (!m) return {};
  const std::int32_t whole = text_width(text, *m, font.scale);
  if (whole <= available) return {text, whole, false};
  const std::int32_t dots = text_width(ellipsis, *m, font.scale);
  if (available <= dots) return {std::string(), 0, true};
  std::size_t n = 0;
  std::int32_t width = 0;
  float sum = 0.0f;
  for (; n < text.size(); ++n) {
    sum += m->advances[static_cast<unsigned char>(text[n])];
    const auto next = static_cast<std::int32_t>(sum * font.scale);
    if (next + dots > available) break;
    width = next;
  }
  return {text.substr(0, n) + ellipsis, width + dots, true};
}

}  // namespace ulra
