#include "ulra/system/display_layout.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace ulra::system {
namespace {

bool usual_ratio(double ratio) {
  return (ratio >= 1.25 && ratio <= 4.0 / 3.0) || (ratio >= 1.5625 && ratio <= 16.0 / 9.0);
}

std::vector<display_mode> desktop_modes() {
  std::vector<display_mode> modes;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return modes;
  int event_base = 0, error_base = 0;
  if (XRRQueryExtension(display, &event_base, &error_base)) {
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
    for (int i = 0; monitors != nullptr && i < count; ++i) {
      modes.push_back({monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height});
    }
    if (monitors != nullptr) XRRFreeMonitors(monitors);
  }
  XCloseDisplay(display);
  return modes;
}

}  // namespace

std::int32_t layout_code(std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) return layout_single;
  const double ratio = static_cast<double>(width) / height;
  if (usual_ratio(ratio)) return layout_single;
  if (usual_ratio(ratio / 2)) return layout_dual;
  if (usual_ratio(ratio / 3)) return layout_triple;
  if (usual_ratio(ratio / 4)) return layout_quad;
  return layout_single;
}

display_mode get_display_mode(int n) {
  const std::vector<display_mode> modes = desktop_modes();
  if (n < 1 || static_cast<std::size_t>(n) > modes.size()) return {};
  return modes[static_cast<std::size_t>(n) - 1];
}

std::vector<display_monitor> make_display_layout(const std::vector<display_mode>& modes) {
  std::vector<display_monitor> layout;
  for (const display_mode& mode : modes) {
    display_monitor monitor;
    monitor.layout = layout_code(mode.width, mode.height);
    const int count = monitor.layout == layout_dual     ? 2
                      : monitor.layout == layout_triple ? 3
                      : monitor.layout == layout_quad   ? 4
                                                        : 1;
    const display_output output{mode.width / count, mode.height, mode.x, mode.y,
                                mode.width,         mode.height, mode.x, mode.y};
    monitor.outputs.assign(static_cast<std::size_t>(count), output);
    layout.push_back(std::move(monitor));
  }
  return layout;
}

std::vector<display_monitor>& get_display_layout(std::vector<display_monitor>& layout) {
  layout = make_display_layout(desktop_modes());
  return layout;
}

std::int32_t get_output_x_offset(const std::vector<display_monitor>& layout, std::size_t index) {
  for (const display_monitor& monitor : layout) {
    if (index < monitor.outputs.size()) return static_cast<std::int32_t>(index) * monitor.outputs[index].width;
    index -= monitor.outputs.size();
  }
  return 0;
}

}  // namespace ulra::system
