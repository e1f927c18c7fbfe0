#include "ulra/system/png_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "support/temp_folder.h"

namespace {

using ulra::picture;
using ulra::system::load_png;
using ulra::system::save_png;

picture<std::uint8_t, 4> gradient(std::int32_t w, std::int32_t h) {
  picture<std::uint8_t, 4> p(w, h);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      std::uint8_t* px = p.data() + (y * w + x) * 4;
      px[0] = static_cast<std::uint8_t>(x * 20);
      px[1] = static_cast<std::uint8_t>(y * 30);
      px[2] = 200;
      px[3] = static_cast<std::uint8_t>(x * 40);  // partly transparent: alpha stays straight
    }
  return p;
}

TEST(png_file, rgba_round_trips_with_straight_alpha) {
  ulra::test::temp_folder folder;
  const std::string path = (folder / "a.png").string();
  const auto p = gradient(5, 3);
  ASSERT_TRUE(save_png(path, p).ok());
  picture<std::uint8_t, 4> back;
  ASSERT_TRUE(load_png(path, back).ok());
  ASSERT_EQ(back.width(), 5);
  ASSERT_EQ(back.height(), 3);
  EXPECT_EQ(0, std::memcmp(back.data(), p.data(), static_cast<std::size_t>(p.data_size())));
}

TEST(png_file, rgb_bottom_row_first_is_saved_upright) {
  ulra::test::temp_folder folder;
  const std::string path = (folder / "rgb.png").string();
  picture<std::uint8_t, 3> p(1, 2);
  const std::uint8_t bottom[3] = {10, 20, 30}, top[3] = {200, 100, 50};
  std::memcpy(p.data(), bottom, 3);  // first row in memory is the picture's bottom
  std::memcpy(p.data() + 3, top, 3);
  ASSERT_TRUE(save_png(path, p, true).ok());
  picture<std::uint8_t, 4> back;
  ASSERT_TRUE(load_png(path, back).ok());
  const std::uint8_t expected[8] = {200, 100, 50, 255, 10, 20, 30, 255};
  EXPECT_EQ(0, std::memcmp(back.data(), expected, 8));
}

TEST(png_file, bad_files_leave_the_picture_empty) {
  ulra::test::temp_folder folder;
  const std::string good = (folder / "good.png").string();
  ASSERT_TRUE(save_png(good, gradient(8, 8)).ok());
  std::ifstream in(good, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});

  struct named_case {
    const char* name;
    std::string content;
  };
  // A header claiming 100000 x 100000 pixels: refused before allocation.
  std::string huge = bytes;
  const unsigned char big[8] = {0x00, 0x01, 0x86, 0xA0, 0x00, 0x01, 0x86, 0xA0};
  std::memcpy(huge.data() + 16, big, 8);
  const named_case cases[] = {
      {"empty", ""},
      {"not_png", "GIF89a and then some more bytes"},
      {"truncated", bytes.substr(0, bytes.size() / 2)},
      {"huge", huge},
  };
  for (const auto& c : cases) {
    const std::string path = (folder / (std::string(c.name) + ".png")).string();
    std::ofstream(path, std::ios::binary) << c.content;
    picture<std::uint8_t, 4> p = gradient(2, 2);
    const auto result = load_png(path, p);
    EXPECT_FALSE(result.ok()) << c.name;
    EXPECT_NE(result.message.find(path), std::string::npos) << c.name;
    EXPECT_FALSE(p.is_valid()) << c.name;
  }
  picture<std::uint8_t, 4> p;
  EXPECT_FALSE(load_png((folder / "missing.png").string(), p).ok());
  const std::string fifo = (folder / "fifo.png").string();
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
  EXPECT_FALSE(load_png(fifo, p).ok());  // refused without blocking
  EXPECT_FALSE(save_png((folder / "empty_picture.png").string(), picture<std::uint8_t, 3>()).ok());
}

}  // namespace
