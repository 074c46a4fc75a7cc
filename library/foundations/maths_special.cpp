// Special functions and integer arithmetic of the maths module (see
// maths_special.h). The polynomials are evaluated in double and rounded to
// single at the points the single-precision results were tabulated with.
// References: Numerical Recipes (2nd ed.) 6.5 for J0, J1, Jn; Cody (1969) for erf.
#include "foundations/maths_special.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace tavelox::maths {
namespace {

// Float Bessel functions of the first kind, the error function and integer helpers for divisors
// and common factors, all free of shared mutable state. The real functions pick a branch by the
// size of the argument, feed a coefficient table to one Horner routine and restore the sign at the
// end; the general-order Bessel function builds on orders 0 and 1. The integer functions work in
// 64 bits and clamp results that exceed int, while the two vector functions walk a common table of
// primes.
constexpr int kIntMax = std::numeric_limits<int>::max();

// Horner evaluation of c[0] + c[1] t + ... in double.
template <std::size_t N>
double poly(const std::array<double, N>& c, double t) noexcept {
  // Starts from the highest coefficient, so N must be at least 1. For c = {1, 2, 3} and t = 2, s
  // runs 3, 8, 17.
  double s = c[N - 1];
  for (std::size_t i = N - 1; i-- > 0;) s = s * t + c[i];
  return s;
}

// The asymptotic form shared by J0 and J1 for |x| >= 8.
template <std::size_t N>
float bessel_asymptotic(float ax, float phase_offset, const std::array<double, N>& p,
                        const std::array<double, N>& q) noexcept {
  // z is at most 1 here because callers pass ax >= 8, which keeps z2 within 0 to 1.
  const float z = 8.0f / ax;
  const double z2 = static_cast<double>(z * z);
  const float theta = ax - phase_offset;
  const double c = static_cast<double>(std::cos(theta));
  const double s = static_cast<double>(std::sin(theta));
  const double amp = static_cast<double>(std::sqrt(0.63661975f / ax));
  return static_cast<float>(amp * (c * poly(p, z2) - static_cast<double>(z) * s * poly(q, z2)));
}


std::int64_t max_magnitude(std::span<const int> v) noexcept {
  std::int64_t m = 0;
  // Widening comes before abs because the magnitude of the smallest int, 2147483648, does not fit
  // in int.
  for (const int x : v) m = std::max(m, std::abs(static_cast<std::int64_t>(x)));
  return m;
}

bool divides_all(int p, std::span<const int> v) noexcept {
  for (const int x : v) {
    // Zero is divisible by every p, so an all-zero or empty v gives true; callers that loop on
    // this result must exclude that case first.
    if (x % p != 0) return false;
  }
  return true;
}

// Only the upper end is clamped, which suffices because callers pass non-negative values.
int saturate(std::int64_t v) noexcept { return static_cast<int>(std::min<std::int64_t>(v, kIntMax)); }

}  // namespace

float Bessel_J0(float x) noexcept {
  const float ax = std::fabs(x);
  // The next series term, x^2/4, is below 2.5e-11 here and vanishes when rounded to single next to
  // 1.
  if (ax < 1.0e-5f) return 1.0f;
  if (ax < 8.0f) {
    static constexpr std::array<double, 6> p{57568490574.0, -13362590354.0, 651619640.7,
                                             -11214424.18,  77392.33017,    -184.9052456};
    static constexpr std::array<double, 6> q{57568490411.0, 1029532985.0, 9494680.718,
                                             59272.64853,   267.8532712,  1.0};
    // The square is formed in single precision before widening; squaring in double would shift the
    // last digits of the result.
    const double y = static_cast<double>(x * x);
    return static_cast<float>(poly(p, y) / poly(q, y));
  }
  static constexpr std::array<double, 5> p0{1.0, -0.001098628627, 2.734510407e-05, -2.073370639e-06,
                                            2.093887211e-07};
  static constexpr std::array<double, 5> q0{-0.01562499995, 0.0001430488765, -6.911147651e-06, 7.621095161e-07,
                                            -9.34945152e-08};
  return bessel_asymptotic(ax, 0.7853982f, p0, q0);
}

float Bessel_J1(float x) noexcept {
  const float ax = std::fabs(x);
  // J1(x) = x/2 (1 - x^2/8 + ...): below 1e-5 the series' first term is
  // exact in single precision. A cut to 0 here would lose all relative
  // precision, and with it J1(x)/x of the form factors.
  if (ax < 1.0e-5f) return 0.5f * x;
  if (ax < 8.0f) {
    static constexpr std::array<double, 6> p{72362614232.0, -7895059235.0, 242396853.1,
                                             -2972611.439,  15704.4826,    -30.16036606};
    static constexpr std::array<double, 6> q{144725228442.0, 2300535178.0, 18583304.74,
                                             99447.43394,    376.9991397,  1.0};
    const double y = static_cast<double>(x * x);
    // The factor x carries the sign, so this branch needs no correction for negative arguments.
    return static_cast<float>(static_cast<double>(x) * poly(p, y) / poly(q, y));
  }
  static constexpr std::array<double, 5> p1{1.0, 0.00183105, -3.516396496e-05, 2.457520174e-06, -2.40337019e-07};
  static constexpr std::array<double, 5> q1{0.04687499995, -0.0002002690873, 8.449199096e-06, -8.8228987e-07,
                                            1.05787412e-07};
  // Evaluated on ax, so the sign is put back afterwards: J1 is odd.
  const float r = bessel_asymptotic(ax, 2.3561945f, p1, q1);
  return x < 0.0f ? -r : r;
}

float Bessel_Jn(int n, float x) noexcept {
  // J(-n) = (-1)^n J(n); the order is taken wide so that -n cannot overflow.
  std::int64_t order = n;
  bool negate_order = false;
  if (order < 0) {
    order = -order;
    // order is positive by now, so the remainder is 0 or 1. For n = -3, J3 is computed and negated
    // on return.
    negate_order = (order % 2) == 1;
  }
  float result = 0.0f;
  if (order == 0) {
    result = Bessel_J0(x);
  } else if (order == 1) {
    result = Bessel_J1(x);
  } else {
    const float ax = std::fabs(x);
    // Zero must leave before the division below, and a NaN would fail the range comparison and run
    // the downward loop to no purpose.
    if (ax == 0.0f) return 0.0f;
    if (std::isnan(ax)) return ax;
    const float tox = 2.0f / ax;
    if (ax > static_cast<float>(order)) {
      // Upward recurrence is stable while the order stays below the argument.
      float bjm = Bessel_J0(ax);
      float bj = Bessel_J1(ax);
      for (std::int64_t j = 1; j < order; ++j) {
        // On entry to a pass bjm and bj hold orders j-1 and j; afterwards they hold j and j+1, so
        // the loop ends with the wanted order in bj.
        const float bjp = static_cast<float>(j) * tox * bj - bjm;
        bjm = bj;
        bj = bjp;
      }
      result = bj;
    } else {
      // Miller's downward recurrence from an even start order, normalised by
      // J0 + 2 (J2 + J4 + ...) = 1; rescaled to stay within single precision.
      const auto root = static_cast<std::int64_t>(std::sqrt(40.0f * static_cast<float>(order)));
      // The integer halving forces m even, which the alternating sum relies on. Order 3 gives root
      // 10 and m = 12; root is at least 8 for orders from 2 up, so m exceeds the order.
      const std::int64_t m = 2 * ((order + root) / 2);
      bool add = false;
      // The starting pair 0 and 1 is arbitrary: every value carries the same unknown factor until
      // the final division by sum removes it.
      float bjp = 0.0f, bj = 1.0f, sum = 0.0f;
      for (std::int64_t j = m; j > 0; --j) {
        const float bjm = static_cast<float>(j) * tox * bj - bjp;
        bjp = bj;
        bj = bjm;
        // All four quantities must shrink together, or their ratios, and so the normalised result,
        // would change.
        if (std::fabs(bj) > 1.0e10f) {
          bj *= 1.0e-10f;
          bjp *= 1.0e-10f;
          result *= 1.0e-10f;
          sum *= 1.0e-10f;
        }
        // After step j, bj holds order j-1. The first step yields an odd order and is skipped; the
        // last yields J0 and is added, since m is even.
        if (add) sum += bj;
        add = !add;
        if (j == order) result = bjp;
      }
      // J0 was added once like the other even orders, so doubling counts it twice and one copy is
      // taken off.
      sum = 2.0f * sum - bj;
      result /= sum;
    }
    // The recurrences ran on ax; odd orders change sign with x. Order 1 handles this itself, which
    // is why the correction sits inside this branch.
    if (x < 0.0f && order % 2 == 1) result = -result;
  }
  return negate_order ? -result : result;
}

float Error_Fn(float x) noexcept {
  const float ax = std::fabs(x);
  if (ax <= 0.5f) {
    static constexpr std::array<double, 5> p{1.128379167095513, 0.0479137145607681, 0.0323076579225834,
                                             -0.00133733772997339, 7.7105849500132e-05};
    static constexpr std::array<double, 4> q{1.0, 0.375795757275549, 0.0538971687740286, 0.00301048631703895};
    const double t = static_cast<double>(x * x);
    const auto pf = static_cast<float>(poly(p, t));
    const auto qf = static_cast<float>(poly(q, t));
    // Small arguments get erf directly, since 1 - c would lose relative precision near zero. The
    // larger ranges compute the complement c instead.
    return x * (pf / qf);
  }
  float c = 0.0f;
  if (ax <= 4.0f) {
    static constexpr std::array<double, 8> p{300.459261020162, 451.918953711873, 339.320816734344,
                                             152.98928504694,  43.1622272220567, 7.21175825088309,
                                             0.564195517478974, -1.36864857382717e-07};
    static constexpr std::array<double, 8> q{300.459260956983, 790.950925327898, 931.35409485061,
                                             638.980264465631, 277.585444743988, 77.0001529352295,
                                             12.7827273196294, 1.0};
    const float e = std::exp(-(x * x));
    const double a = static_cast<double>(ax);
    c = e * static_cast<float>(poly(p, a)) / static_cast<float>(poly(q, a));
  } else if (ax < 5.8f) {
    static constexpr std::array<double, 5> p{0.282094791773523, 4.6580782871847, 21.3688200555087,
                                             26.2370141675169, 2.10144126479064};
    static constexpr std::array<double, 5> q{1.0, 18.0124575948747, 99.0191814623914, 187.11481179959,
                                             94.153775055546};
    const float s = x * x;
    const float g = 1.0f / s;
    const float e = std::exp(-s);
    const auto pf = static_cast<float>(poly(p, static_cast<double>(g)));
    const auto qf = static_cast<float>(poly(q, static_cast<double>(g)));
    c = e * (0.5641896f - pf / (s * qf)) / ax;
  } else if (ax >= 5.8f) {
    // The complement is far below single-precision resolution next to 1, so the result is exactly
    // 1 or -1, infinities included.
    c = 0.0f;
  } else {
    return x;  // NaN
  }
  const float r = 1.0f - c;
  return x < 0.0f ? -r : r;
}

int Integer_Factorial(int n) noexcept {
  const std::int64_t a = std::abs(static_cast<std::int64_t>(n));
  // 12! = 479001600 still fits in int, 13! does not. The sign of n is ignored, so -4 gives 24.
  if (a > 12) return kIntMax;
  int f = 1;
  for (int k = 2; k <= a; ++k) f *= k;
  return f;
}

int Greatest_Common_Divisor(int a, int b) noexcept {
  std::int64_t p = std::abs(static_cast<std::int64_t>(a));
  std::int64_t q = std::abs(static_cast<std::int64_t>(b));
  if (p < q) std::swap(p, q);
  // For -12 and 18 the pair (p, q) goes (18, 12), (12, 6), (6, 0), giving 6. Two zeros skip the
  // loop and give 0.
  while (q != 0) {
    const std::int64_t r = p % q;
    p = q;
    q = r;
  }
  return saturate(p);
}

int Least_Common_Multiple(int a, int b) noexcept {
  const int p = std::max(a, b);
  const int q = std::min(a, b);
  // Beyond this point both values are at least 2, so g is at least 1 and the division below is
  // valid.
  if (q <= 1) return p;
  const std::int64_t g = Greatest_Common_Divisor(p, q);
  // Dividing first is exact and keeps the intermediate small: 6 and 4 give 6 / 2 * 4 = 12.
  return saturate(static_cast<std::int64_t>(p) / g * q);
}

// Tests for a prime common to all elements, not pairwise: 6, 10 and 15 share none although each
// pair does.
bool Is_Coprime_Vec(std::span<const int> v, std::optional<int> limit) noexcept {
  if (v.empty()) return false;
  const std::int64_t m = max_magnitude(v);
  if (m == 1) return true;
  if (m == 0) return false;
  const std::int64_t l = limit.has_value() ? *limit : m;
  for (const int p : Prime_Table) {
    if (divides_all(p, v)) return false;
    // The range ends with the first prime not below the limit.
    if (l <= Prime_Table.back() && p >= l) break;
  }
  return true;
}

void Reduce_Common_Factor(std::span<const int> v, std::span<int> w, int* factor) noexcept {
  const std::size_t n = std::min(v.size(), w.size());
  std::copy_n(v.begin(), n, w.begin());
  // Set before the early returns, so the caller reads 1 whenever nothing is divided out.
  if (factor != nullptr) *factor = 1;
  if (n == 0 || v.size() != w.size()) return;
  const std::int64_t m = max_magnitude(v);
  // With m = 0 the division loop below would never end, as zeros stay divisible. From the last
  // table entry upwards w stays a plain copy.
  if (m <= 1 || m >= Prime_Table.back()) return;
  int f = 1;
  for (const int p : Prime_Table) {
    // Repeats for prime powers: {8, 12} is divided by 2 twice, leaving {2, 3} and f = 4.
    while (divides_all(p, w)) {
      for (int& x : w) x /= p;
      f *= p;
    }
    if (p > m) break;
  }
  if (factor != nullptr) *factor = f;
}

}  // namespace tavelox::maths
