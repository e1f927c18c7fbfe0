#pragma once
// Screenshots of the toolkit's GL tests compared with small reference
// pictures (tests/ulra/gl/ui/tolvi/data/<name>.png) that the tests made
// themselves: run a test binary with ULRA_UPDATE_REFERENCE_IMAGES=1 to
// (re)write the references from what it draws, then look at them before
// committing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "ulra/gl/render_target_support.h"
#include "ulra/system/png_file.h"

namespace ulra::tolvi::test {

inline std::string reference_path(const std::string& name) {
  return std::string(ULRA_SOURCE_DIR) + "/tests/ulra/gl/ui/tolvi/data/" + name + ".png";
}

// Matches when no channel of any pixel differs by more than `tolerance`
// except for at most `outliers` pixels (anti-aliased text edges).
inline ::testing::AssertionResult matches_reference(const gl::test::rgba_image& shot, const std::string& name,
                                                    int tolerance = 6, int outliers = 0) {
  const std::string path = reference_path(name);
  const char* update = std::getenv("ULRA_UPDATE_REFERENCE_IMAGES");
  if (update && std::strcmp(update, "1") == 0) {
    picture<std::uint8_t, 4> p(shot.width, shot.height);
    std::memcpy(p.data(), shot.pixels.data(), shot.pixels.size());
    const status_t saved = system::save_png(path, p, true);
    if (!saved.ok()) return ::testing::AssertionFailure() << saved.message;
    return ::testing::AssertionSuccess();
  }
  picture<std::uint8_t, 4> ref;
  const status_t loaded = system::load_png(path, ref);
  if (!loaded.ok()) return ::testing::AssertionFailure() << loaded.message;
  if (ref.width() != shot.width || ref.height() != shot.height)
    return ::testing::AssertionFailure() << "size " << shot.width << "x" << shot.height << " against "
                                         << ref.width() << "x" << ref.height();
  int bad = 0;
  std::string first;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      // The shot holds the bottom row first, the picture the top row.
      const auto s = shot.at(x, shot.height - 1 - y);
      const std::uint8_t* r = ref.data() + (y * ref.width() + x) * 4;
      for (int c = 0; c < 4; ++c)
        if (std::abs(s[static_cast<std::size_t>(c)] - r[c]) > tolerance) {
          if (bad++ == 0)
            first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") channel " + std::to_string(c) + ": " +
                    std::to_string(s[static_cast<std::size_t>(c)]) + " against " + std::to_string(r[c]);
          break;
        }
    }
  if (bad > outliers) return ::testing::AssertionFailure() << bad << " pixels differ from " << path << ", first " << first;
  return ::testing::AssertionSuccess();
}

}  // namespace ulra::tolvi::test
