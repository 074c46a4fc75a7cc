// Radix-step kernels of the transforms in fft.cpp, compiled once for SSE2
// (every x86-64 processor) and once for AVX2; fft_kernels() picks one at run
// time. Data are interleaved single-precision complex values (float pairs);
// offsets are in complex units. Neither build contracts products into fused
// multiply-adds, so both give the same bits.
#ifndef TAVELOX_SCATTERING_FFT_KERNELS_H
#define TAVELOX_SCATTERING_FFT_KERNELS_H

namespace tavelox::fft::detail {

// One radix step. Butterfly (p, k, q), p < m, k < count, q < run, reads input
// t < radix at in + q + k*in_k + p*in_p + t*in_t and writes output u at
// out + q + k*out_k + p*out_p + u*out_u; when m > 1, output u >= 1 is then
// multiplied by twiddles[p*(radix-1) + u-1]. Inputs are multiplied by scale
// first when scale is not 1. Radices above 5 take the roots W_radix^k (k < radix)
// from roots.
struct StageCall {
  int radix = 2;
  long long m = 1;
  long long count = 1;
  long long run = 1;
  long long in_k = 0, in_p = 0, in_t = 0;
  long long out_k = 0, out_p = 0, out_u = 0;
  const float* in = nullptr;
  float* out = nullptr;
  const float* twiddles = nullptr;
  const float* twiddles_imag = nullptr;  // lane_stage only
  const float* roots = nullptr;
  float sign = -1.0f;
  float scale = 1.0f;
};

// Largest radix the general kernel takes; larger prime factors go through
// Bluestein's chirp transform.
inline constexpr int kMaxGeneralRadix = 61;

// The L-shaped butterflies of one split-radix block of h = 4q points at
// re/im[0..h), with the rotation factors of its stage (entries 0..q-1).
struct SplitRadixCall {
  float* re = nullptr;
  float* im = nullptr;
  long long q = 0;
  const float* cc1 = nullptr;
  const float* ss1 = nullptr;
  const float* cc3 = nullptr;
  const float* ss3 = nullptr;
};

// The rotation factors of one split-radix stage (entries 0..q-1).
struct SplitRadixFactors {
  const float* cc1 = nullptr;
  const float* ss1 = nullptr;
  const float* cc3 = nullptr;
  const float* ss3 = nullptr;
};

// Most blocks a split-radix leaf call transforms at once (one per lane), and
// the longest leaf.
inline constexpr int kMaxSplitRadixLanes = 8;
inline constexpr long long kMaxSplitRadixLeaf = 128;

// Whole sub-transforms of h points (the block at stage `stage` and every
// block below it) at re/im + offsets[l] for each lane l < lanes: all of them
// are copied into lane_re/lane_im (h * lanes floats each, point-major), run
// there side by side with the same operations as one block alone, and
// copied back. Offsets may repeat (a repeated block is written twice with
// the same values).
// With out set, the results go instead straight to their places in the
// transform's interleaved complex output: point e of lane l to
// out[out_offsets[l] + rev(e) * out_step] (rev reversing the bits of e below
// h; out_offsets[l] is offsets[l] with the transform's bits reversed), the
// real part multiplied by out_re and the imaginary part by out_im (1 and 1
// forward; 1/n and -1/n inverse, the same bits as dividing by n and -n, n
// being a power of two). re and im then keep the blocks' values before the leaf.
struct SplitRadixLeafCall {
  float* re = nullptr;
  float* im = nullptr;
  const long long* offsets = nullptr;
  long long h = 0;
  int stage = 0;
  const SplitRadixFactors* factors = nullptr;  // indexed by stage
  float* lane_re = nullptr;
  float* lane_im = nullptr;
  float* out = nullptr;
  const long long* out_offsets = nullptr;
  long long out_step = 0;
  float out_re = 1.0f;
  float out_im = 1.0f;
};

// The bit-reversal permutation that ends the split-radix transform of
// 2^levels points (levels >= 2 log2(split_radix_lanes)) where the leaves
// have not written the output themselves: out (interleaved complex) at k
// gets (re, im) at the index of k's bits reversed, divided by divisor and
// -divisor when inverse.
struct SplitRadixOutputCall {
  const float* re = nullptr;
  const float* im = nullptr;
  float* out = nullptr;
  int levels = 0;
  bool inverse = false;
  float divisor = 1.0f;
};

struct Kernels {
  // A radix step as described by StageCall.
  void (*stage)(const StageCall&);
  // The first step of one contiguous line (radix 2..5, in_t = m, run = 1):
  // inputs at in[p + t*m], outputs at out[radix*p + u], vectorised over p;
  // the factor of (p, u) is stored output-major at [(u-1)*m + p] as the pairs
  // (re, re) in twiddles and (-im, im) in twiddles_imag.
  void (*lane_stage)(const StageCall&);
  void (*split_radix_block)(const SplitRadixCall&);
  // Leaf sub-transforms as described by SplitRadixLeafCall, split_radix_lanes
  // blocks per call.
  void (*split_radix_leaves)(const SplitRadixLeafCall&);
  void (*split_radix_output)(const SplitRadixOutputCall&);
  // The split-radix input: n interleaved complex values in, their real and
  // imaginary parts out (the imaginary negated when inverse).
  void (*split_radix_input)(const float* in, float* re, float* im, long long n, bool inverse);
  // split_radix_input of n = 4q values followed by split_radix_block of the
  // whole transform (the factors of its stage 0), in one pass.
  void (*split_radix_first_block)(const float* in, float* re, float* im, long long q, const SplitRadixFactors& f,
                                  bool inverse);
  int split_radix_lanes = 1;
};

Kernels kernels_sse2();
Kernels kernels_avx2();
// The kernels of the best instruction set this processor has.
const Kernels& fft_kernels();

}  // namespace tavelox::fft::detail

#endif
