// The transform kernels for AVX2 (this file alone is compiled with -mavx2;
// fft_kernels() calls it only on processors that have AVX2).
#include "scattering/fft_kernels_impl.h"

namespace tavelox::fft::detail {
namespace {

typedef float Float8 __attribute__((vector_size(32)));
typedef int Int8 __attribute__((vector_size(32)));

template <>
struct VecTraits<8> {
  using V = Float8;
  static V swap_pairs(V a) { return __builtin_shuffle(a, Int8{1, 0, 3, 2, 5, 4, 7, 6}); }
  static V real_dup(V a) { return __builtin_shuffle(a, Int8{0, 0, 2, 2, 4, 4, 6, 6}); }
  static V imag_dup(V a) { return __builtin_shuffle(a, Int8{1, 1, 3, 3, 5, 5, 7, 7}); }
  static V alternate() { return V{-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f}; }
};

}  // namespace

Kernels kernels_avx2() { return make_kernels<8>(); }

}  // namespace tavelox::fft::detail
