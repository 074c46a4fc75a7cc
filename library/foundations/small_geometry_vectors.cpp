// Geometry utilities: integer products with saturation, axis rotations,
// coordinate conversions, planes and polyhedron volumes. Single-precision
// routines compute in single precision throughout; the degree factors are the
// maths module's. Only Polyhedron_Volume touches Geom_Error.
#include "foundations/small_geometry_vectors.h"

#include <cstdint>
#include <cstdlib>

#include "foundations/maths_state.h"

namespace tavelox::small_geometry {

namespace {

// Integer products are formed wide and clamped to the int range at the end, so they never wrap.
// The floating-point part rotates vectors, converts coordinates, builds planes and sums polyhedron
// volumes. The conversions take trigonometry in radians and apply the degree factor to incoming
// angles first and to outgoing angles last. The conversions to angles also read the thread-local
// Geom_Tolerance, so changing it moves the point at which an azimuth is reported as 0.
__extension__ typedef __int128 Int128;

constexpr std::int64_t kIntMax = std::numeric_limits<int>::max();
constexpr std::int64_t kIntMin = std::numeric_limits<int>::min();

// Clamping must come last, on the finished sum: clamping partial terms would spoil cancellation
// between them. For example, 3000000000 becomes 2147483647, while 3000000000 - 2999999999 still
// gives 1.
constexpr int saturate(Int128 v) noexcept {
  if (v > kIntMax) return static_cast<int>(kIntMax);
  if (v < kIntMin) return static_cast<int>(kIntMin);
  return static_cast<int>(v);
}

// 2x2 minor u*v - w*x of 32-bit values: exact in 64 bits.
constexpr std::int64_t minor2(int u, int v, int w, int x) noexcept {
  return static_cast<std::int64_t>(u) * v - static_cast<std::int64_t>(w) * x;
}

constexpr double kRadPerDeg = maths::kRadPerDeg;
constexpr double kDegPerRad = maths::kDegPerRad;

// The single-precision forms convert in double and narrow before use.
inline float to_radians_sp(float angle, bool degrees) noexcept {
  return degrees ? static_cast<float>(static_cast<double>(angle) * kRadPerDeg) : angle;
}
inline float to_degrees_sp(float angle, bool degrees) noexcept {
  return degrees ? static_cast<float>(static_cast<double>(angle) * kDegPerRad) : angle;
}

inline float dot(const Vec3<float>& a, const Vec3<float>& b) noexcept { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline Vec3<float> sub(const Vec3<float>& a, const Vec3<float>& b) noexcept {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

}  // namespace

// Each component saturates on its own, so a clamped result may no longer be perpendicular to u and
// v.
Vec3<int> Vector_Product_I(const Vec3<int>& u, const Vec3<int>& v) noexcept {
  return {saturate(minor2(u[1], v[2], u[2], v[1])), saturate(minor2(u[2], v[0], u[0], v[2])),
          saturate(minor2(u[0], v[1], u[1], v[0]))};
}

Mat3<int> Vector_Product_Matrix_I(const Vec3<int>& v) noexcept {
  // Widening before the minus sign is essential, since negating -2147483648 as an int overflows.
  // That entry becomes 2147483647, and the matrix is then not exactly antisymmetric.
  const auto neg = [](int x) { return saturate(-static_cast<Int128>(x)); };
  return {{{0, v[2], neg(v[1])}, {neg(v[2]), 0, v[0]}, {v[1], neg(v[0]), 0}}};
}

Mat3<int> Outer_Product_I(const Vec3<int>& u, const Vec3<int>& v) noexcept {
  Mat3<int> m{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) m[i][j] = saturate(static_cast<Int128>(u[i]) * v[j]);
  }
  return m;
}

int Determinant_3x3_I(const Mat3<int>& a) noexcept {
  // Expansion along the first row. Each term stays within 2^94, so the 128-bit sum is exact. A
  // diagonal of three 50000s gives 1.25e14, returned as 2147483647.
  const Int128 d = static_cast<Int128>(a[0][0]) * minor2(a[1][1], a[2][2], a[1][2], a[2][1]) -
                   static_cast<Int128>(a[0][1]) * minor2(a[1][0], a[2][2], a[1][2], a[2][0]) +
                   static_cast<Int128>(a[0][2]) * minor2(a[1][0], a[2][1], a[1][1], a[2][0]);
  return saturate(d);
}

int Triple_Product_I(const Vec3<int>& a, const Vec3<int>& b, const Vec3<int>& c) noexcept {
  // Equals the determinant of the matrix with rows a, b, c, and saturates identically. Swapping
  // two arguments flips the sign.
  const Int128 d = static_cast<Int128>(a[0]) * minor2(b[1], c[2], c[1], b[2]) +
                   static_cast<Int128>(a[1]) * minor2(b[2], c[0], c[2], b[0]) +
                   static_cast<Int128>(a[2]) * minor2(b[0], c[1], c[0], b[1]);
  return saturate(d);
}

Vec3<float> Vector_Rotated_X(const Vec3<float>& v, float angle) noexcept {
  const float c = maths::Cos_Deg_sp(angle);
  const float s = maths::Sin_Deg_sp(angle);
  return {v[0], c * v[1] - s * v[2], s * v[1] + c * v[2]};
}

Vec3<float> Vector_Rotated_Y(const Vec3<float>& v, float angle) noexcept {
  const float c = maths::Cos_Deg_sp(angle);
  const float s = maths::Sin_Deg_sp(angle);
  // The sine signs are mirrored compared with the x and z forms because the cyclic order is z, x:
  // +90 degrees takes (0, 0, 1) to (1, 0, 0), up to rounding.
  return {c * v[0] + s * v[2], v[1], -s * v[0] + c * v[2]};
}

Vec3<float> Vector_Rotated_Z(const Vec3<float>& v, float angle) noexcept {
  const float c = maths::Cos_Deg_sp(angle);
  const float s = maths::Sin_Deg_sp(angle);
  return {c * v[0] - s * v[1], s * v[0] + c * v[1], v[2]};
}

void Cylindrical_To_XYZ_dp(double r, double phi, double z, Vec3<double>& xyz, std::string_view mode) noexcept {
  if (detail::degrees_mode(mode)) phi *= kRadPerDeg;
  xyz = {r * std::cos(phi), r * std::sin(phi), z};
}

void Cylindrical_To_XYZ_sp(float r, float phi, float z, Vec3<float>& xyz, std::string_view mode) noexcept {
  const float p = to_radians_sp(phi, detail::degrees_mode(mode));
  xyz = {r * std::cos(p), r * std::sin(p), z};
}

void XYZ_To_Cylindrical_dp(const Vec3<double>& xyz, double& r, double& phi, double& z, std::string_view mode) noexcept {
  const double tol = Geom_Tolerance;
  r = std::sqrt(xyz[0] * xyz[0] + xyz[1] * xyz[1]);
  // The tolerance is absolute and applies per component, not to r. With the default 1e-5, (3e-6,
  // 4e-6, z) keeps r = 5e-6 but gets phi = 0. Otherwise phi lies between -pi and pi.
  phi = (std::fabs(xyz[1]) > tol || std::fabs(xyz[0]) > tol) ? std::atan2(xyz[1], xyz[0]) : 0.0;
  z = xyz[2];
  if (detail::degrees_mode(mode)) phi *= kDegPerRad;
}

void XYZ_To_Cylindrical_sp(const Vec3<float>& xyz, float& r, float& phi, float& z, std::string_view mode) noexcept {
  const float tol = Geom_Tolerance;
  r = std::sqrt(xyz[0] * xyz[0] + xyz[1] * xyz[1]);
  phi = (std::fabs(xyz[1]) > tol || std::fabs(xyz[0]) > tol) ? std::atan2(xyz[1], xyz[0]) : 0.0f;
  z = xyz[2];
  phi = to_degrees_sp(phi, detail::degrees_mode(mode));
}

void Spherical_To_XYZ_dp(double r, double theta, double phi, Vec3<double>& xyz, std::string_view mode) noexcept {
  if (detail::degrees_mode(mode)) {
    theta *= kRadPerDeg;
    phi *= kRadPerDeg;
  }
  const double st = std::sin(theta);
  xyz = {r * st * std::cos(phi), r * st * std::sin(phi), r * std::cos(theta)};
}

void Spherical_To_XYZ_sp(float r, float theta, float phi, Vec3<float>& xyz, std::string_view mode) noexcept {
  const bool deg = detail::degrees_mode(mode);
  const float t = to_radians_sp(theta, deg);
  const float p = to_radians_sp(phi, deg);
  const float st = std::sin(t);
  xyz = {r * st * std::cos(p), r * st * std::sin(p), r * std::cos(t)};
}

void XYZ_To_Spherical_dp(const Vec3<double>& xyz, double& r, double& theta, double& phi,
                         std::string_view mode) noexcept {
  constexpr double kPi = 3.141592653589793;
  const double tol = Geom_Tolerance;
  r = std::sqrt(xyz[2] * xyz[2] + (xyz[1] * xyz[1] + xyz[0] * xyz[0]));
  theta = 0.0;
  phi = 0.0;
  // At the origin z/r would be 0/0; the angles keep their zeros instead.
  if (r > 0.0) {
    double q = xyz[2] / r;
    // Rounding can push z/r just past 1 (z = r on the axis), where acos fails.
    if (std::fabs(q) > 1.0) q = q > 0.0 ? 1.0 : -1.0;
    theta = std::acos(q);
    // On the polar axis the azimuth is undefined; 0 keeps it reproducible.
    if (!(std::fabs(theta) < tol || std::fabs(theta - kPi) < tol)) phi = std::atan2(xyz[1], xyz[0]);
  }
  // Conversion has to wait until here, because the polar-axis test compares theta with 0 and pi in
  // radians. The point (0, 0, -2) gives r = 2, theta = 180, phi = 0 in degrees mode.
  if (detail::degrees_mode(mode)) {
    theta *= kDegPerRad;
    phi *= kDegPerRad;
  }
}

void XYZ_To_Spherical_sp(const Vec3<float>& xyz, float& r, float& theta, float& phi, std::string_view mode) noexcept {
  constexpr float kPi = 3.141592653589793f;
  const float tol = Geom_Tolerance;
  r = std::sqrt(xyz[2] * xyz[2] + (xyz[1] * xyz[1] + xyz[0] * xyz[0]));
  theta = 0.0f;
  phi = 0.0f;
  if (r > 0.0f) {
    float q = xyz[2] / r;
    if (std::fabs(q) > 1.0f) q = q > 0.0f ? 1.0f : -1.0f;
    theta = std::acos(q);
    if (!(std::fabs(theta) < tol || std::fabs(theta - kPi) < tol)) phi = std::atan2(xyz[1], xyz[0]);
  }
  const bool deg = detail::degrees_mode(mode);
  theta = to_degrees_sp(theta, deg);
  phi = to_degrees_sp(phi, deg);
}

void Plane_From_Points(const Vec3<float>& p1, const Vec3<float>& p2, const Vec3<float>& p3, float& a, float& b,
                       float& c, float& d) noexcept {
  // The normal's length is twice the triangle's area, and its direction follows the point order:
  // swapping two points negates a, b, c and d. Points (0,0,1), (1,0,1), (0,1,1) give (0, 0, 1) and
  // d = -1, the plane z = 1.
  const Vec3<float> m = detail::cross(sub(p2, p1), sub(p3, p1));
  a = m[0];
  b = m[1];
  c = m[2];
  d = -(a * p2[0] + b * p2[1] + c * p2[2]);
}

float Polyhedron_Volume(int n, std::span<const Vec3<float>> vertices, const Vec3<float>& centre) noexcept {
  Clear_Error_Geom();
  // Testing this first also keeps negative counts away from the unsigned cast below, where -1
  // would become huge.
  if (n < 4) {
    set_error(Geom_Error, Geom_Error_Text, "The number of vertices for polyhedron volume is less than 4");
    return 0.0f;
  }
  if (static_cast<std::size_t>(n) > vertices.size()) {
    set_error(Geom_Error, Geom_Error_Text, "The number of vertices for polyhedron volume exceeds the vertex list");
    return 0.0f;
  }
  const auto nv = static_cast<std::size_t>(n);
  // Vertices relative to the centre, formed on the fly to stay allocation-free.
  const auto u = [&](std::size_t k) { return sub(vertices[k], centre); };
  float volume = 0.0f;
  // Visits every vertex triple i < j < k once, keeps those lying on a face, and adds the pyramid
  // from the centre to each. With the inner check over all vertices, the cost grows as the fourth
  // power of n.
  for (std::size_t i = 0; i + 2 < nv; ++i) {
    const Vec3<float> ui = u(i);
    for (std::size_t j = i + 1; j + 1 < nv; ++j) {
      const Vec3<float> uji = sub(u(j), ui);
      for (std::size_t k = j + 1; k < nv; ++k) {
        const Vec3<float> m = detail::cross(uji, sub(u(k), ui));
        const float area = 0.5f * std::sqrt(dot(m, m));
        // Three collinear or coincident vertices span no face; without this
        // test their 0/0 height would turn the whole sum into NaN.
        if (!(area > 0.0f)) continue;
        // Signed distance from the centre to the triple's plane, as m has length 2 * area. The
        // sign depends on the vertex order.
        const float h = 0.5f * dot(ui, m) / area;
        // A plane through the centre adds no volume, and a near-zero h would let every vertex pass
        // the side test below.
        if (std::fabs(h) < 1.0e-5f) continue;
        const float mnorm = 2.0f * area;
        float divisor = 3.0f;
        bool face = true;
        for (std::size_t l = 0; l < nv; ++l) {
          if (l == i || l == j || l == k) continue;
          // Multiplying by h cancels the arbitrary direction of m: e is positive when vertex l
          // lies on the centre's side of the plane and negative beyond it. Being distance times
          // distance, e scales with length squared, while the 0.001 limits are fixed.
          const double e = static_cast<double>((dot(sub(ui, u(l)), m) / mnorm) * h);
          if (e < -0.001) {
            face = false;
            break;
          }
          // A fourth vertex in the plane means a quadrilateral, whose four triangles cover it
          // twice, so each pyramid counts half. In a unit cube about its middle, each triangle
          // adds 0.5 * 0.5 / 6 = 1/24, and 24 triangles give 1.
          if (std::fabs(e) < 0.001) divisor = 6.0f;
        }
        if (face) volume += area * std::fabs(h) / divisor;
      }
    }
  }
  // A zero can also come from a flat vertex set around the centre, so only Geom_Error tells a
  // rejected call apart.
  return volume;
}

}  // namespace tavelox::small_geometry
