#include "ulra/math/geom/matrix_solver.h"

#include <gtest/gtest.h>

#include <random>

#include "support/report_capture.h"

namespace ulra::math::geom {
namespace {

using points = std::vector<vector<3, double>>;

TEST(FitAffineTransform, RecoversTranslationAndGeneralMaps) {
  const points source{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  points shifted;
  for (const auto& p : source) shifted.push_back(p + vector<3, double>(1, 2, 3));
  matrix<3, 4, double> m;
  ASSERT_TRUE(fit_affine_transform(m, source, shifted));
  const matrix<3, 4, double> expected(1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3);
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 4; ++j) EXPECT_NEAR(m(i, j), expected(i, j), 1e-12);

  // Many points under a general affine map.
  const matrix<3, 4, double> truth(1.2, -0.3, 0.1, 5, 0.4, 0.9, -0.2, -1, 0.05, 0.3, 1.5, 2);
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> u(-10, 10);
  points a, b;
  for (int i = 0; i < 30; ++i) {
    a.push_back({u(rng), u(rng), u(rng)});
    b.push_back(truth * a.back());
  }
  ASSERT_TRUE(fit_affine_transform(m, a, b));
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 4; ++j) EXPECT_NEAR(m(i, j), truth(i, j), 1e-9);
}

TEST(FitAffineTransform, RefusesShortOrMismatchedLists) {
  const points three{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const points four{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  struct {
    const points& source;
    const points& destination;
    const char* condition;
  } cases[] = {{three, three, "source.size() >= 4"}, {three, four, "source.size() == destination.size()"}};
  for (const auto& c : cases) {
    ulra::test::report_capture capture;
    matrix<3, 4, double> m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
    const auto before = m;
    EXPECT_FALSE(fit_affine_transform(m, c.source, c.destination));
    EXPECT_EQ(m, before);
    ASSERT_EQ(capture.expressions().size(), 1u);
    EXPECT_EQ(capture.expressions()[0], c.condition);
    EXPECT_NE(capture.asserts()[0].file.find("ulra/math/geom/matrix_solver"), std::string::npos);
  }
}

}  // namespace
}  // namespace ulra::math::geom
