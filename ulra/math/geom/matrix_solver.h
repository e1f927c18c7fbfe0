#pragma once
// Fits of transforms to point correspondences.

#include <vector>

#include "ulra/math/matrix.h"
#include "ulra/math/vector.h"

namespace ulra::math::geom {

// Least-squares affine map with destination_i ~ result * (source_i, 1).
// Needs at least four pairs (and non-coplanar sources for a unique answer);
// returns false, leaving result untouched, for mismatched or too short
// lists.
bool fit_affine_transform(matrix<3, 4, double>& result, const std::vector<vector<3, double>>& source,
                          const std::vector<vector<3, double>>& destination);

}  // namespace ulra::math::geom
