#pragma once
// Fixed-size vectors: N elements of T stored contiguously in index order.
// Plain values with no allocation; a default-constructed vector is all zeros.

#include <array>
#include <cmath>
#include <cstddef>
#include <type_traits>

namespace ulra::math {

template <std::size_t N, typename T>
class vector {
  static_assert(N > 0, "a vector holds at least one element");

 public:
  using value_type = T;
  static constexpr std::size_t size() { return N; }

  constexpr vector() : v_{} {}

  // One value per element, in index order: vector<3,double>(x, y, z).
  template <typename... A>
  requires(sizeof...(A) == N && N > 1 && (std::is_arithmetic_v<A> && ...)) constexpr vector(A... a)
      : v_{static_cast<T>(a)...} {}

  constexpr explicit vector(const std::array<T, N>& a) : v_(a) {}

  // Element-wise conversion from another element type.
  template <typename U>
  constexpr explicit vector(const vector<N, U>& o) : v_{} {
    for (std::size_t i = 0; i < N; ++i) v_[i] = static_cast<T>(o[i]);
  }

  constexpr T& operator[](std::size_t i) { return v_[i]; }
  constexpr const T& operator[](std::size_t i) const { return v_[i]; }

  constexpr T& x() { return v_[0]; }
  constexpr const T& x() const { return v_[0]; }
  constexpr T& y() requires(N >= 2) { return v_[1]; }
  constexpr const T& y() const requires(N >= 2) { return v_[1]; }
  constexpr T& z() requires(N >= 3) { return v_[2]; }
  constexpr const T& z() const requires(N >= 3) { return v_[2]; }
  constexpr T& w() requires(N >= 4) { return v_[3]; }
  constexpr const T& w() const requires(N >= 4) { return v_[3]; }

  constexpr T* data() { return v_.data(); }
  constexpr const T* data() const { return v_.data(); }
  constexpr auto begin() { return v_.begin(); }
  constexpr auto end() { return v_.end(); }
  constexpr auto begin() const { return v_.begin(); }
  constexpr auto end() const { return v_.end(); }

  constexpr vector& operator+=(const vector& o) {
    for (std::size_t i = 0; i < N; ++i) v_[i] += o.v_[i];
    return *this;
  }
  constexpr vector& operator-=(const vector& o) {
    for (std::size_t i = 0; i < N; ++i) v_[i] -= o.v_[i];
    return *this;
  }
  constexpr vector& operator*=(T s) {
    for (auto& e : v_) e *= s;
    return *this;
  }
  constexpr vector& operator/=(T s) {
    for (auto& e : v_) e /= s;
    return *this;
  }

  friend constexpr vector operator+(vector a, const vector& b) { return a += b; }
  friend constexpr vector operator-(vector a, const vector& b) { return a -= b; }
  friend constexpr vector operator*(vector a, T s) { return a *= s; }
  friend constexpr vector operator*(T s, vector a) { return a *= s; }
  friend constexpr vector operator/(vector a, T s) { return a /= s; }
  friend constexpr vector operator-(vector a) {
    for (auto& e : a.v_) e = -e;
    return a;
  }
  friend constexpr bool operator==(const vector&, const vector&) = default;

  constexpr T dot(const vector& o) const {
    T s{};
    for (std::size_t i = 0; i < N; ++i) s += v_[i] * o.v_[i];
    return s;
  }
  constexpr T squared_length() const { return dot(*this); }
  T length() const { return static_cast<T>(std::sqrt(squared_length())); }

  // In place. A zero length gives the zero vector; any other length
  // (including a NaN one) scales by its reciprocal, so NaN propagates rather
  // than being hidden.
  void normalize() requires std::is_floating_point_v<T> {
    const T len = length();
    if (len == T(0)) {
      v_.fill(T(0));
      return;
    }
    *this *= T(1) / len;
  }

 private:
  std::array<T, N> v_;
};

template <typename T>
constexpr vector<3, T> cross(const vector<3, T>& a, const vector<3, T>& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

template <std::size_t N, typename T>
constexpr T dot(const vector<N, T>& a, const vector<N, T>& b) {
  return a.dot(b);
}

// Free form of vector::normalize, as the geometry callers write it.
template <std::size_t N, typename T>
void normalize(vector<N, T>& v) {
  v.normalize();
}

}  // namespace ulra::math
