#include "ulra/math/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "ulra/math/eigen_reference.h"
#include "ulra/math/vector.h"

namespace ulra::math {
namespace {

using test::random_matrix;
using test::to_eigen;

template <std::size_t R, std::size_t C, typename T>
void expect_all(const matrix<R, C, T>& m, T value) {
  for (std::size_t i = 0; i < R; ++i)
    for (std::size_t j = 0; j < C; ++j) EXPECT_EQ(m(i, j), value) << "(" << i << "," << j << ")";
}

TEST(Matrix, DefaultsAreTheIdentityPatternAndZeroVectors) {
  const matrix<4, 4, double> m44;
  const matrix<3, 4, double> m34;
  const matrix<3, 9, double> m39;
  const matrix<9, 3, double> m93;
  for (std::size_t i = 0; i < 4; ++i)
    for (std::size_t j = 0; j < 4; ++j) EXPECT_EQ(m44(i, j), i == j ? 1.0 : 0.0);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(m34(i, 3), 0.0);
    for (std::size_t j = 0; j < 9; ++j) {
      EXPECT_EQ(m39(i, j), i == j ? 1.0 : 0.0);
      EXPECT_EQ(m93(j, i), m39(i, j));
    }
  }
  EXPECT_EQ((vector<3, double>()), (vector<3, double>(0, 0, 0)));
  // Row-major storage: element (0, 1) is the second stored value.
  const matrix<2, 2, int> r(1, 2, 3, 4);
  EXPECT_EQ(r.data()[1], 2);
  EXPECT_EQ(r[1][0], 3);
}

TEST(Matrix, ProductsTransposeAndDeterminantMatchEigen) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 20; ++trial) {
    const auto a = random_matrix<3, 4>(rng);
    const auto b = random_matrix<4, 2>(rng);
    const auto v = random_matrix<4, 1>(rng).col(0);
    EXPECT_TRUE((to_eigen(a * b) - to_eigen(a) * to_eigen(b)).isZero(1e-14));
    const vector<3, double> av = a * v;
    const Eigen::Vector3d ev = to_eigen(a) * Eigen::Vector4d(v[0], v[1], v[2], v[3]);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(av[i], ev(i), 1e-14);
    EXPECT_TRUE((to_eigen(a.transpose()) - to_eigen(a).transpose()).isZero(0.0));

    const auto m3 = random_matrix<3, 3>(rng);
    const auto m4 = random_matrix<4, 4>(rng);
    EXPECT_NEAR(m3.determinant(), to_eigen(m3).determinant(), 1e-13);
    EXPECT_NEAR(m4.determinant(), to_eigen(m4).determinant(), 1e-13);
  }
}

TEST(Matrix, InversesMatchEigenOnRandomMatrices) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 50; ++trial) {
    const auto m2 = random_matrix<2, 2>(rng);
    const auto m3 = random_matrix<3, 3>(rng);
    const auto m4 = random_matrix<4, 4>(rng);
    EXPECT_TRUE(to_eigen(m2.inverse()).isApprox(to_eigen(m2).inverse(), 1e-9));
    EXPECT_TRUE(to_eigen(m3.inverse()).isApprox(to_eigen(m3).inverse(), 1e-9));
    EXPECT_TRUE(to_eigen(m4.inverse()).isApprox(to_eigen(m4).inverse(), 1e-9));

    const matrix<3, 3, float> f(m3);
    const Eigen::Matrix3f ef = to_eigen(m3).cast<float>().inverse();
    const auto fi = f.inverse();
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j)
        EXPECT_NEAR(fi(i, j), ef(int(i), int(j)), 2e-2f * (1 + std::fabs(ef(int(i), int(j)))));

    // The 3x4 affine inverse undoes the map: inverse * m is the identity map.
    const auto a = random_matrix<3, 4>(rng);
    const matrix<3, 4, double> id = a.inverse() * a;
    EXPECT_TRUE((to_eigen(id) - to_eigen(matrix<3, 4, double>())).isZero(1e-9));
    const vector<3, double> p(0.3, -2.0, 5.0);
    const vector<3, double> back = a.inverse() * (a * p);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], p[i], 1e-8);
  }
}

TEST(Matrix, SingularMatricesInvertToZero) {
  expect_all(matrix<3, 3, double>(1, 2, 3, 0, 0, 0, 4, 5, 6).inverse(), 0.0);
  expect_all(matrix<3, 3, float>(1, 2, 3, 2, 4, 6, 0, 1, 0).inverse(), 0.0f);
  // Singular linear part: all twelve entries are zero, translation included.
  expect_all(matrix<3, 4, double>(1, 0, 0, 5, 0, 0, 0, 6, 0, 0, 1, 7).inverse(), 0.0);
  expect_all(matrix<4, 4, double>(1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 1, 1, 1, 1).inverse(), 0.0);
  expect_all(matrix<2, 2, double>(1, 2, 2, 4).inverse(), 0.0);

  // Only an exact zero counts: a NaN determinant is not zero.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isnan(matrix<3, 3, double>(nan, 0, 0, 0, 1, 0, 0, 0, 1).inverse()(1, 1)));
}

TEST(Matrix, FloatInverseOfDiagonal) {
  const matrix<3, 3, float> m(2, 0, 0, 0, 4, 0, 0, 0, 8);
  EXPECT_EQ(m.inverse(), (matrix<3, 3, float>(0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f)));
}

TEST(Matrix, AffineCompositionAndPointMapping) {
  matrix<3, 4, double> t, u;
  t(0, 3) = 1;
  t(1, 3) = 2;
  t(2, 3) = 3;
  u(0, 3) = -4;
  u(1, 3) = 0.5;
  u(2, 3) = 10;
  EXPECT_EQ(t * u, (matrix<3, 4, double>(1, 0, 0, -3, 0, 1, 0, 2.5, 0, 0, 1, 13)));
  EXPECT_EQ(t.inverse(), (matrix<3, 4, double>(1, 0, 0, -1, 0, 1, 0, -2, 0, 0, 1, -3)));
  EXPECT_EQ((t * vector<3, double>(0, 0, 0)), (vector<3, double>(1, 2, 3)));

  // General case: the 3x4 product equals the 4x4 homogeneous product, right
  // operand applied first.
  std::mt19937 rng(3);
  const auto a = random_matrix<3, 4>(rng);
  const auto b = random_matrix<3, 4>(rng);
  Eigen::Matrix4d ha = Eigen::Matrix4d::Identity(), hb = Eigen::Matrix4d::Identity();
  ha.topRows<3>() = to_eigen(a);
  hb.topRows<3>() = to_eigen(b);
  EXPECT_TRUE(to_eigen(a * b).isApprox((ha * hb).topRows<3>(), 1e-14));
}

TEST(Vector, NormalizeInPlace) {
  struct {
    vector<3, double> in, out;
  } cases[] = {
      {{3, 0, 4}, {0.6, 0, 0.8}},
      {{0, 0, 0}, {0, 0, 0}},
      {{0, -2, 0}, {0, -1, 0}},
  };
  for (auto& c : cases) {
    normalize(c.in);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(c.in[i], c.out[i]);
  }
  vector<3, double> n(std::numeric_limits<double>::quiet_NaN(), 1, 1);
  n.normalize();
  EXPECT_TRUE(std::isnan(n[1]));  // NaN propagates rather than becoming zero
}

}  // namespace
}  // namespace ulra::math
