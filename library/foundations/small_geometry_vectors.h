// Geometry utilities: the error state and tolerance, 3-vectors, 3x3
// matrices and coordinate frames. Matrices are Mat3 m[i][j] = row i, column j;
// angles are radians unless a routine says degrees or its mode text starts
// with "D"/"d". Errors go to Geom_Error / Geom_Error_Text.
#ifndef TAVELOX_FOUNDATIONS_GEOMETRY_VECTORS_H
#define TAVELOX_FOUNDATIONS_GEOMETRY_VECTORS_H

#include <cmath>
#include <complex>
#include <limits>
#include <span>
#include <string_view>

#include "foundations/core_error_state.h"
#include "foundations/core_matrix.h"

namespace tavelox::small_geometry {

// The module's error state: set by failing routines, cleared by Clear_Error_Geom.
inline thread_local bool Geom_Error = false;
inline thread_local ErrorText Geom_Error_Text;

inline void Clear_Error_Geom() noexcept { clear_error(Geom_Error, Geom_Error_Text); }

// Tolerance of the coordinate conversions and of the integer-system solvers.
inline constexpr float kDefaultGeomTolerance = 1.0e-5f;
inline thread_local float Geom_Tolerance = kDefaultGeomTolerance;

inline void Set_Tolerance_Geom(float tol) noexcept { Geom_Tolerance = tol; }
inline void Reset_Tolerance_Geom() noexcept { Geom_Tolerance = kDefaultGeomTolerance; }

// The module as at program start: error state cleared, default tolerance.
inline void Reset_Small_Geometry_State() noexcept {
  Clear_Error_Geom();
  Reset_Tolerance_Geom();
}

namespace detail {

template <typename T>
constexpr Vec3<T> cross(const Vec3<T>& u, const Vec3<T>& v) noexcept {
  return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

// M(v) w = w x v: the transpose of the matrix that maps w to v x w.
template <typename T>
constexpr Mat3<T> cross_matrix(const Vec3<T>& v) noexcept {
  const T z{};
  return {{{z, v[2], -v[1]}, {-v[2], z, v[0]}, {v[1], -v[0], z}}};
}

template <typename T>
constexpr Mat3<T> outer(const Vec3<T>& u, const Vec3<T>& v) noexcept {
  Mat3<T> m{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) m[i][j] = u[i] * v[j];
  }
  return m;
}

// The adjugate (transposed cofactor matrix) of a.
template <typename T>
constexpr Mat3<T> adjugate(const Mat3<T>& a) noexcept {
  Mat3<T> adj{};
  adj[0][0] = a[1][1] * a[2][2] - a[1][2] * a[2][1];
  adj[1][0] = a[1][2] * a[2][0] - a[1][0] * a[2][2];
  adj[2][0] = a[1][0] * a[2][1] - a[1][1] * a[2][0];
  adj[0][1] = a[0][2] * a[2][1] - a[0][1] * a[2][2];
  adj[1][1] = a[0][0] * a[2][2] - a[0][2] * a[2][0];
  adj[2][1] = a[0][1] * a[2][0] - a[0][0] * a[2][1];
  adj[0][2] = a[0][1] * a[1][2] - a[0][2] * a[1][1];
  adj[1][2] = a[0][2] * a[1][0] - a[0][0] * a[1][2];
  adj[2][2] = a[0][0] * a[1][1] - a[0][1] * a[1][0];
  return adj;
}

// Adjugate over the determinant; the zero matrix when |det| is not above the
// smallest normal number of T, so a singular matrix never yields infinities.
template <typename T>
constexpr Mat3<T> inverse(const Mat3<T>& a) noexcept {
  const Mat3<T> adj = adjugate(a);
  const T det = a[0][0] * adj[0][0] + a[0][1] * adj[1][0] + a[0][2] * adj[2][0];
  Mat3<T> r{};
  if (std::fabs(det) > std::numeric_limits<T>::min()) {
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) r[i][j] = adj[i][j] / det;
    }
  }
  return r;
}

// Degrees when the mode text is present and starts with "D" or "d".
constexpr bool degrees_mode(std::string_view mode) noexcept {
  return !mode.empty() && (mode[0] == 'D' || mode[0] == 'd');
}

}  // namespace detail

// Cross products u x v (complex forms: plain products, no conjugation).
inline Vec3<std::complex<double>> Vector_Product_C_dp(const Vec3<std::complex<double>>& u,
                                                     const Vec3<std::complex<double>>& v) noexcept {
  return detail::cross(u, v);
}
inline Vec3<std::complex<float>> Vector_Product_C(const Vec3<std::complex<float>>& u,
                                                  const Vec3<std::complex<float>>& v) noexcept {
  return detail::cross(u, v);
}
inline Vec3<double> Vector_Product_dp(const Vec3<double>& u, const Vec3<double>& v) noexcept {
  return detail::cross(u, v);
}
inline Vec3<float> Vector_Product_sp(const Vec3<float>& u, const Vec3<float>& v) noexcept {
  return detail::cross(u, v);
}
// Formed in 64 bits and saturated at the 32-bit limits instead of overflowing.
Vec3<int> Vector_Product_I(const Vec3<int>& u, const Vec3<int>& v) noexcept;

// The matrix M(v) with M(v) w = w x v.
inline Mat3<std::complex<double>> Vector_Product_Matrix_C_dp(const Vec3<std::complex<double>>& v) noexcept {
  return detail::cross_matrix(v);
}
inline Mat3<std::complex<float>> Vector_Product_Matrix_C(const Vec3<std::complex<float>>& v) noexcept {
  return detail::cross_matrix(v);
}
inline Mat3<double> Vector_Product_Matrix_dp(const Vec3<double>& v) noexcept { return detail::cross_matrix(v); }
// Negation of the most negative integer saturates.
Mat3<int> Vector_Product_Matrix_I(const Vec3<int>& v) noexcept;
inline Mat3<float> Vector_Product_Matrix_sp(const Vec3<float>& v) noexcept { return detail::cross_matrix(v); }

// M(i,j) = u(i) v(j).
inline Mat3<std::complex<double>> Outer_Product_C_dp(const Vec3<std::complex<double>>& u,
                                                    const Vec3<std::complex<double>>& v) noexcept {
  return detail::outer(u, v);
}
inline Mat3<std::complex<float>> Outer_Product_C(const Vec3<std::complex<float>>& u,
                                                 const Vec3<std::complex<float>>& v) noexcept {
  return detail::outer(u, v);
}
inline Mat3<double> Outer_Product_dp(const Vec3<double>& u, const Vec3<double>& v) noexcept {
  return detail::outer(u, v);
}
// Products of two 32-bit integers saturate at the 32-bit limits.
Mat3<int> Outer_Product_I(const Vec3<int>& u, const Vec3<int>& v) noexcept;
inline Mat3<float> Outer_Product_sp(const Vec3<float>& u, const Vec3<float>& v) noexcept {
  return detail::outer(u, v);
}

// Exact integer determinant (formed in 128 bits), saturated at the 32-bit limits.
int Determinant_3x3_I(const Mat3<int>& a) noexcept;

// Expansion along the first column, summed in the order the library has
// always used, so that results agree to the last bit with earlier releases.
inline float Determinant_3x3_R(const Mat3<float>& a) noexcept {
  return a[0][0] * (a[1][1] * a[2][2] - a[2][1] * a[1][2]) +
         (a[1][0] * (a[2][1] * a[0][2] - a[2][2] * a[0][1]) + a[2][0] * (a[1][2] * a[0][1] - a[1][1] * a[0][2]));
}

// a . (b x c); the integer form is exact and saturates at the 32-bit limits.
int Triple_Product_I(const Vec3<int>& a, const Vec3<int>& b, const Vec3<int>& c) noexcept;
inline float Triple_Product_sp(const Vec3<float>& a, const Vec3<float>& b, const Vec3<float>& c) noexcept {
  return a[0] * (b[1] * c[2] - c[1] * b[2]) + a[1] * (b[2] * c[0] - c[2] * b[0]) + a[2] * (b[0] * c[1] - c[0] * b[1]);
}

// The inverse, or the zero matrix when |det| is not above the smallest normal
// number (singular); the error state is not touched.
inline Mat3<double> Inverse_3x3_dp(const Mat3<double>& a) noexcept { return detail::inverse(a); }
inline Mat3<float> Inverse_3x3_sp(const Mat3<float>& a) noexcept { return detail::inverse(a); }

// v rotated right-handedly by angle (degrees) about the x, y or z axis.
Vec3<float> Vector_Rotated_X(const Vec3<float>& v, float angle) noexcept;
Vec3<float> Vector_Rotated_Y(const Vec3<float>& v, float angle) noexcept;
Vec3<float> Vector_Rotated_Z(const Vec3<float>& v, float angle) noexcept;

// |M v|, e.g. the Cartesian length of a fractional vector.
inline float Matrix_Vector_Norm(const Mat3<float>& m, const Vec3<float>& v) noexcept {
  float s = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float w = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    s += w * w;
  }
  return std::sqrt(s);
}

// Coordinate conversions. Cylindrical (r, phi, z) with phi the azimuth from +x;
// spherical (r, theta, phi) with theta the polar angle from +z. An empty mode
// is the absent argument (radians).
void Cylindrical_To_XYZ_dp(double r, double phi, double z, Vec3<double>& xyz, std::string_view mode = {}) noexcept;
void Cylindrical_To_XYZ_sp(float r, float phi, float z, Vec3<float>& xyz, std::string_view mode = {}) noexcept;
void XYZ_To_Cylindrical_dp(const Vec3<double>& xyz, double& r, double& phi, double& z,
                           std::string_view mode = {}) noexcept;
void XYZ_To_Cylindrical_sp(const Vec3<float>& xyz, float& r, float& phi, float& z, std::string_view mode = {}) noexcept;
void Spherical_To_XYZ_dp(double r, double theta, double phi, Vec3<double>& xyz, std::string_view mode = {}) noexcept;
void Spherical_To_XYZ_sp(float r, float theta, float phi, Vec3<float>& xyz, std::string_view mode = {}) noexcept;
void XYZ_To_Spherical_dp(const Vec3<double>& xyz, double& r, double& theta, double& phi,
                         std::string_view mode = {}) noexcept;
void XYZ_To_Spherical_sp(const Vec3<float>& xyz, float& r, float& theta, float& phi,
                         std::string_view mode = {}) noexcept;

// a x + b y + c z + d = 0 through the three points; the normal (a, b, c) is
// not normalised, and collinear points give a = b = c = d = 0.
void Plane_From_Points(const Vec3<float>& p1, const Vec3<float>& p2, const Vec3<float>& p3, float& a, float& b,
                       float& c, float& d) noexcept;

// Volume of the convex polyhedron with the first n vertices (faces of three
// or four vertices) about an interior centre. Clears the error state; n < 4
// or n beyond the vertex array sets it and gives 0.
float Polyhedron_Volume(int n, std::span<const Vec3<float>> vertices, const Vec3<float>& centre) noexcept;

}  // namespace tavelox::small_geometry

#endif
