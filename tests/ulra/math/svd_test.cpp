#include "ulra/math/svd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "ulra/math/eigen_reference.h"

namespace ulra::math {
namespace {

using test::from_eigen;
using test::random_conditioned;
using test::to_eigen;

// u diag(w) v^T rebuilds the input, u and v have orthonormal columns, w is
// sorted decreasing and matches Eigen's singular values.
void expect_valid_decomposition(const Eigen::MatrixXd& a, const Eigen::MatrixXd& u, const Eigen::VectorXd& w,
                                const Eigen::MatrixXd& v, double tolerance) {
  const Eigen::MatrixXd rebuilt = u * w.asDiagonal() * v.transpose();
  EXPECT_LT((rebuilt - a).norm(), tolerance * std::max(1.0, a.norm()));
  EXPECT_TRUE((v.transpose() * v).isIdentity(tolerance));
  const Eigen::VectorXd ref = Eigen::JacobiSVD<Eigen::MatrixXd>(a).singularValues();
  for (int i = 0; i < w.size(); ++i) {
    // A wide matrix has fewer singular values than columns: the rest are 0.
    EXPECT_NEAR(w(i), i < ref.size() ? ref(i) : 0.0, tolerance * std::max(1.0, ref(0)));
    if (i > 0) {
      EXPECT_GE(w(i - 1), w(i));
    }
    if (w(i) > tolerance) {
      EXPECT_NEAR(u.col(i).norm(), 1.0, tolerance);
    }
  }
}

TEST(Svd3, ReorderSortsDecreasingAndMovesTheColumns) {
  svd3 s(matrix<3, 3, double>(1, 0, 0, 0, 3, 0, 0, 0, 2));
  s.decompose();
  s.reorder();
  ASSERT_TRUE(s.valid);
  EXPECT_EQ(s.w, (vector<3, double>(3, 2, 1)));
  // Columns permuted with their values; a column of u and the same column
  // of v carry the same sign.
  const matrix<3, 3, double> permuted(0, 0, 1, 1, 0, 0, 0, 1, 0);
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      EXPECT_EQ(std::fabs(s.u(i, j)), permuted(i, j));
      EXPECT_EQ(s.u(i, j), s.v(i, j));
    }
  }
}

TEST(Svd3, ZeroMatrixConvergesAtOnce) {
  svd3 s(matrix<3, 3, double>::zero());
  s.decompose();
  EXPECT_TRUE(s.valid);
  EXPECT_EQ(s.w, (vector<3, double>()));
}

TEST(Svd3, MatchesEigenOnRandomAndRankDeficientMatrices) {
  std::mt19937 rng(3);
  for (int trial = 0; trial < 60; ++trial) {
    // Every third matrix has rank 2, every fifth rank 1.
    Eigen::MatrixXd a = random_conditioned(3, 3, trial % 4, rng);
    if (trial % 3 == 0) a.col(2) = a.col(0) - 2 * a.col(1);
    if (trial % 5 == 0) a = a.col(1) * Eigen::RowVector3d(0.5, -1, 2);
    matrix<3, 3, double> m;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m(std::size_t(i), std::size_t(j)) = a(i, j);
    svd3 s(m);
    s.decompose();
    s.reorder();
    ASSERT_TRUE(s.valid);
    expect_valid_decomposition(a, to_eigen(s.u), Eigen::Vector3d(s.w[0], s.w[1], s.w[2]), to_eigen(s.v), 1e-12);
    // Sign normalisation: no column pair is mostly negative.
    for (std::size_t k = 0; k < 3; ++k) {
      int negative = 0;
      for (std::size_t i = 0; i < 3; ++i) negative += (s.u(i, k) < 0) + (s.v(i, k) < 0);
      EXPECT_LE(negative, 3);
    }
  }
}

TEST(Svd3, NaNInputIsReportedInvalidWithoutCrashing) {
  svd3 s(matrix<3, 3, double>(std::numeric_limits<double>::quiet_NaN(), 1, 0, 0, 1, 0, 0, 0, 1));
  s.decompose();
  EXPECT_FALSE(s.valid);
  EXPECT_EQ(s.w, (vector<3, double>()));
  EXPECT_EQ(s.v, (matrix<3, 3, double>()));
}

TEST(Svdn, MatchesEigenOnTallAndWideMatrices) {
  std::mt19937 rng(17);
  struct {
    int m, n;
    double log10_condition;
  } cases[] = {{6, 4, 0}, {12, 5, 6}, {5, 5, 10}, {3, 6, 2}, {1, 1, 0}};
  for (const auto& c : cases) {
    const Eigen::MatrixXd a = random_conditioned(c.m, c.n, c.log10_condition, rng);
    svdn s(from_eigen(a));
    s.decompose();
    s.reorder();
    ASSERT_TRUE(s.valid) << c.m << "x" << c.n;
    expect_valid_decomposition(a, to_eigen(s.u), to_eigen(s.w), to_eigen(s.v), 1e-12);
  }
}

TEST(Svdn, ThresholdedSolveGivesTheMinimumNormSolution) {
  std::mt19937 rng(23);
  Eigen::MatrixXd a = random_conditioned(8, 5, 1, rng);
  a.col(4) = a.col(0) + a.col(1);  // rank 4
  a.col(3) = 2 * a.col(2);         // rank 3
  const Eigen::VectorXd b = Eigen::VectorXd::LinSpaced(8, -1, 1);
  svdn s(from_eigen(a));
  s.decompose();
  s.reorder();
  const Eigen::VectorXd x = to_eigen(s.solve(from_eigen(b), 1e-8));
  const Eigen::VectorXd ref = a.completeOrthogonalDecomposition().solve(b);
  EXPECT_LT((x - ref).norm(), 1e-10 * ref.norm());
  EXPECT_LT(s.w[3], 1e-8);
}

}  // namespace
}  // namespace ulra::math
