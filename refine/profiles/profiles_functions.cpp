/*
 * Evaluates the shape of one diffraction peak at one point or over a run of points, with the
 * logarithmic slope and parameter derivatives that go with it. Profile_Function_Value is the
 * general route: it picks a formula by number, reads widths and offsets from the peak state and
 * the phase's shape tables, and leaves Shape_Slope behind in that state. Local_Profile_Values and
 * Tof_Profile_Values compute values alone in bulk, and keep the same order of operations so that
 * their results agree with the general route. Function 6 reads constants that Pearson_VII_Norm
 * must have filled for the current exponent beforehand. The TCH functions turn Gaussian and
 * Lorentzian widths into a total width and a mixing, and PV_Equivalent_Voigt_Widths goes the other
 * way.
 */
#include "refine/profiles/profiles_functions.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "foundations/maths_exp.h"
#include "foundations/maths_matrix.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "scattering/peaks.h"
#include "scattering/peaks_tof.h"

namespace refine::profiles {
namespace {

using detail::gauss;
using detail::kFourLn2;
using detail::kGaussNorm;
using detail::kLorentzNorm;
using detail::lorentz;
using detail::pv_norm;
using detail::pv_norm_slope;

constexpr float kSqrtPiOverLn2 = 2.128934f;   // sqrt(pi/ln 2)
// Lets the area of half a split peak be written as linear in its height fraction: H/4 (pi eta +
// sqrt(pi/ln 2) (1 - eta)) = H/4 (kSplitLorentz eta + kSqrtPiOverLn2).
constexpr float kSplitLorentz = 1.0126586f;   // pi - sqrt(pi/ln 2)
constexpr int kListingUnit = 7;


// Function 8: the tabulated profile at t = delta/H mixed between the two
// tables around key; D is written through slope.
float numerical_profile(float t, float key, float& d) noexcept {
  const auto& tab = job::Job().Profiles.Numerical_Profile_Tables;
  // Cleared first, so the early returns below leave a slope of 0 with their value of 0.
  d = 0.0f;
  const int nx = tab.N_X;
  if (nx < 2) return 0.0f;
  int k = 1;
  float phi = 0.0f;
  bool two_tables = false;
  if (tab.N_T > 1) {
    // Bisect_Table_N's result is used as a 1-based interval number, hence the k - 1 and j - 1 in
    // the subscripts.
    k = tavelox::maths::Bisect_Table_N(tab.T, tab.N_T, key);
    // At or past the last table the mixing would need a table beyond it:
    // the last table is used alone.
    if (k < tab.N_T) {
      const float span = tab.T[static_cast<std::size_t>(k)] - tab.T[static_cast<std::size_t>(k - 1)];
      // Linear weight of the upper table: with keys 10 and 20 and key = 12.5, phi is 0.25 and the
      // mix is 0.75 of the lower table plus 0.25 of the upper. Two equal keys would divide by
      // zero, so they give the lower table alone.
      phi = span != 0.0f ? (key - tab.T[static_cast<std::size_t>(k - 1)]) / span : 0.0f;
      two_tables = true;
    }
  }
  const int j = tavelox::maths::Bisect_Table_N(tab.X, nx, t);
  // The interpolation reads node j + 1, so a point at or past the last node has no interval and
  // counts as outside the peak.
  if (j >= nx) return 0.0f;
  const auto ju = static_cast<std::size_t>(j - 1);
  const auto ku = static_cast<std::size_t>(k - 1);
  float lo = tab.P[ju][ku];
  float hi = tab.P[ju + 1][ku];
  if (two_tables) {
    lo = (1.0f - phi) * lo + phi * tab.P[ju][ku + 1];
    hi = (1.0f - phi) * hi + phi * tab.P[ju + 1][ku + 1];
  }
  const float dx = tab.X[ju + 1] - tab.X[ju];
  const float slope = dx != 0.0f ? (hi - lo) / dx : 0.0f;
  const float value = lo + (t - tab.X[ju]) * slope;
  // D is defined by x = t^2, so df/dx = (df/dt)/(2t) and D = -slope/(2 t f). Near the centre or
  // where the profile almost vanishes the quotient would blow up, and D stays 0.
  if (std::fabs(t) > 1e-5f && value > 1e-5f) d = -slope / (2.0f * t * value);
  return value;
}

}  // namespace

float PV_Shape_Norm(float eta, float x) noexcept { return pv_norm(eta, gauss(x), lorentz(x)); }

float PV_Shape_Norm_Slope(float eta, float x) noexcept { return pv_norm_slope(eta, gauss(x), lorentz(x)); }

// The unit-area shape is linear in eta, so this derivative does not depend on eta and needs no
// such argument.
float PV_Shape_Norm_Eta(float x) noexcept { return PV_Shape_Norm_Eta_Of(gauss(x), lorentz(x)); }

float PV_Shape_Peak(float eta, float x) noexcept { return (1.0f - eta) * gauss(x) + eta * lorentz(x); }

float PV_Shape_Peak_Eta(float x) noexcept { return lorentz(x) - gauss(x); }

// Converts an area fraction to a height fraction. For eta = 0.5 it is 0.3183 / (0.4697 + 0.3183) =
// 0.404: a Lorentzian of the same area and width is lower than the Gaussian, so its share of the
// height is smaller.
float Split_Height_Fraction(float eta) noexcept {
  const float d = kGaussNorm * (1.0f - eta) + kLorentzNorm * eta;
  return d != 0.0f ? kLorentzNorm * eta / d : 0.0f;
}

float Split_Height_Fraction_Slope(float eta) noexcept {
  const float d = kGaussNorm * (1.0f - eta) + kLorentzNorm * eta;
  // In the quotient rule the terms in eta cancel, which leaves only the product of the two norms
  // over d^2.
  return d != 0.0f ? kGaussNorm * kLorentzNorm / (d * d) : 0.0f;
}

float Local_Profile_Value(int ifun, float x, float eta, float h) noexcept {
  // Each expression is the one of Profile_Function_Value below.
  switch (ifun) {
    case 0: return kGaussNorm * gauss(x) / h;
    case 1: return kLorentzNorm * lorentz(x) / h;
    // At half the width from the centre x = 0.25, so u = 1.41421 and u^2 = 2: the value is half
    // the peak's, which is what makes h a full width at half maximum.
    case 2: {
      const float u = 1.0f + 1.6568543f * x;
      return 0.81944966f / (u * u * h);
    }
    // Here x = 0.25 gives u = 1.5874 and u^1.5 = 2, again half height. The power is formed as r /
    // u to match the general route's rounding.
    case 3: {
      const float u = 1.0f + 2.3496041f * x;
      const float r = 1.0f / std::sqrt(u);
      return 0.76642096f * r / (u * h);
    }
    case 5: return pv_norm(eta, gauss(x), lorentz(x)) / h;
    default: return 0.0f;
  }
}

namespace {

// Eight floats as one value, read and written at any float's address; each
// operation is that of every lane alone (no fused multiply-add), so the
// lanes are the single values' bits.
typedef float Oct __attribute__((vector_size(32)));
// The alignment of 4 allows loads and stores at any float's address, and may_alias makes it legal
// to view float arrays through this type. With plain Oct the compiler could assume 32-byte
// alignment, and the accesses at x + q could trap.
typedef float Oct_At __attribute__((vector_size(32), aligned(4), may_alias));

// Function F's values: the Gaussian's exponentials (into out, as gauss
// gives them: the far tail 0, every other value with the library's bits),
// then the rest eight lanes at a time; the last values one by one.
template <int F>
[[gnu::always_inline]] inline void local_values_body(const float* __restrict x, float* __restrict out, int n, float eta,
                                                     float h) noexcept {
  if constexpr (F == 0 || F == 5) {
    // Only the run from the first to the last value short of the tail
    // goes through the exponential (a peak's extent reaches far into it).
    const auto tail = [x](int q) { return -kFourLn2 * x[q] <= -104.0f; };
    // If every value lies in the tail, first ends at n and last at n - 1, so the exponential call
    // below is skipped. The tail starts at x = 104 / 2.7726, about 37.5, or some 6.1 widths from
    // the centre.
    int first = 0, last = n - 1;
    while (first < n && tail(first)) ++first;
    while (last > first && tail(last)) --last;
    for (int q = 0; q < n; ++q) {
      const float a = -kFourLn2 * x[q];
      out[q] = a <= -104.0f ? 0.0f : a;
    }
    if (last >= first) {
      tavelox::maths::Exp_Floats(out + first, out + first, last - first + 1);
      // The run may still hold tail values when x is not monotonic. Their placeholder 0 has just
      // become exp(0) = 1, so they must be set to 0 again.
      for (int q = first; q <= last; ++q)
        if (-kFourLn2 * x[q] <= -104.0f) out[q] = 0.0f;
    }
  }
  // These products are grouped as pv_norm evaluates them from left to right, (1 - eta) * norm
  // first and then the shape. Another grouping could round differently and break the bitwise match
  // with the single value.
  const float gw = (1.0f - eta) * kGaussNorm, lw = eta * kLorentzNorm;
  int q = 0;
  for (; q + 8 <= n; q += 8) {
    const Oct X = *reinterpret_cast<const Oct_At*>(x + q);
    Oct v;
    if constexpr (F == 0) {
      const Oct G = *reinterpret_cast<const Oct_At*>(out + q);
      v = kGaussNorm * G / h;
    } else if constexpr (F == 1) {
      v = kLorentzNorm * (1.0f / (1.0f + 4.0f * X)) / h;
    } else if constexpr (F == 2) {
      const Oct u = 1.0f + 1.6568543f * X;
      v = 0.81944966f / (u * u * h);
    } else {
      const Oct G = *reinterpret_cast<const Oct_At*>(out + q);
      v = (gw * G + lw * (1.0f / (1.0f + 4.0f * X))) / h;
    }
    *reinterpret_cast<Oct_At*>(out + q) = v;
  }
  // The last n mod 8 points start afresh from x, overwriting any exponential already stored in
  // out. This is one reason x and out must not overlap.
  for (; q < n; ++q) out[q] = Local_Profile_Value(F, x[q], eta, h);
}

// The body is forced inline so that it is compiled with this function's instruction set. The
// target names avx2 alone, which does not enable fused multiply-add; adding fma would permit
// contractions that change the last bits.
template <int F>
[[gnu::target("avx2")]] void local_values_avx2(const float* x, float* out, int n, float eta, float h) noexcept {
  local_values_body<F>(x, out, n, eta, h);
}
template <int F>
void local_values_baseline(const float* x, float* out, int n, float eta, float h) noexcept {
  local_values_body<F>(x, out, n, eta, h);
}

template <int F>
void local_values(const float* x, float* out, int n, float eta, float h) noexcept {
  // Asked once per instantiation and then kept; the initialization of a local static is
  // thread-safe.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2)
    local_values_avx2<F>(x, out, n, eta, h);
  else
    local_values_baseline<F>(x, out, n, eta, h);
}

// A time-of-flight peak's Lorentzian part is on where its width gave it a
// mixing: the reflection stage leaves eta at 0 where gamma is 0.001 or less
// (where the part is off the kernel gives the same value). The switch the
// point stage leaves on a thread is that of its own last reflection.
bool tof_lorentzian(const job::Current_Profile_Values_Type& cp) noexcept { return cp.Tof_Eta != 0.0f; }

}  // namespace

void Local_Profile_Values(int ifun, const float* x, float* out, int n, float eta, float h) noexcept {
  switch (ifun) {
    case 0: return local_values<0>(x, out, n, eta, h);
    case 1: return local_values<1>(x, out, n, eta, h);
    case 2: return local_values<2>(x, out, n, eta, h);
    case 5: return local_values<5>(x, out, n, eta, h);
    // Function 3 comes here and gets its values one at a time; numbers without a local formula get
    // 0.
    default:
      for (int q = 0; q < n; ++q) out[q] = Local_Profile_Value(ifun, x[q], eta, h);
  }
}

void Tof_Profile_Values(int n, int ifun, const float* delta, float* out, int count,
                        job::Current_Profile_Values_Type& cp) {
  cp.Shape_Slope = 0.0f;
  if (count <= 0) return;
  if (ifun != 9 && ifun != 10 && ifun != 13) {
    for (int q = 0; q < count; ++q) out[q] = 0.0f;
    return;
  }
  const bool lorentzian = tof_lorentzian(cp);
  // The kernels read this switch rather than an argument, so it has to be set before the first
  // call for this peak.
  tavelox::peaks::Tof_Lorentzian_Flag = lorentzian;
  const bool moderator = ifun == 13;
  const int per_point = moderator ? 4 : 2;
  // Scratch space kept per thread. It only grows, and both vectors are resized together, so
  // testing the size of z is enough for e1 too.
  thread_local std::vector<std::complex<double>> z, e1;
  if (lorentzian) {
    // Each point owns a block of per_point consecutive arguments: 100 points of function 13 need
    // 400 entries, and point q starts at 4q. The evaluation loop below uses the same layout to
    // find its results.
    const auto most = static_cast<std::size_t>(count) * static_cast<std::size_t>(per_point);
    if (z.size() < most) z.resize(most), e1.resize(most);
    for (int q = 0; q < count; ++q) {
      std::complex<double>* at = z.data() + static_cast<std::size_t>(q) * static_cast<std::size_t>(per_point);
      if (moderator)
        tavelox::peaks::Tof_Moderator_E1_Arguments(delta[q], cp.Tof_Alpha, cp.Tof_Beta, cp.Tof_Fwhm, at);
      else
        tavelox::peaks::Tof_BackToBack_E1_Arguments(delta[q], cp.Tof_Alpha, cp.Tof_Beta, cp.Tof_Fwhm, at);
    }
    tavelox::peaks::Exp_Times_E1_Complex_Many(z.data(), e1.data(), static_cast<int>(most));
  }
  const float tof_2theta = moderator ? job::Global_Slot(n, job::global_slot::kLambda).Value : 0.0f;
  for (int q = 0; q < count; ++q) {
    // A null pointer tells the kernel that no precomputed values come with the point. The offsets
    // are taken from delta[q], so cp.Delta is neither read nor changed here.
    const std::complex<double>* v =
        lorentzian ? e1.data() + static_cast<std::size_t>(q) * static_cast<std::size_t>(per_point) : nullptr;
    float value = 0.0f;
    if (moderator)
      tavelox::peaks::Tof_Moderator_PVoigt(delta[q], cp.Tof_Lambda_Factor, cp.Tof_Alpha, cp.Tof_Beta, cp.Tof_Fwhm,
                                           cp.Tof_Eta, cp.Tof_Temperature, tof_2theta, value, nullptr, v);
    else
      tavelox::peaks::Tof_BackToBack_PVoigt(delta[q], cp.Tof_Alpha, cp.Tof_Beta, cp.Tof_Fwhm, cp.Tof_Eta, value,
                                            nullptr, v);
    out[q] = value;
  }
}

float Profile_Function_Value(int n, int ifun, float x, float key) {
  return Profile_Function_Value(n, ifun, x, key, job::Current_Profile(), nullptr, nullptr);
}

float Profile_Function_Value(int n, int ifun, float x, float key, job::Current_Profile_Values_Type& cp,
                             const job::Phase_Shape_Tables* given, tavelox::peaks::Axial_Peak_Cache* axial) {
  // The phase's tables, looked up only by the functions that read them.
  auto tables = [&]() -> const job::Phase_Shape_Tables& {
    return given != nullptr ? *given : job::Shape_Tables(cp.Phase, n);
  };
  // Cleared before the switch because the kernel functions do not set it; otherwise the slope of
  // the previous point would survive.
  cp.Shape_Slope = 0.0f;
  const float h = cp.Fwhm;
  switch (ifun) {
    case 0:
      // The logarithm of the Gaussian is linear in x, so D is the same constant at every point.
      cp.Shape_Slope = kFourLn2;
      return kGaussNorm * gauss(x) / h;
    case 1: {
      const float l = lorentz(x);
      cp.Shape_Slope = 4.0f * l;
      return kLorentzNorm * l / h;
    }
    case 2: {
      const float u = 1.0f + 1.6568543f * x;
      // From f ~ u^-2, D = 2 * 1.6568543 / u. Function 3 follows the same rule with the power 1.5:
      // 1.5 * 2.3496041 = 3.5244062.
      cp.Shape_Slope = 3.3137085f / u;
      return 0.81944966f / (u * u * h);
    }
    case 3: {
      const float u = 1.0f + 2.3496041f * x;
      cp.Shape_Slope = 3.5244062f / u;
      // u^1.5 as u sqrt(u), from one reciprocal square root.
      const float r = 1.0f / std::sqrt(u);
      return 0.76642096f * r / (u * h);
    }
    case 4: {
      const float eta = tables().Shape_Parameter;
      const float wp = cp.Side_Weight_Plus;
      const float wm = cp.Side_Weight_Minus;
      // The central weight is what the two sides leave, so the weights sum to 1 and the mix keeps
      // unit area. The side peaks are placed from cp.Delta, so x must be (cp.Delta / h)^2 for the
      // three to belong to the same point.
      const float w0 = 1.0f - wp - wm;
      const float ap = (cp.Delta + cp.Side_Offset) / h;
      const float am = (cp.Delta - cp.Side_Offset) / h;
      const float xp = ap * ap;
      const float xm = am * am;
      const float t = wp * PV_Shape_Norm(eta, xp) + w0 * PV_Shape_Norm(eta, x) + wm * PV_Shape_Norm(eta, xm);
      if (t != 0.0f) {
        // Each component's slope is taken at its own squared distance and weighted like its value;
        // a vanishing sum leaves D at 0 instead of dividing by it.
        cp.Shape_Slope = (wp * PV_Shape_Norm_Slope(eta, xp) + w0 * PV_Shape_Norm_Slope(eta, x) +
                          wm * PV_Shape_Norm_Slope(eta, xm)) /
                         t;
      }
      return t / h;
    }
    case 5: {
      // The Gaussian and the Lorentzian once for the value, its slope and
      // (kept in the peak state) its derivative by eta.
      const float eta = tables().Shape_Parameter;
      const Pseudo_Voigt_Point pv = Pseudo_Voigt_At(eta, x, h);
      cp.Gauss_Part = pv.Gauss;
      cp.Lorentz_Part = pv.Lorentz;
      cp.Shape_Slope = Pseudo_Voigt_Slope(pv, eta);
      return pv.Value;
    }
    case 6: {
      const auto& t6 = tables();
      const float m = t6.Shape_Parameter;
      // Norm and Width must belong to the current Shape_Parameter, so Pearson_VII_Norm has to run
      // again after each change of M. With M = 1 they are 2/pi and 4, and the expression becomes
      // the Lorentzian of function 1.
      const auto& c = t6.Pearson_VII_Constants;
      const float u = 1.0f + c.Width * x;
      cp.Shape_Slope = m * c.Width / u;
      return c.Norm / (std::pow(u, m) * h);
    }
    case 7:
    case 12: {
      float value = 0.0f;
      const float eta = tables().Shape_Parameter;
      if (axial != nullptr)
        tavelox::peaks::Axial_Asym_PVoigt(*axial, eta, h, cp.S_L, cp.D_L, cp.Point_Position, cp.Peak_Position,
                                          cp.Dvalue_Dposition, cp.Dvalue_Dfwhm, cp.Dvalue_Deta, cp.Dvalue_Ds_l,
                                          cp.Dvalue_Dd_l, value, cp.Asymmetry_On, cp.Asymmetry_Sum_Form);
      else
        tavelox::peaks::Axial_Asym_PVoigt(eta, h, cp.S_L, cp.D_L, cp.Point_Position, cp.Peak_Position,
                                          cp.Dvalue_Dposition, cp.Dvalue_Dfwhm, cp.Dvalue_Deta, cp.Dvalue_Ds_l,
                                          cp.Dvalue_Dd_l, value, cp.Asymmetry_On, cp.Asymmetry_Sum_Form);
      return value;
    }
    case 8: {
      // The table is read at the signed distance, not at x, so it can describe an asymmetric peak;
      // x is not used by this function.
      const float t = cp.Delta / h;
      float d = 0.0f;
      const float value = numerical_profile(t, key, d);
      cp.Shape_Slope = d;
      return value / h;
    }
    case 9:
    case 10: {
      float value = 0.0f;
      // Set on each call, since the flag may still hold the state of another reflection.
      tavelox::peaks::Tof_Lorentzian_Flag = tof_lorentzian(cp);
      tavelox::peaks::Tof_BackToBack_PVoigt(cp.Delta, cp.Tof_Alpha, cp.Tof_Beta, cp.Tof_Fwhm, cp.Tof_Eta, value);
      return value;
    }
    case 11: {
      const auto& t11 = tables();
      const float eta_left = Split_Height_Fraction(t11.Shape_Parameter);
      const float eta_right = Split_Height_Fraction(t11.Shape_Parameter_Right);
      // The centre itself belongs to the left half. Both halves have unit height there, so the
      // value is continuous across it; x must be reduced with the width of the side the point lies
      // on.
      const float eta = cp.Delta <= 0.0f ? eta_left : eta_right;
      const float l = lorentz(x);
      const float g = gauss(x);
      const float shape = eta * l + (1.0f - eta) * g;
      // Sum of the areas of the two halves. For two Gaussian halves with H = 1 it is 0.25 * 2 *
      // 2.128934 = 1.064467, and 1 / 1.064467 = 0.939437 is the Gaussian norm of function 0.
      const float area = 0.25f * ((kSplitLorentz * eta_left + kSqrtPiOverLn2) * cp.Fwhm +
                                  (kSplitLorentz * eta_right + kSqrtPiOverLn2) * cp.Fwhm_Right);
      if (std::fabs(shape) > 1e-6f) cp.Shape_Slope = (4.0f * eta * l * l + (1.0f - eta) * kFourLn2 * g) / shape;
      return shape / area;
    }
    case 13: {
      float value = 0.0f;
      const float tof_2theta = job::Global_Slot(n, job::global_slot::kLambda).Value;
      tavelox::peaks::Tof_Lorentzian_Flag = tof_lorentzian(cp);
      tavelox::peaks::Tof_Moderator_PVoigt(cp.Delta, cp.Tof_Lambda_Factor, cp.Tof_Alpha, cp.Tof_Beta, cp.Tof_Fwhm,
                                           cp.Tof_Eta, cp.Tof_Temperature, tof_2theta, value);
      return value;
    }
    default:
      job::Stop_Warning_Message(" Illegal profile function request", 1);
      return 0.0f;
  }
}

void Mixture_Profile_Derivative(int n, int which, float& out) noexcept {
  const auto& cp = job::Current_Profile();
  Mixture_Profile_Derivative(which, cp, job::Shape_Tables(cp.Phase, n), out);
}

void Mixture_Profile_Derivative(int which, const job::Current_Profile_Values_Type& cp,
                                const job::Phase_Shape_Tables& shape, float& out) noexcept {
  const float eta = shape.Shape_Parameter;
  const float t = cp.Delta / cp.Fwhm;
  const float s = cp.Side_Offset / cp.Fwhm;
  const float xp = (t + s) * (t + s);
  const float xm = (t - s) * (t - s);
  const float x0 = t * t;
  const float wp = cp.Side_Weight_Plus;
  const float wm = cp.Side_Weight_Minus;
  switch (which) {
    case 1:
      out = wp * PV_Shape_Norm_Eta(xp) + (1.0f - wp - wm) * PV_Shape_Norm_Eta(x0) + wm * PV_Shape_Norm_Eta(xm);
      break;
    case 2:
      // Raising one side's weight lowers the central weight by the same amount, hence the
      // difference between the side shape and the central one. The minus weight works alike.
      out = PV_Shape_Norm(eta, xp) - PV_Shape_Norm(eta, x0);
      break;
    case 3:
      out = PV_Shape_Norm(eta, xm) - PV_Shape_Norm(eta, x0);
      break;
    case 4:
      // Chain rule through xp and xm, whose derivatives by the offset are 2(t + s)/H and -2(t -
      // s)/H. PV_Shape_Norm_Slope is already -d/dx, which is why the plus side enters with the
      // minus sign.
      out = 2.0f * (wm * (t - s) * PV_Shape_Norm_Slope(eta, xm) - wp * (t + s) * PV_Shape_Norm_Slope(eta, xp)) /
            cp.Fwhm;
      break;
    default:
      break;
  }
}

namespace {

// psi(x) = d ln Gamma(x)/dx for x > 0: the recurrence psi(x) = psi(x + 1) - 1/x
// up to x >= 6, then the asymptotic series to x^-10 (its next term is below
// 1e-11 there).
double digamma(double x) noexcept {
  double shift = 0.0;
  // The smallest argument from Pearson_VII_Norm is M - 0.5 = 0.1, which takes six steps to reach
  // 6.1; an argument of 6 or more takes none.
  for (; x < 6.0; x += 1.0) shift -= 1.0 / x;
  const double z = 1.0 / (x * x);
  const double tail = z * (1.0 / 12 - z * (1.0 / 120 - z * (1.0 / 252 - z * (1.0 / 240 - z / 132))));
  return shift + std::log(x) - 0.5 / x - tail;
}

}  // namespace

void Pearson_VII_Norm(int n) {
  const auto& cp = job::Current_Profile();
  auto& tables = job::Shape_Tables(cp.Phase, n);
  const float big_m = tables.Shape_Parameter;
  // Past 1e4 the shape is Gaussian to single precision; a non-finite M has no
  // constants at all.
  if (!(big_m >= 0.6f && big_m <= 1.0e4f)) {
    // The test above is written as a negation because comparisons with NaN are false, so a NaN
    // exponent also ends up here. The existing constants are left untouched.
    std::string line = " => Unacceptable M value in calculating Pearson VII function";
    tavelox::textio::put_g(line, big_m, 14, 6);
    tavelox::textio::write_record(kListingUnit, line);
    job::Stop_Warning_Message(" Pearson VII M-value unacceptable!", 1);
    return;
  }
  // Worked in double and rounded once, so that each constant (and Norm_Slope,
  // the small difference of two terms near 1/(2M)) is the float nearest the
  // exact value: R = Gamma(M)/Gamma(M - 1/2), d ln R/dM = psi(M) - psi(M - 1/2),
  // r - 1 = 2^(1/M) - 1 without cancellation.
  const double m = big_m;
  const double ln2 = std::numbers::ln2;
  const double r = std::exp2(1.0 / m);
  const double r1 = std::expm1(ln2 / m);
  const double ratio = std::exp(std::lgamma(m) - std::lgamma(m - 0.5));
  // With the factor -1/M^2 this is the derivative of ln sqrt(2^(1/M) - 1) by M; Norm_Slope below
  // supplies that factor.
  const double root_slope = ln2 * r / (2.0 * r1);
  auto& c = tables.Pearson_VII_Constants;
  // Equals -M times the derivative of Width by M, since d(2^(1/M))/dM = -ln 2 * 2^(1/M) / M^2.
  c.Position_Slope = static_cast<float>(4.0 * ln2 * r / m);
  c.Root = static_cast<float>(std::sqrt(r1));
  c.Root_Slope = static_cast<float>(root_slope);
  c.Norm = static_cast<float>(2.0 * ratio * std::sqrt(r1) * std::numbers::inv_sqrtpi);
  // This is d ln(Norm)/dM. For M = 1 the digamma difference is 2 ln 2 and root_slope is ln 2,
  // which gives ln 2 = 0.693.
  c.Norm_Slope = static_cast<float>(digamma(m) - digamma(m - 0.5) - root_slope / (m * m));
  c.M_Width = static_cast<float>(4.0 * m * r1);
  c.Width = static_cast<float>(4.0 * r1);
}

void Gauss_Deriv_Terms(float a, float& f, float& g) noexcept {
  f = 2.0f * a * std::exp(-a * a);
  g = f * (4.0f * a * a - 3.0f);
}

namespace {

float tch_polynomial(float hg, float hl) noexcept {
  // Every term is of fifth degree in the widths, so the fifth root scales with them. For hg = hl =
  // 1 the sum is 11.671, h = 1.635, q = 0.612 and eta = 0.683.
  const float g2 = hg * hg, l2 = hl * hl;
  return g2 * g2 * hg + 2.69269f * g2 * g2 * hl + 2.42843f * g2 * hg * l2 + 4.47163f * g2 * l2 * hl +
         0.07842f * hg * l2 * l2 + l2 * l2 * hl;
}

float tch_eta(float q) noexcept {
  // The coefficients sum to 1, so q = 1 gives a pure Lorentzian. The floor keeps eta slightly
  // above 0 when hl is 0.
  const float eta = ((0.11116f * q - 0.47719f) * q + 1.36603f) * q;
  return eta < 1e-6f ? 1e-6f : eta;
}

// q = hl/h; 0 for a peak of no width (no Lorentzian part to speak of).
float tch_q(float hl, float h) noexcept { return h > 0.0f ? hl / h : 0.0f; }

void tch_width_derivs(float hg, float hl, float h, float& dh_dhg, float& dh_dhl) noexcept {
  const float h2 = h * h;
  // From h = P^(1/5), dh/dP = 1/(5 h^4); the brackets below are the derivatives of P. The h passed
  // in must therefore be the one computed from these same hg and hl. A zero width gives zero
  // derivatives.
  const float c = h2 > 0.0f ? 0.2f / (h2 * h2) : 0.0f;
  const float g2 = hg * hg, l2 = hl * hl;
  dh_dhg = c * (5.0f * g2 * g2 + 10.77076f * g2 * hg * hl + 7.2852902f * g2 * l2 + 8.94326f * hg * l2 * hl +
                0.07842f * l2 * l2);
  dh_dhl = c * (2.69269f * g2 * g2 + 4.85686f * g2 * hg * hl + 13.41489f * g2 * l2 + 0.31368f * hg * l2 * hl +
                5.0f * l2 * l2);
}

// Derivative of the cubic alone; the floor applied in tch_eta is not taken into account.
float tch_deta_dq(float q) noexcept { return (0.33348f * q - 0.95438f) * q + 1.36603f; }

}  // namespace

void TCH_FWHM_Eta(float hg, float hl, float& h, float& eta) noexcept {
  // A negative polynomial would give NaN here, so the widths must keep it at 0 or above;
  // TCH_Width_Terms takes the absolute value instead.
  h = std::pow(tch_polynomial(hg, hl), 0.2f);
  eta = tch_eta(tch_q(hl, h));
}

void TCH_FWHM_Eta_Derivs(float hg, float hl, float h, float& dh_dhg, float& dh_dhl, float& deta_dhg,
                         float& deta_dhl) noexcept {
  tch_width_derivs(hg, hl, h, dh_dhg, dh_dhl);
  const float q = tch_q(hl, h);
  const float deq = tch_deta_dq(q);
  if (h > 0.0f) {
    // eta depends on the widths only through q = hl/h. The Gaussian width acts through h alone,
    // giving -q dh/dhg / h, while the Lorentzian width also enters the numerator, giving (1 - q
    // dh/dhl) / h.
    deta_dhg = -deq * q * dh_dhg / h;
    deta_dhl = deq * (1.0f - q * dh_dhl) / h;
  } else {
    deta_dhg = deta_dhl = 0.0f;
  }
}

void TCH_Width_Terms(int mode, float hg, float hl, float& h, float& q, float* eta, float* dh_dhg, float* dh_dhl,
                     float* deta_dq) noexcept {
  // The modes build on each other: mode 0 produces the h that mode 1 reads and the q that mode 2
  // reads, so a caller must run it first or supply those values itself.
  switch (mode) {
    case 0:
      h = std::pow(std::fabs(tch_polynomial(hg, hl)), 0.2f);
      q = tch_q(hl, h);
      if (eta != nullptr) *eta = tch_eta(q);
      break;
    case 1:
      if (dh_dhg != nullptr && dh_dhl != nullptr) tch_width_derivs(hg, hl, h, *dh_dhg, *dh_dhl);
      break;
    case 2:
      if (deta_dq != nullptr) *deta_dq = tch_deta_dq(q);
      break;
    default:
      break;
  }
}

void PV_Equivalent_Voigt_Widths(float h, float eta, float& hg, float& hl) noexcept {
  constexpr float kTwoOverPi = 0.63661975f;
  constexpr float kSqrtPiOverLn2V = 2.1289341f;  // sqrt(pi/ln 2)
  // phi is the height of the unit-area pseudo-Voigt of width 1, running from 0.939 at eta = 0 to
  // 0.637 at eta = 1. beta = h/phi is then the peak's area divided by its height.
  const float phi = 2.0f * (eta / 3.14159265f + (1.0f - eta) / kSqrtPiOverLn2V);
  const float beta = h / phi;
  if (phi < kTwoOverPi) {
    hg = 2.0f * beta / kSqrtPiOverLn2V;
    hl = 0.0f;
  } else {
    hg = 2.0f * beta * ((1.8706f * phi - 2.2043f) * phi + 0.642f + 1.4187f * std::sqrt(phi - kTwoOverPi)) /
         kSqrtPiOverLn2V;
    hl = kTwoOverPi * beta * ((-1.7756f * phi - 0.4803f) * phi + 2.0207f);
  }
  // The fitted inversion gives hg of about -0.0047 h at eta = 1.
  if (!(hg > 0.0f)) hg = 0.0f;
  // Written as a negation so that a NaN also becomes 0, as for hg.
  if (!(hl > 0.0f)) hl = 0.0f;
}

}  // namespace refine::profiles
