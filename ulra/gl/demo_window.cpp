#include "ulra/gl/demo_window.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ulra/gl/gl_window.h"
#include "ulra/gl/tex_manager.h"
#include "ulra/gl/text_mesh.h"
#include "ulra/log_stream.h"

namespace ulra::gl {
namespace {

// Pixels of the back buffer's text band that differ from the clear colour.
int count_text_pixels(int width, int height, const demo_window_options& options) {
  const int band = std::min(height, 16 + 2 * std::max(options.font_height, 0));
  if (width <= 0 || band <= 0) return 0;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(band) * 4);
  glReadPixels(0, height - band, width, band, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  const int clear[3] = {static_cast<int>(options.red * 255.0f + 0.5f), static_cast<int>(options.green * 255.0f + 0.5f),
                        static_cast<int>(options.blue * 255.0f + 0.5f)};
  int count = 0;
  for (std::size_t i = 0; i < rgba.size(); i += 4)
    if (std::abs(rgba[i] - clear[0]) > 8 || std::abs(rgba[i + 1] - clear[1]) > 8 || std::abs(rgba[i + 2] - clear[2]) > 8)
      ++count;
  return count;
}

}  // namespace

int run_demo_window(const demo_window_options& options, demo_window_report* report) {
  const int frames = std::clamp(options.frames, 1, 100000);
  const double max_seconds = std::clamp(options.max_seconds, 0.0, 600.0);
  gl_window window(options.title, 0, 0, std::max(options.width, 1), std::max(options.height, 1),
                   window_style_overlapped, options.visible);
  if (!window.is_created()) return 1;
  window.create_context(true, 0, true);
  gl_context& context = window.get_context();
  if (!context.get_render_context()) {
    window.close();
    return 1;
  }
  std::shared_ptr<font_record> font;
  text_mesh line;
  if (!options.text.empty()) {
    font = font_record::load(options.font_face, options.font_height);
    if (font) line = build_text_mesh(*font, options.text);
  }
  const auto start = std::chrono::steady_clock::now();
  int drawn = 0;
  int text_pixels = 0;
  std::uint8_t centre[4] = {0, 0, 0, 0};
  for (; drawn < frames; ++drawn) {
    gl_window_manager::process_events();
    if (gl_window_manager::take_quit_request()) break;
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > max_seconds) break;
    int x = 0, y = 0, w = 0, h = 0;
    window.get_position(x, y, w, h);
    glViewport(0, 0, w, h);
    glClearColor(options.red, options.green, options.blue, options.alpha);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (line.array) {
      // Pixel coordinates, y down, as the UI draws text.
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      glOrtho(0, w, h, 0, -1, 1);
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glColor4f(1, 1, 1, 1);
      draw_text_mesh(line, 16, 16);
      glDisable(GL_BLEND);
    }
    if (drawn + 1 == frames) {
      // The last frame, read before the swap leaves the back buffer undefined.
      glReadBuffer(GL_BACK);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(w / 2, h / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
      text_pixels = count_text_pixels(w, h, options);
    }
    context.swap_buffers();
  }
  log_info << log_module("gl") << "demo window : " << drawn << " frames drawn, centre colour " << int(centre[0]) << " "
           << int(centre[1]) << " " << int(centre[2]) << ", text pixels " << text_pixels << ".";
  if (report) {
    report->frames_drawn = drawn;
    std::copy(centre, centre + 4, report->centre_rgba);
    report->text_pixels = text_pixels;
  }
  // The atlas and the mesh go while the context is current.
  line = text_mesh();
  font.reset();
  if (tex_manager::exists()) tex_manager::instance()->collect();
  context.release_current();
  window.close();
  return 0;
}

}  // namespace ulra::gl
