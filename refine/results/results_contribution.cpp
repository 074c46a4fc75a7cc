// One reflection's share of the calculated intensity at one point, from the
// per-reflection values the last cycle stored (REFS, GAM, SL_I, DL_I, CORR)
// and the phase's shape, shift and asymmetry items, formed as the pattern
// route forms its peaks: constant wavelength through Profile_Function_Value
// with the Gaussian-derivative asymmetry factor, time of flight through the
// pulse kernels. No allocation; the profile module's current values are set.
#include <cmath>
#include <cstdlib>

#include "refine/codes/codes_areas.h"
#include "refine/profiles/profiles_functions.h"
#include "refine/reflections/reflections.h"
#include "refine/results/results_files.h"
#include "refine/results/results_final_internal.h"
#include "scattering/peaks_tof.h"

namespace refine::results {

using namespace detail;

namespace {

// Evaluates one reflection's peak at one measured point and scales it to that reflection's share
// of the calculated intensity. The two contribution functions check the pattern's Uni value and
// multiply the stored intensity term by the peak value and the correction. The peak value needs
// the reflection's centre first, then branches on Uni to a time-of-flight kernel or to the profile
// function. Shape, width and offset reach that function through shared current-profile records, so
// they are written before it is called and keep their last values afterwards. Indices are 1-based,
// and an index that fails the range check gives zero.
constexpr float kRad = 0.017453292f;

// Optional per-reflection arrays may lack column n or row j; the fallback then stands in for the
// value. The lower bounds are not tested here, so j and n must already have passed in_range.
template <class A>
float item(const A& arr, int j, int n, float fallback) noexcept {
  return arr.extent(1) >= static_cast<std::size_t>(n) && static_cast<std::size_t>(j) <= arr.extent(0) ? col(arr, j, n)
                                                                                                      : fallback;
}

// The extents are compared before any element is read, with n and j tested for at least 1 first so
// that the casts to size_t cannot wrap a negative index into a huge one.
bool in_range(int i, int j, int n) noexcept {
  const auto& a = job::Job().Arrays;
  return n >= 1 && n <= job::kMaxPatterns && i >= 1 && j >= 1 && a.TXV.extent(1) >= static_cast<std::size_t>(n) &&
         static_cast<std::size_t>(i) <= a.TXV.extent(0) && a.IREFS.extent(1) >= static_cast<std::size_t>(n) &&
         static_cast<std::size_t>(j) <= a.IREFS.extent(0) && a.REFS.extent(2) >= static_cast<std::size_t>(n);
}

// The shape terms of phase S's function npr for the reflection at tt
// (degrees) with width H, as the constant-wavelength reflection stage sets them.
void set_cw_shape(int S, int n, int j, int npr, float tt, float H) {
  auto& cp = job::Current_Profile();
  auto& shape = job::Shape_Tables(S, n);
  const auto& a = job::Job().Arrays;
  const float eta_pv = job::Phase_Slot(S, n, job::phase_slot::kShape1).Value,
              X = job::Phase_Slot(S, n, job::phase_slot::kX).Value,
              Y = job::Phase_Slot(S, n, job::phase_slot::kY).Value,
              xi = job::Phase_Slot(S, n, job::phase_slot::kLorentzStrain).Value;
  const float tanth = std::tan(0.5f * tt * kRad);
  switch (npr) {
    // With eta_pv 0.2, X 0.005, xi 0 and tt 60 the mixing becomes 0.2 + 0.3 = 0.5.
    case 5: case 11: case 12: shape.Shape_Parameter = eta_pv + X * tt + xi * H; break;
    case 6:
      // With eta_pv 1, X 0.01, Y 0.01 and tt 50 the exponent is 1 + 0.02 + 0.04 = 1.06.
      shape.Shape_Parameter = eta_pv + safe_div(100.0f * X, tt) + safe_div(10000.0f * Y, tt * tt);
      break;
    case 7: shape.Shape_Parameter = item(a.GAM, j, n, 0.0f); break;
    case 4: shape.Shape_Parameter = eta_pv; break;
    default: break;
  }
  if (npr == 11) {
    shape.Shape_Parameter_Right = job::Phase_Slot(S, n, job::phase_slot::kEtaRight0).Value +
                                  job::Phase_Slot(S, n, job::phase_slot::kXRight).Value * tt;
    cp.Fwhm_Right = item(a.HALFL, j, n, 0.0f);
  }
  if (npr == 4) {
    // The factor 57.29578 turns radians into degrees, the unit of tt. For this function the kSL,
    // X, Y and kDL slots feed the side peaks, whereas functions 7 and 12 read kSL and kDL as
    // additions to S_L and D_L.
    cp.Side_Offset = 57.29578f * tanth * job::Phase_Slot(S, n, job::phase_slot::kSL).Value;
    cp.Side_Weight_Plus = X;
    cp.Side_Weight_Minus = Y + job::Phase_Slot(S, n, job::phase_slot::kDL).Value * tanth;
  }
  if (npr == 7 || npr == 12) {
    cp.S_L = item(a.SL_I, j, n, 0.0f) + job::Phase_Slot(S, n, job::phase_slot::kSL).Value;
    cp.D_L = item(a.DL_I, j, n, 0.0f) + job::Phase_Slot(S, n, job::phase_slot::kDL).Value;
    cp.Asymmetry_Sum_Form = false;
  }
  // A Pearson VII exponent outside its range gives no peak here: the cycle
  // has already stopped such a run.
  if (npr == 6 && shape.Shape_Parameter >= 0.6f && shape.Shape_Parameter <= 1.0e4f) profiles::Pearson_VII_Norm(n);
}

// q is the 1-based item number; an item the array does not hold reads as 0. j and n are used
// unchecked, so callers run in_range first.
float refs(int j, int q, int n) noexcept {
  const auto& a = job::Job().Arrays;
  if (static_cast<std::size_t>(q) > a.REFS.extent(1)) return 0.0f;
  return a.REFS(static_cast<std::size_t>(j - 1), static_cast<std::size_t>(q - 1), static_cast<std::size_t>(n - 1));
}

}  // namespace

float Reflection_Peak_Centre(int j, int n) {
  // No point is involved, so point 1 stands in for i; the abscissa array must therefore hold at
  // least one row.
  if (!in_range(1, j, n)) return 0.0f;
  const auto& a = job::Job().Arrays;
  const int S = reflections::Decode_Reflection_Code(col(a.IREFS, j, n)).Phase;
  const auto& pc = job::Pattern(n);
  const float pos = refs(j, 2, n);
  if (pc.Uni == 1) {
    // A phase number outside the range gives npr 0, so the position still receives the zero and
    // d-squared terms. Only function 10 returns the stored position unchanged.
    const int npr = S >= 1 && S <= job::kMaxPhases ? job::Phase_Pattern(S, n).Npr : 0;
    if (npr == 10) return pos;
    const float d = refs(j, 4, n);
    return pos + job::Global_Slot(n, job::global_slot::kZero).Value + job::Resolution(n).Zero_i + pc.Dtt2_Eff * d * d;
  }
  if (pc.Uni == 2) {
    const float d = refs(j, 4, n);
    return pos + job::Global_Slot(n, job::global_slot::kZero).Value + safe_div(pc.Dtt2_Eff, d * d);
  }
  if (pc.Uni != 0) return pos;
  // The phase's own shifts are added to the pattern's only when Ph_Shift is set and the phase
  // number can index the slots.
  const bool shifts = S >= 1 && S <= job::kMaxPhases && job::Phase_Pattern(S, n).Ph_Shift != 0;
  const float zero = job::Global_Slot(n, job::global_slot::kZero).Value +
                     (shifts ? job::Phase_Slot(S, n, job::phase_slot::kPhaseZero).Value : 0.0f);
  const float sc = job::Global_Slot(n, job::global_slot::kSyCos).Value +
                   (shifts ? job::Phase_Slot(S, n, job::phase_slot::kPhaseSyCos).Value : 0.0f);
  const float ss = job::Global_Slot(n, job::global_slot::kSySin).Value +
                   (shifts ? job::Phase_Slot(S, n, job::phase_slot::kPhaseSySin).Value : 0.0f);
  const float ttr = pos * kRad;
  // The flag selects cos 2theta instead of cos theta. For pos 60, zero 0.02, sc 0.1 and ss 0 the
  // centre is 60.07 with the flag and about 60.107 without it.
  const float c = pc.Shift_Form_Flag ? std::cos(ttr) : std::cos(0.5f * ttr);
  return pos + zero + sc * c + ss * std::sin(ttr);
}

float Reflection_Peak_Value(int i, int j, int n) {
  if (!in_range(i, j, n)) return 0.0f;
  const auto& a = job::Job().Arrays;
  const int S = reflections::Decode_Reflection_Code(col(a.IREFS, j, n)).Phase;
  if (S < 1 || S > job::kMaxPhases) return 0.0f;
  const auto& pc = job::Pattern(n);
  const int npr = job::Phase_Pattern(S, n).Npr;
  const float x = col(a.TXV, i, n);
  const float H = refs(j, 1, n);
  // Written as a negated comparison so that a NaN width is rejected along with zero and negative
  // ones, before H is used as a divisor.
  if (!(H > 0.0f)) return 0.0f;
  auto& cp = job::Current_Profile();
  cp.Phase = S;
  cp.Point_Position = x;
  const float centre = Reflection_Peak_Centre(j, n);
  const float dt = x - centre;
  if (pc.Uni == 1) {
    const float alpha = refs(j, 5, n), beta = refs(j, 6, n), eta = item(a.GAM, j, n, 0.0f);
    const bool lorentzian = item(a.HALFL, j, n, 0.0f) > 0.001f;
    // The kernels do not receive this flag as an argument, so it is set before they are called.
    tavelox::peaks::Tof_Lorentzian_Flag = lorentzian;
    float omega = 0.0f;
    if (npr == 9 || npr == 10) {
      tavelox::peaks::Tof_BackToBack_PVoigt(dt, alpha, beta, H, eta, omega);
    } else if (npr == 13) {
      const float kappa = job::Phase_Slot(S, n, job::phase_slot::kBeta1).Value + job::Resolution(n).Beta1_i;
      tavelox::peaks::Tof_Moderator_PVoigt(dt, refs(j, 4, n), alpha, beta, H, eta, kappa,
                                           job::Global_Slot(n, job::global_slot::kLambda).Value, omega);
    } else {
      // The pseudo-Voigt of the time-of-flight route (function 7; other
      // functions have no branch there and are taken alike).
      const float z = dt / H;
      // Both terms have unit area and full width H at half height. Beyond six widths the exponent
      // is below -99, under the normal float range, so the Gaussian is set to 0. At dt 0 with H 2
      // and eta 0.25, g is 0.470, l is 0.318 and omega is about 0.432.
      const float g = std::fabs(z) > 6.0f ? 0.0f : 0.93943727f / H * std::exp(-2.7725887f * z * z);
      const float l = 0.63661975f * H / (H * H + 4.0f * dt * dt);
      const float e = lorentzian ? eta : 0.0f;
      omega = (1.0f - e) * g + e * l;
    }
    return std::isfinite(omega) ? omega : 0.0f;
  }
  if (pc.Uni != 0 && pc.Uni != 2) return 0.0f;
  const float tt = refs(j, 2, n);
  // Function 11 has separate widths on each side. With H 0.2 and HALFL 0.4, dt = -0.1 gives red
  // 0.25 but dt = 0.1 gives 0.0625; dt = 0 uses H.
  const bool right = npr == 11 && dt > 0.0f;
  const float Hs = right ? item(a.HALFL, j, n, 0.0f) : H;
  if (!(Hs > 0.0f)) return 0.0f;
  set_cw_shape(S, n, j, npr, tt, H);
  // Energy-dispersive peaks are symmetric.
  const bool asym = pc.Uni == 0 && tt <= pc.AsyLim;
  cp.Asymmetry_On = asym;
  cp.Delta = dt;
  cp.Fwhm = H;
  cp.Peak_Position = centre;
  const float red = dt * dt / (Hs * Hs);
  const float omega = profiles::Profile_Function_Value(n, npr, red, centre);
  float A = 1.0f;
  if (asym) {
    float fa = 0.0f, fb = 0.0f;
    profiles::Gauss_Deriv_Terms(dt / H, fa, fb);
    const float th = 0.5f * tt * kRad;
    // At 2theta = 90 degrees the second term vanishes (tan 2theta taken as 1e37).
    const float t1 = std::tan(th), t2 = std::fabs(tt - 90.0f) < 1.0e-5f ? 1.0e37f : std::tan(2.0f * th);
    // At tt 30 the tangents are 0.268 and 0.577, so bracketed sums of 0.05 and 0.01 give A = 1 -
    // 0.187 - 0.017 = 0.796. Above 90 degrees tan 2theta is negative and the last term changes
    // sign.
    A = 1.0f -
        safe_div(job::Phase_Slot(S, n, job::phase_slot::kAsym1).Value * fa +
                     job::Phase_Slot(S, n, job::phase_slot::kAsym2).Value * fb,
                 t1) -
        safe_div(job::Phase_Slot(S, n, job::phase_slot::kAsym3).Value * fa +
                     job::Phase_Slot(S, n, job::phase_slot::kAsym4).Value * fb,
                 t2);
    // The negated test also sends a NaN factor to the floor.
    if (!(A > 0.0f)) A = 1.0e-4f;
  }
  const float v = A * omega;
  return std::isfinite(v) ? v : 0.0f;
}

void Reflection_Contribution_CW(int i, int j, int n, float& value) {
  value = 0.0f;
  if (!in_range(i, j, n) || job::Pattern(n).Uni != 0) return;
  // An absent CORR entry counts as 1. An intensity term of 200, a peak value of 0.4 and a
  // correction of 0.9 give 72.
  value = refs(j, 3, n) * Reflection_Peak_Value(i, j, n) * item(job::Job().Arrays.CORR, j, n, 1.0f);
}

void Reflection_Contribution_TOF(int i, int j, int n, float& value) {
  value = 0.0f;
  // Only Uni 1 passes here and only Uni 0 in the constant-wavelength twin, so a Uni 2 pattern gets
  // 0 from both although the peak value itself handles it.
  if (!in_range(i, j, n) || job::Pattern(n).Uni != 1) return;
  value = refs(j, 3, n) * Reflection_Peak_Value(i, j, n) * item(job::Job().Arrays.CORR, j, n, 1.0f);
}

}  // namespace refine::results
