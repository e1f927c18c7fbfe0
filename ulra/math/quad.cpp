#include "ulra/math/quad.h"

#include <algorithm>

#include "ulra/assert.h"

namespace ulra::math {

namespace {

// The report names the condition as the quad's users know it.
bool check_index(int indice, const std::vector<vector<2, double>>& vertices_) {
  // clang-format off
  return ULRA_ASSERT(indice >= 0 && indice < static_cast< int >( vertices_.size() ));
  // clang-format on
}

}  // namespace

vector<2, double> quad::get_vertex(int indice) const {
  if (!check_index(indice, vertices_)) return {};
  return vertices_[static_cast<std::size_t>(indice)];
}

void quad::set_vertex(int indice, const vector<2, double>& corner) {
  if (!check_index(indice, vertices_)) return;
  vertices_[static_cast<std::size_t>(indice)] = corner;
}

vector<2, double> quad::get_size() const {
  const vector<2, double> c0 = get_vertex(0);
  return {get_vertex(3).x() - c0.x(), get_vertex(1).y() - c0.y()};
}

vector<2, double> quad::get_center() const {
  if (vertices_.empty()) return {};
  vector<2, double> lo = vertices_[0];
  vector<2, double> hi = vertices_[0];
  for (const auto& c : vertices_) {
    for (std::size_t a = 0; a < 2; ++a) {
      lo[a] = std::min(lo[a], c[a]);
      hi[a] = std::max(hi[a], c[a]);
    }
  }
  return (lo + hi) / 2.0;
}

}  // namespace ulra::math
