#include "ulra/math/kalman_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ulra::math {
namespace {

kalman_filter_3dof make_tracker(double noise, double extrapolation = 0.0, int order = 2) {
  kalman_filter_3dof_parameters p;
  p.measurement_noise_covariance = noise;
  p.extrapolation_time = extrapolation;
  p.process_noise_covariance = 1.0;
  p.max_real_positions_size = 10;
  return kalman_filter_3dof(order, p, {1, 2, 3});
}

TEST(KalmanFilter3dof, ResetState) {
  auto k = make_tracker(0.5);
  EXPECT_EQ(k.get_position(0), (vector<3, double>(1, 2, 3)));
  EXPECT_EQ(k.filter().P, (matrix<9, 9, double>::zero()));
  EXPECT_EQ(k.dt(), 0.016);
  // Order 2: Q = diag(0,0,0,c,c,c,0,0,0), c = (q * velocity factor)^2 + 1e-7 = 1e-7 after reset.
  for (std::size_t i = 0; i < 9; ++i)
    for (std::size_t j = 0; j < 9; ++j) EXPECT_EQ(k.filter().Q(i, j), (i == j && i >= 3 && i < 6) ? 1e-7 : 0.0);
  EXPECT_EQ(k.filter().R(1, 1), 0.25);

  k.set_measurement_noise(-2);
  EXPECT_EQ(k.get_parameters().measurement_noise_covariance, 0.0);
  EXPECT_EQ(k.filter().R, (matrix<3, 3, double>::zero()));
}

TEST(KalmanFilter3dof, NoiseFactorsFromTheHistory) {
  auto k = make_tracker(0.1);
  k.add_measurement({0, 0, 0}, 1000);
  k.estimate_noise_factors();
  EXPECT_EQ(k.velocity_factor(), 1.0);  // one entry
  k.add_measurement({3, 4, 0}, 2000);
  k.estimate_noise_factors();
  EXPECT_DOUBLE_EQ(k.velocity_factor(), 5.0);
  k.set_process_noise(2.0);
  EXPECT_DOUBLE_EQ(k.filter().Q(4, 4), 100.0 + 1e-7);

  // Order 3: constant velocity gives a zero acceleration factor.
  auto order3 = make_tracker(0.1, 0.0, 3);
  order3.add_measurement({0, 0, 0}, 1000);
  order3.add_measurement({1, 0, 0}, 1500);
  order3.add_measurement({2, 0, 0}, 2000);
  order3.estimate_noise_factors();
  EXPECT_DOUBLE_EQ(order3.velocity_factor(), 2.0);
  EXPECT_DOUBLE_EQ(order3.acceleration_factor(), 0.0);
  EXPECT_TRUE(std::isfinite(order3.filter().Q(7, 7)));

  // Accelerations divide by the mean of the two velocity intervals and are
  // averaged over the velocity pairs; one velocity alone gives the factor 1.
  auto accelerating = make_tracker(0.1, 0.0, 3);
  accelerating.add_measurement({0, 0, 0}, 1000);
  accelerating.add_measurement({1, 0, 0}, 1500);  // 2/s over 500 ms
  accelerating.estimate_noise_factors();
  EXPECT_EQ(accelerating.acceleration_factor(), 1.0);
  accelerating.add_measurement({4, 0, 0}, 2500);  // 3/s over 1000 ms
  accelerating.estimate_noise_factors();
  EXPECT_DOUBLE_EQ(accelerating.acceleration_factor(), 1.0 / 0.75);
  accelerating.add_measurement({8, 0, 0}, 3500);  // 4/s over 1000 ms
  accelerating.estimate_noise_factors();
  EXPECT_DOUBLE_EQ(accelerating.acceleration_factor(), (1.0 / 0.75 + 1.0) / 2.0);
}

TEST(KalmanFilter, CorrectWithSingularInnovationLeavesTheState) {
  kalman_filter f;
  f.R = matrix<3, 3, double>::zero();
  f.P = matrix<9, 9, double>::zero();
  f.x[0] = 4;
  f.correct({10, 10, 10});
  EXPECT_EQ(f.x[0], 4.0);
  EXPECT_EQ(f.x[1], 0.0);
}

TEST(KalmanFilter3dof, TracksAndExtrapolatesConstantVelocity) {
  auto k = make_tracker(0.01, 0.1);
  // 60 frames of motion at (1, -2, 0.5) units per second.
  vector<3, double> truth;
  for (std::int64_t frame = 1; frame <= 120; ++frame) {
    const std::int64_t t = frame * 16;
    truth = vector<3, double>(1, 2, 3) + vector<3, double>(1, -2, 0.5) * (static_cast<double>(t) * 0.001);
    k.predict_to(t);
    k.add_measurement(truth, t);
  }
  const auto v = k.get_velocity();
  EXPECT_NEAR(v[0], 1.0, 0.05);
  EXPECT_NEAR(v[1], -2.0, 0.05);
  const auto ahead = k.get_position(-1);  // the 0.1 s extrapolation time
  EXPECT_NEAR(ahead[0], truth[0] + 0.1, 0.02);
  EXPECT_NEAR(ahead[1], truth[1] - 0.2, 0.02);
  EXPECT_EQ(k.history().size(), 10u);

  // A lost (NaN) measurement is dropped and the state stays finite.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  k.predict_to(121 * 16);
  k.add_measurement({nan, 0, 0}, 121 * 16);
  EXPECT_TRUE(std::isfinite(k.get_position(0)[0]));
  EXPECT_EQ(k.history().size(), 10u);
}

TEST(KalmanFilter3dof, InactiveTrackerPassesMeasurementsThrough) {
  auto k = make_tracker(0.0, 0.0);
  ASSERT_FALSE(k.is_active());
  k.predict_to(100);
  k.add_measurement({5, 6, 7}, 100);
  k.predict_to(200);
  k.add_measurement({6, 6, 7}, 200);
  EXPECT_EQ(k.get_position(-1), (vector<3, double>(6, 6, 7)));
  EXPECT_DOUBLE_EQ(k.get_velocity()[0], 10.0);  // (6 - 5) / 0.1 s
  k.add_measurement({9, 9, 9}, 200);            // same time stamp: ignored
  EXPECT_EQ(k.get_position(-1), (vector<3, double>(6, 6, 7)));
}

TEST(KalmanFilter3dof, SetParametersAppliesOnlyChanges) {
  auto k = make_tracker(0.5);
  k.add_measurement({0, 0, 0}, 1000);
  k.add_measurement({3, 4, 0}, 2000);
  k.estimate_noise_factors();  // Q now reflects velocity factor 5
  const auto q_before = k.filter().Q;
  kalman_filter_3dof_parameters p = k.get_parameters();
  p.measurement_noise_covariance = 2.0;
  p.max_real_positions_size = 1;
  k.set_parameters(p);
  EXPECT_EQ(k.filter().R(0, 0), 4.0);
  EXPECT_EQ(k.filter().Q, q_before);  // unchanged process noise: Q kept
  EXPECT_EQ(k.get_parameters().max_real_positions_size, 2);
}

}  // namespace
}  // namespace ulra::math
