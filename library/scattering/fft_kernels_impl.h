// The kernels of fft_kernels.h as templates over the vector width (F floats,
// F/2 complex values per vector), written with the compiler's vector types.
// Included only by fft_kernels_sse2.cpp and fft_kernels_avx2.cpp; everything
// here has internal linkage, so neither build's code can stand in for the
// other's. A build that uses F = 8 defines VecTraits<8> before instantiating.
#ifndef TAVELOX_SCATTERING_FFT_KERNELS_IMPL_H
#define TAVELOX_SCATTERING_FFT_KERNELS_IMPL_H

#include <xmmintrin.h>

#include "scattering/fft_kernels.h"

namespace tavelox::fft::detail {
namespace {

typedef float Float2 __attribute__((vector_size(8)));
typedef float Float4 __attribute__((vector_size(16)));
// The same at any address of a float. Loads and stores through these keep the
// alias set of float (a memcpy would alias everything, so that the compiler
// reloads every field of a call's description after each store).
typedef float Float2U __attribute__((vector_size(8), aligned(4)));
typedef float Float4U __attribute__((vector_size(16), aligned(4)));
// (Not through a template argument: that drops the alignment attribute.)
#define TAVELOX_FFT_UNALIGNED_ACCESS(V, U)                                               \
  static V load(const float* p) { return *reinterpret_cast<const U*>(p); }             \
  static void store(float* p, V v) { *reinterpret_cast<U*>(p) = v; }

template <int F>
struct VecTraits;

template <>
struct VecTraits<2> {
  using V = Float2;
  TAVELOX_FFT_UNALIGNED_ACCESS(Float2, Float2U)
  // x in every lane (a plain broadcast: 0 + x would cost an addition and
  // turn -0 into +0).
  static V splat(float x) { return V{x, x}; }
  static V swap_pairs(V a) { return __builtin_shufflevector(a, a, 1, 0); }
  static V alternate() { return V{-1.0f, 1.0f}; }
  // Stores y[0..3] as the four consecutive values y0, y1, y2, y3.
  static void store_rows4(float* out, const V* y) {
    for (int u = 0; u < 4; ++u) store(out + 2 * u, y[u]);
  }
};

template <>
struct VecTraits<4> {
  using V = Float4;
  TAVELOX_FFT_UNALIGNED_ACCESS(Float4, Float4U)
  static V splat(float x) { return V{x, x, x, x}; }
  // The real parts of the complex values in a, b (in order) to r, the
  // imaginary parts to i.
  static void deinterleave(V a, V b, V& r, V& i) {
    r = __builtin_shufflevector(a, b, 0, 2, 4, 6);
    i = __builtin_shufflevector(a, b, 1, 3, 5, 7);
  }
  static V swap_pairs(V a) { return __builtin_shufflevector(a, a, 1, 0, 3, 2); }
  static V alternate() { return V{-1.0f, 1.0f, -1.0f, 1.0f}; }
  // Stores lane l of y[0..3] at out[4l + u] (complex units): a 2 x 4
  // transpose of 64-bit pairs.
  static void store_rows4(float* out, const V* y) {
    store(out, __builtin_shufflevector(y[0], y[1], 0, 1, 4, 5));
    store(out + 4, __builtin_shufflevector(y[2], y[3], 0, 1, 4, 5));
    store(out + 8, __builtin_shufflevector(y[0], y[1], 2, 3, 6, 7));
    store(out + 12, __builtin_shufflevector(y[2], y[3], 2, 3, 6, 7));
  }
  // Transposes the 4 x 4 floats of r in place.
  static void transpose(V* r) {
    const V t0 = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5), t1 = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7);
    const V t2 = __builtin_shufflevector(r[2], r[3], 0, 4, 1, 5), t3 = __builtin_shufflevector(r[2], r[3], 2, 6, 3, 7);
    r[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    r[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    r[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    r[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
  }
  // Stores the complex value (re[l], im[l]) of each lane l at dst[l] + at.
  static void store_lane_pairs(float* const* dst, long long at, V re, V im) {
    const V lo = __builtin_shufflevector(re, im, 0, 4, 1, 5), hi = __builtin_shufflevector(re, im, 2, 6, 3, 7);
    store_halves(dst[0] + at, dst[1] + at, lo);
    store_halves(dst[2] + at, dst[3] + at, hi);
  }
  // Stores the low two floats of v at low and the high two at high.
  static void store_halves(float* low, float* high, V v) {
    _mm_storel_pi(reinterpret_cast<__m64*>(low), v);
    _mm_storeh_pi(reinterpret_cast<__m64*>(high), v);
  }
  // Stores the four complex values (re[p], im[p]) at out with the lanes p in
  // bit-reversed order (0 2 1 3).
  static void store_reversed_pairs(float* out, V re, V im) {
    store(out, __builtin_shufflevector(re, im, 0, 4, 2, 6));
    store(out + 4, __builtin_shufflevector(re, im, 1, 5, 3, 7));
  }
};

// Complex arithmetic on F/2 interleaved values.
template <int F>
struct Ops : VecTraits<F> {
  using T = VecTraits<F>;
  using V = typename T::V;
  static constexpr int kComplex = F / 2;

  // A rotation factor held as (re, re, ...) and (-im, im, ...).
  struct Factor {
    V re;
    V im;
  };

  using T::load;
  using T::store;
  using T::splat;
  static Factor factor(float re, float im) { return {splat(re), splat(im) * T::alternate()}; }
  static V mul(V a, const Factor& w) { return a * w.re + T::swap_pairs(a) * w.im; }
  // a * (sign i): (-sign im, sign re); isign = factor(0, sign).im.
  static V times_i(V a, V isign) { return T::swap_pairs(a) * isign; }
};

// Butterflies: a[0..R) in, y[0..R) out (no rotation factors).
template <class O, int R>
struct Butterfly;

template <class O>
struct Butterfly<O, 2> {
  using V = typename O::V;
  static void run(const V* a, V* y, V) {
    y[0] = a[0] + a[1];
    y[1] = a[0] - a[1];
  }
};

template <class O>
struct Butterfly<O, 3> {
  using V = typename O::V;
  static void run(const V* a, V* y, V isign) {
    constexpr float kHalfRoot3 = 0.8660254037844386f;
    const V t1 = a[1] + a[2];
    const V t2 = a[0] - 0.5f * t1;
    const V t3 = O::times_i(kHalfRoot3 * (a[1] - a[2]), isign);
    y[0] = a[0] + t1;
    y[1] = t2 + t3;
    y[2] = t2 - t3;
  }
};

template <class O>
struct Butterfly<O, 4> {
  using V = typename O::V;
  static void run(const V* a, V* y, V isign) {
    const V t0 = a[0] + a[2], t1 = a[0] - a[2], t2 = a[1] + a[3];
    const V t3 = O::times_i(a[1] - a[3], isign);
    y[0] = t0 + t2;
    y[1] = t1 + t3;
    y[2] = t0 - t2;
    y[3] = t1 - t3;
  }
};

template <class O>
struct Butterfly<O, 5> {
  using V = typename O::V;
  static void run(const V* a, V* y, V isign) {
    constexpr float c1 = 0.30901699437494745f, c2 = -0.8090169943749475f;
    constexpr float s1 = 0.9510565162951535f, s2 = 0.5877852522924731f;
    const V t1 = a[1] + a[4], t2 = a[2] + a[3], t3 = a[1] - a[4], t4 = a[2] - a[3];
    const V m1 = a[0] + c1 * t1 + c2 * t2, m2 = a[0] + c2 * t1 + c1 * t2;
    const V n1 = O::times_i(s1 * t3 + s2 * t4, isign), n2 = O::times_i(s2 * t3 - s1 * t4, isign);
    y[0] = a[0] + t1 + t2;
    y[1] = m1 + n1;
    y[2] = m2 + n2;
    y[3] = m2 - n2;
    y[4] = m1 - n1;
  }
};

// One group of butterflies (fixed p and k) over q < run, vectorised over q.
template <class O, int R, bool Scaled, bool Twiddled>
inline void fixed_block(const StageCall& c, const float* in, float* out, const typename O::Factor* w,
                        typename O::V isign) {
  using V = typename O::V;
  V a[R];
  V y[R];
  for (int t = 0; t < R; ++t) {
    a[t] = O::load(in + 2 * t * c.in_t);
    if constexpr (Scaled) a[t] *= c.scale;
  }
  Butterfly<O, R>::run(a, y, isign);
  O::store(out, y[0]);
  for (int u = 1; u < R; ++u) O::store(out + 2 * u * c.out_u, Twiddled ? O::mul(y[u], w[u]) : y[u]);
}

template <int F, int R, bool Scaled, bool Twiddled>
void fixed_stage(const StageCall& c) {
  using O = Ops<F>;
  using S = Ops<2>;
  constexpr long long C = O::kComplex;
  const long long vector_end = c.run - c.run % C;
  const typename O::V isign = O::factor(0.0f, c.sign).im;
  const typename S::V isign1 = S::factor(0.0f, c.sign).im;
  typename O::Factor w[R]{};
  typename S::Factor w1[R]{};
  for (long long p = 0; p < c.m; ++p) {
    if constexpr (Twiddled) {
      for (int u = 1; u < R; ++u) {
        const float* tw = c.twiddles + 2 * (p * (R - 1) + u - 1);
        w[u] = O::factor(tw[0], tw[1]);
        if (vector_end != c.run) w1[u] = S::factor(tw[0], tw[1]);
      }
    }
    for (long long k = 0; k < c.count; ++k) {
      const float* in = c.in + 2 * (k * c.in_k + p * c.in_p);
      float* out = c.out + 2 * (k * c.out_k + p * c.out_p);
      long long q = 0;
      for (; q < vector_end; q += C) fixed_block<O, R, Scaled, Twiddled>(c, in + 2 * q, out + 2 * q, w, isign);
      for (; q < c.run; ++q) fixed_block<S, R, Scaled, Twiddled>(c, in + 2 * q, out + 2 * q, w1, isign1);
    }
  }
}

template <class O>
inline void general_block(const StageCall& c, const float* in, float* out, const float* tw, bool twiddled) {
  using V = typename O::V;
  const int r = c.radix;
  V a[kMaxGeneralRadix];
  V sum = O::splat(0.0f);
  for (int t = 0; t < r; ++t) {
    V x = O::load(in + 2 * t * c.in_t);
    if (c.scale != 1.0f) x *= c.scale;
    a[t] = x;
    sum = t == 0 ? x : sum + x;
  }
  O::store(out, sum);
  for (int u = 1; u < r; ++u) {
    V acc = a[0];
    int idx = 0;
    for (int t = 1; t < r; ++t) {
      idx += u;
      if (idx >= r) idx -= r;
      acc += O::mul(a[t], O::factor(c.roots[2 * idx], c.roots[2 * idx + 1]));
    }
    if (twiddled) acc = O::mul(acc, O::factor(tw[2 * (u - 1)], tw[2 * (u - 1) + 1]));
    O::store(out + 2 * u * c.out_u, acc);
  }
}

template <int F>
void general_stage(const StageCall& c) {
  using O = Ops<F>;
  using S = Ops<2>;
  constexpr long long C = O::kComplex;
  const long long vector_end = c.run - c.run % C;
  const bool twiddled = c.m > 1;
  for (long long p = 0; p < c.m; ++p) {
    const float* tw = twiddled ? c.twiddles + 2 * p * (c.radix - 1) : nullptr;
    for (long long k = 0; k < c.count; ++k) {
      const float* in = c.in + 2 * (k * c.in_k + p * c.in_p);
      float* out = c.out + 2 * (k * c.out_k + p * c.out_p);
      long long q = 0;
      for (; q < vector_end; q += C) general_block<O>(c, in + 2 * q, out + 2 * q, tw, twiddled);
      for (; q < c.run; ++q) general_block<S>(c, in + 2 * q, out + 2 * q, tw, twiddled);
    }
  }
}

template <int F, int R>
void fixed_stage_dispatch(const StageCall& c) {
  const bool scaled = c.scale != 1.0f;
  const bool twiddled = c.m > 1;
  if (scaled) {
    if (twiddled)
      fixed_stage<F, R, true, true>(c);
    else
      fixed_stage<F, R, true, false>(c);
  } else {
    if (twiddled)
      fixed_stage<F, R, false, true>(c);
    else
      fixed_stage<F, R, false, false>(c);
  }
}

template <int F>
void stage(const StageCall& c) {
  switch (c.radix) {
    case 2: fixed_stage_dispatch<F, 2>(c); break;
    case 3: fixed_stage_dispatch<F, 3>(c); break;
    case 4: fixed_stage_dispatch<F, 4>(c); break;
    case 5: fixed_stage_dispatch<F, 5>(c); break;
    default: general_stage<F>(c);
  }
}

// First step of a contiguous line, vectorised over p: the C values of
// output u for p..p+C-1 are spread to out[R*(p+l) + u] through a small block.
template <class O, int R, bool Scaled>
inline void lane_block(const StageCall& c, long long p, typename O::V isign) {
  using V = typename O::V;
  constexpr int C = O::kComplex;
  V a[R];
  V y[R];
  for (int t = 0; t < R; ++t) {
    a[t] = O::load(c.in + 2 * (p + t * c.m));
    if constexpr (Scaled) a[t] *= c.scale;
  }
  Butterfly<O, R>::run(a, y, isign);
  for (int u = 1; u < R; ++u) {
    const long long at = 2 * ((u - 1) * c.m + p);
    y[u] = O::mul(y[u], typename O::Factor{O::load(c.twiddles + at), O::load(c.twiddles_imag + at)});
  }
  float* out = c.out + 2 * R * p;
  if constexpr (R == 4) {
    O::store_rows4(out, y);
  } else {
    for (int l = 0; l < C; ++l)
      for (int u = 0; u < R; ++u) {
        out[2 * (R * l + u)] = y[u][2 * l];
        out[2 * (R * l + u) + 1] = y[u][2 * l + 1];
      }
  }
}

template <int F, int R, bool Scaled>
void lane_stage_fixed(const StageCall& c) {
  using O = Ops<F>;
  using S = Ops<2>;
  constexpr long long C = O::kComplex;
  const long long vector_end = c.m - c.m % C;
  const typename O::V isign = O::factor(0.0f, c.sign).im;
  const typename S::V isign1 = S::factor(0.0f, c.sign).im;
  long long p = 0;
  for (; p < vector_end; p += C) lane_block<O, R, Scaled>(c, p, isign);
  for (; p < c.m; ++p) lane_block<S, R, Scaled>(c, p, isign1);
}

template <int F, int R>
void lane_stage_dispatch(const StageCall& c) {
  if (c.scale != 1.0f)
    lane_stage_fixed<F, R, true>(c);
  else
    lane_stage_fixed<F, R, false>(c);
}

template <int F>
void lane_stage(const StageCall& c) {
  switch (c.radix) {
    case 2: lane_stage_dispatch<F, 2>(c); break;
    case 3: lane_stage_dispatch<F, 3>(c); break;
    case 4: lane_stage_dispatch<F, 4>(c); break;
    default: lane_stage_dispatch<F, 5>(c); break;
  }
}

// The published L-shaped butterfly of one j; T is float or a vector of
// floats (the same operations lane by lane, so the same bits).
template <class T, class Load, class Store>
inline void split_radix_one(const SplitRadixCall& c, long long j, Load load, Store store) {
  const long long q = c.q;
  const long long j1 = j + q, j2 = j + 2 * q, j3 = j + 3 * q;
  const T re0 = load(c.re + j), re1 = load(c.re + j1), re2 = load(c.re + j2), re3 = load(c.re + j3);
  const T im0 = load(c.im + j), im1 = load(c.im + j1), im2 = load(c.im + j2), im3 = load(c.im + j3);
  T r1 = re0 - re2;
  T r2 = re1 - re3;
  const T s1 = im0 - im2;
  T s2 = im1 - im3;
  store(c.re + j, re0 + re2);
  store(c.re + j1, re1 + re3);
  store(c.im + j, im0 + im2);
  store(c.im + j1, im1 + im3);
  const T s3 = r1 - s2;
  r1 = r1 + s2;
  s2 = r2 - s1;
  r2 = r2 + s1;
  const T cc1 = load(c.cc1 + j), ss1 = load(c.ss1 + j), cc3 = load(c.cc3 + j), ss3 = load(c.ss3 + j);
  store(c.re + j2, r1 * cc1 - s2 * ss1);
  store(c.im + j2, -s2 * cc1 - r1 * ss1);
  store(c.re + j3, s3 * cc3 + r2 * ss3);
  store(c.im + j3, r2 * cc3 - s3 * ss3);
}

template <int F>
void split_radix_block(const SplitRadixCall& c) {
  using O = Ops<F>;
  using V = typename O::V;
  const long long vector_end = c.q - c.q % F;
  long long j = 0;
  for (; j < vector_end; j += F)
    split_radix_one<V>(
        c, j, [](const float* p) { return O::load(p); }, [](float* p, V v) { O::store(p, v); });
  for (; j < c.q; ++j)
    split_radix_one<float>(
        c, j, [](const float* p) { return *p; }, [](float* p, float v) { *p = v; });
}

// The L-shaped butterflies of one block of h = 4q points of F lanes at
// re/im (point-major: point j of lane l at [j*F + l]); the operations of
// split_radix_one with each factor the same in every lane.
template <int F>
inline void split_radix_lane_block(float* __restrict__ re, float* __restrict__ im, long long q,
                                   const SplitRadixFactors& f) {
  using O = Ops<F>;
  using V = typename O::V;
  for (long long j = 0; j < q; ++j) {
    float* pr = re + j * F;
    float* pi = im + j * F;
    const long long d = q * F;
    const V re0 = O::load(pr), re1 = O::load(pr + d), re2 = O::load(pr + 2 * d), re3 = O::load(pr + 3 * d);
    const V im0 = O::load(pi), im1 = O::load(pi + d), im2 = O::load(pi + 2 * d), im3 = O::load(pi + 3 * d);
    V r1 = re0 - re2;
    V r2 = re1 - re3;
    const V s1 = im0 - im2;
    V s2 = im1 - im3;
    O::store(pr, re0 + re2);
    O::store(pr + d, re1 + re3);
    O::store(pi, im0 + im2);
    O::store(pi + d, im1 + im3);
    const V s3 = r1 - s2;
    r1 = r1 + s2;
    s2 = r2 - s1;
    r2 = r2 + s1;
    const V cc1 = O::splat(f.cc1[j]), ss1 = O::splat(f.ss1[j]), cc3 = O::splat(f.cc3[j]), ss3 = O::splat(f.ss3[j]);
    O::store(pr + 2 * d, r1 * cc1 - s2 * ss1);
    O::store(pi + 2 * d, -s2 * cc1 - r1 * ss1);
    O::store(pr + 3 * d, s3 * cc3 + r2 * ss3);
    O::store(pi + 3 * d, r2 * cc3 - s3 * ss3);
  }
}

// The sub-transform of H points at the start of the lane buffers, depth
// first as the blocks of one line run (H fixed at compile time, so that the
// small blocks unroll).
template <int F, long long H>
inline void split_radix_lane_tree(float* __restrict__ re, float* __restrict__ im, int stage,
                                  const SplitRadixFactors* factors) {
  using O = Ops<F>;
  using V = typename O::V;
  if constexpr (H >= 4) {
    split_radix_lane_block<F>(re, im, H / 4, factors[stage]);
    split_radix_lane_tree<F, H / 2>(re, im, stage + 1, factors);
    split_radix_lane_tree<F, H / 4>(re + H / 2 * F, im + H / 2 * F, stage + 2, factors);
    split_radix_lane_tree<F, H / 4>(re + 3 * H / 4 * F, im + 3 * H / 4 * F, stage + 2, factors);
  } else if constexpr (H == 2) {
    const V r1 = O::load(re), r2 = O::load(re + F);
    O::store(re, r1 + r2);
    O::store(re + F, r1 - r2);
    const V s1 = O::load(im), s2 = O::load(im + F);
    O::store(im, s1 + s2);
    O::store(im + F, s1 - s2);
  }
}

// The same for a length known only at run time (a power of two up to kMaxSplitRadixLeaf).
template <int F>
void split_radix_lane_tree_of(float* re, float* im, long long h, int stage, const SplitRadixFactors* factors) {
  switch (h) {
    case 128: split_radix_lane_tree<F, 128>(re, im, stage, factors); break;
    case 64: split_radix_lane_tree<F, 64>(re, im, stage, factors); break;
    case 32: split_radix_lane_tree<F, 32>(re, im, stage, factors); break;
    case 16: split_radix_lane_tree<F, 16>(re, im, stage, factors); break;
    case 8: split_radix_lane_tree<F, 8>(re, im, stage, factors); break;
    case 4: split_radix_lane_tree<F, 4>(re, im, stage, factors); break;
    case 2: split_radix_lane_tree<F, 2>(re, im, stage, factors); break;
    default: break;
  }
}

// Copies h points of each of F lines (lane l at line[l]) into the lane
// buffer, point-major (to_lanes), or back.
template <int F>
void split_radix_lane_copy(float* const* line, float* lanes, long long h, bool to_lanes) {
  using O = Ops<F>;
  using V = typename O::V;
  if (h < F) {
    for (int l = 0; l < F; ++l)
      for (long long e = 0; e < h; ++e) {
        if (to_lanes)
          lanes[e * F + l] = line[l][e];
        else
          line[l][e] = lanes[e * F + l];
      }
    return;
  }
  V r[F];
  for (long long e0 = 0; e0 < h; e0 += F) {
    if (to_lanes) {
      for (int l = 0; l < F; ++l) r[l] = O::load(line[l] + e0);
      O::transpose(r);
      for (int e = 0; e < F; ++e) O::store(lanes + (e0 + e) * F, r[e]);
    } else {
      for (int e = 0; e < F; ++e) r[e] = O::load(lanes + (e0 + e) * F);
      O::transpose(r);
      for (int l = 0; l < F; ++l) O::store(line[l] + e0, r[l]);
    }
  }
}

// The bits of e < 128 reversed (7 bits; shifted right for fewer).
struct SevenBitReversal {
  unsigned char v[128];
  constexpr SevenBitReversal() : v{} {
    for (int e = 0; e < 128; ++e) {
      int r = 0;
      for (int b = 0; b < 7; ++b)
        if ((e >> b) & 1) r |= 1 << (6 - b);
      v[e] = static_cast<unsigned char>(r);
    }
  }
};
inline constexpr SevenBitReversal kSevenBitReversal{};
static_assert(kMaxSplitRadixLeaf <= 128);

// Writes the leaf results of the lane buffers to their places in the output
// (SplitRadixLeafCall with out set), scaled as the output asks.
template <int F, bool Scaled>
void split_radix_lane_output(const SplitRadixLeafCall& c) {
  using O = Ops<F>;
  using V = typename O::V;
  int bits = 0;
  while ((1LL << bits) < c.h) ++bits;
  const int shift = 7 - bits;
  const V fre = O::splat(c.out_re), fim = O::splat(c.out_im);
  float* dst[F];
  for (int l = 0; l < F; ++l) dst[l] = c.out + 2 * c.out_offsets[l];
  // Locals: the stores below may alias anything, c included.
  const long long step = 2 * c.out_step;
  const long long h = c.h;
  const float* const lane_re = c.lane_re;
  const float* const lane_im = c.lane_im;
  for (long long e = 0; e < h; ++e) {
    V r = O::load(lane_re + e * F), i = O::load(lane_im + e * F);
    if constexpr (Scaled) {
      r *= fre;
      i *= fim;
    }
    O::store_lane_pairs(dst, step * (kSevenBitReversal.v[e] >> shift), r, i);
  }
}

template <int F>
void split_radix_leaves(const SplitRadixLeafCall& c) {
  float* re_line[F];
  float* im_line[F];
  for (int l = 0; l < F; ++l) {
    re_line[l] = c.re + c.offsets[l];
    im_line[l] = c.im + c.offsets[l];
  }
  split_radix_lane_copy<F>(re_line, c.lane_re, c.h, true);
  split_radix_lane_copy<F>(im_line, c.lane_im, c.h, true);
  split_radix_lane_tree_of<F>(c.lane_re, c.lane_im, c.h, c.stage, c.factors);
  if (c.out != nullptr) {
    if (c.out_re != 1.0f || c.out_im != 1.0f)
      split_radix_lane_output<F, true>(c);
    else
      split_radix_lane_output<F, false>(c);
    return;
  }
  split_radix_lane_copy<F>(re_line, c.lane_re, c.h, false);
  split_radix_lane_copy<F>(im_line, c.lane_im, c.h, false);
}

// The output of the split-radix transform: out[k] = (re[rev(k)], im[rev(k)])
// (inverse: divided by n and -n), rev reversing the c.levels bits of k. An
// index is split as (high, middle, low) with high and low of log2(F) bits;
// for each middle part the F x F points of all highs and lows are read as F
// rows of F floats, transposed and stored in bit-reversed lane order.
template <int F>
void split_radix_output(const SplitRadixOutputCall& c) {
  using O = Ops<F>;
  using V = typename O::V;
  constexpr int kBits = F == 8 ? 3 : 2;
  const int levels = c.levels;
  const int mid_bits = levels - 2 * kBits;
  const long long mid_count = 1LL << mid_bits;
  const V div_re = O::splat(c.divisor), div_im = O::splat(-c.divisor);
  V r[F], i[F];
  for (long long mid = 0; mid < mid_count; ++mid) {
    long long rm = 0;
    for (int b = 0; b < mid_bits; ++b) rm |= ((mid >> b) & 1) << (mid_bits - 1 - b);
    const long long src0 = rm << kBits;
    for (int row = 0; row < F; ++row) {
      const long long from = (static_cast<long long>(row) << (levels - kBits)) + src0;
      r[row] = O::load(c.re + from);
      i[row] = O::load(c.im + from);
    }
    O::transpose(r);
    O::transpose(i);
    float* const base = c.out + 2 * (mid << kBits);
    const long long row_step = 2LL << (levels - kBits);
    if (c.inverse) {
      for (int col = 0; col < F; ++col) {
        r[col] /= div_re;
        i[col] /= div_im;
      }
    }
    for (int col = 0; col < F; ++col) {
      constexpr int kRev[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // 3-bit reversal; >> 1 gives the 2-bit one
      const int rc = F == 8 ? kRev[col] : kRev[col] >> 1;
      O::store_reversed_pairs(base + rc * row_step, r[col], i[col]);
    }
  }
}

// The input of the split-radix transform: n interleaved complex values (n a
// multiple of F or not) split into re and im, im negated when inverse.
template <int F>
void split_radix_input(const float* in, float* re, float* im, long long n, bool inverse) {
  using O = Ops<F>;
  using V = typename O::V;
  long long k = 0;
  for (; k + F <= n; k += F) {
    V r, i;
    O::deinterleave(O::load(in + 2 * k), O::load(in + 2 * k + F), r, i);
    O::store(re + k, r);
    O::store(im + k, inverse ? -i : i);
  }
  for (; k < n; ++k) {
    re[k] = in[2 * k];
    im[k] = inverse ? -in[2 * k + 1] : in[2 * k + 1];
  }
}

// The input of the split-radix transform and the L-shaped butterflies of
// its first block (h = 4q = n points) in one pass: the values of j, j + q,
// j + 2q and j + 3q read from the interleaved input (imaginary parts negated
// when inverse, as split_radix_input gives them) and the butterflies of
// split_radix_one on them, written to re and im.
template <int F>
void split_radix_first_block(const float* in, float* re, float* im, long long q, const SplitRadixFactors& f,
                             bool inverse) {
  using O = Ops<F>;
  using V = typename O::V;
  auto split = [&](long long k, V& r, V& i) {
    O::deinterleave(O::load(in + 2 * k), O::load(in + 2 * k + F), r, i);
    if (inverse) i = -i;
  };
  const long long vector_end = q - q % F;
  long long j = 0;
  for (; j < vector_end; j += F) {
    V re0, re1, re2, re3, im0, im1, im2, im3;
    split(j, re0, im0);
    split(j + q, re1, im1);
    split(j + 2 * q, re2, im2);
    split(j + 3 * q, re3, im3);
    V r1 = re0 - re2;
    V r2 = re1 - re3;
    const V s1 = im0 - im2;
    V s2 = im1 - im3;
    O::store(re + j, re0 + re2);
    O::store(re + j + q, re1 + re3);
    O::store(im + j, im0 + im2);
    O::store(im + j + q, im1 + im3);
    const V s3 = r1 - s2;
    r1 = r1 + s2;
    s2 = r2 - s1;
    r2 = r2 + s1;
    const V cc1 = O::load(f.cc1 + j), ss1 = O::load(f.ss1 + j), cc3 = O::load(f.cc3 + j), ss3 = O::load(f.ss3 + j);
    O::store(re + j + 2 * q, r1 * cc1 - s2 * ss1);
    O::store(im + j + 2 * q, -s2 * cc1 - r1 * ss1);
    O::store(re + j + 3 * q, s3 * cc3 + r2 * ss3);
    O::store(im + j + 3 * q, r2 * cc3 - s3 * ss3);
  }
  if (j < q) {
    // The rest one value at a time, as split_radix_input and split_radix_one do.
    for (long long t = 0; t < 4; ++t)
      for (long long k = j; k < q; ++k) {
        const long long e = k + t * q;
        re[e] = in[2 * e];
        im[e] = inverse ? -in[2 * e + 1] : in[2 * e + 1];
      }
    const SplitRadixCall c{re + j, im + j, q, f.cc1 + j, f.ss1 + j, f.cc3 + j, f.ss3 + j};
    for (long long k = 0; k < q - j; ++k)
      split_radix_one<float>(
          c, k, [](const float* p) { return *p; }, [](float* p, float v) { *p = v; });
  }
}

template <int F>
Kernels make_kernels() {
  static_assert(F <= kMaxSplitRadixLanes);
  return Kernels{&stage<F>,
                 &lane_stage<F>,
                 &split_radix_block<F>,
                 &split_radix_leaves<F>,
                 &split_radix_output<F>,
                 &split_radix_input<F>,
                 &split_radix_first_block<F>,
                 F};
}

}  // namespace
}  // namespace tavelox::fft::detail

#endif
