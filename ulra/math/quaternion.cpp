#include "ulra/math/quaternion.h"

#include <cmath>
#include <utility>

namespace ulra::math {

namespace {

// 16 times the double epsilon: below it the middle angle is at its gimbal
// position and the first/last angles are not separable.
constexpr double euler_degenerate = 3.552713678800501e-15;

}  // namespace

void euler_angles_from_matrix(const matrix<3, 4, double>& m, int order, double& a0, double& a1, double& a2) {
  static constexpr int safe[4] = {0, 1, 2, 0};
  static constexpr int next[4] = {1, 2, 0, 1};
  unsigned o = static_cast<unsigned>(order);
  const unsigned frame = o & 1u;
  o >>= 1;
  const unsigned repeat = o & 1u;
  o >>= 1;
  const unsigned parity = o & 1u;
  o >>= 1;
  const int i = safe[o & 3u];
  const int j = next[i + static_cast<int>(parity)];
  const int k = next[i + 1 - static_cast<int>(parity)];

  double x, y, z;
  if (repeat) {
    const double sy = std::sqrt(m(i, j) * m(i, j) + m(i, k) * m(i, k));
    if (sy > euler_degenerate) {
      x = std::atan2(m(i, j), m(i, k));
      y = std::atan2(sy, m(i, i));
      z = std::atan2(m(j, i), -m(k, i));
    } else {
      x = std::atan2(-m(j, k), m(j, j));
      y = std::atan2(sy, m(i, i));
      z = 0.0;
    }
  } else {
    const double cy = std::sqrt(m(i, i) * m(i, i) + m(j, i) * m(j, i));
    if (cy > euler_degenerate) {
      x = std::atan2(m(k, j), m(k, k));
      y = std::atan2(-m(k, i), cy);
      z = std::atan2(m(j, i), m(i, i));
    } else {
      x = std::atan2(-m(j, k), m(j, j));
      y = std::atan2(-m(k, i), cy);
      z = 0.0;
    }
  }
  if (parity) {
    x = -x;
    y = -y;
    z = -z;
  }
  if (frame) std::swap(x, z);
  a0 = x;
  a1 = y;
  a2 = z;
}

quaternion quaternion::from_rotation_matrix(const matrix<3, 3, double>& m) {
  const double t = m(0, 0) + m(1, 1) + m(2, 2);
  if (t > 0.0) {
    const double s = 2.0 * std::sqrt(t + 1.0);
    return {(m(2, 1) - m(1, 2)) / s, (m(0, 2) - m(2, 0)) / s, (m(1, 0) - m(0, 1)) / s, s / 4.0};
  }
  // A branch whose d is not positive falls through to the next test.
  if (m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2)) {
    const double d = 1.0 + m(0, 0) - m(1, 1) - m(2, 2);
    if (d > 0.0) {
      const double s = 2.0 * std::sqrt(d);
      return {s / 4.0, (m(1, 0) + m(0, 1)) / s, (m(2, 0) + m(0, 2)) / s, (m(2, 1) - m(1, 2)) / s};
    }
  }
  if (m(1, 1) > m(2, 2)) {
    const double d = 1.0 + m(1, 1) - m(0, 0) - m(2, 2);
    if (d > 0.0) {
      const double s = 2.0 * std::sqrt(d);
      return {(m(1, 0) + m(0, 1)) / s, s / 4.0, (m(2, 1) + m(1, 2)) / s, (m(0, 2) - m(2, 0)) / s};
    }
  }
  const double d = 1.0 + m(2, 2) - m(0, 0) - m(1, 1);
  if (d > 0.0) {
    const double s = 2.0 * std::sqrt(d);
    return {(m(2, 0) + m(0, 2)) / s, (m(2, 1) + m(1, 2)) / s, s / 4.0, (m(1, 0) - m(0, 1)) / s};
  }
  return {};
}

matrix<3, 3, double> quaternion::to_rotation_matrix() const {
  const double s = squared_length();
  const double g = s == 0.0 ? 0.0 : 2.0 / s;
  return {1.0 - g * (y * y + z * z), g * (x * y - w * z),       g * (x * z + w * y),
          g * (x * y + w * z),       1.0 - g * (x * x + z * z), g * (y * z - w * x),
          g * (x * z - w * y),       g * (y * z + w * x),       1.0 - g * (x * x + y * y)};
}

void quaternion::to_euler_angles(int order, double& a0, double& a1, double& a2) const {
  const matrix<3, 3, double> r = to_rotation_matrix();
  matrix<3, 4, double> m;  // zero last column
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) m(i, j) = r(i, j);
  euler_angles_from_matrix(m, order, a0, a1, a2);
}

}  // namespace ulra::math
