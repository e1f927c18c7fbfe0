#pragma once
// Conversions to Eigen, the reference the solver tests compare against, and
// seeded random matrices.

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "ulra/math/matrix.h"
#include "ulra/math/matrixn.h"
#include "ulra/math/vector.h"
#include "ulra/math/vectorn.h"

namespace ulra::math::test {

template <std::size_t R, std::size_t C>
Eigen::Matrix<double, int(R), int(C), (C == 1 ? Eigen::ColMajor : Eigen::RowMajor)> to_eigen(
    const matrix<R, C, double>& m) {
  Eigen::Matrix<double, int(R), int(C), (C == 1 ? Eigen::ColMajor : Eigen::RowMajor)> e;
  for (std::size_t i = 0; i < R; ++i)
    for (std::size_t j = 0; j < C; ++j) e(int(i), int(j)) = m(i, j);
  return e;
}

inline Eigen::MatrixXd to_eigen(const matrixn& m) {
  Eigen::MatrixXd e(int(m.get_row_size()), int(m.get_col_size()));
  for (std::size_t i = 0; i < m.get_row_size(); ++i)
    for (std::size_t j = 0; j < m.get_col_size(); ++j) e(int(i), int(j)) = m(i, j);
  return e;
}

inline Eigen::VectorXd to_eigen(const vectorn& v) {
  Eigen::VectorXd e(int(v.dimension()));
  for (std::size_t i = 0; i < v.dimension(); ++i) e(int(i)) = v[i];
  return e;
}

inline matrixn from_eigen(const Eigen::MatrixXd& e) {
  matrixn m(std::size_t(e.rows()), std::size_t(e.cols()), matrixn::zeros);
  for (int i = 0; i < e.rows(); ++i)
    for (int j = 0; j < e.cols(); ++j) m(std::size_t(i), std::size_t(j)) = e(i, j);
  return m;
}

inline vectorn from_eigen(const Eigen::VectorXd& e) {
  vectorn v(std::size_t(e.size()));
  for (int i = 0; i < e.size(); ++i) v[std::size_t(i)] = e(i);
  return v;
}

// Matrix with singular values spread over `log10_condition` decades:
// Q1 * diag * Q2 with random orthogonal Q1, Q2.
inline Eigen::MatrixXd random_conditioned(int rows, int cols, double log10_condition, std::mt19937& rng) {
  std::normal_distribution<double> g(0.0, 1.0);
  auto gaussian = [&](int r, int c) {
    Eigen::MatrixXd m(r, c);
    for (int i = 0; i < r; ++i)
      for (int j = 0; j < c; ++j) m(i, j) = g(rng);
    return m;
  };
  const Eigen::MatrixXd q1 = Eigen::HouseholderQR<Eigen::MatrixXd>(gaussian(rows, rows)).householderQ();
  const Eigen::MatrixXd q2 = Eigen::HouseholderQR<Eigen::MatrixXd>(gaussian(cols, cols)).householderQ();
  const int k = std::min(rows, cols);
  Eigen::MatrixXd d = Eigen::MatrixXd::Zero(rows, cols);
  for (int i = 0; i < k; ++i) d(i, i) = std::pow(10.0, -log10_condition * i / std::max(1, k - 1));
  return q1 * d * q2;
}

template <std::size_t R, std::size_t C>
matrix<R, C, double> random_matrix(std::mt19937& rng, double lo = -1.0, double hi = 1.0) {
  std::uniform_real_distribution<double> u(lo, hi);
  matrix<R, C, double> m;
  for (std::size_t i = 0; i < R; ++i)
    for (std::size_t j = 0; j < C; ++j) m(i, j) = u(rng);
  return m;
}

}  // namespace ulra::math::test
