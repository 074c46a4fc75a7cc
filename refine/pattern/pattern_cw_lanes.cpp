// The general constant-wavelength route's pseudo-Voigt peaks of one point in
// vectors: each lane takes one peak through the operations of the one-peak
// form (general_peak in pattern_cw.cpp: the asymmetry factor and
// Profile_Function_Value's function 5), in the same order and with the same
// roundings (this file is compiled without fused multiply-adds), so that a
// lane gives the bits the peak alone gives. The exponentials are the
// library's, called lane by lane for the peaks that reach the point.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "foundations/maths_exp.h"
#include "foundations/maths_exp_vectors.h"
#include "refine/pattern/pattern_internal.h"
#include "refine/profiles/profiles_functions.h"

namespace refine::pattern::detail {

namespace {

// Vectors of L floats and of their lanes' masks (-1 true, 0 false).
template <int L>
struct Lane_Types {
  typedef float V __attribute__((vector_size(sizeof(float) * L)));
  typedef int M __attribute__((vector_size(sizeof(int) * L)));
};

template <class T, class E>
[[gnu::always_inline]] inline void load_at(T& v, const E* a, int c) noexcept {
  std::memcpy(&v, a + c, sizeof(T));
}
// The n first lanes of a vector from the slots' terms from index at, the
// lanes past them zero: the slots past a point's reflections are not read,
// since the next window's reflections may be writing them meanwhile.
template <class T, class E>
[[gnu::always_inline]] inline void load_lanes(T& v, const E* a, int at, int n) noexcept {
  constexpr int L = static_cast<int>(sizeof(T) / sizeof(E));
  if (n >= L) {
    std::memcpy(&v, a + at, sizeof(T));
    return;
  }
  E part[L] = {};
  std::memcpy(part, a + at, static_cast<std::size_t>(n) * sizeof(E));
  std::memcpy(&v, part, sizeof(T));
}
template <class T, class E>
[[gnu::always_inline]] inline void store_at(E* a, int c, const T& v) noexcept {
  std::memcpy(a + c, &v, sizeof(T));
}

// The widths H of the lanes from at, their distances delta from x and the
// reduced squared distances xx = delta^2/H^2, as one peak forms them.
template <class V>
[[gnu::always_inline]] inline void distance_at(const Peak_Lanes& p, int at, int n, float x, V& H, V& delta,
                                               V& xx) noexcept {
  V P;
  load_lanes(P, p.Position.data(), at, n);
  load_lanes(H, p.Fwhm.data(), at, n);
  delta = x - P;
  xx = delta * delta / (H * H);
}

// The exponentials' arguments and values of the lanes: formed in vectors,
// taken together between the vector passes (no vector is live across the
// exponentials' call).
struct Lane_Exponentials {
  alignas(64) float Asymmetry[kPeakLanes];  // exp(-z^2) of the asymmetry factor
  alignas(64) float Gauss[kPeakLanes];      // the unit Gaussian's exp(-4 ln 2 x)
  std::uint32_t Asymmetric = 0;             // lanes that reach the point with the switch on
};

// Pass 1 over lanes c .. c + L - 1: which reach the point, and the
// arguments of their exponentials.
template <int L>
[[gnu::always_inline]] inline void pv_reach(const Peak_Lanes& p, int start, int count, int c, float x, float wdt2,
                                            Peak_Lane_Values& o, Lane_Exponentials& e) noexcept {
  using V = typename Lane_Types<L>::V;
  using M = typename Lane_Types<L>::M;
  const int at = start + c, n = count - c;
  V H, delta, xx;
  distance_at(p, at, n, x, H, delta, xx);
  // Lanes past the count stay out, as do peaks of no width and peaks
  // beyond the window (NaN fails both tests, as it does for one peak).
  M lane;
  load_lanes(lane, p.Lane.data(), at, n);
  const M reach = lane & (H > 0.0f) & (xx <= wdt2);
  M asym_on;
  load_lanes(asym_on, p.Asymmetry.data(), at, n);
  const M asym = asym_on & reach;
  std::uint32_t lanes = 0, bits = 0, asym_bits = 0;
  for (int l = 0; l < L && c + l < count; ++l) {
    if (lane[l] != 0) lanes |= 1u << (c + l);
    if (reach[l] != 0) bits |= 1u << (c + l);
    if (asym[l] != 0) asym_bits |= 1u << (c + l);
  }
  o.Lanes |= lanes;
  o.Reach |= bits;
  e.Asymmetric |= asym_bits;
  // Without an asymmetric lane the asymmetry's arguments are not read.
  if (asym_bits != 0) {
    const V Z = delta / H;
    store_at<V>(e.Asymmetry, c, -Z * Z);
  } else {
    store_at<V>(e.Asymmetry, c, V{});
  }
  store_at<V>(e.Gauss, c, -profiles::detail::kFourLn2 * xx);
}

// Pass 3 over lanes c .. c + L - 1 that reach the point: the operations of
// the peak after its exponentials, as one peak takes them.
template <int L>
[[gnu::always_inline]] inline void pv_chunk(const Peak_Lanes& p, int start, int count, int c, float x, bool want,
                                            const Lane_Exponentials& e, Peak_Lane_Values& o) noexcept {
  using V = typename Lane_Types<L>::V;
  using M = typename Lane_Types<L>::M;
  const int at = start + c, n = count - c;
  const V zero = V{} + 0.0f, one = zero + 1.0f;
  V H, delta, xx;
  distance_at(p, at, n, x, H, delta, xx);
  M asym;
  for (int l = 0; l < L; ++l) asym[l] = (e.Asymmetric >> (c + l) & 1u) != 0 ? -1 : 0;
  // Where no lane has the asymmetry its factor is 1 and its phi 0 in every
  // lane, as the selections below leave them: its terms are not formed.
  const bool any_asym = (e.Asymmetric >> c & ((1u << L) - 1u)) != 0;

  // The asymmetry factor (asymmetry_terms).
  V ca = zero, cb = zero, Z = zero, G = zero, Fa = zero, Fb = zero, E = one;
  M clipped = M{};
  if (any_asym) {
    load_lanes(ca, p.Asym_A.data(), at, n);
    load_lanes(cb, p.Asym_B.data(), at, n);
    Z = delta / H;
    load_at(G, e.Asymmetry, c);
    Fa = 2.0f * Z * G;
    Fb = Fa * (4.0f * Z * Z - 3.0f);
    E = 1.0f - (ca * Fa + cb * Fb);
    clipped = asym & (E <= 0.0f);
    E = clipped ? zero + 1.0e-4f : E;
    E = asym ? E : one;
  }

  // The pseudo-Voigt (Pseudo_Voigt_At).
  V eta;
  load_lanes(eta, p.Eta.data(), at, n);
  V g;
  load_at(g, e.Gauss, c);
  const V lz = 1.0f / (1.0f + 4.0f * xx);
  const V norm = (1.0f - eta) * profiles::detail::kGaussNorm * g + eta * profiles::detail::kLorentzNorm * lz;
  const V f = norm / H;
  V amplitude;
  load_lanes(amplitude, p.Amplitude.data(), at, n);
  V scale;
  load_lanes(scale, p.Scale.data(), at, n);
  store_at<V>(o.Add, c, E * f * amplitude * scale);
  if (!want) return;

  // The asymmetry's phi (asymmetry_phi) where the factor is not clipped.
  V le_p = zero, le_h = zero, phi_a = zero, phi_b = zero;
  if (any_asym) {
    const M live = asym & ~clipped;
    const V dfa = 2.0f * G * (1.0f - 2.0f * Z * Z);
    const V dfb = dfa * (4.0f * Z * Z - 3.0f) + 8.0f * Z * Fa;
    const V le_z = -(ca * dfa + cb * dfb) / E;
    le_p = live ? -le_z / H : zero;
    le_h = live ? -le_z * Z / H : zero;
    phi_a = live ? -Fa / E : zero;
    phi_b = live ? -Fb / E : zero;
  }

  // The slope and the width, position and mixing phi.
  const V num = eta * 2.546479f * lz * lz + (1.0f - eta) * 2.6046731f * g;
  const V Dv = norm != 0.0f ? num / norm : zero;
  V lh = (2.0f * xx * Dv - 1.0f) / H;
  const M positive = f > 0.0f;
  const V pe = (profiles::detail::kLorentzNorm * lz - profiles::detail::kGaussNorm * g) / (H * f);
  const V phi_eta = positive ? pe : zero;
  V lor_str;
  load_lanes(lor_str, p.Lor_Str.data(), at, n);
  lh = positive ? lh + lor_str * pe : lh;
  const V phi_pos = 2.0f * Dv * delta / (H * H) + le_p;
  V phi_g2 = (lh + le_h) / (2.0f * H);
  M forced;
  load_lanes(forced, p.Gauss_Forced.data(), at, n);
  phi_g2 = forced != 0 ? zero : phi_g2;
  V refs3;
  load_lanes(refs3, p.Refs3.data(), at, n);
  const V peak = E * f * refs3;
  const V bs = peak * scale;
  store_at<V>(o.Zero, c, bs * zero);
  store_at<V>(o.Gauss2, c, bs * phi_g2);
  store_at<V>(o.Position, c, bs * phi_pos);
  store_at<V>(o.Eta, c, bs * phi_eta);
  store_at<V>(o.Asym_A, c, bs * phi_a);
  store_at<V>(o.Asym_B, c, bs * phi_b);
  store_at<V>(o.Peak, c, peak);
  store_at<V>(o.Scaled, c, bs);
}

// Pass 2: the exponentials of the lanes that reach the point (the far tail
// of the Gaussian exactly 0 without the call, as Pseudo_Voigt_At takes it),
// each with the library's bits; every other lane 0 (its argument set to 0
// first, so that no stray argument leaves the vectors' range).
[[gnu::noinline]] void lane_exponentials(int count, const Peak_Lane_Values& o, Lane_Exponentials& e) noexcept {
  std::uint32_t gauss = 0;
  for (int l = 0; l < count; ++l) {
    const bool on = (o.Reach >> l & 1u) != 0 && !(e.Gauss[l] <= -104.0f);
    gauss |= static_cast<std::uint32_t>(on) << l;
    if (!on) e.Gauss[l] = 0.0f;
  }
  tavelox::maths::Exp_Floats(e.Gauss, e.Gauss, count);
  for (int l = 0; l < count; ++l)
    if ((gauss >> l & 1u) == 0) e.Gauss[l] = 0.0f;
  if (e.Asymmetric == 0) {
    std::fill_n(e.Asymmetry, count, 0.0f);
    return;
  }
  for (int l = 0; l < count; ++l)
    if ((e.Asymmetric >> l & 1u) == 0) e.Asymmetry[l] = 0.0f;
  tavelox::maths::Exp_Floats(e.Asymmetry, e.Asymmetry, count);
  for (int l = 0; l < count; ++l)
    if ((e.Asymmetric >> l & 1u) == 0) e.Asymmetry[l] = 0.0f;
}

// Pass 2 of sixteen lanes in registers, as lane_exponentials gives them.
[[gnu::target("avx512f")]] [[gnu::noinline]] void lane_exponentials_avx512(int count, const Peak_Lane_Values& o,
                                                                           Lane_Exponentials& e) noexcept {
  using tavelox::maths::exp_vectors::Exp_16_Avx512;
  const unsigned lanes = count >= 16 ? 0xffffu : (1u << count) - 1u;
  const __m512 g = _mm512_load_ps(e.Gauss);
  const unsigned tail = _mm512_cmp_ps_mask(g, _mm512_set1_ps(-104.0f), _CMP_LE_OQ);
  _mm512_store_ps(e.Gauss, Exp_16_Avx512(g, static_cast<__mmask16>(lanes & o.Reach & ~tail)));
  const unsigned asymmetric = lanes & e.Asymmetric;
  _mm512_store_ps(e.Asymmetry, asymmetric == 0
                                   ? _mm512_setzero_ps()
                                   : Exp_16_Avx512(_mm512_load_ps(e.Asymmetry), static_cast<__mmask16>(asymmetric)));
}

template <int L>
[[gnu::always_inline]] inline void pv_lanes(const Peak_Lanes& p, int start, int count, float x, float wdt2,
                                            bool want, Peak_Lane_Values& o) noexcept {
  o.Lanes = 0;
  o.Reach = 0;
  Lane_Exponentials e;
  for (int c = 0; c < count; c += L) pv_reach<L>(p, start, count, c, x, wdt2, o, e);
  if (o.Reach == 0) return;
  if constexpr (L == 16) {
    static const bool vectors = tavelox::maths::Exp_Floats_In_Vectors();
    if (vectors)
      lane_exponentials_avx512(count, o, e);
    else
      lane_exponentials(count, o, e);
  } else {
    lane_exponentials(count, o, e);
  }
  for (int c = 0; c < count; c += L)
    if ((o.Reach >> c & ((1u << L) - 1u)) != 0) pv_chunk<L>(p, start, count, c, x, want, e, o);
}

[[gnu::target("avx512f")]] void pv_lanes_avx512(const Peak_Lanes& p, int start, int count, float x, float wdt2,
                                                bool want, Peak_Lane_Values& o) noexcept {
  pv_lanes<16>(p, start, count, x, wdt2, want, o);
}

[[gnu::target("avx2")]] void pv_lanes_avx2(const Peak_Lanes& p, int start, int count, float x, float wdt2,
                                           bool want, Peak_Lane_Values& o) noexcept {
  pv_lanes<8>(p, start, count, x, wdt2, want, o);
}

void pv_lanes_sse2(const Peak_Lanes& p, int start, int count, float x, float wdt2, bool want,
                   Peak_Lane_Values& o) noexcept {
  pv_lanes<4>(p, start, count, x, wdt2, want, o);
}

}  // namespace

void Peak_Lanes::Resize(int slots) {
  Slots = std::max(slots, 0);
  const auto n = static_cast<std::size_t>(Slots + kPeakLanes);
  for (std::vector<float>* v : {&Position, &Fwhm, &Eta, &Lor_Str, &Asym_A, &Asym_B, &Amplitude, &Scale, &Refs3})
    v->assign(n, 0.0f);
  for (std::vector<std::int32_t>* v : {&Lane, &Asymmetry, &Gauss_Forced}) v->assign(n, 0);
}

void Peak_Lanes::Set(int s, const Slot_Terms& sl) noexcept {
  if (s < 0 || s >= Slots) return;
  const auto put = [&](std::size_t i) {
    Position[i] = sl.Position;
    Fwhm[i] = sl.Fwhm;
    Eta[i] = sl.Eta;
    Lor_Str[i] = sl.Lor_Str;
    Asym_A[i] = sl.Asym_A;
    Asym_B[i] = sl.Asym_B;
    Amplitude[i] = sl.Amplitude;
    Scale[i] = sl.Scale;
    Refs3[i] = sl.Refs3;
    Lane[i] = sl.Active && sl.Function == 5 ? -1 : 0;
    Asymmetry[i] = sl.Asymmetry_On ? -1 : 0;
    Gauss_Forced[i] = sl.Gauss_Forced ? -1 : 0;
  };
  put(static_cast<std::size_t>(s));
  if (s < kPeakLanes) put(static_cast<std::size_t>(Slots + s));
}

void Pseudo_Voigt_Lanes(const Peak_Lanes& p, int start, int count, float x, float wdt2, bool want,
                        Peak_Lane_Values& out, Block_Kernel kernel) noexcept {
  count = std::clamp(count, 0, kPeakLanes);
  switch (Block_Kernel_Width(kernel)) {
    case 3: pv_lanes_avx512(p, start, count, x, wdt2, want, out); break;
    case 2: pv_lanes_avx2(p, start, count, x, wdt2, want, out); break;
    default: pv_lanes_sse2(p, start, count, x, wdt2, want, out); break;
  }
}

}  // namespace refine::pattern::detail
