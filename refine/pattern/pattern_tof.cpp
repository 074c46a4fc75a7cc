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
#include <string>

#include "foundations/core_intrinsics.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/pattern/pattern.h"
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

void Reflection_Terms_TOF(int k, int n, bool& negative_gauss, bool& negative_lorentz) {
  job::Job_Data& j = job::Job();
  job::Dynamic_Arrays& a = j.Arrays;
  Module_State& st = State();
  if (st.Store_Pattern != n) Prepare_Pattern_Cycle(n);
  const Column_Table& t = st.Tables[ix(n)];
  const int np = t.NP;
  std::fill(a.DERIV.span().begin(), a.DERIV.span().end(), 0.0f);
  const int slot = Slot_Of(k);
  Slot_Terms& sl = st.Slots[static_cast<std::size_t>(slot)];
  sl = Slot_Terms{};
  float* row = Slot_Row(slot);
  std::fill(row, row + t.Columns, 0.0f);
  const std::size_t r = RI(k, n);
  const reflections::Decoded_Reflection dec = reflections::Decode_Reflection_Code(a.IREFS(r));
  const int p = dec.Phase;
  if (p < 1 || p > job::kMaxPhases || job::Phase_Pattern(p, n).Contribution == 0) return;
  const job::Pattern_Control& pc = job::Pattern(n);
  const job::Resolution_Tables& res = job::Resolution(n);
  const job::Phase_Control& ph = job::Phase(p);
  const int fn = job::Phase_Pattern(p, n).Npr;
  const bool want = np > 0;
  const Entry_Writer out{t, row};
  auto item = [&](int s) -> const job::Parameter_Slot& { return job::Phase_Slot(p, n, s); };
  auto pv = [&](int s) { return job::Phase_Slot(p, n, s).Value; };

  // Special values.
  const bool special = (a.SPEC_REF(r) & 1) != 0;
  const int icod = special ? a.ICOD(r) : 0;
  const bool has_special = special && icod >= 1 && icod + 4 <= job::kPhaseSlots;
  std::array<float, 5> S{};
  if (has_special)
    for (int i = 0; i < 5; ++i) S[static_cast<std::size_t>(i)] = pv(icod + i);

  // Scattering vector, metric, d.
  std::array<float, 3> h = {static_cast<float>(dec.H[0]), static_cast<float>(dec.H[1]), static_cast<float>(dec.H[2])};
  const int iv = a.IHKL(r);
  const bool with_vector = iv >= 1 && iv <= codes::kMaxVectors;
  if (with_vector)
    for (std::size_t c = 0; c < 3; ++c) h[c] += codes::Vector(p, iv).K[c].Value;
  const float A = pv(job::phase_slot::kCellA), B = pv(job::phase_slot::kCellB), C = pv(job::phase_slot::kCellC),
              D = pv(job::phase_slot::kCellD), E = pv(job::phase_slot::kCellE), F = pv(job::phase_slot::kCellF);
  const float Q = A * h[0] * h[0] + B * h[1] * h[1] + C * h[2] * h[2] + D * h[1] * h[2] + E * h[0] * h[2] +
                  F * h[0] * h[1];
  if (!(Q > 0.0f) || !std::isfinite(Q)) {
    a.FF(r) = 0.0f;
    pulse_warning(n, k, p);
    return;
  }
  const float inv_d = std::sqrt(Q), d = 1.0f / inv_d, s2 = Q / 4.0f;
  // The look-up lists of a resolution file at this cycle's d-spacing.
  if (pc.Res != 0) {
    const job::Resolution_Tables& rt = job::Resolution(n);
    if (rt.Alpha_Beta_From_List || rt.Sig_Gam_From_List) profiles::Resolution_Table_Interp(n, k, d);
  }
  const float f_bank = job::Global_Slot(n, job::global_slot::kTwoThetaBank).Value;
  const float lambda = f_bank * d;

  // Effective values.
  const bool thermal = fn >= 8;
  const float sig2 = pv(job::phase_slot::kSig2) + res.Sig2_i, sig1 = pv(job::phase_slot::kSig1) + res.Sig1_i,
              sig0 = pv(job::phase_slot::kSig0) + res.Sig0_i;
  const float gam2 = pv(job::phase_slot::kGam2) + res.Gamma2_i, gam1 = pv(job::phase_slot::kGam1) + res.Gamma1_i,
              gam0 = pv(job::phase_slot::kGam0) + res.Gamma0_i;
  const float a0 = pv(job::phase_slot::kAlpha0) + res.Alpha0_i, a1 = pv(job::phase_slot::kAlpha1) + res.Alpha1_i;
  const float b0 = pv(job::phase_slot::kBeta0) + res.Beta0_i, b1 = pv(job::phase_slot::kBeta1) + res.Beta1_i;
  const float a0t = thermal ? pv(job::phase_slot::kAlpha0T) + res.Alpha0t_i : 0.0f,
              b0t = thermal ? pv(job::phase_slot::kBeta0T) + res.Beta0t_i : 0.0f;
  const float a1t = thermal ? pv(job::phase_slot::kAlpha1T) + res.Alpha1t_i : 0.0f,
              b1t = thermal ? pv(job::phase_slot::kBeta1T) + res.Beta1t_i : 0.0f;
  const float X = thermal ? job::Global_Slot(n, job::global_slot::kXCross).Value + res.xcross_i : 0.0f;
  const float W = thermal ? job::Global_Slot(n, job::global_slot::kWCross).Value + res.wcross_i : 0.0f;

  // Layer broadening.
  float HL = 0.0f;
  if (ph.Layer_Axis >= 1 && ph.Layer_Axis <= 3) {
    const std::size_t ax = static_cast<std::size_t>(ph.Layer_Axis - 1);
    const std::size_t o1 = (ax + 1) % 3, o2 = (ax + 2) % 3;
    if (tavelox::nint(h[o1]) != 0 || tavelox::nint(h[o2]) != 0) {
      const float len = codes::Phase_Areas(p).Cell.Cell_Lengths[ax];
      HL = pc.Dtt1_Eff * d * d * d * h[ax] * len * len;
    }
  }

  // Microstructure.
  profiles::Metric_Coefficients Vm{};
  Vm[0][0] = A, Vm[1][1] = B, Vm[2][2] = C, Vm[1][2] = D, Vm[0][2] = E, Vm[0][1] = F;
  profiles::Broadening_Derivatives dstr{}, dsz{}, dsh{};
  float Sv = 0.0f, Z = 0.0f, shift = 0.0f;
  profiles::STRAIN(n, k, h[0], h[1], h[2], p, Sv, Q, Vm, want ? &dstr : nullptr);
  if (Run_Stopped()) return;
  profiles::Size_Broadening_Refl(n, k, 1, h[0], h[1], h[2], p, Z, Q, Vm, want ? &dsz : nullptr);
  const bool shifted = job::Microstructure(p).ModS != 0 && fn != 10;
  if (shifted) profiles::Hkl_Shift_Refl(n, k, 1, h[0], h[1], h[2], p, d, shift, Q, Vm, want ? &dsh : nullptr);
  const float hss = kFwhmSigma * std::sqrt(std::fabs(Sv));
  a.HSS(ix(slot + 1)) = hss;

  // Position and pulse, with their derivatives by d (for the items that move d).
  float T = 0.0f, T_full = 0.0f, alpha = 0.0f, beta = 0.0f;
  float dT_dd = 0.0f, da_dd = 0.0f, db_dd = 0.0f;
  float ne = 1.0f, Eterm = 0.0f;  // function 10: the epithermal fraction and (T_e - T_t) dn_e/du
  const float zero_all = job::Global_Slot(n, job::global_slot::kZero).Value + res.Zero_i;
  switch (fn) {
    case 7: case 9: case 13:
      T = shift + a.SL_I(r) + S[2] + pc.Dtt1_Eff * d;
      T_full = zero_all + T + pc.Dtt2_Eff * d * d;
      dT_dd = pc.Dtt1_Eff + 2.0f * pc.Dtt2_Eff * d;
      if (fn == 9) {
        alpha = a0 + a1 / d + a.ALFI(r);
        beta = b0 + b1 / (d * d * d * d) + a.BETI(r);
        da_dd = -a1 / (d * d);
        db_dd = -4.0f * b1 / (d * d * d * d * d);
      } else if (fn == 13) {
        const float den = a0 + a1 * lambda;
        if (den == 0.0f || b0 == 0.0f) {
          pulse_warning(n, k, p);
          a.FF(r) = 0.0f;
          return;
        }
        const float ar = 1.0f / den;
        alpha = ar + a.ALFI(r);
        beta = 1.0f / b0 + a.BETI(r);
        da_dd = -ar * ar * a1 * f_bank;
      }
      break;
    case 10: {
      const float u = W * (X - inv_d);
      ne = 0.5f * tavelox::peaks::Compl_Error_Fn_sp(u);
      const float Te = zero_all + pc.Dtt1_Eff * d;
      const float Tt =
          job::Global_Slot(n, job::global_slot::kZerot).Value + res.Zerot_i + pc.Dtt1t_Eff * d - pc.Dtt2t_Eff / d;
      T = S[2] + ne * Te + (1.0f - ne) * Tt;
      T_full = T;
      Eterm = (Te - Tt) * 0.5f * tavelox::peaks::Compl_Error_Fn_Deriv_sp(u);  // (T_e - T_t) dn_e/du
      const float dne_dd = 0.5f * tavelox::peaks::Compl_Error_Fn_Deriv_sp(u) * W / (d * d);  // du/dd = W/d^2
      dT_dd = ne * pc.Dtt1_Eff + (1.0f - ne) * (pc.Dtt1t_Eff + pc.Dtt2t_Eff / (d * d)) + (Te - Tt) * dne_dd;
      const float ua = (a0t - a1t / d) * (1.0f - ne) + (a0 + a1 * d) * ne;
      const float ub = (b0t - b1t / d) * (1.0f - ne) + (b0 + b1 * d) * ne;
      if (ua == 0.0f || ub == 0.0f) {
        pulse_warning(n, k, p);
        a.FF(r) = 0.0f;
        return;
      }
      alpha = 1.0f / ua;
      beta = 1.0f / ub;
      const float dua_dd = (a1t / (d * d)) * (1.0f - ne) + a1 * ne + ((a0 + a1 * d) - (a0t - a1t / d)) * dne_dd;
      const float dub_dd = (b1t / (d * d)) * (1.0f - ne) + b1 * ne + ((b0 + b1 * d) - (b0t - b1t / d)) * dne_dd;
      da_dd = -alpha * alpha * dua_dd;
      db_dd = -beta * beta * dub_dd;
      break;
    }
    default:
      a.FF(r) = 0.0f;
      return;
  }
  if (fn != 7 && (!finite_positive(alpha) || !finite_positive(beta))) {
    pulse_warning(n, k, p);
    a.FF(r) = 0.0f;
    return;
  }
  REFS(k, 2, n) = T;
  REFS(k, 4, n) = d;
  // The intensity factor at this cycle's d-spacing.
  reflections::Re_Angle_Factor(k, n, p, d, 0.0f, 1.0f, fn == 10 ? T_full : pc.Dtt1_Eff * d, 1);
  REFS(k, 5, n) = alpha;
  REFS(k, 6, n) = beta;

  // Widths.
  const float xi = pv(job::phase_slot::kLorentzStrain), gsize = pv(job::phase_slot::kZ1),
              lstr = pv(job::phase_slot::kLorentzStrainTof);
  const float gamma_raw = S[1] + gam0 + (S[4] + Z + gam2) * d * d + (gam1 + lstr + xi * hss) * d + a.CCI(r);
  const float inner = S[3] + sig1 + (sig2 + gsize) * d * d + (1.0f - xi) * (1.0f - xi) * Sv;
  const float sigma2_raw = S[0] + a.GGI(r) + sig0 + HL * HL / kLayer + inner * d * d;
  if (!std::isfinite(sigma2_raw) || !std::isfinite(gamma_raw)) {
    // A broadening model that gives no number: the reflection adds nothing.
    pulse_warning(n, k, p);
    a.FF(r) = 0.0f;
    return;
  }
  float sigma2 = sigma2_raw, gamma = gamma_raw;
  if (sigma2 < 0.0f) {
    tof_width_warning(" => Square of Gaussian-FWHM <0 :", sigma2, p, T, " Fixing to HG=1.0e-10");
    negative_gauss = true;
    sigma2 = 1.0e-10f;
  }
  if (gamma < 0.0f) {
    tof_width_warning(" => Lorentzian-FWHM <0 :", gamma, p, T, " Fixing to HL=1.0e-10");
    negative_lorentz = true;
    gamma = 1.0e-10f;
  }
  a.HALFG(r) = sigma2;
  a.HALFL(r) = gamma;
  // A variance of exactly 0 has no 1/sigma: the floor of a forced width.
  const float sigma2_used = std::max(sigma2, 1.0e-10f);
  const float HG = kFwhmSigma * std::sqrt(sigma2_used);
  float H = HG, eta = 0.0f;
  const bool lorentzian = gamma > 0.001f;
  float dh_dg = 1.0f, dh_dl = 0.0f, de_dg = 0.0f, de_dl = 0.0f;
  if (lorentzian) {
    profiles::TCH_FWHM_Eta(HG, gamma, H, eta);
    profiles::TCH_FWHM_Eta_Derivs(HG, gamma, H, dh_dg, dh_dl, de_dg, de_dl);
  }
  a.GAM(r) = eta;
  REFS(k, 1, n) = H;

  // Squared structure factor and corrections.
  float I = 0.0f;
  if (!Structure_Factor_Squared(n, k, p, h, s2, I)) {
    a.FF(r) = 0.0f;
    return;
  }
  a.FF(r) = I;
  const reflections::Form_Matrix<float> Mf = {{{A, F, E}, {F, B, D}, {E, D, C}}};
  reflections::Pref_Orientation_TOF(n, k, p, Q, s2, h, Mf, I, want);
  if (Run_Stopped()) return;

  sl.Active = true;
  sl.Phase = p;
  sl.Function = fn;
  sl.Position = T_full;
  sl.Fwhm = H;
  sl.Eta = eta;
  sl.Gauss = HG;
  sl.Lorentz = gamma;
  sl.Sigma2 = sigma2_used;
  sl.Gauss_Forced = !(sigma2_raw > 0.0f);  // a variance of 0 has the floor's width too
  sl.Lorentz_Forced = gamma_raw < 0.0f;
  sl.Alpha = alpha;
  sl.Beta = beta;
  sl.Kappa = b1;
  sl.D = d;
  sl.Dh_Dg = dh_dg, sl.Dh_Dl = dh_dl, sl.De_Dg = de_dg, sl.De_Dl = de_dl;
  sl.Lorentzian = lorentzian;
  sl.Scale = pv(job::phase_slot::kScale);
  sl.Refs3 = REFS(k, 3, n);
  sl.Amplitude = sl.Refs3 * I;
  sl.Lor_Str = xi;
  if (!want) return;

  out.add_intensity(a.DERIV.data());
  out.add(item(job::phase_slot::kScale), kScale, I);

  // Dependence of each quantity on d: position, sigma^2 (when not forced),
  // gamma (when not forced), alpha, beta, kappa (function 13: the Maxwellian
  // weight depends on kappa lambda^2 only, so d acts as 2 kappa/d).
  std::array<float, kKindCount> gd{};
  gd[kPosition] = dT_dd;
  if (sigma2_raw >= 0.0f)
    gd[kGauss2] = 2.0f * d * inner + 2.0f * (sig2 + gsize) * d * d * d + (HL != 0.0f ? 6.0f * HL * HL / (kLayer * d) : 0.0f);
  if (gamma_raw >= 0.0f) gd[kLorentz] = 2.0f * (S[4] + Z + gam2) * d + (gam1 + lstr + xi * hss);
  gd[kAlpha] = da_dd;
  gd[kBeta] = db_dd;
  if (fn == 13) gd[kKappa] = 2.0f * b1 / d;
  const bool sig_ok = sigma2_raw >= 0.0f, gam_ok = gamma_raw >= 0.0f;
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
  for (int c = 0; c < 6; ++c) d_item(item(job::phase_slot::kCellA + c), dd_dQ * dq_cell[static_cast<std::size_t>(c)]);
  if (with_vector) {
    const std::array<float, 3> dq_h = {2.0f * A * h[0] + F * h[1] + E * h[2], 2.0f * B * h[1] + D * h[2] + F * h[0],
                                       2.0f * C * h[2] + D * h[1] + E * h[0]};
    for (std::size_t c = 0; c < 3; ++c) d_item(codes::Vector(p, iv).K[c], dd_dQ * dq_h[c]);
  }

  // Position items.
  if (fn == 10) {
    const float da_dne = -alpha * alpha * ((a0 + a1 * d) - (a0t - a1t / d));
    const float db_dne = -beta * beta * ((b0 + b1 * d) - (b0t - b1t / d));
    const float dne_du = 0.5f * tavelox::peaks::Compl_Error_Fn_Deriv_sp(W * (X - inv_d));
    auto cross = [&](const job::Parameter_Slot& s, float du) {
      out.add(s, kPosition, I * Eterm * du);
      out.add(s, kAlpha, I * da_dne * dne_du * du);
      out.add(s, kBeta, I * db_dne * dne_du * du);
    };
    out.add(job::Global_Slot(n, job::global_slot::kZero), kPosition, I * ne);
    out.add(job::Global_Slot(n, job::global_slot::kDtt1), kPosition, I * ne * d);
    out.add(job::Global_Slot(n, job::global_slot::kZerot), kPosition, I * (1.0f - ne));
    out.add(job::Global_Slot(n, job::global_slot::kDtt1t), kPosition, I * (1.0f - ne) * d);
    out.add(job::Global_Slot(n, job::global_slot::kDtt2t), kPosition, -I * (1.0f - ne) / d);
    cross(job::Global_Slot(n, job::global_slot::kXCross), W);
    cross(job::Global_Slot(n, job::global_slot::kWCross), X - inv_d);
    // Pulse items.
    out.add(item(job::phase_slot::kAlpha0), kAlpha, -alpha * alpha * ne * I);
    out.add(item(job::phase_slot::kAlpha1), kAlpha, -alpha * alpha * ne * d * I);
    out.add(item(job::phase_slot::kBeta0), kBeta, -beta * beta * ne * I);
    out.add(item(job::phase_slot::kBeta1), kBeta, -beta * beta * ne * d * I);
    out.add(item(job::phase_slot::kAlpha0T), kAlpha, -alpha * alpha * (1.0f - ne) * I);
    out.add(item(job::phase_slot::kAlpha1T), kAlpha, alpha * alpha * (1.0f - ne) * I / d);
    out.add(item(job::phase_slot::kBeta0T), kBeta, -beta * beta * (1.0f - ne) * I);
    out.add(item(job::phase_slot::kBeta1T), kBeta, beta * beta * (1.0f - ne) * I / d);
  } else {
    out.add(job::Global_Slot(n, job::global_slot::kZero), kPosition, I);
    out.add(job::Global_Slot(n, job::global_slot::kDtt1), kPosition, I * d);
    out.add(job::Global_Slot(n, job::global_slot::kDtt2), kPosition, I * d * d);
    if (shifted) {
      const int mods = job::Microstructure(p).ModS;
      if (mods == 1 || mods == -1 || mods == 2) {
        for (int i = 0; i < 3; ++i)
          out.add(item(job::phase_slot::kShift1 + i), kPosition, I * dsh[static_cast<std::size_t>(i)]);
      } else {
        for (int i = 0; i < 21; ++i)
          out.add(item(job::phase_slot::kShiftModel1 + i), kPosition, I * dsh[static_cast<std::size_t>(i)]);
      }
    }
    if (fn == 9) {
      out.add(item(job::phase_slot::kAlpha0), kAlpha, I);
      out.add(item(job::phase_slot::kAlpha1), kAlpha, I / d);
      out.add(item(job::phase_slot::kBeta0), kBeta, I);
      out.add(item(job::phase_slot::kBeta1), kBeta, I / (d * d * d * d));
    } else if (fn == 13) {
      const float ar = alpha - a.ALFI(r), br = beta - a.BETI(r);
      out.add(item(job::phase_slot::kAlpha0), kAlpha, -ar * ar * I);
      out.add(item(job::phase_slot::kAlpha1), kAlpha, -lambda * ar * ar * I);
      out.add(item(job::phase_slot::kBeta0), kBeta, -br * br * I);
      out.add(item(job::phase_slot::kBeta1), kKappa, I);
    }
  }
  // Dtt1 also scales the layer width.
  if (HL != 0.0f && pc.Dtt1_Eff != 0.0f && sig_ok)
    out.add(job::Global_Slot(n, job::global_slot::kDtt1), kGauss2, I * 2.0f * HL * HL / (kLayer * pc.Dtt1_Eff));

  // Widths.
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
    out.add(item(job::phase_slot::kLorentzStrain), kLorentz, I * hss * d);
    for (int m = 0; m < 9; ++m)
      out.add(item(job::phase_slot::kZ0 + m), kLorentz, I * d * d * dsz[static_cast<std::size_t>(m)]);
  }
  // Strain: S in sigma^2 through (1 - xi)^2 S d^2, in gamma through xi HSS d.
  const float sqs = std::sqrt(std::fabs(Sv));
  for (int m = 0; m < 15; ++m) {
    const float ds = dstr[static_cast<std::size_t>(m)];
    if (ds == 0.0f) continue;
    if (sig_ok) out.add(item(job::phase_slot::kStrain1 + m), kGauss2, I * (1.0f - xi) * (1.0f - xi) * d * d * ds);
    if (gam_ok && sqs > 0.0f)
      out.add(item(job::phase_slot::kStrain1 + m), kLorentz,
              I * xi * d * kFwhmSigma * (Sv < 0.0f ? -ds : ds) / (2.0f * sqs));
  }
  // Special reflection: D-HG2, D-HL, Shift, Del_U (in sigma^2 times d^2), Del_Y (in gamma times d^2).
  if (has_special) {
    if (sig_ok) out.add(item(icod), kGauss2, I);
    if (gam_ok) out.add(item(icod + 1), kLorentz, I);
    out.add(item(icod + 2), kPosition, fn == 10 ? I : I);
    if (sig_ok) out.add(item(icod + 3), kGauss2, I * d * d);
    if (gam_ok) out.add(item(icod + 4), kLorentz, I * d * d);
  }
}

void Profile_Sum_TOF(int i, int n, float x) {
  job::Job_Data& j = job::Job();
  job::Dynamic_Arrays& a = j.Arrays;
  Module_State& st = State();
  if (st.Store_Pattern != n) Prepare_Pattern_Cycle(n);
  const Column_Table& t = st.Tables[ix(n)];
  const int np = t.NP;
  float* deriv = a.DERIV.data();
  std::fill(deriv, deriv + np, 0.0f);
  job::Current_Profile_Values_Type& cp = job::Current_Profile();
  cp.Point_Position = x;
  const job::Pattern_Control& pc = job::Pattern(n);
  const Pattern_Statistics_Type& ps = st.Statistics[ix(n)];
  const bool want = std::abs(pc.Job) < 2 && np >= 1 && t.Columns > 0;
  float* sums = st.Column_Sums.data();
  if (want) std::fill(sums, sums + t.Columns, 0.0f);
  const float f_bank = job::Global_Slot(n, job::global_slot::kTwoThetaBank).Value;
  float y = 0.0f;
  const int first = ps.Point_First_Reflection, last = ps.Point_Last_Reflection;
  for (int k = first; first > 0 && k <= last; ++k) {
    const int slot = Slot_Of(k);
    const Slot_Terms& sl = st.Slots[static_cast<std::size_t>(slot)];
    if (!sl.Active) continue;
    const int fn = sl.Function;
    const float H = sl.Fwhm, eta = sl.Eta;
    if (!(H > 0.0f)) continue;
    const float dt = x - sl.Position;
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
      if (fn == 13)
        tavelox::peaks::Tof_Moderator_PVoigt(dt, sl.D, sl.Alpha, sl.Beta, H, eta, sl.Kappa, f_bank, omega,
                                             want ? &dv : nullptr);
      else
        tavelox::peaks::Tof_BackToBack_PVoigt(dt, sl.Alpha, sl.Beta, H, eta, omega, want ? &dv : nullptr);
      dO_a = dv.D_Alpha, dO_b = dv.D_Beta, dO_T = -dv.D_Dt, dO_H = dv.D_Fwhm, dO_e = dv.D_Eta;
      dO_k = fn == 13 ? dv.D_Tm : 0.0f;
    }
    if (!std::isfinite(omega)) continue;
    y += omega * sl.Amplitude * sl.Scale;
    if (!want || !(omega > 1.0e-10f)) continue;
    std::array<float, kKindCount> phi{};
    const float inv = 1.0f / omega;
    const float dHG_ds2 = 0.5f * kFwhmSigma / std::sqrt(sl.Sigma2);  // dH_G/dsigma^2
    phi[kGauss2] = (sl.Dh_Dg * dO_H + sl.De_Dg * dO_e) * dHG_ds2 * inv;
    phi[kLorentz] = (sl.Dh_Dl * dO_H + sl.De_Dl * dO_e) * inv;
    phi[kPosition] = dO_T * inv;
    phi[kAlpha] = dO_a * inv;
    phi[kBeta] = dO_b * inv;
    phi[kKappa] = dO_k * inv;
    Drop_Forced_Widths(sl, phi);
    Accumulate_Slot(t, Slot_Row(slot), omega * sl.Refs3, sl.Scale, phi, sums);
  }
  if (want)
    for (int c = 0; c < t.Columns; ++c) deriv[t.Column_Param[static_cast<std::size_t>(c)]] += sums[c];
  Point_Background_And_Normal_Equations(i, n, x, y, st.Caches[ix(n)]);
}

bool Check_Phase_Kinds_TOF(int n) {
  return Check_Phase_Kinds(n, "time-of-flight") && Check_Profile_Functions(n, "time-of-flight", {7, 9, 10, 13});
}

void Calc_Pattern_Points_TOF(int n, bool& negative_gauss, bool& negative_lorentz) {
  Calc_Pattern_Points(n, &Reflection_Terms_TOF, &Profile_Sum_TOF, negative_gauss, negative_lorentz);
}

}  // namespace refine::pattern
