// Axial-divergence asymmetry of pseudo-Voigt peaks. The set-up of a peak
// (inflection and extreme angles, the closed-form area K of the weight
// function and its derivatives, the quadrature rule) costs a dozen
// transcendental functions and is cached per thread, keyed on the peak
// position, both widths and the way the widths were formed.
#include "scattering/peaks_axial.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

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

// P_n(z) and its derivative from the three-term recurrence.
void legendre(int n, double z, double& p, double& dp) {
  double p1 = 1.0, p2 = 0.0;
  for (int j = 1; j <= n; ++j) {
    const double p3 = p2;
    p2 = p1;
    p1 = ((2.0 * j - 1.0) * z * p2 - (j - 1.0) * p3) / j;
  }
  p = p1;
  dp = n * (z * p1 - p2) / (z * z - 1.0);
}

GaussLegendreTable compute_rules() {
  GaussLegendreTable t;
  for (std::size_t k = 0; k < kRulePoints.size(); ++k) {
    const int n = kRulePoints[k];
    const int half = n / 2;
    for (int i = 0; i < half; ++i) {
      // Newton's method from the usual asymptotic guess; root i counted from x = 1 downwards.
      double z = std::cos(std::numbers::pi * (i + 0.75) / (n + 0.5));
      double p = 0.0, dp = 0.0;
      for (int iter = 0; iter < 100; ++iter) {
        legendre(n, z, p, dp);
        const double dz = p / dp;
        z -= dz;
        if (std::abs(dz) < 1e-16) break;
      }
      legendre(n, z, p, dp);  // the derivative at the converged node gives the weight
      const std::size_t slot = static_cast<std::size_t>(kRuleOffsets[k] + (half - 1 - i));  // ascending order
      t.x[slot] = static_cast<float>(z);
      t.w[slot] = static_cast<float>(2.0 / ((1.0 - z * z) * dp * dp));
    }
  }
  return t;
}

const GaussLegendreTable& rules() {
  static const GaussLegendreTable t = compute_rules();
  return t;
}

// The module arrays: zero until Init_Gauss_Legendre_Points copies the rules in.
std::array<float, kStoredNodes> g_nodes{};
std::array<float, kStoredNodes> g_weights{};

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

struct Setup {
  bool valid = false;
  // key
  float tth0 = 0.0f, sl = 0.0f, dl = 0.0f;
  bool sum_form = false;
  // contents
  float p = 0.0f, q = 0.0f, ppq = 0.0f;
  bool equal = false;
  float c0 = 0.0f;
  float phi_min = 0.0f, phi_infl = 0.0f, cos_infl = 0.0f;
  float e_min = 0.0f, e_infl = 0.0f;
  float K = 0.0f, dk_dp = 0.0f, dk_dq = 0.0f;
  int rule = 0;
};

thread_local Setup t_setup;

void prepare(float tth0, float sl, float dl, bool sum_form) noexcept {
  Setup& s = t_setup;
  if (s.valid && std::abs(s.tth0 - tth0) <= 1.0e-6f && std::abs(s.sl - sl) <= 1.0e-6f &&
      std::abs(s.dl - dl) <= 1.0e-6f && s.sum_form == sum_form)
    return;
  s = Setup{};
  s.valid = true;
  s.tth0 = tth0;
  s.sl = sl;
  s.dl = dl;
  s.sum_form = sum_form;
  if (sum_form) {
    s.p = (sl - dl) / 2.0f;
    s.q = (sl + dl) / 2.0f;
  } else {
    s.p = sl;
    s.q = dl;
  }
  const float p = s.p, q = s.q;
  s.ppq = p + q;
  s.equal = std::abs(p - q) < 1.0e-5f;
  s.c0 = static_cast<float>(std::cos(tth0 * kDegToRad));
  const float c0 = s.c0;
  const float T = std::sqrt(1.0f + (p - q) * (p - q)) * c0;
  s.phi_infl = (std::abs(T) <= 1.0f && std::abs(c0) < std::abs(T)) ? static_cast<float>(std::acos(T) * kRadToDeg) : tth0;
  s.cos_infl = static_cast<float>(std::cos(s.phi_infl * kDegToRad));
  if (std::abs(p) <= 1.0e-6f || std::abs(q) <= 1.0e-6f || s.equal) s.phi_infl = tth0;
  const float Tp = std::sqrt(1.0f + (p + q) * (p + q)) * c0;
  if (std::abs(Tp) <= 1.0f)
    s.phi_min = static_cast<float>(std::acos(Tp) * kRadToDeg);
  else
    s.phi_min = Tp > 0.0f ? 0.0f : 180.0f;
  const float tth0_rad = static_cast<float>(tth0 * kDegToRad);
  s.e_min = Axial_Extreme_Angle(static_cast<float>(s.phi_min * kDegToRad), tth0_rad);
  s.e_infl = s.equal ? kHalfPi : Axial_Extreme_Angle(static_cast<float>(s.phi_infl * kDegToRad), tth0_rad);
  const float half_over_q = 0.5f / q;
  s.K = (p + q) * half_over_q * (s.e_infl - s.e_min) -
        (1.0f / q) * (Axial_Log_Term(static_cast<float>(s.phi_infl * kDegToRad)) -
                      Axial_Log_Term(static_cast<float>(s.phi_min * kDegToRad))) +
        (std::min(p, q) / q) * (kHalfPi - s.e_infl);
  if (p <= q) {
    s.dk_dp = half_over_q * (std::numbers::pi_v<float> - s.e_min - s.e_infl);
    s.dk_dq = half_over_q * (s.e_infl - s.e_min) - s.K / q;
  } else {
    s.dk_dp = half_over_q * (s.e_infl - s.e_min);
    s.dk_dq = half_over_q * (std::numbers::pi_v<float> - s.e_min - s.e_infl) - s.K / q;
  }
  // The rule grows with the angular extent of the weight function. Beyond
  // 90 degrees the extent lies above the peak (2phi_min > 2theta0): its size,
  // not its sign, chooses the rule.
  const double extent = std::abs(double(tth0) - double(s.phi_min)) * 1000.0;
  const long long m = static_cast<long long>(std::min(extent, 1.0e9));
  s.rule = 13;
  for (int k = 0; k < 13; ++k) {
    if (m <= kRulePoints[static_cast<std::size_t>(k)]) {
      s.rule = k;
      break;
    }
  }
}

// Weight of the node angle phi (degrees) with its cosine and rho.
inline float weight(const Setup& s, float phi, float& c, float& rho) noexcept {
  c = static_cast<float>(std::cos(double(phi) * kDegToRad));
  if (std::abs(c) < 1.0e-15f) c = 1.0e-15f;
  const float c2 = c * c, c02 = s.c0 * s.c0;
  rho = c2 > c02 ? std::abs(s.c0) / std::sqrt(c2 - c02) : 0.0f;
  if (std::abs(phi - s.phi_min) <= std::abs(s.phi_infl - s.phi_min)) return (s.ppq * rho - 1.0f) / std::abs(c);
  return 2.0f * std::min(s.p, s.q) * rho / std::abs(c);
}

struct Sums {
  float sw = 0, sp = 0, ax0 = 0, ah = 0, aeta = 0, ap = 0, aq = 0;
};

// Accumulates the weighted pseudo-Voigts over the nodes of the chosen rule.
Sums integrate(const Setup& s, float x, float tth0, float eta, float H, bool widths) noexcept {
  Sums acc;
  const float centre = (tth0 + s.phi_min) / 2.0f;
  const float half = (tth0 - s.phi_min) / 2.0f;
  const int offset = kRuleOffsets[static_cast<std::size_t>(s.rule)];
  const int nhalf = kRulePoints[static_cast<std::size_t>(s.rule)] / 2;
  for (int j = 0; j < nhalf; ++j) {
    const float xi = g_nodes[static_cast<std::size_t>(offset + j)];
    const float wj = g_weights[static_cast<std::size_t>(offset + j)];
    for (float sgn : {1.0f, -1.0f}) {
      const float phi = centre + sgn * xi * half;
      float c = 0.0f, rho = 0.0f;
      const float omega = weight(s, phi, c, rho) * wj;
      const float delta = ((x + tth0) - phi) - tth0;
      const Pieces pc = pieces(delta, H);
      const float pv = (1.0f - eta) * pc.g + eta * pc.l;
      acc.sw += omega;
      acc.sp += omega * pv;
      if (!widths) continue;
      acc.ax0 += omega * ((1.0f - eta) * pc.dg_dx0 + eta * pc.dl_dx0);
      acc.ah += omega * ((1.0f - eta) * pc.dg_dH + eta * pc.dl_dH);
      acc.aeta += omega * (pc.l - pc.g);
      const float base = wj * rho / std::abs(c) * pv;
      if (std::abs(c) > std::abs(s.cos_infl)) {
        acc.ap += base;
        acc.aq += base;
      } else if (s.q > s.p) {
        acc.ap += 2.0f * base;
      } else {
        acc.aq += 2.0f * base;
      }
    }
  }
  if (std::abs(acc.sw) <= 1.0e-6f) acc.sw = 1.0f;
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
  const GaussLegendreTable& t = rules();
  g_nodes = t.x;
  g_weights = t.w;
}

void Reset_Axial_Asymmetry_State() noexcept {
  g_nodes = {};
  g_weights = {};
  t_setup = Setup{};
}

void Axial_Asym_PVoigt(float eta, float H, float S_L, float D_L, float x, float two_theta0, float& dp_dtt0,
                       float& dp_dH, float& dp_deta, float& dp_dSL, float& dp_dDL, float& P, bool use_asymmetry,
                       bool sum_difference) noexcept {
  if (!use_asymmetry) {
    PVoigt_Norm_Derivs(x, two_theta0, eta, H, dp_dtt0, dp_dH, dp_deta, P);
    dp_dSL = 0.0f;
    dp_dDL = 0.0f;
    return;
  }
  const bool sum_form = sum_difference || D_L < 1.0e-6f;
  prepare(two_theta0, S_L, D_L, sum_form);
  Setup& s = t_setup;
  const Sums acc = integrate(s, x, two_theta0, eta, H, true);
  P = acc.sp / acc.sw;
  dp_dtt0 = acc.ax0 / acc.sw;
  dp_dH = acc.ah / acc.sw;
  dp_deta = acc.aeta / acc.sw;
  if (s.K <= 1.0e-6f) s.K = 1.0f;
  const float dp_dq = acc.aq / acc.sw - P / s.q - s.dk_dq * P / s.K;
  const float dp_dp = acc.ap / acc.sw - s.dk_dp * P / s.K;
  if (!sum_form) {
    dp_dSL = dp_dp;
    dp_dDL = dp_dq;
  } else {
    // S_L = p + q and D_L = q - p: the chain rule gives halves for both.
    dp_dSL = (dp_dp + dp_dq) / 2.0f;
    dp_dDL = (dp_dq - dp_dp) / 2.0f;
  }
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
  prepare(two_theta0, S_L, D_L, sum_form);
  Setup& s = t_setup;
  if (s.K <= 1.0e-6f) s.K = 1.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const Sums acc = integrate(s, x[i], two_theta0, eta, H, false);
    y[i] = acc.sp / acc.sw;
  }
}

namespace detail {
int last_rule_points() noexcept { return t_setup.valid ? kRulePoints[static_cast<std::size_t>(t_setup.rule)] : 0; }

std::span<const float> rule_nodes(int k) noexcept {
  if (k < 0 || k >= static_cast<int>(kRulePoints.size())) return {};
  const auto i = static_cast<std::size_t>(k);
  return std::span<const float>(g_nodes).subspan(static_cast<std::size_t>(kRuleOffsets[i]),
                                                 static_cast<std::size_t>(kRulePoints[i] / 2));
}

std::span<const float> rule_weights(int k) noexcept {
  if (k < 0 || k >= static_cast<int>(kRulePoints.size())) return {};
  const auto i = static_cast<std::size_t>(k);
  return std::span<const float>(g_weights).subspan(static_cast<std::size_t>(kRuleOffsets[i]),
                                                   static_cast<std::size_t>(kRulePoints[i] / 2));
}
}  // namespace detail

}  // namespace tavelox::peaks
