#include "ulra/math/geom/matrix_solver.h"

#include "ulra/assert.h"
#include "ulra/math/matrixn.h"

namespace ulra::math::geom {

bool fit_affine_transform(matrix<3, 4, double>& result, const std::vector<vector<3, double>>& source,
                          const std::vector<vector<3, double>>& destination) {
  if (!ULRA_ASSERT(source.size() == destination.size())) return false;
  if (!ULRA_ASSERT(source.size() >= 4)) return false;

  // Three equations per pair; unknowns are the twelve entries row-major.
  const std::size_t n = source.size();
  matrixn a(3 * n, 12, matrixn::zeros);
  vectorn b(3 * n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t r = 0; r < 3; ++r) {
      double* row = a.data() + (3 * i + r) * 12 + 4 * r;
      row[0] = source[i].x();
      row[1] = source[i].y();
      row[2] = source[i].z();
      row[3] = 1.0;
      b.data()[3 * i + r] = destination[i][r];
    }
  }
  const vectorn x = a.least_squares(b);
  for (std::size_t k = 0; k < 12; ++k) result(k / 4, k % 4) = x.data()[k];
  return true;
}

}  // namespace ulra::math::geom
