#include "ulra/math/fitting.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <numbers>
#include <random>

#include "ulra/math/eigen_reference.h"
#include "ulra/math/zoom_fov_curve.h"

namespace ulra::math {
namespace {

using points = std::vector<vector<3, double>>;
using test::to_eigen;

matrix<3, 3, double> rotation_about(const Eigen::Vector3d& axis, double angle) {
  const Eigen::Matrix3d e = Eigen::AngleAxisd(angle, axis.normalized()).toRotationMatrix();
  matrix<3, 3, double> r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r(std::size_t(i), std::size_t(j)) = e(i, j);
  return r;
}

points transformed(const points& p, const matrix<3, 3, double>& r, const vector<3, double>& t) {
  points out;
  for (const auto& x : p) out.push_back(r * x + t);
  return out;
}

TEST(RigidTransform, RecoversKnownMotions) {
  const points tetra{{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}, {1, 1, 1}};
  const points coplanar{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 0.5, 0}};
  const points collinear_pair{{0, 0, 0}, {1, 0, 0}};
  const auto rz90 = rotation_about({0, 0, 1}, std::numbers::pi / 2);
  const auto tilted = rotation_about({1, -2, 0.5}, 2.1);
  struct {
    const char* name;
    const points& source;
    matrix<3, 3, double> r;
    vector<3, double> t;
  } cases[] = {
      {"identity", tetra, {}, {}},
      {"shift", tetra, {}, {1, 2, 3}},
      {"general", tetra, tilted, {-4, 0.5, 9}},
      {"coplanar", coplanar, tilted, {1, 1, 1}},
      {"two points, 90 about Z", collinear_pair, rz90, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    matrix<3, 3, double> r = matrix<3, 3, double>::zero();
    vector<3, double> t;
    ASSERT_TRUE(rigid_transform(r, t, c.source, transformed(c.source, c.r, c.t))) << c.name;
    EXPECT_TRUE((to_eigen(r) - to_eigen(c.r)).isZero(1e-9)) << c.name;
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(t[i], c.t[i], 1e-9) << c.name;
  }
  // Two points in general position: the rotation about their line is a
  // choice, but both points land on their targets.
  const points target = transformed(collinear_pair, tilted, {3, 2, 1});
  matrix<3, 3, double> r;
  vector<3, double> t;
  ASSERT_TRUE(rigid_transform(r, t, collinear_pair, target));
  for (std::size_t i = 0; i < 2; ++i)
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR((r * collinear_pair[i] + t)[k], target[i][k], 1e-9);
  EXPECT_NEAR(r.determinant(), 1.0, 1e-12);
}

TEST(RigidTransform, SinglePairAndBadListsAndNoise) {
  matrix<3, 3, double> r = matrix<3, 3, double>::zero();
  vector<3, double> t;
  ASSERT_TRUE(rigid_transform(r, t, {{1, 2, 3}}, {{4, 4, 4}}));
  EXPECT_EQ(r, (matrix<3, 3, double>()));
  EXPECT_EQ(t, (vector<3, double>(3, 2, 1)));

  const matrix<3, 3, double> untouched(2, 0, 0, 0, 2, 0, 0, 0, 2);
  r = untouched;
  t = {7, 7, 7};
  EXPECT_FALSE(rigid_transform(r, t, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  EXPECT_FALSE(rigid_transform(r, t, {}, {}));
  EXPECT_EQ(r, untouched);
  EXPECT_EQ(t, (vector<3, double>(7, 7, 7)));

  // Many noisy points (crossing the cascaded sum's 1000-value levels): the
  // fit matches Eigen's Umeyama estimate.
  std::mt19937 rng(41);
  std::normal_distribution<double> g(0.0, 1.0), noise(0.0, 1e-3);
  const auto rot = rotation_about({0.3, 1, -0.2}, 0.7);
  points a, b;
  Eigen::Matrix3Xd ea(3, 2500), eb(3, 2500);
  for (int i = 0; i < 2500; ++i) {
    a.push_back({g(rng) + 100, g(rng), g(rng) - 50});
    b.push_back(rot * a.back() + vector<3, double>(5, 6, 7) + vector<3, double>(noise(rng), noise(rng), noise(rng)));
    for (int k = 0; k < 3; ++k) {
      ea(k, i) = a.back()[std::size_t(k)];
      eb(k, i) = b.back()[std::size_t(k)];
    }
  }
  ASSERT_TRUE(rigid_transform(r, t, a, b));
  const Eigen::Matrix4d ref = Eigen::umeyama(ea, eb, false);
  EXPECT_TRUE((to_eigen(r) - ref.topLeftCorner<3, 3>()).isZero(1e-9));
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(t[std::size_t(k)], ref(k, 3), 1e-7);
}

TEST(CascadedSum, CarriesAcrossLevelsWithoutLosingValues) {
  cascaded_sum<double> sum(0.0);
  for (int i = 1; i <= 1'234'567; ++i) sum.add(static_cast<double>(i));
  EXPECT_EQ(sum.total(), 1234567.0 * 1234568.0 / 2.0);
}

TEST(ClosestRotation, IsAProperRotation) {
  const auto r = closest_rotation(matrix<3, 3, double>(1, 0, 0, 0, 1, 0, 0, 0, -1));
  EXPECT_NEAR(r.determinant(), 1.0, 1e-12);
  // A perturbed rotation comes back to the rotation.
  const auto rot = rotation_about({1, 1, 0}, 0.4);
  auto noisy = rot;
  noisy(0, 1) += 1e-4;
  noisy(2, 0) -= 1e-4;
  EXPECT_TRUE((to_eigen(closest_rotation(noisy)) - to_eigen(rot)).isZero(2e-4));
  EXPECT_TRUE((to_eigen(closest_rotation(noisy)).transpose() * to_eigen(closest_rotation(noisy))).isIdentity(1e-12));
}

TEST(PrincipalAxes, SortsTheAxesByVariance) {
  const auto line = principal_axes({{-2, 0.1, 0}, {-1, -0.1, 0}, {0, 0, 0.05}, {1, 0.1, 0}, {2, -0.1, 0}});
  EXPECT_TRUE(line.axes.valid);
  EXPECT_NEAR(std::fabs(line.axes.u(0, 0)), 1.0, 1e-3);
  EXPECT_GE(line.axes.w[0], line.axes.w[1]);
  EXPECT_GE(line.axes.w[1], line.axes.w[2]);
  EXPECT_NEAR(line.axes.w[0], 2.5, 1e-2);  // sample variance of -2..2

  const auto one = principal_axes({{4, 5, 6}});
  EXPECT_EQ(one.mean, (vector<3, double>(4, 5, 6)));
  EXPECT_EQ(one.axes.w, (vector<3, double>()));
  EXPECT_EQ(principal_axes({}).mean, (vector<3, double>()));
}

TEST(ZoomFovCurve, FitsTheEndpointsAndSamples) {
  zoom_fov_curve curve;
  curve.fit();
  const vectorn& c = curve.coefficients();
  ASSERT_EQ(c.dimension(), 5u);
  const double c0 = 10 / 1.00001;
  EXPECT_NEAR(c[0], c0, 1e-9);
  EXPECT_NEAR(c[1], (80 - c0) / 1.00001, 1e-9);
  for (std::size_t k = 2; k < 5; ++k) EXPECT_NEAR(c[k], 0.0, 1e-9);
  EXPECT_NEAR(curve.evaluate(0), 10, 1e-3);
  EXPECT_NEAR(curve.evaluate(1), 80, 1e-3);

  // Samples bend the curve through them.
  curve.sample_count = 2;
  curve.samples[0] = {0.25f, 20.0f};
  curve.samples[1] = {0.5f, 50.0f};
  curve.fit();
  EXPECT_NEAR(curve.evaluate(0.25), 20, 1e-2);
  EXPECT_NEAR(curve.evaluate(0.5), 50, 1e-2);

  // A missing parameter leaves the coefficients alone; a fresh curve fits
  // lazily on first evaluation and gives 0 when it cannot.
  const vectorn before = curve.coefficients();
  curve.fov_at_max_zoom.reset();
  curve.fit();
  EXPECT_EQ(curve.coefficients(), before);
  zoom_fov_curve missing;
  missing.sample_count.reset();
  EXPECT_EQ(missing.evaluate(0.5), 0.0);
}

TEST(ZoomFovCurve, SampleVisibilityFollowsTheCount) {
  zoom_fov_curve curve;
  curve.sample_count = 2;
  bool notified = false;
  curve.update_sample_visibility([&](bool shown, const std::array<zoom_fov_curve::sample, 4>& samples) {
    notified = shown;
    EXPECT_TRUE(samples[0].visible);
    EXPECT_TRUE(samples[1].visible);
    EXPECT_FALSE(samples[2].visible);
    EXPECT_FALSE(samples[3].visible);
  });
  EXPECT_TRUE(notified);
}

}  // namespace
}  // namespace ulra::math
