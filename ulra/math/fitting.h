#pragma once
// Small fits on 3-D point sets: principal axes of a cloud, the rotation
// nearest to a matrix and the rigid transform between two point lists.

#include <array>
#include <cstddef>
#include <vector>

#include "ulra/math/matrix.h"
#include "ulra/math/svd.h"
#include "ulra/math/vector.h"

namespace ulra::math {

// Sum over many values with bounded rounding growth: level 0 takes every
// value; each 1000 values of a level are passed on into the next one as a
// single value (level 2 keeps everything it receives). T starts at zero.
template <typename T>
class cascaded_sum {
 public:
  static constexpr std::size_t levels = 3;
  static constexpr std::size_t carry_count = 1000;

  explicit cascaded_sum(const T& zero) {
    partial_.fill(zero);
    zero_ = zero;
  }

  void add(const T& value) {
    partial_[0] += value;
    ++count_[0];
    for (std::size_t l = 0; l + 1 < levels && count_[l] >= carry_count; ++l) {
      partial_[l + 1] += partial_[l];
      ++count_[l + 1];
      partial_[l] = zero_;
      count_[l] = 0;
    }
  }

  T total() const {
    T t = partial_[0];
    for (std::size_t l = 1; l < levels; ++l) t += partial_[l];
    return t;
  }

 private:
  std::array<T, levels> partial_;
  std::array<std::size_t, levels> count_{};
  T zero_;
};

struct principal_axes_result {
  vector<3, double> mean;
  // Decomposition of the covariance: u holds the principal directions as
  // columns sorted by decreasing variance, w the variances along them.
  svd3 axes;
};

// Mean and covariance decomposition of the points. An empty list gives a
// zero mean; fewer than two points a zero covariance (w = 0).
principal_axes_result principal_axes(const std::vector<vector<3, double>>& points);

// The rotation (determinant +1) nearest to m: u v^T of its SVD, with the
// axis of the smallest singular value flipped when u v^T is a reflection.
matrix<3, 3, double> closest_rotation(const matrix<3, 3, double>& m);

// Least-squares rigid map target_i ~ r * source_i + t (Kabsch). Two points
// fix the rotation about their line; collinear or coplanar sets still give a
// rotation. Returns false, writing nothing, when source is empty or the
// lists differ in length.
bool rigid_transform(matrix<3, 3, double>& r, vector<3, double>& t, const std::vector<vector<3, double>>& source,
                     const std::vector<vector<3, double>>& target);

}  // namespace ulra::math
