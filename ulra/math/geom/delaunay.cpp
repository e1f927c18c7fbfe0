#include "ulra/math/geom/delaunay.h"

#include <algorithm>
#include <cmath>

#include "ulra/assert.h"

namespace ulra::math::geom {

namespace {

constexpr double epsilon = 1e-6;

struct iedge {
  int p1 = 0;
  int p2 = 0;
};

}  // namespace

bool circumcircle(double xp, double yp, double x1, double y1, double x2, double y2, double x3, double y3, double& xc,
                  double& yc, double& r) {
  const double dy12 = std::fabs(y1 - y2);
  const double dy23 = std::fabs(y2 - y3);
  if (dy12 < epsilon && dy23 < epsilon) return false;

  if (dy12 < epsilon) {
    const double m2 = -(x3 - x2) / (y3 - y2);
    const double mx2 = (x2 + x3) / 2.0;
    const double my2 = (y2 + y3) / 2.0;
    xc = (x2 + x1) / 2.0;
    yc = m2 * (xc - mx2) + my2;
  } else if (dy23 < epsilon) {
    const double m1 = -(x2 - x1) / (y2 - y1);
    const double mx1 = (x1 + x2) / 2.0;
    const double my1 = (y1 + y2) / 2.0;
    xc = (x3 + x2) / 2.0;
    yc = m1 * (xc - mx1) + my1;
  } else {
    const double m1 = -(x2 - x1) / (y2 - y1);
    const double m2 = -(x3 - x2) / (y3 - y2);
    const double mx1 = (x1 + x2) / 2.0;
    const double mx2 = (x2 + x3) / 2.0;
    const double my1 = (y1 + y2) / 2.0;
    const double my2 = (y2 + y3) / 2.0;
    xc = (m1 * mx1 - m2 * mx2 + my2 - my1) / (m1 - m2);
    yc = m1 * (xc - mx1) + my1;
  }
  double dx = x2 - xc;
  double dy = y2 - yc;
  const double rsqr = dx * dx + dy * dy;
  r = std::sqrt(rsqr);
  dx = xp - xc;
  dy = yp - yc;
  return dx * dx + dy * dy <= rsqr;
}

void triangulate(int nv, xyz_point* points, itriangle* v, int& ntri) {
  ntri = 0;
  if (nv <= 0) return;
  const int vmax = 3 * nv;
  const int trimax = 4 * nv;
  const int capacity = std::min(vmax, trimax);
  std::vector<int> complete(static_cast<std::size_t>(trimax), 0);
  int emax = 200;
  std::vector<iedge> edges(static_cast<std::size_t>(emax));

  double xmin = points[0].x, ymin = points[0].y;
  double xmax = xmin, ymax = ymin;
  for (int i = 1; i < nv; ++i) {
    xmin = std::min(xmin, points[i].x);
    xmax = std::max(xmax, points[i].x);
    ymin = std::min(ymin, points[i].y);
    ymax = std::max(ymax, points[i].y);
  }
  const double dmax = std::max(xmax - xmin, ymax - ymin);
  const double xmid = (xmax + xmin) / 2.0;
  const double ymid = (ymax + ymin) / 2.0;
  points[nv + 0] = {xmid - 20.0 * dmax, ymid - dmax, 0.0};
  points[nv + 1] = {xmid, ymid + 20.0 * dmax, 0.0};
  points[nv + 2] = {xmid + 20.0 * dmax, ymid - dmax, 0.0};
  v[0] = {nv, nv + 1, nv + 2};
  complete[0] = 0;
  ntri = 1;

  // Carried over between triangles: a flat triangle leaves the previous
  // circle in place.
  double xc = 0.0, yc = 0.0, r = 0.0;
  for (int i = 0; i < nv; ++i) {
    const double xp = points[i].x;
    const double yp = points[i].y;
    int nedge = 0;
    for (int j = 0; j < ntri; ++j) {
      if (complete[static_cast<std::size_t>(j)]) continue;
      const xyz_point& a = points[v[j].p1];
      const xyz_point& b = points[v[j].p2];
      const xyz_point& c = points[v[j].p3];
      const bool inside = circumcircle(xp, yp, a.x, a.y, b.x, b.y, c.x, c.y, xc, yc, r);
      // No later point (larger x) can fall in this circle.
      if (xp > xc + r) complete[static_cast<std::size_t>(j)] = 1;
      if (inside) {
        if (nedge + 3 >= emax) {
          emax += 100;
          edges.resize(static_cast<std::size_t>(emax));
        }
        edges[static_cast<std::size_t>(nedge + 0)] = {v[j].p1, v[j].p2};
        edges[static_cast<std::size_t>(nedge + 1)] = {v[j].p2, v[j].p3};
        edges[static_cast<std::size_t>(nedge + 2)] = {v[j].p3, v[j].p1};
        nedge += 3;
        v[j] = v[ntri - 1];
        complete[static_cast<std::size_t>(j)] = complete[static_cast<std::size_t>(ntri - 1)];
        --ntri;
        --j;
      }
    }
    // Edges shared by two removed triangles are interior to the hole.
    for (int j = 0; j < nedge - 1; ++j) {
      for (int k = j + 1; k < nedge; ++k) {
        iedge& e = edges[static_cast<std::size_t>(j)];
        iedge& f = edges[static_cast<std::size_t>(k)];
        if ((e.p1 == f.p2 && e.p2 == f.p1) || (e.p1 == f.p1 && e.p2 == f.p2)) {
          e = {-1, -1};
          f = {-1, -1};
        }
      }
    }
    for (int j = 0; j < nedge; ++j) {
      const iedge& e = edges[static_cast<std::size_t>(j)];
      if (e.p1 < 0 || e.p2 < 0) continue;
      if (ntri >= capacity) continue;  // never past the store
      v[ntri] = {e.p1, e.p2, i};
      complete[static_cast<std::size_t>(ntri)] = 0;
      ++ntri;
    }
  }
  // Drop the triangles that use a super-triangle vertex.
  for (int i = 0; i < ntri; ++i) {
    if (v[i].p1 >= nv || v[i].p2 >= nv || v[i].p3 >= nv) {
      v[i] = v[ntri - 1];
      --ntri;
      --i;
    }
  }
}

bool delaunay_triangulation(const std::vector<vector<2, double>>& points, std::vector<vector<3, int>>& triangles) {
  triangles.clear();
  if (points.size() < 3) return false;
  const int nv = static_cast<int>(points.size());
  std::vector<xyz_point> pxyz(points.size() + 3);
  for (std::size_t i = 0; i < points.size(); ++i) pxyz[i] = {points[i].x(), points[i].y(), static_cast<double>(i)};
  // NaN coordinates (lost blobs) sort last, so the order stays strict-weak and
  // the sort stays defined.
  std::sort(pxyz.begin(), pxyz.begin() + nv, [](const xyz_point& a, const xyz_point& b) {
    const bool na = std::isnan(a.x), nb = std::isnan(b.x);
    return na != nb ? nb : (!na && a.x < b.x);
  });

  std::vector<itriangle> v(static_cast<std::size_t>(3 * nv));
  int ntri = 0;
  triangulate(nv, pxyz.data(), v.data(), ntri);

  triangles.reserve(static_cast<std::size_t>(ntri));
  for (int i = 0; i < ntri; ++i) {
    if (!ULRA_ASSERT(v[i].p1 >= 0 && v[i].p1 < nv + 3 && v[i].p2 >= 0 && v[i].p2 < nv + 3 && v[i].p3 >= 0 &&
                     v[i].p3 < nv + 3))
      continue;
    triangles.push_back({static_cast<int>(pxyz[static_cast<std::size_t>(v[i].p1)].z),
                         static_cast<int>(pxyz[static_cast<std::size_t>(v[i].p2)].z),
                         static_cast<int>(pxyz[static_cast<std::size_t>(v[i].p3)].z)});
  }
  return true;
}

}  // namespace ulra::math::geom
