// Special functions in single precision (Bessel J0, J1, Jn of integer order,
// the error function) and 32-bit integer arithmetic of the maths module
// (factorial, gcd, lcm, coprimality and common factors over the first 1000
// primes). Pure functions; the maths error state is not touched.
// J0, J1 and the Jn recurrences: Press et al., Numerical Recipes (2nd ed.,
// 1992) 6.5; erf: rational fits of W. J. Cody, Math. Comp. 23 (1969) 631-637.
#ifndef TAVELOX_FOUNDATIONS_MATHS_SPECIAL_H
#define TAVELOX_FOUNDATIONS_MATHS_SPECIAL_H

#include <array>
#include <optional>
#include <span>

namespace tavelox::maths {

inline constexpr int kPrimeTableSize = 1000;

namespace detail {
// Trial division at compile time: the table is initialised data of the
// program, never computed at run time.
consteval std::array<int, kPrimeTableSize> first_primes() {
  std::array<int, kPrimeTableSize> p{};
  int count = 0;
  for (int candidate = 2; count < kPrimeTableSize; ++candidate) {
    bool prime = true;
    for (int k = 0; k < count && p[static_cast<std::size_t>(k)] * p[static_cast<std::size_t>(k)] <= candidate; ++k) {
      if (candidate % p[static_cast<std::size_t>(k)] == 0) {
        prime = false;
        break;
      }
    }
    if (prime) p[static_cast<std::size_t>(count++)] = candidate;
  }
  return p;
}
}  // namespace detail

// The first 1000 primes, 2 ... 7919, ascending (index 0 holds 2).
inline constexpr std::array<int, kPrimeTableSize> Prime_Table = detail::first_primes();

float Bessel_J0(float x) noexcept;
// Below |x| = 1e-5, J1 is its leading term x/2 (J1(0) = 0).
float Bessel_J1(float x) noexcept;
// Jn for n >= 0; a negative order gives J(-n) = (-1)^n J(n).
float Bessel_Jn(int n, float x) noexcept;
float Error_Fn(float x) noexcept;

// abs(n)!, 0! = 1. Beyond 12! (the largest a 32-bit integer holds) the
// result saturates at the largest 32-bit integer instead of wrapping.
int Integer_Factorial(int n) noexcept;

// Greatest common divisor of abs(a) and abs(b); gcd(a, 0) = abs(a), gcd(0, 0) = 0
// (an argument of zero would otherwise divide by zero).
int Greatest_Common_Divisor(int a, int b) noexcept;

// The larger argument when the smaller is at most 1, else the least common
// multiple, saturated at the largest 32-bit integer when it does not fit.
int Least_Common_Multiple(int a, int b) noexcept;

// No prime of the tested range divides every component (false for an empty
// or all-zero vector). The range runs up to the first prime >= limit (the
// largest magnitude when no limit is given), the whole table beyond 7919.
bool Is_Coprime_Vec(std::span<const int> v, std::optional<int> limit = std::nullopt) noexcept;

// w = v divided by the common factor of its components; *factor (when not
// null) the factor, 1 when nothing was removed. Vectors whose largest
// magnitude is 7919 or more are copied unchanged. v and w of different
// lengths: the common part is copied and nothing is reduced.
void Reduce_Common_Factor(std::span<const int> v, std::span<int> w, int* factor = nullptr) noexcept;

}  // namespace tavelox::maths

#endif
