#pragma once
// The monitors of the desktop, each over-wide one split into equal outputs: a
// monitor two, three or four times as wide as a usual picture is taken to be
// a splitter box feeding that many projectors or screens. The output views
// open one window per output.
//
// On X11 the monitors are RandR's monitors (XRRGetMonitors) in the server's
// order; a monitor's mode and its rectangle are the same rectangle there.
// Without a display, or without RandR, the layout is empty.
//
// Thread safety: any thread; each call opens its own display connection.

#include <cstdint>
#include <vector>

namespace ulra::system {

struct display_output {
  std::int32_t width = 0;  // the mode width / number of outputs
  std::int32_t height = 0;
  std::int32_t mode_x = 0;  // the monitor's desktop position in its mode
  std::int32_t mode_y = 0;
  std::int32_t monitor_width = 0;
  std::int32_t monitor_height = 0;
  std::int32_t monitor_left = 0;
  std::int32_t monitor_top = 0;
  bool operator==(const display_output&) const = default;
};

// Layout codes.
inline constexpr std::int32_t layout_single = 0;
inline constexpr std::int32_t layout_dual = 1;
inline constexpr std::int32_t layout_triple = 2;
inline constexpr std::int32_t layout_quad = 4;

struct display_monitor {
  std::int32_t layout = layout_single;
  std::vector<display_output> outputs;
};

// A monitor's current mode: position and size on the desktop.
struct display_mode {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// The n-th monitor's mode (1 = first); all zero when there are fewer.
display_mode get_display_mode(int n);

// Empties `layout` and fills it from the desktop's monitors; returns it.
std::vector<display_monitor>& get_display_layout(std::vector<display_monitor>& layout);

// The layout for the given modes (the part of `get_display_layout` that does
// not ask the system).
std::vector<display_monitor> make_display_layout(const std::vector<display_mode>& modes);

// 0, 1, 2 or 4 for a mode of that aspect ratio.
std::int32_t layout_code(std::int32_t width, std::int32_t height);

// The horizontal offset of output `index` (counted over all monitors in
// order) inside its monitor; 0 past the last output.
std::int32_t get_output_x_offset(const std::vector<display_monitor>& layout, std::size_t index);

}  // namespace ulra::system

namespace ulra::win32 {
using ulra::system::get_display_layout;
using ulra::system::get_output_x_offset;
}  // namespace ulra::win32
