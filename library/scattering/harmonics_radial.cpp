// Radial half of the harmonics module: starting orders by a secant search of the
// magnitude estimate, spherical Bessel functions by Miller's downward recurrence
// (normalised on j_0 or j_1), and the upward recurrence in n of the Slater-Bessel
// integrals from the closed forms for n = l - 1 and n = l. Errors: Harmonics_Error.
#include "scattering/harmonics_radial.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavelox::harmonics {

namespace {


// Below this |x| the functions take their limits at x = 0.
constexpr double kTinyArgument = 1.0e-30;
// Bounds of the unscaled values of the downward recurrence.
constexpr double kRescaleAbove = 1.0e250;
constexpr double kRescaleBy = 1.0e-250;

double envelope(int n, double a) noexcept {
  const double dn = n;
  return 0.5 * std::log10(6.28 * dn) - dn * std::log10(1.36 * a / dn);
}

// Secant search of envelope(n, a) = target from n0 and n0 + 5. The estimates
// are kept within 1 .. kMaxBesselOrder: very small arguments push the secant
// below order 1, where the estimate has no meaning, and a flat secant (equal
// values at both ends) gives no new estimate, so the search stops there.
int secant_order(double a, double target, int n0) noexcept {
  double f0 = envelope(n0, a) - target;
  int n1 = n0 + 5;
  double f1 = envelope(n1, a) - target;
  int nn = n1;
  for (int iter = 0; iter < 20; ++iter) {
    const double estimate = n1 - (n1 - n0) / (1.0 - f0 / f1);
    if (!std::isfinite(estimate)) {
      nn = n1;
      break;
    }
    nn = static_cast<int>(std::clamp(std::trunc(estimate), 1.0, static_cast<double>(kMaxBesselOrder)));
    if (nn == n1) break;
    const double f = envelope(nn, a) - target;
    n0 = n1;
    f0 = f1;
    n1 = nn;
    f1 = f;
  }
  return nn;
}

double search_argument(double x) noexcept { return std::max(std::abs(x), kTinyArgument); }

int start_order(double x, int mp) noexcept {
  const double a = search_argument(x);
  return secant_order(a, mp, static_cast<int>(1.1 * a) + 1);
}

int start_order_prec(double x, int n, int mp) noexcept {
  const double a = search_argument(x);
  const int order = std::max(n, 1);
  const double h = 0.5 * mp;
  const double e = envelope(order, a);
  if (e <= h) return secant_order(a, mp, static_cast<int>(1.1 * a) + 1) + 10;
  return secant_order(a, h + e, order) + 10;
}

bool bessel_argument_ok(std::string_view routine, double x) noexcept {
  if (!(std::abs(x) <= kMaxBesselArgument)) {
    set_error(Harmonics_Error, Harmonics_Error_Text, " ", routine, ": argument x = ", detail::real_text(x),
              " is not a finite number of magnitude up to ", detail::real_text(kMaxBesselArgument));
    return false;
  }
  return true;
}

bool digits_ok(std::string_view routine, int mp) noexcept {
  if (mp < 1 || mp > 300) {
    set_error(Harmonics_Error, Harmonics_Error_Text, " ", routine, ": number of digits mp = ", mp, " outside 1..300");
    return false;
  }
  return true;
}

// j_1(x) = (sin x/x - cos x)/x loses every digit to cancellation as x -> 0
// (at x = 1e-15 the difference is one rounding error, divided by x); below 0.1
// the Taylor series, whose next term is below 1e-19 relative there, is used.
double spherical_j1(double x, double j0) noexcept {
  if (std::abs(x) < 0.1) {
    const double x2 = x * x;
    return x / 3.0 * (1.0 - x2 / 10.0 * (1.0 - x2 / 28.0 * (1.0 - x2 / 54.0 * (1.0 - x2 / 88.0))));
  }
  return (j0 - std::cos(x)) / x;
}

float slater_result(double v) noexcept {
  if (!std::isfinite(v) || std::abs(v) > static_cast<double>(std::numeric_limits<float>::max())) {
    set_error(Harmonics_Error, Harmonics_Error_Text, " Slater_Bessel_Integral: the integral ", detail::real_text(v),
              " is beyond the single-precision range");
    return 0.0f;
  }
  return static_cast<float>(v);
}

}  // namespace

double Bessel_Order_Envelope(int n, double x) noexcept {
  if (n < 1 || !(x > 0.0) || !std::isfinite(x)) {
    set_error(Harmonics_Error, Harmonics_Error_Text, " Bessel_Order_Envelope: order n = ", n,
              " and argument x = ", detail::real_text(x), " must be positive (x finite)");
    return 0.0;
  }
  return envelope(n, x);
}

int Bessel_Start_Order(double x, int mp) noexcept {
  if (!bessel_argument_ok("Bessel_Start_Order", x) || !digits_ok("Bessel_Start_Order", mp)) return 0;
  return start_order(x, mp);
}

int Bessel_Start_Order_Prec(double x, int n, int mp) noexcept {
  if (!bessel_argument_ok("Bessel_Start_Order_Prec", x) || !digits_ok("Bessel_Start_Order_Prec", mp)) return 0;
  if (n < 0 || n > kMaxBesselOrder) {
    set_error(Harmonics_Error, Harmonics_Error_Text, " Bessel_Start_Order_Prec: order n = ", n, " outside 0..",
              kMaxBesselOrder);
    return 0;
  }
  return start_order_prec(x, n, mp);
}

void Spher_Bessel_Array(int n, double x, int& nm, std::span<double> sj, std::span<double> dj) noexcept {
  if (n < 0 || n > kMaxBesselOrder) {
    nm = -1;
    set_error(Harmonics_Error, Harmonics_Error_Text, " Spher_Bessel_Array: order n = ", n, " outside 0..",
              kMaxBesselOrder);
    return;
  }
  const auto size = static_cast<std::size_t>(n) + 1;
  if (sj.size() < size || dj.size() < size) {
    nm = -1;
    set_error(Harmonics_Error, Harmonics_Error_Text, " Spher_Bessel_Array: arrays of ",
              static_cast<int>(std::min(sj.size(), dj.size())), " entries cannot hold the orders 0..", n);
    return;
  }
  if (!bessel_argument_ok("Spher_Bessel_Array", x)) {
    nm = -1;
    return;
  }

  if (std::abs(x) <= kTinyArgument) {
    nm = n;
    std::fill_n(sj.begin(), size, 0.0);
    std::fill_n(dj.begin(), size, 0.0);
    sj[0] = 1.0;
    if (n >= 1) dj[1] = 0.3333333333333333;
    return;
  }

  const double sa = std::sin(x) / x;
  const double sb = spherical_j1(x, sa);
  sj[0] = sa;
  if (n >= 1) sj[1] = sb;

  if (n <= 1) {
    nm = n;
  } else {
    int m = start_order(x, 200);
    if (m < n) {
      nm = m;
    } else {
      nm = n;
      m = start_order_prec(x, n, 15);
    }
    // Every stored order must come out of the recurrence.
    m = std::max(m, nm);
    double f0 = 0.0;
    double f1 = 1.0e-100;
    double f = 0.0;
    for (int k = m; k >= 0; --k) {
      f = (2.0 * k + 3.0) * f1 / x - f0;
      if (k <= nm) sj[static_cast<std::size_t>(k)] = f;
      f0 = f1;
      f1 = f;
      // The magnitude estimate holds for orders well above x only: near 1.36 x
      // it overstates j_n by about 0.086 x decades, so for x beyond a few
      // thousand the unscaled values would pass the double range. Rescaling
      // keeps them inside it; orders that drop to 0 here are negligible.
      if (std::abs(f) > kRescaleAbove) {
        f0 *= kRescaleBy;
        f1 *= kRescaleBy;
        f = f1;
        for (int i = k; i <= nm; ++i) sj[static_cast<std::size_t>(i)] *= kRescaleBy;
      }
    }
    // Normalise on the larger of j_0 and j_1: near a zero of one of them the
    // other still carries every digit.
    const bool on_j0 = (std::abs(sa) > std::abs(sb) && f != 0.0) || f0 == 0.0;
    const double c = on_j0 ? sa / f : sb / f0;
    for (int k = 0; k <= nm; ++k) sj[static_cast<std::size_t>(k)] *= c;
  }

  // j_0' = -j_1, identical to (cos x - j_0)/x but free of its cancellation.
  dj[0] = -sb;
  for (int k = 1; k <= nm; ++k) {
    const auto i = static_cast<std::size_t>(k);
    dj[i] = sj[i - 1] - (k + 1.0) * sj[i] / x;
  }
}

float Slater_Bessel_Integral(int n, int l, float zeta, float k) noexcept {
  if (l < 0 || l > kMaxSlaterOrder || n < -1 || n > kMaxSlaterOrder || n < l - 1) {
    set_error(Harmonics_Error, Harmonics_Error_Text, " Slater_Bessel_Integral: powers n = ", n, ", l = ", l,
              " outside -1 <= n, l - 1 <= n, 0 <= l, n <= ", kMaxSlaterOrder);
    return 0.0f;
  }
  if (!std::isfinite(zeta) || !std::isfinite(k) || zeta < 0.0f || (zeta == 0.0f && k == 0.0f)) {
    set_error(Harmonics_Error, Harmonics_Error_Text,
              " Slater_Bessel_Integral: exponent zeta = ", detail::real_text(static_cast<double>(zeta)),
              " and k = ", detail::real_text(static_cast<double>(k)), " give no convergent integral");
    return 0.0f;
  }
  const double z = zeta;
  const double kk = k;
  const double g = kk * kk + z * z;
  // l! (2k/g)^l as one product, so that neither l! nor the power leaves the range alone.
  const double t = 2.0 * kk / g;
  double lfac_pow = 1.0;
  for (int i = 1; i <= l; ++i) lfac_pow *= i * t;

  double a_prev = lfac_pow / g;  // n = l - 1
  if (n == l - 1) return slater_result(a_prev);
  double a_cur = (2.0 * l + 2.0) * lfac_pow * z / (g * g);  // n = l
  for (int np = l + 1; np <= n; ++np) {
    const double a_next =
        (2.0 * z * (np + 1.0) * a_cur - static_cast<double>(np - l) * static_cast<double>(np + l + 1) * a_prev) / g;
    a_prev = a_cur;
    a_cur = a_next;
  }
  return slater_result(a_cur);
}

}  // namespace tavelox::harmonics
