// Radial half of the harmonics module: spherical Bessel functions j_0..j_n with
// derivatives (downward recurrence from an estimated starting order, double
// precision) and the closed-form Fourier-Bessel integral of a Slater function
// r^n exp(-zeta r). Bad arguments set Harmonics_Error (see harmonics.h).
#ifndef TAVELOX_SCATTERING_RADIAL_FUNCTIONS_H
#define TAVELOX_SCATTERING_RADIAL_FUNCTIONS_H

#include <span>

#include "scattering/harmonics.h"

namespace tavelox::harmonics {

// Largest |x| taken by the Bessel routines: the starting order of the
// recurrence grows as 1.36 |x|, and so does the cost of one call.
inline constexpr double kMaxBesselArgument = 1.0e6;
// Largest starting order the searches return, and largest order n they take.
inline constexpr int kMaxBesselOrder = 100000000;
// Largest l and n of Slater_Bessel_Integral (radial functions in use stay
// far below; the bound keeps the recurrence short).
inline constexpr int kMaxSlaterOrder = 100;

// E(n, x) = 0.5 log10(6.28 n) - n log10(1.36 x/n): about -log10 j_n(x) for n
// well above x. 0 and the error state when n < 1 or x is not a finite
// positive number.
double Bessel_Order_Envelope(int n, double x) noexcept;

// Order at which the functions of argument x have dropped to about 10^(-mp),
// by a secant search of E (at most 20 steps). mp must be 1..300 and |x| at
// most kMaxBesselArgument, otherwise 0 and the error state. |x| below 1e-30
// is searched as 1e-30 (every order above 0 is then negligible).
int Bessel_Start_Order(double x, int mp) noexcept;

// Starting order that gives every order up to n to about mp significant
// digits (the search result plus 10). Limits as above, 0 <= n <= kMaxBesselOrder.
int Bessel_Start_Order_Prec(double x, int n, int mp) noexcept;

// j_k(x) into sj[k] and j_k'(x) into dj[k] for k = 0 .. nm, where nm = n or
// less when the orders above nm drop below about 1e-200 (those entries are
// left unchanged). |x| <= 1e-30 gives the limits j_0 = 1, j_1' = 1/3, others
// 0. n < 0, sj or dj shorter than n + 1, or x not finite or beyond
// kMaxBesselArgument: nm = -1, the arrays untouched, and the error state.
void Spher_Bessel_Array(int n, double x, int& nm, std::span<double> sj, std::span<double> dj) noexcept;

// Integral over r from 0 to infinity of r^(n+2) exp(-zeta r) j_l(k r), for
// -1 <= n, l - 1 <= n, 0 <= l, n <= kMaxSlaterOrder (formed in double, so
// that l! and the powers of 2k/(k^2 + zeta^2) keep their range; returned in
// single precision). Outside those orders, for zeta < 0, for zeta = k = 0,
// for arguments that are not finite and for a result beyond the single range:
// 0 and the error state. zeta = 0 with k != 0 gives the limit zeta -> 0+.
float Slater_Bessel_Integral(int n, int l, float zeta, float k) noexcept;

}  // namespace tavelox::harmonics

#endif
