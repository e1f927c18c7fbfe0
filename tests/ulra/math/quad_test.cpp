#include "ulra/math/quad.h"

#include <gtest/gtest.h>

#include "support/report_capture.h"

namespace ulra::math {
namespace {

TEST(Quad, SizeAndCentre) {
  const quad q({0, 0}, {0, 2}, {3, 2}, {3, 0});
  EXPECT_EQ(q.get_size(), (vector<2, double>(3, 2)));
  EXPECT_EQ(q.get_center(), (vector<2, double>(1.5, 1)));
  // The centre is that of the bounding box, not the corner average.
  const quad skewed({0, 0}, {1, 4}, {2, 4}, {8, 0});
  EXPECT_EQ(skewed.get_center(), (vector<2, double>(4, 2)));
  EXPECT_EQ(quad(std::vector<vector<2, double>>{}).get_center(), (vector<2, double>()));
}

TEST(Quad, CornerIndexOutsideTheListIsReported) {
  ulra::test::report_capture capture;
  quad q;
  q.set_vertex(4, {9, 9});
  EXPECT_EQ(q, quad());
  EXPECT_EQ(q.get_vertex(-1), (vector<2, double>()));
  // Fewer than four corners: the missing corner counts as (0, 0).
  EXPECT_EQ(quad(std::vector<vector<2, double>>{{1, 1}, {1, 5}}).get_size(), (vector<2, double>(-1, 4)));
  ASSERT_EQ(capture.expressions().size(), 3u);
  for (const auto& c : capture.expressions())
    EXPECT_EQ(c, "indice >= 0 && indice < static_cast< int >( vertices_.size() )");
}

}  // namespace
}  // namespace ulra::math
