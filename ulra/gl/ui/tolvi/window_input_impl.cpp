#include "ulra/gl/ui/tolvi/window_input.h"

#include <X11/XKBlib.h>

#include "ulra/gl/gl_window.h"
#include "ulra/gl/ui/tolvi/tolvi_interface.h"
#include "ulra/gl/x11_support.h"

namespace ulra::tolvi {

bool connect_window_input(gl::gl_window* window) {
  bool detectable = false;
  if (Display* dpy = gl::x11::display()) {
    Bool supported = False;
    detectable = XkbSetDetectableAutoRepeat(dpy, True, &supported) && supported;
  }
  tolvi_interface::instance()->set_input_window(window ? window->get_hwnd() : 0);
  gl::gl_input_sink sink;
  sink.on_key = [](std::int32_t key, std::int32_t state) { tolvi_interface::instance()->on_key(key, state); };
  sink.on_char = [](std::uint32_t c) { tolvi_interface::instance()->on_char(c); };
  sink.on_mouse_button = [](std::int32_t x, std::int32_t y, std::int32_t button, std::int32_t action) {
    tolvi_interface::instance()->on_mouse(x, y, button, action);
  };
  sink.on_mouse_move = [](std::int32_t x, std::int32_t y) { tolvi_interface::instance()->on_mouse_move(x, y); };
  gl::set_input_sink(std::move(sink));
  return detectable;
}

void disconnect_window_input() {
  gl::set_input_sink({});
  tolvi_interface::instance()->set_input_window(0);
}

}  // namespace ulra::tolvi
