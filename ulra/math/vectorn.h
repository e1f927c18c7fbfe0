#pragma once
// Dynamically sized vector of doubles, for the linear algebra of matrixn and
// the solvers. One heap allocation per value. Nothing throws except the
// standard allocation failure: an out-of-range index is reported through
// ULRA_ASSERT and element 0 is used instead.

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "ulra/assert.h"

namespace ulra::math {

class vectorn {
 public:
  vectorn() = default;
  // `dimension` zeros.
  explicit vectorn(std::size_t dimension) : v_(dimension, 0.0) {}
  vectorn(std::initializer_list<double> values) : v_(values) {}

  std::size_t dimension() const { return v_.size(); }

  // Out of range: reports "coordinate < dimension_" and reads or writes
  // element 0 (a scratch value on an empty vector).
  double& operator[](std::size_t coordinate) {
    const std::size_t dimension_ = v_.size();
    if (ULRA_ASSERT(coordinate < dimension_)) [[likely]]
      return v_[coordinate];
    return dimension_ ? v_[0] : scratch();
  }
  double operator[](std::size_t coordinate) const {
    const std::size_t dimension_ = v_.size();
    if (ULRA_ASSERT(coordinate < dimension_)) [[likely]]
      return v_[coordinate];
    return dimension_ ? v_[0] : 0.0;
  }

  double* data() { return v_.data(); }
  const double* data() const { return v_.data(); }

  vectorn& operator*=(double s) {
    for (auto& e : v_) e *= s;
    return *this;
  }

  friend bool operator==(const vectorn&, const vectorn&) = default;

 private:
  // Target of out-of-range writes on an empty vector; per thread, so
  // concurrent faulty callers do not race on it.
  static double& scratch() {
    thread_local double value = 0.0;
    value = 0.0;
    return value;
  }

  std::vector<double> v_;
};

}  // namespace ulra::math
