// The sixteen-lane form of Exp_Floats (maths_exp.h) for code built for
// AVX-512, in a register: for loops that take the exponentials of their
// lanes between vector passes. Its callers take it only where
// Exp_Floats_In_Vectors() holds (the first-use check found the library's
// values); the method and its constants are those maths_exp.h describes.
#ifndef TAVELOX_FOUNDATIONS_MATHS_EXP_VECTORS_H
#define TAVELOX_FOUNDATIONS_MATHS_EXP_VECTORS_H

#include <immintrin.h>

#include <cmath>
#include <cstdint>

namespace tavelox::maths::exp_vectors {

// 2^(i/32) rounded to double, less i << 47 (the part of k's bits that the
// result adds to the exponent field).
alignas(64) inline constexpr std::uint64_t kTable[32] = {
    0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51, 0x3fef72b83c7d517b,
    0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1, 0x3fef06fe0a31b715, 0x3feef1a7373aa9cb,
    0x3feedea64c123422, 0x3feece086061892d, 0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429,
    0x3feea47eb03a5585, 0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
    0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d, 0x3feee89f995ad3ad,
    0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069, 0x3fef5818dcfba487, 0x3fef7c97337b9b5f,
    0x3fefa4afa2a490da, 0x3fefd0765b6e4540};
inline constexpr double kShift = 0x1.8p+52;
inline constexpr double kInvLn2N = 0x1.71547652b82fep+0 * 32;
// The cubic of 2^(r/32) - 1 in r.
inline constexpr double kC0 = 0x1.c6af84b912394p-5 / 32 / 32 / 32;
inline constexpr double kC1 = 0x1.ebfce50fac4f3p-3 / 32 / 32;
inline constexpr double kC2 = 0x1.62e42ff0c52d6p-1 / 32;
// The arguments the vectors take; the rest go to the library.
inline constexpr float kLow = -103.97f, kHigh = 88.72f;

// Eight lanes through the reduction, the table and the cubic, in double.
// (The zero-masked forms of the conversions and shifts, with every lane
// kept, are the plain instructions without the plain forms' undefined
// source operand, which this compiler warns of once inlined.)
[[gnu::target("avx512f")]] inline __m256 Exp_8_Avx512(__m256 xs) noexcept {
  const __m512d xd = _mm512_maskz_cvtps_pd(0xff, xs);
  const __m512d inv = _mm512_set1_pd(kInvLn2N), shift = _mm512_set1_pd(kShift);
  __m512d kd = _mm512_fmadd_pd(inv, xd, shift);
  const __m512i ki = _mm512_castpd_si512(kd);
  kd = _mm512_sub_pd(kd, shift);
  const __m512d r = _mm512_fmsub_pd(inv, xd, kd);
  const __m512i low = _mm512_permutex2var_epi64(_mm512_load_si512(kTable), ki, _mm512_load_si512(kTable + 8));
  const __m512i high = _mm512_permutex2var_epi64(_mm512_load_si512(kTable + 16), ki, _mm512_load_si512(kTable + 24));
  const __mmask8 upper = _mm512_test_epi64_mask(ki, _mm512_set1_epi64(16));
  const __m512i t = _mm512_add_epi64(_mm512_mask_blend_epi64(upper, low, high), _mm512_maskz_slli_epi64(0xff, ki, 47));
  const __m512d z = _mm512_fmadd_pd(_mm512_set1_pd(kC0), r, _mm512_set1_pd(kC1));
  const __m512d r2 = _mm512_mul_pd(r, r);
  __m512d y = _mm512_fmadd_pd(_mm512_set1_pd(kC2), r, _mm512_set1_pd(1.0));
  y = _mm512_fmadd_pd(z, r2, y);
  return _mm512_maskz_cvtpd_ps(0xff, _mm512_mul_pd(y, _mm512_castsi512_pd(t)));
}

// The lanes in on: e^x with the library's bits (those outside [kLow, kHigh]
// or NaN by the library's own call); every other lane 0.
[[gnu::target("avx512f")]] inline __m512 Exp_16_Avx512(__m512 x, __mmask16 on) noexcept {
  const __mmask16 ok = _mm512_cmp_ps_mask(x, _mm512_set1_ps(kLow), _CMP_GE_OQ) &
                       _mm512_cmp_ps_mask(x, _mm512_set1_ps(kHigh), _CMP_LE_OQ);
  const __m256 a = Exp_8_Avx512(_mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(0xf, _mm512_castps_pd(x), 0)));
  const __m256 b = Exp_8_Avx512(_mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(0xf, _mm512_castps_pd(x), 1)));
  __m512 e = _mm512_castpd_ps(
      _mm512_maskz_insertf64x4(0xff, _mm512_castpd256_pd512(_mm256_castps_pd(a)), _mm256_castps_pd(b), 1));
  const unsigned rest = static_cast<unsigned>(on) & ~static_cast<unsigned>(ok) & 0xffffu;
  if (rest != 0) [[unlikely]] {
    alignas(64) float in[16], out[16];
    _mm512_store_ps(in, x);
    _mm512_store_ps(out, e);
    for (int l = 0; l < 16; ++l)
      if ((rest >> l & 1u) != 0) out[l] = std::exp(in[l]);
    e = _mm512_load_ps(out);
  }
  return _mm512_maskz_mov_ps(on, e);
}

}  // namespace tavelox::maths::exp_vectors

#endif  // TAVELOX_FOUNDATIONS_MATHS_EXP_VECTORS_H
