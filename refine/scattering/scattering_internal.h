// Helpers shared by the structure-factor and form-factor sources of
// refine/scattering: scalar kernels with their small-argument series, the
// derivative conditions of the cycle, and the job stop naming an atom.
#ifndef REFINE_SCATTERING_SCATTERING_INTERNAL_H
#define REFINE_SCATTERING_SCATTERING_INTERNAL_H

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>

#include "refine/job/job_data.h"
#include "refine/scattering/scattering.h"

namespace refine::scattering::detail {

inline void sin_cos(float x, float& s, float& c) noexcept { ::sincosf(x, &s, &c); }
inline void sin_cos(double x, double& s, double& c) noexcept { ::sincos(x, &s, &c); }

// sin(x)/x and its derivative (cos x - sin x / x)/x, by series below |x| = 0.5.
template <class T>
void sinc(T x, T& value, T& slope) noexcept {
  const T x2 = x * x;
  if (std::fabs(x) < T(0.5)) {
    // 1 - x^2/6 + x^4/120 - x^6/5040 + x^8/362880 - x^10/39916800
    value = T(1) + x2 * (T(-1.0 / 6) + x2 * (T(1.0 / 120) + x2 * (T(-1.0 / 5040) + x2 * (T(1.0 / 362880) +
                                                                                          x2 * T(-1.0 / 39916800)))));
    slope = x * (T(-1.0 / 3) + x2 * (T(4.0 / 120) + x2 * (T(-6.0 / 5040) + x2 * (T(8.0 / 362880) +
                                                                                  x2 * T(-10.0 / 39916800)))));
    return;
  }
  T s, c;
  sin_cos(x, s, c);
  value = s / x;
  slope = (c - value) / x;
}

// The sphere function F(x) = 3 (sin x - x cos x)/x^3 = 3 j1(x)/x, with
// G(x) = F'(x)/x (so F'(x) = x G(x)); series below |x| = 1.5, where the
// closed form cancels.
template <class T>
void sphere_function(T x, T& f, T& g) noexcept {
  const T x2 = x * x;
  if (std::fabs(x) < T(1.5)) {
    // F = sum c_k x^2k, c_k = 3 (-1)^k 2 (k+1) / (2k+3)!; G = sum 2k c_k x^(2k-2).
    double fs = 0.0, gs = 0.0, xp = 1.0, xm = 0.0;  // xp = y^k, xm = y^(k-1)
    const double y = static_cast<double>(x) * static_cast<double>(x);
    double fact = 6.0;  // (2k+3)! at k = 0
    for (int k = 0; k <= 11; ++k) {
      const double term = 3.0 * ((k % 2) != 0 ? -1.0 : 1.0) * 2.0 * (k + 1) / fact;
      fs += term * xp;
      gs += 2.0 * k * term * xm;
      xm = xp;
      xp *= y;
      fact *= (2.0 * k + 4) * (2.0 * k + 5);
    }
    f = static_cast<T>(fs);
    g = static_cast<T>(gs);
    return;
  }
  T s, c;
  sin_cos(x, s, c);
  const T x3 = x2 * x;
  f = T(3) * (s - x * c) / x3;
  // F'(x) = 3 (x^2 sin x - 3 (sin x - x cos x)) / x^4 = 3 sin x / x^2 - 3 F / x.
  const T fp = T(3) * s / x2 - T(3) * f / x;
  g = fp / x;
}

// The second sphere model 60 (x cos x - 3 sin x + 2x)/x^5 and its slope;
// the closed form cancels to x^5, so a series serves below |x| = 2.
template <class T>
void sphere_model_two(T x, T& f, T& fp) noexcept {
  if (std::fabs(x) < T(2)) {
    // sum d_j x^2j, d_j = 60 (-1)^j (2j+2) / (2j+5)!; slope sum 2j d_j x^(2j-1).
    const double xd = static_cast<double>(x), y = xd * xd;
    double fs = 0.0, ds = 0.0, xp = 1.0, fact = 120.0;
    for (int j = 0; j <= 13; ++j) {
      const double d = 60.0 * ((j % 2) != 0 ? -1.0 : 1.0) * (2.0 * j + 2) / fact;
      fs += d * xp;
      if (j >= 1) ds += 2.0 * j * d * xp;
      xp *= y;
      fact *= (2.0 * j + 6) * (2.0 * j + 7);
    }
    // ds holds sum 2j d_j x^2j; one x less.
    f = static_cast<T>(fs);
    fp = xd != 0.0 ? static_cast<T>(ds / xd) : T(0);
    return;
  }
  T s, c;
  sin_cos(x, s, c);
  const T num = x * c - T(3) * s + T(2) * x;
  const T dnum = T(2) - T(2) * c - x * s;
  const T x5 = x * x * x * x * x;
  f = T(60) * num / x5;
  fp = T(60) * (dnum * x - T(5) * num) / (x5 * x);
}

// sin and cos of 2 pi r for a phase r in cycles. The phase is first brought
// to [-1/2, 1/2] (exactly, in its own precision), so large indices lose no
// more than the rounding of r itself. In single precision a branch-free
// polynomial pair that the compiler can vectorise: sin and cos of pi r by
// their series to x^13 / x^12 (error below 1e-7 on [-pi/2, pi/2]), doubled.
inline constexpr float kRoundMagic = 12582912.0f;  // 1.5 * 2^23
inline float reduce_cycles(float r) noexcept { return r - ((r + kRoundMagic) - kRoundMagic); }
inline double reduce_cycles(double r) noexcept { return r - std::nearbyint(r); }

// The single-precision pair on F, a float or a vector of floats (the
// element-wise operations of GCC's vector extension): every lane takes the
// same operations in the same order as the scalar form, so all forms give
// the same bits (a file that forms them where fused multiply-adds exist, as
// under AVX-512, is compiled without contraction into them).
template <class F>
[[gnu::always_inline]] inline void sin_cos_cycles_of(const F& r, F& s, F& c) noexcept {
  const F x = 3.14159265f * (r - ((r + kRoundMagic) - kRoundMagic));
  const F x2 = x * x;
  const F sh = x * (1.0f + x2 * (-1.6666667e-1f + x2 * (8.3333333e-3f + x2 * (-1.9841270e-4f +
                                                                       x2 * (2.7557319e-6f + x2 * (-2.5052108e-8f + x2 * 1.6059044e-10f))))));
  const F ch = 1.0f + x2 * (-0.5f + x2 * (4.1666667e-2f + x2 * (-1.3888889e-3f + x2 * (2.4801587e-5f +
                                                                       x2 * (-2.7557319e-7f + x2 * 2.0876757e-9f)))));
  s = 2.0f * sh * ch;
  c = (ch - sh) * (ch + sh);
}
inline void sin_cos_cycles(float r, float& s, float& c) noexcept { sin_cos_cycles_of(r, s, c); }
inline void sin_cos_cycles(double r, double& s, double& c) noexcept {
  sin_cos(6.283185307179586 * reduce_cycles(r), s, c);
}

// exp(x) for the Debye-Waller factors: in single precision 2^n e^f with f
// within ln2/2 (Cody-Waite split, series to f^7). Branch-free and without
// float comparisons (which would keep the loop from being vectorised under
// the default trapping maths): n comes from the bits of x log2(e) + 1.5 2^23,
// results below 2^-126 are flushed to 0 by a mask, n above 127 is held there.
// Double precision uses the library exp.
//
// On F, a float or a vector of floats, with I and U the signed and unsigned
// 32-bit integers of the same shape (the same operations in every lane as
// in the scalar form); the result in out. (The builtin bit cast: the
// library's returns a vector by value, whose passing differs between
// instruction sets.)
template <class F, class I, class U>
[[gnu::always_inline]] inline void exp_fast_of(const F& x, F& out) noexcept {
  const F y = x * 1.44269504f;
  const F yr = y + kRoundMagic;
  const I n = __builtin_bit_cast(I, __builtin_bit_cast(U, yr) - __builtin_bit_cast(std::uint32_t, kRoundMagic));
  const F nf = yr - kRoundMagic;
  const F f = (x - nf * 0.693359375f) + nf * 2.12194440e-4f;
  const F e = 1.0f + f * (1.0f + f * (0.5f + f * (1.6666667e-1f + f * (4.1666667e-2f +
                                                                      f * (8.3333333e-3f + f * (1.3888889e-3f + f * 1.9841270e-4f))))));
  const I lo = I{} - 126, hi = I{} + 127;
  const I n_lo = n < lo ? lo : n;
  const I nc = n_lo > hi ? hi : n_lo;
  // All ones when n >= -126: the sign of n + 126 spread over the word, inverted.
  const U keep = ~__builtin_bit_cast(U, __builtin_bit_cast(I, __builtin_bit_cast(U, n) + 126u) >> 31);
  const F r = e * __builtin_bit_cast(F, __builtin_bit_cast(U, nc + 127) << 23);
  out = __builtin_bit_cast(F, __builtin_bit_cast(U, r) & keep);
}
inline float exp_fast(float x) noexcept {
  float e;
  exp_fast_of<float, std::int32_t, std::uint32_t>(x, e);
  return e;
}
inline double exp_fast(double x) noexcept { return std::exp(x); }

// Complex numbers of the structure-factor kernels as plain pairs (no library
// complex arithmetic in the vectorised loops).
template <class T>
struct C2 {
  T re = 0, im = 0;
};
template <class T>
inline C2<T> cmul(C2<T> a, C2<T> b) noexcept {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
template <class T>
inline T re_mul(C2<T> a, C2<T> b) noexcept {
  return a.re * b.re - a.im * b.im;
}

// Operator reductions as lane-split partial sums (the compiler keeps the
// lanes in vectors); padded is a multiple of kLanes.
inline constexpr int kLanes = 8;
template <class T>
inline T lane_sum(const T* a, const T* b, int padded) noexcept {
  T acc[kLanes] = {};
  for (int o = 0; o < padded; o += kLanes)
    for (int l = 0; l < kLanes; ++l) acc[l] += a[o + l] * b[o + l];
  T s = 0;
  for (int l = 0; l < kLanes; ++l) s += acc[l];
  return s;
}
template <class T>
inline T lane_sum(const T* a, int padded) noexcept {
  T acc[kLanes] = {};
  for (int o = 0; o < padded; o += kLanes)
    for (int l = 0; l < kLanes; ++l) acc[l] += a[o + l];
  T s = 0;
  for (int l = 0; l < kLanes; ++l) s += acc[l];
  return s;
}

// The cycle's derivative conditions for the phase.
inline bool derivatives_wanted(int p) noexcept {
  const auto& job = job::Job();
  if (!job.Cycle.Derivative_Switch || std::abs(job.Control.Cry) >= 2) return false;
  return p < 1 || p > job::kMaxPhases || !job.Cycle.No_Refined_Atoms_Flag[static_cast<std::size_t>(p - 1)];
}

// f + f' of species row (1..16) of pattern n and f''; for electrons the
// Mott-Bethe factor with the Gaussians as a (1 - exp(-b s^2))/s^2, exact at
// small s (the limit sum a b at s = 0 for a neutral species). Other rows: 0.
template <class T>
void species_factor(int n, int p, int row, T s2, T& f, T& fpp) noexcept {
  f = T(0), fpp = T(0);
  if (row < 1 || row > job::kMaxSpecies) return;
  const auto& t = job::Species_Table(n);
  const auto si = static_cast<std::size_t>(row - 1);
  const auto& rec = t.Species_Record[si];
  fpp = static_cast<T>(t.Species_F_Double_Prime[si]);
  if (std::abs(job::Phase_Pattern(p, n).Jtyp) == 4) {
    const T z_minus_f0 = static_cast<T>(rec[10]) - static_cast<T>(rec[8]) - static_cast<T>(t.Species_F_Prime[si]) -
                         (static_cast<T>(rec[0]) + static_cast<T>(rec[2]) + static_cast<T>(rec[4]) + static_cast<T>(rec[6]));
    T g = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const T a = static_cast<T>(rec[2 * j]), b = static_cast<T>(rec[2 * j + 1]);
      g += s2 > T(0) ? a * (-std::expm1(-b * s2)) / s2 : a * b;
    }
    f = static_cast<T>(0.023934) * (g + (s2 > T(0) ? z_minus_f0 / s2 : T(0)));
    return;
  }
  f = static_cast<T>(rec[8]) + static_cast<T>(t.Species_F_Prime[si]);
  for (std::size_t j = 0; j < 4; ++j) f += static_cast<T>(rec[2 * j]) * std::exp(-static_cast<T>(rec[2 * j + 1]) * s2);
}

// f + f' (tabulated, coefficient or electron factor) and f'' of every
// species row 1..16 of pattern n at s2 for phase p, entry sg at index sg.
// False (with the listing line naming reflection k) for an ion's electron
// factor at s = 0, which has no value.
template <class T>
bool pattern_species_factors(int n, int p, int k, T s2, std::array<T, job::kMaxSpecies + 1>& f_of,
                             std::array<T, job::kMaxSpecies + 1>& fpp_of);

// What the end of a structure-factor sum leaves: the result, and G+ and G-
// with dY = Re(G+ dF(h) + G- dF(-h)) (m2 not applied).
template <class T>
struct Reflection_Finish {
  T result = 0;
  T gp_re = 0, gp_im = 0, gm_re = 0, gm_im = 0;
};
// F(h) and F(-h) without the multiplier into ASFA, BSFA (m A, m B), the
// stored parts of Irf 3 or -4, the Friedel mean or |F(h)|^2, times m2, and
// FHASEN when the pattern's Fou (or, with rpa_asks, Rpa = -1) asks for it.
// With deferred, the stored parts go there instead of the job's arrays.
template <class T>
Reflection_Finish<T> finish_reflection(int n, int k, int p, T fp_re, T fp_im, T fm_re, T fm_im, T m, T m2,
                                       bool rpa_asks, Crystal_Stored_Parts* deferred = nullptr);

// The crystal sum with the positions of its atoms given by the caller
// (positions[i] for atom i of the phase, 0-based; empty: items 1-3), and,
// when position_gradient (3 per atom) is not empty and derivatives are
// formed, dY/dx, dY/dy, dY/dz of every atom with m^2 and without any sign.
//
// The forms of the point atoms' sums of the single-precision routine: Best
// takes the widest form the processor has (AVX-512, else AVX2: the atoms'
// sums across atoms, one in each lane of a vector), Avx2 and Avx512 ask for
// that form (the next narrower one where the processor lacks it), Sse2 the
// baseline form (atom by atom, the lanes over the operators). Every form
// gives the same bits (tests compare them).
enum class Sum_Kernel { Best, Sse2, Avx2, Avx512 };
template <class T>
struct Crystal_Sum_Hooks {
  std::span<const std::array<double, 3>> positions;
  std::span<T> position_gradient;
  Crystal_Stored_Parts* deferred = nullptr;  // the stored parts held, not written
  Sum_Kernel kernel = Sum_Kernel::Best;
};
// The width in floats of the form kernel stands for on this processor: 16,
// 8, or 4 for the baseline.
int Sum_Kernel_Width(Sum_Kernel kernel) noexcept;
// deriv: DERIV when to_deriv, else the caller's vector (index number - 1).
template <class T>
void crystal_sum_hooked(int n, int k, int p, int nsym, int nat, int offset, int cen, const std::array<T, 3>& h, T s2,
                        T& result, std::span<T> deriv, bool to_deriv, const Crystal_Sum_Hooks<T>& hooks);

// The symmetry-mode sum computed ahead: the positions built (job's thread)
// and the crystal gathering ready; then the sum with its own derivative row
// and stored parts (any thread).
bool modes_ahead_ready(int n, int p, int nsym, int nat, int offset);
void modes_ahead(int n, int k, int p, int nsym, int nat, int offset, int cen, const std::array<float, 3>& h, float s2,
                 float& result, std::span<float> deriv, Crystal_Stored_Parts& parts);

// The nuclear sum of a modulated phase computed ahead: the phase's work built
// on the job's thread (point atoms only, no electron data), then the sum
// with its own derivative row and stored parts on any thread.
bool modulated_ahead_ready(int n, int p, int nsym, int nat, int offset);
void modulated_ahead(int n, int k, int p, int nsym, int nat, int offset, int cen, const std::array<float, 3>& h,
                     float s2, float& result, std::span<float> deriv, Crystal_Stored_Parts& parts);

// Stops the job for atom g with a species or model number outside its table.
void stop_for_atom(int g, std::string_view what, int number);

// The object tables and the per-phase work storage back to their start.
void reset_object_tables() noexcept;
void reset_crystal_work() noexcept;

// Entry (k, n) of a reflection-by-pattern array (1-based), or nothing when the
// array is not allocated or the indices lie outside it.
template <class T>
T* reflection_entry(job::Dynamic_Array<T>& a, int k, int n) noexcept {
  if (!a.allocated() || k < 1 || n < 1) return nullptr;
  const auto r = static_cast<std::size_t>(k - 1), p = static_cast<std::size_t>(n - 1);
  if (r >= a.extent(0) || p >= a.extent(1)) return nullptr;
  return &a(r, p);
}

}  // namespace refine::scattering::detail

#endif
