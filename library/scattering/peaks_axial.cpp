// Axial-divergence asymmetry of pseudo-Voigt peaks. The set-up of a peak
// (the inflection and lowest angles, the quadrature rule, the weights of its
// nodes and their derivatives) is cached per thread for the last few peaks,
// keyed on the peak position, both widths and the way the widths were
// formed. The derivatives are those of the quadrature the value comes from
// (S_P / S_W over nodes that move with both limits), not of the exact
// convolution, so they match differences of the returned values as long as
// the rule and the nodes on either side of the inflection angle stay the same.
#include "scattering/peaks_axial.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>

#include "foundations/core_thread_scratch.h"

namespace tavelox::peaks {
namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
constexpr float kHalfPi = 1.5707964f;

constexpr std::array<int, 14> kRulePoints = {6, 10, 20, 40, 60, 80, 100, 150, 200, 300, 400, 600, 800, 1000};
constexpr std::array<int, 14> kRuleOffsets = {0, 3, 8, 18, 38, 68, 108, 158, 233, 333, 483, 683, 983, 1383};
constexpr int kStoredNodes = 1883;

// Positive nodes (ascending) and weights of the Gauss-Legendre rules on [-1, 1].
struct GaussLegendreTable {
  std::array<float, kStoredNodes> x{};
  std::array<float, kStoredNodes> w{};
};

// P_n and P_{n-1} at m arguments z from the three-term recurrence. The
// arguments go eight at a time through one loop over the degree: each
// chain takes the very operations it would alone (the same products,
// difference and division in the same order), and the eight chains'
// divisions overlap instead of each waiting for the one before.
void legendre_many(int n, int m, const double* z, double* p, double* p_below) noexcept {
  constexpr int kChains = 8;
  for (int r0 = 0; r0 < m; r0 += kChains) {
    const int g = std::min(kChains, m - r0);
    double zz[kChains], p1[kChains], p2[kChains];
    for (int q = 0; q < kChains; ++q) {
      zz[q] = q < g ? z[r0 + q] : 0.0;
      p1[q] = 1.0;
      p2[q] = 0.0;
    }
    for (int j = 1; j <= n; ++j) {
      const double a = 2.0 * j - 1.0, b = j - 1.0, c = j;
      for (int q = 0; q < kChains; ++q) {
        const double p3 = p2[q];
        p2[q] = p1[q];
        p1[q] = (a * zz[q] * p2[q] - b * p3) / c;
      }
    }
    for (int q = 0; q < g; ++q) {
      p[r0 + q] = p1[q];
      p_below[r0 + q] = p2[q];
    }
  }
}

// dP_n/dz from P_n and P_{n-1}.
double legendre_slope(int n, double z, double p, double p_below) noexcept {
  return n * (z * p - p_below) / (z * z - 1.0);
}

// Rule k's nodes and weights into t: Newton's method on each root from the
// usual asymptotic guess (root i counted from x = 1 downwards), a root left
// once its step is below 1e-16, the weight from the derivative at the
// converged node. The roots still moving are stepped together.
void compute_rule(std::size_t k, GaussLegendreTable& t) noexcept {
  constexpr int kMostRoots = 500;
  const int n = kRulePoints[k];
  const int half = n / 2;
  std::array<double, kMostRoots> z{}, moving_z{}, p{}, p_below{};
  std::array<int, kMostRoots> moving{};
  for (int i = 0; i < half; ++i) {
    z[static_cast<std::size_t>(i)] = std::cos(std::numbers::pi * (i + 0.75) / (n + 0.5));
    moving[static_cast<std::size_t>(i)] = i;
  }
  int m = half;
  for (int iter = 0; iter < 100 && m > 0; ++iter) {
    for (int q = 0; q < m; ++q)
      moving_z[static_cast<std::size_t>(q)] = z[static_cast<std::size_t>(moving[static_cast<std::size_t>(q)])];
    legendre_many(n, m, moving_z.data(), p.data(), p_below.data());
    int kept = 0;
    for (int q = 0; q < m; ++q) {
      const auto u = static_cast<std::size_t>(q);
      const double zq = moving_z[u];
      const double dz = p[u] / legendre_slope(n, zq, p[u], p_below[u]);
      z[static_cast<std::size_t>(moving[u])] = zq - dz;
      if (!(std::abs(dz) < 1e-16)) moving[static_cast<std::size_t>(kept++)] = moving[u];
    }
    m = kept;
  }
  legendre_many(n, half, z.data(), p.data(), p_below.data());
  for (int i = 0; i < half; ++i) {
    const auto u = static_cast<std::size_t>(i);
    const double dp = legendre_slope(n, z[u], p[u], p_below[u]);
    const std::size_t slot = static_cast<std::size_t>(kRuleOffsets[k] + (half - 1 - i));  // ascending order
    t.x[slot] = static_cast<float>(z[u]);
    t.w[slot] = static_cast<float>(2.0 / ((1.0 - z[u] * z[u]) * dp * dp));
  }
}

// The rules, each worked out at its first use (of the fourteen a job
// mostly takes a few; all of them cost some 20 ms), whichever thread comes
// first, the others waiting for it.
GaussLegendreTable g_table;
std::array<std::once_flag, kRulePoints.size()> g_rule_made;
const GaussLegendreTable g_empty{};
// Whether Init_Gauss_Legendre_Points has filled the rules (else they read zero).
bool g_rules_on = false;

// The table rule k is read from, the rule made if it is to be read.
const GaussLegendreTable& rules_for(std::size_t k) {
  if (!g_rules_on) return g_empty;
  std::call_once(g_rule_made[k], [k] { compute_rule(k, g_table); });
  return g_table;
}

struct Pieces {
  float g, dg_dx0, dg_dH, l, dl_dx0, dl_dH;
};

inline Pieces pieces(float delta, float H) noexcept {
  Pieces p{};
  if (std::abs(delta) / H <= 6.0f) {
    const float y = 1.6651093f * delta / H;
    const float y2 = y * y;
    p.g = 0.93943727f / H * std::exp(-y2);
    p.dg_dx0 = 5.545178f * delta * p.g / (H * H);
    p.dg_dH = (2.0f * y2 - 1.0f) * p.g / H;
  }
  const float den = H * H + 4.0f * delta * delta;
  p.l = 0.63661975f * H / den;
  p.dl_dx0 = 5.092958f * H * delta / (den * den);
  p.dl_dH = 0.63661975f * (4.0f * delta * delta - H * H) / (den * den);
  return p;
}

// What a node of the rule contributes, fixed for a peak: its distance below
// 2theta0 (degrees), its weight omega = w W, and the derivatives of omega
// through which the profile derivatives follow the set-up (see fill_nodes).
struct Node_Terms {
  double below = 0.0, omega = 0.0, g_omega = 0.0, dphi_min = 0.0, dphi_top = 0.0, dc0 = 0.0, da_near = 0.0,
         da_far = 0.0;
};

struct Setup {
  bool valid = false;
  unsigned rules = 0;  // the fill of the module rules it was built from
  // key
  float tth0 = 0.0f, sl = 0.0f, dl = 0.0f;
  bool sum_form = false;
  // contents (the widths and angles in double: see fill_nodes)
  double p = 0.0, q = 0.0, ppq = 0.0, far_factor = 0.0;
  bool equal = false;
  double c0 = 0.0, c02 = 0.0;
  double phi_min = 0.0, phi_infl = 0.0, half = 0.0;
  // Derivatives of the set-up the profile derivatives follow: the lower
  // limit 2phi_min by p + q and by 2theta0 (degrees per unit, degrees per
  // degree), and cos 2theta0 by 2theta0 (per degree).
  double dmin_du = 0.0, dmin_dtt0 = 0.0, dc0_dtt0 = 0.0;
  int rule = 0, nodes = 0, nodes_near = 0;
  // Sums over the nodes of omega and of its derivatives (the columns of Node_Terms).
  double sw = 0.0, sw_min = 0.0, sw_top = 0.0, sw_c0 = 0.0, sw_near = 0.0, sw_far = 0.0;
};

// The set-ups of the last few peaks with their node tables. The profile sums
// of a point visit every reflection that reaches it, so with overlapping
// peaks consecutive calls alternate between a handful of set-ups; each is
// kept until it is the least recently used of them.
constexpr std::size_t kCachedPeaks = 4;
struct Peak_Cache {
  std::array<Setup, kCachedPeaks> setups{};
  std::array<std::array<Node_Terms, 1000>, kCachedPeaks> nodes{};
  std::array<unsigned long long, kCachedPeaks> used{};
  unsigned long long clock = 0;
  std::size_t last = 0;
};
thread_local Thread_Scratch<Peak_Cache> t_cache;
// Counts the fills of the module rules, so that a set-up built before one is not reused.
unsigned g_rules_fill = 0;

// The nodes sit at 2phi = 2theta0 - h (1 -+ xi), h = (2theta0 - 2phi_min)/2,
// so they move with both limits: by g = (1 -+ xi)/2 per degree of 2phi_min
// and 1 - g per degree of 2theta0. The weight
//   W = (A rho - [next to 2phi_min]) / |c|,  rho = |c0| / sqrt(c^2 - c0^2),
// (A = p + q next to 2phi_min, 2 min(p, q) beyond the inflection angle) is
// singular at 2theta0: the nodes closest to it lie some 1e-6 degree away
// (1000 points over 0.4 degree), closer than single precision resolves an
// angle of 20 degrees, and c^2 - c0^2 there is below the rounding of a single
// cosine. So node angles, cosines and W are worked out in double. None of it
// depends on the abscissa, so it is done once per peak.
void fill_nodes(Setup& s, std::array<Node_Terms, 1000>& nodes) noexcept {
  const int offset = kRuleOffsets[static_cast<std::size_t>(s.rule)];
  const int nhalf = kRulePoints[static_cast<std::size_t>(s.rule)] / 2;
  const GaussLegendreTable& table = rules_for(static_cast<std::size_t>(s.rule));
  const double t0 = s.tth0, c0 = s.c0, c02 = s.c02;
  const double span_infl = std::abs(s.phi_infl - s.phi_min);
  std::size_t n = 0;
  for (int j = 0; j < nhalf; ++j) {
    const double xi = table.x[static_cast<std::size_t>(offset + j)];
    const double wj = table.w[static_cast<std::size_t>(offset + j)];
    for (double sgn : {1.0, -1.0}) {
      Node_Terms& t = nodes[n++];
      t.below = s.half * (1.0 - sgn * xi);
      const double phi = t0 - t.below;
      const double cd = std::cos(phi * kDegToRad);
      const double c = std::abs(cd) < 1.0e-15 ? 1.0e-15 : cd;
      const double gap = c * c - c02;
      const double inv_root = gap > 0.0 ? 1.0 / std::sqrt(gap) : 0.0;
      const double rho = std::abs(c0) * inv_root;
      const bool near = std::abs(phi - s.phi_min) <= span_infl;
      const double A = near ? s.ppq : s.far_factor;
      const double inv_abs_c = 1.0 / std::abs(c);
      const double wf = (A * rho - (near ? 1.0 : 0.0)) * inv_abs_c;
      t.omega = wf * wj;
      const double g = 0.5 * (1.0 - sgn * xi);  // share that follows 2phi_min
      t.g_omega = g * t.omega;
      const double drho_dc = -rho * c * inv_root * inv_root;
      const double drho_dc0 = rho > 0.0 ? rho * (1.0 + rho * rho) / c0 : 0.0;
      const double sin_phi = std::sqrt(std::max(0.0, 1.0 - cd * cd));  // 2phi lies in [0, 180]
      const double dw_dphi = (A * drho_dc * inv_abs_c - wf / c) * (-sin_phi * kDegToRad);
      t.dphi_min = g * wj * dw_dphi;
      t.dphi_top = (1.0 - g) * wj * dw_dphi;
      t.dc0 = wj * A * drho_dc0 * inv_abs_c;
      const double da = wj * rho * inv_abs_c;  // d omega / d A
      s.nodes_near += near ? 1 : 0;
      t.da_near = near ? da : 0.0;
      t.da_far = near ? 0.0 : 2.0 * da;  // A = 2 min(p, q)
      s.sw += t.omega;
      s.sw_min += t.dphi_min;
      s.sw_top += t.dphi_top;
      s.sw_c0 += t.dc0;
      s.sw_near += t.da_near;
      s.sw_far += t.da_far;
    }
  }
  s.nodes = static_cast<int>(n);
  if (std::abs(s.sw) <= 1.0e-6) s.sw = 1.0;
}

// The cached set-up of a peak (built when none matches), as an index into t_cache.
std::size_t prepare(Peak_Cache& cache, float tth0, float sl, float dl, bool sum_form) noexcept {
  ++cache.clock;
  std::size_t slot = 0;
  for (std::size_t i = 0; i < kCachedPeaks; ++i) {
    const Setup& s = cache.setups[i];
    if (s.valid && s.rules == g_rules_fill && std::abs(s.tth0 - tth0) <= 1.0e-6f && std::abs(s.sl - sl) <= 1.0e-6f &&
        std::abs(s.dl - dl) <= 1.0e-6f && s.sum_form == sum_form) {
      cache.used[i] = cache.clock;
      cache.last = i;
      return i;
    }
    if (cache.used[i] < cache.used[slot]) slot = i;
  }
  cache.used[slot] = cache.clock;
  cache.last = slot;
  Setup& s = cache.setups[slot];
  s = Setup{};
  s.valid = true;
  s.rules = g_rules_fill;
  s.tth0 = tth0;
  s.sl = sl;
  s.dl = dl;
  s.sum_form = sum_form;
  if (sum_form) {
    s.p = (double(sl) - double(dl)) / 2.0;
    s.q = (double(sl) + double(dl)) / 2.0;
  } else {
    s.p = sl;
    s.q = dl;
  }
  const double p = s.p, q = s.q, t0 = tth0;
  s.ppq = p + q;
  s.far_factor = 2.0 * std::min(p, q);
  s.equal = std::abs(p - q) < 1.0e-5;
  s.c0 = std::cos(t0 * kDegToRad);
  s.c02 = s.c0 * s.c0;
  const double c0 = s.c0;
  const double T = std::sqrt(1.0 + (p - q) * (p - q)) * c0;
  s.phi_infl = (std::abs(T) <= 1.0 && std::abs(c0) < std::abs(T)) ? std::acos(T) * kRadToDeg : t0;
  if (std::abs(p) <= 1.0e-6 || std::abs(q) <= 1.0e-6 || s.equal) s.phi_infl = t0;
  const double root = std::sqrt(1.0 + s.ppq * s.ppq);
  const double Tp = root * c0;
  if (std::abs(Tp) <= 1.0)
    s.phi_min = std::acos(Tp) * kRadToDeg;
  else
    s.phi_min = Tp > 0.0 ? 0.0 : 180.0;
  s.half = (t0 - s.phi_min) / 2.0;
  // cos 2phi_min = sqrt(1 + (p + q)^2) cos 2theta0 while 2phi_min lies inside
  // (0, 180); at a clamped limit it does not move.
  const double sin0 = std::sin(t0 * kDegToRad);
  const double sin_min = std::sin(s.phi_min * kDegToRad);
  s.dc0_dtt0 = -sin0 * kDegToRad;
  if (std::abs(Tp) <= 1.0 && sin_min > 0.0) {
    s.dmin_du = -s.ppq * c0 / root / sin_min * kRadToDeg;
    s.dmin_dtt0 = root * sin0 / sin_min;
  }
  // The rule grows with the angular extent of the weight function. Beyond
  // 90 degrees the extent lies above the peak (2phi_min > 2theta0): its size,
  // not its sign, chooses the rule.
  // An extent that is not a number (a position or width that is not one)
  // takes the first rule, as the largest extents take the last.
  const double extent = std::abs(t0 - s.phi_min) * 1000.0;
  const long long m = std::isnan(extent) ? 0 : static_cast<long long>(std::min(extent, 1.0e9));
  s.rule = 13;
  for (int k = 0; k < 13; ++k) {
    if (m <= kRulePoints[static_cast<std::size_t>(k)]) {
      s.rule = k;
      break;
    }
  }
  fill_nodes(s, cache.nodes[slot]);
  return slot;
}

// Sums over the nodes at one abscissa, in double: the derivative terms of the
// nodes next to 2theta0 (where rho grows without bound) are large and cancel.
struct Sums {
  double sp = 0, ax = 0, ah = 0, aeta = 0;
  // The profile-weighted columns of Node_Terms, and sum g omega dpv/d(2phi).
  double min = 0, top = 0, c0 = 0, near = 0, far = 0, gx = 0;
};

// Accumulates the weighted pseudo-Voigts over the nodes of the peak.
template <bool kDerivatives>
Sums integrate(const Setup& s, const std::array<Node_Terms, 1000>& nodes, float x, float tth0, float eta,
               float H) noexcept {
  Sums acc;
  // A peak whose position is within the key's 1e-6 of the stored one takes
  // the stored weight function shifted.
  const double x_t0 = double(x) - double(tth0);
  const std::size_t n = static_cast<std::size_t>(s.nodes);
  for (std::size_t i = 0; i < n; ++i) {
    const Node_Terms& t = nodes[i];
    const Pieces pc = pieces(static_cast<float>(x_t0 + t.below), H);
    const double v = (1.0f - eta) * pc.g + eta * pc.l;
    acc.sp += t.omega * v;
    if constexpr (kDerivatives) {
      // d pv / d(2phi) is the derivative by the position: delta = x - 2phi.
      const double dv = (1.0f - eta) * pc.dg_dx0 + eta * pc.dl_dx0;
      acc.ax += t.omega * dv;
      acc.gx += t.g_omega * dv;
      acc.ah += t.omega * double((1.0f - eta) * pc.dg_dH + eta * pc.dl_dH);
      acc.aeta += t.omega * double(pc.l - pc.g);
      acc.min += t.dphi_min * v;
      acc.top += t.dphi_top * v;
      acc.c0 += t.dc0 * v;
      acc.near += t.da_near * v;
      acc.far += t.da_far * v;
    }
  }
  return acc;
}

}  // namespace

void Gauss_Norm_Derivs(float x, float x0, float H, float& dg_dx0, float& dg_dH, float& g) noexcept {
  const Pieces p = pieces(x - x0, H);
  dg_dx0 = p.dg_dx0;
  dg_dH = p.dg_dH;
  g = p.g;
}

void Lorentz_Norm_Derivs(float x, float x0, float H, float& dl_dx0, float& dl_dH, float& l) noexcept {
  const Pieces p = pieces(x - x0, H);
  dl_dx0 = p.dl_dx0;
  dl_dH = p.dl_dH;
  l = p.l;
}

void PVoigt_Norm_Derivs(float x, float x0, float eta, float H, float& dp_dx0, float& dp_dH, float& dp_deta,
                        float& p) noexcept {
  const Pieces pc = pieces(x - x0, H);
  p = (1.0f - eta) * pc.g + eta * pc.l;
  dp_dx0 = (1.0f - eta) * pc.dg_dx0 + eta * pc.dl_dx0;
  dp_dH = (1.0f - eta) * pc.dg_dH + eta * pc.dl_dH;
  dp_deta = pc.l - pc.g;
}

float Axial_Extreme_Angle(float a, float b) noexcept {
  if (std::abs(a - b) < 1.0e-5f) return kHalfPi;
  const float sa = std::sin(a), sb = std::sin(b);
  const float first = std::asin(std::min(1.0f, (sa - sb * sb) / std::abs((sa - 1.0f) * sb)));
  const float second = std::asin(std::max(-1.0f, -(sb * sb + sa) / std::abs((sa + 1.0f) * sb)));
  return 0.5f * (first - second);
}

float Axial_Log_Term(float x) noexcept {
  const float s = std::sin(x);
  return 0.25f * (std::log(std::abs(1.0f + s)) - std::log(std::abs(s - 1.0f)));
}

void Init_Gauss_Legendre_Points() noexcept {
  g_rules_on = true;
  ++g_rules_fill;
}

void Reset_Axial_Asymmetry_State() noexcept {
  g_rules_on = false;
  ++g_rules_fill;
  if (!t_cache.made()) return;  // a thread that never cached a peak has nothing to forget
  Peak_Cache& cache = t_cache.get();
  cache.setups = {};
  cache.used = {};
  cache.clock = 0;
  cache.last = 0;
}

namespace {

// Axial_Asym_PVoigt with the set-ups of cache.
void axial_asym_pvoigt(Peak_Cache& cache, float eta, float H, float S_L, float D_L, float x, float two_theta0,
                       float& dp_dtt0, float& dp_dH, float& dp_deta, float& dp_dSL, float& dp_dDL, float& P,
                       bool use_asymmetry, bool sum_difference) noexcept {
  if (!use_asymmetry) {
    PVoigt_Norm_Derivs(x, two_theta0, eta, H, dp_dtt0, dp_dH, dp_deta, P);
    dp_dSL = 0.0f;
    dp_dDL = 0.0f;
    return;
  }
  const bool sum_form = sum_difference || D_L < 1.0e-6f;
  const std::size_t slot = prepare(cache, two_theta0, S_L, D_L, sum_form);
  const Setup& s = cache.setups[slot];
  const Sums acc = integrate<true>(s, cache.nodes[slot], x, two_theta0, eta, H);
  // P = S_P / S_W, so every derivative is (dS_P - P dS_W) / S_W. A node's
  // value moves with its angle too: d pv = dpv/d(2phi) d(2phi).
  const double sw = s.sw, pv = acc.sp / sw;
  P = static_cast<float>(pv);
  auto ratio = [&](double dp, double dw) { return (dp - pv * dw) / sw; };
  const double by_min = ratio(acc.min + acc.gx, s.sw_min);
  const double by_top = ratio(acc.top + (acc.ax - acc.gx), s.sw_top);
  const double by_u = by_min * s.dmin_du + ratio(acc.near, s.sw_near);
  const double by_min_width = ratio(acc.far, s.sw_far);
  const double dp_dp = by_u + (s.q > s.p ? by_min_width : 0.0);
  const double dp_dq = by_u + (s.q > s.p ? 0.0 : by_min_width);
  dp_dtt0 = static_cast<float>(by_top + by_min * s.dmin_dtt0 + ratio(acc.c0, s.sw_c0) * s.dc0_dtt0);
  dp_dH = static_cast<float>(acc.ah / sw);
  dp_deta = static_cast<float>(acc.aeta / sw);
  if (!sum_form) {
    dp_dSL = static_cast<float>(dp_dp);
    dp_dDL = static_cast<float>(dp_dq);
  } else {
    // S_L = p + q and D_L = q - p: the chain rule gives halves for both.
    dp_dSL = static_cast<float>((dp_dp + dp_dq) / 2.0);
    dp_dDL = static_cast<float>((dp_dq - dp_dp) / 2.0);
  }
}

}  // namespace

struct Axial_Peak_Cache::Store {
  Peak_Cache cache;
};

Axial_Peak_Cache::Axial_Peak_Cache() : store_(std::make_unique<Store>()) {}
Axial_Peak_Cache::~Axial_Peak_Cache() = default;

void Axial_Peak_Cache::Clear() noexcept {
  Peak_Cache& c = store_->cache;
  c.setups = {};
  c.used = {};
  c.clock = 0;
  c.last = 0;
}

void Axial_Asym_PVoigt(float eta, float H, float S_L, float D_L, float x, float two_theta0, float& dp_dtt0,
                       float& dp_dH, float& dp_deta, float& dp_dSL, float& dp_dDL, float& P, bool use_asymmetry,
                       bool sum_difference) noexcept {
  axial_asym_pvoigt(t_cache.get(), eta, H, S_L, D_L, x, two_theta0, dp_dtt0, dp_dH, dp_deta, dp_dSL, dp_dDL, P,
                    use_asymmetry, sum_difference);
}

void Axial_Asym_PVoigt(Axial_Peak_Cache& cache, float eta, float H, float S_L, float D_L, float x, float two_theta0,
                       float& dp_dtt0, float& dp_dH, float& dp_deta, float& dp_dSL, float& dp_dDL, float& P,
                       bool use_asymmetry, bool sum_difference) noexcept {
  axial_asym_pvoigt(cache.store().cache, eta, H, S_L, D_L, x, two_theta0, dp_dtt0, dp_dH, dp_deta, dp_dSL, dp_dDL, P,
                    use_asymmetry, sum_difference);
}

void Axial_Asym_PVoigt_Points(std::span<const float> x, std::span<float> y, float two_theta0, float eta, float H,
                              float S_L, float D_L) noexcept {
  const std::size_t n = std::min(x.size(), y.size());
  if (n == 0) return;
  if (std::abs(S_L) + std::abs(D_L) < 1.0e-5f) {
    float a = 0.0f, b = 0.0f, c = 0.0f;
    for (std::size_t i = 0; i < n; ++i) PVoigt_Norm_Derivs(x[i], two_theta0, eta, H, a, b, c, y[i]);
    return;
  }
  const bool sum_form = std::abs(D_L) < 1.0e-5f || D_L < 1.0e-6f;
  Peak_Cache& cache = t_cache.get();
  const std::size_t slot = prepare(cache, two_theta0, S_L, D_L, sum_form);
  const Setup& s = cache.setups[slot];
  const auto& nodes = cache.nodes[slot];
  for (std::size_t i = 0; i < n; ++i) {
    const Sums acc = integrate<false>(s, nodes, x[i], two_theta0, eta, H);
    y[i] = static_cast<float>(acc.sp / s.sw);
  }
}

namespace detail {
int last_rule_points() noexcept {
  Peak_Cache& cache = t_cache.get();
  const Setup& s = cache.setups[cache.last];
  return s.valid ? kRulePoints[static_cast<std::size_t>(s.rule)] : 0;
}

int last_nodes_below_inflection() noexcept {
  Peak_Cache& cache = t_cache.get();
  const Setup& s = cache.setups[cache.last];
  return s.valid ? s.nodes_near : 0;
}

std::span<const float> rule_nodes(int k) noexcept {
  if (k < 0 || k >= static_cast<int>(kRulePoints.size())) return {};
  const auto i = static_cast<std::size_t>(k);
  return std::span<const float>(rules_for(i).x)
      .subspan(static_cast<std::size_t>(kRuleOffsets[i]), static_cast<std::size_t>(kRulePoints[i] / 2));
}

std::span<const float> rule_weights(int k) noexcept {
  if (k < 0 || k >= static_cast<int>(kRulePoints.size())) return {};
  const auto i = static_cast<std::size_t>(k);
  return std::span<const float>(rules_for(i).w)
      .subspan(static_cast<std::size_t>(kRuleOffsets[i]), static_cast<std::size_t>(kRulePoints[i] / 2));
}
}  // namespace detail

}  // namespace tavelox::peaks
