#pragma once
// Delaunay triangulation of 2-D points (incremental Bowyer-Watson with a
// super-triangle, points inserted in x order). Degenerate input (collinear
// points, duplicates) gives fewer or no triangles, never an error.

#include <vector>

#include "ulra/math/vector.h"

namespace ulra::math::geom {

// Working point: position and the index of the input point it came from.
struct xyz_point {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;  // input index
};

// Indices into the working point array.
struct itriangle {
  int p1 = 0;
  int p2 = 0;
  int p3 = 0;
};

// Whether (xp, yp) lies in the circumcircle of (x1, y1), (x2, y2), (x3, y3);
// writes its centre and radius. When the three y agree within 1e-6 the
// answer is false and the outputs are left as they were.
bool circumcircle(double xp, double yp, double x1, double y1, double x2, double y2, double x3, double y3, double& xc,
                  double& yc, double& r);

// Core algorithm on points[0..nv), sorted by x, with three free entries
// after them for the super-triangle. `triangles` holds 3*nv slots; ntri
// receives the count of triangles written.
void triangulate(int nv, xyz_point* points, itriangle* triangles, int& ntri);

// Triangles of `points` as index triples into it, in no particular order and
// orientation. False, with an empty output, for fewer than three points.
bool delaunay_triangulation(const std::vector<vector<2, double>>& points, std::vector<vector<3, int>>& triangles);

}  // namespace ulra::math::geom
