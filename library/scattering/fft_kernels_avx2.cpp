// The transform kernels for AVX2 (this file alone is compiled with -mavx2;
// fft_kernels() calls it only on processors that have AVX2).
#include <immintrin.h>

#include "scattering/fft_kernels_impl.h"

namespace tavelox::fft::detail {
namespace {

typedef float Float8 __attribute__((vector_size(32)));
typedef float Float8U __attribute__((vector_size(32), aligned(4)));

template <>
struct VecTraits<8> {
  using V = Float8;
  TAVELOX_FFT_UNALIGNED_ACCESS(Float8, Float8U)
  static V splat(float x) { return V{x, x, x, x, x, x, x, x}; }
  // The real parts of the complex values in a, b (in order) to r, the
  // imaginary parts to i: a shuffle within each 128-bit half, then the
  // halves' 64-bit pieces put in order.
  static void deinterleave(V a, V b, V& r, V& i) {
    const __m256 even = _mm256_shuffle_ps(a, b, 0x88), odd = _mm256_shuffle_ps(a, b, 0xdd);
    r = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(even), 0xd8));
    i = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(odd), 0xd8));
  }
  static V swap_pairs(V a) { return __builtin_shufflevector(a, a, 1, 0, 3, 2, 5, 4, 7, 6); }
  static V alternate() { return V{-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f}; }
  // Stores lane l of y[0..3] at out[4l + u] (complex units): a 4 x 4
  // transpose of 64-bit pairs.
  static void store_rows4(float* out, const V* y) {
    const V t0 = __builtin_shufflevector(y[0], y[1], 0, 1, 8, 9, 4, 5, 12, 13);
    const V t1 = __builtin_shufflevector(y[0], y[1], 2, 3, 10, 11, 6, 7, 14, 15);
    const V t2 = __builtin_shufflevector(y[2], y[3], 0, 1, 8, 9, 4, 5, 12, 13);
    const V t3 = __builtin_shufflevector(y[2], y[3], 2, 3, 10, 11, 6, 7, 14, 15);
    store(out, __builtin_shufflevector(t0, t2, 0, 1, 2, 3, 8, 9, 10, 11));
    store(out + 8, __builtin_shufflevector(t1, t3, 0, 1, 2, 3, 8, 9, 10, 11));
    store(out + 16, __builtin_shufflevector(t0, t2, 4, 5, 6, 7, 12, 13, 14, 15));
    store(out + 24, __builtin_shufflevector(t1, t3, 4, 5, 6, 7, 12, 13, 14, 15));
  }
  // Transposes the 8 x 8 floats of r in place.
  static void transpose(V* r) {
    V t[8], u[8];
    for (int i = 0; i < 8; i += 2) {
      t[i] = __builtin_shufflevector(r[i], r[i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
      t[i + 1] = __builtin_shufflevector(r[i], r[i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    for (int i = 0; i < 8; i += 4) {
      u[i] = __builtin_shufflevector(t[i], t[i + 2], 0, 1, 8, 9, 4, 5, 12, 13);
      u[i + 1] = __builtin_shufflevector(t[i], t[i + 2], 2, 3, 10, 11, 6, 7, 14, 15);
      u[i + 2] = __builtin_shufflevector(t[i + 1], t[i + 3], 0, 1, 8, 9, 4, 5, 12, 13);
      u[i + 3] = __builtin_shufflevector(t[i + 1], t[i + 3], 2, 3, 10, 11, 6, 7, 14, 15);
    }
    for (int i = 0; i < 4; ++i) {
      r[i] = __builtin_shufflevector(u[i], u[i + 4], 0, 1, 2, 3, 8, 9, 10, 11);
      r[i + 4] = __builtin_shufflevector(u[i], u[i + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
  }
  // Stores the complex value (re[l], im[l]) of each lane l at dst[l] + at.
  static void store_lane_pairs(float* const* dst, long long at, V re, V im) {
    const V lo = __builtin_shufflevector(re, im, 0, 8, 1, 9, 4, 12, 5, 13);
    const V hi = __builtin_shufflevector(re, im, 2, 10, 3, 11, 6, 14, 7, 15);
    VecTraits<4>::store_halves(dst[0] + at, dst[1] + at, __builtin_shufflevector(lo, lo, 0, 1, 2, 3));
    VecTraits<4>::store_halves(dst[2] + at, dst[3] + at, __builtin_shufflevector(hi, hi, 0, 1, 2, 3));
    VecTraits<4>::store_halves(dst[4] + at, dst[5] + at, __builtin_shufflevector(lo, lo, 4, 5, 6, 7));
    VecTraits<4>::store_halves(dst[6] + at, dst[7] + at, __builtin_shufflevector(hi, hi, 4, 5, 6, 7));
  }
  // Stores the eight complex values (re[p], im[p]) at out with the lanes p
  // in bit-reversed order (0 4 2 6 1 5 3 7).
  static void store_reversed_pairs(float* out, V re, V im) {
    store(out, __builtin_shufflevector(re, im, 0, 8, 4, 12, 2, 10, 6, 14));
    store(out + 8, __builtin_shufflevector(re, im, 1, 9, 5, 13, 3, 11, 7, 15));
  }
};

}  // namespace

Kernels kernels_avx2() { return make_kernels<8>(); }

}  // namespace tavelox::fft::detail
