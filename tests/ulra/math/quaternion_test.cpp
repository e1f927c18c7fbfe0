#include "ulra/math/quaternion.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <numbers>
#include <random>

#include "ulra/math/eigen_reference.h"

namespace ulra::math {
namespace {

using test::to_eigen;

matrix<3, 3, double> from_eigen3(const Eigen::Matrix3d& e) {
  matrix<3, 3, double> m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m(std::size_t(i), std::size_t(j)) = e(i, j);
  return m;
}

Eigen::Matrix3d xyz(double a, double b, double c) {
  return (Eigen::AngleAxisd(a, Eigen::Vector3d::UnitX()) * Eigen::AngleAxisd(b, Eigen::Vector3d::UnitY()) *
          Eigen::AngleAxisd(c, Eigen::Vector3d::UnitZ()))
      .toRotationMatrix();
}

TEST(Quaternion, FromRotationMatrixTakesEachBranch) {
  constexpr double pi = std::numbers::pi;
  struct {
    const char* name;
    Eigen::Matrix3d m;
    quaternion q;
  } cases[] = {
      {"identity (trace > 0)", Eigen::Matrix3d::Identity(), {0, 0, 0, 1}},
      {"180 about X (branch 2)", xyz(pi, 0, 0), {1, 0, 0, 0}},
      {"180 about Y (branch 3)", xyz(0, pi, 0), {0, 1, 0, 0}},
      {"180 about Z (branch 4)", xyz(0, 0, pi), {0, 0, 1, 0}},
  };
  for (const auto& c : cases) {
    const quaternion q = quaternion::from_rotation_matrix(from_eigen3(c.m));
    EXPECT_NEAR(q.x, c.q.x, 1e-12) << c.name;
    EXPECT_NEAR(q.y, c.q.y, 1e-12) << c.name;
    EXPECT_NEAR(q.z, c.q.z, 1e-12) << c.name;
    EXPECT_NEAR(q.w, c.q.w, 1e-12) << c.name;
  }
  // No branch applies (NaN diagonal): the identity quaternion, not NaN.
  const double nan = std::nan("");
  EXPECT_EQ(quaternion::from_rotation_matrix(matrix<3, 3, double>(nan, 0, 0, 0, nan, 0, 0, 0, nan)),
            quaternion(0, 0, 0, 1));
}

TEST(Quaternion, RoundTripsRandomRotationsLikeEigen) {
  std::mt19937 rng(5);
  std::normal_distribution<double> g;
  for (int trial = 0; trial < 200; ++trial) {
    const Eigen::Quaterniond e = Eigen::Quaterniond(g(rng), g(rng), g(rng), g(rng)).normalized();
    const quaternion q = quaternion::from_rotation_matrix(from_eigen3(e.toRotationMatrix()));
    const double sign = (q.w * e.w() + q.x * e.x() + q.y * e.y() + q.z * e.z()) < 0 ? -1.0 : 1.0;
    EXPECT_NEAR(sign * q.x, e.x(), 1e-12);
    EXPECT_NEAR(sign * q.y, e.y(), 1e-12);
    EXPECT_NEAR(sign * q.z, e.z(), 1e-12);
    EXPECT_NEAR(sign * q.w, e.w(), 1e-12);
    // Unnormalised quaternions give the same rotation.
    const quaternion scaled(3 * q.x, 3 * q.y, 3 * q.z, 3 * q.w);
    EXPECT_TRUE(to_eigen(scaled.to_rotation_matrix()).isApprox(e.toRotationMatrix(), 1e-12));
  }
}

TEST(Quaternion, EulerAnglesXyzRotatingRebuildTheRotation) {
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> u(-1.5, 1.5);
  for (int trial = 0; trial < 100; ++trial) {
    const double a = u(rng), b = u(rng), c = u(rng);
    const Eigen::Quaterniond e(xyz(a, b, c));
    double x, y, z;
    quaternion(e.x(), e.y(), e.z(), e.w()).to_euler_angles(euler_order_xyz_rotating, x, y, z);
    EXPECT_NEAR(x, a, 1e-12);
    EXPECT_NEAR(y, b, 1e-12);
    EXPECT_NEAR(z, c, 1e-12);
  }
  // Gimbal lock (middle angle 90 degrees): the angles still rebuild the
  // rotation, with the last one 0.
  const Eigen::Quaterniond lock(xyz(0.3, std::numbers::pi / 2, 0.4));
  double x, y, z;
  quaternion(lock.x(), lock.y(), lock.z(), lock.w()).to_euler_angles(euler_order_xyz_rotating, x, y, z);
  EXPECT_TRUE(xyz(x, y, z).isApprox(lock.toRotationMatrix(), 1e-9));

  quaternion(0, 0, 0, 0).to_euler_angles(euler_order_xyz_rotating, x, y, z);
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(y, 0.0);
  EXPECT_EQ(z, 0.0);
}

}  // namespace
}  // namespace ulra::math
