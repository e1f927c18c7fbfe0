#include <GL/glew.h>

#include "ulra/gl/audio_band_display.h"
#include "ulra/gl/gl_tools.h"
#include "ulra/gl/gl_vertex.h"
#include "ulra/gl/state_keeper.h"

namespace ulra::gl {
namespace {

void horizontal_line(float y, float width, float line_width, float r, float g, float b, float a) {
  glLineWidth(line_width);
  glColor4f(r, g, b, a);
  draw_segment(0, y, width, y);
}

}  // namespace

void draw_audio_bands(audio_band_data& data, float w, float h, const band_label_font& font) {
  // Six vertices shared by every call; the band view is drawn on the UI
  // thread only.
  static gl_vertex_array<gl_vertex_c4f_v2f> bar(false);
  if (bar.size() == 0) bar.init(6, detail::stream_draw);

  std::lock_guard lock(data.mutex);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, w, h, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  // Destroyed in reverse: line width, blend factors, then blend and depth test.
  enable_state_keeper depth(GL_DEPTH_TEST);
  enable_state_keeper blend(GL_BLEND);
  state_keeper source(22), destination(23);
  state_keeper line_width(18);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  horizontal_line(h / 2, w, 2, 0.4f, 0.4f, 0.4f, 0.4f);
  for (float y : {h / 4, 3 * h / 4}) horizontal_line(y, w, 1, 0.2f, 0.2f, 0.2f, 0.4f);
  for (float y : {h / 8, 3 * h / 8, 5 * h / 8, 7 * h / 8}) horizontal_line(y, w, 1, 0.2f, 0.2f, 0.2f, 0.2f);

  const std::size_t n = data.bands.size();
  const float s = n > 0 ? w / static_cast<float>(n) : 0;
  const float margin = (1.0f - 0.9f) / 2.0f;
  const double scale = data.level_divisor != 0 ? data.level_factor / data.level_divisor : 0;
  const bool labels = font.text_width && font.line_height && font.draw_text;
  for (std::size_t i = 0; i < n; ++i) {
    const audio_band& band = data.bands[i];
    const float x0 = (static_cast<float>(i) + margin) * s;
    const float x1 = x0 + 0.9f * s;
    const float u = static_cast<float>(h * band.level * scale);
    const bool selected = static_cast<std::int64_t>(i) == data.selected;
    const float body[4] = {selected ? 0.6f : 0.6975f, selected ? 0.6f : 0.075f, selected ? 0.6f : 0.105f,
                           selected ? 0.6f : 0.75f};
    const float top[4] = {selected ? 1.0f : 0.6f, selected ? 1.0f : 0.6f, selected ? 1.0f : 0.6f,
                          selected ? 1.0f : 0.6f};
    if (gl_vertex_c4f_v2f* v = bar.map_buffer()) {
      const float ys[3] = {h, h - u / 2, h - u};
      for (int row = 0; row < 3; ++row) {
        const float* c = row == 2 ? top : body;
        v[row * 2] = {c[0], c[1], c[2], c[3], x0, ys[row]};
        v[row * 2 + 1] = {c[0], c[1], c[2], c[3], x1, ys[row]};
      }
    }
    bar.unmap_buffer();
    bar.draw_arrays(GL_TRIANGLE_STRIP, 0, 6);

    const float mark = selected ? 1.0f : 0.6f;
    glColor4f(mark, mark, mark, mark);
    const float peak_y = static_cast<float>(h - band.peak * scale * h);
    draw_segment(x0, peak_y, x1, peak_y);
    glColor4f(1, 1, 1, 1);

    if (labels) {
      const std::string text = std::to_string(static_cast<long long>((band.low_hz + band.high_hz) / 2)) + "Hz";
      const int text_width = font.text_width(text);
      if (0.9f * s > static_cast<float>(text_width)) {
        const int x = static_cast<int>((static_cast<float>(i) + 0.5f) * s - static_cast<float>(text_width) / 2);
        const int y = static_cast<int>(h - static_cast<float>(font.line_height()) / 2);
        font.draw_text(text, x, y);
      }
    }
  }

  horizontal_line(static_cast<float>((1 - data.thresholds[0]) * h), w, 2, 1, 1, 0, 0.6f);
  horizontal_line(static_cast<float>((1 - data.thresholds[1]) * h), w, 2, 1, 0.5f, 0, 0.6f);
}

}  // namespace ulra::gl
