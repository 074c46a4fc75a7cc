// Vector and moment helpers of the structure writers (degrees, single
// precision, column-major matrices).
#include "refine/viewer/viewer_vectors.h"

#include "foundations/maths_state.h"

namespace refine::viewer {

namespace {
using tavelox::maths::Cos_Deg_sp;
using tavelox::maths::Sin_Deg_sp;
// These helpers hold no state between calls: angles come in degrees, results go out through a
// reference argument, and only Column_Major returns its result. Column_Major turns a table written
// by rows into the stored order, and the matrix helpers read that order back through this
// accessor.
inline float at(const Matrix3& a, int i, int j) noexcept { return a[static_cast<std::size_t>(i + 3 * j)]; }
}  // namespace

void Polar_To_Cell_Components(float m, float phi, float theta, float gamma, Vector3& out) noexcept {
  const float st = Sin_Deg_sp(theta), ct = Cos_Deg_sp(theta);
  const float sp = Sin_Deg_sp(phi), cp = Cos_Deg_sp(phi);
  const float sg = Sin_Deg_sp(gamma), cg = Cos_Deg_sp(gamma);
  const float xp = m * st * cp, yp = m * st * sp;
  // With m = 1, theta = 90 and phi = gamma = 120, xp is -0.5 and yp 0.866, so out is (0, 1, 0),
  // the second axis itself.
  out = {xp - yp * cg / sg, yp / sg, m * ct};
}

void Spherical_To_Crystal_Moment(float m, float phi, float theta, const Matrix3& A, const Vector3& s,
                                 Vector3& out) noexcept {
  const float st = Sin_Deg_sp(theta);
  const Vector3 v = {m * st * Cos_Deg_sp(phi), m * st * Sin_Deg_sp(phi), m * Cos_Deg_sp(theta)};
  Vector3 r{};
  for (int i = 0; i < 3; ++i)
    r[static_cast<std::size_t>(i)] =
        s[static_cast<std::size_t>(i)] * (at(A, i, 0) * v[0] + at(A, i, 1) * v[1] + at(A, i, 2) * v[2]);
  // The sum is built in r and copied last, so out may be the same vector as s.
  out = r;
}

void Apply_Rotation_Translation(const Matrix3& R, const Vector3& x, Vector3& out, const Vector3& t, int n) noexcept {
  const Vector3 xi = x, ti = t;
  const float fn = static_cast<float>(n);
  for (int i = 0; i < 3; ++i)
    out[static_cast<std::size_t>(i)] =
        at(R, i, 0) * xi[0] + at(R, i, 1) * xi[1] + at(R, i, 2) * xi[2] + fn * ti[static_cast<std::size_t>(i)];
}

void Transform_Relative_Point(const Matrix3& A, const Vector3& o, Vector3& x) noexcept {
  // The difference is taken whole first, because the loop overwrites x while later components
  // still need all three differences.
  const Vector3 d = {x[0] - o[0], x[1] - o[1], x[2] - o[2]};
  for (int i = 0; i < 3; ++i)
    x[static_cast<std::size_t>(i)] = at(A, 0, i) * d[0] + at(A, 1, i) * d[1] + at(A, 2, i) * d[2];
}

Matrix3 Column_Major(const std::array<std::array<float, 3>, 3>& m) noexcept {
  Matrix3 a{};
  // For example, m[0][1] lands at index 3 and m[1][0] at index 1.
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) a[i + 3 * j] = m[i][j];
  return a;
}

}  // namespace refine::viewer
