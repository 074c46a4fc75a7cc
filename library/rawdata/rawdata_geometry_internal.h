// Double-precision helpers shared by the geometry sources of the numor module.
#ifndef TAVELOX_RAWDATA_RAWDATA_GEOMETRY_INTERNAL_H
#define TAVELOX_RAWDATA_RAWDATA_GEOMETRY_INTERNAL_H

#include <cmath>
#include <numbers>

#include "rawdata/rawdata_geometry.h"

namespace tavelox::rawdata::geom {

using V3 = std::array<double, 3>;
using M3 = std::array<std::array<double, 3>, 3>;

// Angles here are in degrees: the trigonometric wrappers multiply by this factor on the way in,
// and the inverse ones divide by it on the way out.
inline constexpr double kDeg = std::numbers::pi / 180.0;

inline double sind(double a) { return std::sin(a * kDeg); }
inline double cosd(double a) { return std::cos(a * kDeg); }
inline double tand(double a) { return std::tan(a * kDeg); }
// An argument that rounding has pushed just past 1 or -1 gives the end angle, where std::asin
// would return NaN. A NaN argument fails both comparisons and stays NaN.
inline double asind(double x) { return x > 1.0 ? 90.0 : (x < -1.0 ? -90.0 : std::asin(x) / kDeg); }
inline double acosd(double x) { return x > 1.0 ? 0.0 : (x < -1.0 ? 180.0 : std::acos(x) / kDeg); }
inline double atan2d(double y, double x) { return std::atan2(y, x) / kDeg; }

inline V3 to_d(const Vec3<float>& v) { return {v[0], v[1], v[2]}; }
inline Vec3<float> to_f(const V3& v) {
  return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}
inline M3 to_d(const Mat3<float>& m) {
  M3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = m[i][j];
  return r;
}
inline Mat3<float> to_f(const M3& m) {
  Mat3<float> r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = static_cast<float>(m[i][j]);
  return r;
}
inline V3 mul(const M3& m, const V3& v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}
// The product applies b first: mul(mul(a, b), v) equals mul(a, mul(b, v)) up to rounding.
inline M3 mul(const M3& a, const M3& b) {
  M3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  return r;
}
inline M3 transpose(const M3& m) {
  M3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = m[j][i];
  return r;
}
inline double dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline double norm(const V3& a) { return std::sqrt(dot(a, a)); }
inline V3 cross(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// Cofactor expansion down the first column.
inline double det(const M3& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[1][0] * (m[0][1] * m[2][2] - m[0][2] * m[2][1]) +
         m[2][0] * (m[0][1] * m[1][2] - m[0][2] * m[1][1]);
}
// Adjugate over determinant; the zero matrix when singular.
inline M3 inverse(const M3& m) {
  // The threshold below is absolute, so it stops division by a zero or vanishing determinant but
  // does not measure how well conditioned m is.
  const double d = det(m);
  M3 r{};
  if (std::fabs(d) <= 1.0e-300) return r;
  // Each entry is the cofactor of the transposed position, with its sign folded into the order of
  // the two products.
  r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / d;
  r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / d;
  r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / d;
  r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / d;
  r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / d;
  r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / d;
  r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / d;
  r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / d;
  r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / d;
  // No negative zeros in printed inverses.
  for (auto& row : r)
    for (double& x : row) x += 0.0;
  return r;
}
// PHI(a) (also OMEGA(a)), CHI(a), PSI(a).
inline M3 phi_m(double a) {
  // phi_m(90) takes +x to -y, and z is left alone.
  const double c = cosd(a), s = sind(a);
  return {{{c, s, 0.0}, {-s, c, 0.0}, {0.0, 0.0, 1.0}}};
}
inline M3 chi_m(double a) {
  // chi_m(90) takes +z to +x, and y is left alone.
  const double c = cosd(a), s = sind(a);
  return {{{c, 0.0, s}, {0.0, 1.0, 0.0}, {-s, 0.0, c}}};
}
inline M3 psi_m(double a) {
  // psi_m(90) takes +y to +z, and x is left alone.
  const double c = cosd(a), s = sind(a);
  return {{{1.0, 0.0, 0.0}, {0.0, c, -s}, {0.0, s, c}}};
}
// Laboratory scattering vector of a detector at (gamma, nu).
inline V3 q_lab(double lambda, double gamma, double nu) {
  // Outgoing minus incident wave vector, both of length 1/lambda with the incident one along +y,
  // so lambda must not be zero. With lambda 1, gamma 90 and nu 0 it is (1, -1, 0).
  const double cn = cosd(nu);
  return {sind(gamma) * cn / lambda, (cosd(gamma) * cn - 1.0) / lambda, sind(nu) / lambda};
}
inline double red(double d) {
  // The half turn takes the sign of d because trunc rounds toward zero. So 270 gives -90 and -270
  // gives 90, while 180 itself becomes -180 and -180 becomes 180.
  const double sg = d >= 0.0 ? 1.0 : -1.0;
  return d - 360.0 * std::trunc((d + 180.0 * sg) / 360.0);
}
// Zero counts as positive, so the result is never 0.
inline double sgn(double x) { return x < 0.0 ? -1.0 : 1.0; }
// Chi and phi that bring v onto +x of the omega-axis frame.
inline void chi_phi(const V3& v, double& chi, double& phi) {
  // On the z axis phi is undetermined and is fixed at 0. The zero vector also lands here, with chi
  // 90.
  if (v[0] == 0.0 && v[1] == 0.0) {
    phi = 0.0;
    chi = v[2] < 0.0 ? -90.0 : 90.0;
  } else {
    // phi_m(phi) turns the x-y part onto +x, then chi_m(chi) brings the z part down to it. For v =
    // (0, 1, 1) phi is 90 and chi is 45.
    phi = atan2d(v[1], v[0]);
    chi = atan2d(v[2], std::sqrt(v[0] * v[0] + v[1] * v[1]));
  }
}
// Orthonormal triad of p and q (columns p, q, p x q); false when degenerate.
bool triad(const V3& p, const V3& q, M3& t);

}  // namespace tavelox::rawdata::geom

#endif
