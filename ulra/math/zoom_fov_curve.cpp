#include "ulra/math/zoom_fov_curve.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "ulra/math/matrixn.h"
#include "ulra/math/svd.h"

namespace ulra::math {

void zoom_fov_curve::fit() {
  if (!fov_at_min_zoom || !fov_at_max_zoom || !sample_count) return;
  std::vector<std::pair<double, double>> pairs;
  pairs.emplace_back(0.0, *fov_at_min_zoom);
  pairs.emplace_back(1.0, *fov_at_max_zoom);
  const int count = std::clamp(*sample_count, 0, max_samples);
  for (int k = 0; k < count; ++k) pairs.emplace_back(samples[k].zoom_value, samples[k].field_of_view);

  constexpr std::size_t terms = 5;
  const std::size_t rows = std::max(terms, pairs.size());
  matrixn a(rows, terms, matrixn::zeros);
  vectorn b(rows);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    double power = 1.0;
    for (std::size_t k = 0; k < terms; ++k) {
      a(i, k) = power;
      power *= pairs[i].first;
    }
    b[i] = pairs[i].second;
  }
  // Keeps the system well posed with fewer samples than terms.
  for (std::size_t k = 0; k < terms; ++k) a(k, k) += 1e-5;

  svdn s(a);
  s.decompose();
  s.reorder();
  coefficients_ = s.solve(b, 1e-8);
}

void zoom_fov_curve::update_sample_visibility(const notification& notify) {
  const int count = sample_count.value_or(0);
  for (int k = 0; k < max_samples; ++k) samples[k].visible = count > k;
  if (notify) notify(true, samples);
}

double zoom_fov_curve::evaluate(double x) {
  if (coefficients_.dimension() == 0) fit();
  double y = 0.0;
  double power = 1.0;
  for (std::size_t k = 0; k < coefficients_.dimension(); ++k) {
    y += coefficients_.data()[k] * power;
    power *= x;
  }
  return y;
}

}  // namespace ulra::math
