// Elementary geometry of the crystal layer: distances, angles and torsions,
// angle wrapping, axis rotations, Euler angles (z-y-z and the omega-chi-phi
// diffractometer convention), axis and angle of a rotation, frames of three
// points. Single precision as the interfaces say. Errors: Geometry_Error.
#include <algorithm>
#include <cmath>
#include <limits>

#include "crystal/geometry.h"
#include "foundations/maths_state.h"
#include "foundations/small_geometry_vectors.h"

namespace tavelox::geometry {

namespace {

using maths::ArcCos_Deg_sp;

float dot3(const Vec3<float>& a, const Vec3<float>& b) noexcept { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float norm3(const Vec3<float>& a) noexcept { return std::sqrt(dot3(a, a)); }

Vec3<float> sub3(const Vec3<float>& a, const Vec3<float>& b) noexcept {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// Plain row-by-column product a b, so the result applied to a column vector lets b act first and a
// second. It is built in a local array and returned by value, so the result may be assigned to
// either operand.
Mat3<float> mat_mul(const Mat3<float>& a, const Mat3<float>& b) noexcept {
  Mat3<float> c{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) c[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  }
  return c;
}

// The first character alone decides: "Deg" and "d" mean degrees, while an empty mode, "rad" or
// another word means radians.
bool degrees(std::string_view mode) noexcept { return !mode.empty() && (mode[0] == 'D' || mode[0] == 'd'); }

// Angle given in the caller's unit, in radians (converted in double, stored single).
float to_radians(float angle, std::string_view mode) noexcept {
  return degrees(mode) ? static_cast<float>(static_cast<double>(angle) * maths::kRadPerDeg) : angle;
}
float from_radians(float angle, std::string_view mode) noexcept {
  return degrees(mode) ? static_cast<float>(static_cast<double>(angle) * maths::kDegPerRad) : angle;
}

// Arc-cosine of a cosine that rounding may have pushed beyond +-1.
float acos_clamped(float x) noexcept { return std::acos(std::clamp(x, -1.0f, 1.0f)); }

// Sums the deviations of all nine elements of M^T M from the unit matrix. The bound is tight: a
// matrix stretched evenly by a factor 1 + e misses by about 2e on each diagonal element, 6e in
// total, so it is refused once e exceeds about 8e-6. The sign of the determinant does not enter.
bool orthogonal(const Mat3<float>& m) noexcept {
  float sum = 0.0f;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      // Scalar product of columns i and j, which is 1 for i = j and 0 otherwise when the columns
      // are orthonormal.
      const float t = m[0][i] * m[0][j] + m[1][i] * m[1][j] + m[2][i] * m[2][j];
      sum += std::fabs(t - (i == j ? 1.0f : 0.0f));
    }
  }
  // A matrix with a NaN element is not orthogonal either.
  return sum <= 5.0e-5f;
}

float angle_from_sums(float suu, float svv, float suv) noexcept {
  const float lu = std::sqrt(suu);
  const float lv = std::sqrt(svv);
  // The comparisons are negated so that a NaN length also gives 0. That happens when a metric that
  // is not positive definite makes suu or svv negative and the square root fails.
  if (!(lu >= 1.0e-5f) || !(lv >= 1.0e-5f)) return 0.0f;
  return ArcCos_Deg_sp(suv / (lu * lv));
}

template <typename T>
float angle_plain(std::span<const T> u, std::span<const T> v) noexcept {
  // Two empty spans pass this test, but their sums stay 0 and angle_from_sums then returns 0.
  if (u.size() != v.size()) return 0.0f;
  float suu = 0.0f, svv = 0.0f, suv = 0.0f;
  for (std::size_t i = 0; i < u.size(); ++i) {
    const auto a = static_cast<float>(u[i]);
    const auto b = static_cast<float>(v[i]);
    suu += a * a;
    svv += b * b;
    suv += a * b;
  }
  return angle_from_sums(suu, svv, suv);
}

// Shared by the real and integer overloads. G is a callable g(i, j), which hides whether the
// metric is a Matrix or a Mat3; since it carries no shape, rows and cols are passed beside it and
// must agree with the vector length before any element is read.
template <typename T, typename G>
float angle_metric(std::span<const T> u, std::span<const T> v, const G& g, std::size_t rows,
                   std::size_t cols) noexcept {
  const std::size_t n = u.size();
  if (v.size() != n || rows != n || cols != n) return 0.0f;
  float suu = 0.0f, svv = 0.0f, suv = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    float gu = 0.0f, gv = 0.0f;
    for (std::size_t j = 0; j < n; ++j) {
      // gu and gv collect element i of G u and G v, so the outer loop forms u.Gu, v.Gv and u.Gv in
      // one pass. With a metric of 1 on the diagonal and -0.5 between the first two axes, u =
      // (1,0,0) and v = (0,1,0) give suu = svv = 1 and suv = -0.5, an angle of 120 degrees.
      gu += g(i, j) * static_cast<float>(u[j]);
      gv += g(i, j) * static_cast<float>(v[j]);
    }
    suu += static_cast<float>(u[i]) * gu;
    svv += static_cast<float>(v[i]) * gv;
    suv += static_cast<float>(u[i]) * gv;
  }
  return angle_from_sums(suu, svv, suv);
}

}  // namespace

// ---------------------------------------------------------------------------
// Distances, angles and torsions
// ---------------------------------------------------------------------------

float Torsion_Angle_3Vectors(const Vec3<float>& b1, const Vec3<float>& b2, const Vec3<float>& b3) noexcept {
  // n1 and n2 are the normals of the planes (b1, b2) and (b2, b3); the torsion is the angle
  // between them, so b2 has to be the middle bond.
  const Vec3<float> n1 = small_geometry::Vector_Product_sp(b1, b2);
  const Vec3<float> n2 = small_geometry::Vector_Product_sp(b2, b3);
  const float l1 = norm3(n1);
  const float l2 = norm3(n2);
  // A normal shorter than 1e-5 means that its two bonds are collinear or one has no length, so the
  // plane is undefined. A NaN length also ends here.
  if (!(l1 >= 1.0e-5f) || !(l2 >= 1.0e-5f)) return 0.0f;
  const float a = ArcCos_Deg_sp(dot3(n1, n2) / (l1 * l2));
  const Vec3<float> w = small_geometry::Vector_Product_sp(n1, n2);
  // w lies along b2 or against it, and this gives the sign. In the header's example n1 = (0,1,0)
  // and n2 = (-0.866,0.5,0), hence a = 60 and w = (0,0,0.866); w.b2 is positive and the result is
  // -60. When w is exactly zero the second branch is taken, so a flat trans chain gives -180.
  return dot3(w, b2) < 0.0f ? a : -a;
}

float Torsion_Angle_4Points(const Vec3<float>& p1, const Vec3<float>& p2, const Vec3<float>& p3,
                            const Vec3<float>& p4) noexcept {
  // The differences run along the chain, each from one point to the next. Reversing only some of
  // them would change the angle or its sign.
  return Torsion_Angle_3Vectors(sub3(p2, p1), sub3(p3, p2), sub3(p4, p3));
}

float Angle_Vectors_Metric_R(std::span<const float> u, std::span<const float> v) noexcept { return angle_plain(u, v); }
float Angle_Vectors_Metric_R(std::span<const float> u, std::span<const float> v, const Matrix<float>& g) noexcept {
  return angle_metric(
      u, v, [&g](std::size_t i, std::size_t j) { return g(i, j); }, g.rows(), g.cols());
}
float Angle_Vectors_Metric_R(const Vec3<float>& u, const Vec3<float>& v, const Mat3<float>& g) noexcept {
  return angle_metric(
      std::span<const float>(u), std::span<const float>(v), [&g](std::size_t i, std::size_t j) { return g[i][j]; }, 3,
      3);
}
float Angle_Vectors_Metric_I(std::span<const int> u, std::span<const int> v) noexcept { return angle_plain(u, v); }
float Angle_Vectors_Metric_I(std::span<const int> u, std::span<const int> v, const Matrix<float>& g) noexcept {
  return angle_metric(
      u, v, [&g](std::size_t i, std::size_t j) { return g(i, j); }, g.rows(), g.cols());
}
float Angle_Vectors_Metric_I(const Vec3<int>& u, const Vec3<int>& v, const Mat3<float>& g) noexcept {
  return angle_metric(
      std::span<const int>(u), std::span<const int>(v), [&g](std::size_t i, std::size_t j) { return g[i][j]; }, 3, 3);
}

float Wrap_Angle_Rad(float x) noexcept {
  constexpr double k6Pi = 18.84955592153876;
  constexpr double k2Pi = 6.283185307179586;
  constexpr double kPi = 3.141592653589793;
  // fmod keeps the sign of its first argument, so three full turns are added first to make it
  // positive without changing the angle. For x = 4 the remainder is 4, which exceeds pi and
  // becomes -2.283; exactly pi in double would stay, as the test below is strict.
  double y = std::fmod(static_cast<double>(x) + k6Pi, k2Pi);
  if (y > kPi) y -= k2Pi;
  return static_cast<float>(y);
}

std::vector<float> Wrap_Angles_Rad(std::span<const float> x) {
  std::vector<float> r(x.size());
  std::transform(x.begin(), x.end(), r.begin(), [](float a) { return Wrap_Angle_Rad(a); });
  return r;
}

float Reduce_To_Unit_Interval(float x) noexcept {
  // The shift makes -0.25 into 9.75 and so 0.75. It also absorbs tiny negative values: -1e-8 + 10
  // rounds to 10 and gives 0, whereas x - floor(x) in single precision would round to 1, outside
  // the interval. The price is a resolution of about 1e-6, the float spacing near 10.
  const float y = x + 10.0f;
  return y - std::floor(y);
}

std::vector<float> Reduce_To_Unit_Interval_Array(std::span<const float> x) {
  std::vector<float> r(x.size());
  std::transform(x.begin(), x.end(), r.begin(), [](float a) { return Reduce_To_Unit_Interval(a); });
  return r;
}

float Distance_Fractional(const Vec3<float>& x0, const Vec3<float>& x1, const cell::Cell_Type& cell) noexcept {
  // The points are taken as given: no lattice translation is removed, so x = 0.1 and x = 0.9 are
  // 0.8 of the cell edge apart, not 0.2.
  const Vec3<float> d = sub3(x1, x0);
  const Mat3<float>& m = cell.Cr_Orth_cel;
  Vec3<float> c{};
  for (int i = 0; i < 3; ++i) c[i] = m[i][0] * d[0] + m[i][1] * d[1] + m[i][2] * d[2];
  return norm3(c);
}

double Distance_Fractional_dp(const Vec3<double>& x0, const Vec3<double>& x1, const cell::Cell_Type& cell) noexcept {
  const Mat3<float>& m = cell.Cr_Orth_cel;
  double s = 0.0;
  for (int i = 0; i < 3; ++i) {
    double c = 0.0;
    // Coordinates and sums are in double, but the matrix elements are stored in single precision
    // and limit the accuracy of the result.
    for (int j = 0; j < 3; ++j) c += static_cast<double>(m[i][j]) * (x1[j] - x0[j]);
    s += c * c;
  }
  return std::sqrt(s);
}

float Distance_Cart_Or_Spherical(const Vec3<float>& p1, const Vec3<float>& p2, std::string_view mode) noexcept {
  const char c = mode.empty() ? 'C' : mode[0];
  if (c == 'C' || c == 'c') return norm3(sub3(p2, p1));
  if (c == 'S' || c == 's') {
    // Spherical to Cartesian with theta measured from z and phi in the x-y plane from x. (2, 90,
    // 0) becomes (2, 0, 0) and (2, 90, 90) becomes (0, 2, 0), which are 2.828 apart.
    const auto cart = [](const Vec3<float>& p) {
      const float st = maths::Sin_Deg_sp(p[1]);
      return Vec3<float>{p[0] * st * maths::Cos_Deg_sp(p[2]), p[0] * st * maths::Sin_Deg_sp(p[2]),
                         p[0] * maths::Cos_Deg_sp(p[1])};
    };
    return norm3(sub3(cart(p2), cart(p1)));
  }
  return 0.0f;
}

// ---------------------------------------------------------------------------
// Rotations and Euler angles
// ---------------------------------------------------------------------------

Mat3<float> Rotation_Matrix_X(float angle, std::string_view mode) noexcept {
  const float a = to_radians(angle, mode);
  const float c = std::cos(a), s = std::sin(a);
  // A positive angle turns y towards z.
  return {{{1.0f, 0.0f, 0.0f}, {0.0f, c, -s}, {0.0f, s, c}}};
}

Mat3<float> Rotation_Matrix_Y(float angle, std::string_view mode) noexcept {
  const float a = to_radians(angle, mode);
  const float c = std::cos(a), s = std::sin(a);
  // A positive angle turns z towards x, which is why the minus sign sits in the lower left corner,
  // unlike in the X and Z matrices.
  return {{{c, 0.0f, s}, {0.0f, 1.0f, 0.0f}, {-s, 0.0f, c}}};
}

Mat3<float> Rotation_Matrix_Z(float angle, std::string_view mode) noexcept {
  const float a = to_radians(angle, mode);
  const float c = std::cos(a), s = std::sin(a);
  // A positive angle turns x towards y.
  return {{{c, -s, 0.0f}, {s, c, 0.0f}, {0.0f, 0.0f, 1.0f}}};
}

Mat3<float> Euler_Rotation_Matrix(float a, float b, float c, std::string_view mode) noexcept {
  const float ra = to_radians(a, mode), rb = to_radians(b, mode), rc = to_radians(c, mode);
  const float ca = std::cos(ra), sa = std::sin(ra);
  const float cb = std::cos(rb), sb = std::sin(rb);
  const float cc = std::cos(rc), sc = std::sin(rc);
  // The product multiplied out. The third column depends only on a and b and the third row only on
  // b and c; Get_PhiTheChi relies on this to separate the three angles, so the two must change
  // together.
  return {{{ca * cb * cc - sa * sc, -ca * cb * sc - sa * cc, ca * sb},
           {sa * cb * cc + ca * sc, ca * cc - sa * cb * sc, sa * sb},
           {-sb * cc, sb * sc, cb}}};
}

void Get_PhiTheChi(const Mat3<float>& m, float& phi, float& theta, float& chi, std::string_view mode) noexcept {
  if (!orthogonal(m)) {
    set_error(Geometry_Error, Geometry_Error_Text, " Error in Get_PhiTheChi ... the input matrix is not orthogonal!");
    return;
  }
  float p = 0.0f, t = 0.0f, c = 0.0f;
  const float st = std::sqrt(m[0][2] * m[0][2] + m[1][2] * m[1][2]);  // sin(theta)
  // Close to a pole the cosine is a poor measure of theta: floats just below 1 are 6e-8 apart, so
  // acos cannot resolve angles under about 3.5e-4 radians. These flags divert such matrices from
  // the general branch.
  const bool near_zero = std::fabs(m[2][2] - 1.0f) < 1.0e-5f, near_pi = std::fabs(m[2][2] + 1.0f) < 1.0e-5f;
  // With st at 1e-6 or less, the two elements that would give phi are of the order of rounding
  // noise, so the exact-pole branches below take over.
  if ((near_zero || near_pi) && st > 1.0e-6f) {
    // Within 0.26 degrees of either pole theta is small but not 0 (taken
    // as 0, the angles rebuilt the matrix up to 4e-3 off): theta from its
    // sine and cosine, phi from the third column, and chi from the second
    // row of Rz(-phi) M = Ry(theta) Rz(chi), (sin chi, cos chi, 0), so that
    // phi +- chi stays exact however little phi alone is defined.
    t = std::atan2(st, m[2][2]);
    p = std::atan2(m[1][2], m[0][2]);
    const float cp = std::cos(p), sp = std::sin(p);
    c = std::atan2(cp * m[1][0] - sp * m[0][0], cp * m[1][1] - sp * m[0][1]);
  } else if (near_zero) {
    // With theta at 0 or pi only phi + chi (or chi - phi) is defined; phi is
    // set to 0 and chi taken from both its sine and cosine, so its sign
    // survives.
    c = std::atan2(m[1][0], m[0][0]);
  } else if (near_pi) {
    t = 3.1415927f;
    // With phi = 0 and theta = pi the first row is (-cos chi, sin chi, 0). A matrix built from phi
    // = 30, theta = 180, chi = 50 therefore comes back as 0, 180, 20, which describes the same
    // rotation.
    c = std::atan2(m[0][1], -m[0][0]);
  } else {
    t = acos_clamped(m[2][2]);
    // sin(theta) is positive here and cancels in both atan2 calls. For angles 30, 60, 45 the third
    // column starts 0.75, 0.433, giving phi = 30, and the third row starts -0.612, 0.612, giving
    // chi = 45.
    p = std::atan2(m[1][2], m[0][2]);
    c = std::atan2(m[2][1], -m[2][0]);
  }
  phi = from_radians(p, mode);
  theta = from_radians(t, mode);
  chi = from_radians(c, mode);
}

void Get_OmegaChiPhi(const Mat3<float>& m, float& omega, float& chi, float& phi, std::string_view mode) noexcept {
  if (!orthogonal(m)) {
    set_error(Geometry_Error, Geometry_Error_Text, " Error in Get_OmegaChiPhi ... the input matrix is not orthogonal!");
    return;
  }
  float o = 0.0f, c = 0.0f, p = 0.0f;
  // M = Rz(-omega) Ry(chi) Rz(-phi); near either pole as in Get_PhiTheChi.
  const float sc = std::sqrt(m[0][2] * m[0][2] + m[1][2] * m[1][2]);  // sin(chi)
  if ((std::fabs(m[2][2] - 1.0f) < 1.0e-5f || std::fabs(m[2][2] + 1.0f) < 1.0e-5f) && sc > 1.0e-6f) {
    const float a = std::atan2(m[1][2], m[0][2]);  // -omega
    const float ca = std::cos(a), sa = std::sin(a);
    o = -a;
    c = std::atan2(sc, m[2][2]);
    p = -std::atan2(ca * m[1][0] - sa * m[0][0], ca * m[1][1] - sa * m[0][1]);
  } else if (std::fabs(m[2][2] - 1.0f) < 1.0e-5f) {
    // At chi = 0 only omega + phi is defined: omega stays 0 and phi receives the whole sum.
    p = std::atan2(m[0][1], m[0][0]);
  } else if (std::fabs(m[2][2] + 1.0f) < 1.0e-5f) {
    // Here M11 = -cos(phi), M12 = -sin(phi).
    c = 3.1415927f;
    p = std::atan2(-m[0][1], -m[0][0]);
  } else {
    // The third column is (cos omega sin chi, -sin omega sin chi, cos chi), and the third row
    // starts with -sin chi cos phi, -sin chi sin phi. Taking the root for sin(chi) as non-negative
    // fixes chi in [0, pi] and picks one of the two equivalent solutions, the other being omega +
    // 180, -chi, phi + 180.
    o = std::atan2(-m[1][2], m[0][2]);
    c = std::atan2(std::sqrt(m[2][0] * m[2][0] + m[2][1] * m[2][1]), m[2][2]);
    p = std::atan2(-m[2][1], -m[2][0]);
  }
  omega = from_radians(o, mode);
  chi = from_radians(c, mode);
  phi = from_radians(p, mode);
}

void Rotation_Axis_And_Angle(const Mat3<float>& m, Vec3<float>& axis, float& angle) noexcept {
  // The trace of a rotation is 1 + 2 cos(angle); the clamp removes what rounding may add beyond
  // +-1.
  const float t = std::clamp((m[0][0] + m[1][1] + m[2][2] - 1.0f) * 0.5f, -1.0f, 1.0f);
  angle = ArcCos_Deg_sp(t);
  // Half turns need their own branch because the matrix is then symmetric, and the differences
  // used in the other branch vanish.
  if (std::fabs(std::fabs(angle) - 180.0f) < 0.001f) {
    // Half turn: M = 2 n n^T - I, so M(i,i) + 1 = 2 n_i^2 and M(i,j) = 2 n_i n_j.
    // The signs are read against the largest component, which cannot be zero;
    // reading them against the first one loses them when it is zero (the axis
    // [0,1,-1] would come back as [0,1,1]).
    int k = 0;
    for (int i = 1; i < 3; ++i) {
      if (m[i][i] > m[k][k]) k = i;
    }
    for (int i = 0; i < 3; ++i) {
      // mag is sqrt(2) |n_i|, and max keeps a slightly negative rounded sum out of the root. For
      // the half turn about [0,1,-1] the diagonal is -1, 0, 0, so k = 1 and the magnitudes are 0,
      // 1, 1; m[1][2] = -1 then turns the last one negative.
      const float mag = std::sqrt(std::max(m[i][i] + 1.0f, 0.0f));
      const float ref = (i == k) ? 1.0f : m[k][i];
      axis[i] = ref < 0.0f ? -mag : mag;
    }
  } else {
    // The antisymmetric part of the matrix. A 30 degree turn by Rotation_Matrix_Z gives (0, 0,
    // -1): length 2 sin(30) = 1, pointing along -z. The identity gives a zero axis, so a caller
    // must test before normalising.
    axis = {m[1][2] - m[2][1], m[2][0] - m[0][2], m[0][1] - m[1][0]};
  }
}

void Rotation_Between_Vectors(const Vec3<float>& u, const Vec3<float>& v, Mat3<float>& r, Vec3<float>* axis,
                              float* angle) noexcept {
  // Preset for the exits that return the identity. As this happens before u and v are read, axis
  // must not point to either of them.
  if (angle != nullptr) *angle = 0.0f;
  if (axis != nullptr) *axis = {0.0f, 0.0f, 0.0f};
  const auto largest = [](const Vec3<float>& w) {
    int k = 0;
    if (std::fabs(w[1]) > std::fabs(w[0])) k = 1;
    if (std::fabs(w[2]) > std::fabs(w[k])) k = 2;
    return k;
  };
  const float lu = norm3(u);
  const float lv = norm3(v);
  if (!(lu > 0.0f) || !(lv > 0.0f) || !std::isfinite(lu) || !std::isfinite(lv)) {
    // A zero (or non-finite) vector has no direction to turn: the identity.
    r = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
    return;
  }
  // Parallel vectors have their largest component in the same place, so different indices already
  // settle that they are not parallel. Equal magnitudes resolve to the lower index.
  const int iu = largest(u);
  const int iv = largest(v);
  bool parallel = false;
  if (iu == iv) {
    if (std::fabs(v[iv]) <= 1.0e-5f) {
      parallel = true;
    } else {
      // If u = q v, the factor read from the largest components must reproduce the other two,
      // within an absolute 1e-5. q may be negative, so antiparallel vectors also count as parallel
      // here and are told apart by sign below.
      const float q = u[iu] / v[iv];
      parallel = true;
      for (int i = 0; i < 3; ++i) {
        if (std::fabs(u[i] - q * v[i]) > 1.0e-5f) parallel = false;
      }
    }
  }
  if (parallel) {
    r = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
    if (u[iu] * v[iv] < 0.0f) {
      // Antiparallel: -I would be an inversion, not a rotation. The half turn
      // about an axis normal to u, built from the coordinate axis least
      // aligned with u, takes u onto -u and keeps det R = +1.
      int k = 0;
      // Choosing the smallest component keeps the cross product at least sqrt(2/3) of the length
      // of u, so the division by len is well defined. For u = (0,0,2) and v = (0,0,-4), k = 0 and
      // n = (0,1,0); r is then diag(-1, 1, -1) and takes u to (0,0,-2).
      if (std::fabs(u[1]) < std::fabs(u[k])) k = 1;
      if (std::fabs(u[2]) < std::fabs(u[k])) k = 2;
      Vec3<float> e{};
      e[k] = 1.0f;
      Vec3<float> n = small_geometry::Vector_Product_sp(u, e);
      const float len = norm3(n);
      for (float& x : n) x /= len;
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) r[i][j] = 2.0f * n[i] * n[j] - (i == j ? 1.0f : 0.0f);
      }
      if (axis != nullptr) *axis = n;
      if (angle != nullptr) *angle = 180.0f;
    }
    return;
  }
  // The axis is passed on and returned unnormalised, with length |u||v| sin(angle), whereas the
  // half turn above returns a unit axis. The angle goes to Rotation_About_Axis in degrees.
  const Vec3<float> w = small_geometry::Vector_Product_sp(u, v);
  const float a = ArcCos_Deg_sp(dot3(u, v) / (lu * lv));
  r = cell::Rotation_About_Axis(w, a);
  if (axis != nullptr) *axis = w;
  if (angle != nullptr) *angle = a;
}

void Frame_Angles_From_3Points(const Vec3<float>& xa, const Vec3<float>& xb, const Vec3<float>& xc,
                               const Mat3<float>& c, float& phi, float& theta, float& chi, std::string_view mode,
                               Mat3<float>* frame) noexcept {
  // Takes a fractional difference to Cartesian axes with c. Lengths and right angles are
  // meaningful only after this step.
  const auto cart = [&c](const Vec3<float>& d) {
    Vec3<float> w{};
    for (int i = 0; i < 3; ++i) w[i] = c[i][0] * d[0] + c[i][1] * d[1] + c[i][2] * d[2];
    return w;
  };
  // Both vectors start at xc, so xc is the vertex; xa fixes the z axis and xb only the plane.
  Vec3<float> e1 = cart(sub3(xa, xc));
  Vec3<float> e2p = cart(sub3(xb, xc));
  const float l1 = norm3(e1);
  const float l2 = norm3(e2p);
  // A zero vector cannot be normalised: coincident points give no frame.
  if (!(l1 > 1.0e-6f) || !(l2 > 1.0e-6f)) {
    set_error(Geometry_Error, Geometry_Error_Text,
              " Error in Frame_Angles_From_3Points ... two of the three points coincide!");
    return;
  }
  for (int i = 0; i < 3; ++i) {
    e1[i] /= l1;
    e2p[i] /= l2;
  }
  Vec3<float> e3 = small_geometry::Vector_Product_sp(e1, e2p);
  // As both vectors have unit length by now, l3 is the sine of the angle at xc, and the
  // collinearity limit does not depend on how far apart the points are.
  const float l3 = norm3(e3);
  if (!(l3 > 1.0e-6f)) {
    set_error(Geometry_Error, Geometry_Error_Text,
              " Error in Frame_Angles_From_3Points ... the three points are collinear!");
    return;
  }
  for (float& x : e3) x /= l3;
  // Needs no normalising, being the product of two perpendicular unit vectors. The order e3 x e1
  // makes the columns (e2, e3, e1) right-handed: with c the identity, xc at the origin, xa =
  // (0,0,1) and xb = (1,0,0), F is the identity and all three angles are 0.
  const Vec3<float> e2 = small_geometry::Vector_Product_sp(e3, e1);
  Mat3<float> f{};
  for (int i = 0; i < 3; ++i) {
    f[i][0] = e2[i];
    f[i][1] = e3[i];
    f[i][2] = e1[i];
  }
  if (frame != nullptr) *frame = f;
  Get_PhiTheChi(f, phi, theta, chi, mode);
}

void Rotation_Matrix_XYZ(const Vec3<float>& angles, Mat3<float>& rot) noexcept {
  std::array<float, 3> c{}, s{};
  for (int i = 0; i < 3; ++i) {
    const auto a = static_cast<float>(static_cast<double>(angles[i]) * maths::kRadPerDeg);
    c[i] = std::cos(a);
    s[i] = std::sin(a);
  }
  const Mat3<float> rx = {{{1.0f, 0.0f, 0.0f}, {0.0f, c[0], -s[0]}, {0.0f, s[0], c[0]}}};
  const Mat3<float> ry = {{{c[1], 0.0f, s[1]}, {0.0f, 1.0f, 0.0f}, {-s[1], 0.0f, c[1]}}};
  const Mat3<float> rz = {{{c[2], -s[2], 0.0f}, {s[2], c[2], 0.0f}, {0.0f, 0.0f, 1.0f}}};
  // Acting on a column vector, the turn about z comes first, then y, then x. With angles (90, 0,
  // 90) the x axis goes to y and from there to z; another order of the factors would give a
  // different matrix.
  rot = mat_mul(rx, mat_mul(ry, rz));
}

}  // namespace tavelox::geometry
