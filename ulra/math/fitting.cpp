#include "ulra/math/fitting.h"

namespace ulra::math {

namespace {

matrix<3, 3, double> outer(const vector<3, double>& a, const vector<3, double>& b) {
  matrix<3, 3, double> m = matrix<3, 3, double>::zero();
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) m(i, j) = a[i] * b[j];
  return m;
}

}  // namespace

principal_axes_result principal_axes(const std::vector<vector<3, double>>& points) {
  principal_axes_result result;
  const std::size_t n = points.size();
  if (n > 0) {
    for (const auto& p : points) result.mean += p;
    result.mean /= static_cast<double>(n);
  }
  matrix<3, 3, double> c = matrix<3, 3, double>::zero();
  if (n > 1) {
    for (const auto& p : points) c += outer(p - result.mean, p - result.mean);
    c *= 1.0 / static_cast<double>(n - 1);
  }
  result.axes = svd3(c);
  result.axes.decompose();
  result.axes.reorder();
  return result;
}

matrix<3, 3, double> closest_rotation(const matrix<3, 3, double>& m) {
  svd3 s(m);
  s.decompose();
  s.reorder();
  const matrix<3, 3, double> vt = s.v.transpose();
  matrix<3, 3, double> r = s.u * vt;
  if (r.determinant() < 0.0) {
    matrix<3, 3, double> d;
    d(2, 2) = -1.0;
    r = s.u * d * vt;
  }
  return r;
}

bool rigid_transform(matrix<3, 3, double>& r, vector<3, double>& t, const std::vector<vector<3, double>>& source,
                     const std::vector<vector<3, double>>& target) {
  const std::size_t n = source.size();
  if (n == 0 || n != target.size()) return false;

  cascaded_sum<vector<3, double>> sum_a{vector<3, double>()};
  cascaded_sum<vector<3, double>> sum_b{vector<3, double>()};
  for (std::size_t i = 0; i < n; ++i) {
    sum_a.add(source[i]);
    sum_b.add(target[i]);
  }
  const vector<3, double> ca = sum_a.total() / static_cast<double>(n);
  const vector<3, double> cb = sum_b.total() / static_cast<double>(n);

  cascaded_sum<matrix<3, 3, double>> sum_h{matrix<3, 3, double>::zero()};
  for (std::size_t i = 0; i < n; ++i) sum_h.add(outer(source[i] - ca, target[i] - cb));
  if (n == 2) {
    // Two points leave the rotation about their line free; the normal of
    // the two segments pins it.
    const vector<3, double> m = cross(source[1] - source[0], target[1] - target[0]);
    sum_h.add(outer(m, m));
  }
  matrix<3, 3, double> h = sum_h.total();
  if (h.determinant() < 1e-12 && n >= 3) {
    // Coplanar or collinear sets: add the plane normals of the first three
    // points to restore full rank.
    const vector<3, double> g = cross(source[2] - source[0], source[1] - source[0]);
    const vector<3, double> k = cross(target[2] - target[0], target[1] - target[0]);
    h += outer(g, k);
  }
  r = closest_rotation(h).transpose();
  t = cb - r * ca;
  return true;
}

}  // namespace ulra::math
