// Peak-profile functions of the refinement program: the shapes of one peak at
// one point and their helpers, in single precision. The widths are full
// widths at half maximum in the pattern's own unit; eta is the Lorentzian
// fraction of a pseudo-Voigt (the pseudo-Voigt approximation of the Voigt
// function: P. Thompson, D. E. Cox & J. B. Hastings, J. Appl. Cryst. 20
// (1987) 79). The peak being evaluated is the job's Current_Profile_Values;
// the shape constants come from the per-phase Shape_Tables. Pattern and phase
// numbers are 1-based. The only failures (an unknown function, a Pearson VII
// exponent below 0.6) stop the run through the front end's stop box.
#ifndef REFINE_PROFILES_PROFILES_FUNCTIONS_H
#define REFINE_PROFILES_PROFILES_FUNCTIONS_H

#include <cmath>

#include "refine/job/job_data.h"

namespace tavelox::peaks {
class Axial_Peak_Cache;
}

namespace refine::profiles {

// Value of profile function ifun (0..13) of pattern n for the phase of
// Current_Profile_Values, at the reduced squared distance x = (delta/H)^2
// (functions 0-6 and 11); key is the reference value of function 8. Writes
// Shape_Slope D = -(1/f) df/dx (0 for the kernel functions 7, 9, 10, 12, 13,
// which return their kernel's value; 7 and 12 also write the five
// derivative fields). Functions 0-6, 8 and 11 have unit area in delta.
float Profile_Function_Value(int n, int ifun, float x, float key);

// The same with the peak's state given, for work that runs beside other
// work: cp stands for Current_Profile_Values (read and written as above),
// shape for the Shape_Tables of (cp.Phase, n) (null: those tables), axial
// for the kernel's set-ups of functions 7 and 12 (null: the thread's own).
// Nothing else of the job is written.
float Profile_Function_Value(int n, int ifun, float x, float key, job::Current_Profile_Values_Type& cp,
                             const job::Phase_Shape_Tables* shape, tavelox::peaks::Axial_Peak_Cache* axial);

// The value alone of the functions whose peak needs no state but its
// width h and, for function 5, its mixing eta (0, 1, 2, 3 and 5): the same
// number, bit for bit, as Profile_Function_Value gives them, without the
// slope. Any other function gives 0.
float Local_Profile_Value(int ifun, float x, float eta, float h) noexcept;
// The same at the n reduced distances x[0 .. n), into out[0 .. n) (which
// must not overlap x); functions 0, 1, 2 and 5 in vectors, each lane with
// the operations of the single value.
void Local_Profile_Values(int ifun, const float* x, float* out, int n, float eta, float h) noexcept;

// The time-of-flight functions (9, 10 and 13) at count points of one peak,
// whose state cp holds but for Delta, each point's own in delta[0 ..
// count): into out, each value Profile_Function_Value gives at that Delta,
// bit for bit, the values e^z E1(z) of the Lorentzian parts formed side by
// side first. Any other function gives 0.
void Tof_Profile_Values(int n, int ifun, const float* delta, float* out, int count,
                        job::Current_Profile_Values_Type& cp);

// The pseudo-Voigt of function 5 at the reduced squared distance x, of width
// h and Lorentzian fraction eta: its value, the unit Gaussian and Lorentzian
// it mixes (Gauss_Part and Lorentz_Part) and their mix of unit area; then,
// only where it is wanted, its Shape_Slope D. The operations of
// Profile_Function_Value's function 5 (which forms them here), which the
// general route's point stage takes lane by lane in vectors.
struct Pseudo_Voigt_Point {
  float Value = 0.0f, Gauss = 0.0f, Lorentz = 0.0f, Norm = 0.0f;
};
inline Pseudo_Voigt_Point Pseudo_Voigt_At(float eta, float x, float h) noexcept;
inline float Pseudo_Voigt_Slope(const Pseudo_Voigt_Point& p, float eta) noexcept;

// Derivative of the tripled pseudo-Voigt (function 4) without its 1/H, by
// which = 1 eta, 2 the plus weight, 3 the minus weight, 4 the offset (this one
// divided by H); any other which leaves out unchanged.
void Mixture_Profile_Derivative(int n, int which, float& out) noexcept;
// The same with the peak's state and shape tables given.
void Mixture_Profile_Derivative(int which, const job::Current_Profile_Values_Type& cp,
                                const job::Phase_Shape_Tables& shape, float& out) noexcept;

// Fills Pearson_VII_Constants of (Phase, n) from M = Shape_Parameter(Phase, n).
// M below 0.6 writes a listing line and stops the run.
void Pearson_VII_Norm(int n);

// f = 2a exp(-a^2), g = f (4a^2 - 3).
void Gauss_Deriv_Terms(float a, float& f, float& g) noexcept;

// Total width h and mixing eta of the pseudo-Voigt of Gaussian width hg and
// Lorentzian width hl, and the derivatives of h and eta by hg and hl.
void TCH_FWHM_Eta(float hg, float hl, float& h, float& eta) noexcept;
void TCH_FWHM_Eta_Derivs(float hg, float hl, float h, float& dh_dhg, float& dh_dhl, float& deta_dhg,
                         float& deta_dhl) noexcept;
// mode 0: h (of |P|), q = hl/h and, with eta, eta; mode 1: with h given, both
// width derivatives; mode 2: with q given, d eta/dq. A mode whose outputs are
// absent does nothing.
void TCH_Width_Terms(int mode, float hg, float hl, float& h, float& q, float* eta = nullptr, float* dh_dhg = nullptr,
                     float* dh_dhl = nullptr, float* deta_dq = nullptr) noexcept;

// Pseudo-Voigt shapes at the reduced squared distance x: of unit area in
// delta/H (Norm), its -d/dx (Norm_Slope) and d/d eta (Norm_Eta); of unit
// height (Peak) and its d/d eta (Peak_Eta).
float PV_Shape_Norm(float eta, float x) noexcept;
float PV_Shape_Norm_Slope(float eta, float x) noexcept;
float PV_Shape_Norm_Eta(float x) noexcept;
// Norm_Eta from the unit Gaussian g and Lorentzian l at x (Gauss_Part and
// Lorentz_Part of the peak state after a value of function 5).
inline float PV_Shape_Norm_Eta_Of(float g, float l) noexcept;
float PV_Shape_Peak(float eta, float x) noexcept;
float PV_Shape_Peak_Eta(float x) noexcept;

// The split pseudo-Voigt (function 11) mixes each half by areas, as function 5
// does: a half of area fraction eta is the unit-height mix of height fraction
// Split_Height_Fraction(eta) = (2/pi) eta / ((1 - eta) 2 sqrt(ln 2/pi) + (2/pi) eta),
// so that equal halves give function 5 exactly. Its d/d eta:
float Split_Height_Fraction(float eta) noexcept;
float Split_Height_Fraction_Slope(float eta) noexcept;

// The Gaussian and Lorentzian widths (hg, hl) of the Voigt function whose
// pseudo-Voigt approximation has the total width h and the mixing eta; both
// are held at 0 or above (the fitted inversion dips below 0 near eta = 1).
void PV_Equivalent_Voigt_Widths(float h, float eta, float& hg, float& hl) noexcept;

// ---------------------------------------------------------------------------
// The unit Gaussian and Lorentzian of the pseudo-Voigt shapes, in line.
// ---------------------------------------------------------------------------
namespace detail {

inline constexpr float kFourLn2 = 2.7725887f;       // 4 ln 2
inline constexpr float kGaussNorm = 0.93943727f;    // 2 sqrt(ln 2/pi)
inline constexpr float kLorentzNorm = 0.63661975f;  // 2/pi

// Far in the tail the exponential is exactly 0 in single precision
// (e^-104 is below half the smallest subnormal): returned at once, without
// the library's underflow path.
inline float gauss(float x) noexcept {
  const float a = -kFourLn2 * x;
  return a <= -104.0f ? 0.0f : std::exp(a);
}
inline float lorentz(float x) noexcept { return 1.0f / (1.0f + 4.0f * x); }

// The pseudo-Voigt of unit area and its slope from the unit Gaussian g and
// Lorentzian l at the point.
inline float pv_norm(float eta, float g, float l) noexcept {
  return (1.0f - eta) * kGaussNorm * g + eta * kLorentzNorm * l;
}
inline float pv_norm_slope(float eta, float g, float l) noexcept {
  return eta * 2.546479f * l * l + (1.0f - eta) * 2.6046731f * g;
}

}  // namespace detail

inline float PV_Shape_Norm_Eta_Of(float g, float l) noexcept {
  return detail::kLorentzNorm * l - detail::kGaussNorm * g;
}

inline Pseudo_Voigt_Point Pseudo_Voigt_At(float eta, float x, float h) noexcept {
  Pseudo_Voigt_Point p;
  p.Gauss = detail::gauss(x);
  p.Lorentz = detail::lorentz(x);
  p.Norm = detail::pv_norm(eta, p.Gauss, p.Lorentz);
  p.Value = p.Norm / h;
  return p;
}

inline float Pseudo_Voigt_Slope(const Pseudo_Voigt_Point& p, float eta) noexcept {
  return p.Norm != 0.0f ? detail::pv_norm_slope(eta, p.Gauss, p.Lorentz) / p.Norm : 0.0f;
}

}  // namespace refine::profiles

#endif
