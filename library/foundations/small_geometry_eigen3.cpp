// Geometry utilities: cyclic Jacobi diagonalisation of a symmetric 3x3
// matrix (reflection-rotations of determinant -1, fixed thresholds 1.0e-7),
// the checked 3x3 inverse and the centre of a point set by Cramer's rule.
// Single precision; failures set Geom_Error / Geom_Error_Text.
#include "foundations/small_geometry_eigen3.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "foundations/maths_matrix.h"

namespace tavelox::small_geometry {

namespace {

constexpr float kJacobiEps = 1.0e-7f;
constexpr int kMaxSweeps = 50;

// Upper-triangle element (i, j) of the work matrix, whichever order given.
inline float& upper(Mat3<float>& w, int i, int j) noexcept { return i <= j ? w[i][j] : w[j][i]; }

inline float diag_square_sum(const Mat3<float>& w) noexcept {
  return w[0][0] * w[0][0] + w[1][1] * w[1][1] + w[2][2] * w[2][2];
}

// The off-diagonal elements of the upper triangle are at most 1e-7 of the
// root of the diagonal's sum of squares h.
inline bool off_diagonal_negligible(const Mat3<float>& w, float h) noexcept {
  const float largest = std::max({std::fabs(w[0][1]), std::fabs(w[0][2]), std::fabs(w[1][2])});
  return largest <= kJacobiEps * std::sqrt(h);
}

// Solution of m x = b by Cramer's rule with the given determinant.
Vec3<float> cramer(const Mat3<float>& m, const Vec3<float>& b, float det) noexcept {
  Vec3<float> x{};
  for (int k = 0; k < 3; ++k) {
    Mat3<float> mk = m;
    for (int i = 0; i < 3; ++i) mk[i][k] = b[i];
    x[k] = Determinant_3x3_R(mk) / det;
  }
  return x;
}

inline Vec3<float> sub(const Vec3<float>& a, const Vec3<float>& b) noexcept {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline float dot(const Vec3<float>& a, const Vec3<float>& b) noexcept { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

void Eigen_Symmetric_3x3(const Mat3<float>& a, Vec3<float>& eigval, Mat3<float>& eigvec) noexcept {
  Clear_Error_Geom();
  Mat3<float> w{};
  for (int i = 0; i < 3; ++i) {
    for (int j = i; j < 3; ++j) w[i][j] = a[i][j];
  }
  eigvec = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
  // The zero matrix leaves the convergence quotient at 0/0 for ever; any basis
  // diagonalises it, so it is answered at once instead of after 50 sweeps.
  if (w[0][0] == 0.0f && w[0][1] == 0.0f && w[0][2] == 0.0f && w[1][1] == 0.0f && w[1][2] == 0.0f &&
      w[2][2] == 0.0f) {
    eigval = {0.0f, 0.0f, 0.0f};
    return;
  }
  // The thresholds are absolute and the convergence test squares the
  // diagonal, so a matrix whose entries would overflow when squared (beyond
  // about 1e19) is brought near 1 by a power of two, which is exact, and its
  // eigenvalues are scaled back. So is every matrix below 1: against the
  // absolute 1e-7 the off-diagonal elements of a matrix of 1e-8 were all
  // dropped unrotated (its diagonal came back as the eigenvalues), and those
  // of a displacement tensor of 1e-3 A^2 lost 4 digits.
  float biggest = 0.0f;
  for (int i = 0; i < 3; ++i) {
    for (int j = i; j < 3; ++j) biggest = std::max(biggest, std::fabs(w[i][j]));
  }
  int shift = 0;
  if (std::isfinite(biggest) && (biggest < 1.0f || biggest > 0x1p40f)) {
    int e = 0;
    std::frexp(biggest, &e);
    shift = 1 - e;
    for (int i = 0; i < 3; ++i) {
      for (int j = i; j < 3; ++j) w[i][j] = std::ldexp(w[i][j], shift);
    }
  }
  const auto diagonal = [&] {
    return Vec3<float>{std::ldexp(w[0][0], -shift), std::ldexp(w[1][1], -shift), std::ldexp(w[2][2], -shift)};
  };
  constexpr int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  float sigma = diag_square_sum(w);
  for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
    for (const auto& pair : kPairs) {
      const int p = pair[0];
      const int q = pair[1];
      const int r = 3 - p - q;
      const float d = w[p][p] - w[q][q];
      float c = 0.70710677f;
      float s = 0.70710677f;
      if (std::fabs(d) > kJacobiEps) {
        if (std::fabs(w[p][q]) <= kJacobiEps) {
          w[p][q] = 0.0f;
          continue;
        }
        const float tau = 2.0f * w[p][q] * std::fabs(d) / d;
        const float rr = std::sqrt(d * d + tau * tau);
        c = std::sqrt((std::fabs(d) / rr + 1.0f) * 0.5f);
        s = tau / (2.0f * rr * c);
      }
      for (int k = 0; k < 3; ++k) {
        const float u = eigvec[k][p];
        const float v = eigvec[k][q];
        eigvec[k][p] = c * u + s * v;
        eigvec[k][q] = s * u - c * v;
      }
      // W := R^T W R with R(p,p) = c, R(p,q) = R(q,p) = s, R(q,q) = -c.
      const float wpp = w[p][p];
      const float wqq = w[q][q];
      const float wpq = w[p][q];
      const float wpr = upper(w, p, r);
      const float wqr = upper(w, q, r);
      w[p][p] = c * c * wpp + 2.0f * c * s * wpq + s * s * wqq;
      w[q][q] = s * s * wpp - 2.0f * c * s * wpq + c * c * wqq;
      upper(w, p, r) = c * wpr + s * wqr;
      upper(w, q, r) = s * wpr - c * wqr;
      w[p][q] = 0.0f;
    }
    const float h = diag_square_sum(w);
    // The diagonal's sum of squares stops changing in single precision while
    // the off-diagonal elements are still about 3e-4 of the diagonal: for a
    // nearly scalar matrix that is as large as the splitting of its
    // eigenvalues (diagonal 1, off-diagonal elements of 2e-4: one sweep leaves
    // 4e-5 behind and eigenvectors 12 degrees off). So the sweeps also go on
    // until what is left off the diagonal is negligible against it.
    if (1.0f - sigma / h <= kJacobiEps && off_diagonal_negligible(w, h)) {
      eigval = diagonal();
      return;
    }
    sigma = h;
  }
  eigval = diagonal();
  set_error(Geom_Error, Geom_Error_Text, " Convergence not reached in diagonalization ");
}

void Inverse_3x3_Checked(const Mat3<float>& a, Mat3<float>& ainv, int& ier) noexcept {
  ier = 0;
  Clear_Error_Geom();
  const Mat3<float> adj = detail::adjugate(a);
  const float det = a[0][0] * adj[0][0] + a[0][1] * adj[1][0] + a[0][2] * adj[2][0];
  // A NaN determinant is singular too: dividing by it would only spread NaN.
  if (!(std::fabs(det) >= 1.0e-20f)) {
    ainv = adj;
    ier = 1;
    set_error(Geom_Error, Geom_Error_Text, "Singular Matrix: inversion imposible");
    return;
  }
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) ainv[i][j] = adj[i][j] / det;
  }
}

void Get_Centroid(int n, std::span<const Vec3<float>> points, Vec3<float>& centroid, Vec3<float>& barycentre) noexcept {
  Clear_Error_Geom();
  centroid = {0.0f, 0.0f, 0.0f};
  barycentre = {0.0f, 0.0f, 0.0f};
  if (n < 3) {
    set_error(Geom_Error, Geom_Error_Text, "Centroid calculation needs 3 vertives as minimum");
    return;
  }
  if (static_cast<std::size_t>(n) > points.size()) {
    set_error(Geom_Error, Geom_Error_Text, "Centroid calculation: more points requested than given");
    return;
  }
  if (n == 3) {
    const Vec3<float>& p1 = points[0];
    const Vec3<float>& p2 = points[1];
    const Vec3<float>& p3 = points[2];
    const Vec3<float> d12 = sub(p2, p1);
    const Vec3<float> d13 = sub(p3, p1);
    const Vec3<float> m = detail::cross(d12, d13);
    const float dp = -dot(m, p2);
    if (maths::Stable_Vector_Norm(3, m) <= 1.0e-4f) {
      set_error(Geom_Error, Geom_Error_Text, "Imposible to define a Plane with the three given points ");
      return;
    }
    const float g = std::sqrt(dot(d12, d12));
    const float h = std::sqrt(dot(d13, d13));
    if (g <= 1.0e-4f || h <= 1.0e-4f) {
      set_error(Geom_Error, Geom_Error_Text, "Check your points! Seems that two of them are equal");
      return;
    }
    const Vec3<float> u1 = {d12[0] / g, d12[1] / g, d12[2] / g};
    const Vec3<float> u2 = {d13[0] / h, d13[1] / h, d13[2] / h};
    const Vec3<float> m12 = {p1[0] + d12[0] / 2.0f, p1[1] + d12[1] / 2.0f, p1[2] + d12[2] / 2.0f};
    const Vec3<float> m13 = {p1[0] + d13[0] / 2.0f, p1[1] + d13[1] / 2.0f, p1[2] + d13[2] / 2.0f};
    // The plane of the points and the two perpendicular bisector planes.
    const Mat3<float> sys = {m, u1, u2};
    const Vec3<float> rhs = {-dp, dot(u1, m12), dot(u2, m13)};
    const float det = Determinant_3x3_R(sys);
    if (!(std::fabs(det) > 1.0e-4f)) {
      set_error(Geom_Error, Geom_Error_Text, "Determinant is singular to calculate Centroid point");
      return;
    }
    centroid = cramer(sys, rhs, det);
    barycentre = {(p1[0] + p2[0] + p3[0]) / 3.0f, (p1[1] + p2[1] + p3[1]) / 3.0f, (p1[2] + p2[2] + p3[2]) / 3.0f};
    return;
  }
  // Least-squares sphere: the normal equations of |p - c|^2 = R^2 with R
  // eliminated through the mean.
  float sx = 0, sy = 0, sz = 0, sxx = 0, syy = 0, szz = 0, sxy = 0, sxz = 0, syz = 0;
  float sx3 = 0, sy3 = 0, sz3 = 0, sxy2 = 0, sxz2 = 0, syx2 = 0, syz2 = 0, szx2 = 0, szy2 = 0;
  for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) {
    const float x = points[k][0];
    const float y = points[k][1];
    const float z = points[k][2];
    sx += x;
    sy += y;
    sz += z;
    sxx += x * x;
    syy += y * y;
    szz += z * z;
    sxy += x * y;
    sxz += x * z;
    syz += y * z;
    sx3 += x * x * x;
    sy3 += y * y * y;
    sz3 += z * z * z;
    sxy2 += x * y * y;
    sxz2 += x * z * z;
    syx2 += y * x * x;
    syz2 += y * z * z;
    szx2 += z * x * x;
    szy2 += z * y * y;
  }
  const auto fn = static_cast<float>(n);
  const float q = sxx + syy + szz;
  const float cxx = sxx - sx * sx / fn;
  const float cxy = sxy - sx * sy / fn;
  const float cxz = sxz - sx * sz / fn;
  const float cyy = syy - sy * sy / fn;
  const float cyz = syz - sy * sz / fn;
  const float czz = szz - sz * sz / fn;
  const Mat3<float> sys = {{{cxx, cxy, cxz}, {cxy, cyy, cyz}, {cxz, cyz, czz}}};
  const Vec3<float> rhs = {0.5f * (sx3 - sx * q / fn + sxy2 + sxz2), 0.5f * (sy3 - sy * q / fn + syx2 + syz2),
                           0.5f * (sz3 - sz * q / fn + szx2 + szy2)};
  const float det = Determinant_3x3_R(sys);
  if (!(std::fabs(det) > 1.0e-4f)) {
    set_error(Geom_Error, Geom_Error_Text, "Determinant is singular to calculate Centroid point");
    return;
  }
  centroid = cramer(sys, rhs, det);
  barycentre = {sx / fn, sy / fn, sz / fn};
}

}  // namespace tavelox::small_geometry
