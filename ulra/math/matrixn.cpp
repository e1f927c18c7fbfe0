#include "ulra/math/matrixn.h"

#include "ulra/math/lu_decomposition.h"

namespace ulra::math {

matrixn::matrixn(std::size_t rows, std::size_t cols) : m_(rows), n_(cols), a_(rows * cols, 0.0) {
  for (std::size_t i = 0; i < rows && i < cols; ++i) a_[i * cols + i] = 1.0;
}

matrixn matrixn::operator*(const matrixn& m) const {
  if (!ULRA_ASSERT(n_ == m.m_)) return *this;
  matrixn p(m_, m.n_, zeros);
  for (std::size_t i = 0; i < m_; ++i) {
    double* out = p.a_.data() + i * m.n_;
    for (std::size_t k = 0; k < n_; ++k) {
      const double aik = a_[i * n_ + k];
      const double* brow = m.a_.data() + k * m.n_;
      for (std::size_t j = 0; j < m.n_; ++j) out[j] += aik * brow[j];
    }
  }
  return p;
}

vectorn matrixn::operator*(const vectorn& v) const {
  vectorn r(m_);
  if (!ULRA_ASSERT(v.dimension() == n_)) return r;
  const double* x = v.data();
  for (std::size_t i = 0; i < m_; ++i) {
    double s = 0.0;
    for (std::size_t j = 0; j < n_; ++j) s += a_[i * n_ + j] * x[j];
    r.data()[i] = s;
  }
  return r;
}

vectorn operator*(const vectorn& v, const matrixn& m) {
  vectorn r(m.n_);
  if (!ULRA_ASSERT(v.dimension() == m.get_row_size())) return r;
  double* out = r.data();
  for (std::size_t i = 0; i < m.m_; ++i) {
    const double vi = v.data()[i];
    for (std::size_t j = 0; j < m.n_; ++j) out[j] += vi * m.a_[i * m.n_ + j];
  }
  return r;
}

matrixn& matrixn::operator+=(const matrixn& m) {
  if (!ULRA_ASSERT(m_ == m.get_row_size() && n_ == m.get_col_size())) return *this;
  for (std::size_t i = 0; i < a_.size(); ++i) a_[i] += m.a_[i];
  return *this;
}

matrixn& matrixn::operator-=(const matrixn& m) {
  if (!ULRA_ASSERT(m_ == m.get_row_size() && n_ == m.get_col_size())) return *this;
  for (std::size_t i = 0; i < a_.size(); ++i) a_[i] -= m.a_[i];
  return *this;
}

void matrixn::set_col(std::size_t col_index, const vectorn& v) {
  if (!ULRA_ASSERT(col_index < n_)) return;
  // Reading past a short v would be out of bounds; a long one would silently
  // lose values.
  if (!ULRA_ASSERT(v.dimension() == m_)) return;
  for (std::size_t i = 0; i < m_; ++i) a_[i * n_ + col_index] = v.data()[i];
}

matrixn matrixn::transpose() const {
  matrixn t(n_, m_, zeros);
  for (std::size_t i = 0; i < m_; ++i)
    for (std::size_t j = 0; j < n_; ++j) t.a_[j * m_ + i] = a_[i * n_ + j];
  return t;
}

matrixn matrixn::inverse() const {
  if (!ULRA_ASSERT(m_ == n_)) return *this;
  lu_decomposition lu(*this);
  lu.decompose();
  matrixn inv(m_, n_, zeros);
  for (std::size_t i = 0; i < n_; ++i) {
    vectorn e(n_);
    e.data()[i] = 1.0;
    inv.set_col(i, lu.solve(e));
  }
  return inv;
}

vectorn matrixn::least_squares(const vectorn& b) const {
  const matrixn at = transpose();
  return (at * *this).inverse() * (at * b);
}

void lu_decomposition::decompose() {
  const std::size_t n = lu.get_row_size();
  if (n != lu.get_col_size()) return;
  std::vector<double> scale(n);
  detail::lu_decompose(lu.data(), n, index.data(), scale.data(), permutation.data());
}

vectorn lu_decomposition::solve(const vectorn& b) const {
  const std::size_t n = lu.get_row_size();
  vectorn x = b;
  if (b.dimension() != n || n != lu.get_col_size()) return x;
  detail::lu_back_substitute(lu.data(), n, index.data(), x.data());
  return x;
}

}  // namespace ulra::math
