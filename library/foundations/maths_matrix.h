// Vector and matrix utilities of the maths module: an overflow-safe Euclidean
// norm, positions of extremes, bound checks, bisection in ordered tables,
// triangles, reduction into the unit cell, metric norms, polar angles, traces.
// Positions returned to callers count from 1. Nothing here touches the error state.
// Stable norm: the three-accumulator scheme of J. L. Blue, ACM TOMS 4 (1978) 15-23.
#ifndef TAVELOX_FOUNDATIONS_MATHS_MATRIX_H
#define TAVELOX_FOUNDATIONS_MATHS_MATRIX_H

#include <algorithm>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundations/maths_state.h"
#include "foundations/core_matrix.h"

namespace tavelox::maths {

// Euclidean norm of x(1..n) without overflow or underflow of the squares;
// 0 when n <= 0. n is cut to the size of x.
float Stable_Vector_Norm(int n, std::span<const float> x) noexcept;

// Position (from 1) of the first largest / smallest element; 1 for an empty
// vector. A NaN element is never taken.
int Position_of_Max_I(std::span<const int> v) noexcept;
int Position_of_Max_R(std::span<const float> v) noexcept;
int Position_of_Min_I(std::span<const int> v) noexcept;
int Position_of_Min_R(std::span<const float> v) noexcept;

// limits(0, i) <= v(i) <= limits(1, i) for i < n (limits: 2 rows, row 0 the
// lower bounds, as Matrix or fixed array); true when n <= 0, false for a NaN
// component. A count beyond the arrays cannot be confirmed and gives false.
namespace detail {
template <typename T, typename M>
  requires MatrixOf<M, T>
bool within_bounds(int n, const M& limits, std::span<const T> v) noexcept {
  if (n <= 0) return true;
  using S = MatrixShape<M>;
  const auto un = static_cast<std::size_t>(n);
  if (S::rows(limits) < 2 || S::cols(limits) < un || v.size() < un) return false;
  for (std::size_t i = 0; i < un; ++i) {
    if (!(S::at(limits, 0, i) <= v[i] && v[i] <= S::at(limits, 1, i))) return false;
  }
  return true;
}
}  // namespace detail

template <detail::MatrixOf<int> M>
bool Within_Bounds_I(int n, const M& limits, std::span<const int> v) noexcept {
  return detail::within_bounds<int>(n, limits, v);
}
template <detail::MatrixOf<float> M>
bool Within_Bounds_R(int n, const M& limits, std::span<const float> v) noexcept {
  return detail::within_bounds<float>(n, limits, v);
}
template <detail::MatrixOf<double> M>
bool Within_Bounds_dp(int n, const M& limits, std::span<const double> v) noexcept {
  return detail::within_bounds<double>(n, limits, v);
}

// Position j (from 1) in table(1..n) with table(j) < x <= table(j+1): 1 when
// x <= table(1), n when x >= table(n). A descending table is searched the
// same way mirrored: table(j) > x >= table(j+1), 1 when x >= table(1), n when
// x <= table(n). n is cut to the table's size; an empty range gives 0.
int Bisect_Table_N(std::span<const float> table, int n, float x) noexcept;
int Bisect_Table_N_I(std::span<const int> table, int n, int x) noexcept;
// The positions (from 1, first and last) of the entries of an ascending
// table that lie within [low, high], those equal to a limit included: an
// empty range (first > last) when none does or a limit is not a number.
std::pair<int, int> Table_Range_Within(std::span<const float> table, float low, float high) noexcept;
// True when table(1..n) (n cut to the size) never decreases, or never
// increases, with no entry that is not a number.
bool Table_Is_Monotone(std::span<const float> table, int n) noexcept;
// Bisect_Table_N's position of x in a table Table_Is_Monotone holds true
// of, searched outwards from position hint in steps that double and then
// by halves: a few probes when x lies near the hint (the last position
// found, say, for a run of nearby values); a hint below 1 (none yet) bisects,
// one past n is taken as n. The same position as Bisect_Table_N for such a
// table.
int Locate_In_Monotone_Table(std::span<const float> table, int n, float x, int hint) noexcept;
inline int Bisect_Table(std::span<const float> table, float x) noexcept {
  return Bisect_Table_N(table, static_cast<int>(table.size()), x);
}
inline int Bisect_Table_I(std::span<const int> table, int x) noexcept {
  return Bisect_Table_N_I(table, static_cast<int>(table.size()), x);
}

// n x n matrices, zero except for the lower (i >= j) or upper (i <= j)
// triangle of A's leading min(n, rows, cols) block. n <= 0 gives an empty matrix.
template <detail::MatrixOf<int> M>
Matrix<int> Keep_Lower_Triangle_I(const M& a, int n);
template <detail::MatrixOf<float> M>
Matrix<float> Keep_Lower_Triangle_R(const M& a, int n);
template <detail::MatrixOf<int> M>
Matrix<int> Keep_Upper_Triangle_I(const M& a, int n);
template <detail::MatrixOf<float> M>
Matrix<float> Keep_Upper_Triangle_R(const M& a, int n);

// Each component v + 10 minus its truncation, in single precision: components
// of -10 and above land in [0, 1); below -10 in (-1, 0]. The 3-vector form
// allocates nothing (positions are reduced in the inner loops).
inline float Reduce_To_Unit_Cell(float v) noexcept {
  const float y = v + 10.0f;
  return y - std::trunc(y);
}
inline Vec3<float> Reduce_To_Unit_Cell_Vec(const Vec3<float>& v) noexcept {
  return {Reduce_To_Unit_Cell(v[0]), Reduce_To_Unit_Cell(v[1]), Reduce_To_Unit_Cell(v[2])};
}
std::vector<float> Reduce_To_Unit_Cell_Vec(std::span<const float> v);

// sqrt(v . (G v)) and u . (G v) in single precision. G must be n x n for n the
// length of v (and u); other element counts give 2^-126, the smallest normal
// single-precision number.
inline constexpr float kMetricSizeMismatch = 1.17549435e-38f;
float Metric_Norm_I(std::span<const int> v, const Matrix<float>& g) noexcept;
float Metric_Norm_R(std::span<const float> v, const Matrix<float>& g) noexcept;
float Metric_Norm_I(std::span<const int> v, const Mat3<float>& g) noexcept;
float Metric_Norm_R(std::span<const float> v, const Mat3<float>& g) noexcept;
float Metric_Scalar_I(std::span<const int> u, std::span<const int> v, const Matrix<float>& g) noexcept;
float Metric_Scalar_R(std::span<const float> u, std::span<const float> v, const Matrix<float>& g) noexcept;
float Metric_Scalar_I(std::span<const int> u, std::span<const int> v, const Mat3<float>& g) noexcept;
float Metric_Scalar_R(std::span<const float> u, std::span<const float> v, const Mat3<float>& g) noexcept;

// Angle of the point (x, y) in [-pi, pi] (y first); in degrees when deg is
// given, whatever its value. Both coordinates below 1e-5 in magnitude give 0.
void Polar_Angle_dp(double y, double x, double& angle, std::optional<bool> deg = std::nullopt) noexcept;
void Polar_Angle_sp(float y, float x, float& angle, std::optional<bool> deg = std::nullopt) noexcept;

// Sum of A(i, i) over i < min(rows, cols), in A's kind; 0 for an empty matrix.
template <typename M>
  requires detail::MatrixOf<M, int>
int Diagonal_Sum_I(const M& a) noexcept;
template <typename M>
  requires detail::MatrixOf<M, float>
float Diagonal_Sum_R(const M& a) noexcept;
template <typename M>
  requires detail::MatrixOf<M, std::complex<float>>
std::complex<float> Diagonal_Sum_C(const M& a) noexcept;

// ---------------------------------------------------------------------------
// Template definitions
// ---------------------------------------------------------------------------

namespace detail {

template <typename T, typename M>
Matrix<T> keep_triangle(const M& a, int n, bool lower) {
  if (n <= 0) return {};
  using S = MatrixShape<M>;
  const auto un = static_cast<std::size_t>(n);
  Matrix<T> out(un, un, T{});
  const std::size_t m = std::min({un, S::rows(a), S::cols(a)});
  for (std::size_t i = 0; i < m; ++i) {
    const std::size_t j0 = lower ? 0 : i;
    const std::size_t j1 = lower ? i + 1 : m;
    for (std::size_t j = j0; j < j1; ++j) out(i, j) = S::at(a, i, j);
  }
  return out;
}

template <typename T, typename M>
T trace(const M& a) noexcept {
  using S = MatrixShape<M>;
  const std::size_t m = std::min(S::rows(a), S::cols(a));
  if constexpr (std::is_same_v<T, int>) {
    // Summed wide and saturated: a trace never wraps around.
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < m; ++i) sum += S::at(a, i, i);
    return static_cast<int>(std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
  } else {
    T sum{};
    for (std::size_t i = 0; i < m; ++i) sum += S::at(a, i, i);
    return sum;
  }
}

}  // namespace detail

template <detail::MatrixOf<int> M>
Matrix<int> Keep_Lower_Triangle_I(const M& a, int n) {
  return detail::keep_triangle<int>(a, n, true);
}
template <detail::MatrixOf<float> M>
Matrix<float> Keep_Lower_Triangle_R(const M& a, int n) {
  return detail::keep_triangle<float>(a, n, true);
}
template <detail::MatrixOf<int> M>
Matrix<int> Keep_Upper_Triangle_I(const M& a, int n) {
  return detail::keep_triangle<int>(a, n, false);
}
template <detail::MatrixOf<float> M>
Matrix<float> Keep_Upper_Triangle_R(const M& a, int n) {
  return detail::keep_triangle<float>(a, n, false);
}

template <typename M>
  requires detail::MatrixOf<M, int>
int Diagonal_Sum_I(const M& a) noexcept {
  return detail::trace<int>(a);
}
template <typename M>
  requires detail::MatrixOf<M, float>
float Diagonal_Sum_R(const M& a) noexcept {
  return detail::trace<float>(a);
}
template <typename M>
  requires detail::MatrixOf<M, std::complex<float>>
std::complex<float> Diagonal_Sum_C(const M& a) noexcept {
  return detail::trace<std::complex<float>>(a);
}

}  // namespace tavelox::maths

#endif
