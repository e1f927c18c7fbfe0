// The screen's logical DPI for the platform layer, read from the GL layer's
// X connection.

#include <X11/Xatom.h>
#include <X11/Xresource.h>

#include <cstdlib>
#include <string>

#include "ulra/gl/x11_support.h"
#include "ulra/system/computer_info.h"

namespace ulra::gl::x11 {
namespace {

// "Xft.dpi" of the root window's resource database as it stands now (the
// connection's copy is taken when it opens and never refreshed); 0 when the
// resource is missing or not a positive number.
float xft_dpi(Display* dpy) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), XA_RESOURCE_MANAGER, 0, 1 << 20, False, XA_STRING, &type, &format,
                         &count, &remaining, &data) != Success ||
      !data)
    return 0.0f;
  const std::string resources(reinterpret_cast<const char*>(data), count);
  XFree(data);
  float dpi = 0.0f;
  if (XrmDatabase db = XrmGetStringDatabase(resources.c_str())) {
    char* value_type = nullptr;
    XrmValue value{};
    if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &value_type, &value) && value.addr) {
      char* end = nullptr;
      const double parsed = std::strtod(value.addr, &end);
      if (end != value.addr && parsed > 0.0 && parsed < 10000.0) dpi = static_cast<float>(parsed);
    }
    XrmDestroyDatabase(db);
  }
  return dpi;
}

}  // namespace

float screen_dpi() {
  Display* dpy = display();
  if (!dpy) return 0.0f;
  if (const float dpi = xft_dpi(dpy); dpi > 0.0f) return dpi;
  const int screen = DefaultScreen(dpy);
  const int millimetres = DisplayWidthMM(dpy, screen);
  if (millimetres <= 0) return 0.0f;
  return static_cast<float>(DisplayWidth(dpy, screen) * 25.4 / millimetres);
}

void install_dpi_source() {
  XrmInitialize();
  ulra::system::set_dpi_source(&screen_dpi);
}

}  // namespace ulra::gl::x11
