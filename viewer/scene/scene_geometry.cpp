/*
 * Supplies the vector and quaternion arithmetic that turns a mouse drag into a rotation. Two
 * pixels go through Trackball_Point, Drag_Rotation makes a quaternion of the pair, and
 * Quaternion_Product can combine it with an earlier orientation. Rotate_Vector_Quaternion and
 * Quaternion_To_Matrix then apply the result; both expect unit length, which Normalised_Quaternion
 * restores after rounding has built up.
 */
#include "viewer/scene/scene_geometry.h"

#include <algorithm>
#include <cmath>

namespace zenthrop::viewer {

namespace {
constexpr double kDegrees = 57.29578;  // the viewer's factor for vector angles
constexpr double kExactDegrees = 57.29577951308232;
constexpr double kRadians = 0.017453292519943295;
}  // namespace

Vec3 Unit_Vector(const Vec3& v) noexcept {
  const double r = Vector_Length(v);
  // Written as a negated test so that a NaN length also gives the zero vector.
  if (!(r > 1e-30)) return {0.0, 0.0, 0.0};
  return {v[0] / r, v[1] / r, v[2] / r};
}

double Vector_Length(const Vec3& v) noexcept { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

double Dot_Product(const Vec3& a, const Vec3& b) noexcept { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vec3 Cross_Product(const Vec3& a, const Vec3& b) noexcept {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec3 Vector_Angles(const Vec3& v) noexcept {
  const double r = Vector_Length(v);
  // The test also covers negative zero, for which atan2(0.0, -0.0) would give pi instead of 0.
  const double azimuth = (v[0] == 0.0 && v[1] == 0.0) ? 0.0 : std::atan2(v[1], v[0]) * kDegrees;
  double elevation = 90.0;
  // Rounding can push the quotient just past 1, where acos gives NaN, hence the clamp.
  if (r > 0.0) elevation = 90.0 - std::acos(std::clamp(v[2] / r, -1.0, 1.0)) * kDegrees;
  return {r, azimuth, elevation};
}

// Order matters: rotating by the product applies q first, then p.
Quaternion Quaternion_Product(const Quaternion& p, const Quaternion& q) noexcept {
  const Vec3 pv{p[1], p[2], p[3]};
  const Vec3 qv{q[1], q[2], q[3]};
  const Vec3 c = Cross_Product(pv, qv);
  return {p[0] * q[0] - Dot_Product(pv, qv), p[0] * qv[0] + q[0] * pv[0] + c[0],
          p[0] * qv[1] + q[0] * pv[1] + c[1], p[0] * qv[2] + q[0] * pv[2] + c[2]};
}

Quaternion Quaternion_From_Axis(double angle, const Vec3& axis) noexcept {
  const double r = Vector_Length(axis);
  if (!(r >= 1e-8)) return kIdentityQuaternion;
  const double h = 0.5 * angle * kRadians;
  // Dividing by r here normalises the axis: 90 degrees about (0, 0, 2) gives s = 0.3536 and z = 2
  // * 0.3536 = 0.7071.
  const double s = std::sin(h) / r;
  return {std::cos(h), axis[0] * s, axis[1] * s, axis[2] * s};
}

Axis_Angle Quaternion_To_Axis(const Quaternion& q) noexcept {
  Axis_Angle out;
  out.angle = 2.0 * std::acos(std::clamp(q[0], -1.0, 1.0)) * kExactDegrees;
  const double s = std::sin(0.5 * out.angle * kRadians);
  out.axis = {q[1], q[2], q[3]};
  if (std::fabs(s) > 1e-10) out.axis = {q[1] / s, q[2] / s, q[3] / s};
  return out;
}

Vec3 Rotate_Vector_Quaternion(const Quaternion& q, const Vec3& v) noexcept {
  // The conjugate is the inverse only at unit length; otherwise the result is scaled by |q|
  // squared.
  const Quaternion conj{q[0], -q[1], -q[2], -q[3]};
  const Quaternion r = Quaternion_Product(Quaternion_Product(q, {0.0, v[0], v[1], v[2]}), conj);
  return {r[1], r[2], r[3]};
}

Matrix4 Quaternion_To_Matrix(const Quaternion& q) noexcept {
  const double s = q[0], x = q[1], y = q[2], z = q[3];
  return {1 - 2 * (y * y + z * z), 2 * (x * y + z * s),     2 * (x * z - y * s),     0,
          2 * (x * y - z * s),     1 - 2 * (x * x + z * z), 2 * (y * z + x * s),     0,
          2 * (x * z + y * s),     2 * (y * z - x * s),     1 - 2 * (x * x + y * y), 0,
          0,                       0,                       0,                       1};
}

Quaternion Normalised_Quaternion(const Quaternion& q) noexcept {
  const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  if (!std::isfinite(n) || n < 1e-12) return kIdentityQuaternion;
  return {q[0] / n, q[1] / n, q[2] / n, q[3] / n};
}

Vec3 Trackball_Point(double x, double y, double w, double h) noexcept {
  double px = x < 0 ? -1.0 : (x > w ? 1.0 : (2.0 * x - w) / w);
  double py = y < 0 ? 1.0 : (y > h ? -1.0 : (h - 2.0 * y) / h);
  // Replaces the result of dividing by a zero width.
  if (!(w > 0)) px = 0.0;
  if (!(h > 0)) py = 0.0;
  const double r = std::sqrt(px * px + py * py);
  // Beyond the unit circle the point is pulled to the rim: the top right corner (1, 1) becomes
  // (0.7071, 0.7071, 0).
  if (r > 1.0) return {px / r, py / r, 0.0};
  return {px, py, std::sqrt(1.0 - r * r)};
}

Quaternion Drag_Rotation(const Vec3& a, const Vec3& b) noexcept {
  const double d = Vector_Length({a[0] - b[0], a[1] - b[1], a[2] - b[2]});
  if (!(d > 1e-8)) return kIdentityQuaternion;
  const Vec3 c = Cross_Product(a, b);
  if (!(Vector_Length(c) > 1e-12)) return kIdentityQuaternion;
  const Vec3 n = Unit_Vector(c);
  // phi is the half angle in radians: a chord of 1 gives 0.9817, a turn of 112.5 degrees.
  const double phi = d * 112.5 * 0.008726646;
  const double s = std::sin(phi);
  return {std::cos(phi), n[0] * s, n[1] * s, n[2] * s};
}

}  // namespace zenthrop::viewer
