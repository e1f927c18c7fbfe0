#pragma once
// Rotation quaternion: four doubles x, y, z, w (w the scalar part). It need
// not be unit length; the conversions normalise implicitly.

#include "ulra/math/matrix.h"

namespace ulra::math {

// Shoemake's order codes (Graphics Gems IV): inner axis, parity, repetition
// and frame bits. Every caller of the system uses xyz_rotating (21).
enum euler_order : int {
  euler_order_xyz_static = 0,
  euler_order_xyz_rotating = 21,
};

// Euler angles (radians) of the rotation held in the 3x3 part of m, for
// Shoemake's order code `order`. A gimbal case (test length not above 2^-48)
// puts the whole rotation into the first two angles.
void euler_angles_from_matrix(const matrix<3, 4, double>& m, int order, double& a0, double& a1, double& a2);

class quaternion {
 public:
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double w = 1.0;

  constexpr quaternion() = default;
  constexpr quaternion(double x_, double y_, double z_, double w_) : x(x_), y(y_), z(z_), w(w_) {}

  // Quaternion of a rotation matrix (trace method with the largest-diagonal
  // fall-backs); a matrix for which no branch applies gives the identity.
  static quaternion from_rotation_matrix(const matrix<3, 3, double>& m);

  // Rotation matrix of the normalised quaternion; the zero quaternion gives
  // the identity.
  matrix<3, 3, double> to_rotation_matrix() const;

  // Euler angles in radians for Shoemake's order code (see
  // euler_angles_from_matrix).
  void to_euler_angles(int order, double& a0, double& a1, double& a2) const;

  double squared_length() const { return x * x + y * y + z * z + w * w; }

  friend constexpr quaternion operator*(const quaternion& a, const quaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
  }
  friend constexpr bool operator==(const quaternion&, const quaternion&) = default;
};

}  // namespace ulra::math
