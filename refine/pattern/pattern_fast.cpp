// The fast constant-wavelength route: the reflection stage of the general
// route without the models the route does not admit (microstructure,
// shifts, vectors, special reflections, the instrumental Gaussian width, the
// phase's own zero) and with Nuclear_SF_Crystal_Opt for crystal phases; the
// point stage sums the pseudo-Voigt of function 5 in line (no profile
// dispatch) and the axial-divergence kernels of functions 7 and 12 through
// the general peak. The route choice of the cycle driver is here too.
#include <algorithm>
#include <cmath>
#include <string>

#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/job/job_front_end.h"
#include "refine/pattern/pattern.h"
#include "refine/pattern/pattern_frame.h"
#include "refine/pattern/pattern_internal.h"
#include "refine/profiles/profiles_functions.h"

namespace refine::pattern {

using namespace detail;

namespace {

constexpr float kGaussNorm = 0.93943727f;    // 2 sqrt(ln 2 / pi)
constexpr float kGaussExp = 2.7725887f;      // 4 ln 2
constexpr float kLorentzNorm = 0.63661975f;  // 2 / pi

// Function 5 at the point: the pseudo-Voigt of unit area with the Berar-
// Baldinozzi asymmetry factor; value into y, phi and the unscaled peak when
// the derivatives are wanted. 0: no contribution, 1: value only, 2: phi.
int pv_peak(const Slot_Terms& sl, float x, bool want, float wdt2, float& y, std::array<float, kKindCount>& phi,
            float& peak) {
  const float H = sl.Fwhm;
  if (!(H > 0.0f)) return 0;
  const float delta = x - sl.Position;
  const float xx = delta * delta / (H * H);
  if (!(xx <= wdt2)) return 0;
  const float eta = sl.Eta;
  const float g = kGaussNorm * std::exp(-kGaussExp * xx);
  const float l = kLorentzNorm / (1.0f + 4.0f * xx);
  const float shape = (1.0f - eta) * g + eta * l;  // of unit area in delta/H
  const float f = shape / H;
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
  y += e * f * sl.Amplitude * sl.Scale;
  if (!want || !(shape > 0.0f)) return 1;
  phi = {};
  float le_p = 0.0f, le_h = 0.0f;
  if (sl.Asymmetry_On && !clipped) {
    const float gz = std::exp(-z * z);
    const float dfa = 2.0f * gz * (1.0f - 2.0f * z * z);
    const float dfb = dfa * (4.0f * z * z - 3.0f) + 8.0f * z * fa;
    const float le_z = -(sl.Asym_A * dfa + sl.Asym_B * dfb) / e;
    le_p = -le_z / H;
    le_h = -le_z * z / H;
    phi[kAsymA] = -fa / e;
    phi[kAsymB] = -fb / e;
  }
  // D = -(1/shape) dshape/dxx.
  const float Dv = ((1.0f - eta) * kGaussExp * g + eta * 4.0f * l / (1.0f + 4.0f * xx)) / shape;
  phi[kEta] = (l - g) / shape;
  const float lh = (2.0f * xx * Dv - 1.0f) / H + sl.Lor_Str * phi[kEta];
  phi[kPosition] = 2.0f * Dv * delta / (H * H) + le_p;
  phi[kGauss2] = (lh + le_h) / (2.0f * H);
  Drop_Forced_Widths(sl, phi);
  peak = e * f * sl.Refs3;
  return 2;
}

bool refuse(int n, int p, const std::string& what) {
  namespace t = tavelox::textio;
  const std::string line = " => Phase " + t::fmt_i(p, 0) + " of pattern " + t::fmt_i(n, 0) + ": " + what;
  t::write_record(kListingUnit, line);
  job::Write_Screen_Line(line);
  job::Stop_Warning_Message(" Phase " + t::fmt_i(p, 0) + " not available for pattern " + t::fmt_i(n, 0) +
                                " on this route: " + what,
                            1);
  return false;
}

// Why phase p cannot take the fast route of pattern n (empty: it can).
std::string fast_obstacle(int n, int p) {
  const job::Phase_Control& ph = job::Phase(p);
  const job::Phase_Microstructure& ms = job::Microstructure(p);
  const int fn = job::Phase_Pattern(p, n).Npr;
  const int jbt = ph.Jbt;
  if (!(jbt == 0 || jbt == 2 || jbt == -2 || jbt == 3 || jbt == -3)) return "phase kind Jbt " + std::to_string(jbt);
  if (!(fn == 5 || fn == 7 || fn == 12)) return "profile function " + std::to_string(fn);
  if (ph.Str != 0 || ms.Str != 0 || ms.Size_Model != 0) return "a microstructure model";
  if (ms.ModS != 0) return "an hkl-dependent shift";
  if (job::Phase_Pattern(p, n).Ph_Shift != 0) return "zero and displacement shifts of its own";
  if (ph.Nvk != 0) return "propagation vectors";
  return {};
}

std::string tch_obstacle(int n, int p) {
  const int fn = job::Phase_Pattern(p, n).Npr;
  const int jbt = job::Phase(p).Jbt;
  if (jbt == 6 || jbt == -6 || !Phase_Kind_Has_Structure_Factor(jbt)) return "phase kind Jbt " + std::to_string(jbt);
  if (fn != 7) return "profile function " + std::to_string(fn);
  // The route leaves the phase's own shifts out of the peak positions.
  if (job::Phase_Pattern(p, n).Ph_Shift != 0) return "zero and displacement shifts of its own";
  return {};
}

template <class Obstacle>
bool check_route(int n, Obstacle&& obstacle) {
  const int nph = std::clamp(job::Job().Control.Nph, 0, job::kMaxPhases);
  for (int p = 1; p <= nph; ++p) {
    if (job::Phase_Pattern(p, n).Contribution == 0) continue;
    const std::string why = obstacle(n, p);
    if (!why.empty()) return refuse(n, p, why);
  }
  return true;
}

}  // namespace

void Reflection_Terms_CW_Opt(int k, int n, bool& negative_gauss, bool& negative_lorentz) {
  CW_Variant v;
  v.Fast = true;
  Reflection_Terms_CW_Variant(k, n, negative_gauss, negative_lorentz, v);
}

namespace {

// The fast route's peak: function 5 in line, the others as on the general route.
struct Fast_Peak {
  explicit Fast_Peak(const Point_Frame& f) : N(f.N), X(f.X), Want(f.Want), Wdt2(f.Wdt2) {}
  Peak_Result operator()(int, int slot, const Slot_Terms& sl, float& y, std::array<float, kKindCount>& phi,
                         float& value) const {
    const int r = sl.Function == 5 ? pv_peak(sl, X, Want, Wdt2, y, phi, value)
                                   : CW_Peak_At(N, slot, X, Want, Wdt2, y, phi, value);
    return static_cast<Peak_Result>(r);
  }
  int N;
  float X;
  bool Want;
  float Wdt2;
};

}  // namespace

void Profile_Sum_CW_Opt(int i, int n, float x) { Run_Point_Stage<Fast_Peak>(i, n, x); }

float Profile_Value_CW_Opt(int k, int n, float x) {
  Module_State& st = State();
  if (st.Store_Pattern != n || st.Slots.empty()) return 0.0f;
  const int slot = Slot_Of(k);
  const Slot_Terms& sl = st.Slots[static_cast<std::size_t>(slot)];
  if (!sl.Active) return 0.0f;
  const float wdt = job::Pattern(n).Wdt;
  std::array<float, kKindCount> phi{};
  float y = 0.0f, peak = 0.0f;
  job::Current_Profile().Point_Position = x;
  if (sl.Function == 5) pv_peak(sl, x, false, wdt * wdt, y, phi, peak);
  else CW_Peak_At(n, slot, x, false, wdt * wdt, y, phi, peak);
  return y;
}

bool Check_Phase_Kinds_CW_Opt(int n) { return check_route(n, fast_obstacle); }
bool Check_Phase_Kinds_CW_TCH(int n) { return check_route(n, tch_obstacle); }

Pattern_Route Choose_Pattern_Route(int n, int selector) {
  const job::Pattern_Control& pc = job::Pattern(n);
  if (pc.Uni == 1) return Pattern_Route::Time_Of_Flight;
  if (pc.Uni == 2) return Pattern_Route::Energy;
  const bool fast = selector == 1 || selector == 5;
  const bool tch = selector >= 10;
  if (!fast && !tch) return Pattern_Route::General;
  const int nph = std::clamp(job::Job().Control.Nph, 0, job::kMaxPhases);
  for (int p = 1; p <= nph; ++p) {
    if (job::Phase_Pattern(p, n).Contribution == 0) continue;
    const std::string why = fast ? fast_obstacle(n, p) : tch_obstacle(n, p);
    if (why.empty()) continue;
    namespace t = tavelox::textio;
    t::write_record(kListingUnit, " => Pattern " + t::fmt_i(n, 0) + ": phase " + t::fmt_i(p, 0) + " has " + why +
                                      "; the pattern takes the general constant-wavelength route");
    return Pattern_Route::General;
  }
  return fast ? Pattern_Route::Fast : Pattern_Route::Tch;
}

}  // namespace refine::pattern
