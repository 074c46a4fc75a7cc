// Axial-divergence asymmetry of pseudo-Voigt peaks. The set-up of a peak
// (the inflection and lowest angles, the quadrature rule, the weights of its
// nodes and their derivatives) is cached per thread for the last few peaks,
// keyed on the peak position, both widths and the way the widths were
// formed. The quadrature runs in v, 2phi = 2theta0 -+ v^2, where the weight
// is smooth (see fill_piece). The derivatives are those of the quadrature the
// value comes from (S_P / S_W over nodes that move with the limits), which
// follows the exact convolution closely enough that the rule's changes
// leave no step a difference of the values would see.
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

// What a node contributes, fixed for a peak: its distance below 2theta0
// (degrees, negative beyond 90 degrees), its weight omega, and the
// derivatives through which the profile derivatives follow the set-up (see
// fill_nodes): of omega by the inflection and the outer limit of v, by
// 2theta0 at a fixed v, and by the factor A of its piece; and omega times
// the motion of its angle with either limit.
struct Node_Terms {
  double below = 0.0, omega = 0.0, dv_infl = 0.0, dv_max = 0.0, dtt0 = 0.0, da_near = 0.0, da_far = 0.0, phi_infl = 0.0,
         phi_max = 0.0;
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
  double c0 = 0.0;
  double phi_min = 0.0, phi_infl = 0.0;
  // 2phi = 2theta0 - side v^2: side is 1 below 90 degrees, -1 beyond (where
  // 2phi_min > 2theta0). v runs from 0 over v_infl (where the weight changes
  // form: as far from 2phi_min as the inflection angle) to v_max (2phi_min).
  // A weight collapsed onto 2theta0 (p + q or v_max 0) leaves the plain
  // pseudo-Voigt.
  double side = 1.0, v_infl = 0.0, v_max = 0.0;
  bool collapsed = false;
  // Derivatives of the limits of v: v_max by p + q and 2theta0, v_infl by
  // p + q, p - q and 2theta0 (per unit, per degree).
  double dvmax_du = 0.0, dvmax_dtt0 = 0.0, dvinfl_du = 0.0, dvinfl_dw = 0.0, dvinfl_dtt0 = 0.0;
  // The rule chosen by the extent, and the rules of the two pieces (-1: the
  // piece is empty).
  int rule = 0, rule_far = -1, rule_near = -1, nodes = 0, nodes_near = 0;
  // Sums over the nodes of omega and of its derivatives (the columns of Node_Terms).
  double sw = 0.0, sw_infl = 0.0, sw_max = 0.0, sw_tt0 = 0.0, sw_near = 0.0, sw_far = 0.0;
};

// The set-ups of the last few peaks with their node tables. The profile sums
// of a point visit every reflection that reaches it, so with overlapping
// peaks consecutive calls alternate between a handful of set-ups; each is
// kept until it is the least recently used of them.
constexpr std::size_t kCachedPeaks = 4;
constexpr std::size_t kMostNodes = 1000;
struct Peak_Cache {
  std::array<Setup, kCachedPeaks> setups{};
  std::array<std::array<Node_Terms, kMostNodes>, kCachedPeaks> nodes{};
  std::array<unsigned long long, kCachedPeaks> used{};
  unsigned long long clock = 0;
  std::size_t last = 0;
};
thread_local Thread_Scratch<Peak_Cache> t_cache;
// Counts the fills of the module rules, so that a set-up built before one is not reused.
unsigned g_rules_fill = 0;

// The weight
//   W = (A rho - [next to 2phi_min]) / |c|,  rho = |c0| / sqrt(c^2 - c0^2),
// (A = p + q next to 2phi_min, 2 min(p, q) beyond the inflection angle) goes
// as 1 / sqrt(2theta0 - 2phi) at 2theta0, which a rule uniform in 2phi
// integrates only to about 1/N. In v, with 2phi = 2theta0 - side v^2, the
// weight W |d2phi/dv| = (A R - [near] 2v) / |c|, R = 2v rho, is smooth: each
// of the pieces [0, v_infl] and [v_infl, v_max] (W has a kink at the
// inflection angle) takes a Gauss-Legendre rule of its own. c^2 - c0^2 is
// formed as sin(2theta0 - 2phi) sin(2theta0 + 2phi), exact next to 2theta0.
// The nodes move with the limits of their piece, v = lo + (hi - lo) g, and
// with 2theta0 at a fixed v; the columns of Node_Terms follow both. The
// weights are taken per unit of v_max^2 / 2 (the extent in 2phi over two), so
// that their sum stays of order one however narrow the weight: a factor
// common to all nodes drops out of P and of its derivatives.
void fill_piece(Setup& s, std::array<Node_Terms, kMostNodes>& nodes, std::size_t& n, int rule, bool near) noexcept {
  if (rule < 0) return;
  const int offset = kRuleOffsets[static_cast<std::size_t>(rule)];
  const int nhalf = kRulePoints[static_cast<std::size_t>(rule)] / 2;
  const GaussLegendreTable& table = rules_for(static_cast<std::size_t>(rule));
  const double lo = near ? s.v_infl : 0.0, hi = near ? s.v_max : s.v_infl;
  const double half = (hi - lo) / 2.0, side = s.side, t0 = s.tth0, c0 = std::abs(s.c0);
  const double A = near ? s.ppq : s.far_factor, minus = near ? 2.0 : 0.0;
  const double dlnc0_dtt0 = c0 > 0.0 ? -std::tan(t0 * kDegToRad) * kDegToRad : 0.0;
  const double scale = 2.0 / (s.v_max * s.v_max);
  for (int j = 0; j < nhalf; ++j) {
    const double xi = table.x[static_cast<std::size_t>(offset + j)];
    const double wj = table.w[static_cast<std::size_t>(offset + j)] * scale;
    for (double sgn : {1.0, -1.0}) {
      Node_Terms& t = nodes[n++];
      t = Node_Terms{};
      const double g = 0.5 * (1.0 + sgn * xi);  // share that follows the upper limit
      const double v = lo + (hi - lo) * g;
      t.below = side * v * v;
      const double phi = t0 - t.below;
      const double cd = std::cos(phi * kDegToRad);
      const double c = std::abs(cd) < 1.0e-15 ? 1.0e-15 : cd;
      const double inv_abs_c = 1.0 / std::abs(c);
      const double sum_sin = std::sin((t0 + phi) * kDegToRad);
      const double gap = std::sin(t.below * kDegToRad) * sum_sin;
      const double R = gap > 0.0 ? c0 * 2.0 * v / std::sqrt(gap) : 0.0;
      const double wv = (A * R - minus * v) * inv_abs_c;
      const double wh = wj * half;
      t.omega = wv * wh;
      // By v: d ln R = 1/v - gap'/(2 gap), gap' = 2 side v sin(2 * 2phi) (angles in degrees).
      const double tan_phi = std::sin(phi * kDegToRad) / c * kDegToRad;
      const double dphi_dv = -2.0 * side * v;
      const double dR_dv = R > 0.0 ? R * (1.0 / v - side * v * kDegToRad * std::sin(2.0 * phi * kDegToRad) / gap) : 0.0;
      const double dwv_dv = (A * dR_dv - minus) * inv_abs_c + wv * tan_phi * dphi_dv;
      // By 2theta0 at a fixed v (2phi moves with it).
      const double dlnR_dtt0 = R > 0.0 ? dlnc0_dtt0 - kDegToRad * std::cos((t0 + phi) * kDegToRad) / sum_sin : 0.0;
      t.dtt0 = wh * (A * R * dlnR_dtt0 * inv_abs_c + wv * tan_phi);
      const double d_hi = 0.5 * wj * wv + wh * dwv_dv * g;
      const double d_lo = -0.5 * wj * wv + wh * dwv_dv * (1.0 - g);
      const double da = wh * R * inv_abs_c;  // d omega / d A
      if (near) {
        t.dv_infl = lo > 0.0 ? d_lo : 0.0;
        t.phi_infl = lo > 0.0 ? t.omega * dphi_dv * (1.0 - g) : 0.0;
        t.dv_max = d_hi;
        t.phi_max = t.omega * dphi_dv * g;
        t.da_near = da;
        ++s.nodes_near;
      } else {
        t.dv_infl = d_hi;
        t.phi_infl = t.omega * dphi_dv * g;
        t.da_far = 2.0 * da;  // A = 2 min(p, q)
      }
      s.sw += t.omega;
      s.sw_infl += t.dv_infl;
      s.sw_max += t.dv_max;
      s.sw_tt0 += t.dtt0;
      s.sw_near += t.da_near;
      s.sw_far += t.da_far;
    }
  }
}

void fill_nodes(Setup& s, std::array<Node_Terms, kMostNodes>& nodes) noexcept {
  std::size_t n = 0;
  if (s.collapsed) return;
  fill_piece(s, nodes, n, s.rule_far, false);
  fill_piece(s, nodes, n, s.rule_near, true);
  s.nodes = static_cast<int>(n);
  if (std::abs(s.sw) <= 1.0e-6) s.sw = 1.0;
}

// The largest stored rule of at most n points (the first when none is).
int rule_within(double n) noexcept {
  int k = 0;
  while (k + 1 < static_cast<int>(kRulePoints.size()) && kRulePoints[static_cast<std::size_t>(k + 1)] <= n) ++k;
  return k;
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
  const double c0 = s.c0;
  const double sin0 = std::sin(t0 * kDegToRad);
  const double w = p - q, root_w = std::sqrt(1.0 + w * w);
  const double T = root_w * c0;
  const bool infl_moves = std::abs(T) <= 1.0 && std::abs(c0) < std::abs(T);
  s.phi_infl = infl_moves ? std::acos(T) * kRadToDeg : t0;
  if (std::abs(p) <= 1.0e-6 || std::abs(q) <= 1.0e-6 || s.equal) s.phi_infl = t0;
  const double root = std::sqrt(1.0 + s.ppq * s.ppq);
  const double Tp = root * c0;
  if (std::abs(Tp) <= 1.0)
    s.phi_min = std::acos(Tp) * kRadToDeg;
  else
    s.phi_min = Tp > 0.0 ? 0.0 : 180.0;
  // The limits of v and their derivatives: cos 2phi = sqrt(1 + u^2) cos 2theta0
  // (u = p + q for 2phi_min, p - q for 2phi_infl) while 2phi lies inside
  // (0, 180); a clamped or pinned angle does not move.
  s.side = s.phi_min > t0 ? -1.0 : 1.0;
  s.v_max = std::sqrt(std::abs(t0 - s.phi_min));
  s.collapsed = s.ppq == 0.0 || !(s.v_max > 0.0);  // not the rounding of acos
  const double sin_min = std::sin(s.phi_min * kDegToRad);
  double dmin_du = 0.0, dmin_dtt0 = 0.0;
  if (std::abs(Tp) <= 1.0 && sin_min > 0.0) {
    dmin_du = -s.ppq * c0 / root / sin_min * kRadToDeg;
    dmin_dtt0 = root * sin0 / sin_min;
  }
  if (s.v_max > 0.0) {
    s.dvmax_du = -s.side * dmin_du / (2.0 * s.v_max);
    s.dvmax_dtt0 = s.side * (1.0 - dmin_dtt0) / (2.0 * s.v_max);
  }
  // The weight changes form at the distance |2phi_infl - 2phi_min| from
  // 2phi_min. With the inflection angle between 2phi_min and 2theta0 that is
  // the inflection angle itself (v_infl^2 = b_infl, its distance below
  // 2theta0); with one beyond 2phi_min (p < 0) it is its mirror image in
  // 2phi_min (v_infl^2 = 2 v_max^2 - b_infl), and no node changes form when
  // that lies beyond 2theta0.
  const double b_min = s.v_max * s.v_max, b_infl = s.side * (t0 - s.phi_infl);
  const bool mirrored = b_infl > b_min;
  s.v_infl = std::sqrt(std::max(0.0, mirrored ? 2.0 * b_min - b_infl : b_infl));
  const double sin_infl = std::sin(s.phi_infl * kDegToRad);
  if (s.v_infl > 0.0 && s.v_infl < s.v_max && sin_infl > 0.0) {
    // b_infl by p - q and 2theta0, b_min by p + q and 2theta0.
    const double dbinfl_dw = s.side * w * c0 / root_w / sin_infl * kRadToDeg;
    const double dbinfl_dtt0 = s.side * (1.0 - root_w * sin0 / sin_infl);
    const double dbmin_du = -s.side * dmin_du, dbmin_dtt0 = s.side * (1.0 - dmin_dtt0);
    const double to_v = 1.0 / (2.0 * s.v_infl);
    if (mirrored) {
      s.dvinfl_du = 2.0 * dbmin_du * to_v;
      s.dvinfl_dw = -dbinfl_dw * to_v;
      s.dvinfl_dtt0 = (2.0 * dbmin_dtt0 - dbinfl_dtt0) * to_v;
    } else {
      s.dvinfl_dw = dbinfl_dw * to_v;
      s.dvinfl_dtt0 = dbinfl_dtt0 * to_v;
    }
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
  // Its points are shared by the pieces in proportion to their length in v,
  // each taking the largest stored rule within its share (6 points at least).
  const int points = kRulePoints[static_cast<std::size_t>(s.rule)];
  if (s.v_infl > 0.0 && s.v_infl < s.v_max) {
    s.rule_far = rule_within(points * s.v_infl / s.v_max);
    s.rule_near = rule_within(points - kRulePoints[static_cast<std::size_t>(s.rule_far)]);
  } else {
    s.v_infl = 0.0;
    s.rule_near = s.rule;
  }
  fill_nodes(s, cache.nodes[slot]);
  return slot;
}

// Sums over the nodes at one abscissa, in double: the derivative terms of the
// nodes next to 2theta0 are large and cancel.
struct Sums {
  double sp = 0, ax = 0, ah = 0, aeta = 0;
  // The profile-weighted columns of Node_Terms, and sum omega dpv/d(2phi) d(2phi) by either limit.
  double infl = 0, max = 0, tt0 = 0, near = 0, far = 0, g_infl = 0, g_max = 0;
};

// Accumulates the weighted pseudo-Voigts over the nodes of the peak.
template <bool kDerivatives>
Sums integrate(const Setup& s, const std::array<Node_Terms, kMostNodes>& nodes, float x, float tth0, float eta,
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
      acc.g_infl += t.phi_infl * dv;
      acc.g_max += t.phi_max * dv;
      acc.ah += t.omega * double((1.0f - eta) * pc.dg_dH + eta * pc.dl_dH);
      acc.aeta += t.omega * double(pc.l - pc.g);
      acc.infl += t.dv_infl * v;
      acc.max += t.dv_max * v;
      acc.tt0 += t.dtt0 * v;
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
  if (s.collapsed) {
    // The limit of a vanishing extent: the profile moves with its square, so
    // the width derivatives vanish.
    PVoigt_Norm_Derivs(x, two_theta0, eta, H, dp_dtt0, dp_dH, dp_deta, P);
    dp_dSL = 0.0f;
    dp_dDL = 0.0f;
    return;
  }
  const Sums acc = integrate<true>(s, cache.nodes[slot], x, two_theta0, eta, H);
  // P = S_P / S_W, so every derivative is (dS_P - P dS_W) / S_W. A node's
  // value moves with its angle too: d pv = dpv/d(2phi) d(2phi).
  const double sw = s.sw, pv = acc.sp / sw;
  P = static_cast<float>(pv);
  auto ratio = [&](double dp, double dw) { return (dp - pv * dw) / sw; };
  const double by_infl = ratio(acc.infl + acc.g_infl, s.sw_infl);
  const double by_max = ratio(acc.max + acc.g_max, s.sw_max);
  const double by_u = by_max * s.dvmax_du + by_infl * s.dvinfl_du + ratio(acc.near, s.sw_near);
  const double by_w = by_infl * s.dvinfl_dw;
  const double by_min_width = ratio(acc.far, s.sw_far);
  const double dp_dp = by_u + by_w + (s.q > s.p ? by_min_width : 0.0);
  const double dp_dq = by_u - by_w + (s.q > s.p ? 0.0 : by_min_width);
  dp_dtt0 = static_cast<float>(ratio(acc.tt0 + acc.ax, s.sw_tt0) + by_max * s.dvmax_dtt0 + by_infl * s.dvinfl_dtt0);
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
  if (s.collapsed) {
    float a = 0.0f, b = 0.0f, c = 0.0f;
    for (std::size_t i = 0; i < n; ++i) PVoigt_Norm_Derivs(x[i], two_theta0, eta, H, a, b, c, y[i]);
    return;
  }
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
