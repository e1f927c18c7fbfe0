#include "ulra/math/geom/delaunay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

namespace ulra::math::geom {
namespace {

using points = std::vector<vector<2, double>>;
using triangles = std::vector<vector<3, int>>;

// Orientation-independent in-circle test (exact enough for the small
// random sets used here).
bool strictly_inside_circumcircle(const vector<2, double>& a, const vector<2, double>& b, const vector<2, double>& c,
                                  const vector<2, double>& p) {
  const double ax = a[0] - p[0], ay = a[1] - p[1], bx = b[0] - p[0], by = b[1] - p[1], cx = c[0] - p[0],
               cy = c[1] - p[1];
  const double det = (ax * ax + ay * ay) * (bx * cy - cx * by) - (bx * bx + by * by) * (ax * cy - cx * ay) +
                     (cx * cx + cy * cy) * (ax * by - bx * ay);
  const double orient = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
  return orient > 0 ? det > 1e-9 : det < -1e-9;
}

TEST(Delaunay, SmallCases) {
  struct {
    const char* name;
    points in;
    bool ok;
    std::size_t count;
  } cases[] = {
      {"two points", {{0, 0}, {1, 1}}, false, 0},
      {"three points", {{0, 0}, {1, 0}, {0, 1}}, true, 1},
      {"unit square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true, 2},
      {"collinear on a horizontal line", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, true, 0},
  };
  for (const auto& c : cases) {
    triangles out{{9, 9, 9}};
    EXPECT_EQ(delaunay_triangulation(c.in, out), c.ok) << c.name;
    EXPECT_EQ(out.size(), c.count) << c.name;
  }
  triangles out;
  delaunay_triangulation({{0, 0}, {1, 0}, {0, 1}}, out);
  std::vector<int> corners{out[0][0], out[0][1], out[0][2]};
  std::sort(corners.begin(), corners.end());
  EXPECT_EQ(corners, (std::vector<int>{0, 1, 2}));

  // The square's two triangles share a diagonal: two corners appear twice.
  delaunay_triangulation({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, out);
  std::multiset<int> refs;
  for (const auto& t : out) refs.insert({t[0], t[1], t[2]});
  EXPECT_EQ(refs.size(), 6u);
  EXPECT_TRUE((refs.count(0) == 2 && refs.count(2) == 2) || (refs.count(1) == 2 && refs.count(3) == 2));
}

TEST(Delaunay, RandomPointsSatisfyTheEmptyCircleProperty) {
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> u(0, 100);
  for (int n : {10, 57, 300}) {
    points in;
    for (int i = 0; i < n; ++i) in.push_back({u(rng), u(rng)});
    triangles out;
    ASSERT_TRUE(delaunay_triangulation(in, out));
    // A triangulation of n points with h on the hull has 2n - 2 - h
    // triangles; every point is a corner of one.
    EXPECT_GE(out.size(), std::size_t(n));
    std::set<int> used;
    for (const auto& t : out) {
      used.insert({t[0], t[1], t[2]});
      for (int p = 0; p < n; ++p) {
        if (p == t[0] || p == t[1] || p == t[2]) continue;
        EXPECT_FALSE(strictly_inside_circumcircle(in[std::size_t(t[0])], in[std::size_t(t[1])], in[std::size_t(t[2])],
                                                  in[std::size_t(p)]))
            << "n=" << n << " point " << p;
      }
    }
    EXPECT_EQ(used.size(), std::size_t(n));
  }
}

TEST(Delaunay, DegenerateInputNeverOverrunsTheStore) {
  // Duplicates, a sloped line, and NaN coordinates (a lost blob).
  const double nan = std::nan("");
  const std::vector<points> inputs = {
      points(40, vector<2, double>(1, 1)),
      {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}},
      {{0, 0}, {1, 0}, {nan, 2}, {0, 1}, {1, nan}, {2, 2}},
  };
  for (const auto& in : inputs) {
    triangles out;
    EXPECT_TRUE(delaunay_triangulation(in, out));
    for (const auto& t : out)
      for (int k = 0; k < 3; ++k) EXPECT_LT(t[std::size_t(k)], int(in.size()));
  }
}

TEST(Circumcircle, FlatTriangleLeavesTheOutputs) {
  double xc = 7, yc = 8, r = 9;
  EXPECT_FALSE(circumcircle(0, 0, 0, 1, 5, 1, 9, 1 + 1e-7, xc, yc, r));
  EXPECT_EQ(xc, 7);
  EXPECT_EQ(yc, 8);
  EXPECT_EQ(r, 9);
  // Corners 1 and 2 level: the centre lies on their bisector.
  EXPECT_TRUE(circumcircle(1, 0.5, 0, 0, 2, 0, 1, 1, xc, yc, r));
  EXPECT_DOUBLE_EQ(xc, 1);
  EXPECT_DOUBLE_EQ(yc, 0);
  EXPECT_DOUBLE_EQ(r, 1);
  EXPECT_FALSE(circumcircle(3, 3, 0, 0, 2, 0, 1, 1, xc, yc, r));
}

}  // namespace
}  // namespace ulra::math::geom
