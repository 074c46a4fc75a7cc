// Internals of the cell module: sines and cosines of angles in degrees that
// equal maths::Sin_Deg_sp and Cos_Deg_sp bit for bit at a fraction of their
// cost (the record's constructor needs nine of them per cell), the arc
// cosines of its three reciprocal angles as ArcCos_Deg_sp gives them, and the
// metric part of the constructor. The trigonometry touches no error state.
// Reduction by pi/2 in three parts and the kernels' polynomials as in fdlibm
// (Sun Microsystems, 1993: e_rem_pio2.c, k_sin.c, k_cos.c).
#ifndef TAVELOX_CRYSTAL_CELL_INTERNAL_H
#define TAVELOX_CRYSTAL_CELL_INTERNAL_H

#include <bit>
#include <cmath>
#include <cstddef>

#include "foundations/core_matrix.h"
#include "foundations/maths_state.h"

namespace tavelox::cell::detail {

// True when every double within err of p rounds to the same float as p:
// rounding is monotonic, so the two ends of the interval (computed to within
// a unit of the last place of a double, far inside the margin that err
// holds) must round alike. With err above zero an interval around zero has
// ends of either sign, so zero is never certified (the polynomials give +0
// for the sine of -0); nor is NaN, which equals nothing.
inline bool rounds_like(double p, double err) noexcept {
  return static_cast<float>(p - err) == static_cast<float>(p + err);
}

struct Sin_Cos {
  float s;
  float c;
};

// sin and cos of r in double by reduction to |t| <= pi/4 and polynomials,
// with a bound on the distance of each
// from the exact value that is far above the reduction's and the
// polynomials' rounding (a few units of 1e-16) and the library's own error
// (below one unit in the last place). False where the reduction is not
// accurate (|r| >= 1e5, NaN, infinities).
// r = k pi/2 + t, |t| <= pi/4, for |r| < 1e5. pi/2 = kP1 + kP2 + kP3 +
// 8.5e-32; each part has 33 significant bits, so its product with |k| < 2^17
// is exact, and for small t the subtractions are exact as well.
struct Quarter_Turns {
  double k;
  double t;
};

inline Quarter_Turns quarter_turns(double r) noexcept {
  constexpr double kTwoOverPi = 6.36619772367581382433e-01;
  constexpr double kP1 = 1.57079632673412561417e+00;
  constexpr double kP2 = 6.07710050630396597660e-11;
  constexpr double kP3 = 2.02226624871116645580e-21;
  // Adding and removing 1.5 * 2^52 rounds to the nearest integer.
  constexpr double kRound = 6755399441055744.0;
  const double k = (r * kTwoOverPi + kRound) - kRound;
  return {k, ((r - k * kP1) - k * kP2) - k * kP3};
}

// The minimax polynomials of fdlibm's kernels (relative error below 2^-58 on
// |t| <= pi/4), in pairs so that the chain of products is short.
template <typename T>
inline T sin_kernel(T t) noexcept {
  constexpr double kS1 = -1.66666666666666324348e-01, kS2 = 8.33333333332248946124e-03,
                   kS3 = -1.98412698298579493134e-04, kS4 = 2.75573137070700676789e-06,
                   kS5 = -2.50507602534068634195e-08, kS6 = 1.58969099521155010221e-10;
  const T z = t * t;
  const T z2 = z * z;
  const T z4 = z2 * z2;
  const T sp = (kS1 + z * kS2) + z2 * (kS3 + z * kS4) + z4 * (kS5 + z * kS6);
  return t + (t * z) * sp;
}

template <typename T>
inline T cos_kernel(T t) noexcept {
  constexpr double kC1 = 4.16666666666666019037e-02, kC2 = -1.38888888888741095749e-03,
                   kC3 = 2.48015872894767294178e-05, kC4 = -2.75573143513906633035e-07,
                   kC5 = 2.08757232129817482790e-09, kC6 = -1.13596475577881948265e-11;
  const T z = t * t;
  const T z2 = z * z;
  const T z4 = z2 * z2;
  const T cp = (kC1 + z * kC2) + z2 * (kC3 + z * kC4) + z4 * (kC5 + z * kC6);
  return (1.0 - 0.5 * z) + z2 * cp;
}

// The bound of either value v after k quarter turns: k = 0 leaves r as it
// is; the bound stays above zero (see rounds_like).
inline double kernel_bound(double v, double k) noexcept { return 1.0e-13 * std::fabs(v) + 1.0e-30 * (std::fabs(k) + 1.0); }

// sin and cos of r in double by reduction to |t| <= pi/4 and polynomials,
// with a bound on the distance of each from the exact value that is far
// above the reduction's and the polynomials' rounding (a few units of
// 1e-16) and the library's own error (below one unit in the last place).
// False where the reduction is not accurate (|r| >= 1e5, NaN, infinities).
inline bool sin_cos_bounded(double r, double& s, double& c, double& err_s, double& err_c) noexcept {
  if (!(std::fabs(r) < 1.0e5)) return false;
  const Quarter_Turns q4 = quarter_turns(r);
  const double st = sin_kernel(q4.t), ct = cos_kernel(q4.t);
  const auto q = static_cast<unsigned>(static_cast<long long>(q4.k)) & 3u;
  switch (q) {
    case 0u: s = st; c = ct; break;
    case 1u: s = ct; c = -st; break;
    case 2u: s = -st; c = -ct; break;
    default: s = -ct; c = st; break;
  }
  err_s = kernel_bound(s, q4.k);
  err_c = kernel_bound(c, q4.k);
  return true;
}

// maths::Sin_Deg_sp(angle) and maths::Cos_Deg_sp(angle): the value of the
// polynomials where its rounding to float is certain, else the library's.
inline Sin_Cos sin_cos_deg(float angle) noexcept {
  const double r = static_cast<double>(angle) * maths::kRadPerDeg;
  double s = 0.0, c = 0.0, es = 0.0, ec = 0.0;
  if (sin_cos_bounded(r, s, c, es, ec)) {
    const bool s_ok = rounds_like(s, es), c_ok = rounds_like(c, ec);
    return {s_ok ? static_cast<float>(s) : maths::Sin_Deg_sp(angle),
            c_ok ? static_cast<float>(c) : maths::Cos_Deg_sp(angle)};
  }
  return {maths::Sin_Deg_sp(angle), maths::Cos_Deg_sp(angle)};
}

// The cosine alone: only the kernel its quarter needs.
inline float cos_deg(float angle) noexcept {
  const double r = static_cast<double>(angle) * maths::kRadPerDeg;
  if (!(std::fabs(r) < 1.0e5)) return maths::Cos_Deg_sp(angle);
  const Quarter_Turns q4 = quarter_turns(r);
  const auto q = static_cast<unsigned>(static_cast<long long>(q4.k)) & 3u;
  double c = 0.0;
  if ((q & 1u) != 0u) {
    const double st = sin_kernel(q4.t);
    c = q == 1u ? -st : st;
  } else {
    const double ct = cos_kernel(q4.t);
    c = q == 0u ? ct : -ct;
  }
  if (rounds_like(c, kernel_bound(c, q4.k))) return static_cast<float>(c);
  return maths::Cos_Deg_sp(angle);
}

inline float sin_deg(float angle) noexcept {
  const double r = static_cast<double>(angle) * maths::kRadPerDeg;
  double s = 0.0, c = 0.0, es = 0.0, ec = 0.0;
  if (sin_cos_bounded(r, s, c, es, ec) && rounds_like(s, es)) return static_cast<float>(s);
  return maths::Sin_Deg_sp(angle);
}

// The same values for three angles at once, two to a vector of doubles (the
// third lane twice): the arithmetic of sin_cos_bounded lane by lane, with the
// quarter taken from the low bits of the rounded multiple of pi/2 (1.5 * 2^52
// + k holds k in its last bits) and the swap and signs of the quarter as bit
// operations. A value whose rounding is not certain comes from the library.
using V2d [[gnu::vector_size(16)]] = double;
using V2u [[gnu::vector_size(16)]] = unsigned long long;
using V2f [[gnu::vector_size(8)]] = float;
using V2i [[gnu::vector_size(8)]] = int;

struct Sin_Cos3 {
  Vec3<float> s;
  Vec3<float> c;
};

// sin and cos of both lanes of r with their bounds; |r| < 1e5 in both.
[[gnu::always_inline]] inline void sin_cos_lanes(V2d r, V2d& s, V2d& c, V2d& err_s, V2d& err_c) noexcept {
  constexpr double kTwoOverPi = 6.36619772367581382433e-01;
  constexpr double kP1 = 1.57079632673412561417e+00;
  constexpr double kP2 = 6.07710050630396597660e-11;
  constexpr double kP3 = 2.02226624871116645580e-21;
  constexpr double kRound = 6755399441055744.0;
  constexpr unsigned long long kSign = 0x8000000000000000ull, kMagnitude = ~kSign;
  const V2d kr = r * kTwoOverPi + kRound;
  const V2d k = kr - kRound;
  const V2d t = ((r - k * kP1) - k * kP2) - k * kP3;
  const V2d st = sin_kernel(t), ct = cos_kernel(t);
  const V2u q = std::bit_cast<V2u>(kr) & 3ull;
  const V2u odd = -(q & 1ull);  // all bits where the quarter swaps sine and cosine
  const V2u su = std::bit_cast<V2u>(st), cu = std::bit_cast<V2u>(ct);
  const V2u s0 = (su & ~odd) | (cu & odd), c0 = (cu & ~odd) | (su & odd);
  // The sine is negated in quarters 2 and 3, the cosine in 1 and 2.
  s = std::bit_cast<V2d>(s0 ^ ((q & 2ull) << 62));
  c = std::bit_cast<V2d>(c0 ^ (((q + 1ull) & 2ull) << 62));
  const V2d abs_k = std::bit_cast<V2d>(std::bit_cast<V2u>(k) & kMagnitude);
  const V2d k_term = 1.0e-30 * (abs_k + 1.0);
  err_s = 1.0e-13 * std::bit_cast<V2d>(std::bit_cast<V2u>(s) & kMagnitude) + k_term;
  err_c = 1.0e-13 * std::bit_cast<V2d>(std::bit_cast<V2u>(c) & kMagnitude) + k_term;
}

// Both lanes of p rounded to float, and whether each rounding is certain (as
// rounds_like): -1 in a lane that is, 0 otherwise. Where it is, p rounds as
// the ends of its interval do (rounding is monotonic).
[[gnu::always_inline]] inline V2f round_lanes(V2d p, V2d err, V2i& certain) noexcept {
  const V2f lo = __builtin_convertvector(p - err, V2f), hi = __builtin_convertvector(p + err, V2f);
  certain = lo == hi;
  return lo;
}

// The one-angle forms for the three angles, out of the common path: an
// angle beyond the reduced range, or a value whose rounding was not certain
// (flags 0 in s_ok, c_ok), which the library then gives.
[[gnu::cold, gnu::noinline]] inline Sin_Cos3 sin_cos_deg3_apart(const Vec3<float>& angles) noexcept {
  const Sin_Cos a = sin_cos_deg(angles[0]), b = sin_cos_deg(angles[1]), c = sin_cos_deg(angles[2]);
  return {{a.s, b.s, c.s}, {a.c, b.c, c.c}};
}

[[gnu::cold, gnu::noinline]] inline void library_values_apart(const Vec3<float>& angles, const int* s_ok,
                                                              const int* c_ok, Sin_Cos3& out) noexcept {
  for (std::size_t i = 0; i < 3; ++i) {
    if (s_ok != nullptr && s_ok[i] == 0) out.s[i] = maths::Sin_Deg_sp(angles[i]);
    if (c_ok[i] == 0) out.c[i] = maths::Cos_Deg_sp(angles[i]);
  }
}

[[gnu::cold, gnu::noinline]] inline Vec3<float> cos_deg3_apart(const Vec3<float>& angles) noexcept {
  return {cos_deg(angles[0]), cos_deg(angles[1]), cos_deg(angles[2])};
}

// |r| < 1e5 in all four lanes (false for NaN), as one vector comparison.
[[gnu::always_inline]] inline bool both_below_1e5(V2d a, V2d b) noexcept {
  constexpr unsigned long long kMagnitude = 0x7fffffffffffffffull;
  const V2d abs_a = std::bit_cast<V2d>(std::bit_cast<V2u>(a) & kMagnitude);
  const V2d abs_b = std::bit_cast<V2d>(std::bit_cast<V2u>(b) & kMagnitude);
  const auto below = (abs_a < 1.0e5) & (abs_b < 1.0e5);
  return (below[0] & below[1]) != 0;
}

// sin_cos_deg of each of three angles.
[[gnu::always_inline]] inline Sin_Cos3 sin_cos_deg3(const Vec3<float>& angles) noexcept {
  const V2d r01 = V2d{static_cast<double>(angles[0]), static_cast<double>(angles[1])} * maths::kRadPerDeg;
  const V2d r22 = V2d{static_cast<double>(angles[2]), static_cast<double>(angles[2])} * maths::kRadPerDeg;
  const bool in_range = both_below_1e5(r01, r22);
  if (!in_range) return sin_cos_deg3_apart(angles);
  V2d s01, c01, es01, ec01, s22, c22, es22, ec22;
  sin_cos_lanes(r01, s01, c01, es01, ec01);
  sin_cos_lanes(r22, s22, c22, es22, ec22);
  V2i oks01, okc01, oks22, okc22;
  const V2f fs01 = round_lanes(s01, es01, oks01), fc01 = round_lanes(c01, ec01, okc01);
  const V2f fs22 = round_lanes(s22, es22, oks22), fc22 = round_lanes(c22, ec22, okc22);
  Sin_Cos3 out{{fs01[0], fs01[1], fs22[0]}, {fc01[0], fc01[1], fc22[0]}};
  if ((oks01[0] & oks01[1] & oks22[0] & okc01[0] & okc01[1] & okc22[0]) == 0) {
    const int oks[3] = {oks01[0], oks01[1], oks22[0]}, okc[3] = {okc01[0], okc01[1], okc22[0]};
    library_values_apart(angles, oks, okc, out);
  }
  return out;
}

// cos_deg of each of three angles.
[[gnu::always_inline]] inline Vec3<float> cos_deg3(const Vec3<float>& angles) noexcept {
  const V2d r01 = V2d{static_cast<double>(angles[0]), static_cast<double>(angles[1])} * maths::kRadPerDeg;
  const V2d r22 = V2d{static_cast<double>(angles[2]), static_cast<double>(angles[2])} * maths::kRadPerDeg;
  const bool in_range = both_below_1e5(r01, r22);
  if (!in_range) return cos_deg3_apart(angles);
  V2d s01, c01, es01, ec01, s22, c22, es22, ec22;
  sin_cos_lanes(r01, s01, c01, es01, ec01);
  sin_cos_lanes(r22, s22, c22, es22, ec22);
  V2i okc01, okc22;
  const V2f fc01 = round_lanes(c01, ec01, okc01), fc22 = round_lanes(c22, ec22, okc22);
  Sin_Cos3 out{{}, {fc01[0], fc01[1], fc22[0]}};
  if ((okc01[0] & okc01[1] & okc22[0]) == 0) {
    const int ok[3] = {okc01[0], okc01[1], okc22[0]};
    library_values_apart(angles, nullptr, ok, out);
  }
  return out.c;
}

// The same values on one vector of four doubles, for code built for
// processors with AVX2 (x86-64 only): the three angles and the third again,
// the arithmetic of sin_cos_lanes lane by lane (no fused products: AVX2 does
// not enable them). False (nothing computed) when an angle lies beyond the
// reduced range; else the four sines and cosines rounded to float with the
// flags of certain roundings (-1 where certain). Every float of -180..180 was
// compared once with the maths module: no difference. Vector casts use the
// compiler's built-in, which instantiates no function with a 32-byte vector
// in its signature outside AVX2 code.
#if defined(__x86_64__) && defined(__GNUC__)
#define TAVELOX_CELL_WIDE_TRIG 1
using V4d [[gnu::vector_size(32)]] = double;
using V4u [[gnu::vector_size(32)]] = unsigned long long;
using V4f [[gnu::vector_size(16)]] = float;
using V4i [[gnu::vector_size(16)]] = int;

[[gnu::target("avx2")]] inline bool sin_cos_wide(const Vec3<float>& angles, V4f& s, V4f& c,
                                                                     V4i& s_ok, V4i& c_ok) noexcept {
  constexpr double kTwoOverPi = 6.36619772367581382433e-01;
  constexpr double kP1 = 1.57079632673412561417e+00;
  constexpr double kP2 = 6.07710050630396597660e-11;
  constexpr double kP3 = 2.02226624871116645580e-21;
  constexpr double kRound = 6755399441055744.0;
  constexpr double kS1 = -1.66666666666666324348e-01, kS2 = 8.33333333332248946124e-03,
                   kS3 = -1.98412698298579493134e-04, kS4 = 2.75573137070700676789e-06,
                   kS5 = -2.50507602534068634195e-08, kS6 = 1.58969099521155010221e-10;
  constexpr double kC1 = 4.16666666666666019037e-02, kC2 = -1.38888888888741095749e-03,
                   kC3 = 2.48015872894767294178e-05, kC4 = -2.75573143513906633035e-07,
                   kC5 = 2.08757232129817482790e-09, kC6 = -1.13596475577881948265e-11;
  constexpr unsigned long long kSign = 0x8000000000000000ull, kMagnitude = ~kSign;
  const V4d r = V4d{static_cast<double>(angles[0]), static_cast<double>(angles[1]), static_cast<double>(angles[2]),
                    static_cast<double>(angles[2])} *
                maths::kRadPerDeg;
  const V4d abs_r = __builtin_bit_cast(V4d, __builtin_bit_cast(V4u, r) & kMagnitude);
  const auto below = abs_r < 1.0e5;
  if ((below[0] & below[1] & below[2]) == 0) return false;
  const V4d kr = r * kTwoOverPi + kRound;
  const V4d k = kr - kRound;
  const V4d t = ((r - k * kP1) - k * kP2) - k * kP3;
  const V4d z = t * t;
  const V4d z2 = z * z;
  const V4d z4 = z2 * z2;
  const V4d sp = (kS1 + z * kS2) + z2 * (kS3 + z * kS4) + z4 * (kS5 + z * kS6);
  const V4d st = t + (t * z) * sp;
  const V4d cp = (kC1 + z * kC2) + z2 * (kC3 + z * kC4) + z4 * (kC5 + z * kC6);
  const V4d ct = (1.0 - 0.5 * z) + z2 * cp;
  const V4u q = __builtin_bit_cast(V4u, kr) & 3ull;
  const V4u odd = -(q & 1ull);
  const V4u su = __builtin_bit_cast(V4u, st), cu = __builtin_bit_cast(V4u, ct);
  const V4u s0 = (su & ~odd) | (cu & odd), c0 = (cu & ~odd) | (su & odd);
  const V4d sv = __builtin_bit_cast(V4d, s0 ^ ((q & 2ull) << 62));
  const V4d cv = __builtin_bit_cast(V4d, c0 ^ (((q + 1ull) & 2ull) << 62));
  const V4d abs_k = __builtin_bit_cast(V4d, __builtin_bit_cast(V4u, k) & kMagnitude);
  const V4d k_term = 1.0e-30 * (abs_k + 1.0);
  const V4d err_s = 1.0e-13 * __builtin_bit_cast(V4d, __builtin_bit_cast(V4u, sv) & kMagnitude) + k_term;
  const V4d err_c = 1.0e-13 * __builtin_bit_cast(V4d, __builtin_bit_cast(V4u, cv) & kMagnitude) + k_term;
  s = __builtin_convertvector(sv - err_s, V4f);
  c = __builtin_convertvector(cv - err_c, V4f);
  s_ok = s == __builtin_convertvector(sv + err_s, V4f);
  c_ok = c == __builtin_convertvector(cv + err_c, V4f);
  return true;
}

// sin_cos_deg3 and cos_deg3 through sin_cos_wide.
[[gnu::target("avx2")]] inline Sin_Cos3 sin_cos_deg3_wide(const Vec3<float>& angles) noexcept {
  V4f s, c;
  V4i s_ok, c_ok;
  if (!sin_cos_wide(angles, s, c, s_ok, c_ok)) return sin_cos_deg3_apart(angles);
  Sin_Cos3 out{{s[0], s[1], s[2]}, {c[0], c[1], c[2]}};
  const V4i all = s_ok & c_ok;
  if ((all[0] & all[1] & all[2]) == 0) {
    const int oks[3] = {s_ok[0], s_ok[1], s_ok[2]}, okc[3] = {c_ok[0], c_ok[1], c_ok[2]};
    library_values_apart(angles, oks, okc, out);
  }
  return out;
}

[[gnu::target("avx2")]] inline Vec3<float> cos_deg3_wide(const Vec3<float>& angles) noexcept {
  V4f s, c;
  V4i s_ok, c_ok;
  if (!sin_cos_wide(angles, s, c, s_ok, c_ok)) return cos_deg3_apart(angles);
  Sin_Cos3 out{{}, {c[0], c[1], c[2]}};
  if ((c_ok[0] & c_ok[1] & c_ok[2]) == 0) {
    const int ok[3] = {c_ok[0], c_ok[1], c_ok[2]};
    library_values_apart(angles, nullptr, ok, out);
  }
  return out.c;
}
#endif

// The single-precision arc cosine of fdlibm (e_acosf.c: Sun Microsystems,
// 1993), which the C library computes for std::acos(float), step for step in
// float on four lanes at once: z = x^2 below one half in size, z = (1 - |x|)/2
// above, the same rational approximation in z, and the formula of each range.
// Products are kept apart from the sums they feed (a fused multiply-add would
// round differently). Lanes at |x| <= 2^-26, at |x| >= 1 and NaN are left to
// the caller (flag 0 in ok); every other lane gives the library's value bit
// for bit (checked once against the library, see acos_lanes_match_library).
#if !defined(TAVELOX_CELL_WIDE_TRIG)
using V4f [[gnu::vector_size(16)]] = float;
using V4i [[gnu::vector_size(16)]] = int;
#endif

[[gnu::always_inline]] inline V4f product_apart(V4f a, V4f b) noexcept {
  V4f p = a * b;
  asm("" : "+x"(p));
  return p;
}

[[gnu::always_inline]] inline V4f acos_lanes(V4f x, V4i& ok) noexcept {
  constexpr float kPi = 3.1415925026e+00f, kPio2Hi = 1.5707962513e+00f, kPio2Lo = 7.5497894159e-08f;
  constexpr float kS0 = 1.6666667163e-01f, kS1 = -3.2556581497e-01f, kS2 = 2.0121252537e-01f,
                  kS3 = -4.0055535734e-02f, kS4 = 7.9153501429e-04f, kS5 = 3.4793309169e-05f;
  constexpr float kQ1 = -2.4033949375e+00f, kQ2 = 2.0209457874e+00f, kQ3 = -6.8828397989e-01f,
                  kQ4 = 7.7038154006e-02f;
  const V4i hx = std::bit_cast<V4i>(x);
  const V4i ix = hx & 0x7fffffff;
  const V4f ax = std::bit_cast<V4f>(ix);
  ok = (ix > 0x32800000) & (ix < 0x3f800000);
  const V4i small = ix < 0x3f000000;
  const V4i negative = hx < 0;
  // (1 + x) for x < 0 is (1 - |x|) exactly.
  const V4f z_small = product_apart(x, x), z_large = product_apart(1.0f - ax, V4f{} + 0.5f);
  const V4f z = std::bit_cast<V4f>((std::bit_cast<V4i>(z_small) & small) | (std::bit_cast<V4i>(z_large) & ~small));
  const V4f p = product_apart(
      z, kS0 + product_apart(z, kS1 + product_apart(z, kS2 + product_apart(z, kS3 + product_apart(z, kS4 + product_apart(z, V4f{} + kS5))))));
  const V4f q = 1.0f + product_apart(z, kQ1 + product_apart(z, kQ2 + product_apart(z, kQ3 + product_apart(z, V4f{} + kQ4))));
  const V4f r = p / q;
#if defined(__SSE__)
  const V4f s = __builtin_ia32_sqrtps(z);
#else
  const V4f s = {std::sqrt(z[0]), std::sqrt(z[1]), std::sqrt(z[2]), std::sqrt(z[3])};
#endif
  // |x| < 1/2: pi/2 - (x - (pio2_lo - x r)).
  const V4f small_value = kPio2Hi - (x - (kPio2Lo - product_apart(x, r)));
  // x < -1/2: pi - 2 (s + w), w = r s - pio2_lo.
  const V4f sw = (product_apart(r, s) - kPio2Lo) + s;
  const V4f negative_value = kPi - (sw + sw);
  // x > 1/2: 2 (df + w), df = s with its low 12 bits cleared, w = r s + c.
  const V4f df = std::bit_cast<V4f>(std::bit_cast<V4i>(s) & static_cast<int>(0xfffff000u));
  const V4f c = (z - product_apart(df, df)) / (s + df);
  const V4f dw = df + (product_apart(r, s) + c);
  const V4f positive_value = dw + dw;
  const V4i large_value = (std::bit_cast<V4i>(negative_value) & negative) | (std::bit_cast<V4i>(positive_value) & ~negative);
  return std::bit_cast<V4f>((std::bit_cast<V4i>(small_value) & small) | (large_value & ~small));
}

// Whether acos_lanes gives std::acos(float) on a sweep of each of its ranges
// (false with a C library whose single-precision arc cosine is another).
bool acos_lanes_match_library() noexcept;

// The lanes the in-line form leaves to the library (all of them when it is
// not the library's), out of the common path.
[[gnu::cold, gnu::noinline]] inline void arccos_deg3_apart(V4f x, V4i ok, bool in_line, Vec3<float>& out) noexcept {
  for (std::size_t i = 0; i < 3; ++i)
    if (!in_line || ok[i] == 0) out[i] = maths::ArcCos_Deg_sp(x[i]);
}

// maths::ArcCos_Deg_sp of the first three lanes of x.
[[gnu::always_inline]] inline Vec3<float> arccos_deg3(V4f x) noexcept {
  static const bool in_line = acos_lanes_match_library();
  V4i ok;
  const V4f a = acos_lanes(x, ok);
  // Each lane to double, times the degrees per radian, back to float, as
  // ArcCos_Deg_sp scales.
  const V2d d01 = V2d{static_cast<double>(a[0]), static_cast<double>(a[1])} * maths::kDegPerRad;
  const double d2 = static_cast<double>(a[2]) * maths::kDegPerRad;
  Vec3<float> out = {static_cast<float>(d01[0]), static_cast<float>(d01[1]), static_cast<float>(d2)};
  if (!in_line || (ok[0] & ok[1] & ok[2]) == 0) arccos_deg3_apart(x, ok, in_line, out);
  return out;
}

// Set_Unit_Cell builds through the portable form of its steps when set (on
// this thread), else through the fastest form the processor runs; both give
// the same record bit for bit (the tests compare them).
inline thread_local bool Portable_Unit_Cell = false;

// What Set_Unit_Cell(lengths, angles, cell) with the default frame leaves in
// the cell's and the small-geometry error states, and the metric GD it
// stores, without building the rest of the record (for the reductions, which
// read only the metric of their input). False when the error is set; gd is
// then unspecified.
bool unit_cell_metric(const Vec3<float>& lengths, const Vec3<float>& angles, Mat3<float>& gd) noexcept;

// True when the cell with these lengths and the angles ArcCos_Deg_sp gives
// for these cosines is surely one that Set_Unit_Cell builds without an error
// (it then clears the cell's and the small-geometry error states). The
// cosines the constructor recomputes from those angles lie within 5e-7 of
// the given ones (one unit in the last place of the arc cosine, the rounding
// to degrees and of the cosine), which moves the volume radicand by less
// than 1e-5: a radicand above 0.01 here is above the 1e-3 beyond which the
// constructor's matrix is regular for lengths in 1e-3..1e10.
inline bool surely_regular_cell(const Vec3<float>& lengths, const Vec3<float>& cosines) noexcept {
  for (int i = 0; i < 3; ++i) {
    if (!(lengths[i] >= 1.0e-3f && lengths[i] <= 1.0e10f)) return false;
    if (!(std::fabs(cosines[i]) <= 0.999f)) return false;
  }
  const double c1 = cosines[0], c2 = cosines[1], c3 = cosines[2];
  return 1.0 - c1 * c1 - c2 * c2 - c3 * c3 + 2.0 * c1 * c2 * c3 > 0.01;
}

}  // namespace tavelox::cell::detail

#endif
