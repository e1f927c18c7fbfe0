#include "ulra/gl/demo_window.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>

#include "ulra/gl/gl_window.h"
#include "ulra/gl/tex_manager.h"
#include "ulra/log_stream.h"

namespace ulra::gl {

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
  const auto start = std::chrono::steady_clock::now();
  int drawn = 0;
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
    if (drawn + 1 == frames) {
      // The last frame's centre, read before the swap leaves the back buffer undefined.
      glReadBuffer(GL_BACK);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(w / 2, h / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
    }
    context.swap_buffers();
  }
  log_info << log_module("gl") << "demo window : " << drawn << " frames drawn, centre colour " << int(centre[0]) << " "
           << int(centre[1]) << " " << int(centre[2]) << ".";
  if (report) {
    report->frames_drawn = drawn;
    std::copy(centre, centre + 4, report->centre_rgba);
  }
  if (tex_manager::exists()) tex_manager::instance()->collect();
  context.release_current();
  window.close();
  return 0;
}

}  // namespace ulra::gl
