#include "ulra/calibration/projection_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace ulra::calibration {
namespace {

using math::matrix;
using math::vector;

projection_model hd_camera() {
  projection_model m;
  m.focal_length = 1000;
  m.center_offset = {960, 540};
  return m;
}

TEST(ProjectionModel, PinholeProjectionAndBack) {
  const projection_model m = hd_camera();
  const auto pixel = m.project({0, 0, 1});
  EXPECT_EQ(pixel, (vector<2, double>(960.5, 540.5)));
  EXPECT_EQ(m.unproject(pixel, 2), (vector<3, double>(0, 0, 2)));

  projection_model shifted;
  shifted.translation = {1, 2, 3};
  EXPECT_EQ(shifted.camera_position(), (vector<3, double>(-1, -2, -3)));
}

TEST(ProjectionModel, CameraPlaneAndZeroFocalLengthDoNotDivideByZero) {
  const projection_model m = hd_camera();
  struct {
    double z;
    double depth_used;
  } cases[] = {{0.0, 1e-8}, {-5e-9, -1e-8}, {5e-9, 1e-8}};
  for (const auto& c : cases) {
    const auto p = m.project({0.5, 0, c.z});
    EXPECT_TRUE(std::isfinite(p[0])) << c.z;
    EXPECT_DOUBLE_EQ(p[0], 1000 * 0.5 / c.depth_used + 960.5) << c.z;
  }
  projection_model flat = hd_camera();
  flat.focal_length = 0;
  EXPECT_TRUE(std::isfinite(flat.unproject({961, 541}, 1)[0]));
}

TEST(ProjectionModel, StandardLensRoundTripsThroughTheNewtonInverse) {
  projection_model m = hd_camera();
  m.radial_distortion = {0.1, 0.01};
  m.skew = 3;
  m.aspect_ratio = 1.1;
  std::mt19937 rng(8);
  std::uniform_real_distribution<double> u(-0.7, 0.7);
  for (int i = 0; i < 200; ++i) {
    const vector<3, double> x(u(rng), u(rng), 1.0 + u(rng) + 1.0);
    const auto back = m.unproject(m.project(x), x[2]);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(back[k], x[k], 1e-9);
  }
}

TEST(ProjectionModel, LensTypesAndPose) {
  projection_model fisheye = hd_camera();
  fisheye.lens_type = lens_type_fisheye;
  fisheye.radial_distortion = {0.1, 0.01};
  // On the optical axis the fisheye model leaves the point alone.
  EXPECT_EQ(fisheye.project({0, 0, 4}), (vector<2, double>(960.5, 540.5)));
  // Unprojection inverts the polynomial model even for a fisheye lens, so
  // off-axis points do not round-trip.
  const vector<3, double> x(0.5, 0.2, 1);
  EXPECT_GT(std::fabs(fisheye.unproject(fisheye.project(x), 1)[0] - 0.5), 1e-3);

  projection_model none = hd_camera();
  none.lens_type = 2;
  none.radial_distortion = {0.1, 0.01};
  EXPECT_DOUBLE_EQ(none.project({0.5, 0, 1})[0], 1460.5);  // no distortion applied

  // A posed camera: the world point in front of it maps back at its depth.
  projection_model posed = hd_camera();
  posed.rotation = matrix<3, 3, double>(0, -1, 0, 1, 0, 0, 0, 0, 1);
  posed.translation = {0.5, -1, 4};
  const vector<3, double> w(1, 2, 3);
  const double depth = (posed.rotation * w + posed.translation)[2];
  const auto back = posed.unproject(posed.project(w), depth);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(back[k], w[k], 1e-12);
  EXPECT_TRUE(posed.is_in_front(w));
}

}  // namespace
}  // namespace ulra::calibration
