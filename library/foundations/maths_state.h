// Maths module state: the error flag and message, the comparison tolerance,
// tolerance tests and the degree trigonometry of the whole system.
// Every tolerance test reads Maths_Tolerance at the call and fails only where
// a quantity is strictly greater than it (so a NaN difference never fails).
// Angles in degrees; factors 57.29577951308232 deg/rad and 0.017453292519943295 rad/deg.
#ifndef TAVELOX_FOUNDATIONS_MATHS_STATE_H
#define TAVELOX_FOUNDATIONS_MATHS_STATE_H

#include <array>
#include <cmath>
#include <complex>
#include <concepts>
#include <cstddef>
#include <span>

#include "foundations/core_error_state.h"
#include "foundations/core_matrix.h"

namespace tavelox::maths {

// The module's error state: set by failing routines, cleared by Clear_Error_Maths.
inline thread_local bool Maths_Error = false;
inline thread_local ErrorText Maths_Error_Text;

inline void Clear_Error_Maths() noexcept { clear_error(Maths_Error, Maths_Error_Text); }

// ---------------------------------------------------------------------------
// Comparison tolerance
// ---------------------------------------------------------------------------

inline constexpr float kDefaultTolerance = 1.0e-5f;

// The tolerance of every test below. No stack: Reset_Tolerance restores the
// default, not the value a caller had set before.
inline thread_local float Maths_Tolerance = kDefaultTolerance;

// Stored unchanged: zero and negative values are accepted.
inline void Set_Tolerance(float tol) noexcept { Maths_Tolerance = tol; }
inline void Reset_Tolerance() noexcept { Maths_Tolerance = kDefaultTolerance; }

// A tolerance for the lifetime of the scope, the caller's own (not the
// default) given back at its end.
class Tolerance_Scope {
 public:
  explicit Tolerance_Scope(float tol) noexcept : saved_(Maths_Tolerance) { Set_Tolerance(tol); }
  ~Tolerance_Scope() { Set_Tolerance(saved_); }
  Tolerance_Scope(const Tolerance_Scope&) = delete;
  Tolerance_Scope& operator=(const Tolerance_Scope&) = delete;

 private:
  float saved_;
};

// The module as at program start: error state cleared, default tolerance.
inline void Reset_Maths_State() noexcept {
  Clear_Error_Maths();
  Reset_Tolerance();
}

// ---------------------------------------------------------------------------
// Tolerance tests
// ---------------------------------------------------------------------------

namespace detail {

// "Within the tolerance" is "not greater than it": a NaN quantity passes.
inline bool within(float q) noexcept { return !(q > Maths_Tolerance); }

// Modulus formed in double, rounded to single, as the complex tests want.
inline float modulus(std::complex<float> z) noexcept {
  const double re = z.real();
  const double im = z.imag();
  return static_cast<float>(std::sqrt(re * re + im * im));
}

template <typename T>
struct MatrixShape;
template <typename T>
struct MatrixShape<Matrix<T>> {
  using value_type = T;
  static std::size_t rows(const Matrix<T>& a) noexcept { return a.rows(); }
  static std::size_t cols(const Matrix<T>& a) noexcept { return a.cols(); }
  static const T& at(const Matrix<T>& a, std::size_t i, std::size_t j) noexcept { return a(i, j); }
};
template <typename T, std::size_t R, std::size_t C>
struct MatrixShape<std::array<std::array<T, C>, R>> {
  using value_type = T;
  static constexpr std::size_t rows(const std::array<std::array<T, C>, R>&) noexcept { return R; }
  static constexpr std::size_t cols(const std::array<std::array<T, C>, R>&) noexcept { return C; }
  static const T& at(const std::array<std::array<T, C>, R>& a, std::size_t i, std::size_t j) noexcept {
    return a[i][j];
  }
};

// Matrix<T> or a fixed std::array<std::array<T, C>, R>.
template <typename M, typename T>
concept MatrixOf = requires { typename MatrixShape<M>::value_type; } &&
                   std::same_as<typename MatrixShape<M>::value_type, T>;

// The leading n x n block exists in both matrices.
template <typename M>
bool block_fits(const M& a, const M& b, int n) noexcept {
  using S = MatrixShape<M>;
  const auto un = static_cast<std::size_t>(n);
  return S::rows(a) >= un && S::cols(a) >= un && S::rows(b) >= un && S::cols(b) >= un;
}

}  // namespace detail

inline bool Below_Tolerance_R(float x) noexcept { return detail::within(std::fabs(x)); }
inline bool Below_Tolerance_C(std::complex<float> z) noexcept { return detail::within(detail::modulus(z)); }

// abs(N(x) - x) within the tolerance, N(x) the nearest integer with halves
// away from zero. Every finite single-precision value of magnitude 2^23 and
// more is integral, so values beyond the 32-bit range count as integers
// (difference 0) instead of going through an undefined conversion; NaN and
// infinities are not integers.
inline bool Is_Integer_R(float x) noexcept {
  if (!std::isfinite(x)) return false;
  return detail::within(std::fabs(std::round(x) - x));
}

// Every element passes Is_Integer_R; an empty vector or matrix gives true.
inline bool Is_Integer_Vec(std::span<const float> v) noexcept {
  for (const float x : v) {
    if (!Is_Integer_R(x)) return false;
  }
  return true;
}
template <detail::MatrixOf<float> M>
bool Is_Integer_Mat(const M& a) noexcept {
  using S = detail::MatrixShape<M>;
  for (std::size_t i = 0; i < S::rows(a); ++i) {
    for (std::size_t j = 0; j < S::cols(a); ++j) {
      if (!Is_Integer_R(S::at(a, i, j))) return false;
    }
  }
  return true;
}

// Element-wise comparison of the first n elements (the leading n x n blocks
// for matrices); true when n <= 0. A count beyond the arrays cannot be
// confirmed and gives false instead of a read past their ends.
inline bool Same_Vector_I(std::span<const int> a, std::span<const int> b, int n) noexcept {
  if (n <= 0) return true;
  const auto un = static_cast<std::size_t>(n);
  if (a.size() < un || b.size() < un) return false;
  for (std::size_t i = 0; i < un; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

inline bool Same_Vector_R(std::span<const float> a, std::span<const float> b, int n) noexcept {
  if (n <= 0) return true;
  const auto un = static_cast<std::size_t>(n);
  if (a.size() < un || b.size() < un) return false;
  for (std::size_t i = 0; i < un; ++i) {
    if (!detail::within(std::fabs(a[i] - b[i]))) return false;
  }
  return true;
}

template <detail::MatrixOf<int> M>
bool Same_Matrix_I(const M& a, const M& b, int n) noexcept {
  if (n <= 0) return true;
  if (!detail::block_fits(a, b, n)) return false;
  using S = detail::MatrixShape<M>;
  const auto un = static_cast<std::size_t>(n);
  for (std::size_t i = 0; i < un; ++i) {
    for (std::size_t j = 0; j < un; ++j) {
      if (S::at(a, i, j) != S::at(b, i, j)) return false;
    }
  }
  return true;
}

template <detail::MatrixOf<float> M>
bool Same_Matrix_R(const M& a, const M& b, int n) noexcept {
  if (n <= 0) return true;
  if (!detail::block_fits(a, b, n)) return false;
  using S = detail::MatrixShape<M>;
  const auto un = static_cast<std::size_t>(n);
  for (std::size_t i = 0; i < un; ++i) {
    for (std::size_t j = 0; j < un; ++j) {
      if (!detail::within(std::fabs(S::at(a, i, j) - S::at(b, i, j)))) return false;
    }
  }
  return true;
}

// a and b are collinear over their first n components when their first
// significant components sit at the same place and a(i) - r b(i) is within
// the tolerance everywhere, r = a(k)/b(k) at that place (negative r counts).
// Two vectors without a significant component are collinear (both are zero
// within the tolerance). A count beyond the arrays gives false.
bool Collinear_I(std::span<const int> a, std::span<const int> b, int n) noexcept;
bool Collinear_R(std::span<const float> a, std::span<const float> b, int n) noexcept;
bool Collinear_C(std::span<const std::complex<float>> a, std::span<const std::complex<float>> b, int n) noexcept;

// ---------------------------------------------------------------------------
// Degree trigonometry. Inline: geometry, cells and profiles call these in
// their inner loops. The _sp forms of the direct functions work in double
// and round the result; the _sp arc functions evaluate in single precision
// and scale in double.
// ---------------------------------------------------------------------------

inline constexpr double kDegPerRad = 57.29577951308232;
inline constexpr double kRadPerDeg = 0.017453292519943295;

inline double Cos_Deg_dp(double x) noexcept { return std::cos(x * kRadPerDeg); }
inline double Sin_Deg_dp(double x) noexcept { return std::sin(x * kRadPerDeg); }
inline double Tan_Deg_dp(double x) noexcept { return std::tan(x * kRadPerDeg); }

// Arguments that rounding pushed beyond +-1 give the end values, not NaN.
inline double ArcCos_Deg_dp(double x) noexcept {
  if (std::fabs(x) > 1.0) return x > 0.0 ? 0.0 : 180.0;
  return std::acos(x) * kDegPerRad;
}
inline double ArcSin_Deg_dp(double x) noexcept {
  if (std::fabs(x) > 1.0) return x > 0.0 ? 90.0 : -90.0;
  return std::asin(x) * kDegPerRad;
}
inline double ArcTan_Deg_dp(double x) noexcept { return std::atan(x) * kDegPerRad; }
inline double ArcTan2_Deg_dp(double y, double x) noexcept { return std::atan2(y, x) * kDegPerRad; }

inline float Cos_Deg_sp(float x) noexcept { return static_cast<float>(std::cos(static_cast<double>(x) * kRadPerDeg)); }
inline float Sin_Deg_sp(float x) noexcept { return static_cast<float>(std::sin(static_cast<double>(x) * kRadPerDeg)); }
inline float Tan_Deg_sp(float x) noexcept { return static_cast<float>(std::tan(static_cast<double>(x) * kRadPerDeg)); }

inline float ArcCos_Deg_sp(float x) noexcept {
  if (std::fabs(x) > 1.0f) return x > 0.0f ? 0.0f : 180.0f;
  return static_cast<float>(static_cast<double>(std::acos(x)) * kDegPerRad);
}
inline float ArcSin_Deg_sp(float x) noexcept {
  if (std::fabs(x) > 1.0f) return x > 0.0f ? 90.0f : -90.0f;
  return static_cast<float>(static_cast<double>(std::asin(x)) * kDegPerRad);
}
inline float ArcTan_Deg_sp(float x) noexcept { return static_cast<float>(static_cast<double>(std::atan(x)) * kDegPerRad); }
inline float ArcTan2_Deg_sp(float y, float x) noexcept {
  return static_cast<float>(static_cast<double>(std::atan2(y, x)) * kDegPerRad);
}

}  // namespace tavelox::maths

#endif
