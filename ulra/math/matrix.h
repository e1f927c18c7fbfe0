#pragma once
// Fixed-size matrices: R rows of C elements of T, row-major (a row is
// contiguous). A default-constructed matrix holds the identity pattern, also
// when it is not square: a 3x4 default is the identity rotation with a zero
// translation column.
//
// A matrix<3,4,T> doubles as an affine transform (3x3 linear part and a
// translation column): its product with another 3x4 composes the two maps
// (right operand applied first) and its product with a vector<3,T> maps a
// point. Inverses are closed-form; a singular matrix (determinant exactly
// zero) inverts to the all-zero matrix, nothing throws.

#include <array>
#include <cstddef>
#include <type_traits>

#include "ulra/math/vector.h"

namespace ulra::math {

template <std::size_t R, std::size_t C, typename T>
class matrix {
  static_assert(R > 0 && C > 0, "a matrix holds at least one element");

 public:
  using value_type = T;
  static constexpr std::size_t rows() { return R; }
  static constexpr std::size_t cols() { return C; }

  constexpr matrix() : m_{} { set_identity(); }

  // R*C values in row-major order.
  template <typename... A>
  requires(sizeof...(A) == R * C && R * C > 1 && (std::is_arithmetic_v<A> && ...)) constexpr matrix(A... a)
      : m_{static_cast<T>(a)...} {}

  constexpr explicit matrix(const std::array<T, R * C>& a) : m_(a) {}

  template <typename U>
  constexpr explicit matrix(const matrix<R, C, U>& o) : m_{} {
    for (std::size_t i = 0; i < R * C; ++i) m_[i] = static_cast<T>(o.data()[i]);
  }

  static constexpr matrix zero() {
    matrix m;
    m.m_.fill(T(0));
    return m;
  }

  constexpr void set_identity() {
    m_.fill(T(0));
    for (std::size_t i = 0; i < (R < C ? R : C); ++i) m_[i * C + i] = T(1);
  }

  constexpr T& operator()(std::size_t i, std::size_t j) { return m_[i * C + j]; }
  constexpr const T& operator()(std::size_t i, std::size_t j) const { return m_[i * C + j]; }
  // m[i][j]: row i, column j.
  constexpr T* operator[](std::size_t i) { return m_.data() + i * C; }
  constexpr const T* operator[](std::size_t i) const { return m_.data() + i * C; }

  constexpr T* data() { return m_.data(); }
  constexpr const T* data() const { return m_.data(); }

  constexpr vector<C, T> row(std::size_t i) const {
    vector<C, T> r;
    for (std::size_t j = 0; j < C; ++j) r[j] = m_[i * C + j];
    return r;
  }
  constexpr vector<R, T> col(std::size_t j) const {
    vector<R, T> c;
    for (std::size_t i = 0; i < R; ++i) c[i] = m_[i * C + j];
    return c;
  }
  constexpr void set_row(std::size_t i, const vector<C, T>& r) {
    for (std::size_t j = 0; j < C; ++j) m_[i * C + j] = r[j];
  }
  constexpr void set_col(std::size_t j, const vector<R, T>& c) {
    for (std::size_t i = 0; i < R; ++i) m_[i * C + j] = c[i];
  }

  constexpr matrix<C, R, T> transpose() const {
    matrix<C, R, T> t;
    for (std::size_t i = 0; i < R; ++i)
      for (std::size_t j = 0; j < C; ++j) t(j, i) = m_[i * C + j];
    return t;
  }

  constexpr T determinant() const requires(R == C && R <= 4);

  // See the file comment: closed form, zero matrix when singular.
  constexpr matrix inverse() const requires((R == C && R <= 4) || (R == 3 && C == 4));

  constexpr matrix& operator+=(const matrix& o) {
    for (std::size_t i = 0; i < R * C; ++i) m_[i] += o.m_[i];
    return *this;
  }
  constexpr matrix& operator-=(const matrix& o) {
    for (std::size_t i = 0; i < R * C; ++i) m_[i] -= o.m_[i];
    return *this;
  }
  constexpr matrix& operator*=(T s) {
    for (auto& e : m_) e *= s;
    return *this;
  }
  friend constexpr matrix operator+(matrix a, const matrix& b) { return a += b; }
  friend constexpr matrix operator-(matrix a, const matrix& b) { return a -= b; }
  friend constexpr matrix operator*(matrix a, T s) { return a *= s; }
  friend constexpr matrix operator*(T s, matrix a) { return a *= s; }
  friend constexpr matrix operator-(matrix a) {
    for (auto& e : a.m_) e = -e;
    return a;
  }
  friend constexpr bool operator==(const matrix&, const matrix&) = default;

 private:
  std::array<T, R * C> m_;
};

// Row times column; each sum accumulates from zero in index order.
template <std::size_t R, std::size_t K, std::size_t C, typename T>
constexpr matrix<R, C, T> operator*(const matrix<R, K, T>& a, const matrix<K, C, T>& b) {
  matrix<R, C, T> p = matrix<R, C, T>::zero();
  for (std::size_t i = 0; i < R; ++i) {
    T* out = p[i];
    for (std::size_t k = 0; k < K; ++k) {
      const T aik = a(i, k);
      const T* brow = b[k];
      for (std::size_t j = 0; j < C; ++j) out[j] += aik * brow[j];
    }
  }
  return p;
}

template <std::size_t R, std::size_t C, typename T>
constexpr vector<R, T> operator*(const matrix<R, C, T>& m, const vector<C, T>& v) {
  vector<R, T> r;
  for (std::size_t i = 0; i < R; ++i) {
    T s{};
    for (std::size_t j = 0; j < C; ++j) s += m(i, j) * v[j];
    r[i] = s;
  }
  return r;
}

// Composition of two affine maps, b applied first: each operand is taken
// with the fourth row (0, 0, 0, 1).
template <typename T>
constexpr matrix<3, 4, T> operator*(const matrix<3, 4, T>& a, const matrix<3, 4, T>& b) {
  matrix<3, 4, T> p = matrix<3, 4, T>::zero();
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 4; ++j) p(i, j) = a(i, 0) * b(0, j) + a(i, 1) * b(1, j) + a(i, 2) * b(2, j);
    p(i, 3) += a(i, 3);
  }
  return p;
}

// The affine map applied to a point (taken with a fourth coordinate 1).
template <typename T>
constexpr vector<3, T> operator*(const matrix<3, 4, T>& m, const vector<3, T>& v) {
  vector<3, T> r;
  for (std::size_t i = 0; i < 3; ++i) r[i] = m(i, 0) * v[0] + m(i, 1) * v[1] + m(i, 2) * v[2] + m(i, 3);
  return r;
}

namespace detail {

// Inverse of the 3x3 block starting at m (row stride `stride`) into out
// (same stride); returns false, writing nothing, when the determinant is
// exactly zero. The determinant is expanded along the first row.
template <typename T>
constexpr bool invert3(const T* m, std::size_t stride, T* out) {
  const T m00 = m[0], m01 = m[1], m02 = m[2];
  const T m10 = m[stride], m11 = m[stride + 1], m12 = m[stride + 2];
  const T m20 = m[2 * stride], m21 = m[2 * stride + 1], m22 = m[2 * stride + 2];
  const T c00 = m11 * m22 - m12 * m21;
  const T c01 = m12 * m20 - m10 * m22;
  const T c02 = m10 * m21 - m11 * m20;
  const T det = m00 * c00 + m01 * c01 + m02 * c02;
  if (det == T(0)) return false;
  const T r = T(1) / det;
  out[0] = c00 * r;
  out[1] = (m02 * m21 - m01 * m22) * r;
  out[2] = (m01 * m12 - m02 * m11) * r;
  out[stride] = c01 * r;
  out[stride + 1] = (m00 * m22 - m02 * m20) * r;
  out[stride + 2] = (m02 * m10 - m00 * m12) * r;
  out[2 * stride] = c02 * r;
  out[2 * stride + 1] = (m01 * m20 - m00 * m21) * r;
  out[2 * stride + 2] = (m00 * m11 - m01 * m10) * r;
  return true;
}

// The 2x2 minors of rows 0-1 (s) and rows 2-3 (c) of a 4x4 matrix, from
// which both its determinant and its inverse are built.
template <typename T>
struct minors4 {
  template <class M>
  constexpr explicit minors4(const M& m)
      : s{m(0, 0) * m(1, 1) - m(1, 0) * m(0, 1), m(0, 0) * m(1, 2) - m(1, 0) * m(0, 2),
          m(0, 0) * m(1, 3) - m(1, 0) * m(0, 3), m(0, 1) * m(1, 2) - m(1, 1) * m(0, 2),
          m(0, 1) * m(1, 3) - m(1, 1) * m(0, 3), m(0, 2) * m(1, 3) - m(1, 2) * m(0, 3)},
        c{m(2, 0) * m(3, 1) - m(3, 0) * m(2, 1), m(2, 0) * m(3, 2) - m(3, 0) * m(2, 2),
          m(2, 0) * m(3, 3) - m(3, 0) * m(2, 3), m(2, 1) * m(3, 2) - m(3, 1) * m(2, 2),
          m(2, 1) * m(3, 3) - m(3, 1) * m(2, 3), m(2, 2) * m(3, 3) - m(3, 2) * m(2, 3)} {}
  constexpr T determinant() const {
    return s[0] * c[5] - s[1] * c[4] + s[2] * c[3] + s[3] * c[2] - s[4] * c[1] + s[5] * c[0];
  }
  std::array<T, 6> s;
  std::array<T, 6> c;
};

}  // namespace detail

template <std::size_t R, std::size_t C, typename T>
constexpr T matrix<R, C, T>::determinant() const requires(R == C && R <= 4) {
  const auto& m = *this;
  if constexpr (R == 1) {
    return m(0, 0);
  } else if constexpr (R == 2) {
    return m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0);
  } else if constexpr (R == 3) {
    return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) + m(0, 1) * (m(1, 2) * m(2, 0) - m(1, 0) * m(2, 2)) +
           m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
  } else {
    return detail::minors4<T>(m).determinant();
  }
}

template <std::size_t R, std::size_t C, typename T>
constexpr matrix<R, C, T> matrix<R, C, T>::inverse() const requires((R == C && R <= 4) || (R == 3 && C == 4)) {
  const auto& m = *this;
  if constexpr (R == 4) {
    // Cofactors from the 2x2 minors of the upper and lower row pairs.
    const detail::minors4<T> minors(m);
    const auto& [s0, s1, s2, s3, s4, s5] = minors.s;
    const auto& [c0, c1, c2, c3, c4, c5] = minors.c;
    const T det = minors.determinant();
    if (det == T(0)) return zero();
    const T r = T(1) / det;
    return matrix(std::array<T, 16>{
        (m(1, 1) * c5 - m(1, 2) * c4 + m(1, 3) * c3) * r, (-m(0, 1) * c5 + m(0, 2) * c4 - m(0, 3) * c3) * r,
        (m(3, 1) * s5 - m(3, 2) * s4 + m(3, 3) * s3) * r, (-m(2, 1) * s5 + m(2, 2) * s4 - m(2, 3) * s3) * r,
        (-m(1, 0) * c5 + m(1, 2) * c2 - m(1, 3) * c1) * r, (m(0, 0) * c5 - m(0, 2) * c2 + m(0, 3) * c1) * r,
        (-m(3, 0) * s5 + m(3, 2) * s2 - m(3, 3) * s1) * r, (m(2, 0) * s5 - m(2, 2) * s2 + m(2, 3) * s1) * r,
        (m(1, 0) * c4 - m(1, 1) * c2 + m(1, 3) * c0) * r, (-m(0, 0) * c4 + m(0, 1) * c2 - m(0, 3) * c0) * r,
        (m(3, 0) * s4 - m(3, 1) * s2 + m(3, 3) * s0) * r, (-m(2, 0) * s4 + m(2, 1) * s2 - m(2, 3) * s0) * r,
        (-m(1, 0) * c3 + m(1, 1) * c1 - m(1, 2) * c0) * r, (m(0, 0) * c3 - m(0, 1) * c1 + m(0, 2) * c0) * r,
        (-m(3, 0) * s3 + m(3, 1) * s1 - m(3, 2) * s0) * r, (m(2, 0) * s3 - m(2, 1) * s1 + m(2, 2) * s0) * r});
  }
  matrix inv = zero();
  if constexpr (R == 1) {
    if (m_[0] != T(0)) inv.m_[0] = T(1) / m_[0];
  } else if constexpr (R == 2) {
    const T det = m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0);
    if (det != T(0)) {
      const T r = T(1) / det;
      inv(0, 0) = m(1, 1) * r;
      inv(0, 1) = -m(0, 1) * r;
      inv(1, 0) = -m(1, 0) * r;
      inv(1, 1) = m(0, 0) * r;
    }
  } else if constexpr (R == 3 && C == 3) {
    detail::invert3(m_.data(), 3, inv.m_.data());
  } else if constexpr (R == 3 && C == 4) {
    // Linear part L^-1, translation -L^-1 t.
    if (detail::invert3(m_.data(), 4, inv.m_.data())) {
      for (std::size_t i = 0; i < 3; ++i)
        inv(i, 3) = -(inv(i, 0) * m(0, 3) + inv(i, 1) * m(1, 3) + inv(i, 2) * m(2, 3));
    }
  }
  return inv;
}

template <std::size_t R, std::size_t C, typename T>
constexpr matrix<C, R, T> transpose(const matrix<R, C, T>& m) {
  return m.transpose();
}

template <std::size_t R, std::size_t C, typename T>
constexpr matrix<R, C, T> inverse(const matrix<R, C, T>& m) {
  return m.inverse();
}

}  // namespace ulra::math
