#ifndef VIEWER_SCENE_SCENE_GEOMETRY_H
#define VIEWER_SCENE_SCENE_GEOMETRY_H
// Vector functions, quaternions (scalar first) and the virtual trackball of
// the 3-D viewer. All pure functions; nothing here keeps state.

#include <array>

namespace zenthrop::viewer {

using Vec3 = std::array<double, 3>;
using Quaternion = std::array<double, 4>;  // (s, x, y, z)
using Matrix4 = std::array<double, 16>;    // column-major, as OpenGL

// v / |v|; the zero vector (length below 1e-30) gives the zero vector.
Vec3 Unit_Vector(const Vec3& v) noexcept;
double Vector_Length(const Vec3& v) noexcept;
double Dot_Product(const Vec3& a, const Vec3& b) noexcept;
Vec3 Cross_Product(const Vec3& a, const Vec3& b) noexcept;
// (r, azimuth, elevation) in degrees; azimuth 0 when x = y = 0, elevation 90
// when r = 0.
Vec3 Vector_Angles(const Vec3& v) noexcept;

inline constexpr Quaternion kIdentityQuaternion{1.0, 0.0, 0.0, 0.0};

// Hamilton product p (x) q.
Quaternion Quaternion_Product(const Quaternion& p, const Quaternion& q) noexcept;
// Angle in degrees; an axis shorter than 1e-8 gives the identity.
Quaternion Quaternion_From_Axis(double angle, const Vec3& axis) noexcept;
struct Axis_Angle {
  double angle = 0.0;  // degrees
  Vec3 axis{};
};
// angle = 2 acos(s) (s clamped into [-1, 1]); axis = v / sin(angle/2), or v
// itself when |sin(angle/2)| <= 1e-10.
Axis_Angle Quaternion_To_Axis(const Quaternion& q) noexcept;
// The vector part of q (x) (0, v) (x) q*.
Vec3 Rotate_Vector_Quaternion(const Quaternion& q, const Vec3& v) noexcept;
Matrix4 Quaternion_To_Matrix(const Quaternion& q) noexcept;
// q / |q|; a quaternion that is not finite or has length below 1e-12 gives the
// identity, so an orientation built from it never holds a NaN.
Quaternion Normalised_Quaternion(const Quaternion& q) noexcept;

// Trackball point of a pixel (y downwards) in an area of w x h pixels.
Vec3 Trackball_Point(double x, double y, double w, double h) noexcept;
// Rotation between two trackball points: 112.5 degrees per unit of chord
// length about a x b. Equal points and points whose cross product vanishes
// (opposite points) give the identity.
Quaternion Drag_Rotation(const Vec3& a, const Vec3& b) noexcept;

}  // namespace zenthrop::viewer

#endif
