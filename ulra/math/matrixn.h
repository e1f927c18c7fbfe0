#pragma once
// Dynamically sized row-major matrix of doubles (element (i, j) at i*n + j),
// for the solvers and fits. One heap allocation per value. Size mismatches
// are reported through ULRA_ASSERT with the failed condition and answered
// with a stated fallback; nothing throws except the standard allocation
// failure.

#include <cstddef>
#include <vector>

#include "ulra/assert.h"
#include "ulra/math/vectorn.h"

namespace ulra::math {

class matrixn {
 public:
  struct zero_tag {};
  static constexpr zero_tag zeros{};

  matrixn() = default;
  // Identity pattern: ones on the main diagonal, also when not square.
  matrixn(std::size_t rows, std::size_t cols);
  // All zeros (design matrices).
  matrixn(std::size_t rows, std::size_t cols, zero_tag) : m_(rows), n_(cols), a_(rows * cols, 0.0) {}

  std::size_t get_row_size() const { return m_; }
  std::size_t get_col_size() const { return n_; }

  // Out of range: reported, element 0 used instead (a scratch value on an
  // empty matrix).
  double& operator()(std::size_t row, std::size_t col) {
    if (ULRA_ASSERT(row < m_ && col < n_)) [[likely]]
      return a_[row * n_ + col];
    return fallback();
  }
  double operator()(std::size_t row, std::size_t col) const {
    if (ULRA_ASSERT(row < m_ && col < n_)) [[likely]]
      return a_[row * n_ + col];
    return a_.empty() ? 0.0 : a_[0];
  }

  double* data() { return a_.data(); }
  const double* data() const { return a_.data(); }

  // A*B; a copy of A when the columns of A differ from the rows of B.
  matrixn operator*(const matrixn& m) const;
  // A*v; the zero vector of length rows when v's length differs from cols.
  vectorn operator*(const vectorn& v) const;
  // v^T*A (that is A^T*v); the zero vector of length cols on a mismatch.
  friend vectorn operator*(const vectorn& v, const matrixn& m);

  // Element by element; A is left unchanged on a size mismatch.
  matrixn& operator+=(const matrixn& m);
  matrixn& operator-=(const matrixn& m);

  // Writes v into column col_index; nothing is written when the index is out
  // of range or v's length differs from the row count.
  void set_col(std::size_t col_index, const vectorn& v);

  matrixn transpose() const;

  // Inverse through an LU decomposition with implicit partial pivoting. Not
  // square: reported, a copy of A returned. A singular matrix gives finite
  // but huge values (tiny pivots are replaced by 2^-52); use svdn with a
  // threshold where that matters.
  matrixn inverse() const;

  // x = (A^T A)^-1 (A^T b): normal equations, for A with rows equations and
  // cols unknowns and b of length rows.
  vectorn least_squares(const vectorn& b) const;

  friend bool operator==(const matrixn&, const matrixn&) = default;

 private:
  double& fallback() {
    if (!a_.empty()) return a_[0];
    thread_local double scratch = 0.0;
    scratch = 0.0;
    return scratch;
  }

  std::size_t m_ = 0;
  std::size_t n_ = 0;
  std::vector<double> a_;
};

}  // namespace ulra::math
