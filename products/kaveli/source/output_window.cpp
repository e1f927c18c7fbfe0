#include "output_window.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "demo_parameters.h"
#include "demo_ui.h"
#include "ulra/gl/gl_window.h"
#include "ulra/gl/tex_manager.h"
#include "ulra/gl/text_mesh.h"
#include "ulra/gl/ui/tolvi/log_window.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/gl/ui/tolvi/widget.h"
#include "ulra/gl/ui/tolvi/window_input.h"
#include "ulra/log_manager.h"
#include "ulra/log_stream.h"

namespace kaveli {

namespace {

using ulra::gl::demo_window_options;

// Where the panel sits in the UI area: below the name's band.
constexpr std::int32_t panel_x = 24;
constexpr std::int32_t panel_y = 72;
// The parameter editors to the right, the log window below.
constexpr std::int32_t parameters_x = 800;
constexpr std::int32_t parameters_y = 8;
constexpr std::int32_t logs_x = 24;
constexpr std::int32_t logs_y = 400;
// The product's id of the log window; its controls take the ids after it.
constexpr std::int32_t logs_window_id = 120'237'000;
constexpr std::int32_t logs_id_range = 100;

int to_byte(float v) { return static_cast<int>(v * 255.0f + 0.5f); }

// Pixels of the back buffer's rectangle (window pixels, y down) that differ
// from the clear colour.
int count_changed_pixels(int x, int y, int width, int height, int window_height, const demo_window_options& o) {
  x = std::max(x, 0);
  y = std::max(y, 0);
  if (width <= 0 || height <= 0 || y >= window_height) return 0;
  height = std::min(height, window_height - y);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  glReadPixels(x, window_height - y - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  const int clear[3] = {to_byte(o.red), to_byte(o.green), to_byte(o.blue)};
  int count = 0;
  for (std::size_t i = 0; i < rgba.size(); i += 4)
    if (std::abs(rgba[i] - clear[0]) > 8 || std::abs(rgba[i + 1] - clear[1]) > 8 || std::abs(rgba[i + 2] - clear[2]) > 8)
      ++count;
  return count;
}

// Pixel coordinates, y down, as the UI draws.
void pixel_projection(int width, int height) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, width, height, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

}  // namespace

int run_output_window(const demo_window_options& options, const std::string& skin_folder) {
  const int frames = std::clamp(options.frames, 1, 100000);
  const double max_seconds = std::clamp(options.max_seconds, 0.0, 600.0);
  ulra::gl::gl_window window(options.title, 0, 0, std::max(options.width, 1), std::max(options.height, 1),
                             ulra::gl::window_style_overlapped, options.visible);
  if (!window.is_created()) return 1;
  window.create_context(true, 0, true);
  ulra::gl::gl_context& context = window.get_context();
  if (!context.get_render_context()) {
    window.close();
    return 1;
  }
  std::shared_ptr<ulra::gl::font_record> font;
  ulra::gl::text_mesh line;
  if (!options.text.empty()) {
    font = ulra::gl::font_record::load(options.font_face, options.font_height);
    if (font) line = ulra::gl::build_text_mesh(*font, options.text);
  }

  ulra::tolvi::tolvi_interface* root = ulra::tolvi::tolvi_interface::instance();
  root->set_skin_folder(skin_folder);
  ulra::tolvi::connect_window_input(&window);
  int x = 0, y = 0, w = 0, h = 0;
  window.get_position(x, y, w, h);
  root->resize(w, h);
  int drawn = 0;
  int text_pixels = 0;
  int toolkit_pixels = 0;
  int controls_pixels = 0;
  int parameters_pixels = 0;
  int logs_pixels = 0;
  std::uint8_t centre[4] = {0, 0, 0, 0};
  {
    demo_ui ui(panel_x, panel_y);
    demo_parameters parameters(parameters_x, parameters_y);
    auto* logs = new ulra::tolvi::widget("Logs", logs_window_id, true, true, false);
    logs->set_size(768, 300);
    root->add_container(logs);
    logs->set_position(logs_x, logs_y);
    ulra::tolvi::log_window log_panel(*ulra::log_manager::instance());
    log_panel.build_tolvi(logs);
    ui.set_other_events([&](const ulra::tolvi::event& e) {
      if (parameters.on_event(e)) return;
      if (e.id >= logs_window_id && e.id < logs_window_id + logs_id_range) log_panel.on_event(e);
    });
    const auto start = std::chrono::steady_clock::now();
    for (; drawn < frames; ++drawn) {
      // Input reaches the toolkit's root from here, through the window.
      ulra::gl::gl_window_manager::process_events();
      if (ulra::gl::gl_window_manager::take_quit_request()) break;
      if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > max_seconds) break;
      int nw = 0, nh = 0;
      window.get_position(x, y, nw, nh);
      if (nw != w || nh != h) {
        w = nw;
        h = nh;
        root->resize(w, h);
      }
      glViewport(0, 0, w, h);
      glClearColor(options.red, options.green, options.blue, options.alpha);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      if (line.array) {
        pixel_projection(w, h);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(1, 1, 1, 1);
        ulra::gl::draw_text_mesh(line, 16, 16);
        glDisable(GL_BLEND);
      }
      const bool last = drawn + 1 == frames;
      glReadBuffer(GL_BACK);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      if (last) {
        // Read before the toolkit draws and before the swap leaves the back
        // buffer undefined.
        glReadPixels(w / 2, h / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
        text_pixels = count_changed_pixels(0, 0, w, std::min(h, 16 + 2 * std::max(options.font_height, 0)), h, options);
      }
      run_demo_script(ui, drawn, frames);
      run_parameters_script(parameters, drawn, frames);
      ui.update();
      parameters.update();
      log_panel.update_tolvi();
      root->draw();
      if (last) {
        const ulra::tolvi::ivec2 p = ui.panel()->get_absolute_position();
        toolkit_pixels = count_changed_pixels(p.x, p.y, ui.panel()->get_width(), ui.panel()->get_height(), h, options);
        const ulra::tolvi::ivec2 c = ui.controls()->get_absolute_position();
        controls_pixels =
            count_changed_pixels(c.x, c.y, ui.controls()->get_width(), ui.controls()->get_height(), h, options);
        const ulra::tolvi::ivec2 q = parameters.panel()->get_absolute_position();
        parameters_pixels = count_changed_pixels(q.x, q.y, parameters.panel()->get_width(),
                                                 parameters.panel()->get_height(), h, options);
        const ulra::tolvi::ivec2 l = logs->get_absolute_position();
        logs_pixels = count_changed_pixels(l.x, l.y, logs->get_width(), logs->get_height(), h, options);
      }
      context.swap_buffers();
    }
    ulra::tolvi::disconnect_window_input();
    ui.set_other_events(nullptr);
    root->remove_container(logs, true);
  }
  ulra::log_info << "output window : " << drawn << " frames drawn, centre colour " << int(centre[0]) << " "
                 << int(centre[1]) << " " << int(centre[2]) << ", text pixels " << text_pixels << ", toolkit pixels "
                 << toolkit_pixels << ", controls pixels " << controls_pixels << ", parameters pixels "
                 << parameters_pixels << ", logs pixels " << logs_pixels << ".";
  // The toolkit's pictures, programs and text runs, the atlas and the mesh
  // go while the context is current.
  ulra::tolvi::tolvi_interface::destroy();
  line = ulra::gl::text_mesh();
  font.reset();
  if (ulra::gl::tex_manager::exists()) ulra::gl::tex_manager::instance()->collect();
  context.release_current();
  window.close();
  return 0;
}

}  // namespace kaveli
