#pragma once
// LU decomposition by Crout's method with implicit partial pivoting, and its
// back-substitution. Singular systems do not fail: a pivot smaller than
// 2^-52 in magnitude is replaced by +2^-52, so solutions of singular systems
// are finite but huge (or NaN with an all-zero row). Callers that need a
// robust answer use the SVD with a threshold (ulra/math/svd.h).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "ulra/math/matrix.h"
#include "ulra/math/matrixn.h"
#include "ulra/math/vector.h"
#include "ulra/math/vectorn.h"

namespace ulra::math {

namespace detail {

inline constexpr double lu_tiny_pivot = 2.220446049250313e-16;  // 2^-52

// In place on the n x n row-major matrix a. `scale` is n doubles of work
// space. `permutation`, when not null, is an n x n row-major matrix that
// receives the same row exchanges. Fixed > 0 fixes n at compile time.
template <std::size_t Fixed = 0>
void lu_decompose(double* a, std::size_t n_runtime, std::int32_t* index, double* scale, double* permutation) {
  const std::size_t n = Fixed ? Fixed : n_runtime;
  for (std::size_t i = 0; i < n; ++i) {
    double big = 0.0;
    for (std::size_t j = 0; j < n; ++j) big = std::max(big, std::fabs(a[i * n + j]));
    scale[i] = 1.0 / big;  // an all-zero row gives an infinite scale, by design
  }
  for (std::size_t j = 0; j < n; ++j) {
    for (std::size_t i = 0; i < j; ++i) {
      double sum = a[i * n + j];
      for (std::size_t k = 0; k < i; ++k) sum -= a[i * n + k] * a[k * n + j];
      a[i * n + j] = sum;
    }
    double big = 0.0;
    // Stays j when every figure is NaN (zero row times infinite scale).
    std::size_t imax = j;
    for (std::size_t i = j; i < n; ++i) {
      double sum = a[i * n + j];
      for (std::size_t k = 0; k < j; ++k) sum -= a[i * n + k] * a[k * n + j];
      a[i * n + j] = sum;
      const double figure = scale[i] * std::fabs(sum);
      if (figure >= big) {  // ties go to the later row
        big = figure;
        imax = i;
      }
    }
    if (imax != j) {
      for (std::size_t k = 0; k < n; ++k) std::swap(a[imax * n + k], a[j * n + k]);
      if (permutation)
        for (std::size_t k = 0; k < n; ++k) std::swap(permutation[imax * n + k], permutation[j * n + k]);
      scale[imax] = scale[j];
    }
    index[j] = static_cast<std::int32_t>(imax);
    if (std::fabs(a[j * n + j]) < lu_tiny_pivot) a[j * n + j] = lu_tiny_pivot;
    if (j + 1 < n) {
      const double r = 1.0 / a[j * n + j];
      for (std::size_t i = j + 1; i < n; ++i) a[i * n + j] *= r;
    }
  }
}

// Solves in place for b (length n) with the factors of lu_decompose.
template <std::size_t Fixed = 0>
void lu_back_substitute(const double* a, std::size_t n_runtime, const std::int32_t* index, double* b) {
  const std::size_t n = Fixed ? Fixed : n_runtime;
  std::size_t first = n;  // first non-zero of b seen so far; n: none yet
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t ip = static_cast<std::size_t>(index[i]);
    double sum = b[ip];
    b[ip] = b[i];
    if (first < n) {
      for (std::size_t k = first; k < i; ++k) sum -= a[i * n + k] * b[k];
    } else if (sum != 0.0 || std::isnan(sum)) {
      first = i;
    }
    b[i] = sum;
  }
  for (std::size_t ii = n; ii-- > 0;) {
    double sum = b[ii];
    for (std::size_t k = ii + 1; k < n; ++k) sum -= a[ii * n + k] * b[k];
    b[ii] = sum / a[ii * n + ii];
  }
}

}  // namespace detail

// Factors of a square matrixn. Construct, `decompose` once, `solve` any
// number of times.
class lu_decomposition {
 public:
  explicit lu_decomposition(const matrixn& a)
      : lu(a), permutation(a.get_row_size(), a.get_row_size()), index(a.get_row_size(), 0) {}

  // Factorises lu in place; nothing happens when lu is not square.
  void decompose();

  // Solves A x = b. A b whose length differs from n is returned unchanged.
  vectorn solve(const vectorn& b) const;

  matrixn lu;                       // combined factors, rows in pivoted order
  matrixn permutation;              // identity with the same row exchanges; not read by solve
  std::vector<std::int32_t> index;  // index[j]: row exchanged with row j at step j
};

// Solves the fixed-size system a x = b by the same LU decomposition, on the
// stack.
template <std::size_t N>
vector<N, double> lu_solve(const matrix<N, N, double>& a, const vector<N, double>& b) {
  matrix<N, N, double> lu = a;
  std::int32_t index[N];
  double scale[N];
  detail::lu_decompose<N>(lu.data(), N, index, scale, nullptr);
  vector<N, double> x = b;
  detail::lu_back_substitute<N>(lu.data(), N, index, x.data());
  return x;
}

}  // namespace ulra::math
