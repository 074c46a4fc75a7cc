/*
 * Fills an array with exponentials through one of three loops: sixteen masked lanes, eight lanes,
 * or one std::exp call per value. The first use runs the best loop the processor supports on a
 * fixed sample and compares it with std::exp; the outcome is kept for the life of the process.
 * Exp_Floats and Exp_Floats_In_Vectors both rest on that choice, while Exp_Floats_With takes its
 * form from the caller and skips the comparison.
 */
#include "foundations/maths_exp.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "foundations/maths_exp_vectors.h"

namespace tavelox::maths {

namespace {

using namespace exp_vectors;

void library_values(const float* x, float* y, int n) noexcept {
  for (int i = 0; i < n; ++i) y[i] = std::exp(x[i]);
}

[[gnu::target("avx512f")]] void exp_avx512(const float* x, float* y, int n) noexcept {
  for (int q = 0; q < n; q += 16) {
    const int m = n - q < 16 ? n - q : 16;
    // One bit per remaining value: m = 3 gives 0x7. Lanes outside the mask are neither read nor
    // written, so the last block stays inside both arrays.
    const __mmask16 lanes = static_cast<__mmask16>(m == 16 ? 0xffffu : (1u << m) - 1u);
    _mm512_mask_storeu_ps(y + q, lanes, Exp_16_Avx512(_mm512_maskz_loadu_ps(lanes, x + q), lanes));
  }
}

// Four doubles of x.
[[gnu::target("avx2,fma")]] inline __m128 exp4_avx2(__m128 xs) noexcept {
  const __m256d xd = _mm256_cvtps_pd(xs);
  const __m256d inv = _mm256_set1_pd(kInvLn2N), shift = _mm256_set1_pd(kShift);
  // Adding kShift leaves the rounded k in the low mantissa bits, which ki reads as an integer;
  // subtracting it again gives k as a double.
  __m256d kd = _mm256_fmadd_pd(inv, xd, shift);
  const __m256i ki = _mm256_castpd_si256(kd);
  kd = _mm256_sub_pd(kd, shift);
  const __m256d r = _mm256_fmsub_pd(inv, xd, kd);
  const __m256i idx = _mm256_and_si256(ki, _mm256_set1_epi64x(31));
  const __m256i tab = _mm256_i64gather_epi64(reinterpret_cast<const long long*>(kTable), idx, 8);
  // The shift by 47 lifts k / 32 into the exponent field and drops the bits of kShift. For k = 33,
  // entry 1 is taken and the exponent rises by one, giving 2^(33/32).
  const __m256d s = _mm256_castsi256_pd(_mm256_add_epi64(tab, _mm256_slli_epi64(ki, 47)));
  const __m256d z = _mm256_fmadd_pd(_mm256_set1_pd(kC0), r, _mm256_set1_pd(kC1));
  const __m256d r2 = _mm256_mul_pd(r, r);
  __m256d y = _mm256_fmadd_pd(_mm256_set1_pd(kC2), r, _mm256_set1_pd(1.0));
  y = _mm256_fmadd_pd(z, r2, y);
  return _mm256_cvtpd_ps(_mm256_mul_pd(y, s));
}

[[gnu::target("avx2,fma")]] void exp_avx2(const float* x, float* y, int n) noexcept {
  const __m256 lo = _mm256_set1_ps(kLow), hi = _mm256_set1_ps(kHigh);
  int q = 0;
  for (; q + 8 <= n; q += 8) {
    const __m256 v = _mm256_loadu_ps(x + q);
    // Ordered comparisons are false for NaN, so NaN lanes also go to std::exp below.
    const int ok =
        _mm256_movemask_ps(_mm256_and_ps(_mm256_cmp_ps(v, lo, _CMP_GE_OQ), _mm256_cmp_ps(v, hi, _CMP_LE_OQ)));
    const __m256 e = _mm256_set_m128(exp4_avx2(_mm256_extractf128_ps(v, 1)), exp4_avx2(_mm256_castps256_ps128(v)));
    if (ok == 0xff) {
      _mm256_storeu_ps(y + q, e);
    } else {
      alignas(32) float in[8], out[8];
      _mm256_store_ps(in, v);
      _mm256_store_ps(out, e);
      for (int l = 0; l < 8; ++l)
        if ((ok >> l & 1) == 0) out[l] = std::exp(in[l]);
      std::memcpy(y + q, out, sizeof(out));
    }
  }
  // The last n % 8 values: n = 19 leaves three.
  library_values(x + q, y + q, n - q);
}

bool has_form(int form) noexcept {
  if (form == 3) return __builtin_cpu_supports("avx512f");
  if (form == 2) return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return form == 0;
}

void run_form(int form, const float* x, float* y, int n) noexcept {
  if (n <= 0) return;
  switch (has_form(form) ? form : 0) {
    case 3: exp_avx512(x, y, n); break;
    case 2: exp_avx2(x, y, n); break;
    default: library_values(x, y, n);
  }
}

// The best form the processor has, if its values are the library's on a
// sample: the two arguments whose last bit needs the fused operations of
// the method (a library without them rounds them the other way), values
// near both ends and across the range.
int chosen_form() noexcept {
  const int form = has_form(3) ? 3 : (has_form(2) ? 2 : 0);
  if (form == 0) return 0;
  constexpr int kSample = 4096;
  // Static buffers are fine here because the only call is the guarded initialisation in
  // form_in_use.
  static float x[kSample], mine[kSample];
  const float fixed[] = {0x1.04845ep+5f, -0x1.f8cbb2p+5f, 0.0f,     -0.0f,     1.0f, -1.0f,  kLow,  kHigh,
                         -104.0f,        89.0f,           1.0e-30f, -1.0e-30f, 0.5f, -87.5f, 88.5f, -103.5f};
  constexpr int kFixed = static_cast<int>(sizeof(fixed) / sizeof(fixed[0]));
  for (int i = 0; i < kFixed; ++i) x[i] = fixed[i];
  std::uint32_t state = 12345u;
  for (int i = kFixed; i < kSample; ++i) {
    state = state * 1664525u + 1013904223u;
    // The top 24 bits of state convert to float exactly.
    x[i] = kLow + (kHigh - kLow) * static_cast<float>(state >> 8) * 0x1.0p-24f;
  }
  run_form(form, x, mine, kSample);
  for (int i = 0; i < kSample; ++i) {
    const float ref = std::exp(x[i]);
    // Compares bits, so 0.0f and -0.0f count as different.
    if (std::memcmp(&ref, &mine[i], sizeof(float)) != 0) return 0;
  }
  return form;
}

int form_in_use() noexcept {
  static const int form = chosen_form();
  return form;
}

}  // namespace

void Exp_Floats(const float* x, float* y, int n) noexcept { run_form(form_in_use(), x, y, n); }

bool Exp_Floats_In_Vectors() noexcept { return form_in_use() != 0; }

void Exp_Floats_With(int form, const float* x, float* y, int n) noexcept { run_form(form, x, y, n); }

}  // namespace tavelox::maths
