// Named helpers for the Fortran intrinsics whose semantics the library's
// algorithms are written in: nint rounds halves away from zero (and saturates
// instead of overflowing), modulo is the floor modulo, mod the truncated one,
// sign transfers the sign of its second argument.
#ifndef TAVELOX_FOUNDATIONS_INTRINSICS_H
#define TAVELOX_FOUNDATIONS_INTRINSICS_H

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

namespace tavelox {

// Nearest integer, halves away from zero. NaN gives 0; values beyond the range
// of int saturate (a plain conversion would be undefined).
template <std::floating_point T>
constexpr int nint(T x) noexcept {
  if (!(x == x)) return 0;
  // std::round is exact; floor(x + 0.5) is not (0.49999997f + 0.5f rounds up to 1).
  const T r = std::round(x);
  if (r >= static_cast<T>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (r <= static_cast<T>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}

// Nearest integral value as a real (ANINT), halves away from zero.
template <std::floating_point T>
constexpr T anint(T x) noexcept {
  return std::round(x);
}

// Truncation towards zero as a real (AINT).
template <std::floating_point T>
constexpr T aint(T x) noexcept {
  return std::trunc(x);
}

// Truncation towards zero to int (INT), saturating; NaN gives 0.
template <std::floating_point T>
constexpr int int_trunc(T x) noexcept {
  if (!(x == x)) return 0;
  if (x >= static_cast<T>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (x <= static_cast<T>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(x);
}

// Whether x is a number within the range of int: finite, |x| at most the
// largest int (NaN and infinities are not). Compared in double, where the
// largest int is exact (in float it would round up to 2^31).
template <std::floating_point T>
constexpr bool fits_int(T x) noexcept {
  constexpr double largest = std::numeric_limits<int>::max();
  const double d = static_cast<double>(x);
  return d >= -largest && d <= largest;
}

// Floor modulo: the result has the sign of p (MODULO). p = 0 gives 0.
template <std::integral T>
constexpr T modulo(T a, T p) noexcept {
  if (p == 0) return 0;
  const T r = a % p;
  return (r != 0 && ((r < 0) != (p < 0))) ? r + p : r;
}
template <std::floating_point T>
constexpr T modulo(T a, T p) noexcept {
  return a - std::floor(a / p) * p;
}

// Truncated remainder: the result has the sign of a (MOD). p = 0 gives 0 for integers.
template <std::integral T>
constexpr T mod(T a, T p) noexcept {
  return p == 0 ? T(0) : a % p;
}
template <std::floating_point T>
constexpr T mod(T a, T p) noexcept {
  return std::fmod(a, p);
}

// |a| with the sign of b (SIGN); b = +0 or -0 counts as positive for integers.
template <typename T>
constexpr T sign(T a, T b) noexcept {
  const T m = a < T(0) ? -a : a;
  if constexpr (std::floating_point<T>) {
    return std::signbit(b) ? -m : m;
  } else {
    return b < T(0) ? -m : m;
  }
}

}  // namespace tavelox

#endif
