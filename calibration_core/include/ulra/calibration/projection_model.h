#pragma once
// Camera and projector model: pinhole projection with focal length, aspect
// ratio, skew and principal-point offset, two-coefficient radial distortion
// for a standard or a fisheye lens, and the world-to-camera rigid transform
// (camera point = rotation * X + translation; the camera looks along +z).
//
// Image coordinates put pixel centres at integer + 0.5: project adds 0.5 and
// unproject subtracts it. A plain value; copies freely.
//
// This header holds the geometric core (fields, distortion, projection,
// unprojection, camera position). Decomposition from a projection matrix,
// parameter packing, derivatives and storage belong with the calibration
// core and are added there.

#include <algorithm>
#include <cmath>

#include "ulra/math/matrix.h"
#include "ulra/math/vector.h"

namespace ulra::calibration {

inline constexpr int lens_type_standard = 0;
inline constexpr int lens_type_fisheye = 1;

// Distorted normalised point of p for the lens type: polynomial radial
// model (standard), equidistant-angle model (fisheye), none for any other
// type.
inline math::vector<2, double> distort(const math::vector<2, double>& p, int lens_type,
                                       const math::vector<2, double>& radial_distortion) {
  const double k1 = radial_distortion[0];
  const double k2 = radial_distortion[1];
  const double r2 = p[0] * p[0] + p[1] * p[1];
  if (lens_type == lens_type_standard) return p * (1.0 + k1 * r2 + k2 * r2 * r2);
  if (lens_type == lens_type_fisheye) {
    const double r = std::sqrt(r2);
    const double theta = std::atan(r);
    const double t2 = theta * theta;
    return p * (theta * (1.0 + k1 * t2 + k2 * t2 * t2) / std::max(r, 1e-8));
  }
  return p;
}

class projection_model {
 public:
  // aspect 1, focal length 1, no skew, offset and distortion, standard lens,
  // identity rotation, zero translation.
  projection_model() = default;
  projection_model(double aspect_ratio_, double focal_length_, double skew_,
                   const math::vector<2, double>& center_offset_, const math::vector<2, double>& radial_distortion_,
                   const math::matrix<3, 3, double>& rotation_, const math::vector<3, double>& translation_)
      : aspect_ratio(aspect_ratio_),
        focal_length(focal_length_),
        skew(skew_),
        center_offset(center_offset_),
        radial_distortion(radial_distortion_),
        rotation(rotation_),
        translation(translation_) {}

  // World position of the optical centre: -R^T t (R^T, not R^-1, since R is
  // not kept orthonormal).
  math::vector<3, double> camera_position() const { return -(rotation.transpose() * translation); }

  bool is_in_front(const math::vector<3, double>& x) const { return (rotation * x)[2] + translation[2] > 0.0; }

  // Pixel of world point x. Points on the camera plane (and NaN depths) are
  // moved to depth +-1e-8, so this never divides by zero.
  math::vector<2, double> project(const math::vector<3, double>& x) const {
    const math::vector<3, double> c = rotation * x + translation;
    double z = c[2];
    if (!(z < -1e-8 || z > 1e-8)) z = z < 0.0 ? -1e-8 : 1e-8;
    const math::vector<2, double> d = distort({c[0] / z, c[1] / z}, lens_type, radial_distortion);
    return {focal_length * d[0] + skew * d[1] + center_offset[0] + 0.5,
            focal_length * aspect_ratio * d[1] + center_offset[1] + 0.5};
  }

  // World point on the ray of `pixel` whose camera depth is `depth`. Inverts
  // the standard-lens polynomial whenever k1 or k2 is non-zero, whatever the
  // lens type (so a fisheye projection does not round-trip).
  math::vector<3, double> unproject(const math::vector<2, double>& pixel, double depth) const {
    double f = focal_length;
    if (std::fabs(f) <= 1e-8) f = f < 0.0 ? -1e-8 : 1e-8;
    double yd = (pixel[1] - 0.5 - center_offset[1]) / (f * aspect_ratio);
    double xd = (pixel[0] - 0.5 - center_offset[0] - yd * skew) / f;
    const double k1 = radial_distortion[0];
    const double k2 = radial_distortion[1];
    const double rd = std::sqrt(xd * xd + yd * yd);
    if ((k1 != 0.0 || k2 != 0.0) && rd > 1e-8) {
      // Newton on r + k1 r^3 + k2 r^5 = rd, five steps from r = rd.
      double r = rd;
      for (int step = 0; step < 5; ++step) {
        const double r2 = r * r;
        const double den = 1.0 + 3.0 * k1 * r2 + 5.0 * k2 * r2 * r2;
        if (std::fabs(den) <= 1e-8) continue;
        r = (2.0 * k1 * r2 * r + 4.0 * k2 * r2 * r2 * r + rd) / den;
      }
      xd *= r / rd;
      yd *= r / rd;
    }
    const math::vector<3, double> c{xd * depth, yd * depth, depth};
    return rotation.transpose() * (c - translation);
  }

  double aspect_ratio = 1.0;
  double focal_length = 1.0;
  double skew = 0.0;
  math::vector<2, double> center_offset;
  math::vector<2, double> radial_distortion;
  int lens_type = lens_type_standard;
  math::matrix<3, 3, double> rotation;
  math::vector<3, double> translation;
};

}  // namespace ulra::calibration
