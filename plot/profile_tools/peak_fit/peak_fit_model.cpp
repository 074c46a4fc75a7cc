// The constant-wavelength and time-of-flight peak models, point by point.
// Per-peak trigonometry and width laws are worked out once per pass (point
// 1); a point costs only the kernels of the peaks within reach, and only the
// derivatives those peaks and the two bracketing background heights touch
// are written and cleared again on the next call.
#include "plot/profile_tools/peak_fit/peak_fit_model.h"

#include <algorithm>
#include <cmath>

#include "plot/profile_tools/peak_fit/peak_fit_data.h"
#include "plot/profile_tools/search/profile_search.h"
#include "scattering/peaks.h"

namespace plot::profile_tools {

namespace {

CW_Model_Tables g_cw;
TOF_Model_Tables g_tof;

// 9 globals + 2 background heights + 6 per peak.
constexpr std::size_t kMaxTouched = 16 + 6 * static_cast<std::size_t>(kModelPeakTable);
std::array<int, kMaxTouched> g_touched{};
std::size_t g_n_touched = 0;

constexpr float kDegPerRad2 = 114.59156f;  // 2theta in degrees from theta in radians
constexpr float kRadPerDeg = 57.29578f;

// Clears the derivatives of the previous call (all of them at point 1, so a
// caller that wrote into the array itself starts clean).
void clear_derivatives(int i, tavelox::lsq::LSQ_Parameter_Vector_Type& s) {
  const int n = std::clamp(s.n_par, 0, static_cast<int>(s.derivs.size()));
  if (i == 1) {
    std::fill_n(s.derivs.begin(), n, 0.0f);
  } else {
    for (std::size_t t = 0; t < g_n_touched; ++t)
      if (g_touched[t] < n) s.derivs[static_cast<std::size_t>(g_touched[t])] = 0.0f;
  }
  g_n_touched = 0;
}

void touch(int index) {
  if (g_n_touched < kMaxTouched) g_touched[g_n_touched++] = index;
}

std::span<const float> background_heights(const tavelox::lsq::LSQ_Parameter_Vector_Type& s, int first, int nb) {
  const int avail = std::max(0, std::min(s.n_par, static_cast<int>(s.values.size())) - first);
  return {s.values.data() + first, static_cast<std::size_t>(std::clamp(nb, 0, avail))};
}

std::span<const float> background_positions(int nb) {
  return {Background_Points().Position.data(), static_cast<std::size_t>(std::clamp(nb, 0, kMaxSearchMarks))};
}

void background_derivatives(const Background_Piece& b, int first, int nb,
                            tavelox::lsq::LSQ_Parameter_Vector_Type& s) {
  if (b.j < 0) return;
  const int lo = first + b.j;
  s.derivs[static_cast<std::size_t>(lo)] = 1.0f - b.F;
  touch(lo);
  if (b.j + 1 < nb) {
    s.derivs[static_cast<std::size_t>(lo + 1)] = b.F;
    touch(lo + 1);
  }
}

// Width and its four derivatives at a 2theta of tangent t and cosine co.
// dTh is d H / d theta (radians), the position's share through the law.
struct Width {
  float H = 0.0f, dU = 0.0f, dV = 0.0f, dW = 0.0f, dZ = 0.0f, dTh = 0.0f;
};
Width caglioti(float U, float V, float W, float Z, float t, float co, float shift) {
  Width w;
  // A negative root argument is taken through its magnitude: a width, not NaN.
  const float r = std::sqrt(std::abs((U * t + V) * t + W));
  w.H = r + Z / co + shift;
  const float sec2 = 1.0f / (co * co);
  if (r > 1.0e-4f) {
    w.dU = t * t / (2.0f * r);
    w.dV = t / (2.0f * r);
    w.dW = 1.0f / (2.0f * r);
    const float arg = (U * t + V) * t + W;
    w.dTh = (arg < 0.0f ? -1.0f : 1.0f) * (2.0f * U * t + V) / (2.0f * r) * sec2;
  }
  if (Z > 1.0e-6f) w.dZ = 1.0f / co;
  w.dTh += Z * std::sqrt(std::max(0.0f, 1.0f - co * co)) * sec2;
  return w;
}

}  // namespace

CW_Model_Tables& CW_Model() { return g_cw; }
TOF_Model_Tables& TOF_Model() { return g_tof; }

void Reset_Peak_Fit_Models() {
  g_cw = CW_Model_Tables{};
  g_tof = TOF_Model_Tables{};
  g_n_touched = 0;
}

std::span<const int> Model_Touched_Derivatives() noexcept { return {g_touched.data(), g_n_touched}; }

int CW_Model_Peak_Count(int n, int Nbac) noexcept {
  if (n < Nbac + 10) return 0;
  return std::min((n - (Nbac + 10) + 4) / 4, kModelPeakTable);
}

int TOF_Model_Peak_Count(int n, int Nbac) noexcept {
  if (n < Nbac + 7) return 0;
  return std::min((n - (Nbac + 7) + 6) / 6, kModelPeakTable);
}

Background_Piece Background_At(float x, std::span<const float> positions, std::span<const float> heights) noexcept {
  Background_Piece b;
  const std::size_t nb = std::min(positions.size(), heights.size());
  if (nb == 0) return b;
  if (nb == 1) {
    b.j = 0;
    b.B = heights[0];
    return b;
  }
  // First node at or above x: x on an inner node takes the interval ending there.
  const auto it = std::lower_bound(positions.begin(), positions.begin() + static_cast<std::ptrdiff_t>(nb), x);
  std::size_t t = static_cast<std::size_t>(it - positions.begin());
  std::size_t j = t == 0 ? 0 : (t >= nb ? nb - 2 : t - 1);
  const float dx = positions[j + 1] - positions[j];
  b.j = static_cast<int>(j);
  b.F = dx != 0.0f ? (x - positions[j]) / dx : 0.0f;
  b.B = heights[j] + b.F * (heights[j + 1] - heights[j]);
  return b;
}

void Model_2Theta_Point(int i, float x, float& y, tavelox::lsq::LSQ_Parameter_Vector_Type& s, bool derivatives,
                        float* peaks_only, bool store_background) {
  const Peak_Fit_Data_Type& fd = Peak_Fit_Data();
  const int nb = std::clamp(fd.Nbac, 0, kMaxFitBackground);
  const int n = std::clamp(s.n_par, 0, static_cast<int>(s.values.size()));
  const auto& v = s.values;
  const bool doublet = fd.Doublet == 1 || fd.Doublet == 3;
  const float R = n > 0 ? v[0] : 0.0f;
  const float S_L = n > 1 ? v[1] : 0.0f, D_L = n > 2 ? v[2] : 0.0f;
  const float U = n > 3 ? v[3] : 0.0f, V = n > 4 ? v[4] : 0.0f, W = n > 5 ? v[5] : 0.0f;
  const float Z = n > 6 ? v[6] : 0.0f, eta0 = n > 7 ? v[7] : 0.0f, Xe = n > 8 ? v[8] : 0.0f;
  CW_Model_Tables& tb = g_cw;

  if (i == 1) {
    tb.c = 1.0f / (1.0f + R);
    tb.First_Peak = nb + 10;
    tb.Npeaks = CW_Model_Peak_Count(n, nb);
    const float rho = fd.Lambda_Ratio;
    for (int k = 0; k < tb.Npeaks; ++k) {
      const std::size_t b = static_cast<std::size_t>(nb + 9 + 4 * k);
      const float P = v[b], I = v[b + 1], dH = v[b + 2], dEta = v[b + 3];
      const float th = 0.5f * P / kRadPerDeg;
      const float t = std::tan(th), sn = std::sin(th), co = std::cos(th);
      const auto uk = static_cast<std::size_t>(k);
      tb.P[uk] = P;
      tb.Eta1[uk] = eta0 + Xe * P + dEta;
      const Width w1 = caglioti(U, V, W, Z, t, co, dH);
      tb.H1[uk] = w1.H;
      tb.dH1_dU[uk] = w1.dU, tb.dH1_dV[uk] = w1.dV, tb.dH1_dW[uk] = w1.dW, tb.dH1_dZ[uk] = w1.dZ;
      tb.dH1_dP[uk] = w1.dTh * (0.5f / kRadPerDeg);
      tb.I1[uk] = I * tb.c;
      const float s2 = rho * sn;
      if (doublet && std::abs(s2) < 1.0f) {
        const float th2 = std::asin(s2);
        tb.Q[uk] = kDegPerRad2 * th2;
        tb.G[uk] = rho * co / std::sqrt(1.0f - s2 * s2);
        tb.I2[uk] = tb.I1[uk] * R;
        const float t2 = std::tan(th2), co2 = std::cos(th2);
        tb.Eta2[uk] = eta0 + Xe * tb.Q[uk] + dEta;
        const Width w2 = caglioti(U, V, W, Z, t2, co2, dH);
        tb.H2[uk] = w2.H;
        tb.dH2_dU[uk] = w2.dU, tb.dH2_dV[uk] = w2.dV, tb.dH2_dW[uk] = w2.dW, tb.dH2_dZ[uk] = w2.dZ;
        tb.dH2_dP[uk] = w2.dTh * tb.G[uk] / kDegPerRad2;
      } else {
        // No second line (or none that exists beyond 180 degrees).
        tb.Q[uk] = P, tb.I2[uk] = 0.0f, tb.G[uk] = 1.0f, tb.H2[uk] = 0.0f;
        tb.Eta2[uk] = 0.0f, tb.dH2_dU[uk] = tb.dH2_dV[uk] = tb.dH2_dW[uk] = tb.dH2_dZ[uk] = 0.0f;
        tb.dH2_dP[uk] = 0.0f;
      }
    }
  }

  if (derivatives) clear_derivatives(i, s);

  const Background_Piece bg = Background_At(x, background_positions(nb), background_heights(s, 9, nb));
  if (store_background && i >= 1 && static_cast<std::size_t>(i) <= tb.Point_Background.size())
    tb.Point_Background[static_cast<std::size_t>(i - 1)] = bg.B;

  float S = 0.0f;
  float A2_over_R = 0.0f;  // sum of p2 I1: A2/R without the division, so R = 0 gives its limit
  float g[9] = {};         // derivatives of parameters 2..9 accumulated (index 1..8 used)
  const int npk = std::min(tb.Npeaks, CW_Model_Peak_Count(n, nb));
  for (int k = 0; k < npk; ++k) {
    const auto uk = static_cast<std::size_t>(k);
    const int b = tb.First_Peak - 1 + 4 * k;  // 0-based index of the position
    float dPk = 0.0f, dIk = 0.0f, dHk = 0.0f, dEk = 0.0f;
    bool touched = false;
    const float Ik = v[static_cast<std::size_t>(b + 1)];
    auto component = [&](float eta, float H, float pos, float share, float G, float dHdU, float dHdV, float dHdW,
                         float dHdZ, float dHdP, float& p) {
      const float Ic = Ik * share;
      float dpP = 0, dpH = 0, dpE = 0, dpS = 0, dpD = 0;
      tavelox::peaks::Axial_Asym_PVoigt(eta, H, S_L, D_L, x, pos, dpP, dpH, dpE, dpS, dpD, p, tb.Use_Asymmetry,
                                        tb.One_Parameter_Asymmetry);
      if (!derivatives) return;
      touched = true;
      // The position moves the peak, and through the width and eta laws its
      // shape: d eta / d P = X G.
      dPk += (dpP * G + dpH * dHdP + dpE * Xe * G) * Ic;
      // d(I_k) of p Ic is p times the component's share (c or c R), also at I_k = 0.
      dIk += p * share;
      dHk += dpH * Ic;
      dEk += dpE * Ic;
      g[3] += dpH * Ic * dHdU;
      g[4] += dpH * Ic * dHdV;
      g[5] += dpH * Ic * dHdW;
      g[6] += dpH * Ic * dHdZ;
      g[7] += dpE * Ic;
      g[8] += dpE * Ic * pos;
      g[1] += dpS * Ic;
      g[2] += dpD * Ic;
    };
    const float H1 = tb.H1[uk];
    if (H1 != 0.0f && std::abs(2.0f * (x - tb.P[uk]) / H1) < 80.0f) {
      float p = 0.0f;
      component(std::max(tb.Eta1[uk], 1.0e-6f), H1, tb.P[uk], tb.c, 1.0f, tb.dH1_dU[uk], tb.dH1_dV[uk],
                tb.dH1_dW[uk], tb.dH1_dZ[uk], tb.dH1_dP[uk], p);
      S += p * tb.I1[uk];
    }
    const float H2 = tb.H2[uk];
    if (doublet && H2 != 0.0f && std::abs(2.0f * (x - tb.Q[uk]) / H2) <= 80.0f) {
      float p2 = 0.0f;
      component(tb.Eta2[uk], H2, tb.Q[uk], tb.c * R, tb.G[uk], tb.dH2_dU[uk], tb.dH2_dV[uk], tb.dH2_dW[uk],
                tb.dH2_dZ[uk], tb.dH2_dP[uk], p2);
      S += p2 * tb.I2[uk];
      A2_over_R += p2 * tb.I1[uk];
      // With R = 0 the component carries no intensity, so d(I_k) and the
      // others got nothing from it, as the limit requires.
    }
    if (derivatives && touched) {
      for (int q = 0; q < 4; ++q) touch(b + q);
      s.derivs[static_cast<std::size_t>(b)] = dPk;
      s.derivs[static_cast<std::size_t>(b + 1)] = dIk;
      s.derivs[static_cast<std::size_t>(b + 2)] = dHk;
      s.derivs[static_cast<std::size_t>(b + 3)] = dEk;
    }
  }
  y = bg.B + S;
  if (peaks_only != nullptr) *peaks_only = S;
  if (!derivatives) return;
  background_derivatives(bg, 9, nb, s);
  const int nglob = std::min(n, 9);
  if (nglob > 0) {
    s.derivs[0] = doublet ? A2_over_R - tb.c * S : 0.0f;
    touch(0);
  }
  for (int q = 1; q < nglob; ++q) {
    s.derivs[static_cast<std::size_t>(q)] = g[q];
    touch(q);
  }
}

void Model_TOF_Point(int i, float x, float& y, tavelox::lsq::LSQ_Parameter_Vector_Type& s, bool derivatives) {
  const Peak_Fit_Data_Type& fd = Peak_Fit_Data();
  const int nb = std::clamp(fd.Nbac, 0, kMaxFitBackground);
  const int n = std::clamp(s.n_par, 0, static_cast<int>(s.values.size()));
  const auto& v = s.values;
  auto val = [&](int q) { return q < n ? v[static_cast<std::size_t>(q)] : 0.0f; };
  const float alpha0 = val(0), beta0 = val(1), S2 = val(2), S1 = val(3), S0 = val(4), eta0 = val(5);
  TOF_Model_Tables& tb = g_tof;

  if (i == 1) {
    tb.First_Peak = nb + 7;
    tb.Npeaks = TOF_Model_Peak_Count(n, nb);
    bool lor = std::abs(eta0) > 1.0e-5f || (n > 5 && s.codes[5] == 1);
    const float C = fd.d2tof;
    for (int k = 0; k < tb.Npeaks; ++k) {
      const auto uk = static_cast<std::size_t>(k);
      const int b = nb + 6 + 6 * k;
      const float dEta = val(b + 5);
      if (std::abs(dEta) > 1.0e-5f || s.codes[static_cast<std::size_t>(b + 5)] == 1) lor = true;
      tb.I[uk] = val(b + 1);
      const float d = C != 0.0f ? val(b) / C : 0.0f;
      const float d2 = d * d;
      tb.V[uk] = (S2 * d2 + S1) * d2 + S0;
      // The variance moves with the position through d = P / C.
      tb.dV_dP[uk] = C != 0.0f ? (4.0f * S2 * d2 + 2.0f * S1) * d / C : 0.0f;
      if (tb.V[uk] > 1.0e-4f) {
        tb.G4[uk] = d2 * d2, tb.G2[uk] = d2, tb.G0[uk] = 1.0f;
      } else {
        tb.G4[uk] = tb.G2[uk] = tb.G0[uk] = 0.0f;
      }
    }
    tb.Lorentzian = lor;
  }

  if (derivatives) clear_derivatives(i, s);
  const Background_Piece bg = Background_At(x, background_positions(nb), background_heights(s, 6, nb));

  float S = 0.0f;
  float g[6] = {};
  const int npk = std::min(tb.Npeaks, TOF_Model_Peak_Count(n, nb));
  tavelox::peaks::Tof_Lorentzian_Flag = tb.Lorentzian;
  for (int k = 0; k < npk; ++k) {
    const auto uk = static_cast<std::size_t>(k);
    const int b = tb.First_Peak - 1 + 6 * k;
    const float sig2 = tb.V[uk] + val(b + 2);
    const float H = 2.35482f * std::sqrt(std::abs(sig2));
    const float dt = x - val(b);
    const float alpha = alpha0 + val(b + 3), beta = beta0 + val(b + 4);
    const float rate = dt <= 0.0f ? alpha : beta;
    const float L = rate != 0.0f ? 1.3862944f / rate : 0.0f;
    if (std::abs(dt) > 15.0f * (std::abs(L) + H)) continue;
    const float eta = eta0 + val(b + 5);
    float p = 0.0f;
    tavelox::peaks::Deriv_TOF_Type d;
    tavelox::peaks::Tof_BackToBack_PVoigt(dt, alpha, beta, H, eta, p, derivatives ? &d : nullptr);
    const float I = tb.I[uk];
    S += I * p;
    if (!derivatives) continue;
    g[0] += I * d.D_Alpha;
    g[1] += I * d.D_Beta;
    g[5] += I * d.D_Eta;
    g[2] += I * d.D_Sigma2 * tb.G4[uk];
    g[3] += I * d.D_Sigma2 * tb.G2[uk];
    g[4] += I * d.D_Sigma2 * tb.G0[uk];
    const float parts[6] = {I * (d.D_Sigma2 * tb.dV_dP[uk] - d.D_Dt), p, I * d.D_Sigma2, I * d.D_Alpha, I * d.D_Beta, I * d.D_Eta};
    for (int q = 0; q < 6; ++q) {
      s.derivs[static_cast<std::size_t>(b + q)] = parts[q];
      touch(b + q);
    }
  }
  y = bg.B + S;
  if (!derivatives) return;
  background_derivatives(bg, 6, nb, s);
  for (int q = 0; q < std::min(n, 6); ++q) {
    s.derivs[static_cast<std::size_t>(q)] = g[q];
    touch(q);
  }
}

}  // namespace plot::profile_tools
