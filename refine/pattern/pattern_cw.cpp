// The general constant-wavelength route: the reflection stage (position,
// widths, F^2 and corrections of one reflection with its derivative entries)
// and the point stage (the peaks summed at one point, the entries turned
// into the derivatives of the point). Single precision as the profile
// functions; the entries are I times the derivative of the profile quantity
// an item acts on, multiplier included, and the cell, propagation-vector and
// wavelength items carry the dependence of every profile quantity on theta.
// Asymmetry factor: J.-F. Berar & G. Baldinozzi, J. Appl. Cryst. 26 (1993) 128.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "foundations/core_intrinsics.h"
#include "foundations/maths_matrix.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_front_end.h"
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

constexpr float kDeg2 = 114.59155f;   // degrees 2theta per radian of theta
constexpr float kRad = 0.017453292f;  // radians per degree
constexpr float kOffsetScale = 57.29578f;

bool stopped() { return Run_Stopped(); }

void width_warning(const char* what, float tt, int p, const char* fix) {
  namespace t = tavelox::textio;
  t::write_record(kListingUnit, std::string(what) + t::fmt_f(tt, 8, 3) + " for phase no. " + t::fmt_i(p, 4) + fix);
}

// Function 8 mixes its two nearest tables by the peak position (the key):
// the slope of the value by the key at fixed delta/H (of the peak cp).
float numerical_key_slope(int n, float xx, float key, job::Current_Profile_Values_Type& cp,
                          const job::Phase_Shape_Tables& shape) {
  const job::Numerical_Profile_Tables_Type& tab = job::Job().Profiles.Numerical_Profile_Tables;
  const int nt = std::min(tab.N_T, job::kMaxNumericalTables);
  if (nt < 2 || !(key > tab.T[0]) || !(key < tab.T[static_cast<std::size_t>(nt - 1)])) return 0.0f;
  const int kk = tavelox::maths::Bisect_Table_N(std::span<const float>(tab.T.data(), static_cast<std::size_t>(nt)), nt, key);
  if (kk < 1 || kk >= nt) return 0.0f;
  const float t0 = tab.T[static_cast<std::size_t>(kk - 1)], t1 = tab.T[static_cast<std::size_t>(kk)];
  if (!(t1 > t0)) return 0.0f;
  const float v0 = profiles::Profile_Function_Value(n, 8, xx, t0, cp, &shape, nullptr);
  const float v1 = profiles::Profile_Function_Value(n, 8, xx, t1, cp, &shape, nullptr);
  return (v1 - v0) / (t1 - t0);
}

}  // namespace

// ---------------------------------------------------------------------------
// The reflection stage: the constant-wavelength peak model.
// ---------------------------------------------------------------------------
namespace {

struct CW_Model : Peak_Model_Base {
  explicit CW_Model(const CW_Variant& v) : Variant(v), Lean(v.Fast) {}
  CW_Variant Variant;
  bool Lean = false;  // the fast route's lean form

  bool Vectors() const { return !Lean; }
  bool Place(Reflection_Frame& f, bool& negative_gauss, bool& negative_lorentz);
  bool Structure_Factor(Reflection_Frame& f) const;
  void Preferred_Orientation(Reflection_Frame& f) const;
  void Fill_Slot(Reflection_Frame& f);
  void Entries(Reflection_Frame& f) const;

 private:
  bool angles(Reflection_Frame& f);
  bool broadening(Reflection_Frame& f);
  void position(Reflection_Frame& f);
  void widths(Reflection_Frame& f, bool& negative_gauss, bool& negative_lorentz);
  void shape(Reflection_Frame& f);
  void derivatives_by_angle(const Reflection_Frame& f, std::array<float, kKindCount>& gth,
                            std::array<float, kKindCount>& g2t) const;
  void width_and_shape_entries(const Reflection_Frame& f) const;
  void position_entries(const Reflection_Frame& f) const;

  const job::Pattern_Control* pc_ = nullptr;
  const job::Phase_Control* ph_ = nullptr;
  int fn_ = 0, w_ = 1, iu_ = 0, icod_ = 0;
  bool special_ = false;
  std::array<float, 5> S_{};  // the special reflection's items
  float U_ = 0.0f, V_ = 0.0f, W_ = 0.0f, Gs_ = 0.0f;
  float lambda_ = 0.0f, sin2_ = 0.0f, cos2_ = 0.0f, tan2_ = 0.0f, costh_ = 0.0f, tanth_ = 0.0f, sinth_ = 0.0f,
        theta_ = 0.0f, LA_ = 0.0f;
  profiles::Metric_Coefficients Vm_{};
  profiles::Broadening_Derivatives dstr_{}, dsz_{}, dsh_{};
  float dst2_ = 0.0f, hz_ = 0.0f, dshift_ = 0.0f;
  float xi_ = 0.0f, X_ = 0.0f, Y_ = 0.0f, hss_ = 0.0f, Xp_ = 0.0f, Yp_ = 0.0f, Up_ = 0.0f;
  float tt_ = 0.0f;
  bool disp_ = false, left_extra_ = false, right_extra_ = false;
  float shp1_ = 0.0f, shp2_ = 0.0f;
  float HG_ = 0.0f, H_ = 0.0f, HL_ = 0.0f, HR_ = 0.0f, gam_ = 0.0f;
  float UR_ = 0.0f, VR_ = 0.0f, WR_ = 0.0f;
  // The terms of the point stage kept for the entries.
  bool phase_zero_ = false;
  float sc_ = 0.0f, ss_ = 0.0f, cpos_ = 0.0f, dcpos_ = 0.0f, spos_ = 0.0f, ttr_ = 0.0f;
  float A1_ = 0.0f, A2_ = 0.0f, A3_ = 0.0f, A4_ = 0.0f, t2s_ = 0.0f;
};

// Step 3: the place and widths of the peak.
bool CW_Model::Place(Reflection_Frame& f, bool& negative_gauss, bool& negative_lorentz) {
  job::Dynamic_Arrays& a = f.Arrays;
  const int p = f.P, n = f.N;
  pc_ = &job::Pattern(n);
  ph_ = &job::Phase(p);
  fn_ = job::Phase_Pattern(p, n).Npr;
  w_ = f.Code.Wave == 2 ? 2 : 1;
  // Widths of the wavelength, the special items.
  const bool lam2 = w_ == 2 && pc_->Lambda2_UVW_Given == 1;
  iu_ = lam2 ? job::phase_slot::kULambda2 : job::phase_slot::kU;
  U_ = f.value(iu_), V_ = f.value(iu_ + 1), W_ = f.value(iu_ + 2);
  Gs_ = f.value(job::phase_slot::kGaussSize);
  special_ = !Lean && (a.SPEC_REF(f.Row) & 1) != 0;
  icod_ = special_ ? a.ICOD(f.Row) : 0;
  if (special_ && icod_ >= 1 && icod_ + 4 <= job::kPhaseSlots)
    for (int i = 0; i < 5; ++i) S_[static_cast<std::size_t>(i)] = f.value(icod_ + i);
  if (!angles(f)) return false;
  if (!broadening(f)) return false;
  position(f);
  widths(f, negative_gauss, negative_lorentz);
  return true;
}

// theta of the reflection at its wavelength and the layer term.
bool CW_Model::angles(Reflection_Frame& f) {
  job::Dynamic_Arrays& a = f.Arrays;
  const std::array<float, 3>& h = f.H;
  const float M = f.Q;
  lambda_ = w_ == 2 ? pc_->Lambda2 : pc_->Lambda1;
  sin2_ = M * lambda_ * lambda_ / 4.0f;
  // Beyond the limit of its wavelength (or a metric that is not positive):
  // the reflection adds nothing this cycle.
  if (!(sin2_ > 0.0f) || sin2_ >= 1.0f) {
    a.FF(f.Row) = 0.0f;
    return false;
  }
  cos2_ = 1.0f - sin2_, tan2_ = sin2_ / cos2_, costh_ = std::sqrt(cos2_), tanth_ = std::sqrt(tan2_);
  sinth_ = std::sqrt(sin2_);
  theta_ = std::atan(tanth_);
  a.TANN(ix(f.Slot + 1)) = tanth_;
  a.TANN2(ix(f.Slot + 1)) = std::tan(2.0f * theta_);
  // Axis-size term of a layered phase: S the reciprocal length of its axis.
  LA_ = 0.0f;
  if (!Lean && ph_->Layer_Axis >= 1 && ph_->Layer_Axis <= 3) {
    const std::size_t ax = static_cast<std::size_t>(ph_->Layer_Axis - 1);
    const std::size_t o1 = (ax + 1) % 3, o2 = (ax + 2) % 3;
    if (tavelox::nint(h[o1]) != 0 || tavelox::nint(h[o2]) != 0) {
      const float rl = codes::Phase_Areas(f.P).Cell.Recip_Lengths[ax];
      LA_ = lambda_ * kDeg2 * (h[ax] * rl * rl / std::sqrt(M)) / costh_;
    }
  }
  return true;
}

// Microstructure: strain, size and the hkl-dependent shift.
bool CW_Model::broadening(Reflection_Frame& f) {
  const std::array<float, 3>& h = f.H;
  const int p = f.P, n = f.N, k = f.K;
  const bool want = f.Want;
  Vm_[0][0] = f.A, Vm_[1][1] = f.B, Vm_[2][2] = f.C, Vm_[1][2] = f.D, Vm_[0][2] = f.E, Vm_[0][1] = f.F;
  if (!Lean) {
    profiles::STRAIN(n, k, h[0], h[1], h[2], p, dst2_, f.Q, Vm_, want ? &dstr_ : nullptr);
    if (stopped()) return false;
    profiles::Size_Broadening_Refl(n, k, w_, h[0], h[1], h[2], p, hz_, f.Q, Vm_, want ? &dsz_ : nullptr);
  }
  xi_ = f.value(job::phase_slot::kLorentzStrain);
  X_ = f.value(job::phase_slot::kX), Y_ = f.value(job::phase_slot::kY);
  Up_ = U_ + dst2_;
  if (fn_ == 7) {
    hss_ = std::sqrt(std::fabs(dst2_));
    f.Arrays.HSS(ix(f.Slot + 1)) = hss_;
    Xp_ = X_ + xi_ * hss_;
    Yp_ = Y_ + S_[4] + hz_;
    Up_ = U_ + S_[3] + (1.0f - xi_) * (1.0f - xi_) * dst2_;
  }
  if (!Lean)
    profiles::Hkl_Shift_Refl(n, k, w_, h[0], h[1], h[2], p, tanth_, dshift_, f.Q, Vm_, want ? &dsh_ : nullptr);
  return true;
}

// 2theta_k, d and the factors that depend on the angle.
void CW_Model::position(Reflection_Frame& f) {
  const int k = f.K, n = f.N;
  tt_ = S_[2] + dshift_ + kDeg2 * theta_;
  REFS(k, 2, n) = tt_;
  REFS(k, 4, n) = std::sqrt(1.0f / f.Q);
  // The Lorentz-polarisation and absorption factor at this cycle's angle.
  reflections::Re_Angle_Factor(k, n, f.P, REFS(k, 4, n), sinth_, costh_, dshift_ + kDeg2 * theta_, w_);
  // So are the instrumental widths of a resolution file.
  if (!Lean && pc_->Res != 0)
    profiles::Resolution_Widths_Refl(n, w_, k, dshift_ + kDeg2 * theta_, tan2_, tanth_, costh_);
}

// H_G, H_L (function 7), the right half (function 11) and H.
void CW_Model::widths(Reflection_Frame& f, bool& negative_gauss, bool& negative_lorentz) {
  job::Dynamic_Arrays& a = f.Arrays;
  Slot_Terms& sl = f.Terms;
  const int p = f.P, n = f.N;
  const std::size_t r = f.Row;
  // Function 11's switch between the two extra width terms.
  disp_ = pc_->Shift_Form_Flag;
  const float sin2t = std::sin(2.0f * theta_);
  const float cdisp = disp_ ? std::cos(2.0f * theta_) : costh_;
  const float p11 = tt_ + job::Global_Slot(n, job::global_slot::kSyCos).Value * cdisp +
                    job::Global_Slot(n, job::global_slot::kSySin).Value * sin2t;
  shp1_ = f.value(job::phase_slot::kExtraShape1), shp2_ = f.value(job::phase_slot::kExtraShape2);
  left_extra_ = fn_ == 11 && p11 <= 90.0f && tan2_ > 0.0f;
  right_extra_ = fn_ == 11 && p11 > 90.0f && tan2_ > 0.0f;

  float hg2 = W_ + (Lean ? 0.0f : a.GGI(r)) + S_[0] + Gs_ / cos2_ + LA_ * LA_ + (V_ + Up_ * tanth_) * tanth_;
  if (left_extra_) hg2 += shp1_ / tan2_;
  HG_ = 1.0e-10f;
  if (hg2 >= 0.0f) {
    HG_ = std::sqrt(hg2);
  } else {
    negative_gauss = true;
    sl.Gauss_Forced = true;
    width_warning(" => Square of FWHM(G) < 0 at 2theta: ", tt_, p, " -> Fixing to HG=1.0e-10");
  }
  a.HALFG(r) = HG_;
  H_ = HG_;
  if (fn_ == 7) {
    HL_ = S_[1] + a.CCI(r) + Xp_ * tanth_ + Yp_ / costh_;
    if (HL_ < 0.0f) {
      HL_ = 1.0e-10f;
      negative_lorentz = true;
      sl.Lorentz_Forced = true;
      width_warning(" => Lorentzian FWHM < 0 at 2theta: ", tt_, p, " -> Fixing to HL=1.0e-10");
    }
    a.HALFL(r) = HL_;
    profiles::TCH_FWHM_Eta(HG_, HL_, H_, gam_);
    a.GAM(r) = gam_;
  }
  UR_ = f.value(job::phase_slot::kURight), VR_ = f.value(job::phase_slot::kVRight),
  WR_ = f.value(job::phase_slot::kWRight);
  if (fn_ == 11) {
    float hr2 = Gs_ / cos2_ + tanth_ * ((dst2_ + UR_) * tanth_ + VR_) + WR_;
    if (right_extra_) hr2 += shp2_ / tan2_;
    HR_ = hr2 >= 0.0f ? std::sqrt(hr2) : 1.0e-10f;
    sl.Right_Forced = !(hr2 >= 0.0f);
    a.HALFL(r) = HR_;
  }
  REFS(f.K, 1, n) = H_;
}

// Step 4: the fast route's own routine for crystal phases.
bool CW_Model::Structure_Factor(Reflection_Frame& f) const {
  if (Lean && ph_->Jbt == 0) {
    if (Take_Structure_Factor_Ahead(f.N, f.K, f.I)) return true;
    Nuclear_SF_Crystal_Opt(f.N, f.K, f.P, ph_->Nsym, ph_->Nat, Atom_Offset_Of(f.P), ph_->Cen, f.H, f.Q / 4.0f, f.I);
    return true;
  }
  return Peak_Model_Base::Structure_Factor(f);
}

void CW_Model::Preferred_Orientation(Reflection_Frame& f) const {
  reflections::Pref_Orientation_CW(f.N, w_, f.K, f.P, f.Q, f.Q / 4.0f, f.H, Vm_, sin2_, f.I, f.Want);
}

// Step 5: the terms of the point stage.
void CW_Model::Fill_Slot(Reflection_Frame& f) {
  Slot_Terms& sl = f.Terms;
  const int p = f.P, n = f.N, k = f.K;
  const float scale = f.value(job::phase_slot::kScale);
  phase_zero_ = !Lean && !Variant.Tch && job::Phase_Pattern(p, n).Ph_Shift != 0;
  const float zero = job::Global_Slot(n, job::global_slot::kZero).Value +
                     (phase_zero_ ? f.value(job::phase_slot::kPhaseZero) : 0.0f);
  sc_ = job::Global_Slot(n, job::global_slot::kSyCos).Value +
        (phase_zero_ ? f.value(job::phase_slot::kPhaseSyCos) : 0.0f);
  ss_ = job::Global_Slot(n, job::global_slot::kSySin).Value +
        (phase_zero_ ? f.value(job::phase_slot::kPhaseSySin) : 0.0f);
  ttr_ = tt_ * kRad;
  cpos_ = disp_ ? std::cos(ttr_) : std::cos(0.5f * ttr_);
  dcpos_ = disp_ ? -std::sin(ttr_) * kRad : -0.5f * std::sin(0.5f * ttr_) * kRad;
  spos_ = std::sin(ttr_);
  sl.Active = true;
  sl.Phase = p;
  sl.Function = fn_;
  sl.Position = tt_ + zero + sc_ * cpos_ + ss_ * spos_;
  sl.Fwhm = H_;
  sl.Fwhm_Right = HR_;
  sl.Gauss = HG_;
  sl.Lorentz = HL_;
  sl.Scale = scale;
  sl.Amplitude = REFS(k, 3, n) * f.I;
  sl.Refs3 = REFS(k, 3, n);
  sl.Lor_Str = xi_;
  sl.Asymmetry_On = pc_->AsyLim >= tt_;
  A1_ = f.value(job::phase_slot::kAsym1), A2_ = f.value(job::phase_slot::kAsym2),
  A3_ = f.value(job::phase_slot::kAsym3), A4_ = f.value(job::phase_slot::kAsym4);
  t2s_ = f.Arrays.TANN2(ix(f.Slot + 1));
  if (sl.Asymmetry_On) {
    sl.Asym_A = A1_ / tanth_ + (t2s_ != 0.0f ? A3_ / t2s_ : 0.0f);
    sl.Asym_B = A2_ / tanth_ + (t2s_ != 0.0f ? A4_ / t2s_ : 0.0f);
  }
  shape(f);
}

// The shape terms of the function (eta, the side peaks, axial divergence,
// the Pearson VII constants).
void CW_Model::shape(Reflection_Frame& f) {
  Slot_Terms& sl = f.Terms;
  const int p = f.P, n = f.N;
  const float eta_pv = f.value(job::phase_slot::kShape1);
  switch (fn_) {
    case 5: case 11: case 12: sl.Eta = eta_pv + X_ * tt_ + xi_ * H_; break;
    case 6: sl.Eta = eta_pv + 100.0f * X_ / tt_ + 10000.0f * Y_ / (tt_ * tt_); break;
    case 7: sl.Eta = gam_; break;
    case 4: sl.Eta = eta_pv; break;
    default: break;
  }
  if (fn_ == 11) sl.Eta_Right = f.value(job::phase_slot::kEtaRight0) + f.value(job::phase_slot::kXRight) * tt_;
  if (fn_ == 4) {
    sl.Side_Offset = kOffsetScale * tanth_ * shp1_;
    sl.Side_Plus = X_;
    sl.Side_Minus = Y_ + shp2_ * tanth_;
  }
  if (fn_ == 7 || fn_ == 12) {
    sl.S_L = f.Arrays.SL_I(f.Row) + shp1_;
    sl.D_L = f.Arrays.DL_I(f.Row) + shp2_;
    // The TCH route: a D_L sum below 1e-5 is the sum form of this reflection.
    if (Variant.Tch && sl.D_L < 1.0e-5f) {
      sl.D_L = 0.0f;
      sl.Sum_Form = true;
    }
  }
  if (fn_ == 6) {
    if (sl.Eta < 0.6f) {
      sl.Active = false;
      job::Current_Profile().Phase = p;
      job::Shape_Tables(p, n).Shape_Parameter = sl.Eta;
      profiles::Pearson_VII_Norm(n);  // writes the listing line and stops the run
      f.Want = false;                 // and the reflection has no entries
      return;
    }
    job::Current_Profile().Phase = p;
    job::Shape_Tables(p, n).Shape_Parameter = sl.Eta;
    profiles::Pearson_VII_Norm(n);
    sl.Pearson = job::Shape_Tables(p, n).Pearson_VII_Constants;
  }
}

// The dependence of the profile quantities on theta (radians, 2theta_k
// held) and on 2theta_k (degrees, theta held).
void CW_Model::derivatives_by_angle(const Reflection_Frame& f, std::array<float, kKindCount>& gth,
                                    std::array<float, kKindCount>& g2t) const {
  g2t[kPosition] = 1.0f + sc_ * dcpos_ + ss_ * std::cos(ttr_) * kRad;
  const float sec2 = 1.0f / cos2_;
  const float dinv_tan2 = -2.0f * costh_ / (sinth_ * sinth_ * sinth_);  // d(1/tan^2)/dtheta
  gth[kGauss2] = Gs_ * 2.0f * sinth_ / (cos2_ * costh_) + (V_ + 2.0f * Up_ * tanth_) * sec2 +
                 (left_extra_ ? shp1_ * dinv_tan2 : 0.0f);
  if (fn_ == 11)
    gth[kRight2] = Gs_ * 2.0f * sinth_ / (cos2_ * costh_) + (VR_ + 2.0f * (dst2_ + UR_) * tanth_) * sec2 +
                   (right_extra_ ? shp2_ * dinv_tan2 : 0.0f);
  if (fn_ == 7) gth[kLorentz] = Xp_ * sec2 + Yp_ * sinth_ * sec2;
  if (f.Terms.Asymmetry_On) {
    const float s2t = std::sin(2.0f * theta_);
    gth[kAsymA] = -A1_ / sin2_ - (t2s_ != 0.0f ? 2.0f * A3_ / (s2t * s2t) : 0.0f);
    gth[kAsymB] = -A2_ / sin2_ - (t2s_ != 0.0f ? 2.0f * A4_ / (s2t * s2t) : 0.0f);
  }
  if (fn_ == 4) {
    gth[kOffset] = kOffsetScale * shp1_ * sec2;
    gth[kWeightMinus] = shp2_ * sec2;
  }
  if (fn_ == 5 || fn_ == 11 || fn_ == 12) g2t[kEta] = X_;
  if (fn_ == 6) g2t[kEta] = -100.0f * X_ / (tt_ * tt_) - 20000.0f * Y_ / (tt_ * tt_ * tt_);
  if (fn_ == 11) g2t[kEtaRight] = f.value(job::phase_slot::kXRight);
}

// Step 6: the entries of the items that move theta (cell, propagation
// vector, wavelength) or 2theta_k (shifts), then widths, shape and
// position.
void CW_Model::Entries(Reflection_Frame& f) const {
  const Entry_Writer& out = f.Out;
  const float I = f.I;
  const std::array<float, 3>& h = f.H;
  const int p = f.P, n = f.N;
  std::array<float, kKindCount> gth{}, g2t{};
  derivatives_by_angle(f, gth, g2t);
  // An item that moves theta by dtheta (radians) per unit.
  auto theta_item = [&](const job::Parameter_Slot& s, float dtheta) {
    if (s.Number < 1) return;
    for (int kd = 0; kd < kKindCount; ++kd) {
      const float g = gth[static_cast<std::size_t>(kd)] + kDeg2 * g2t[static_cast<std::size_t>(kd)];
      if (g != 0.0f) out.add(s, static_cast<Derivative_Kind>(kd), I * g * dtheta);
    }
  };
  // An item that moves 2theta_k by d (degrees) per unit.
  auto tt_item = [&](const job::Parameter_Slot& s, float d) {
    if (s.Number < 1) return;
    for (int kd = 0; kd < kKindCount; ++kd) {
      const float g = g2t[static_cast<std::size_t>(kd)];
      if (g != 0.0f) out.add(s, static_cast<Derivative_Kind>(kd), I * g * d);
    }
  };
  // Cell and propagation vector: dtheta/dM = lambda^2/(8 sin cos).
  const float dth_dm = lambda_ * lambda_ / (8.0f * sinth_ * costh_);
  const std::array<float, 6> dm_cell = {h[0] * h[0], h[1] * h[1], h[2] * h[2], h[1] * h[2], h[0] * h[2], h[0] * h[1]};
  for (int c = 0; c < 6; ++c)
    theta_item(f.item(job::phase_slot::kCellA + c), dth_dm * dm_cell[static_cast<std::size_t>(c)]);
  if (f.With_Vector) {
    const float A = f.A, B = f.B, C = f.C, D = f.D, E = f.E, F = f.F;
    const std::array<float, 3> dm_h = {2.0f * A * h[0] + F * h[1] + E * h[2], 2.0f * B * h[1] + D * h[2] + F * h[0],
                                       2.0f * C * h[2] + D * h[1] + E * h[0]};
    for (std::size_t c = 0; c < 3; ++c) theta_item(codes::Vector(p, f.Vector).K[c], dth_dm * dm_h[c]);
  }
  // Both wavelengths move with Lambda (item 9): dtheta/dlambda1 = tan(theta)/lambda1.
  if (pc_->Lambda1 != 0.0f) theta_item(job::Global_Slot(n, job::global_slot::kLambda), tanth_ / pc_->Lambda1);
  // Shifts of the reflection's position.
  if (!Lean && job::Microstructure(p).ModS != 0) {
    const int mods = job::Microstructure(p).ModS;
    if (mods == 1 || mods == -1 || mods == 2) {
      for (int i = 0; i < 3; ++i) tt_item(f.item(job::phase_slot::kShift1 + i), dsh_[static_cast<std::size_t>(i)]);
    } else {
      for (int i = 0; i < 21; ++i)
        tt_item(f.item(job::phase_slot::kShiftModel1 + i), dsh_[static_cast<std::size_t>(i)]);
    }
  }
  width_and_shape_entries(f);
  // Special reflection: S0 in HG^2, S1 in HL, S2 in 2theta_k, S3 in U', S4 in Y'.
  if (special_ && icod_ >= 1 && icod_ + 4 <= job::kPhaseSlots) {
    out.add(f.item(icod_), kGauss2, I);
    tt_item(f.item(icod_ + 2), 1.0f);
    if (fn_ == 7) {
      out.add(f.item(icod_ + 1), kLorentz, I);
      out.add(f.item(icod_ + 3), kGauss2, I * tan2_);
      out.add(f.item(icod_ + 4), kLorentz, I / costh_);
    }
  }
  position_entries(f);
}

// The entries of the width and shape items.
void CW_Model::width_and_shape_entries(const Reflection_Frame& f) const {
  const Entry_Writer& out = f.Out;
  const float I = f.I;
  const int p = f.P;
  auto item = [&](int s) -> const job::Parameter_Slot& { return f.item(s); };
  out.add(item(iu_), kGauss2, I * tan2_);
  out.add(item(iu_ + 1), kGauss2, I * tanth_);
  out.add(item(iu_ + 2), kGauss2, I);
  out.add(item(job::phase_slot::kGaussSize), kGauss2, I / cos2_);
  if (fn_ == 11) {
    out.add(item(job::phase_slot::kURight), kRight2, I * tan2_);
    out.add(item(job::phase_slot::kVRight), kRight2, I * tanth_);
    out.add(item(job::phase_slot::kWRight), kRight2, I);
    out.add(item(job::phase_slot::kGaussSize), kRight2, I / cos2_);
  }
  for (int m = 0; m < 15; ++m) {
    const float dd = dstr_[static_cast<std::size_t>(m)];
    if (dd == 0.0f) continue;
    if (fn_ == 7) {
      out.add(item(job::phase_slot::kStrain1 + m), kGauss2, I * (1.0f - xi_) * (1.0f - xi_) * tan2_ * dd);
      if (hss_ > 0.0f)
        out.add(item(job::phase_slot::kStrain1 + m), kLorentz,
                I * xi_ * tanth_ * (dst2_ < 0.0f ? -dd : dd) / (2.0f * hss_));
    } else {
      out.add(item(job::phase_slot::kStrain1 + m), kGauss2, I * tan2_ * dd);
      if (fn_ == 11) out.add(item(job::phase_slot::kStrain1 + m), kRight2, I * tan2_ * dd);
    }
  }
  // Lorentzian width and shape.
  switch (fn_) {
    case 7:
      out.add(item(job::phase_slot::kX), kLorentz, I * tanth_);
      out.add(item(job::phase_slot::kY), kLorentz, I / costh_);
      out.add(item(job::phase_slot::kLorentzStrain), kLorentz, I * tanth_ * hss_);
      out.add(item(job::phase_slot::kLorentzStrain), kGauss2, -I * 2.0f * (1.0f - xi_) * dst2_ * tan2_);
      if (job::Microstructure(p).Size_Model != 0 || ph_->Str == 2 || ph_->Str == 3 ||
          job::Microstructure(p).Str == 2 || job::Microstructure(p).Str == 3)
        for (int m = 0; m < 9; ++m)
          out.add(item(job::phase_slot::kSize1 + m), kLorentz, I * dsz_[static_cast<std::size_t>(m)] / costh_);
      break;
    case 4:
      out.add(item(job::phase_slot::kX), kWeightPlus, I);
      out.add(item(job::phase_slot::kY), kWeightMinus, I);
      out.add(item(job::phase_slot::kShape1), kEta, I);
      out.add(item(job::phase_slot::kExtraShape1), kOffset, I * kOffsetScale * tanth_);
      out.add(item(job::phase_slot::kExtraShape2), kWeightMinus, I * tanth_);
      break;
    case 5: case 12:
      out.add(item(job::phase_slot::kX), kEta, I * tt_);
      out.add(item(job::phase_slot::kShape1), kEta, I);
      out.add(item(job::phase_slot::kLorentzStrain), kEta, I * H_);
      break;
    case 11:
      out.add(item(job::phase_slot::kX), kEta, I * tt_);
      out.add(item(job::phase_slot::kShape1), kEta, I);
      out.add(item(job::phase_slot::kLorentzStrain), kEta, I * H_);
      out.add(item(job::phase_slot::kEtaRight0), kEtaRight, I);
      out.add(item(job::phase_slot::kXRight), kEtaRight, I * tt_);
      if (left_extra_) out.add(item(job::phase_slot::kExtraShape1), kGauss2, I / tan2_);
      if (right_extra_) out.add(item(job::phase_slot::kExtraShape2), kRight2, I / tan2_);
      break;
    case 6:
      out.add(item(job::phase_slot::kX), kEta, 100.0f * I / tt_);
      out.add(item(job::phase_slot::kY), kEta, 10000.0f * I / (tt_ * tt_));
      out.add(item(job::phase_slot::kShape1), kEta, I);
      break;
    default:
      break;
  }
  if ((fn_ == 7 || fn_ == 12) && f.Terms.Asymmetry_On) {
    out.add(item(job::phase_slot::kExtraShape1), kSL, I);
    out.add(item(job::phase_slot::kExtraShape2), kDL, I);
  }
}

// The entries of the zero, displacement and asymmetry items.
void CW_Model::position_entries(const Reflection_Frame& f) const {
  const Entry_Writer& out = f.Out;
  const float I = f.I;
  const int n = f.N;
  out.add(job::Global_Slot(n, job::global_slot::kZero), kPosition, I);
  out.add(job::Global_Slot(n, job::global_slot::kSyCos), kPosition, I * cpos_);
  out.add(job::Global_Slot(n, job::global_slot::kSySin), kPosition, I * spos_);
  if (phase_zero_) {
    out.add(f.item(job::phase_slot::kPhaseZero), kPosition, I);
    out.add(f.item(job::phase_slot::kPhaseSyCos), kPosition, I * cpos_);
    out.add(f.item(job::phase_slot::kPhaseSySin), kPosition, I * spos_);
  }
  // Asymmetry coefficients: c_a = Asym1/tan(theta) + Asym3/tan(2theta), c_b likewise.
  if (f.Terms.Asymmetry_On) {
    out.add(f.item(job::phase_slot::kAsym1), kAsymA, I / tanth_);
    out.add(f.item(job::phase_slot::kAsym2), kAsymB, I / tanth_);
    if (t2s_ != 0.0f) {
      out.add(f.item(job::phase_slot::kAsym3), kAsymA, I / t2s_);
      out.add(f.item(job::phase_slot::kAsym4), kAsymB, I / t2s_);
    }
  }
}

}  // namespace

bool Profile_Function_Is_Local(int fn) noexcept { return (fn >= 0 && fn <= 3) || fn == 5 || fn == 6; }

void Reflection_Terms_CW(int k, int n, bool& negative_gauss, bool& negative_lorentz) {
  Reflection_Terms_CW_Variant(k, n, negative_gauss, negative_lorentz, CW_Variant{});
}

void detail::Reflection_Terms_CW_Variant(int k, int n, bool& negative_gauss, bool& negative_lorentz,
                                         const CW_Variant& variant) {
  CW_Model model(variant);
  Run_Reflection_Stage(k, n, negative_gauss, negative_lorentz, model);
  Module_State& st = State();
  const int slot = Slot_Of(k);
  st.Lanes.Set(slot, st.Slots[static_cast<std::size_t>(slot)]);
}

// ---------------------------------------------------------------------------
// The point stage.
// ---------------------------------------------------------------------------
namespace {

// The asymmetry factor e = 1 - (c_a F_a + c_b F_b) at z = delta/H (1 with the
// switch off), F_a = 2z g, F_b = F_a (4z^2 - 3) with g = exp(-z^2), which
// the derivatives take again.
struct Asymmetry_Terms {
  float E = 1.0f, Fa = 0.0f, Fb = 0.0f, Z = 0.0f, G = 0.0f;
  bool Clipped = false;
};

inline Asymmetry_Terms asymmetry_terms(float ca, float cb, float delta, float H) noexcept {
  Asymmetry_Terms a;
  a.Z = delta / H;
  a.G = std::exp(-a.Z * a.Z);
  a.Fa = 2.0f * a.Z * a.G;
  a.Fb = a.Fa * (4.0f * a.Z * a.Z - 3.0f);
  a.E = 1.0f - (ca * a.Fa + cb * a.Fb);
  if (a.E <= 0.0f) {
    a.E = 1.0e-4f;
    a.Clipped = true;
  }
  return a;
}

// d ln e/dP, d ln e/dH_k and phi of c_a, c_b (an unclipped factor).
inline void asymmetry_phi(const Asymmetry_Terms& a, float ca, float cb, float H, float& le_p, float& le_h,
                          std::array<float, kKindCount>& phi) noexcept {
  const float z = a.Z;
  const float dfa = 2.0f * a.G * (1.0f - 2.0f * z * z);
  const float dfb = dfa * (4.0f * z * z - 3.0f) + 8.0f * z * a.Fa;
  const float le_z = -(ca * dfa + cb * dfb) / a.E;
  le_p = -le_z / H;
  le_h = -le_z * z / H;
  phi[kAsymA] = -a.Fa / a.E;
  phi[kAsymB] = -a.Fb / a.E;
}

// Every function through Profile_Function_Value with the peak state of cp
// and shape.
int general_peak(int n, const Slot_Terms& sl, float delta, float xx, bool right, float Hs, bool want, float& y,
                 std::array<float, kKindCount>& phi, float& peak, job::Current_Profile_Values_Type& cp,
                 job::Phase_Shape_Tables& shape, tavelox::peaks::Axial_Peak_Cache* axial) {
  const int p = sl.Phase, fn = sl.Function;
  const float P = sl.Position, H = sl.Fwhm;
  cp.Phase = p;
  cp.Asymmetry_On = sl.Asymmetry_On;
  cp.Delta = delta;
  cp.Fwhm = H;
  cp.Peak_Position = P;
  shape.Shape_Parameter = sl.Eta;
  if (fn == 11) {
    shape.Shape_Parameter_Right = sl.Eta_Right;
    cp.Fwhm_Right = sl.Fwhm_Right;
  } else if (fn == 6) {
    shape.Pearson_VII_Constants = sl.Pearson;
  } else if (fn == 4) {
    cp.Side_Offset = sl.Side_Offset;
    cp.Side_Weight_Plus = sl.Side_Plus;
    cp.Side_Weight_Minus = sl.Side_Minus;
  } else if (fn == 7 || fn == 12) {
    cp.S_L = sl.S_L;
    cp.D_L = sl.D_L;
    cp.Asymmetry_Sum_Form = sl.Sum_Form;
  }
  Asymmetry_Terms a;
  if (sl.Asymmetry_On) a = asymmetry_terms(sl.Asym_A, sl.Asym_B, delta, H);
  const float e = a.E;
  const float f = profiles::Profile_Function_Value(n, fn, xx, P, cp, &shape, axial);
  const float base = e * f * sl.Amplitude;  // the peak without the scale
  y += base * sl.Scale;
  if (!want) return 1;

  // phi[kind] = d ln(e Omega)/d(quantity).
  phi = {};
  float le_p = 0.0f, le_h = 0.0f;  // d ln e/dP, d ln e/dH_k
  if (sl.Asymmetry_On && !a.Clipped) asymmetry_phi(a, sl.Asym_A, sl.Asym_B, H, le_p, le_h, phi);
  switch (fn) {
    case 7: case 12: {
      const float m = f * e;
      if (m <= 1.0e-10f || f <= 0.0f) return 1;
      const float pp = cp.Dvalue_Dposition / f, wp = cp.Dvalue_Dfwhm / f, ep = cp.Dvalue_Deta / f;
      phi[kPosition] = pp + le_p;
      phi[kSL] = cp.Dvalue_Ds_l / f;
      phi[kDL] = cp.Dvalue_Dd_l / f;
      if (fn == 7) {
        float dh_dg = 0.0f, dh_dl = 0.0f, de_dg = 0.0f, de_dl = 0.0f;
        profiles::TCH_FWHM_Eta_Derivs(sl.Gauss, sl.Lorentz, H, dh_dg, dh_dl, de_dg, de_dl);
        const float lh = wp + le_h;
        const float dg = lh * dh_dg + ep * de_dg;
        phi[kGauss2] = sl.Gauss > 0.0f ? dg / (2.0f * sl.Gauss) : 0.0f;
        phi[kLorentz] = lh * dh_dl + ep * de_dl;
      } else {
        phi[kEta] = ep;
        phi[kGauss2] = (wp + sl.Lor_Str * ep + le_h) / (2.0f * H);
      }
      break;
    }
    case 4: {
      const float tsum = f * H;
      if (!(tsum > 1.0e-30f)) break;
      const float s = sl.Side_Offset, wpl = sl.Side_Plus, wmi = sl.Side_Minus, w0 = 1.0f - wpl - wmi;
      const float xp = (delta + s) * (delta + s) / (H * H), xm = (delta - s) * (delta - s) / (H * H);
      const float eta = sl.Eta;
      const float sl0 = profiles::PV_Shape_Norm_Slope(eta, xx), slp = profiles::PV_Shape_Norm_Slope(eta, xp),
                  slm = profiles::PV_Shape_Norm_Slope(eta, xm);
      const float dtdp = 2.0f * (wpl * slp * (delta + s) + w0 * sl0 * delta + wmi * slm * (delta - s)) / (H * H);
      const float lh = -1.0f / H + 2.0f * (wpl * slp * xp + w0 * sl0 * xx + wmi * slm * xm) / (H * tsum);
      phi[kPosition] = dtdp / tsum + le_p;
      phi[kGauss2] = (lh + le_h) / (2.0f * H);
      float mu = 0.0f;
      profiles::Mixture_Profile_Derivative(1, cp, shape, mu);
      phi[kEta] = mu / tsum;
      mu = 0.0f;
      profiles::Mixture_Profile_Derivative(2, cp, shape, mu);
      phi[kWeightPlus] = mu / tsum;
      mu = 0.0f;
      profiles::Mixture_Profile_Derivative(3, cp, shape, mu);
      phi[kWeightMinus] = mu / tsum;
      mu = 0.0f;
      profiles::Mixture_Profile_Derivative(4, cp, shape, mu);
      phi[kOffset] = mu / tsum;
      break;
    }
    case 11: {
      const float Dv = cp.Shape_Slope;
      const float HL_ = H, HR_ = sl.Fwhm_Right;
      // The halves mix by areas: the unit-height fractions and their slopes.
      const float etl = profiles::Split_Height_Fraction(sl.Eta), etr = profiles::Split_Height_Fraction(sl.Eta_Right);
      const float kl = profiles::Split_Height_Fraction_Slope(sl.Eta);
      const float kr = profiles::Split_Height_Fraction_Slope(sl.Eta_Right);
      const float n4 = 0.25f * ((1.0126586f * etl + 2.128934f) * HL_ + (1.0126586f * etr + 2.128934f) * HR_);
      const float shape11 = f * n4;
      const float lf_side = 2.0f * xx * Dv / Hs;
      float lhl = -0.25f * (1.0126586f * etl + 2.128934f) / n4;
      float lhr = -0.25f * (1.0126586f * etr + 2.128934f) / n4;
      float lel = -0.25f * 1.0126586f * HL_ / n4, ler = -0.25f * 1.0126586f * HR_ / n4;
      const float ge = std::fabs(shape11) > 1.0e-30f ? profiles::PV_Shape_Peak_Eta(xx) / shape11 : 0.0f;
      if (right) {
        lhr += lf_side;
        ler += ge;
      } else {
        lhl += lf_side;
        lel += ge;
      }
      lel *= kl;
      ler *= kr;
      phi[kPosition] = 2.0f * Dv * delta / (Hs * Hs) + le_p;
      phi[kGauss2] = (lhl + sl.Lor_Str * lel + le_h) / (2.0f * HL_);
      phi[kRight2] = HR_ > 0.0f ? lhr / (2.0f * HR_) : 0.0f;
      phi[kEta] = lel;
      phi[kEtaRight] = ler;
      break;
    }
    default: {
      const float Dv = cp.Shape_Slope;
      float lh = (2.0f * xx * Dv - 1.0f) / H;
      if (fn == 5 && f > 0.0f) {
        phi[kEta] = profiles::PV_Shape_Norm_Eta_Of(cp.Gauss_Part, cp.Lorentz_Part) / (H * f);
        lh += sl.Lor_Str * phi[kEta];
      } else if (fn == 6) {
        const job::Pearson_VII_Constants_Type& pv = sl.Pearson;
        const float u = 1.0f + xx * pv.Width;
        phi[kEta] = xx * pv.Position_Slope / u + pv.Norm_Slope - std::log(u);
      }
      phi[kPosition] = 2.0f * Dv * delta / (H * H) + le_p;
      phi[kGauss2] = (lh + le_h) / (2.0f * H);
      if (fn == 8 && f > 0.0f) phi[kPosition] += numerical_key_slope(n, xx, P, cp, shape) / f;
      break;
    }
  }
  Drop_Forced_Widths(sl, phi);
  peak = e * f * sl.Refs3;
  return 2;
}

// The general form with the peak state of the thread's work (or the job's).
// The point's sum goes through a copy of its own: the sum the loop holds
// never has its address taken, so that it stays in a register.
[[gnu::noinline]] float general_peak_of(int n, const Slot_Terms& sl, float delta, float xx, bool right, float Hs,
                                        bool want, float y, std::array<float, kKindCount>& phi, float& peak,
                                        Point_Work* work, int& result) {
  if (work != nullptr)
    result = general_peak(n, sl, delta, xx, right, Hs, want, y, phi, peak, work->Profile, work->Shape,
                          work->Axial.get());
  else
    result = general_peak(n, sl, delta, xx, right, Hs, want, y, phi, peak, job::Current_Profile(),
                          job::Shape_Tables(sl.Phase, n), nullptr);
  return y;
}

// The peak of an active slot's terms sl at x (work: the thread's own, null
// on the job's thread), as CW_Peak_At gives it.
[[gnu::always_inline]] inline int peak_at(int n, const Slot_Terms& sl, float x, bool want, float wdt2,
                                          Point_Work* work, float& y, std::array<float, kKindCount>& phi,
                                          float& peak) {
  const int fn = sl.Function;
  const float H = sl.Fwhm;
  const float delta = x - sl.Position;
  const bool right = fn == 11 && delta > 0.0f;
  const float Hs = right ? sl.Fwhm_Right : H;
  if (!(Hs > 0.0f) || !(H > 0.0f)) return 0;  // a zero width (HG^2 = 0 exactly) has no profile
  const float xx = delta * delta / (Hs * Hs);
  if (!(xx <= wdt2)) return 0;
  int result = 0;
  y = general_peak_of(n, sl, delta, xx, right, Hs, want, y, phi, peak, work, result);
  return result;
}

// The general route's point model: the peak of CW_Peak_At with the slot
// terms and the thread's work the frame holds, in line in the point loop.
struct CW_General_Peak {
  explicit CW_General_Peak(const Point_Frame& f) : N(f.N), X(f.X), Want(f.Want), Wdt2(f.Wdt2), Work(f.Work) {}
  Peak_Result operator()(int, int, const Slot_Terms& sl, float& y, std::array<float, kKindCount>& phi,
                         float& value) const {
    return static_cast<Peak_Result>(peak_at(N, sl, X, Want, Wdt2, Work, y, phi, value));
  }
  int N;
  float X;
  bool Want;
  float Wdt2;
  Point_Work* Work;
};

}  // namespace

int detail::CW_Peak_At(int n, int slot, float x, bool want, float wdt2, float& y,
                       std::array<float, kKindCount>& phi, float& peak) {
  Point_Work* const work = Current_Point_Work();
  const Slot_Terms& sl = State().Slots[static_cast<std::size_t>(slot)];
  if (!sl.Active) return 0;
  return peak_at(n, sl, x, want, wdt2, work, y, phi, peak);
}

namespace {

// The peaks of the frame's point in the order of its reflections, the
// pseudo-Voigt peaks of each run of kPeakLanes slots in vectors
// (Pseudo_Voigt_Lanes), each other peak on its own: the point's sum of their
// values. With derivatives (want), each peak that gives them writes its
// terms at sink.at() and then sink.taken(k, row) is told its reflection and
// slot row.
template <class Sink>
[[gnu::always_inline]] inline float point_peaks_in_lanes(const Point_Frame& f, bool want, Sink& sink) {
  const CW_General_Peak peak(f);
  const int first = f.First, last = f.Last;
  const Module_State& st = f.St;
  const Slot_Terms* slots = st.Slots.data();
  float y = 0.0f;
  if (first <= 0) return y;
  std::array<float, kKindCount> phi{};
  Peak_Lane_Values v;
  const int overlap = job::Job().Sizes.MaxOVERL;
  const int run = std::min(kPeakLanes, std::min(overlap, st.Lanes.Slots));
  const float* const row0 = Slot_Row(0);
  const auto stride = static_cast<std::size_t>(st.Store_Stride);
  for (int k0 = first, slot0 = Slot_Of(first); k0 <= last;) {
    const int count = std::min(run, last - k0 + 1);
    Pseudo_Voigt_Lanes(st.Lanes, slot0, count, f.X, f.Wdt2, want, v);
    int slot = slot0;
    for (int j = 0; j < count; ++j, slot = slot + 1 == overlap ? 0 : slot + 1) {
      if ((v.Lanes >> j & 1u) != 0) {
        if ((v.Reach >> j & 1u) == 0) continue;
        y += v.Add[j];
        if (!want) continue;
        Lane_Terms(v, j, sink.at(k0 + j));
      } else {
        const Slot_Terms& sl = slots[static_cast<std::size_t>(slot)];
        if (!sl.Active) continue;
        float value = 0.0f;
        if (peak(k0 + j, slot, sl, y, phi, value) != Peak_Result::Derivatives) continue;
        Slot_Terms_Of(value, sl.Scale, phi, sink.at(k0 + j));
      }
      sink.taken(k0 + j, row0 + static_cast<std::size_t>(slot) * stride);
    }
    k0 += count;
    slot0 = slot;
  }
  return y;
}

// The general route's point stage where points run over the cores (a
// thread's own work): Run_Point_Stage<CW_General_Peak> with the peaks
// through point_peaks_in_lanes, their column sums in batches.
void point_stage_in_lanes(int i, int n, float x) {
  Point_Frame f(n, x);
  struct Batches {
    const Column_Table& table;
    float* sums;
    Slot_Batch batch;
    float* at(int) noexcept { return batch.Terms[batch.Count]; }
    void taken(int, const float* row) noexcept {
      batch.Rows[batch.Count++] = row;
      if (batch.Count == kSlotBatch) Flush_Slot_Batch(table, batch, sums);
    }
  } sink{f.Table, f.Sums, {}};
  sink.batch.Count = 0;
  const float y = point_peaks_in_lanes(f, f.Want, sink);
  if (sink.batch.Count > 0) Flush_Slot_Batch(f.Table, sink.batch, f.Sums);
  f.Close(i, y);
}

// The peaks of the frame's point b of a block, each one's terms held as
// point b's terms of its reflection's row in the block's table (from
// reflection k_lo), the row marked as taken by b; the point's sum of its
// peaks' values.
float block_point_peaks(const Point_Frame& f, int b, int k_lo, Point_Block_Table& tab) {
  struct Table_Rows {
    Point_Block_Table& tab;
    int k_lo;
    std::size_t b;
    std::uint8_t bit;
    float* at(int k) noexcept {
      return tab.Terms.data() + (static_cast<std::size_t>(k - k_lo) * kBlockPoints + b) * kKindCount;
    }
    void taken(int k, const float* row) noexcept {
      const auto r = static_cast<std::size_t>(k - k_lo);
      tab.Rows[r] = row;
      tab.Taken[r] |= bit;
    }
  } sink{tab, k_lo, static_cast<std::size_t>(b), static_cast<std::uint8_t>(1u << b)};
  return point_peaks_in_lanes(f, true, sink);
}

}  // namespace

bool detail::CW_Point_Blocks(int n) {
  const Module_State& st = State();
  if (!st.Point_Blocks || Current_Point_Work() == nullptr || st.Lanes.Slots < 1 || job::Job().Sizes.MaxOVERL < 1)
    return false;
  if (Block_Kernel_Width(Block_Kernel::Best) != 2) return false;
  const Column_Table& t = Pattern_Columns(n);
  return std::abs(job::Pattern(n).Job) < 2 && t.NP >= 1 && t.Columns > 0;
}

void detail::Profile_Sum_CW_Block(const Window_Point* points, int count, int n, Point_Block_Out& out) {
  Point_Work* const w = Current_Point_Work();
  Point_Block_Table& tab = w->Block;
  count = std::clamp(count, 0, kBlockPoints);
  int k_lo = 0, k_hi = -1;
  for (int b = 0; b < count; ++b) {
    if (points[b].First <= 0) continue;
    k_lo = k_hi < k_lo ? points[b].First : std::min(k_lo, points[b].First);
    k_hi = std::max(k_hi, points[b].Last);
  }
  const auto span = static_cast<std::size_t>(std::max(k_hi - k_lo + 1, 0));
  if (tab.Rows.size() < span) {
    tab.Rows.resize(span);
    tab.Taken.resize(span);
    tab.Terms.resize(span * kBlockPoints * kKindCount);
  }
  std::fill(tab.Taken.begin(), tab.Taken.begin() + static_cast<std::ptrdiff_t>(span), std::uint8_t{0});
  // Each point's column sums of its own (those of the points a short block
  // lacks take zero terms only, and are not read).
  const auto columns = static_cast<std::size_t>(std::max(Pattern_Columns(n).Columns, 0));
  if (tab.Sums.size() < kBlockPoints * columns) tab.Sums.assign(kBlockPoints * columns, 0.0f);
  float* sums[kBlockPoints];
  for (int b = 0; b < kBlockPoints; ++b) sums[b] = tab.Sums.data() + static_cast<std::size_t>(b) * columns;
  std::optional<Point_Frame> frames[kBlockPoints];
  float y[kBlockPoints] = {};
  for (int b = 0; b < count; ++b) {
    w->First = points[b].First;
    w->Last = points[b].Last;
    y[b] = block_point_peaks(frames[b].emplace(n, points[b].X, sums[b]), b, k_lo, tab);
  }
  // The rows some point takes, in order, each with zeros for the points
  // that do not (in place: a row moves down only).
  int m = 0;
  for (std::size_t r = 0; r < span; ++r) {
    const unsigned taken = tab.Taken[r];
    if (taken == 0) continue;
    const auto to = static_cast<std::size_t>(m++);
    tab.Rows[to] = tab.Rows[r];
    for (int b = 0; b < kBlockPoints; ++b) {
      float* const dst = tab.Terms.data() + (to * kBlockPoints + static_cast<std::size_t>(b)) * kKindCount;
      if ((taken >> b & 1u) == 0)
        std::fill(dst, dst + kKindCount, 0.0f);
      else if (to != r)
        std::copy_n(tab.Terms.data() + (r * kBlockPoints + static_cast<std::size_t>(b)) * kKindCount, kKindCount, dst);
    }
  }
  if (count > 0) Block_Point_Sums(frames[0]->Table, tab.Rows.data(), tab.Terms.data(), m, sums);
  for (int b = 0; b < count; ++b) {
    w->Row_Out = out.Rows + static_cast<std::size_t>(b) * out.Row_Length;
    w->Recorded = false;
    frames[b]->Close(points[b].I, y[b]);
    out.Recorded[b] = w->Recorded ? 1 : 0;
    out.Weight[b] = w->Weight;
    out.Residual[b] = w->Residual;
  }
}

void Profile_Sum_CW(int i, int n, float x) {
  // The job's thread keeps the peak state the profile functions leave.
  if (Current_Point_Work() != nullptr && State().Lanes.Slots >= 1 && job::Job().Sizes.MaxOVERL >= 1)
    point_stage_in_lanes(i, n, x);
  else
    Run_Point_Stage<CW_General_Peak>(i, n, x);
}

}  // namespace refine::pattern
