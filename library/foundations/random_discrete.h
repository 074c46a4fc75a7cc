// Random counts: Poisson (three methods), binomial by inversion from the mode
// and by BTPE (Kachitvichyanukul & Schmeiser, CACM 31 (1988) 216), negative
// binomial, the binomial probability and a random permutation. Results come
// back through the last argument; only the negative binomial reports errors.
#ifndef TAVELOX_FOUNDATIONS_RANDOM_DISCRETE_H
#define TAVELOX_FOUNDATIONS_RANDOM_DISCRETE_H

#include <span>

#include "foundations/random_continuous.h"

namespace tavelox::random {

// Poisson count of mean a: products of uniforms below 30, square-root normal
// approximations up to 500, a plain normal approximation above. A mean that
// is not positive gives 0.
void Poisson_Deviate(float a, int& k) noexcept;
// Products of uniforms (k is also the result). Means whose exp(-a) is not a
// normal single-precision number (a above about 87) go to Poisson_Deviate.
int Poisson_Deviate_Small(float a, int& k) noexcept;
// Normal approximation: method 2 Box-Muller, 3 ratio of uniforms (any other:
// no noise); mode <= 0 a + N sqrt(a), mode 1 (sqrt(a) + N/2)^2 - 0.33, any
// other mode 0. Never negative.
void Poisson_Deviate_Approx(float a, int method, int mode, int& k) noexcept;

// Binomial counts of n trials with probability p. The set-up is saved when
// first is true (or when none was saved); n and the reflection for p > 0.5
// follow the current arguments. n <= 0 or p <= 0 give 0, p >= 1 gives n.
void Binomial_Deviate_Search(int n, float p, bool first, int& k) noexcept;
void Binomial_Deviate_BTPE(int n, float pp, bool first, int& k) noexcept;

// Failures before the sk-th success when each failure has probability p
// (mean sk p / (1 - p)). Clears the error state on entry.
void Negative_Binomial_Deviate(float sk, float p, int& k) noexcept;

// order(1..n): a random permutation of 1..n (n cut to the array's size).
void Random_Order(std::span<int> order, int n) noexcept;

// C(n, r) p^r (1 - p)^(n - r); 0 for r outside 0..n.
void Binomial_Probability(int n, float p, int r, float& prob) noexcept;

}  // namespace tavelox::random

#endif
