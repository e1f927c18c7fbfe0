#include "ulra/picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/report_capture.h"

namespace ulra {
namespace {

// Every case runs with its assertion reports captured.
class picture_test : public ::testing::Test {
 protected:
  ulra::test::report_capture capture_;
};

using rgb = picture<std::uint8_t, 3>;

void fill(rgb& p) {
  for (int i = 0; i < p.data_size(); ++i) p.data()[i] = static_cast<std::uint8_t>(i);
}

TEST_F(picture_test, sizes_follow_the_shape) {
  const rgb empty;
  EXPECT_FALSE(empty.is_valid());
  EXPECT_EQ(empty.width(), 0);
  EXPECT_EQ(empty.depth(), 3);
  EXPECT_EQ(empty.data_size(), 0);

  const rgb p(5, 2);
  EXPECT_TRUE(p.is_valid());
  EXPECT_EQ(p.line_size(), 15);
  EXPECT_EQ(p.data_size(), 30);
  const picture<std::uint8_t, 1> grey(7, 3);
  EXPECT_EQ(grey.line_size(), 7);
  EXPECT_EQ(grey.data_size(), 21);
}

TEST_F(picture_test, moving_hands_the_pixels_over_and_empties_the_source) {
  rgb a(4, 2);
  fill(a);
  const std::uint8_t* pixels = a.data();
  rgb b(1, 1);
  b = std::move(a);
  EXPECT_EQ(b.data(), pixels);
  EXPECT_EQ(b.width(), 4);
  EXPECT_EQ(b.data_size(), 24);
  EXPECT_FALSE(a.is_valid());
  EXPECT_EQ(a.width(), 0);
  EXPECT_EQ(a.line_size(), 0);
  EXPECT_EQ(a.data_size(), 0);
  EXPECT_EQ(a.depth(), 3);
  a.resize(2, 2);  // the emptied picture is usable again
  EXPECT_EQ(a.data_size(), 12);

  rgb copy;
  copy = b;
  EXPECT_NE(copy.data(), b.data());
  EXPECT_EQ(std::vector<int>(copy.data(), copy.data() + 24), std::vector<int>(b.data(), b.data() + 24));
  copy = rgb();  // copying an empty picture frees the array
  EXPECT_FALSE(copy.is_valid());
}

TEST_F(picture_test, resize_keeps_the_same_shape_and_refuses_bad_ones) {
  rgb p(3, 3);
  fill(p);
  p.resize(3, 3);
  EXPECT_EQ(p.data()[26], 26);
  p.resize(2, 5);
  EXPECT_EQ(p.data_size(), 30);

  for (auto [w, h] : {std::pair{-1, 5}, std::pair{5, -1}, std::pair{65536, 65536}}) {
    p.resize(w, h);
    EXPECT_EQ(p.width(), 2);
    EXPECT_EQ(p.height(), 5);
  }
  EXPECT_EQ(capture_.expressions(),
            (std::vector<std::string>{"width >= 0 && height >= 0", "width >= 0 && height >= 0",
                                      "element_count(width, height) <= std::numeric_limits<std::int32_t>::max()"}));
  p.resize(0, 0);
  EXPECT_FALSE(p.is_valid());
}

}  // namespace
}  // namespace ulra
