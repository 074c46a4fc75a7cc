// Time-of-flight peak kernels. The exponential factors of e^u erfc(y) grow
// as fast as erfc falls, so every product is either split into n factors
// (n = nint(0.003 u)) or, for y >= 20, replaced by its asymptotic series;
// the second form also keeps the back-to-back kernels continuous far out in
// the tail instead of dropping to zero. The kernels use the library erfc, not
// the fit: the fit steps by 6e-8 at 0 and its slope is not -2/sqrt(pi)
// e^(-x^2), and the moderator kernel, a second difference of such terms over
// a 5 % split of alpha, magnifies both about 400 times.
// References: W. H. Press et al., Numerical Recipes, erfc fit (6.2);
// continued fraction and series of E1 from Abramowitz & Stegun 5.1.
#include "scattering/peaks_tof.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

#include "foundations/core_intrinsics.h"

namespace tavelox::peaks {
namespace {

constexpr double kSigmaFromFwhm = 0.18033688011112042;  // 1/(8 ln 2)
constexpr double kDSigmaDH = 0.36067376022224085;       // 1/(4 ln 2)
constexpr double kSqrtPi = 1.7724538509055159;
constexpr double kTwoOverPi = 0.6366197723675814;
constexpr double kOneOverPi = 0.3183098861837907;
constexpr double kTwoOverSqrtPi = 1.128379167096;
constexpr double kEuler = 0.5772156649015328;
constexpr double kMaxwell = 81.799;
constexpr double kSplit = 0.05;
constexpr double kAsymptotic = 20.0;

// The polynomial in the exponent of the erfc fit: erfc(a) = s exp(-a^2 + fit_exponent(s)), a >= 0.
template <typename T>
T fit_exponent(T s) noexcept {
  return -T(1.26551223) +
         s * (T(1.00002368) +
              s * (T(0.37409196) +
                   s * (T(0.09678418) +
                        s * (T(-0.18628806) +
                             s * (T(0.27886807) +
                                  s * (T(-1.13520398) +
                                       s * (T(1.48851587) + s * (T(-0.82215223) + s * T(0.17087277)))))))));
}

template <typename T>
T erfc_fit(T x) noexcept {
  const T a = std::abs(x);
  const T s = T(1) / (T(1) + T(0.5) * a);
  const T r = s * std::exp(-a * a + fit_exponent(s));
  return x < T(0) ? T(2) - r : r;
}


// e^u erfc'(y) = -2/sqrt(pi) e^(u - y^2): the exponents combine exactly, so
// no factor can overflow or underflow on its own.
double exp_erfc_deriv(double u, double y) noexcept { return -kTwoOverSqrtPi * std::exp(u - y * y); }

void store(const detail::TofResult& r, float& V, Deriv_TOF_Type* deriv, int fields) noexcept {
  V = static_cast<float>(r.v);
  if (deriv == nullptr) return;
  deriv->D_Alpha = static_cast<float>(r.d_alpha);
  deriv->D_Beta = static_cast<float>(r.d_beta);
  deriv->D_Dt = static_cast<float>(r.d_dt);
  deriv->D_Sigma2 = static_cast<float>(r.d_sigma2);
  deriv->D_Fwhm = static_cast<float>(r.d_fwhm);
  if (fields >= 6) deriv->D_Eta = static_cast<float>(r.d_eta);
  if (fields >= 7) deriv->D_Tm = static_cast<float>(r.d_tm);
}

}  // namespace

double Compl_Error_Fn_dp(double x) noexcept { return erfc_fit(x); }
float Compl_Error_Fn_sp(float x) noexcept { return erfc_fit(x); }
double Compl_Error_Fn_Deriv_dp(double x) noexcept { return -kTwoOverSqrtPi * std::exp(-x * x); }
float Compl_Error_Fn_Deriv_sp(float x) noexcept { return -1.1283792f * std::exp(-x * x); }

namespace {

// a / b as a b* / |b|^2, in line, with one real division: the library's
// general complex division (a call that scales its operands and handles
// infinities and NaNs apart) costs twice as much, and the continued
// fraction below takes 120 divisions at every evaluation. Its callers keep
// |b| within 1e150, so that |b|^2 cannot overflow.
std::complex<double> divided(std::complex<double> a, std::complex<double> b) noexcept {
  const double br = b.real(), bi = b.imag();
  const double inv = 1.0 / (br * br + bi * bi);
  return {(a.real() * br + a.imag() * bi) * inv, (a.imag() * br - a.real() * bi) * inv};
}

// The continued fraction's divisions: in line while every w + k of the
// fraction stays within 1e150 (|tau| grows no larger than |z| + 120), by
// the library's division past that. One step, tau <- k / (1 + k / (z +
// tau)), as the one division k w / (w + k) with w = z + tau; the value is
// 1 / (z + tau) after the step k = 1.
template <bool Inline>
std::complex<double> fraction_step(std::complex<double> z, std::complex<double> tau, int k) noexcept {
  const std::complex<double> w = z + tau;
  return Inline ? divided(double(k) * w, w + double(k)) : double(k) * w / (w + double(k));
}

template <bool Inline>
std::complex<double> fraction_value(std::complex<double> z, std::complex<double> tau) noexcept {
  return Inline ? divided(1.0, z + tau) : 1.0 / (z + tau);
}

template <bool Inline>
std::complex<double> continued_fraction(std::complex<double> z) noexcept {
  std::complex<double> tau = 0.0;
  for (int k = 120; k >= 1; --k) tau = fraction_step<Inline>(z, tau, k);
  return fraction_value<Inline>(z, tau);
}

bool by_continued_fraction(std::complex<double> z, double rho) noexcept {
  const double x = z.real();
  return (rho > 2.0 && x > 0.0) || rho + x > 10.0 || rho >= 40.0;
}

// The continued fraction's value with the branch term below the negative
// real axis.
std::complex<double> with_branch_term(std::complex<double> z, std::complex<double> r) noexcept {
  if (z.real() <= 0.0 && std::abs(z.imag()) <= 1.0e-9) r -= std::complex<double>(0.0, std::numbers::pi) * std::exp(z);
  return r;
}

// Many arguments side by side: eight lanes of one method in vectors, every
// lane the operations of the one-argument form in its order (the file is
// built without fused multiply-adds, in every processor's form), so that
// each value is that form's bit for bit. A lane left over in a group
// repeats the group's first argument.
constexpr int kE1Lanes = 8;
using Lanes = double __attribute__((vector_size(kE1Lanes * sizeof(double))));

// Four and two of the lanes in one vector, for the forms whose registers
// are narrower than eight doubles (a wider vector there goes through the
// stack at every operation with a number).
using Lanes_4 = double __attribute__((vector_size(4 * sizeof(double))));
using Lanes_2 = double __attribute__((vector_size(2 * sizeof(double))));

// The continued fractions of eight arguments a group, every |w + k| within
// 1e150; two groups side by side, their chains of divisions overlapping.
// V holds any whole part of a group's lanes.
template <class V, int Groups>
__attribute__((always_inline)) inline void fraction_groups(const double* zr_in, const double* zi_in, double* re,
                                                           double* im) noexcept {
  constexpr int L = static_cast<int>(sizeof(V) / sizeof(double)), P = Groups * kE1Lanes / L;
  static_assert(kE1Lanes % L == 0);
  V zr[P], zi[P], tr[P], ti[P];
  const V zero = {};
  for (int g = 0; g < P; ++g) {
    for (int l = 0; l < L; ++l) zr[g][l] = zr_in[g * L + l], zi[g][l] = zi_in[g * L + l];
    tr[g] = zero, ti[g] = zero;
  }
  for (int k = 120; k >= 1; --k) {
    const double kd = double(k);
    for (int g = 0; g < P; ++g) {
      const V wr = zr[g] + tr[g], wi = zi[g] + ti[g];
      const V ar = kd * wr, ai = kd * wi;
      const V br = wr + kd, bi = wi;
      const V inv = 1.0 / (br * br + bi * bi);
      tr[g] = (ar * br + ai * bi) * inv;
      ti[g] = (ai * br - ar * bi) * inv;
    }
  }
  for (int g = 0; g < P; ++g) {
    const V br = zr[g] + tr[g], bi = zi[g] + ti[g];
    const V inv = 1.0 / (br * br + bi * bi);
    const V vr = (1.0 * br + 0.0 * bi) * inv, vi = (0.0 * br - 1.0 * bi) * inv;
    for (int l = 0; l < L; ++l) re[g * L + l] = vr[l], im[g * L + l] = vi[l];
  }
}

// The processor's widest form of the lanes, found once at the first call
// (not by the loader: resolvers it runs before a sanitizer's runtime is up
// end the program there), within the limit the tests may set. The forms
// differ only in their instructions.
enum class Lane_Form { Baseline, Avx2, Avx512 };
std::atomic<int> g_lane_limit{2};
Lane_Form lane_form() noexcept {
  static const int widest = __builtin_cpu_supports("avx512f") ? 2 : __builtin_cpu_supports("avx2") ? 1 : 0;
  return static_cast<Lane_Form>(std::min(widest, g_lane_limit.load(std::memory_order_relaxed)));
}

template <int Groups>
[[gnu::target("avx512f")]] void fraction_groups_avx512(const double* zr, const double* zi, double* re,
                                                       double* im) noexcept {
  fraction_groups<Lanes, Groups>(zr, zi, re, im);
}
template <int Groups>
[[gnu::target("avx2")]] void fraction_groups_avx2(const double* zr, const double* zi, double* re, double* im) noexcept {
  fraction_groups<Lanes_4, Groups>(zr, zi, re, im);
}

void fraction_lanes(int groups, const double* zr, const double* zi, double* re, double* im) noexcept {
  const Lane_Form form = lane_form();
  if (groups == 2) {
    if (form == Lane_Form::Avx512) return fraction_groups_avx512<2>(zr, zi, re, im);
    if (form == Lane_Form::Avx2) return fraction_groups_avx2<2>(zr, zi, re, im);
    return fraction_groups<Lanes_2, 2>(zr, zi, re, im);
  }
  if (form == Lane_Form::Avx512) return fraction_groups_avx512<1>(zr, zi, re, im);
  if (form == Lane_Form::Avx2) return fraction_groups_avx2<1>(zr, zi, re, im);
  fraction_groups<Lanes_2, 1>(zr, zi, re, im);
}

// The series' test, std::norm(term) <= 1e-30 std::norm(sum), std::norm
// being the square of std::abs: decided from the squares of the parts where
// both lie in the range of normal numbers and far enough from the test's
// bound that rounding cannot turn it (std::abs is within an ulp or two of
// the root of that sum), by the test itself elsewhere.
bool series_converged(double tr, double ti, double sr, double si) noexcept {
  const double na = tr * tr + ti * ti, nb = sr * sr + si * si;
  if (na > 1.0e-280 && na < 1.0e280 && nb > 1.0e-250 && nb < 1.0e280) {
    const double bound = 1.0e-30 * nb;
    if (na < bound * (1.0 - 1.0e-12)) return true;
    if (na > bound * (1.0 + 1.0e-12)) return false;
  }
  return std::norm(std::complex<double>(tr, ti)) <= 1.0e-30 * std::norm(std::complex<double>(sr, si));
}

// The series' sums of eight arguments, each lane ending at its own term:
// with AVX-512 and AVX2, the test decided in the vectors' masks (as
// series_converged decides it, by the test itself in the rare lane that is
// not plainly on one side of it); in the baseline form lane by lane.
template <int Groups>
__attribute__((target("avx512f"), always_inline)) inline void series_groups_avx512(const double* zr_in,
                                                                                   const double* zi_in, double* sr_out,
                                                                                   double* si_out) noexcept {
  const __m512d tiny_term = _mm512_set1_pd(1.0e-280), tiny_sum = _mm512_set1_pd(1.0e-250),
                big = _mm512_set1_pd(1.0e280);
  __m512d zr[Groups], zi[Groups], sr[Groups], si[Groups], tr[Groups], ti[Groups];
  __mmask8 open[Groups];
  for (int g = 0; g < Groups; ++g) {
    zr[g] = _mm512_loadu_pd(zr_in + g * kE1Lanes), zi[g] = _mm512_loadu_pd(zi_in + g * kE1Lanes);
    sr[g] = _mm512_set1_pd(1.0), si[g] = _mm512_setzero_pd(), tr[g] = sr[g], ti[g] = si[g];
    open[g] = 0xff;
  }
  for (int k = 1; k <= 150; ++k) {
    const double kd = double(k), d = double(k + 1) * double(k + 1);
    const __m512d vd = _mm512_set1_pd(d);
    int still = 0;
    for (int g = 0; g < Groups; ++g) {
      const __m512d nr = -tr[g] * kd, ni = -ti[g] * kd;
      const __m512d pr = nr * zr[g] - ni * zi[g], pi = nr * zi[g] + ni * zr[g];
      tr[g] = _mm512_mask_div_pd(tr[g], open[g], pr, vd);
      ti[g] = _mm512_mask_div_pd(ti[g], open[g], pi, vd);
      sr[g] = _mm512_mask_add_pd(sr[g], open[g], sr[g], tr[g]);
      si[g] = _mm512_mask_add_pd(si[g], open[g], si[g], ti[g]);
      const __m512d na = tr[g] * tr[g] + ti[g] * ti[g], nb = sr[g] * sr[g] + si[g] * si[g];
      const __m512d bound = 1.0e-30 * nb;
      const __mmask8 normal = _mm512_cmp_pd_mask(na, tiny_term, _CMP_GT_OQ) & _mm512_cmp_pd_mask(na, big, _CMP_LT_OQ) &
                              _mm512_cmp_pd_mask(nb, tiny_sum, _CMP_GT_OQ) & _mm512_cmp_pd_mask(nb, big, _CMP_LT_OQ);
      const __mmask8 below = normal & _mm512_cmp_pd_mask(na, bound * (1.0 - 1.0e-12), _CMP_LT_OQ);
      const __mmask8 above = normal & _mm512_cmp_pd_mask(na, bound * (1.0 + 1.0e-12), _CMP_GT_OQ);
      const auto unsure = static_cast<__mmask8>(open[g] & ~(below | above));
      open[g] = static_cast<__mmask8>(open[g] & ~below);
      if (unsure != 0) {
        alignas(64) double t_r[kE1Lanes], t_i[kE1Lanes], s_r[kE1Lanes], s_i[kE1Lanes];
        _mm512_store_pd(t_r, tr[g]), _mm512_store_pd(t_i, ti[g]);
        _mm512_store_pd(s_r, sr[g]), _mm512_store_pd(s_i, si[g]);
        for (int l = 0; l < kE1Lanes; ++l)
          if ((unsure >> l & 1) != 0 && series_converged(t_r[l], t_i[l], s_r[l], s_i[l]))
            open[g] = static_cast<__mmask8>(open[g] & ~(1u << l));
      }
      still |= open[g];
    }
    if (still == 0) break;
  }
  for (int g = 0; g < Groups; ++g)
    _mm512_storeu_pd(sr_out + g * kE1Lanes, sr[g]), _mm512_storeu_pd(si_out + g * kE1Lanes, si[g]);
}

// The same with AVX2, each group's eight lanes in two vectors of four, the
// test's masks from the comparisons' signs.
template <int Groups>
__attribute__((target("avx2"), always_inline)) inline void series_groups_avx2(const double* zr_in, const double* zi_in,
                                                                              double* sr_out, double* si_out) noexcept {
  constexpr int P = 2 * Groups;  // vectors of four
  const __m256d tiny_term = _mm256_set1_pd(1.0e-280), tiny_sum = _mm256_set1_pd(1.0e-250),
                big = _mm256_set1_pd(1.0e280), small_part = _mm256_set1_pd(1.0e-30),
                low = _mm256_set1_pd(1.0 - 1.0e-12), high = _mm256_set1_pd(1.0 + 1.0e-12), sign = _mm256_set1_pd(-0.0);
  __m256d zr[P], zi[P], sr[P], si[P], tr[P], ti[P];
  unsigned open[P];
  for (int g = 0; g < P; ++g) {
    zr[g] = _mm256_loadu_pd(zr_in + 4 * g), zi[g] = _mm256_loadu_pd(zi_in + 4 * g);
    sr[g] = _mm256_set1_pd(1.0), si[g] = _mm256_setzero_pd(), tr[g] = sr[g], ti[g] = si[g];
    open[g] = 0xf;
  }
  // A mask of four lanes, one bit a lane, as a vector of lane masks.
  alignas(32) static constexpr std::int64_t kMasks[16][4] = {
      {0, 0, 0, 0},   {-1, 0, 0, 0},   {0, -1, 0, 0},   {-1, -1, 0, 0},  {0, 0, -1, 0},  {-1, 0, -1, 0},
      {0, -1, -1, 0}, {-1, -1, -1, 0}, {0, 0, 0, -1},   {-1, 0, 0, -1},  {0, -1, 0, -1}, {-1, -1, 0, -1},
      {0, 0, -1, -1}, {-1, 0, -1, -1}, {0, -1, -1, -1}, {-1, -1, -1, -1}};
  for (int k = 1; k <= 150; ++k) {
    const double kd = double(k), d = double(k + 1) * double(k + 1);
    const __m256d vk = _mm256_set1_pd(kd), vd = _mm256_set1_pd(d);
    unsigned still = 0;
    for (int g = 0; g < P; ++g) {
      const __m256d use = _mm256_load_pd(reinterpret_cast<const double*>(kMasks[open[g]]));
      const __m256d nr = _mm256_mul_pd(_mm256_xor_pd(tr[g], sign), vk),
                    ni = _mm256_mul_pd(_mm256_xor_pd(ti[g], sign), vk);
      const __m256d pr = _mm256_sub_pd(_mm256_mul_pd(nr, zr[g]), _mm256_mul_pd(ni, zi[g])),
                    pi = _mm256_add_pd(_mm256_mul_pd(nr, zi[g]), _mm256_mul_pd(ni, zr[g]));
      tr[g] = _mm256_blendv_pd(tr[g], _mm256_div_pd(pr, vd), use);
      ti[g] = _mm256_blendv_pd(ti[g], _mm256_div_pd(pi, vd), use);
      sr[g] = _mm256_blendv_pd(sr[g], _mm256_add_pd(sr[g], tr[g]), use);
      si[g] = _mm256_blendv_pd(si[g], _mm256_add_pd(si[g], ti[g]), use);
      const __m256d na = _mm256_add_pd(_mm256_mul_pd(tr[g], tr[g]), _mm256_mul_pd(ti[g], ti[g])),
                    nb = _mm256_add_pd(_mm256_mul_pd(sr[g], sr[g]), _mm256_mul_pd(si[g], si[g]));
      const __m256d bound = _mm256_mul_pd(small_part, nb);
      const __m256d normal =
          _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(na, tiny_term, _CMP_GT_OQ), _mm256_cmp_pd(na, big, _CMP_LT_OQ)),
                        _mm256_and_pd(_mm256_cmp_pd(nb, tiny_sum, _CMP_GT_OQ), _mm256_cmp_pd(nb, big, _CMP_LT_OQ)));
      const auto below = static_cast<unsigned>(
          _mm256_movemask_pd(_mm256_and_pd(normal, _mm256_cmp_pd(na, _mm256_mul_pd(bound, low), _CMP_LT_OQ))));
      const auto above = static_cast<unsigned>(
          _mm256_movemask_pd(_mm256_and_pd(normal, _mm256_cmp_pd(na, _mm256_mul_pd(bound, high), _CMP_GT_OQ))));
      const unsigned unsure = open[g] & ~(below | above) & 0xfu;
      open[g] &= ~below & 0xfu;
      if (unsure != 0) {
        alignas(32) double t_r[4], t_i[4], s_r[4], s_i[4];
        _mm256_store_pd(t_r, tr[g]), _mm256_store_pd(t_i, ti[g]);
        _mm256_store_pd(s_r, sr[g]), _mm256_store_pd(s_i, si[g]);
        for (int l = 0; l < 4; ++l)
          if ((unsure >> l & 1u) != 0 && series_converged(t_r[l], t_i[l], s_r[l], s_i[l])) open[g] &= ~(1u << l);
      }
      still |= open[g];
    }
    if (still == 0) break;
  }
  for (int g = 0; g < P; ++g) _mm256_storeu_pd(sr_out + 4 * g, sr[g]), _mm256_storeu_pd(si_out + 4 * g, si[g]);
}

__attribute__((target("avx2"))) void series_lanes_avx2(int groups, const double* zr, const double* zi, double* sr,
                                                       double* si) noexcept {
  if (groups == 2)
    series_groups_avx2<2>(zr, zi, sr, si);
  else
    series_groups_avx2<1>(zr, zi, sr, si);
}

__attribute__((target("avx512f"))) void series_lanes_avx512(int groups, const double* zr, const double* zi, double* sr,
                                                            double* si) noexcept {
  if (groups == 2)
    series_groups_avx512<2>(zr, zi, sr, si);
  else
    series_groups_avx512<1>(zr, zi, sr, si);
}

// V and M (its masks) hold any whole part of the eight lanes.
template <class V, class M>
__attribute__((always_inline)) inline void series_by_lane(const double* zr_in, const double* zi_in, double* sr_out,
                                                          double* si_out) noexcept {
  constexpr int L = static_cast<int>(sizeof(V) / sizeof(double)), P = kE1Lanes / L;
  static_assert(kE1Lanes % L == 0 && sizeof(M) == sizeof(V));
  V zr[P], zi[P], sr[P], si[P], tr[P], ti[P];
  M open[P];
  const V zero = {}, one = zero + 1.0;
  for (int g = 0; g < P; ++g) {
    for (int l = 0; l < L; ++l) zr[g][l] = zr_in[g * L + l], zi[g][l] = zi_in[g * L + l];
    sr[g] = one, si[g] = zero, tr[g] = one, ti[g] = zero;
    open[g] = ~M{};
  }
  int open_count = kE1Lanes;
  for (int k = 1; k <= 150 && open_count > 0; ++k) {
    // term = -term * k * z / ((k + 1) (k + 1)), as complex times real,
    // complex times complex and complex over real.
    const double kd = double(k), d = double(k + 1) * double(k + 1);
    for (int g = 0; g < P; ++g) {
      const V nr = -tr[g] * kd, ni = -ti[g] * kd;
      const V pr = nr * zr[g] - ni * zi[g], pi = nr * zi[g] + ni * zr[g];
      tr[g] = open[g] ? pr / d : tr[g];
      ti[g] = open[g] ? pi / d : ti[g];
      sr[g] = open[g] ? sr[g] + tr[g] : sr[g];
      si[g] = open[g] ? si[g] + ti[g] : si[g];
      for (int l = 0; l < L; ++l)
        if (open[g][l] != 0 && series_converged(tr[g][l], ti[g][l], sr[g][l], si[g][l])) {
          open[g][l] = 0;
          --open_count;
        }
    }
  }
  for (int g = 0; g < P; ++g)
    for (int l = 0; l < L; ++l) sr_out[g * L + l] = sr[g][l], si_out[g * L + l] = si[g][l];
}
using Lane_Mask_2 = long long __attribute__((vector_size(2 * sizeof(long long))));

// The baseline form (the vector forms decide the test in masks).
void series_lanes_by_lane(const double* zr, const double* zi, double* sr, double* si) noexcept {
  series_by_lane<Lanes_2, Lane_Mask_2>(zr, zi, sr, si);
}

}  // namespace

std::complex<double> Exp_Times_E1_Complex(std::complex<double> z) noexcept {
  const double rho = std::abs(z);
  if (rho == 0.0) return {1.0e300, 0.0};
  if (by_continued_fraction(z, rho))
    return with_branch_term(z, rho < 1.0e150 ? continued_fraction<true>(z) : continued_fraction<false>(z));
  std::complex<double> sum = 1.0, term = 1.0;
  for (int k = 1; k <= 150; ++k) {
    term = -term * double(k) * z / (double(k + 1) * double(k + 1));
    sum += term;
    // |term| <= 1e-15 |sum|, squared: no square roots in the loop.
    if (std::norm(term) <= 1.0e-30 * std::norm(sum)) break;
  }
  return std::exp(z) * (-kEuler - std::log(z) + z * sum);
}

void detail::Limit_E1_Lanes(int level) noexcept {
  g_lane_limit.store(std::clamp(level, 0, 2), std::memory_order_relaxed);
}

void Exp_Times_E1_Complex_Many(const std::complex<double>* z, std::complex<double>* out, int n) noexcept {
  // Each argument's method as the one-argument form chooses it: the lanes
  // of the in-line continued fraction and of the series, the rest alone.
  enum Method : unsigned char { kAlone, kFraction, kSeries };
  // Both flush at two groups of lanes.
  constexpr int kMost[2] = {2 * kE1Lanes, 2 * kE1Lanes};
  int index[2][2 * kE1Lanes];
  int count[2] = {0, 0};
  auto flush = [&](int m) {
    double zr[2 * kE1Lanes], zi[2 * kE1Lanes], vr[2 * kE1Lanes], vi[2 * kE1Lanes];
    const int groups = count[m] > kE1Lanes ? 2 : 1;
    for (int l = 0; l < groups * kE1Lanes; ++l) {
      const std::complex<double> a = z[index[m][l < count[m] ? l : 0]];
      zr[l] = a.real(), zi[l] = a.imag();
    }
    if (m == 0)
      fraction_lanes(groups, zr, zi, vr, vi);
    else if (lane_form() == Lane_Form::Avx512)
      series_lanes_avx512(groups, zr, zi, vr, vi);
    else if (lane_form() == Lane_Form::Avx2)
      series_lanes_avx2(groups, zr, zi, vr, vi);
    else
      for (int g = 0; g < groups; ++g)
        series_lanes_by_lane(zr + g * kE1Lanes, zi + g * kE1Lanes, vr + g * kE1Lanes, vi + g * kE1Lanes);
    for (int l = 0; l < count[m]; ++l) {
      const int i = index[m][l];
      const std::complex<double> v(vr[l], vi[l]);
      out[i] = m == 0 ? with_branch_term(z[i], v) : std::exp(z[i]) * (-kEuler - std::log(z[i]) + z[i] * v);
    }
    count[m] = 0;
  };
  for (int i = 0; i < n; ++i) {
    const double rho = std::abs(z[i]);
    Method method = kAlone;
    if (rho != 0.0 && std::isfinite(rho))
      method = by_continued_fraction(z[i], rho) ? (rho < 1.0e150 ? kFraction : kAlone) : kSeries;
    if (method == kAlone) {
      out[i] = Exp_Times_E1_Complex(z[i]);
      continue;
    }
    const int m = method == kFraction ? 0 : 1;
    index[m][count[m]++] = i;
    if (count[m] == kMost[m]) flush(m);
  }
  for (int m = 0; m < 2; ++m)
    if (count[m] == 1) {
      out[index[m][0]] = Exp_Times_E1_Complex(z[index[m][0]]);
    } else if (count[m] > 1) {
      flush(m);
    }
}

namespace detail {

int exp_split_count(double u) noexcept {
  const int n = nint(0.003 * u);
  return n < 2 ? 1 : n;
}

double exp_erfc(double u, double y) noexcept {
  if (y >= kAsymptotic) {
    const double w = 1.0 / (2.0 * y * y);
    const double series = 1.0 + w * (-1.0 + w * (3.0 + w * (-15.0 + w * (105.0 + w * (-945.0 + w * 10395.0)))));
    return std::exp(u - y * y) / (kSqrtPi * y) * series;
  }
  if (y >= 0.0) {
    // erfc(y) e^(y^2) stays a normal number below the switch, and the one
    // exponential e^(u - y^2) cannot overflow where the kernels call this.
    return std::exp(u - y * y) * (std::erfc(y) * std::exp(y * y));
  }
  const int n = exp_split_count(u);
  const double g = std::exp(u / n);
  double r = g * std::erfc(y);
  // erfc(y) > 1 here: a product that has overflowed (or is not a number)
  // stays so, and n reaches the range of int for a large u.
  for (int i = 1; i < n && std::isfinite(r); ++i) r *= g;
  return r;
}

void moderator_arguments(double t, double alpha, double beta, double H, std::complex<double>* z) noexcept {
  const std::complex<double> z3(-alpha * t, 0.5 * alpha * H);
  z[0] = (1.0 - kSplit) * z3, z[1] = (1.0 + kSplit) * z3, z[2] = z3, z[3] = {-beta * t, 0.5 * beta * H};
}

void back_to_back_arguments(double t, double alpha, double beta, double H, std::complex<double>* z) noexcept {
  z[0] = {alpha * t, 0.5 * alpha * H}, z[1] = {-beta * t, 0.5 * beta * H};
}

TofResult moderator(double t, double d, double alpha, double beta, double H, double eta, double Tm, double f,
                    bool lorentzian, bool derivatives, const std::complex<double>* e1) noexcept {
  TofResult out;
  const double s2 = kSigmaFromFwhm * H * H;
  const double s = std::sqrt(2.0 * s2);
  const double e = 1.0 / s;
  const double lam = d * f;
  const double R = std::exp(-kMaxwell / (Tm * lam * lam));
  const double k = kSplit;
  const double a[4] = {alpha * (1.0 - k), alpha * (1.0 + k), alpha, beta};
  const double N = 0.25 * alpha * (1.0 - k * k) / (k * k);
  const double a1b = a[0] - beta, a2b = a[1] - beta, ab = alpha - beta;
  const double c[4] = {1.0 - R * a[0] / a1b, 1.0 - R * a[1] / a2b, -2.0 * (1.0 - R * alpha / ab),
                       2.0 * R * alpha * alpha * beta * k * k / (a1b * ab * a2b)};
  double y[4], u[4], T[4];
  double G = 0.0;
  for (int i = 0; i < 4; ++i) {
    y[i] = (a[i] * s2 - t) * e;
    u[i] = 0.5 * a[i] * (a[i] * s2 - 2.0 * t);
    T[i] = exp_erfc(u[i], y[i]);
    G += c[i] * T[i];
  }
  std::complex<double> F[4];
  double Lw[4] = {0, 0, 0, 0};
  double L = 0.0;
  const std::complex<double> z3(-alpha * t, 0.5 * alpha * H);
  if (lorentzian) {
    if (e1 != nullptr) {
      for (int i = 0; i < 4; ++i) F[i] = e1[i];
    } else {
      std::complex<double> z[4];
      moderator_arguments(t, alpha, beta, H, z);
      Exp_Times_E1_Complex_Many(z, F, 4);
    }
    for (int i = 0; i < 4; ++i) {
      Lw[i] = -kTwoOverPi * F[i].imag();
      L += c[i] * Lw[i];
    }
    out.v = N * ((1.0 - eta) * G + eta * L);
  } else {
    out.v = N * G;
  }
  if (!derivatives) return out;

  const double dca[4] = {R * beta * (1.0 - k) / (a1b * a1b), R * beta * (1.0 + k) / (a2b * a2b),
                         -2.0 * R * beta / (ab * ab),
                         -2.0 * R * alpha * beta * k * k *
                             (alpha * alpha * alpha - 3.0 * alpha * beta * beta - alpha * alpha * alpha * k * k +
                              2.0 * beta * beta * beta) /
                             (a1b * a1b * ab * ab * a2b * a2b)};
  const double dcb[4] = {-R * a[0] / (a1b * a1b), -R * a[1] / (a2b * a2b), 2.0 * R * alpha / (ab * ab),
                         -(alpha / beta) * dca[3]};
  const double tm_factor = kMaxwell / (Tm * Tm * lam * lam) * R;
  const double dcr[4] = {-a[0] / a1b, -a[1] / a2b, 2.0 * alpha / ab, 2.0 * alpha * alpha * beta * k * k / (a1b * ab * a2b)};
  const double rate_scale[3] = {1.0 - k, 1.0 + k, 1.0};

  double gt = 0.0, ga = 0.0, gb = 0.0, gh = 0.0, gtm = 0.0;
  if (static_cast<float>(G) > 1.0e-35f) {
    double Ep[4];
    for (int i = 0; i < 4; ++i) Ep[i] = exp_erfc_deriv(u[i], y[i]);
    double sum_cat = 0.0, sum_cep = 0.0, sum_ca2t = 0.0, sum_cep_h = 0.0;
    for (int i = 0; i < 4; ++i) {
      sum_cat += c[i] * a[i] * T[i];
      sum_cep += c[i] * Ep[i];
      sum_ca2t += c[i] * a[i] * a[i] * T[i];
      sum_cep_h += c[i] * (a[i] * s2 + t) * Ep[i];
      ga += dca[i] * T[i];
      gb += dcb[i] * T[i];
      gtm += dcr[i] * T[i];
    }
    gt = -sum_cat - e * sum_cep;
    for (int i = 0; i < 3; ++i) ga += s * c[i] * rate_scale[i] * (y[i] * T[i] + 0.5 * Ep[i]);
    gb += s * c[3] * (y[3] * T[3] + 0.5 * Ep[3]);
    gh = kSigmaFromFwhm * H * sum_ca2t + kDSigmaDH * H * e * e * e * sum_cep_h;
    gtm *= tm_factor;
    ga += G / alpha;  // N is proportional to alpha
  }
  double lt = 0.0, la = 0.0, lb = 0.0, lh = 0.0, ltm = 0.0;
  if (lorentzian) {
    const std::complex<double> w = alpha / z3;
    double sum_c = 0.0, sum_cal = 0.0, sum_caref = 0.0;
    for (int i = 0; i < 4; ++i) {
      sum_c += c[i];
      sum_cal += c[i] * a[i] * Lw[i];
      sum_caref += c[i] * a[i] * F[i].real();
      la += dca[i] * Lw[i];
      lb += dcb[i] * Lw[i];
      ltm += dcr[i] * Lw[i];
    }
    lt = -sum_cal - kTwoOverPi * w.imag() * sum_c;
    for (int i = 0; i < 3; ++i) la += c[i] * rate_scale[i] * (-t * Lw[i] - H * kOneOverPi * F[i].real());
    lb += c[3] * (-t * Lw[3] - H * kOneOverPi * F[3].real());
    lh = kOneOverPi * (-sum_caref + w.real() * sum_c);
    ltm *= tm_factor;
    out.d_dt = N * ((1.0 - eta) * gt + eta * lt);
    out.d_beta = N * ((1.0 - eta) * gb + eta * lb);
    out.d_fwhm = N * ((1.0 - eta) * gh + eta * lh);
    out.d_tm = N * ((1.0 - eta) * gtm + eta * ltm);
    out.d_alpha = N * ((1.0 - eta) * ga + eta * (la + L / alpha));
    out.d_eta = N * (L - G);
  } else {
    out.d_dt = N * gt;
    out.d_beta = N * gb;
    out.d_fwhm = N * gh;
    out.d_tm = N * gtm;
    out.d_alpha = N * ga;
    out.d_eta = 0.0;
  }
  out.d_sigma2 = out.d_fwhm / (kDSigmaDH * H);
  return out;
}

namespace {

// The Gaussian part shared by both back-to-back kernels.
struct B2BGauss {
  double N, s2, s, e, u1, y1, u2, y2, T1, T2, G;
};

B2BGauss b2b_gauss(double t, double alpha, double beta, double s2) noexcept {
  B2BGauss g{};
  g.s2 = s2;
  g.s = std::sqrt(2.0 * s2);
  g.e = 1.0 / g.s;
  g.N = 0.5 * alpha * beta / (alpha + beta);
  g.u1 = 0.5 * alpha * (alpha * s2 + 2.0 * t);
  g.y1 = (alpha * s2 + t) * g.e;
  g.u2 = 0.5 * beta * (beta * s2 - 2.0 * t);
  g.y2 = (beta * s2 - t) * g.e;
  g.T1 = exp_erfc(g.u1, g.y1);
  g.T2 = exp_erfc(g.u2, g.y2);
  g.G = g.N * (g.T1 + g.T2);
  return g;
}

// Gaussian partials with respect to t, alpha, beta and sigma^2.
void b2b_gauss_partials(const B2BGauss& g, double t, double alpha, double beta, double& dt, double& da, double& db,
                        double& ds2) noexcept {
  const double E1 = exp_erfc_deriv(g.u1, g.y1);
  const double E2 = exp_erfc_deriv(g.u2, g.y2);
  const double e3 = g.e * g.e * g.e;
  dt = g.N * (alpha * g.T1 - beta * g.T2 + g.e * (E1 - E2));
  da = g.N * (2.0 * g.G / (alpha * alpha) + g.s * (g.y1 * g.T1 + 0.5 * E1));
  db = g.N * (2.0 * g.G / (beta * beta) + g.s * (g.y2 * g.T2 + 0.5 * E2));
  ds2 = 0.5 * g.N *
        (alpha * alpha * g.T1 + beta * beta * g.T2 + 2.0 * e3 * (alpha * g.s2 - t) * E1 +
         2.0 * e3 * (beta * g.s2 + t) * E2);
}

}  // namespace

TofResult back_to_back_pvoigt(double t, double alpha, double beta, double H, double eta, bool lorentzian,
                              bool derivatives, const std::complex<double>* e1) noexcept {
  TofResult out;
  const B2BGauss g = b2b_gauss(t, alpha, beta, kSigmaFromFwhm * H * H);
  std::complex<double> F1, F2;
  double L1 = 0.0, L2 = 0.0, L = 0.0;
  if (lorentzian) {
    if (e1 != nullptr) {
      F1 = e1[0];
      F2 = e1[1];
    } else {
      std::complex<double> z[2], F[2];
      back_to_back_arguments(t, alpha, beta, H, z);
      Exp_Times_E1_Complex_Many(z, F, 2);
      F1 = F[0];
      F2 = F[1];
    }
    L1 = -kTwoOverPi * F1.imag();
    L2 = -kTwoOverPi * F2.imag();
    L = g.N * (L1 + L2);
    out.v = (1.0 - eta) * g.G + eta * L;
  } else {
    out.v = g.G;
  }
  if (!derivatives) return out;
  double gt = 0.0, ga = 0.0, gb = 0.0, gs2 = 0.0;
  if (static_cast<float>(g.G) > 1.0e-30f) b2b_gauss_partials(g, t, alpha, beta, gt, ga, gb, gs2);
  const double gh = gs2 * kDSigmaDH * H;  // dsigma2/dH = H/(4 ln 2)
  if (lorentzian) {
    const double Q1 = -kTwoOverPi * F1.real(), Q2 = -kTwoOverPi * F2.real();
    const double lt = g.N * (alpha * L1 - beta * L2);
    const double la = g.N * (2.0 * L / (alpha * alpha) + t * L1 + 0.5 * H * Q1);
    const double lb = g.N * (2.0 * L / (beta * beta) - t * L2 + 0.5 * H * Q2);
    const double lh = 0.5 * g.N * (alpha * Q1 + beta * Q2);
    out.d_dt = (1.0 - eta) * gt + eta * lt;
    out.d_alpha = (1.0 - eta) * ga + eta * la;
    out.d_beta = (1.0 - eta) * gb + eta * lb;
    out.d_fwhm = (1.0 - eta) * gh + eta * lh;
    out.d_eta = L - g.G;
  } else {
    out.d_dt = gt;
    out.d_alpha = ga;
    out.d_beta = gb;
    out.d_fwhm = gh;
    out.d_eta = 0.0;
  }
  out.d_sigma2 = out.d_fwhm / (kDSigmaDH * H);
  return out;
}

TofResult back_to_back_gauss(double t, double alpha, double beta, double sigma2, bool derivatives) noexcept {
  TofResult out;
  const B2BGauss g = b2b_gauss(t, alpha, beta, sigma2);
  out.v = g.G;
  if (!derivatives || static_cast<float>(out.v) <= 1.0e-30f) return out;
  b2b_gauss_partials(g, t, alpha, beta, out.d_dt, out.d_alpha, out.d_beta, out.d_sigma2);
  out.d_fwhm = 2.0 * out.d_sigma2 * std::sqrt(kSigmaFromFwhm * sigma2);
  return out;
}

}  // namespace detail

void Tof_Moderator_PVoigt(float t, float d, float alpha, float beta, float H, float eta, float Tm, float f, float& V,
                          Deriv_TOF_Type* deriv, const std::complex<double>* e1) noexcept {
  store(detail::moderator(t, d, alpha, beta, H, eta, Tm, f, Tof_Lorentzian_Flag, deriv != nullptr, e1), V, deriv, 7);
}

void Tof_BackToBack_PVoigt(float t, float alpha, float beta, float H, float eta, float& V, Deriv_TOF_Type* deriv,
                           const std::complex<double>* e1) noexcept {
  store(detail::back_to_back_pvoigt(t, alpha, beta, H, eta, Tof_Lorentzian_Flag, deriv != nullptr, e1), V, deriv, 6);
}

void Tof_Moderator_E1_Arguments(float t, float alpha, float beta, float H, std::complex<double>* z) noexcept {
  detail::moderator_arguments(t, alpha, beta, H, z);
}

void Tof_BackToBack_E1_Arguments(float t, float alpha, float beta, float H, std::complex<double>* z) noexcept {
  detail::back_to_back_arguments(t, alpha, beta, H, z);
}

void Tof_BackToBack_Gauss(float t, float alpha, float beta, float sigma2, float& V, Deriv_TOF_Type* deriv) noexcept {
  store(detail::back_to_back_gauss(t, alpha, beta, sigma2, deriv != nullptr), V, deriv, 5);
}

}  // namespace tavelox::peaks
