// Vector and moment helpers of the structure writers: a polar vector in an
// oblique frame, a spherical moment turned into crystal components, a
// symmetry operator applied to a point, and a point taken relative to an
// origin in a transposed frame. Single precision, angles in degrees (the
// degree cosine and sine of the maths module); matrices are nine reals stored
// column by column, element (i, j) at index i + 3 j (0-based). No error state:
// callers pass cell angles strictly between 0 and 180 degrees.
#ifndef REFINE_VIEWER_VIEWER_VECTORS_H
#define REFINE_VIEWER_VIEWER_VECTORS_H

#include <array>

namespace refine::viewer {

using Vector3 = std::array<float, 3>;
using Matrix3 = std::array<float, 9>;  // column-major: (i, j) at i + 3 j

// Components of a vector of length m, polar angle theta from the third axis
// and azimuth phi from the first, in a frame whose first two axes make the
// angle gamma (third axis perpendicular to both):
// out = m (sin t (cos p - sin p cot g), sin t sin p / sin g, cos t).
void Polar_To_Cell_Components(float m, float phi, float theta, float gamma, Vector3& out) noexcept;

// v = m (sin t cos p, sin t sin p, cos t); out_i = s_i sum_j A(i, j) v_j.
void Spherical_To_Crystal_Moment(float m, float phi, float theta, const Matrix3& A, const Vector3& s,
                                 Vector3& out) noexcept;

// out_i = sum_j R(i, j) x_j + n t_i. x and t are read whole before out is
// written, so out may be x itself.
void Apply_Rotation_Translation(const Matrix3& R, const Vector3& x, Vector3& out, const Vector3& t, int n) noexcept;

// x <- A^T (x - o): component i is column i of A times x - o.
void Transform_Relative_Point(const Matrix3& A, const Vector3& o, Vector3& x) noexcept;

// A matrix given by rows (m[i][j] = element (i, j)) in the stored order.
Matrix3 Column_Major(const std::array<std::array<float, 3>, 3>& m) noexcept;

}  // namespace refine::viewer

#endif
