#pragma once
// Linear Kalman filter over a 9-element state (position, velocity and
// acceleration in three axes) with a 3-element position measurement, and the
// per-object tracker built on it. Everything works on fixed-size values on
// the stack; trackers run once per frame for every tracked object.

#include <cstdint>
#include <deque>
#include <utility>

#include "ulra/math/matrix.h"
#include "ulra/math/vector.h"

namespace ulra::math {

class kalman_filter {
 public:
  // x = F x; P = F P F^T + Q.
  void predict(const matrix<9, 9, double>& f);
  // Standard update with the measured position z. The innovation covariance
  // is inverted through its SVD with singular values not above 1e-12
  // dropped, so a singular one (R = 0 and P = 0) leaves the state unchanged.
  void correct(const vector<3, double>& z);

  // Defaults as constructed: H = [I3 0 0], Q = R = P = identity, x = 0.
  matrix<3, 9, double> H;
  matrix<9, 9, double> Q;
  matrix<3, 3, double> R;
  vector<9, double> x;
  matrix<9, 9, double> P;
  matrix<9, 3, double> Ht;  // H transposed, kept beside it
};

// The tracker's tunables, as the tracking system stores them in its
// <kalman_filter_3dof_parameters> element; defaults of a new filter group.
struct kalman_filter_3dof_parameters {
  double extrapolation_time = 0.0;            // seconds, default look-ahead
  double measurement_noise_covariance = 0.0;  // standard deviation of a measurement
  double process_noise_covariance = 1.0;      // scale of the adaptive process noise
  double longevity = 100.0;                   // milliseconds; carried, not used by the filter
  std::int32_t max_real_positions_size = 10;  // history length limit
};

// Smooths and extrapolates one tracked position from time-stamped
// measurements. Per frame the owner calls predict_to(t), add_measurement(p, t)
// with the same time stamp (milliseconds), then get_position(-1).
//
// The tracker is active when the measurement noise or the extrapolation time
// is above 0; an inactive tracker passes measurements through unfiltered.
class kalman_filter_3dof {
 public:
  struct history_entry {
    std::int64_t time_ms;
    vector<3, double> position;
  };

  // order: 1 position only, 2 with velocity (every owner), 3 with
  // acceleration.
  kalman_filter_3dof(int order, const kalman_filter_3dof_parameters& parameters,
                     const vector<3, double>& initial_position);

  // Restarts the filter at `position` with zero motion and zero covariance.
  // History, order and limits are kept.
  void reset(const vector<3, double>& position, double measurement_noise, double process_noise,
             double extrapolation_time);

  // Stores max(sigma, 0) and sets R = sigma^2 I.
  void set_measurement_noise(double sigma);
  // Stores q and rebuilds the diagonal Q from q and the motion factors.
  void set_process_noise(double q);
  // Re-derives the velocity and acceleration factors from the history, then
  // rebuilds Q. Nothing happens while the history is empty.
  void estimate_noise_factors();

  // Applies only the values that differ from the current ones; a history
  // limit below 3 is stored as 2.
  void set_parameters(const kalman_filter_3dof_parameters& parameters);
  kalman_filter_3dof_parameters get_parameters() const;

  void predict_to(std::int64_t time_ms);
  // A position with a non-finite coordinate is ignored.
  void add_measurement(const vector<3, double>& position, std::int64_t time_ms);
  // Filtered position extrapolated by `look_ahead` seconds; a negative value
  // means the extrapolation time. The last measurement when the tracker is
  // inactive and no look-ahead applies.
  vector<3, double> get_position(double look_ahead) const;
  vector<3, double> get_velocity() const;

  bool is_active() const { return measurement_noise_ > 0.0 || extrapolation_time_ > 0.0; }

  int order() const { return order_; }
  void set_order(int order) { order_ = order; }
  const std::deque<history_entry>& history() const { return history_; }
  double dt() const { return dt_; }
  double velocity_factor() const { return velocity_factor_; }
  double acceleration_factor() const { return acceleration_factor_; }
  const kalman_filter& filter() const { return filter_; }

 private:
  int order_;
  vector<3, double> last_measurement_;
  std::deque<history_entry> history_;
  double extrapolation_time_ = 0.0;
  double measurement_noise_ = 0.0;
  double process_noise_ = 0.0;
  double longevity_ = 0.0;
  std::int32_t max_positions_ = 0;
  std::int64_t last_prediction_time_ = 0;
  std::int64_t last_measurement_time_ = 0;
  double dt_ = 0.016;
  double velocity_factor_ = 0.0;
  double acceleration_factor_ = 0.0;
  kalman_filter filter_;
};

}  // namespace ulra::math
