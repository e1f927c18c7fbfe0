#pragma once
// Quadrilateral of four 2-D corners (texture and mapping rectangles, LED
// processor quads, editor views). Corner 0 is the origin corner, corner 1
// lies along the second axis from it and corner 3 along the first axis.

#include <utility>
#include <vector>

#include "ulra/math/vector.h"

namespace ulra::math {

class quad {
 public:
  // The unit square: (0, 0), (0, 1), (1, 1), (1, 0).
  quad() : vertices_{{0.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}, {1.0, 0.0}} {}
  quad(const vector<2, double>& c0, const vector<2, double>& c1, const vector<2, double>& c2,
       const vector<2, double>& c3)
      : vertices_{c0, c1, c2, c3} {}
  explicit quad(std::vector<vector<2, double>> corners) : vertices_(std::move(corners)) {}

  // A corner index outside the list is reported; get_vertex then gives
  // (0, 0) and set_vertex writes nothing.
  vector<2, double> get_vertex(int indice) const;
  void set_vertex(int indice, const vector<2, double>& corner);

  const std::vector<vector<2, double>>& get_vertices() const { return vertices_; }

  // (corner 3 x - corner 0 x, corner 1 y - corner 0 y). A quad with fewer
  // than four corners reports the missing corner and counts it as (0, 0).
  vector<2, double> get_size() const;

  // Centre of the axis-aligned bounding box of all corners; (0, 0) for an
  // empty quad.
  vector<2, double> get_center() const;

  friend bool operator==(const quad&, const quad&) = default;

 private:
  std::vector<vector<2, double>> vertices_;
};

}  // namespace ulra::math
