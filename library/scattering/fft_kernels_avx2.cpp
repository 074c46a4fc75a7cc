// The transform kernels for AVX2 (this file alone is compiled with -mavx2;
// fft_kernels() calls it only on processors that have AVX2).
#include "scattering/fft_kernels_impl.h"

namespace tavelox::fft::detail {
namespace {

typedef float Float8 __attribute__((vector_size(32)));

template <>
struct VecTraits<8> {
  using V = Float8;
  static V swap_pairs(V a) { return __builtin_shufflevector(a, a, 1, 0, 3, 2, 5, 4, 7, 6); }
  static V alternate() { return V{-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f}; }
  // Stores lane l of y[0..3] at out[4l + u] (complex units): a 4 x 4
  // transpose of 64-bit pairs.
  static void store_rows4(float* out, const V* y) {
    const V t0 = __builtin_shufflevector(y[0], y[1], 0, 1, 8, 9, 4, 5, 12, 13);
    const V t1 = __builtin_shufflevector(y[0], y[1], 2, 3, 10, 11, 6, 7, 14, 15);
    const V t2 = __builtin_shufflevector(y[2], y[3], 0, 1, 8, 9, 4, 5, 12, 13);
    const V t3 = __builtin_shufflevector(y[2], y[3], 2, 3, 10, 11, 6, 7, 14, 15);
    const V r[4] = {__builtin_shufflevector(t0, t2, 0, 1, 2, 3, 8, 9, 10, 11),
                    __builtin_shufflevector(t1, t3, 0, 1, 2, 3, 8, 9, 10, 11),
                    __builtin_shufflevector(t0, t2, 4, 5, 6, 7, 12, 13, 14, 15),
                    __builtin_shufflevector(t1, t3, 4, 5, 6, 7, 12, 13, 14, 15)};
    __builtin_memcpy(out, r, sizeof r);
  }
};

}  // namespace

Kernels kernels_avx2() { return make_kernels<8>(); }

}  // namespace tavelox::fft::detail
