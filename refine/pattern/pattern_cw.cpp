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
#include <string>

#include "foundations/core_intrinsics.h"
#include "foundations/maths_matrix.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_front_end.h"
#include "refine/pattern/pattern.h"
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
// the slope of the value by the key at fixed delta/H.
float numerical_key_slope(int n, float xx, float key) {
  const job::Numerical_Profile_Tables_Type& tab = job::Job().Profiles.Numerical_Profile_Tables;
  const int nt = std::min(tab.N_T, job::kMaxNumericalTables);
  if (nt < 2 || !(key > tab.T[0]) || !(key < tab.T[static_cast<std::size_t>(nt - 1)])) return 0.0f;
  const int kk = tavelox::maths::Bisect_Table_N(std::span<const float>(tab.T.data(), static_cast<std::size_t>(nt)), nt, key);
  if (kk < 1 || kk >= nt) return 0.0f;
  const float t0 = tab.T[static_cast<std::size_t>(kk - 1)], t1 = tab.T[static_cast<std::size_t>(kk)];
  if (!(t1 > t0)) return 0.0f;
  const float v0 = profiles::Profile_Function_Value(n, 8, xx, t0);
  const float v1 = profiles::Profile_Function_Value(n, 8, xx, t1);
  return (v1 - v0) / (t1 - t0);
}

}  // namespace

void Reflection_Terms_CW(int k, int n, bool& negative_gauss, bool& negative_lorentz) {
  Reflection_Terms_CW_Variant(k, n, negative_gauss, negative_lorentz, CW_Variant{});
}

void detail::Reflection_Terms_CW_Variant(int k, int n, bool& negative_gauss, bool& negative_lorentz,
                                         const CW_Variant& variant) {
  const bool lean = variant.Fast;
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
  const job::Phase_Control& ph = job::Phase(p);
  const int fn = job::Phase_Pattern(p, n).Npr;
  const int w = dec.Wave == 2 ? 2 : 1;
  const bool want = np > 0;
  const Entry_Writer out{t, row};
  auto item = [&](int s) -> const job::Parameter_Slot& { return job::Phase_Slot(p, n, s); };

  // Widths of the wavelength, the special items.
  const bool lam2 = w == 2 && pc.Lambda2_UVW_Given == 1;
  const int iu = lam2 ? job::phase_slot::kULambda2 : job::phase_slot::kU;
  const float U = job::Phase_Slot(p, n, iu).Value, V = job::Phase_Slot(p, n, iu + 1).Value,
              W = job::Phase_Slot(p, n, iu + 2).Value;
  const float Gs = job::Phase_Slot(p, n, job::phase_slot::kGaussSize).Value;
  const bool special = !lean && (a.SPEC_REF(r) & 1) != 0;
  const int icod = special ? a.ICOD(r) : 0;
  std::array<float, 5> S{};
  if (special && icod >= 1 && icod + 4 <= job::kPhaseSlots)
    for (int i = 0; i < 5; ++i) S[static_cast<std::size_t>(i)] = job::Phase_Slot(p, n, icod + i).Value;

  // Indices with the propagation vector, metric, 1/d^2.
  std::array<float, 3> h = {static_cast<float>(dec.H[0]), static_cast<float>(dec.H[1]), static_cast<float>(dec.H[2])};
  const int iv = a.IHKL(r);
  const bool with_vector = !lean && iv >= 1 && iv <= codes::kMaxVectors;
  if (with_vector)
    for (std::size_t c = 0; c < 3; ++c) h[c] += codes::Vector(p, iv).K[c].Value;
  const float A = job::Phase_Slot(p, n, job::phase_slot::kCellA).Value,
              B = job::Phase_Slot(p, n, job::phase_slot::kCellB).Value,
              C = job::Phase_Slot(p, n, job::phase_slot::kCellC).Value,
              D = job::Phase_Slot(p, n, job::phase_slot::kCellD).Value,
              E = job::Phase_Slot(p, n, job::phase_slot::kCellE).Value,
              F = job::Phase_Slot(p, n, job::phase_slot::kCellF).Value;
  const float M = A * h[0] * h[0] + B * h[1] * h[1] + C * h[2] * h[2] + D * h[1] * h[2] + E * h[0] * h[2] +
                  F * h[0] * h[1];
  const float lambda = w == 2 ? pc.Lambda2 : pc.Lambda1;
  const float sin2 = M * lambda * lambda / 4.0f;
  // Beyond the limit of its wavelength (or a metric that is not positive):
  // the reflection adds nothing this cycle.
  if (!(sin2 > 0.0f) || sin2 >= 1.0f) {
    a.FF(r) = 0.0f;
    return;
  }
  const float cos2 = 1.0f - sin2, tan2 = sin2 / cos2, costh = std::sqrt(cos2), tanth = std::sqrt(tan2);
  const float sinth = std::sqrt(sin2);
  const float theta = std::atan(tanth);
  a.TANN(ix(slot + 1)) = tanth;
  a.TANN2(ix(slot + 1)) = std::tan(2.0f * theta);
  const float s2 = M / 4.0f;

  // Axis-size term of a layered phase: S the reciprocal length of its axis.
  float LA = 0.0f;
  if (!lean && ph.Layer_Axis >= 1 && ph.Layer_Axis <= 3) {
    const std::size_t ax = static_cast<std::size_t>(ph.Layer_Axis - 1);
    const std::size_t o1 = (ax + 1) % 3, o2 = (ax + 2) % 3;
    if (tavelox::nint(h[o1]) != 0 || tavelox::nint(h[o2]) != 0) {
      const float rl = codes::Phase_Areas(p).Cell.Recip_Lengths[ax];
      LA = lambda * kDeg2 * (h[ax] * rl * rl / std::sqrt(M)) / costh;
    }
  }

  // Microstructure.
  profiles::Metric_Coefficients Vm{};
  Vm[0][0] = A, Vm[1][1] = B, Vm[2][2] = C, Vm[1][2] = D, Vm[0][2] = E, Vm[0][1] = F;
  profiles::Broadening_Derivatives dstr{}, dsz{}, dsh{};
  float dst2 = 0.0f, hz = 0.0f, dshift = 0.0f;
  if (!lean) {
    profiles::STRAIN(n, k, h[0], h[1], h[2], p, dst2, M, Vm, want ? &dstr : nullptr);
    if (stopped()) return;
    profiles::Size_Broadening_Refl(n, k, w, h[0], h[1], h[2], p, hz, M, Vm, want ? &dsz : nullptr);
  }
  const float xi = job::Phase_Slot(p, n, job::phase_slot::kLorentzStrain).Value;
  const float X = job::Phase_Slot(p, n, job::phase_slot::kX).Value,
              Y = job::Phase_Slot(p, n, job::phase_slot::kY).Value;
  float hss = 0.0f, Xp = 0.0f, Yp = 0.0f, Up = U + dst2;
  if (fn == 7) {
    hss = std::sqrt(std::fabs(dst2));
    a.HSS(ix(slot + 1)) = hss;
    Xp = X + xi * hss;
    Yp = Y + S[4] + hz;
    Up = U + S[3] + (1.0f - xi) * (1.0f - xi) * dst2;
  }
  if (!lean) profiles::Hkl_Shift_Refl(n, k, w, h[0], h[1], h[2], p, tanth, dshift, M, Vm, want ? &dsh : nullptr);
  const float tt = S[2] + dshift + kDeg2 * theta;
  REFS(k, 2, n) = tt;
  REFS(k, 4, n) = std::sqrt(1.0f / M);
  // The Lorentz-polarisation and absorption factor at this cycle's angle.
  reflections::Re_Angle_Factor(k, n, p, REFS(k, 4, n), sinth, costh, dshift + kDeg2 * theta, w);
  // So are the instrumental widths of a resolution file.
  if (!lean && pc.Res != 0) profiles::Resolution_Widths_Refl(n, w, k, dshift + kDeg2 * theta, tan2, tanth, costh);
  const bool asym = tt <= pc.AsyLim;
  const float t2 = asym ? std::tan(2.0f * theta) : 0.0f;

  // Function 11's switch between the two extra width terms.
  const bool disp = pc.Shift_Form_Flag;
  const float sin2t = std::sin(2.0f * theta);
  const float cdisp = disp ? std::cos(2.0f * theta) : costh;
  const float p11 = tt + job::Global_Slot(n, job::global_slot::kSyCos).Value * cdisp +
                    job::Global_Slot(n, job::global_slot::kSySin).Value * sin2t;
  const float shp1 = job::Phase_Slot(p, n, job::phase_slot::kExtraShape1).Value,
              shp2 = job::Phase_Slot(p, n, job::phase_slot::kExtraShape2).Value;
  const bool left_extra = fn == 11 && p11 <= 90.0f && tan2 > 0.0f;
  const bool right_extra = fn == 11 && p11 > 90.0f && tan2 > 0.0f;

  float hg2 = W + (lean ? 0.0f : a.GGI(r)) + S[0] + Gs / cos2 + LA * LA + (V + Up * tanth) * tanth;
  if (left_extra) hg2 += shp1 / tan2;
  float HG = 1.0e-10f;
  if (hg2 >= 0.0f) {
    HG = std::sqrt(hg2);
  } else {
    negative_gauss = true;
    sl.Gauss_Forced = true;
    width_warning(" => Square of FWHM(G) < 0 at 2theta: ", tt, p, " -> Fixing to HG=1.0e-10");
  }
  a.HALFG(r) = HG;
  float H = HG, HL = 0.0f, HR = 0.0f, gam = 0.0f;
  if (fn == 7) {
    HL = S[1] + a.CCI(r) + Xp * tanth + Yp / costh;
    if (HL < 0.0f) {
      HL = 1.0e-10f;
      negative_lorentz = true;
      sl.Lorentz_Forced = true;
      width_warning(" => Lorentzian FWHM < 0 at 2theta: ", tt, p, " -> Fixing to HL=1.0e-10");
    }
    a.HALFL(r) = HL;
    profiles::TCH_FWHM_Eta(HG, HL, H, gam);
    a.GAM(r) = gam;
  }
  const float UR = job::Phase_Slot(p, n, job::phase_slot::kURight).Value,
              VR = job::Phase_Slot(p, n, job::phase_slot::kVRight).Value,
              WR = job::Phase_Slot(p, n, job::phase_slot::kWRight).Value;
  if (fn == 11) {
    float hr2 = Gs / cos2 + tanth * ((dst2 + UR) * tanth + VR) + WR;
    if (right_extra) hr2 += shp2 / tan2;
    HR = hr2 >= 0.0f ? std::sqrt(hr2) : 1.0e-10f;
    sl.Right_Forced = !(hr2 >= 0.0f);
    a.HALFL(r) = HR;
  }
  REFS(k, 1, n) = H;

  // Squared structure factor and the corrections.
  float I = 0.0f;
  if (lean && ph.Jbt == 0) {
    Nuclear_SF_Crystal_Opt(n, k, p, ph.Nsym, ph.Nat, Atom_Offset_Of(p), ph.Cen, h, s2, I);
  } else if (!Structure_Factor_Squared(n, k, p, h, s2, I)) {
    a.FF(r) = 0.0f;
    return;
  }
  a.FF(r) = I;
  reflections::Pref_Orientation_CW(n, w, k, p, M, s2, h, Vm, sin2, I, want);
  if (stopped()) return;

  // The terms of the point stage.
  const float scale = job::Phase_Slot(p, n, job::phase_slot::kScale).Value;
  const bool phase_zero = !lean && !variant.Tch && job::Phase_Pattern(p, n).Ph_Shift != 0;
  const float zero = job::Global_Slot(n, job::global_slot::kZero).Value +
                     (phase_zero ? job::Phase_Slot(p, n, job::phase_slot::kPhaseZero).Value : 0.0f);
  const float sc = job::Global_Slot(n, job::global_slot::kSyCos).Value +
                   (phase_zero ? job::Phase_Slot(p, n, job::phase_slot::kPhaseSyCos).Value : 0.0f);
  const float ss = job::Global_Slot(n, job::global_slot::kSySin).Value +
                   (phase_zero ? job::Phase_Slot(p, n, job::phase_slot::kPhaseSySin).Value : 0.0f);
  const float ttr = tt * kRad;
  const float cpos = disp ? std::cos(ttr) : std::cos(0.5f * ttr);
  const float dcpos = disp ? -std::sin(ttr) * kRad : -0.5f * std::sin(0.5f * ttr) * kRad;
  const float spos = std::sin(ttr);
  sl.Active = true;
  sl.Phase = p;
  sl.Function = fn;
  sl.Position = tt + zero + sc * cpos + ss * spos;
  sl.Fwhm = H;
  sl.Fwhm_Right = HR;
  sl.Gauss = HG;
  sl.Lorentz = HL;
  sl.Scale = scale;
  sl.Amplitude = REFS(k, 3, n) * I;
  sl.Refs3 = REFS(k, 3, n);
  sl.Lor_Str = xi;
  sl.Asymmetry_On = pc.AsyLim >= tt;
  const float A1 = job::Phase_Slot(p, n, job::phase_slot::kAsym1).Value,
              A2 = job::Phase_Slot(p, n, job::phase_slot::kAsym2).Value,
              A3 = job::Phase_Slot(p, n, job::phase_slot::kAsym3).Value,
              A4 = job::Phase_Slot(p, n, job::phase_slot::kAsym4).Value;
  const float t2s = a.TANN2(ix(slot + 1));
  if (sl.Asymmetry_On) {
    sl.Asym_A = A1 / tanth + (t2s != 0.0f ? A3 / t2s : 0.0f);
    sl.Asym_B = A2 / tanth + (t2s != 0.0f ? A4 / t2s : 0.0f);
  }
  const float eta_pv = job::Phase_Slot(p, n, job::phase_slot::kShape1).Value;
  switch (fn) {
    case 5: case 11: case 12: sl.Eta = eta_pv + X * tt + xi * H; break;
    case 6: sl.Eta = eta_pv + 100.0f * X / tt + 10000.0f * Y / (tt * tt); break;
    case 7: sl.Eta = gam; break;
    case 4: sl.Eta = eta_pv; break;
    default: break;
  }
  if (fn == 11)
    sl.Eta_Right = job::Phase_Slot(p, n, job::phase_slot::kEtaRight0).Value +
                   job::Phase_Slot(p, n, job::phase_slot::kXRight).Value * tt;
  if (fn == 4) {
    sl.Side_Offset = kOffsetScale * tanth * shp1;
    sl.Side_Plus = X;
    sl.Side_Minus = Y + shp2 * tanth;
  }
  if (fn == 7 || fn == 12) {
    sl.S_L = a.SL_I(r) + shp1;
    sl.D_L = a.DL_I(r) + shp2;
    // The TCH route: a D_L sum below 1e-5 is the sum form of this reflection.
    if (variant.Tch && sl.D_L < 1.0e-5f) {
      sl.D_L = 0.0f;
      sl.Sum_Form = true;
    }
  }
  if (fn == 6) {
    if (sl.Eta < 0.6f) {
      sl.Active = false;
      job::Current_Profile().Phase = p;
      job::Shape_Tables(p, n).Shape_Parameter = sl.Eta;
      profiles::Pearson_VII_Norm(n);  // writes the listing line and stops the run
      return;
    }
    job::Current_Profile().Phase = p;
    job::Shape_Tables(p, n).Shape_Parameter = sl.Eta;
    profiles::Pearson_VII_Norm(n);
    sl.Pearson = job::Shape_Tables(p, n).Pearson_VII_Constants;
  }
  if (!want) return;

  // Entries of F^2 and the corrections (by parameter number, multipliers applied by their routines).
  out.add_intensity(a.DERIV.data());

  // Dependence of the profile quantities on theta (radians, 2theta_k held)
  // and on 2theta_k (degrees, theta held).
  std::array<float, kKindCount> gth{}, g2t{};
  g2t[kPosition] = 1.0f + sc * dcpos + ss * std::cos(ttr) * kRad;
  const float sec2 = 1.0f / cos2;
  const float dinv_tan2 = -2.0f * costh / (sinth * sinth * sinth);  // d(1/tan^2)/dtheta
  gth[kGauss2] = Gs * 2.0f * sinth / (cos2 * costh) + (V + 2.0f * Up * tanth) * sec2 + (left_extra ? shp1 * dinv_tan2 : 0.0f);
  if (fn == 11)
    gth[kRight2] = Gs * 2.0f * sinth / (cos2 * costh) + (VR + 2.0f * (dst2 + UR) * tanth) * sec2 +
                   (right_extra ? shp2 * dinv_tan2 : 0.0f);
  if (fn == 7) gth[kLorentz] = Xp * sec2 + Yp * sinth * sec2;
  if (sl.Asymmetry_On) {
    const float s2t = std::sin(2.0f * theta);
    gth[kAsymA] = -A1 / sin2 - (t2s != 0.0f ? 2.0f * A3 / (s2t * s2t) : 0.0f);
    gth[kAsymB] = -A2 / sin2 - (t2s != 0.0f ? 2.0f * A4 / (s2t * s2t) : 0.0f);
  }
  if (fn == 4) {
    gth[kOffset] = kOffsetScale * shp1 * sec2;
    gth[kWeightMinus] = shp2 * sec2;
  }
  if (fn == 5 || fn == 11 || fn == 12) g2t[kEta] = X;
  if (fn == 6) g2t[kEta] = -100.0f * X / (tt * tt) - 20000.0f * Y / (tt * tt * tt);
  if (fn == 11) g2t[kEtaRight] = job::Phase_Slot(p, n, job::phase_slot::kXRight).Value;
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

  out.add(item(job::phase_slot::kScale), kScale, I);
  // Cell and propagation vector: dtheta/dM = lambda^2/(8 sin cos).
  const float dth_dm = lambda * lambda / (8.0f * sinth * costh);
  const std::array<float, 6> dm_cell = {h[0] * h[0], h[1] * h[1], h[2] * h[2], h[1] * h[2], h[0] * h[2], h[0] * h[1]};
  for (int c = 0; c < 6; ++c)
    theta_item(item(job::phase_slot::kCellA + c), dth_dm * dm_cell[static_cast<std::size_t>(c)]);
  if (with_vector) {
    const std::array<float, 3> dm_h = {2.0f * A * h[0] + F * h[1] + E * h[2], 2.0f * B * h[1] + D * h[2] + F * h[0],
                                       2.0f * C * h[2] + D * h[1] + E * h[0]};
    for (std::size_t c = 0; c < 3; ++c) theta_item(codes::Vector(p, iv).K[c], dth_dm * dm_h[c]);
  }
  // Both wavelengths move with Lambda (item 9): dtheta/dlambda1 = tan(theta)/lambda1.
  if (pc.Lambda1 != 0.0f) theta_item(job::Global_Slot(n, job::global_slot::kLambda), tanth / pc.Lambda1);
  // Shifts of the reflection's position.
  if (!lean && job::Microstructure(p).ModS != 0) {
    const int mods = job::Microstructure(p).ModS;
    if (mods == 1 || mods == -1 || mods == 2) {
      for (int i = 0; i < 3; ++i) tt_item(item(job::phase_slot::kShift1 + i), dsh[static_cast<std::size_t>(i)]);
    } else {
      for (int i = 0; i < 21; ++i) tt_item(item(job::phase_slot::kShiftModel1 + i), dsh[static_cast<std::size_t>(i)]);
    }
  }
  // Widths.
  out.add(item(iu), kGauss2, I * tan2);
  out.add(item(iu + 1), kGauss2, I * tanth);
  out.add(item(iu + 2), kGauss2, I);
  out.add(item(job::phase_slot::kGaussSize), kGauss2, I / cos2);
  if (fn == 11) {
    out.add(item(job::phase_slot::kURight), kRight2, I * tan2);
    out.add(item(job::phase_slot::kVRight), kRight2, I * tanth);
    out.add(item(job::phase_slot::kWRight), kRight2, I);
    out.add(item(job::phase_slot::kGaussSize), kRight2, I / cos2);
  }
  for (int m = 0; m < 15; ++m) {
    const float dd = dstr[static_cast<std::size_t>(m)];
    if (dd == 0.0f) continue;
    if (fn == 7) {
      out.add(item(job::phase_slot::kStrain1 + m), kGauss2, I * (1.0f - xi) * (1.0f - xi) * tan2 * dd);
      if (hss > 0.0f)
        out.add(item(job::phase_slot::kStrain1 + m), kLorentz,
                I * xi * tanth * (dst2 < 0.0f ? -dd : dd) / (2.0f * hss));
    } else {
      out.add(item(job::phase_slot::kStrain1 + m), kGauss2, I * tan2 * dd);
      if (fn == 11) out.add(item(job::phase_slot::kStrain1 + m), kRight2, I * tan2 * dd);
    }
  }
  // Lorentzian width and shape.
  switch (fn) {
    case 7:
      out.add(item(job::phase_slot::kX), kLorentz, I * tanth);
      out.add(item(job::phase_slot::kY), kLorentz, I / costh);
      out.add(item(job::phase_slot::kLorentzStrain), kLorentz, I * tanth * hss);
      out.add(item(job::phase_slot::kLorentzStrain), kGauss2, -I * 2.0f * (1.0f - xi) * dst2 * tan2);
      if (job::Microstructure(p).Size_Model != 0 || ph.Str == 2 || ph.Str == 3 || job::Microstructure(p).Str == 2 ||
          job::Microstructure(p).Str == 3)
        for (int m = 0; m < 9; ++m)
          out.add(item(job::phase_slot::kSize1 + m), kLorentz, I * dsz[static_cast<std::size_t>(m)] / costh);
      break;
    case 4:
      out.add(item(job::phase_slot::kX), kWeightPlus, I);
      out.add(item(job::phase_slot::kY), kWeightMinus, I);
      out.add(item(job::phase_slot::kShape1), kEta, I);
      out.add(item(job::phase_slot::kExtraShape1), kOffset, I * kOffsetScale * tanth);
      out.add(item(job::phase_slot::kExtraShape2), kWeightMinus, I * tanth);
      break;
    case 5: case 12:
      out.add(item(job::phase_slot::kX), kEta, I * tt);
      out.add(item(job::phase_slot::kShape1), kEta, I);
      out.add(item(job::phase_slot::kLorentzStrain), kEta, I * H);
      break;
    case 11:
      out.add(item(job::phase_slot::kX), kEta, I * tt);
      out.add(item(job::phase_slot::kShape1), kEta, I);
      out.add(item(job::phase_slot::kLorentzStrain), kEta, I * H);
      out.add(item(job::phase_slot::kEtaRight0), kEtaRight, I);
      out.add(item(job::phase_slot::kXRight), kEtaRight, I * tt);
      if (left_extra) out.add(item(job::phase_slot::kExtraShape1), kGauss2, I / tan2);
      if (right_extra) out.add(item(job::phase_slot::kExtraShape2), kRight2, I / tan2);
      break;
    case 6:
      out.add(item(job::phase_slot::kX), kEta, 100.0f * I / tt);
      out.add(item(job::phase_slot::kY), kEta, 10000.0f * I / (tt * tt));
      out.add(item(job::phase_slot::kShape1), kEta, I);
      break;
    default:
      break;
  }
  if ((fn == 7 || fn == 12) && sl.Asymmetry_On) {
    out.add(item(job::phase_slot::kExtraShape1), kSL, I);
    out.add(item(job::phase_slot::kExtraShape2), kDL, I);
  }
  // Special reflection: S0 in HG^2, S1 in HL, S2 in 2theta_k, S3 in U', S4 in Y'.
  if (special && icod >= 1 && icod + 4 <= job::kPhaseSlots) {
    out.add(item(icod), kGauss2, I);
    tt_item(item(icod + 2), 1.0f);
    if (fn == 7) {
      out.add(item(icod + 1), kLorentz, I);
      out.add(item(icod + 3), kGauss2, I * tan2);
      out.add(item(icod + 4), kLorentz, I / costh);
    }
  }
  // Zero and displacement terms.
  out.add(job::Global_Slot(n, job::global_slot::kZero), kPosition, I);
  out.add(job::Global_Slot(n, job::global_slot::kSyCos), kPosition, I * cpos);
  out.add(job::Global_Slot(n, job::global_slot::kSySin), kPosition, I * spos);
  if (phase_zero) {
    out.add(item(job::phase_slot::kPhaseZero), kPosition, I);
    out.add(item(job::phase_slot::kPhaseSyCos), kPosition, I * cpos);
    out.add(item(job::phase_slot::kPhaseSySin), kPosition, I * spos);
  }
  // Asymmetry coefficients: c_a = Asym1/tan(theta) + Asym3/tan(2theta), c_b likewise.
  if (sl.Asymmetry_On) {
    out.add(item(job::phase_slot::kAsym1), kAsymA, I / tanth);
    out.add(item(job::phase_slot::kAsym2), kAsymB, I / tanth);
    if (t2s != 0.0f) {
      out.add(item(job::phase_slot::kAsym3), kAsymA, I / t2s);
      out.add(item(job::phase_slot::kAsym4), kAsymB, I / t2s);
    }
  }
  (void)t2;
}

// ---------------------------------------------------------------------------
// The point stage.
// ---------------------------------------------------------------------------
int detail::CW_Peak_At(int n, int slot, float x, bool want, float wdt2, float& y,
                       std::array<float, kKindCount>& phi, float& peak) {
  Module_State& st = State();
  job::Current_Profile_Values_Type& cp = job::Current_Profile();
  const Slot_Terms& sl = st.Slots[static_cast<std::size_t>(slot)];
    if (!sl.Active) return 0;
    const int p = sl.Phase, fn = sl.Function;
    const float P = sl.Position, H = sl.Fwhm;
    const float delta = x - P;
    const bool right = fn == 11 && delta > 0.0f;
    const float Hs = right ? sl.Fwhm_Right : H;
    if (!(Hs > 0.0f) || !(H > 0.0f)) return 0;  // a zero width (HG^2 = 0 exactly) has no profile
    const float xx = delta * delta / (Hs * Hs);
    if (!(xx <= wdt2)) return 0;
    cp.Phase = p;
    cp.Asymmetry_On = sl.Asymmetry_On;
    cp.Delta = delta;
    cp.Fwhm = H;
    cp.Peak_Position = P;
    job::Phase_Shape_Tables& shape = job::Shape_Tables(p, n);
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
    // Asymmetry factor e = 1 - (c_a F_a + c_b F_b), z = delta/H.
    float e = 1.0f, fa = 0.0f, fb = 0.0f, z = 0.0f;
    bool clipped = false;
    if (sl.Asymmetry_On) {
      z = delta / H;
      fa = 2.0f * z * std::exp(-z * z);
      fb = fa * (4.0f * z * z - 3.0f);
      e = 1.0f - (sl.Asym_A * fa + sl.Asym_B * fb);
      if (e <= 0.0f) {
        e = 1.0e-4f;
        clipped = true;
      }
    }
    const float f = profiles::Profile_Function_Value(n, fn, xx, P);
    const float base = e * f * sl.Amplitude;  // the peak without the scale
    y += base * sl.Scale;
    if (!want) return 1;

    // phi[kind] = d ln(e Omega)/d(quantity).
    phi = {};
    float le_p = 0.0f, le_h = 0.0f;  // d ln e/dP, d ln e/dH_k
    if (sl.Asymmetry_On && !clipped) {
      const float g = std::exp(-z * z);
      const float dfa = 2.0f * g * (1.0f - 2.0f * z * z);
      const float dfb = dfa * (4.0f * z * z - 3.0f) + 8.0f * z * fa;
      const float le_z = -(sl.Asym_A * dfa + sl.Asym_B * dfb) / e;
      le_p = -le_z / H;
      le_h = -le_z * z / H;
      phi[kAsymA] = -fa / e;
      phi[kAsymB] = -fb / e;
    }
    bool vanished = false;
    switch (fn) {
      case 7: case 12: {
        const float m = f * e;
        if (m <= 1.0e-10f || f <= 0.0f) {
          vanished = true;
          break;
        }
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
        profiles::Mixture_Profile_Derivative(n, 1, mu);
        phi[kEta] = mu / tsum;
        mu = 0.0f;
        profiles::Mixture_Profile_Derivative(n, 2, mu);
        phi[kWeightPlus] = mu / tsum;
        mu = 0.0f;
        profiles::Mixture_Profile_Derivative(n, 3, mu);
        phi[kWeightMinus] = mu / tsum;
        mu = 0.0f;
        profiles::Mixture_Profile_Derivative(n, 4, mu);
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
          phi[kEta] = profiles::PV_Shape_Norm_Eta(xx) / (H * f);
          lh += sl.Lor_Str * phi[kEta];
        } else if (fn == 6) {
          const job::Pearson_VII_Constants_Type& pv = sl.Pearson;
          const float u = 1.0f + xx * pv.Width;
          phi[kEta] = xx * pv.Position_Slope / u + pv.Norm_Slope - std::log(u);
        }
        phi[kPosition] = 2.0f * Dv * delta / (H * H) + le_p;
        phi[kGauss2] = (lh + le_h) / (2.0f * H);
        if (fn == 8 && f > 0.0f) phi[kPosition] += numerical_key_slope(n, xx, P) / f;
        break;
      }
    }
    if (vanished) return 1;
  Drop_Forced_Widths(sl, phi);
  peak = e * f * sl.Refs3;
  return 2;
}

void Profile_Sum_CW(int i, int n, float x) {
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
  std::array<float, kKindCount> phi{};
  for (int k = first; first > 0 && k <= last; ++k) {
    const int slot = Slot_Of(k);
    float peak = 0.0f;
    if (CW_Peak_At(n, slot, x, want, wdt2, y, phi, peak) == 2)
      Accumulate_Slot(t, Slot_Row(slot), peak, st.Slots[static_cast<std::size_t>(slot)].Scale, phi, sums);
  }
  if (want)
    for (int c = 0; c < t.Columns; ++c) deriv[t.Column_Param[static_cast<std::size_t>(c)]] += sums[c];
  Point_Background_And_Normal_Equations(i, n, x, y, st.Caches[ix(n)]);
}

}  // namespace refine::pattern
