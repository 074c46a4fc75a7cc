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
#include "refine/pattern/pattern_frame.h"
#include "refine/pattern/pattern_internal.h"
#include "refine/profiles/profiles_broadening.h"
#include "refine/profiles/profiles_functions.h"
#include "refine/profiles/profiles_instrumental.h"
#include "refine/reflections/reflections.h"

namespace refine::pattern {

using namespace detail;

namespace {

// The code turns a reflection's d-spacing into a peak on the energy scale, then adds that peak to
// the calculated pattern point by point. Energy_Model works out position, widths and mixing in
// Place, and its later methods read what Place left in the members, so Place has to run first.
// Fill_Slot hands the result to the point stage through the reflection's Slot_Terms, while Entries
// writes the parameter derivatives. Energy_Peak reads those terms, evaluates the profile and
// returns relative derivatives that combine with the entries. A width that had to be forced to a
// floor is flagged on both sides, so it yields no width derivatives.
void energy_warning(const char* what, float e, int p, const char* fix) {
  namespace tio = tavelox::textio;
  tio::write_record(kListingUnit, std::string(what) + tio::fmt_f(e, 8, 3) + " for phase no. " + tio::fmt_i(p, 4) + fix);
}

}  // namespace

// Turns the slopes of the TCH profile by total width and mixing into relative slopes by H_G^2 and
// H_L, using the chain rule through TCH_FWHM_Eta_Derivs. On false phi is left untouched, so the
// caller must have cleared it.
bool Distribute_TCH_Derivatives(int k, float omega, const job::Current_Profile_Values_Type& cp,
                                std::array<float, kKindCount>& phi) {
  const Slot_Terms& sl = State().Slots[static_cast<std::size_t>(Slot_Of(k))];
  // Everything below divides by omega; the negated test also turns away a NaN.
  if (!(omega > 1.0e-10f)) return false;
  float dh_dg = 0.0f, dh_dl = 0.0f, de_dg = 0.0f, de_dl = 0.0f;
  profiles::TCH_FWHM_Eta_Derivs(sl.Gauss, sl.Lorentz, sl.Fwhm, dh_dg, dh_dl, de_dg, de_dl);
  const float wp = cp.Dvalue_Dfwhm / omega, ep = cp.Dvalue_Deta / omega;
  phi[kPosition] = cp.Dvalue_Dposition / omega;
  // The items act on H_G^2, hence the factor 1/(2 H_G): with H_G = 0.2 a slope by H_G is
  // multiplied by 2.5. A zero H_G gives 0 instead of a division by zero.
  phi[kGauss2] = sl.Gauss > 0.0f ? (wp * dh_dg + ep * de_dg) / (2.0f * sl.Gauss) : 0.0f;
  phi[kLorentz] = wp * dh_dl + ep * de_dl;
  if (cp.Asymmetry_On) {
    phi[kSL] = cp.Dvalue_Ds_l / omega;
    phi[kDL] = cp.Dvalue_Dd_l / omega;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The reflection stage: the energy-dispersive peak model.
// ---------------------------------------------------------------------------
namespace {

// Holds the working values of one reflection. Reflection_Terms_Energy makes a fresh one per call,
// and the code relies on the defaults: shift_ stays 0 without a shift model, and lorentz_ok_ stays
// true unless H_L is forced.
struct Energy_Model : Peak_Model_Base {
  bool Place(Reflection_Frame& f, bool& negative_gauss, bool& negative_lorentz);
  void Preferred_Orientation(Reflection_Frame& f) const {
    // Q = A h^2 + B k^2 + C l^2 + D kl + E hl + F hk; the cross coefficients enter the symmetric
    // matrix whole, not halved. Q/4 in the call below is 1/(4 d^2).
    const reflections::Form_Matrix<float> Mf = {{{f.A, f.F, f.E}, {f.F, f.B, f.D}, {f.E, f.D, f.C}}};
    reflections::Pref_Orientation_Energy(f.N, f.K, f.P, f.Q, f.Q / 4.0f, f.H, Mf, f.I, f.Want);
  }
  void Fill_Slot(Reflection_Frame& f) const;
  void Entries(Reflection_Frame& f) const;

 private:
  bool broadening(Reflection_Frame& f);
  bool widths(Reflection_Frame& f, bool& negative_gauss, bool& negative_lorentz);
  void width_entries(const Reflection_Frame& f) const;

  const job::Pattern_Control* pc_ = nullptr;
  int fn_ = 0, w_ = 1;
  bool tch_ = false, shifted_ = false;
  // E0_ is the energy before the hkl-dependent shift and E1_ the one after it. Widths are built on
  // E0_, while the position and the mixing of function 5 use E1_.
  float inv_d_ = 0.0f, d_ = 0.0f, E0_ = 0.0f, E1_ = 0.0f;
  // Filled when f.Want is set; otherwise they remain zero.
  profiles::Broadening_Derivatives dstr_{}, dsz_{}, dsh_{};
  float Sv_ = 0.0f, Z_ = 0.0f, shift_ = 0.0f;
  float xi_ = 0.0f, X_ = 0.0f, Y_ = 0.0f, U_ = 0.0f, V_ = 0.0f, Wc_ = 0.0f, Gs_ = 0.0f, sqs_ = 0.0f, Sp_ = 0.0f;
  float HG_ = 0.0f, H_ = 0.0f, HL_ = 0.0f, eta_ = 0.0f, hlp_ = 0.0f;
  // False once the width was replaced by its floor; the entries of that width are then left out,
  // since a fixed value no longer depends on the parameters.
  bool gauss_ok_ = false, lorentz_ok_ = true;
};

// Step 3: E0 = Dtt1/d, the shift, the widths.
bool Energy_Model::Place(Reflection_Frame& f, bool& negative_gauss, bool& negative_lorentz) {
  job::Dynamic_Arrays& a = f.Arrays;
  const int p = f.P, n = f.N, k = f.K;
  pc_ = &job::Pattern(n);
  fn_ = job::Phase_Pattern(p, n).Npr;
  // Rejects zero, negative, infinite and NaN Q before the square root and the division. The zeroed
  // FF marks a reflection that adds nothing.
  if (!(f.Q > 0.0f) || !std::isfinite(f.Q)) {
    a.FF(f.Row) = 0.0f;
    return false;
  }
  // With Q = 0.25, inv_d_ is 0.5 and d_ is 2; a Dtt1 of 12 then gives E0_ = 6.
  inv_d_ = std::sqrt(f.Q), d_ = 1.0f / inv_d_;
  E0_ = pc_->Dtt1_Eff * inv_d_;
  a.TANN(ix(f.Slot + 1)) = E0_;
  if (!broadening(f)) return false;
  xi_ = f.value(job::phase_slot::kLorentzStrain), X_ = f.value(job::phase_slot::kX), Y_ = f.value(job::phase_slot::kY),
  U_ = f.value(job::phase_slot::kU), V_ = f.value(job::phase_slot::kV), Wc_ = f.value(job::phase_slot::kW),
  Gs_ = f.value(job::phase_slot::kGaussSize);
  tch_ = fn_ == 7;
  // The strain term can be negative, so the root is taken of its size; width_entries puts the sign
  // back in the derivative.
  sqs_ = std::sqrt(std::fabs(Sv_));
  if (tch_) a.HSS(ix(f.Slot + 1)) = sqs_;
  // For function 7, xi splits the strain between the two widths. With xi = 0.25 and Sv = 0.04 the
  // Gaussian part is 0.5625 * 0.04 = 0.0225, and the Lorentzian slope gets 0.25 * 0.2 = 0.05.
  Sp_ = tch_ ? (1.0f - xi_) * (1.0f - xi_) * Sv_ : Sv_;
  E1_ = shift_ + E0_;
  REFS(k, 2, n) = E1_;
  REFS(k, 4, n) = d_;
  // The intensity factor at this cycle's d-spacing.
  reflections::Re_Angle_Factor(k, n, p, d_, 0.0f, 1.0f, E1_, w_);
  if (pc_->Res != 0) profiles::Resolution_Widths_Refl(n, w_, k, E0_, E0_ * E0_, E0_, 1.0f);
  return widths(f, negative_gauss, negative_lorentz);
}

// Microstructure: strain, size and the hkl-dependent shift.
bool Energy_Model::broadening(Reflection_Frame& f) {
  const std::array<float, 3>& h = f.H;
  const int p = f.P, n = f.N, k = f.K;
  const bool want = f.Want;
  profiles::Metric_Coefficients Vm{};
  // Just the diagonal and the upper triangle are set; the lower triangle stays zero.
  Vm[0][0] = f.A, Vm[1][1] = f.B, Vm[2][2] = f.C, Vm[1][2] = f.D, Vm[0][2] = f.E, Vm[0][1] = f.F;
  w_ = f.Code.Wave == 2 ? 2 : 1;
  profiles::STRAIN(n, k, h[0], h[1], h[2], p, Sv_, f.Q, Vm, want ? &dstr_ : nullptr);
  // A stop raised by this point ends the work before the size and shift models run; Place then
  // returns false without touching FF.
  if (Run_Stopped()) return false;
  profiles::Size_Broadening_Refl(n, k, w_, h[0], h[1], h[2], p, Z_, f.Q, Vm, want ? &dsz_ : nullptr);
  shifted_ = job::Microstructure(p).ModS != 0;
  if (shifted_)
    profiles::Hkl_Shift_Refl(n, k, w_, h[0], h[1], h[2], p, inv_d_, shift_, f.Q, Vm, want ? &dsh_ : nullptr);
  return true;
}

// H_G, and for function 7 H_L with the TCH total width and mixing; eta of function 5.
bool Energy_Model::widths(Reflection_Frame& f, bool& negative_gauss, bool& negative_lorentz) {
  job::Dynamic_Arrays& a = f.Arrays;
  const std::size_t r = f.Row;
  const int p = f.P;
  const float E0 = E0_;
  // H_G^2 is a quadratic in E0. With constant terms of 0.01, V = 0.002, Sp + U = 0.0001 and E0 =
  // 10 it is 0.01 + 0.02 + 0.01 = 0.04, so H_G = 0.2.
  const float hg2 = a.GGI(r) + Wc_ + Gs_ + V_ * E0 + (Sp_ + U_) * E0 * E0;
  if (!std::isfinite(hg2) || !std::isfinite(Z_) || !std::isfinite(shift_)) {
    // A broadening or shift model that gives no number: the reflection adds nothing.
    a.FF(r) = 0.0f;
    return false;
  }
  HG_ = 1.0e-10f;
  // Exactly zero counts as valid and gives H_G = 0. Unless function 7 adds a Lorentzian width,
  // Energy_Peak then skips the peak because its FWHM is not positive.
  gauss_ok_ = hg2 >= 0.0f;
  if (gauss_ok_) {
    HG_ = std::sqrt(hg2);
  } else {
    negative_gauss = true;
    energy_warning(" => Square of FWHM(G) < 0 at 2theta: ", E1_, p, " -> Fixing to HG=1.0e-10");
  }
  a.HALFG(r) = HG_;
  H_ = HG_;
  // The slope of H_L in E0, kept because Entries needs it again for the items that move E0.
  hlp_ = xi_ * sqs_ + X_;
  if (tch_) {
    HL_ = hlp_ * E0 + a.CCI(r) + Z_ + Y_;
    if (HL_ < 0.0f) {
      HL_ = 1.0e-10f;
      lorentz_ok_ = false;
      negative_lorentz = true;
      energy_warning(" => Lorentzian FWHM < 0 at Energy: ", E1_, p, " -> Fixing to HL=1.0e-10");
    }
    a.HALFL(r) = HL_;
    // Replaces H_, so far the Gaussian width, by the total width, and sets eta_. It must follow
    // both floors.
    profiles::TCH_FWHM_Eta(HG_, HL_, H_, eta_);
    a.GAM(r) = eta_;
  } else if (fn_ == 5) {
    eta_ = f.value(job::phase_slot::kShape1) + X_ * E1_;
  }
  REFS(f.K, 1, f.N) = H_;
  return true;
}

// Step 5: the terms of the point stage.
void Energy_Model::Fill_Slot(Reflection_Frame& f) const {
  Slot_Terms& sl = f.Terms;
  sl.Active = true;
  sl.Phase = f.P;
  sl.Function = fn_;
  // The zero point and the Dtt2 term are added here; REFS column 2 keeps E1 without them.
  sl.Position = job::Global_Slot(f.N, job::global_slot::kZero).Value + E1_ + pc_->Dtt2_Eff * f.Q;
  sl.Fwhm = H_;
  sl.Gauss = HG_;
  sl.Lorentz = HL_;
  sl.Eta = eta_;
  // Energy_Peak passes these flags on through Drop_Forced_Widths.
  sl.Gauss_Forced = !gauss_ok_;
  sl.Lorentz_Forced = !lorentz_ok_;
  sl.Scale = f.value(job::phase_slot::kScale);
  sl.Refs3 = REFS(f.K, 3, f.N);
  sl.Amplitude = sl.Refs3 * f.I;
}

// Step 6: the items that move E0 (cell, propagation vector, Dtt1), the
// position items, then the width and shape items.
void Energy_Model::Entries(Reflection_Frame& f) const {
  const Entry_Writer& out = f.Out;
  const float I = f.I, E0 = E0_;
  const std::array<float, 3>& h = f.H;
  const int n = f.N;
  // The dependence of each quantity on E0 (at fixed shift).
  std::array<float, kKindCount> ge{};
  ge[kPosition] = 1.0f;
  // Derivative of the quadratic in widths(): V = 0.002, Sp + U = 0.0001 and E0 = 10 give 0.002 +
  // 0.002 = 0.004.
  if (gauss_ok_) ge[kGauss2] = V_ + 2.0f * (Sp_ + U_) * E0;
  if (tch_ && lorentz_ok_) ge[kLorentz] = hlp_;
  if (fn_ == 5) ge[kEta] = X_;
  // Spreads one parameter's effect on E0 over position, widths and mixing. A slot numbered below 1
  // is skipped, and dpos_extra carries the part of the position that bypasses E0.
  auto e0_item = [&](const job::Parameter_Slot& s, float de0, float dpos_extra) {
    if (s.Number < 1) return;
    for (int kd = 0; kd < kKindCount; ++kd) {
      float g = ge[static_cast<std::size_t>(kd)] * de0;
      if (kd == kPosition) g += dpos_extra;
      if (g != 0.0f) out.add(s, static_cast<Derivative_Kind>(kd), I * g);
    }
  };
  // E0 = Dtt1 sqrt(Q): dE0/dQ = Dtt1/(2 sqrt(Q)); the position also has Dtt2 Q.
  const float de0_dq = 0.5f * pc_->Dtt1_Eff * d_;
  // dQ by each cell coefficient, in the order A to F that the slots from kCellA follow: h = (1, 2,
  // 3) gives 1, 4, 9, 6, 3, 2.
  const std::array<float, 6> dq_cell = {h[0] * h[0], h[1] * h[1], h[2] * h[2], h[1] * h[2], h[0] * h[2], h[0] * h[1]};
  for (int c = 0; c < 6; ++c) {
    const float dq = dq_cell[static_cast<std::size_t>(c)];
    e0_item(f.item(job::phase_slot::kCellA + c), de0_dq * dq, pc_->Dtt2_Eff * dq);
  }
  if (f.With_Vector) {
    const float A = f.A, B = f.B, C = f.C, D = f.D, E = f.E, F = f.F;
    // The gradient of Q by h, k and l; each cross coefficient reaches the two indices it joins.
    const std::array<float, 3> dq_h = {2.0f * A * h[0] + F * h[1] + E * h[2], 2.0f * B * h[1] + D * h[2] + F * h[0],
                                       2.0f * C * h[2] + D * h[1] + E * h[0]};
    for (std::size_t c = 0; c < 3; ++c)
      e0_item(codes::Vector(f.P, f.Vector).K[c], de0_dq * dq_h[c], pc_->Dtt2_Eff * dq_h[c]);
  }
  e0_item(job::Global_Slot(n, job::global_slot::kStE1), inv_d_, 0.0f);
  out.add(job::Global_Slot(n, job::global_slot::kZero), kPosition, I);
  out.add(job::Global_Slot(n, job::global_slot::kStE2), kPosition, I * f.Q);
  if (shifted_) {
    const int mods = job::Microstructure(f.P).ModS;
    // A shift moves E1 but not E0, so the widths get no entry. Function 5 gets one for eta,
    // because its mixing is linear in E1.
    auto shift_item = [&](const job::Parameter_Slot& s, float dd) {
      out.add(s, kPosition, I * dd);
      if (fn_ == 5) out.add(s, kEta, I * X_ * dd);
    };
    if (mods == 1 || mods == -1 || mods == 2) {
      for (int i = 0; i < 3; ++i) shift_item(f.item(job::phase_slot::kShift1 + i), dsh_[static_cast<std::size_t>(i)]);
    } else {
      for (int i = 0; i < 21; ++i)
        shift_item(f.item(job::phase_slot::kShiftModel1 + i), dsh_[static_cast<std::size_t>(i)]);
    }
  }
  width_entries(f);
}

// The width, strain, size and shape items.
void Energy_Model::width_entries(const Reflection_Frame& f) const {
  const Entry_Writer& out = f.Out;
  const float I = f.I, E0 = E0_, xi = xi_, Sv = Sv_;
  const int p = f.P;
  auto item = [&](int s) -> const job::Parameter_Slot& { return f.item(s); };
  if (gauss_ok_) {
    out.add(item(job::phase_slot::kU), kGauss2, I * E0 * E0);
    out.add(item(job::phase_slot::kV), kGauss2, I * E0);
    out.add(item(job::phase_slot::kW), kGauss2, I);
    out.add(item(job::phase_slot::kGaussSize), kGauss2, I);
  }
  for (int m = 0; m < 15; ++m) {
    const float ds = dstr_[static_cast<std::size_t>(m)];
    if (ds == 0.0f) continue;
    if (gauss_ok_)
      out.add(item(job::phase_slot::kStrain1 + m), kGauss2,
              I * (tch_ ? (1.0f - xi) * (1.0f - xi) : 1.0f) * E0 * E0 * ds);
    if (tch_ && lorentz_ok_ && sqs_ > 0.0f)
      out.add(item(job::phase_slot::kStrain1 + m), kLorentz, I * xi * E0 * (Sv < 0.0f ? -ds : ds) / (2.0f * sqs_));
  }
  if (tch_) {
    if (gauss_ok_) out.add(item(job::phase_slot::kLorentzStrain), kGauss2, -I * 2.0f * (1.0f - xi) * Sv * E0 * E0);
    if (lorentz_ok_) {
      out.add(item(job::phase_slot::kLorentzStrain), kLorentz, I * sqs_ * E0);
      out.add(item(job::phase_slot::kX), kLorentz, I * E0);
      out.add(item(job::phase_slot::kY), kLorentz, I);
      const job::Phase_Control& ph = job::Phase(p);
      const job::Phase_Microstructure& ms = job::Microstructure(p);
      if (ms.Size_Model != 0 || ph.Str == 2 || ph.Str == 3 || ms.Str == 2 || ms.Str == 3)
        for (int m = 0; m < 9; ++m)
          out.add(item(job::phase_slot::kSize1 + m), kLorentz, I * dsz_[static_cast<std::size_t>(m)]);
    }
  } else if (fn_ == 5) {
    // The kX slot has two roles: here it is the slope of eta in E1, under function 7 the slope of
    // H_L in E0.
    out.add(item(job::phase_slot::kShape1), kEta, I);
    out.add(item(job::phase_slot::kX), kEta, I * E1_);
  }
}

// The point stage: the symmetric constant-wavelength shapes in keV.
struct Energy_Peak {
  explicit Energy_Peak(const Point_Frame& f)
      : N(f.N),
        X(f.X),
        Want(f.Want),
        Wdt2(f.Wdt2),
        Work(f.Work),
        Cp(f.Work != nullptr ? f.Work->Profile : job::Current_Profile()) {}
  Peak_Result operator()(int k, int, const Slot_Terms& sl, float& y, std::array<float, kKindCount>& phi,
                         float& value) const;
  int N;
  float X;
  bool Want;
  float Wdt2;
  Point_Work* Work;  // the thread's peak state when points run over the cores
  // Bound once at construction, to the thread's own profile if Work is set and to the shared one
  // otherwise, so that parallel points do not overwrite each other's values.
  job::Current_Profile_Values_Type& Cp;
};

Peak_Result Energy_Peak::operator()(int k, int, const Slot_Terms& sl, float& y, std::array<float, kKindCount>& phi,
                                    float& value) const {
  job::Current_Profile_Values_Type& cp = Cp;
  const int p = sl.Phase, fn = sl.Function, n = N;
  const float H = sl.Fwhm, P = sl.Position;
  if (!(H > 0.0f)) return Peak_Result::None;
  const float delta = X - P;
  const float xx = delta * delta / (H * H);
  // Wdt2 is a squared distance in units of the FWHM: delta = 0.6 with H = 0.2 gives xx = 9. The
  // negated test drops a NaN too.
  if (!(xx <= Wdt2)) return Peak_Result::None;
  cp.Phase = p;
  cp.Delta = delta;
  cp.Fwhm = H;
  cp.Peak_Position = P;
  cp.Asymmetry_On = false;
  cp.S_L = 0.0f;
  cp.D_L = 0.0f;
  job::Phase_Shape_Tables& shape = Work != nullptr ? Work->Shape : job::Shape_Tables(p, n);
  // The profile call below takes the mixing from this table, so it must be set for each peak
  // first.
  shape.Shape_Parameter = sl.Eta;
  const float f =
      profiles::Profile_Function_Value(n, fn, xx, P, cp, &shape, Work != nullptr ? Work->Axial.get() : nullptr);
  y += f * sl.Amplitude * sl.Scale;
  if (!Want) return Peak_Result::Value;
  // Kinds this shape does not use, such as the asymmetry ones, must read as zero.
  phi = {};
  if (fn == 7) {
    if (!Distribute_TCH_Derivatives(k, f, cp, phi)) return Peak_Result::Value;
  } else {
    if (!(f > 0.0f)) return Peak_Result::Value;
    const float Dv = cp.Shape_Slope;
    // Relative slopes, divided by f. Dv acts as minus the slope of ln f in xx; the -1 in the next
    // line comes from the 1/H in the normalisation. A Gaussian with Dv = 2.773, H = 0.2 and delta
    // = 0.1 gives about 13.9 here and 4.8 for H_G^2.
    phi[kPosition] = 2.0f * Dv * delta / (H * H);
    phi[kGauss2] = (2.0f * xx * Dv - 1.0f) / (2.0f * H * H);
    if (fn == 5) phi[kEta] = profiles::PV_Shape_Norm_Eta_Of(cp.Gauss_Part, cp.Lorentz_Part) / (H * f);
  }
  Drop_Forced_Widths(sl, phi);
  value = f * sl.Refs3;
  return Peak_Result::Derivatives;
}

}  // namespace

void Reflection_Terms_Energy(int k, int n, bool& negative_gauss, bool& negative_lorentz) {
  Energy_Model model;
  Run_Reflection_Stage(k, n, negative_gauss, negative_lorentz, model);
}

void Profile_Sum_Energy(int i, int n, float x) { Run_Point_Stage<Energy_Peak>(i, n, x); }

bool Check_Phase_Kinds_Energy(int n) {
  // The profile functions are checked only once the phase kinds have passed. The list has to match
  // the functions that widths() and Energy_Peak handle.
  return Check_Phase_Kinds(n, "energy-dispersive") &&
         Check_Profile_Functions(n, "energy-dispersive", {0, 1, 2, 3, 5, 7});
}

void Calc_Pattern_Points_Energy(int n, bool& negative_gauss, bool& negative_lorentz) {
  Calc_Pattern_Points(n, &Reflection_Terms_Energy, &Profile_Sum_Energy, negative_gauss, negative_lorentz);
}

}  // namespace refine::pattern
