#pragma once
// The band view of the audio analysis: guide lines, one bar per frequency
// band with its peak mark and frequency label, and two threshold lines,
// drawn into the current viewport (y grows downwards).
//
// The audio analysis module owns the band data and calls the drawing on the
// UI thread with the UI context current. The data's mutex is held for the
// whole drawing, so the analyser thread that updates levels waits for one
// frame's drawing at most.
//
// Labels are measured and drawn by the font the caller passes (the font
// manager's, with the descriptor `band_label_font_family` at
// `band_label_font_size`); a font without functions draws no labels.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace ulra::gl {

struct audio_band {
  double low_hz = 0;   // lower frequency edge
  double high_hz = 0;  // upper frequency edge
  double level = 0;
  double peak = 0;
};

struct audio_band_data {
  std::mutex mutex;  // guards everything below
  std::vector<audio_band> bands;
  std::int32_t selected = -1;  // no band when it matches none
  // A level L is drawn at L / level_divisor * level_factor of the view's
  // height; a divisor of 0 draws every bar and peak at the bottom.
  double level_divisor = 1;
  double level_factor = 1;
  double thresholds[2] = {0, 0};  // 0 to 1 of the view's height
};

inline constexpr const char* band_label_font_family = "dejavu sans";
inline constexpr int band_label_font_size = 12;

struct band_label_font {
  std::function<int(const std::string& text)> text_width;  // pixels
  std::function<int()> line_height;                        // pixels
  std::function<void(const std::string& text, int x, int y)> draw_text;
};

// Draws the band view into a `width` x `height` pixel view. Sets the
// projection and model-view matrices; restores the blend function, the
// blend and depth-test switches and the line width it changes.
void draw_audio_bands(audio_band_data& data, float width, float height, const band_label_font& font);

}  // namespace ulra::gl
