#pragma once
// A small start-up check of the GL layer: opens a window, clears it to a
// colour and draws a line of text with the texture font for a bounded number
// of frames (or until the window is closed) and closes it cleanly.

#include <cstdint>
#include <string>

namespace ulra::gl {

struct demo_window_options {
  std::string title;  // the window's title, given by the program
  int width = 640;
  int height = 360;
  float red = 0.1f, green = 0.2f, blue = 0.4f, alpha = 1.0f;
  int frames = 120;          // clamped to 1..100000
  double max_seconds = 5.0;  // clamped to 0..600; whichever bound comes first
  bool visible = true;
  // The line of text, white, near the top-left corner; empty draws none. A
  // face that cannot be had is reported and the window opens without text.
  std::string text;
  std::string font_face = "DejaVu Sans";
  int font_height = 24;
};

// What the window showed: the frames drawn, the centre pixel of the last
// frame and how many of its pixels the text changed, read back before it was
// presented.
struct demo_window_report {
  int frames_drawn = 0;
  std::uint8_t centre_rgba[4] = {0, 0, 0, 0};
  int text_pixels = 0;
};

// 0 after the frames were drawn (or the window was closed), 1 when no X
// display or GL context could be had. `report`, when given, receives what
// was drawn.
int run_demo_window(const demo_window_options& options, demo_window_report* report = nullptr);

}  // namespace ulra::gl
