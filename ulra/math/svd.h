#pragma once
// Singular value decomposition A = u * diag(w) * v^T by Householder
// bidiagonalisation and implicit-shift QR (Golub-Reinsch), in a fixed 3x3
// form that allocates nothing and a dynamically sized form.
//
// Use: put the input in u (w zero, v identity, valid false), `decompose`,
// usually `reorder`, then read u, w, v or `solve`. A value that does not
// converge in 30 sweeps leaves valid false and u, w, v partly transformed;
// input with a NaN or infinite element leaves valid false and u, w, v as
// they were.

#include "ulra/math/matrix.h"
#include "ulra/math/matrixn.h"
#include "ulra/math/vector.h"
#include "ulra/math/vectorn.h"

namespace ulra::math {

struct svd3 {
  svd3() = default;
  explicit svd3(const matrix<3, 3, double>& a) : u(a) {}

  // Sets valid when every singular value has converged.
  void decompose();
  // Sorts w into decreasing order (equal values keep their order), moving
  // the columns of u and v along, then negates each column pair of u and v
  // whose entries are mostly negative.
  void reorder();

  bool valid = false;
  matrix<3, 3, double> u;  // input before decompose, left singular vectors (columns) after
  vector<3, double> w;     // singular values
  matrix<3, 3, double> v;  // right singular vectors as columns
};

struct svdn {
  svdn() = default;
  // u = a (m x n), w = n zeros, v = n x n identity.
  explicit svdn(const matrixn& a) : u(a), w(a.get_col_size()), v(a.get_col_size(), a.get_col_size()) {}

  // As svd3::decompose. Reports and leaves valid false when w or v do not
  // match u's column count.
  void decompose();
  void reorder();

  // x = v * diag(1/w_i, or 0 where w_i is not above threshold) * (u^T b):
  // the minimum-norm least-squares solution with the small singular values
  // dropped. b has u's row count.
  vectorn solve(const vectorn& b, double threshold) const;

  bool valid = false;
  matrixn u;
  vectorn w;
  matrixn v;
};

}  // namespace ulra::math
