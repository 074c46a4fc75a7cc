// The time-of-flight route: the reflection stage (d, the position in
// microseconds, the pulse constants alpha and beta, the Gaussian variance
// sigma^2 and the Lorentzian FWHM gamma, F^2 and corrections with their
// derivative entries) and the point stage (the pulse kernels or a plain
// pseudo-Voigt summed at one point). The entries follow the general route's
// convention: I times the derivative of the quantity an item acts on; an
// item that moves d (cell, propagation vector) carries the dependence of
// every quantity on d, so that the point stage gives true derivatives.
// Functions: 7 pseudo-Voigt, 9 back-to-back exponentials, 10 with the
// epithermal/thermal cross-over, 13 moderator pulse with a Maxwellian term.
#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "foundations/core_intrinsics.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/pattern/pattern.h"
#include "refine/pattern/pattern_frame.h"
#include "refine/pattern/pattern_internal.h"
#include "refine/profiles/profiles_broadening.h"
#include "refine/profiles/profiles_functions.h"
#include "refine/profiles/profiles_instrumental.h"
#include "refine/reflections/reflections.h"
#include "scattering/peaks_tof.h"

namespace refine::pattern {

using namespace detail;

namespace {

constexpr float kFwhmSigma = 2.35482f;  // FWHM of a Gaussian per standard deviation
constexpr float kLayer = 5.5451775f;    // 8 ln 2

void tof_width_warning(const char* what, float v, int p, float t, const char* fix) {
  namespace tio = tavelox::textio;
  tio::write_record(kListingUnit, std::string(what) + tio::fmt_f(v, 8, 3) + " for phase no. " + tio::fmt_i(p, 4) +
                                      " at TOF:" + tio::fmt_f(t, 14, 4) + fix);
}

// One line for the first reflection of a pattern whose pulse cannot be
// formed (zero d, a zero or negative decay constant, a zero denominator).
void pulse_warning(int n, int k, int p) {
  Module_State& st = State();
  if (st.Pulse_Reported[ix(n)]) return;
  st.Pulse_Reported[ix(n)] = true;
  namespace tio = tavelox::textio;
  tio::write_record(kListingUnit, " => Reflection " + tio::fmt_i(k, 0) + " of phase " + tio::fmt_i(p, 0) +
                                      " in pattern " + tio::fmt_i(n, 0) +
                                      ": no pulse or widths (zero d, a decay constant not positive, a width not a number); it adds nothing");
}

bool finite_positive(float v) { return std::isfinite(v) && v > 0.0f; }

}  // namespace

// ---------------------------------------------------------------------------
// The reflection stage: the time-of-flight peak model.
// ---------------------------------------------------------------------------
namespace {

struct TOF_Model : Peak_Model_Base {
  bool Place(Reflection_Frame& f, bool& negative_gauss, bool& negative_lorentz);
  void Preferred_Orientation(Reflection_Frame& f) const {
    const reflections::Form_Matrix<float> Mf = {{{f.A, f.F, f.E}, {f.F, f.B, f.D}, {f.E, f.D, f.C}}};
    reflections::Pref_Orientation_TOF(f.N, f.K, f.P, f.Q, f.Q / 4.0f, f.H, Mf, f.I, f.Want);
  }
  void Fill_Slot(Reflection_Frame& f) const;
  void Entries(Reflection_Frame& f) const;

 private:
  void effective_values(const Reflection_Frame& f);
  bool broadening(Reflection_Frame& f);
  bool pulse(Reflection_Frame& f);
  bool widths(Reflection_Frame& f, bool& negative_gauss, bool& negative_lorentz);
  void cross_over_entries(const Reflection_Frame& f) const;
  void position_and_pulse_entries(const Reflection_Frame& f) const;
  void width_entries(const Reflection_Frame& f) const;

  const job::Pattern_Control* pc_ = nullptr;
  const job::Resolution_Tables* res_ = nullptr;
  int fn_ = 0, icod_ = 0;
  bool has_special_ = false;
  std::array<float, 5> S_{};  // the special reflection's items
  float inv_d_ = 0.0f, d_ = 0.0f, f_bank_ = 0.0f, lambda_ = 0.0f;
  // The effective values (items plus the resolution file's).
  float sig2_ = 0.0f, sig1_ = 0.0f, sig0_ = 0.0f, gam2_ = 0.0f, gam1_ = 0.0f, gam0_ = 0.0f;
  float a0_ = 0.0f, a1_ = 0.0f, b0_ = 0.0f, b1_ = 0.0f, a0t_ = 0.0f, b0t_ = 0.0f, a1t_ = 0.0f, b1t_ = 0.0f;
  float X_ = 0.0f, W_ = 0.0f;
  float HL_ = 0.0f;  // the layer broadening
  profiles::Broadening_Derivatives dstr_{}, dsz_{}, dsh_{};
  float Sv_ = 0.0f, Z_ = 0.0f, shift_ = 0.0f, hss_ = 0.0f;
  bool shifted_ = false;
  // Position and pulse with their derivatives by d.
  float T_ = 0.0f, T_full_ = 0.0f, alpha_ = 0.0f, beta_ = 0.0f;
  float dT_dd_ = 0.0f, da_dd_ = 0.0f, db_dd_ = 0.0f;
  float ne_ = 1.0f, Eterm_ = 0.0f;  // function 10: the epithermal fraction and (T_e - T_t) dn_e/du
  // Widths.
  float xi_ = 0.0f, gsize_ = 0.0f, lstr_ = 0.0f, inner_ = 0.0f;
  float sigma2_raw_ = 0.0f, gamma_raw_ = 0.0f, sigma2_used_ = 0.0f, gamma_ = 0.0f;
  float HG_ = 0.0f, H_ = 0.0f, eta_ = 0.0f;
  bool lorentzian_ = false;
  float dh_dg_ = 1.0f, dh_dl_ = 0.0f, de_dg_ = 0.0f, de_dl_ = 0.0f;
};

// Step 3: d, the pulse, the position and the widths.
bool TOF_Model::Place(Reflection_Frame& f, bool& negative_gauss, bool& negative_lorentz) {
  job::Dynamic_Arrays& a = f.Arrays;
  const int p = f.P, n = f.N, k = f.K;
  pc_ = &job::Pattern(n);
  res_ = &job::Resolution(n);
  fn_ = job::Phase_Pattern(p, n).Npr;
  // Special values.
  const bool special = (a.SPEC_REF(f.Row) & 1) != 0;
  icod_ = special ? a.ICOD(f.Row) : 0;
  has_special_ = special && icod_ >= 1 && icod_ + 4 <= job::kPhaseSlots;
  if (has_special_)
    for (int i = 0; i < 5; ++i) S_[static_cast<std::size_t>(i)] = f.value(icod_ + i);
  if (!(f.Q > 0.0f) || !std::isfinite(f.Q)) {
    a.FF(f.Row) = 0.0f;
    pulse_warning(n, k, p);
    return false;
  }
  inv_d_ = std::sqrt(f.Q), d_ = 1.0f / inv_d_;
  // The look-up lists of a resolution file at this cycle's d-spacing.
  if (pc_->Res != 0) {
    const job::Resolution_Tables& rt = job::Resolution(n);
    if (rt.Alpha_Beta_From_List || rt.Sig_Gam_From_List) profiles::Resolution_Table_Interp(n, k, d_);
  }
  f_bank_ = job::Global_Slot(n, job::global_slot::kTwoThetaBank).Value;
  lambda_ = f_bank_ * d_;
  effective_values(f);
  if (!broadening(f)) return false;
  if (!pulse(f)) return false;
  REFS(k, 2, n) = T_;
  REFS(k, 4, n) = d_;
  // The intensity factor at this cycle's d-spacing.
  reflections::Re_Angle_Factor(k, n, p, d_, 0.0f, 1.0f, fn_ == 10 ? T_full_ : pc_->Dtt1_Eff * d_, 1);
  REFS(k, 5, n) = alpha_;
  REFS(k, 6, n) = beta_;
  return widths(f, negative_gauss, negative_lorentz);
}

// The items plus the resolution file's values; the layer broadening.
void TOF_Model::effective_values(const Reflection_Frame& f) {
  const job::Resolution_Tables& res = *res_;
  const int n = f.N;
  const bool thermal = fn_ >= 8;
  sig2_ = f.value(job::phase_slot::kSig2) + res.Sig2_i, sig1_ = f.value(job::phase_slot::kSig1) + res.Sig1_i,
  sig0_ = f.value(job::phase_slot::kSig0) + res.Sig0_i;
  gam2_ = f.value(job::phase_slot::kGam2) + res.Gamma2_i, gam1_ = f.value(job::phase_slot::kGam1) + res.Gamma1_i,
  gam0_ = f.value(job::phase_slot::kGam0) + res.Gamma0_i;
  a0_ = f.value(job::phase_slot::kAlpha0) + res.Alpha0_i, a1_ = f.value(job::phase_slot::kAlpha1) + res.Alpha1_i;
  b0_ = f.value(job::phase_slot::kBeta0) + res.Beta0_i, b1_ = f.value(job::phase_slot::kBeta1) + res.Beta1_i;
  a0t_ = thermal ? f.value(job::phase_slot::kAlpha0T) + res.Alpha0t_i : 0.0f,
  b0t_ = thermal ? f.value(job::phase_slot::kBeta0T) + res.Beta0t_i : 0.0f;
  a1t_ = thermal ? f.value(job::phase_slot::kAlpha1T) + res.Alpha1t_i : 0.0f,
  b1t_ = thermal ? f.value(job::phase_slot::kBeta1T) + res.Beta1t_i : 0.0f;
  X_ = thermal ? job::Global_Slot(n, job::global_slot::kXCross).Value + res.xcross_i : 0.0f;
  W_ = thermal ? job::Global_Slot(n, job::global_slot::kWCross).Value + res.wcross_i : 0.0f;

  // Layer broadening.
  const job::Phase_Control& ph = job::Phase(f.P);
  const std::array<float, 3>& h = f.H;
  if (ph.Layer_Axis >= 1 && ph.Layer_Axis <= 3) {
    const std::size_t ax = static_cast<std::size_t>(ph.Layer_Axis - 1);
    const std::size_t o1 = (ax + 1) % 3, o2 = (ax + 2) % 3;
    if (tavelox::nint(h[o1]) != 0 || tavelox::nint(h[o2]) != 0) {
      const float len = codes::Phase_Areas(f.P).Cell.Cell_Lengths[ax];
      HL_ = pc_->Dtt1_Eff * d_ * d_ * d_ * h[ax] * len * len;
    }
  }
}

// Microstructure: strain, size and the hkl-dependent shift.
bool TOF_Model::broadening(Reflection_Frame& f) {
  const std::array<float, 3>& h = f.H;
  const int p = f.P, n = f.N, k = f.K;
  const bool want = f.Want;
  profiles::Metric_Coefficients Vm{};
  Vm[0][0] = f.A, Vm[1][1] = f.B, Vm[2][2] = f.C, Vm[1][2] = f.D, Vm[0][2] = f.E, Vm[0][1] = f.F;
  profiles::STRAIN(n, k, h[0], h[1], h[2], p, Sv_, f.Q, Vm, want ? &dstr_ : nullptr);
  if (Run_Stopped()) return false;
  profiles::Size_Broadening_Refl(n, k, 1, h[0], h[1], h[2], p, Z_, f.Q, Vm, want ? &dsz_ : nullptr);
  shifted_ = job::Microstructure(p).ModS != 0 && fn_ != 10;
  if (shifted_) profiles::Hkl_Shift_Refl(n, k, 1, h[0], h[1], h[2], p, d_, shift_, f.Q, Vm, want ? &dsh_ : nullptr);
  hss_ = kFwhmSigma * std::sqrt(std::fabs(Sv_));
  f.Arrays.HSS(ix(f.Slot + 1)) = hss_;
  return true;
}

// Position and pulse, with their derivatives by d (for the items that move d).
bool TOF_Model::pulse(Reflection_Frame& f) {
  job::Dynamic_Arrays& a = f.Arrays;
  const job::Resolution_Tables& res = *res_;
  const job::Pattern_Control& pc = *pc_;
  const int p = f.P, n = f.N, k = f.K;
  const std::size_t r = f.Row;
  const float d = d_;
  const float a0 = a0_, a1 = a1_, b0 = b0_, b1 = b1_, a0t = a0t_, a1t = a1t_, b0t = b0t_, b1t = b1t_;
  const float zero_all = job::Global_Slot(n, job::global_slot::kZero).Value + res.Zero_i;
  switch (fn_) {
    case 7: case 9: case 13:
      T_ = shift_ + a.SL_I(r) + S_[2] + pc.Dtt1_Eff * d;
      T_full_ = zero_all + T_ + pc.Dtt2_Eff * d * d;
      dT_dd_ = pc.Dtt1_Eff + 2.0f * pc.Dtt2_Eff * d;
      if (fn_ == 9) {
        alpha_ = a0 + a1 / d + a.ALFI(r);
        beta_ = b0 + b1 / (d * d * d * d) + a.BETI(r);
        da_dd_ = -a1 / (d * d);
        db_dd_ = -4.0f * b1 / (d * d * d * d * d);
      } else if (fn_ == 13) {
        const float den = a0 + a1 * lambda_;
        if (den == 0.0f || b0 == 0.0f) {
          pulse_warning(n, k, p);
          a.FF(r) = 0.0f;
          return false;
        }
        const float ar = 1.0f / den;
        alpha_ = ar + a.ALFI(r);
        beta_ = 1.0f / b0 + a.BETI(r);
        da_dd_ = -ar * ar * a1 * f_bank_;
      }
      break;
    case 10: {
      const float u = W_ * (X_ - inv_d_);
      ne_ = 0.5f * tavelox::peaks::Compl_Error_Fn_sp(u);
      const float ne = ne_;
      const float Te = zero_all + pc.Dtt1_Eff * d;
      const float Tt =
          job::Global_Slot(n, job::global_slot::kZerot).Value + res.Zerot_i + pc.Dtt1t_Eff * d - pc.Dtt2t_Eff / d;
      T_ = S_[2] + ne * Te + (1.0f - ne) * Tt;
      T_full_ = T_;
      Eterm_ = (Te - Tt) * 0.5f * tavelox::peaks::Compl_Error_Fn_Deriv_sp(u);  // (T_e - T_t) dn_e/du
      const float dne_dd = 0.5f * tavelox::peaks::Compl_Error_Fn_Deriv_sp(u) * W_ / (d * d);  // du/dd = W/d^2
      dT_dd_ = ne * pc.Dtt1_Eff + (1.0f - ne) * (pc.Dtt1t_Eff + pc.Dtt2t_Eff / (d * d)) + (Te - Tt) * dne_dd;
      const float ua = (a0t - a1t / d) * (1.0f - ne) + (a0 + a1 * d) * ne;
      const float ub = (b0t - b1t / d) * (1.0f - ne) + (b0 + b1 * d) * ne;
      if (ua == 0.0f || ub == 0.0f) {
        pulse_warning(n, k, p);
        a.FF(r) = 0.0f;
        return false;
      }
      alpha_ = 1.0f / ua;
      beta_ = 1.0f / ub;
      const float dua_dd = (a1t / (d * d)) * (1.0f - ne) + a1 * ne + ((a0 + a1 * d) - (a0t - a1t / d)) * dne_dd;
      const float dub_dd = (b1t / (d * d)) * (1.0f - ne) + b1 * ne + ((b0 + b1 * d) - (b0t - b1t / d)) * dne_dd;
      da_dd_ = -alpha_ * alpha_ * dua_dd;
      db_dd_ = -beta_ * beta_ * dub_dd;
      break;
    }
    default:
      a.FF(r) = 0.0f;
      return false;
  }
  if (fn_ != 7 && (!finite_positive(alpha_) || !finite_positive(beta_))) {
    pulse_warning(n, k, p);
    a.FF(r) = 0.0f;
    return false;
  }
  return true;
}

// sigma^2 and gamma (forced to 1e-10 when negative), H and eta.
bool TOF_Model::widths(Reflection_Frame& f, bool& negative_gauss, bool& negative_lorentz) {
  job::Dynamic_Arrays& a = f.Arrays;
  const int p = f.P, n = f.N, k = f.K;
  const std::size_t r = f.Row;
  const float d = d_;
  xi_ = f.value(job::phase_slot::kLorentzStrain), gsize_ = f.value(job::phase_slot::kZ1),
  lstr_ = f.value(job::phase_slot::kLorentzStrainTof);
  gamma_raw_ = S_[1] + gam0_ + (S_[4] + Z_ + gam2_) * d * d + (gam1_ + lstr_ + xi_ * hss_) * d + a.CCI(r);
  inner_ = S_[3] + sig1_ + (sig2_ + gsize_) * d * d + (1.0f - xi_) * (1.0f - xi_) * Sv_;
  sigma2_raw_ = S_[0] + a.GGI(r) + sig0_ + HL_ * HL_ / kLayer + inner_ * d * d;
  if (!std::isfinite(sigma2_raw_) || !std::isfinite(gamma_raw_)) {
    // A broadening model that gives no number: the reflection adds nothing.
    pulse_warning(n, k, p);
    a.FF(r) = 0.0f;
    return false;
  }
  float sigma2 = sigma2_raw_;
  gamma_ = gamma_raw_;
  if (sigma2 < 0.0f) {
    tof_width_warning(" => Square of Gaussian-FWHM <0 :", sigma2, p, T_, " Fixing to HG=1.0e-10");
    negative_gauss = true;
    sigma2 = 1.0e-10f;
  }
  if (gamma_ < 0.0f) {
    tof_width_warning(" => Lorentzian-FWHM <0 :", gamma_, p, T_, " Fixing to HL=1.0e-10");
    negative_lorentz = true;
    gamma_ = 1.0e-10f;
  }
  a.HALFG(r) = sigma2;
  a.HALFL(r) = gamma_;
  // A variance of exactly 0 has no 1/sigma: the floor of a forced width.
  sigma2_used_ = std::max(sigma2, 1.0e-10f);
  HG_ = kFwhmSigma * std::sqrt(sigma2_used_);
  H_ = HG_;
  lorentzian_ = gamma_ > 0.001f;
  if (lorentzian_) {
    profiles::TCH_FWHM_Eta(HG_, gamma_, H_, eta_);
    profiles::TCH_FWHM_Eta_Derivs(HG_, gamma_, H_, dh_dg_, dh_dl_, de_dg_, de_dl_);
  }
  a.GAM(r) = eta_;
  REFS(k, 1, n) = H_;
  return true;
}

// Step 5: the terms of the point stage.
void TOF_Model::Fill_Slot(Reflection_Frame& f) const {
  Slot_Terms& sl = f.Terms;
  sl.Active = true;
  sl.Phase = f.P;
  sl.Function = fn_;
  sl.Position = T_full_;
  sl.Fwhm = H_;
  sl.Eta = eta_;
  sl.Gauss = HG_;
  sl.Lorentz = gamma_;
  sl.Sigma2 = sigma2_used_;
  sl.Gauss_Forced = !(sigma2_raw_ > 0.0f);  // a variance of 0 has the floor's width too
  sl.Lorentz_Forced = gamma_raw_ < 0.0f;
  sl.Alpha = alpha_;
  sl.Beta = beta_;
  sl.Kappa = b1_;
  sl.D = d_;
  sl.Dh_Dg = dh_dg_, sl.Dh_Dl = dh_dl_, sl.De_Dg = de_dg_, sl.De_Dl = de_dl_;
  sl.Lorentzian = lorentzian_;
  sl.Scale = f.value(job::phase_slot::kScale);
  sl.Refs3 = REFS(f.K, 3, f.N);
  sl.Amplitude = sl.Refs3 * f.I;
  sl.Lor_Str = xi_;
}

// Step 6: the items that move d (cell, propagation vector), then the
// position, pulse and width items.
void TOF_Model::Entries(Reflection_Frame& f) const {
  const Entry_Writer& out = f.Out;
  const float I = f.I, d = d_;
  const std::array<float, 3>& h = f.H;
  // Dependence of each quantity on d: position, sigma^2 (when not forced),
  // gamma (when not forced), alpha, beta, kappa (function 13: the Maxwellian
  // weight depends on kappa lambda^2 only, so d acts as 2 kappa/d).
  std::array<float, kKindCount> gd{};
  gd[kPosition] = dT_dd_;
  if (sigma2_raw_ >= 0.0f)
    gd[kGauss2] = 2.0f * d * inner_ + 2.0f * (sig2_ + gsize_) * d * d * d +
                  (HL_ != 0.0f ? 6.0f * HL_ * HL_ / (kLayer * d) : 0.0f);
  if (gamma_raw_ >= 0.0f) gd[kLorentz] = 2.0f * (S_[4] + Z_ + gam2_) * d + (gam1_ + lstr_ + xi_ * hss_);
  gd[kAlpha] = da_dd_;
  gd[kBeta] = db_dd_;
  if (fn_ == 13) gd[kKappa] = 2.0f * b1_ / d;
  auto d_item = [&](const job::Parameter_Slot& s, float dd) {
    if (s.Number < 1 || dd == 0.0f) return;
    for (int kd = 0; kd < kKindCount; ++kd) {
      const float g = gd[static_cast<std::size_t>(kd)];
      if (g != 0.0f) out.add(s, static_cast<Derivative_Kind>(kd), I * g * dd);
    }
  };
  // d = Q^(-1/2): dd/dQ = -d^3/2.
  const float dd_dQ = -0.5f * d * d * d;
  const std::array<float, 6> dq_cell = {h[0] * h[0], h[1] * h[1], h[2] * h[2], h[1] * h[2], h[0] * h[2], h[0] * h[1]};
  for (int c = 0; c < 6; ++c)
    d_item(f.item(job::phase_slot::kCellA + c), dd_dQ * dq_cell[static_cast<std::size_t>(c)]);
  if (f.With_Vector) {
    const float A = f.A, B = f.B, C = f.C, D = f.D, E = f.E, F = f.F;
    const std::array<float, 3> dq_h = {2.0f * A * h[0] + F * h[1] + E * h[2], 2.0f * B * h[1] + D * h[2] + F * h[0],
                                       2.0f * C * h[2] + D * h[1] + E * h[0]};
    for (std::size_t c = 0; c < 3; ++c) d_item(codes::Vector(f.P, f.Vector).K[c], dd_dQ * dq_h[c]);
  }
  if (fn_ == 10) cross_over_entries(f);
  else position_and_pulse_entries(f);
  // Dtt1 also scales the layer width.
  if (HL_ != 0.0f && pc_->Dtt1_Eff != 0.0f && sigma2_raw_ >= 0.0f)
    out.add(job::Global_Slot(f.N, job::global_slot::kDtt1), kGauss2, I * 2.0f * HL_ * HL_ / (kLayer * pc_->Dtt1_Eff));
  width_entries(f);
}

// Function 10: the epithermal and thermal position and pulse items, the cross-over.
void TOF_Model::cross_over_entries(const Reflection_Frame& f) const {
  const Entry_Writer& out = f.Out;
  const float I = f.I, d = d_, ne = ne_, alpha = alpha_, beta = beta_;
  const int n = f.N;
  auto item = [&](int s) -> const job::Parameter_Slot& { return f.item(s); };
  const float da_dne = -alpha * alpha * ((a0_ + a1_ * d) - (a0t_ - a1t_ / d));
  const float db_dne = -beta * beta * ((b0_ + b1_ * d) - (b0t_ - b1t_ / d));
  const float dne_du = 0.5f * tavelox::peaks::Compl_Error_Fn_Deriv_sp(W_ * (X_ - inv_d_));
  auto cross = [&](const job::Parameter_Slot& s, float du) {
    out.add(s, kPosition, I * Eterm_ * du);
    out.add(s, kAlpha, I * da_dne * dne_du * du);
    out.add(s, kBeta, I * db_dne * dne_du * du);
  };
  out.add(job::Global_Slot(n, job::global_slot::kZero), kPosition, I * ne);
  out.add(job::Global_Slot(n, job::global_slot::kDtt1), kPosition, I * ne * d);
  out.add(job::Global_Slot(n, job::global_slot::kZerot), kPosition, I * (1.0f - ne));
  out.add(job::Global_Slot(n, job::global_slot::kDtt1t), kPosition, I * (1.0f - ne) * d);
  out.add(job::Global_Slot(n, job::global_slot::kDtt2t), kPosition, -I * (1.0f - ne) / d);
  cross(job::Global_Slot(n, job::global_slot::kXCross), W_);
  cross(job::Global_Slot(n, job::global_slot::kWCross), X_ - inv_d_);
  // Pulse items.
  out.add(item(job::phase_slot::kAlpha0), kAlpha, -alpha * alpha * ne * I);
  out.add(item(job::phase_slot::kAlpha1), kAlpha, -alpha * alpha * ne * d * I);
  out.add(item(job::phase_slot::kBeta0), kBeta, -beta * beta * ne * I);
  out.add(item(job::phase_slot::kBeta1), kBeta, -beta * beta * ne * d * I);
  out.add(item(job::phase_slot::kAlpha0T), kAlpha, -alpha * alpha * (1.0f - ne) * I);
  out.add(item(job::phase_slot::kAlpha1T), kAlpha, alpha * alpha * (1.0f - ne) * I / d);
  out.add(item(job::phase_slot::kBeta0T), kBeta, -beta * beta * (1.0f - ne) * I);
  out.add(item(job::phase_slot::kBeta1T), kBeta, beta * beta * (1.0f - ne) * I / d);
}

// Functions 7, 9, 13: zero, Dtt1, Dtt2, the shifts and the pulse items.
void TOF_Model::position_and_pulse_entries(const Reflection_Frame& f) const {
  const Entry_Writer& out = f.Out;
  const float I = f.I, d = d_;
  const int n = f.N;
  auto item = [&](int s) -> const job::Parameter_Slot& { return f.item(s); };
  out.add(job::Global_Slot(n, job::global_slot::kZero), kPosition, I);
  out.add(job::Global_Slot(n, job::global_slot::kDtt1), kPosition, I * d);
  out.add(job::Global_Slot(n, job::global_slot::kDtt2), kPosition, I * d * d);
  if (shifted_) {
    const int mods = job::Microstructure(f.P).ModS;
    if (mods == 1 || mods == -1 || mods == 2) {
      for (int i = 0; i < 3; ++i)
        out.add(item(job::phase_slot::kShift1 + i), kPosition, I * dsh_[static_cast<std::size_t>(i)]);
    } else {
      for (int i = 0; i < 21; ++i)
        out.add(item(job::phase_slot::kShiftModel1 + i), kPosition, I * dsh_[static_cast<std::size_t>(i)]);
    }
  }
  if (fn_ == 9) {
    out.add(item(job::phase_slot::kAlpha0), kAlpha, I);
    out.add(item(job::phase_slot::kAlpha1), kAlpha, I / d);
    out.add(item(job::phase_slot::kBeta0), kBeta, I);
    out.add(item(job::phase_slot::kBeta1), kBeta, I / (d * d * d * d));
  } else if (fn_ == 13) {
    const float ar = alpha_ - f.Arrays.ALFI(f.Row), br = beta_ - f.Arrays.BETI(f.Row);
    out.add(item(job::phase_slot::kAlpha0), kAlpha, -ar * ar * I);
    out.add(item(job::phase_slot::kAlpha1), kAlpha, -lambda_ * ar * ar * I);
    out.add(item(job::phase_slot::kBeta0), kBeta, -br * br * I);
    out.add(item(job::phase_slot::kBeta1), kKappa, I);
  }
}

// The width, strain, size and special-reflection items.
void TOF_Model::width_entries(const Reflection_Frame& f) const {
  const Entry_Writer& out = f.Out;
  const float I = f.I, d = d_, xi = xi_, Sv = Sv_;
  const bool sig_ok = sigma2_raw_ >= 0.0f, gam_ok = gamma_raw_ >= 0.0f;
  auto item = [&](int s) -> const job::Parameter_Slot& { return f.item(s); };
  if (sig_ok) {
    out.add(item(job::phase_slot::kSig2), kGauss2, I * d * d * d * d);
    out.add(item(job::phase_slot::kSig1), kGauss2, I * d * d);
    out.add(item(job::phase_slot::kSig0), kGauss2, I);
    out.add(item(job::phase_slot::kZ1), kGauss2, I * d * d * d * d);
    out.add(item(job::phase_slot::kLorentzStrain), kGauss2, -I * 2.0f * (1.0f - xi) * Sv * d * d);
  }
  if (gam_ok) {
    out.add(item(job::phase_slot::kGam2), kLorentz, I * d * d);
    out.add(item(job::phase_slot::kGam1), kLorentz, I * d);
    out.add(item(job::phase_slot::kGam0), kLorentz, I);
    out.add(item(job::phase_slot::kLorentzStrainTof), kLorentz, I * d);
    out.add(item(job::phase_slot::kLorentzStrain), kLorentz, I * hss_ * d);
    for (int m = 0; m < 9; ++m)
      out.add(item(job::phase_slot::kZ0 + m), kLorentz, I * d * d * dsz_[static_cast<std::size_t>(m)]);
  }
  // Strain: S in sigma^2 through (1 - xi)^2 S d^2, in gamma through xi HSS d.
  const float sqs = std::sqrt(std::fabs(Sv));
  for (int m = 0; m < 15; ++m) {
    const float ds = dstr_[static_cast<std::size_t>(m)];
    if (ds == 0.0f) continue;
    if (sig_ok) out.add(item(job::phase_slot::kStrain1 + m), kGauss2, I * (1.0f - xi) * (1.0f - xi) * d * d * ds);
    if (gam_ok && sqs > 0.0f)
      out.add(item(job::phase_slot::kStrain1 + m), kLorentz,
              I * xi * d * kFwhmSigma * (Sv < 0.0f ? -ds : ds) / (2.0f * sqs));
  }
  // Special reflection: D-HG2, D-HL, Shift, Del_U (in sigma^2 times d^2), Del_Y (in gamma times d^2).
  if (has_special_) {
    if (sig_ok) out.add(item(icod_), kGauss2, I);
    if (gam_ok) out.add(item(icod_ + 1), kLorentz, I);
    out.add(item(icod_ + 2), kPosition, I);
    if (sig_ok) out.add(item(icod_ + 3), kGauss2, I * d * d);
    if (gam_ok) out.add(item(icod_ + 4), kLorentz, I * d * d);
  }
}

// The values e^z E1(z) of the Lorentzian parts of a point's pulse kernels,
// formed side by side before its peaks (their chains of divisions are most
// of a kernel's time): a slot's first value at At[slot], -1 for a slot
// whose kernel takes none. A thread's own; it grows, never shrinks.
struct TOF_Point_Values {
  std::vector<int> At;
  std::vector<std::complex<double>> Z, E1;
};

const TOF_Point_Values& tof_point_values(const Point_Frame& f) {
  thread_local TOF_Point_Values v;
  const int first = f.First, last = f.Last;
  if (first <= 0 || last < first) return v;
  const int overlap = job::Job().Sizes.MaxOVERL;
  if (v.At.size() < static_cast<std::size_t>(overlap)) v.At.resize(static_cast<std::size_t>(overlap));
  const auto most = 4 * static_cast<std::size_t>(last - first + 1);
  if (v.Z.size() < most) v.Z.resize(most), v.E1.resize(most);
  const Slot_Terms* slots = f.St.Slots.data();
  int n = 0;
  for (int k = first, slot = Slot_Of(first); k <= last; ++k, slot = slot + 1 == overlap ? 0 : slot + 1) {
    const Slot_Terms& sl = slots[static_cast<std::size_t>(slot)];
    int& at = v.At[static_cast<std::size_t>(slot)];
    at = -1;
    // As the peak below calls its kernel.
    if (!sl.Active || sl.Function == 7 || !(sl.Fwhm > 0.0f) || !sl.Lorentzian) continue;
    const float dt = f.X - sl.Position;
    at = n;
    if (sl.Function == 13) {
      tavelox::peaks::Tof_Moderator_E1_Arguments(dt, sl.Alpha, sl.Beta, sl.Fwhm, v.Z.data() + n);
      n += 4;
    } else {
      tavelox::peaks::Tof_BackToBack_E1_Arguments(dt, sl.Alpha, sl.Beta, sl.Fwhm, v.Z.data() + n);
      n += 2;
    }
  }
  tavelox::peaks::Exp_Times_E1_Complex_Many(v.Z.data(), v.E1.data(), n);
  return v;
}

// The point stage: the pulse kernels (functions 9, 10, 13) or a plain
// pseudo-Voigt (function 7) at the point.
struct TOF_Peak {
  explicit TOF_Peak(const Point_Frame& f)
      : X(f.X),
        Want(f.Want),
        F_Bank(job::Global_Slot(f.N, job::global_slot::kTwoThetaBank).Value),
        Values(tof_point_values(f)) {}
  Peak_Result operator()(int, int slot, const Slot_Terms& sl, float& y, std::array<float, kKindCount>& phi,
                         float& value) const;
  float X;
  bool Want;
  float F_Bank;
  const TOF_Point_Values& Values;
};

Peak_Result TOF_Peak::operator()(int, int slot, const Slot_Terms& sl, float& y, std::array<float, kKindCount>& phi,
                                 float& value) const {
  const bool want = Want;
  const int fn = sl.Function;
  const float H = sl.Fwhm, eta = sl.Eta;
  if (!(H > 0.0f)) return Peak_Result::None;
  const float dt = X - sl.Position;
  tavelox::peaks::Tof_Lorentzian_Flag = sl.Lorentzian;
  float omega = 0.0f;
  // d Omega by alpha, beta, T, H, eta, kappa.
  float dO_a = 0.0f, dO_b = 0.0f, dO_T = 0.0f, dO_H = 0.0f, dO_e = 0.0f, dO_k = 0.0f;
  if (fn == 7) {
    const float z = dt / H;
    const float g = std::fabs(z) > 6.0f ? 0.0f : 0.93943727f / H * std::exp(-2.7725887f * z * z);
    const float den = H * H + 4.0f * dt * dt;
    const float l = 0.63661975f * H / den;
    const float e = sl.Lorentzian ? eta : 0.0f;
    omega = (1.0f - e) * g + e * l;
    if (want) {
      const float dg_dt = g * (-2.0f * 2.7725887f * dt / (H * H));  // by dt = x - T
      const float dl_dt = -l * 8.0f * dt / den;
      const float dg_dH = g * (-1.0f / H + 2.0f * 2.7725887f * dt * dt / (H * H * H));
      const float dl_dH = 0.63661975f / den - l * 2.0f * H / den;
      dO_T = -((1.0f - e) * dg_dt + e * dl_dt);
      dO_H = (1.0f - e) * dg_dH + e * dl_dH;
      dO_e = sl.Lorentzian ? l - g : 0.0f;
    }
  } else {
    tavelox::peaks::Deriv_TOF_Type dv;
    const int at = Values.At[static_cast<std::size_t>(slot)];
    const std::complex<double>* e1 = at >= 0 ? Values.E1.data() + at : nullptr;
    if (fn == 13)
      tavelox::peaks::Tof_Moderator_PVoigt(dt, sl.D, sl.Alpha, sl.Beta, H, eta, sl.Kappa, F_Bank, omega,
                                           want ? &dv : nullptr, e1);
    else
      tavelox::peaks::Tof_BackToBack_PVoigt(dt, sl.Alpha, sl.Beta, H, eta, omega, want ? &dv : nullptr, e1);
    dO_a = dv.D_Alpha, dO_b = dv.D_Beta, dO_T = -dv.D_Dt, dO_H = dv.D_Fwhm, dO_e = dv.D_Eta;
    dO_k = fn == 13 ? dv.D_Tm : 0.0f;
  }
  if (!std::isfinite(omega)) return Peak_Result::None;
  y += omega * sl.Amplitude * sl.Scale;
  if (!want || !(omega > 1.0e-10f)) return Peak_Result::Value;
  phi = {};
  const float inv = 1.0f / omega;
  const float dHG_ds2 = 0.5f * kFwhmSigma / std::sqrt(sl.Sigma2);  // dH_G/dsigma^2
  phi[kGauss2] = (sl.Dh_Dg * dO_H + sl.De_Dg * dO_e) * dHG_ds2 * inv;
  phi[kLorentz] = (sl.Dh_Dl * dO_H + sl.De_Dl * dO_e) * inv;
  phi[kPosition] = dO_T * inv;
  phi[kAlpha] = dO_a * inv;
  phi[kBeta] = dO_b * inv;
  phi[kKappa] = dO_k * inv;
  Drop_Forced_Widths(sl, phi);
  value = omega * sl.Refs3;
  return Peak_Result::Derivatives;
}

}  // namespace

void Reflection_Terms_TOF(int k, int n, bool& negative_gauss, bool& negative_lorentz) {
  TOF_Model model;
  Run_Reflection_Stage(k, n, negative_gauss, negative_lorentz, model);
}

void Profile_Sum_TOF(int i, int n, float x) { Run_Point_Stage<TOF_Peak>(i, n, x); }

bool Check_Phase_Kinds_TOF(int n) {
  return Check_Phase_Kinds(n, "time-of-flight") && Check_Profile_Functions(n, "time-of-flight", {7, 9, 10, 13});
}

void Calc_Pattern_Points_TOF(int n, bool& negative_gauss, bool& negative_lorentz) {
  Calc_Pattern_Points(n, &Reflection_Terms_TOF, &Profile_Sum_TOF, negative_gauss, negative_lorentz);
}

}  // namespace refine::pattern
