#include <string>
#include <tuple>
#include <vector>

#include "gl_test_support.h"
#include "render_target_support.h"
#include "ulra/gl/audio_band_display.h"

namespace ulra::gl::test {
namespace {

using audio_band_display_gl_test = gl_fixture;
using label = std::tuple<std::string, int, int>;

// A font of fixed metrics that records what it is asked to draw: six
// pixels per character, lines of ten.
struct recording_font {
  std::vector<label> drawn;
  band_label_font font() {
    return {[](const std::string& text) { return static_cast<int>(text.size()) * 6; }, [] { return 10; },
            [this](const std::string& text, int x, int y) { drawn.emplace_back(text, x, y); }};
  }
};

// Pixel of a view drawn top-down, by its row from the top.
std::array<int, 4> at_top(const rgba_image& image, int x, int row_from_top) {
  return image.at(x, image.height - 1 - row_from_top);
}

void expect_near(const std::array<int, 4>& pixel, int r, int g, int b, const char* what) {
  EXPECT_NEAR(pixel[0], r, 2) << what;
  EXPECT_NEAR(pixel[1], g, 2) << what;
  EXPECT_NEAR(pixel[2], b, 2) << what;
}

TEST_F(audio_band_display_gl_test, draws_bars_peaks_labels_and_restores_the_state) {
  audio_band_data data;
  data.level_divisor = 2;
  data.level_factor = 4;  // a level of 0.5 reaches the top
  data.bands = {{100, 300, 0.5, 0.5}, {1000, 3000, 0.25, 0.375}};
  data.selected = 1;
  data.thresholds[0] = 0.9;
  data.thresholds[1] = 0.95;
  recording_font labels;

  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ZERO);
  glLineWidth(1.5f);
  const rgba_image image = render(200, 64, [&] { draw_audio_bands(data, 200, 64, labels.font()); });

  // Lower halves in the body colours blended over black: the plain band
  // (0.6975, 0.075, 0.105) x 0.75 and the selected one 0.6 x 0.6.
  expect_near(at_top(image, 50, 61), 133, 14, 20, "plain band body");
  expect_near(at_top(image, 150, 61), 92, 92, 92, "selected band body");
  // The margins between the bars stay dark (x 0..4 and 95..104).
  expect_near(at_top(image, 2, 61), 0, 0, 0, "left margin");
  expect_near(at_top(image, 100, 61), 0, 0, 0, "margin between bars");
  // The plain band reaches the top; the selected one half way (u = 32).
  EXPECT_GT(at_top(image, 50, 13)[0], 100);
  expect_near(at_top(image, 150, 13), 0, 0, 0, "above the selected bar");
  // Its peak mark: 0.375 / 2 * 4 = 0.75 of the height, at y = 16 from the
  // top, drawn in white for the selected band.
  expect_near(at_top(image, 150, 16), 255, 255, 255, "peak mark");
  // The first threshold line, yellow at 60 % alpha, at y = 6.4.
  expect_near(at_top(image, 100, 6), 153, 153, 0, "threshold line");

  // Labels centred under each bar, half a line above the bottom.
  EXPECT_EQ(labels.drawn, (std::vector<label>{{"200Hz", 35, 59}, {"2000Hz", 132, 59}}));

  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  GLint source = 0, destination = 0;
  glGetIntegerv(GL_BLEND_SRC, &source);
  glGetIntegerv(GL_BLEND_DST, &destination);
  EXPECT_EQ(source, GL_ONE);
  EXPECT_EQ(destination, GL_ZERO);
  GLfloat width = 0;
  glGetFloatv(GL_LINE_WIDTH, &width);
  EXPECT_EQ(width, 1.5f);
  glDisable(GL_DEPTH_TEST);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

TEST_F(audio_band_display_gl_test, narrow_slots_no_bands_and_a_zero_divisor) {
  recording_font labels;
  audio_band_data data;
  data.bands = {{100, 300, 0.5, 0.5}, {1000, 3000, 0.5, 0.5}};
  // Slots of 20 pixels leave 18 for a label of 30: bars without labels.
  const rgba_image narrow = render(40, 64, [&] { draw_audio_bands(data, 40, 64, labels.font()); });
  EXPECT_TRUE(labels.drawn.empty());
  expect_near(at_top(narrow, 10, 61), 133, 14, 20, "narrow bar");

  // No font: bars only.
  const rgba_image no_font = render(40, 64, [&] { draw_audio_bands(data, 40, 64, band_label_font{}); });
  EXPECT_EQ(no_font.pixels, narrow.pixels);

  // A zero divisor draws every bar at the bottom, without dividing by it.
  data.level_divisor = 0;
  const rgba_image flat = render(40, 64, [&] { draw_audio_bands(data, 40, 64, labels.font()); });
  expect_near(at_top(flat, 10, 61), 0, 0, 0, "no bar");

  // Without bands only the guide and threshold lines are drawn.
  data.bands.clear();
  const rgba_image empty = render(40, 64, [&] { draw_audio_bands(data, 40, 64, labels.font()); });
  expect_near(at_top(empty, 10, 61), 0, 0, 0, "no bar");
  // The middle guide line (grey at 40 %, two pixels wide) crosses the view.
  expect_near(at_top(empty, 10, 31), 41, 41, 41, "guide line");
}

}  // namespace
}  // namespace ulra::gl::test
