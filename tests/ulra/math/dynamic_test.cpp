// vectorn, matrixn and their LU-based inverse and least squares.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "support/report_capture.h"
#include "ulra/math/eigen_reference.h"
#include "ulra/math/lu_decomposition.h"
#include "ulra/math/matrixn.h"
#include "ulra/math/vectorn.h"

namespace ulra::math {
namespace {

using test::from_eigen;
using test::random_conditioned;
using test::to_eigen;
using ulra::test::report_capture;

matrixn make(std::size_t m, std::size_t n, std::initializer_list<double> values) {
  matrixn a(m, n, matrixn::zeros);
  std::size_t k = 0;
  for (double v : values) a.data()[k++] = v;
  return a;
}

TEST(Vectorn, OutOfRangeIndexReportsAndUsesElementZero) {
  report_capture capture;
  vectorn v{1.0, 2.0, 3.0};
  EXPECT_EQ(v[5], 1.0);
  v[7] = 9.0;
  EXPECT_EQ(v, (vectorn{9.0, 2.0, 3.0}));
  ASSERT_EQ(capture.expressions().size(), 2u);
  EXPECT_EQ(capture.expressions()[0], "coordinate < dimension_");
  EXPECT_NE(capture.asserts()[0].file.find("ulra/math/vectorn"), std::string::npos);

  vectorn empty;  // no element 0 to fall back on: a scratch value, no crash
  empty[0] = 4.0;
  EXPECT_EQ(empty.dimension(), 0u);
}

TEST(Matrixn, ConstructionPatterns) {
  const matrixn a(2, 3);
  EXPECT_EQ(a, make(2, 3, {1, 0, 0, 0, 1, 0}));
  EXPECT_EQ(matrixn(2, 2, matrixn::zeros), make(2, 2, {0, 0, 0, 0}));
  EXPECT_EQ(a.transpose(), make(3, 2, {1, 0, 0, 1, 0, 0}));
}

TEST(Matrixn, SizeMismatchesReportAndFallBack) {
  const matrixn a = make(2, 3, {1, 2, 3, 4, 5, 6});
  struct {
    const char* condition;
    std::function<void()> run;
  } cases[] = {
      {"n_ == m.m_",
       [&] {
         EXPECT_EQ(a * make(2, 3, {9, 9, 9, 9, 9, 9}), a);
       }},
      {"v.dimension() == n_",
       [&] {
         EXPECT_EQ(a * vectorn({1, 1}), vectorn(2));
       }},
      {"v.dimension() == m.get_row_size()",
       [&] {
         EXPECT_EQ(vectorn({1, 1, 1}) * a, vectorn(3));
       }},
      {"m_ == m.get_row_size() && n_ == m.get_col_size()",
       [&] {
         matrixn b = a;
         b += matrixn(3, 2);
         EXPECT_EQ(b, a);
       }},
      {"m_ == m.get_row_size() && n_ == m.get_col_size()",
       [&] {
         matrixn b = a;
         b -= matrixn(2, 2);
         EXPECT_EQ(b, a);
       }},
      {"col_index < n_",
       [&] {
         matrixn b = a;
         b.set_col(3, vectorn{7, 7});
         EXPECT_EQ(b, a);
       }},
      {"m_ == n_", [&] { EXPECT_EQ(a.inverse(), a); }},
  };
  for (const auto& c : cases) {
    report_capture capture;
    c.run();
    ASSERT_EQ(capture.expressions().size(), 1u) << c.condition;
    EXPECT_EQ(capture.expressions()[0], c.condition);
    EXPECT_NE(capture.asserts()[0].file.find("ulra/math/matrixn"), std::string::npos);
  }
}

TEST(Matrixn, ProductsMatchEigen) {
  std::mt19937 rng(21);
  const matrixn a = from_eigen(Eigen::MatrixXd(random_conditioned(4, 6, 1, rng)));
  const matrixn b = from_eigen(Eigen::MatrixXd(random_conditioned(6, 3, 1, rng)));
  const vectorn v = from_eigen(Eigen::VectorXd(Eigen::VectorXd::LinSpaced(6, -1, 2)));
  const vectorn w = from_eigen(Eigen::VectorXd(Eigen::VectorXd::LinSpaced(4, 3, -2)));
  EXPECT_TRUE(to_eigen(a * b).isApprox(to_eigen(a) * to_eigen(b), 1e-14));
  EXPECT_TRUE(to_eigen(a * v).isApprox(to_eigen(a) * to_eigen(v), 1e-14));
  EXPECT_TRUE(to_eigen(w * a).isApprox(to_eigen(a).transpose() * to_eigen(w), 1e-14));
  matrixn c = a;
  c -= a;
  c += a;
  EXPECT_EQ(c, a);
}

TEST(LuDecomposition, PivotsToTheLaterRowAndTracksThePermutation) {
  lu_decomposition lu(make(2, 2, {0, 1, 1, 0}));
  lu.decompose();
  EXPECT_EQ(lu.index, (std::vector<std::int32_t>{1, 1}));
  EXPECT_EQ(lu.permutation, make(2, 2, {0, 1, 1, 0}));
  EXPECT_EQ(lu.solve(vectorn{2, 3}), (vectorn{3, 2}));
  // A right-hand side of the wrong length comes back unchanged.
  EXPECT_EQ(lu.solve(vectorn{1, 2, 3}), (vectorn{1, 2, 3}));

  lu_decomposition not_square(make(2, 3, {1, 2, 3, 4, 5, 6}));
  not_square.decompose();
  EXPECT_EQ(not_square.lu, make(2, 3, {1, 2, 3, 4, 5, 6}));
}

TEST(LuDecomposition, InverseMatchesEigenOnWellAndIllConditionedMatrices) {
  std::mt19937 rng(1234);
  struct {
    int n;
    double log10_condition;
    double tolerance;
  } cases[] = {{2, 0, 1e-13}, {3, 1, 1e-12}, {5, 3, 1e-10}, {8, 2, 1e-11}, {6, 8, 1e-5}, {4, 12, 1e-2}};
  for (const auto& c : cases) {
    const Eigen::MatrixXd e = random_conditioned(c.n, c.n, c.log10_condition, rng);
    const Eigen::MatrixXd inv = to_eigen(from_eigen(e).inverse());
    const Eigen::MatrixXd ref = e.fullPivLu().inverse();
    EXPECT_LT((inv - ref).norm() / ref.norm(), c.tolerance) << "n=" << c.n << " cond=1e" << c.log10_condition;
  }
  EXPECT_EQ(make(2, 2, {2, 0, 0, 4}).inverse(), make(2, 2, {0.5, 0, 0, 0.25}));
}

TEST(LuDecomposition, SingularMatrixGivesFiniteHugeInverse) {
  lu_decomposition lu(make(2, 2, {1, 2, 2, 4}));
  lu.decompose();
  EXPECT_EQ(lu.lu(1, 1), 2.220446049250313e-16);  // the zero pivot, replaced
  const matrixn inv = make(2, 2, {1, 2, 2, 4}).inverse();
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(std::isfinite(inv.data()[i]));
    EXPECT_GT(std::fabs(inv.data()[i]), 1e14);
  }
}

TEST(LuDecomposition, FixedSizeSolveMatchesEigen) {
  std::mt19937 rng(77);
  for (int trial = 0; trial < 20; ++trial) {
    const auto a = test::random_matrix<6, 6>(rng);
    const auto b = test::random_matrix<6, 1>(rng).col(0);
    const vector<6, double> x = lu_solve(a, b);
    Eigen::Matrix<double, 6, 1> eb;
    for (int i = 0; i < 6; ++i) eb(i) = b[std::size_t(i)];
    const Eigen::Matrix<double, 6, 1> ex = to_eigen(a).partialPivLu().solve(eb);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(x[std::size_t(i)], ex(i), 1e-9 * (1 + std::fabs(ex(i))));
  }
}

TEST(Matrixn, LeastSquaresMatchesEigen) {
  std::mt19937 rng(99);
  for (double log10_condition : {0.0, 2.0, 4.0}) {
    const Eigen::MatrixXd a = random_conditioned(12, 4, log10_condition, rng);
    const Eigen::VectorXd b = Eigen::VectorXd::LinSpaced(12, -3, 5);
    const Eigen::VectorXd x = to_eigen(from_eigen(a).least_squares(from_eigen(b)));
    const Eigen::VectorXd ref = a.colPivHouseholderQr().solve(b);
    // Normal equations square the condition number.
    EXPECT_LT((x - ref).norm() / ref.norm(), 1e-14 * std::pow(10.0, 2 * log10_condition + 1)) << log10_condition;
  }
}

}  // namespace
}  // namespace ulra::math
