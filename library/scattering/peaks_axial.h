// Constant-wavelength pseudo-Voigt peaks with the low-angle asymmetry of
// axial divergence: the pseudo-Voigt is convoluted numerically (Gauss-Legendre,
// 6 to 1000 points chosen per peak) with the weight function of the axial-
// divergence model set by S_L (source/detector distance) and D_L (detector
// width/detector distance). Angles are in degrees at the interface, radians
// inside the trigonometric helpers. Arguments and results are single precision
// (the node angles and weights are worked out in double). No errors are
// reported; degenerate inputs are absorbed by guards.
// Reference: L. W. Finger, D. E. Cox & A. P. Jephcoat, J. Appl. Cryst. 27, 892 (1994).
#ifndef TAVELOX_SCATTERING_AXIAL_ASYMMETRY_H
#define TAVELOX_SCATTERING_AXIAL_ASYMMETRY_H

#include <memory>
#include <span>

namespace tavelox::peaks {

// Unit-area Gaussian (FWHM H, zero beyond |x - x0| > 6H), Lorentzian and
// pseudo-Voigt with their derivatives with respect to the position and H.
void Gauss_Norm_Derivs(float x, float x0, float H, float& dg_dx0, float& dg_dH, float& g) noexcept;
void Lorentz_Norm_Derivs(float x, float x0, float H, float& dl_dx0, float& dl_dH, float& l) noexcept;
void PVoigt_Norm_Derivs(float x, float x0, float eta, float H, float& dp_dx0, float& dp_dH, float& dp_deta,
                        float& p) noexcept;

// Helpers of the closed-form area of the weight function (radians). The
// profiles are normalised by the quadrature sum of the weights instead, the
// area their nodes actually integrate.
float Axial_Extreme_Angle(float a, float b) noexcept;
float Axial_Log_Term(float x) noexcept;

// Makes the Gauss-Legendre nodes and weights available (6, 10, 20, 40, 60,
// 80, 100, 150, 200, 300, 400, 600, 800 and 1000 points), each rule worked
// out once per process at its first use. Until it has run, every
// asymmetric profile is zero.
void Init_Gauss_Legendre_Points() noexcept;
// Empties the module arrays of the rules again (as before the first
// Init_Gauss_Legendre_Points) and forgets this thread's last set-up.
void Reset_Axial_Asymmetry_State() noexcept;

// Profile value P at x of a peak at two_theta0 with its derivatives. With
// use_asymmetry false, P is the plain pseudo-Voigt and the S_L, D_L
// derivatives are 0. With sum_difference true (or D_L < 1e-6) the two widths
// are p = (S_L - D_L)/2, q = (S_L + D_L)/2; otherwise p = S_L, q = D_L.
// The derivatives are those of the returned quadrature, nodes moving with
// the limits included. The quadrature (in v, 2phi = 2theta0 -+ v^2, one
// piece either side of the inflection angle) follows the exact convolution
// to some 1e-7 of the peak for widths H above a few 1e-3 degree, so the
// changes of the rule leave no visible step.
// The set-ups of the last four peaks are kept, each reused while two_theta0,
// S_L, D_L (each within 1e-6) and the choice of widths stay the same; a peak
// within 1e-6 of a stored position takes the stored profile shifted.
void Axial_Asym_PVoigt(float eta, float H, float S_L, float D_L, float x, float two_theta0, float& dp_dtt0,
                       float& dp_dH, float& dp_deta, float& dp_dSL, float& dp_dDL, float& P, bool use_asymmetry,
                       bool sum_difference) noexcept;

// The set-ups of the last four peaks held by the caller instead of the
// thread: work that evaluates its peaks through a cache of its own, cleared
// before it starts, gives results that do not depend on which peaks other
// work evaluated before it on the same thread (a peak within 1e-6 of a
// stored one takes that one's set-up). Results are those of the thread's
// cache under the same history.
class Axial_Peak_Cache {
 public:
  Axial_Peak_Cache();
  ~Axial_Peak_Cache();
  Axial_Peak_Cache(const Axial_Peak_Cache&) = delete;
  Axial_Peak_Cache& operator=(const Axial_Peak_Cache&) = delete;
  // Forgets every set-up.
  void Clear() noexcept;
  struct Store;
  Store& store() noexcept { return *store_; }

 private:
  std::unique_ptr<Store> store_;
};
void Axial_Asym_PVoigt(Axial_Peak_Cache& cache, float eta, float H, float S_L, float D_L, float x, float two_theta0,
                       float& dp_dtt0, float& dp_dH, float& dp_deta, float& dp_dSL, float& dp_dDL, float& P,
                       bool use_asymmetry, bool sum_difference) noexcept;

// The profile value at every x into the matching y (no derivatives). y must
// be at least as long as x.
void Axial_Asym_PVoigt_Points(std::span<const float> x, std::span<float> y, float two_theta0, float eta, float H,
                              float S_L, float D_L) noexcept;

namespace detail {
// Number of points of the Gauss-Legendre rule the set-up chose for the last
// asymmetric peak evaluated (for checks of the rule selection).
int last_rule_points() noexcept;
// Number of nodes lying between the lowest angle and the inflection angle
// of the weight function (the rule's points are shared between that piece
// and the one beyond the inflection angle).
int last_nodes_below_inflection() noexcept;
// The positive nodes (ascending) and weights of stored rule k (0..13) as
// they stand in the module arrays (zero before Init_Gauss_Legendre_Points).
std::span<const float> rule_nodes(int k) noexcept;
std::span<const float> rule_weights(int k) noexcept;
}  // namespace detail

}  // namespace tavelox::peaks

#endif
