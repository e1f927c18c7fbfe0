#include "ulra/math/kalman_filter.h"

#include <algorithm>
#include <cmath>

#include "ulra/math/svd.h"

namespace ulra::math {

namespace {

vector<3, double> abs3(const vector<3, double>& v) {
  return {std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2])};
}

}  // namespace

void kalman_filter::predict(const matrix<9, 9, double>& f) {
  x = f * x;
  P = f * P * f.transpose() + Q;
}

void kalman_filter::correct(const vector<3, double>& z) {
  const vector<3, double> y = z - H * x;
  const matrix<9, 3, double> pht = P * Ht;
  const matrix<3, 3, double> s = H * pht + R;

  svd3 d(s);
  d.decompose();
  d.reorder();
  matrix<3, 3, double> w_inv = matrix<3, 3, double>::zero();
  for (std::size_t i = 0; i < 3; ++i) w_inv(i, i) = d.w[i] > 1e-12 ? 1.0 / d.w[i] : 0.0;
  const matrix<3, 3, double> s_inv = d.v * w_inv * d.u.transpose();

  const matrix<9, 3, double> k = pht * s_inv;
  x += k * y;
  P -= (k * H) * P;
}

kalman_filter_3dof::kalman_filter_3dof(int order, const kalman_filter_3dof_parameters& parameters,
                                       const vector<3, double>& initial_position)
    : order_(order),
      extrapolation_time_(parameters.extrapolation_time),
      measurement_noise_(parameters.measurement_noise_covariance),
      process_noise_(parameters.process_noise_covariance),
      longevity_(parameters.longevity),
      max_positions_(parameters.max_real_positions_size) {
  reset(initial_position, parameters.measurement_noise_covariance, parameters.process_noise_covariance,
        parameters.extrapolation_time);
}

void kalman_filter_3dof::reset(const vector<3, double>& position, double measurement_noise, double process_noise,
                               double extrapolation_time) {
  dt_ = 0.016;
  velocity_factor_ = 0.0;
  acceleration_factor_ = 0.0;
  last_prediction_time_ = 0;
  last_measurement_time_ = 0;
  filter_.x = vector<9, double>();
  for (std::size_t i = 0; i < 3; ++i) filter_.x[i] = position[i];
  filter_.P = matrix<9, 9, double>::zero();
  set_measurement_noise(measurement_noise);
  set_process_noise(process_noise);
  extrapolation_time_ = extrapolation_time;
}

void kalman_filter_3dof::set_measurement_noise(double sigma) {
  // Also maps NaN to 0: a NaN noise would poison every later state.
  measurement_noise_ = sigma > 0.0 ? sigma : 0.0;
  filter_.R = matrix<3, 3, double>() * (measurement_noise_ * measurement_noise_);
}

void kalman_filter_3dof::set_process_noise(double q) {
  process_noise_ = q;
  filter_.Q = matrix<9, 9, double>::zero();
  for (int level = 1; level < 3; ++level) {
    if (level >= order_) continue;
    const double factor = level == 1 ? velocity_factor_ : acceleration_factor_;
    const double c = (q * factor) * (q * factor) + 1e-7;
    for (std::size_t axis = 0; axis < 3; ++axis) {
      const std::size_t i = static_cast<std::size_t>(level) * 3 + axis;
      filter_.Q(i, i) = c;
    }
  }
}

void kalman_filter_3dof::estimate_noise_factors() {
  if (history_.empty()) return;
  const std::size_t k = history_.size();
  if (order_ >= 2) {
    // Accelerations come from consecutive velocity pairs, so only the
    // previous velocity and its interval are kept: nothing is allocated on
    // this per-frame path.
    vector<3, double> sum;
    vector<3, double> acc_sum;
    vector<3, double> previous_velocity;
    std::int64_t previous_interval_ms = 0;
    for (std::size_t i = 1; i < k; ++i) {
      const auto& older = history_[i - 1];
      const auto& newer = history_[i];
      const std::int64_t interval_ms = newer.time_ms - older.time_ms;
      const double dt = static_cast<double>(interval_ms) * 0.001;
      // Coincident time stamps give zero motion, never a division by zero.
      const vector<3, double> v = dt != 0.0 ? (newer.position - older.position) / dt : vector<3, double>();
      sum += abs3(v);
      if (order_ > 2 && i > 1) {
        const double interval = (static_cast<double>(previous_interval_ms + interval_ms) / 2.0) * 0.001;
        if (interval != 0.0) acc_sum += abs3((v - previous_velocity) / interval);
      }
      previous_velocity = v;
      previous_interval_ms = interval_ms;
    }
    velocity_factor_ = k >= 2 ? sum.length() / static_cast<double>(k - 1) : 1.0;
    // One velocity per consecutive pair of measurements.
    if (order_ > 2 && k >= 2) acceleration_factor_ = k >= 3 ? acc_sum.length() / static_cast<double>(k - 2) : 1.0;
  }
  set_process_noise(process_noise_);
}

void kalman_filter_3dof::set_parameters(const kalman_filter_3dof_parameters& p) {
  if (p.extrapolation_time != extrapolation_time_) extrapolation_time_ = p.extrapolation_time;
  if (p.measurement_noise_covariance != measurement_noise_) set_measurement_noise(p.measurement_noise_covariance);
  if (p.process_noise_covariance != process_noise_) set_process_noise(p.process_noise_covariance);
  if (p.longevity != longevity_) longevity_ = p.longevity;
  if (p.max_real_positions_size != max_positions_)
    max_positions_ = p.max_real_positions_size < 3 ? 2 : p.max_real_positions_size;
}

kalman_filter_3dof_parameters kalman_filter_3dof::get_parameters() const {
  return {extrapolation_time_, measurement_noise_, process_noise_, longevity_, max_positions_};
}

void kalman_filter_3dof::predict_to(std::int64_t time_ms) {
  if (time_ms == last_prediction_time_) return;
  const double dt = last_prediction_time_ > 0 ? static_cast<double>(time_ms - last_prediction_time_) * 0.001 : dt_;
  dt_ = dt;
  last_prediction_time_ = time_ms;
  if (!is_active()) return;

  matrix<9, 9, double> f;
  for (std::size_t i = 0; i < 3; ++i) {
    if (order_ > 1) f(i, 3 + i) = dt;
    if (order_ > 2) {
      f(3 + i, 6 + i) = dt;
      f(i, 6 + i) = dt * dt / 2.0;
    }
  }
  estimate_noise_factors();
  filter_.predict(f);
}

void kalman_filter_3dof::add_measurement(const vector<3, double>& position, std::int64_t time_ms) {
  if (time_ms == last_measurement_time_) return;
  // A lost marker can arrive as NaN; once in the state or the history it
  // would poison every later estimate, so it is dropped like a missed frame.
  for (std::size_t i = 0; i < 3; ++i)
    if (!std::isfinite(position[i])) return;
  last_measurement_time_ = time_ms;
  last_measurement_ = position;
  history_.push_back({time_ms, position});
  while (!history_.empty() && static_cast<std::int64_t>(history_.size()) > max_positions_) history_.pop_front();
  if (is_active()) filter_.correct(position);
}

vector<3, double> kalman_filter_3dof::get_position(double look_ahead) const {
  const double s = look_ahead < 0.0 ? extrapolation_time_ : look_ahead;
  if (!(measurement_noise_ > 0.0 || s > 0.0)) return last_measurement_;
  const auto& x = filter_.x;
  vector<3, double> p{x[0], x[1], x[2]};
  if (s != 0.0) {
    for (std::size_t i = 0; i < 3; ++i) {
      if (order_ > 1) p[i] += s * x[3 + i];
      if (order_ > 2) p[i] += (s * s / 2.0) * x[6 + i];
    }
  }
  return p;
}

vector<3, double> kalman_filter_3dof::get_velocity() const {
  if (is_active() && order_ != 1) return {filter_.x[3], filter_.x[4], filter_.x[5]};
  if (history_.size() > 1 && dt_ != 0.0) {
    const auto& newest = history_[history_.size() - 1].position;
    const auto& previous = history_[history_.size() - 2].position;
    return (newest - previous) / dt_;
  }
  return {};
}

}  // namespace ulra::math
