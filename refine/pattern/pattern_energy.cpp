// The energy-dispersive route: the reflection stage (E0 = Dtt1/d, the
// Gaussian width H_G and, for function 7, the Lorentzian width and the TCH
// total width and mixing, F^2 and corrections with their derivative
// entries) and the point stage (the symmetric shapes of the constant-
// wavelength functions in keV). Entries as on the general route: I times the
// derivative of the quantity an item acts on (position, H_G^2, H_L, eta),
// the cell, the propagation vector and Dtt1 carrying the dependence of every
// quantity on E0. Functions 0 to 3 and 5 (eta = item 17 + X E1) and 7
// (Thompson-Cox-Hastings).
#include <algorithm>
#include <cmath>
#include <string>

#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/pattern/pattern.h"
#include "refine/pattern/pattern_internal.h"
#include "refine/profiles/profiles_broadening.h"
#include "refine/profiles/profiles_functions.h"
#include "refine/profiles/profiles_instrumental.h"
#include "refine/reflections/reflections.h"

namespace refine::pattern {

using namespace detail;

namespace {

void energy_warning(const char* what, float e, int p, const char* fix) {
  namespace tio = tavelox::textio;
  tio::write_record(kListingUnit, std::string(what) + tio::fmt_f(e, 8, 3) + " for phase no. " + tio::fmt_i(p, 4) + fix);
}

}  // namespace

bool Distribute_TCH_Derivatives(int k, float omega, std::array<float, kKindCount>& phi) {
  const Slot_Terms& sl = State().Slots[static_cast<std::size_t>(Slot_Of(k))];
  const job::Current_Profile_Values_Type& cp = job::Current_Profile();
  if (!(omega > 1.0e-10f)) return false;
  float dh_dg = 0.0f, dh_dl = 0.0f, de_dg = 0.0f, de_dl = 0.0f;
  profiles::TCH_FWHM_Eta_Derivs(sl.Gauss, sl.Lorentz, sl.Fwhm, dh_dg, dh_dl, de_dg, de_dl);
  const float wp = cp.Dvalue_Dfwhm / omega, ep = cp.Dvalue_Deta / omega;
  phi[kPosition] = cp.Dvalue_Dposition / omega;
  phi[kGauss2] = sl.Gauss > 0.0f ? (wp * dh_dg + ep * de_dg) / (2.0f * sl.Gauss) : 0.0f;
  phi[kLorentz] = wp * dh_dl + ep * de_dl;
  if (cp.Asymmetry_On) {
    phi[kSL] = cp.Dvalue_Ds_l / omega;
    phi[kDL] = cp.Dvalue_Dd_l / omega;
  }
  return true;
}

void Reflection_Terms_Energy(int k, int n, bool& negative_gauss, bool& negative_lorentz) {
  job::Job_Data& j = job::Job();
  job::Dynamic_Arrays& a = j.Arrays;
  Module_State& st = State();
  if (st.Store_Pattern != n) Prepare_Pattern_Cycle(n);
  const Column_Table& t = st.Tables[ix(n)];
  const int np = t.NP;
  std::fill(a.DERIV.span().begin(), a.DERIV.span().end(), 0.0f);
  const int slot = Slot_Of(k);
  Slot_Terms& sl = st.Slots[static_cast<std::size_t>(slot)];
  const std::size_t r = RI(k, n);
  const reflections::Decoded_Reflection dec = reflections::Decode_Reflection_Code(a.IREFS(r));
  const int p = dec.Phase;
  // A phase outside the pattern: the slot keeps the values of its last reflection.
  if (p < 1 || p > job::kMaxPhases || job::Phase_Pattern(p, n).Contribution == 0) {
    sl.Active = false;
    return;
  }
  sl = Slot_Terms{};
  float* row = Slot_Row(slot);
  std::fill(row, row + t.Columns, 0.0f);
  const job::Pattern_Control& pc = job::Pattern(n);
  const int fn = job::Phase_Pattern(p, n).Npr;
  const bool want = np > 0;
  const Entry_Writer out{t, row};
  auto item = [&](int s) -> const job::Parameter_Slot& { return job::Phase_Slot(p, n, s); };
  auto pv = [&](int s) { return job::Phase_Slot(p, n, s).Value; };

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
    return;
  }
  const float inv_d = std::sqrt(Q), d = 1.0f / inv_d, s2 = Q / 4.0f;
  const float E0 = pc.Dtt1_Eff * inv_d;
  a.TANN(ix(slot + 1)) = E0;

  profiles::Metric_Coefficients Vm{};
  Vm[0][0] = A, Vm[1][1] = B, Vm[2][2] = C, Vm[1][2] = D, Vm[0][2] = E, Vm[0][1] = F;
  profiles::Broadening_Derivatives dstr{}, dsz{}, dsh{};
  float Sv = 0.0f, Z = 0.0f, shift = 0.0f;
  const int w = dec.Wave == 2 ? 2 : 1;
  profiles::STRAIN(n, k, h[0], h[1], h[2], p, Sv, Q, Vm, want ? &dstr : nullptr);
  if (Run_Stopped()) return;
  profiles::Size_Broadening_Refl(n, k, w, h[0], h[1], h[2], p, Z, Q, Vm, want ? &dsz : nullptr);
  const bool shifted = job::Microstructure(p).ModS != 0;
  if (shifted) profiles::Hkl_Shift_Refl(n, k, w, h[0], h[1], h[2], p, inv_d, shift, Q, Vm, want ? &dsh : nullptr);

  const float xi = pv(job::phase_slot::kLorentzStrain), X = pv(job::phase_slot::kX), Y = pv(job::phase_slot::kY),
              U = pv(job::phase_slot::kU), V = pv(job::phase_slot::kV), Wc = pv(job::phase_slot::kW),
              Gs = pv(job::phase_slot::kGaussSize);
  const bool tch = fn == 7;
  const float sqs = std::sqrt(std::fabs(Sv));
  if (tch) a.HSS(ix(slot + 1)) = sqs;
  const float Sp = tch ? (1.0f - xi) * (1.0f - xi) * Sv : Sv;
  const float E1 = shift + E0;
  REFS(k, 2, n) = E1;
  REFS(k, 4, n) = d;
  // The intensity factor at this cycle's d-spacing.
  reflections::Re_Angle_Factor(k, n, p, d, 0.0f, 1.0f, E1, w);
  if (pc.Res != 0) profiles::Resolution_Widths_Refl(n, w, k, E0, E0 * E0, E0, 1.0f);

  const float hg2 = a.GGI(r) + Wc + Gs + V * E0 + (Sp + U) * E0 * E0;
  if (!std::isfinite(hg2) || !std::isfinite(Z) || !std::isfinite(shift)) {
    // A broadening or shift model that gives no number: the reflection adds nothing.
    a.FF(r) = 0.0f;
    return;
  }
  float HG = 1.0e-10f;
  const bool gauss_ok = hg2 >= 0.0f;
  if (gauss_ok) {
    HG = std::sqrt(hg2);
  } else {
    negative_gauss = true;
    energy_warning(" => Square of FWHM(G) < 0 at 2theta: ", E1, p, " -> Fixing to HG=1.0e-10");
  }
  a.HALFG(r) = HG;
  float H = HG, HL = 0.0f, eta = 0.0f;
  bool lorentz_ok = true;
  const float hlp = xi * sqs + X;
  if (tch) {
    HL = hlp * E0 + a.CCI(r) + Z + Y;
    if (HL < 0.0f) {
      HL = 1.0e-10f;
      lorentz_ok = false;
      negative_lorentz = true;
      energy_warning(" => Lorentzian FWHM < 0 at Energy: ", E1, p, " -> Fixing to HL=1.0e-10");
    }
    a.HALFL(r) = HL;
    profiles::TCH_FWHM_Eta(HG, HL, H, eta);
    a.GAM(r) = eta;
  } else if (fn == 5) {
    eta = pv(job::phase_slot::kShape1) + X * E1;
  }
  REFS(k, 1, n) = H;

  float I = 0.0f;
  if (!Structure_Factor_Squared(n, k, p, h, s2, I)) {
    a.FF(r) = 0.0f;
    return;
  }
  a.FF(r) = I;
  const reflections::Form_Matrix<float> Mf = {{{A, F, E}, {F, B, D}, {E, D, C}}};
  reflections::Pref_Orientation_Energy(n, k, p, Q, s2, h, Mf, I, want);
  if (Run_Stopped()) return;

  sl.Active = true;
  sl.Phase = p;
  sl.Function = fn;
  sl.Position = job::Global_Slot(n, job::global_slot::kZero).Value + E1 + pc.Dtt2_Eff * Q;
  sl.Fwhm = H;
  sl.Gauss = HG;
  sl.Lorentz = HL;
  sl.Eta = eta;
  sl.Gauss_Forced = !gauss_ok;
  sl.Lorentz_Forced = !lorentz_ok;
  sl.Scale = pv(job::phase_slot::kScale);
  sl.Refs3 = REFS(k, 3, n);
  sl.Amplitude = sl.Refs3 * I;
  if (!want) return;

  out.add_intensity(a.DERIV.data());
  out.add(item(job::phase_slot::kScale), kScale, I);

  // The dependence of each quantity on E0 (at fixed shift).
  std::array<float, kKindCount> ge{};
  ge[kPosition] = 1.0f;
  if (gauss_ok) ge[kGauss2] = V + 2.0f * (Sp + U) * E0;
  if (tch && lorentz_ok) ge[kLorentz] = hlp;
  if (fn == 5) ge[kEta] = X;
  auto e0_item = [&](const job::Parameter_Slot& s, float de0, float dpos_extra) {
    if (s.Number < 1) return;
    for (int kd = 0; kd < kKindCount; ++kd) {
      float g = ge[static_cast<std::size_t>(kd)] * de0;
      if (kd == kPosition) g += dpos_extra;
      if (g != 0.0f) out.add(s, static_cast<Derivative_Kind>(kd), I * g);
    }
  };
  // E0 = Dtt1 sqrt(Q): dE0/dQ = Dtt1/(2 sqrt(Q)); the position also has Dtt2 Q.
  const float de0_dq = 0.5f * pc.Dtt1_Eff * d;
  const std::array<float, 6> dq_cell = {h[0] * h[0], h[1] * h[1], h[2] * h[2], h[1] * h[2], h[0] * h[2], h[0] * h[1]};
  for (int c = 0; c < 6; ++c) {
    const float dq = dq_cell[static_cast<std::size_t>(c)];
    e0_item(item(job::phase_slot::kCellA + c), de0_dq * dq, pc.Dtt2_Eff * dq);
  }
  if (with_vector) {
    const std::array<float, 3> dq_h = {2.0f * A * h[0] + F * h[1] + E * h[2], 2.0f * B * h[1] + D * h[2] + F * h[0],
                                       2.0f * C * h[2] + D * h[1] + E * h[0]};
    for (std::size_t c = 0; c < 3; ++c) e0_item(codes::Vector(p, iv).K[c], de0_dq * dq_h[c], pc.Dtt2_Eff * dq_h[c]);
  }
  e0_item(job::Global_Slot(n, job::global_slot::kStE1), inv_d, 0.0f);
  out.add(job::Global_Slot(n, job::global_slot::kZero), kPosition, I);
  out.add(job::Global_Slot(n, job::global_slot::kStE2), kPosition, I * Q);
  if (shifted) {
    const int mods = job::Microstructure(p).ModS;
    auto shift_item = [&](const job::Parameter_Slot& s, float dd) {
      out.add(s, kPosition, I * dd);
      if (fn == 5) out.add(s, kEta, I * X * dd);
    };
    if (mods == 1 || mods == -1 || mods == 2) {
      for (int i = 0; i < 3; ++i) shift_item(item(job::phase_slot::kShift1 + i), dsh[static_cast<std::size_t>(i)]);
    } else {
      for (int i = 0; i < 21; ++i)
        shift_item(item(job::phase_slot::kShiftModel1 + i), dsh[static_cast<std::size_t>(i)]);
    }
  }
  if (gauss_ok) {
    out.add(item(job::phase_slot::kU), kGauss2, I * E0 * E0);
    out.add(item(job::phase_slot::kV), kGauss2, I * E0);
    out.add(item(job::phase_slot::kW), kGauss2, I);
    out.add(item(job::phase_slot::kGaussSize), kGauss2, I);
  }
  for (int m = 0; m < 15; ++m) {
    const float ds = dstr[static_cast<std::size_t>(m)];
    if (ds == 0.0f) continue;
    if (gauss_ok)
      out.add(item(job::phase_slot::kStrain1 + m), kGauss2,
              I * (tch ? (1.0f - xi) * (1.0f - xi) : 1.0f) * E0 * E0 * ds);
    if (tch && lorentz_ok && sqs > 0.0f)
      out.add(item(job::phase_slot::kStrain1 + m), kLorentz, I * xi * E0 * (Sv < 0.0f ? -ds : ds) / (2.0f * sqs));
  }
  if (tch) {
    if (gauss_ok) out.add(item(job::phase_slot::kLorentzStrain), kGauss2, -I * 2.0f * (1.0f - xi) * Sv * E0 * E0);
    if (lorentz_ok) {
      out.add(item(job::phase_slot::kLorentzStrain), kLorentz, I * sqs * E0);
      out.add(item(job::phase_slot::kX), kLorentz, I * E0);
      out.add(item(job::phase_slot::kY), kLorentz, I);
      const job::Phase_Control& ph = job::Phase(p);
      const job::Phase_Microstructure& ms = job::Microstructure(p);
      if (ms.Size_Model != 0 || ph.Str == 2 || ph.Str == 3 || ms.Str == 2 || ms.Str == 3)
        for (int m = 0; m < 9; ++m)
          out.add(item(job::phase_slot::kSize1 + m), kLorentz, I * dsz[static_cast<std::size_t>(m)]);
    }
  } else if (fn == 5) {
    out.add(item(job::phase_slot::kShape1), kEta, I);
    out.add(item(job::phase_slot::kX), kEta, I * E1);
  }
}

void Profile_Sum_Energy(int i, int n, float x) {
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
  const float wdt2 = pc.Wdt * pc.Wdt;
  float y = 0.0f;
  const int first = ps.Point_First_Reflection, last = ps.Point_Last_Reflection;
  for (int k = first; first > 0 && k <= last; ++k) {
    const int slot = Slot_Of(k);
    const Slot_Terms& sl = st.Slots[static_cast<std::size_t>(slot)];
    if (!sl.Active) continue;
    const int p = sl.Phase, fn = sl.Function;
    const float H = sl.Fwhm, P = sl.Position;
    if (!(H > 0.0f)) continue;
    const float delta = x - P;
    const float xx = delta * delta / (H * H);
    if (!(xx <= wdt2)) continue;
    cp.Phase = p;
    cp.Delta = delta;
    cp.Fwhm = H;
    cp.Peak_Position = P;
    cp.Asymmetry_On = false;
    cp.S_L = 0.0f;
    cp.D_L = 0.0f;
    job::Shape_Tables(p, n).Shape_Parameter = sl.Eta;
    const float f = profiles::Profile_Function_Value(n, fn, xx, P);
    y += f * sl.Amplitude * sl.Scale;
    if (!want) continue;
    std::array<float, kKindCount> phi{};
    if (fn == 7) {
      if (!Distribute_TCH_Derivatives(k, f, phi)) continue;
    } else {
      if (!(f > 0.0f)) continue;
      const float Dv = cp.Shape_Slope;
      phi[kPosition] = 2.0f * Dv * delta / (H * H);
      phi[kGauss2] = (2.0f * xx * Dv - 1.0f) / (2.0f * H * H);
      if (fn == 5) phi[kEta] = profiles::PV_Shape_Norm_Eta(xx) / (H * f);
    }
    Drop_Forced_Widths(sl, phi);
    Accumulate_Slot(t, Slot_Row(slot), f * sl.Refs3, sl.Scale, phi, sums);
  }
  if (want)
    for (int c = 0; c < t.Columns; ++c) deriv[t.Column_Param[static_cast<std::size_t>(c)]] += sums[c];
  Point_Background_And_Normal_Equations(i, n, x, y, st.Caches[ix(n)]);
}

bool Check_Phase_Kinds_Energy(int n) {
  return Check_Phase_Kinds(n, "energy-dispersive") &&
         Check_Profile_Functions(n, "energy-dispersive", {0, 1, 2, 3, 5, 7});
}

void Calc_Pattern_Points_Energy(int n, bool& negative_gauss, bool& negative_lorentz) {
  Calc_Pattern_Points(n, &Reflection_Terms_Energy, &Profile_Sum_Energy, negative_gauss, negative_lorentz);
}

}  // namespace refine::pattern
