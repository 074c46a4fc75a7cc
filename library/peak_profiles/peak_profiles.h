// Peak shapes of diffraction profiles: nine shapes as value functions and as
// derivative routines. x is the distance from the peak position in the unit
// of the widths; all shapes have unit area except the back-to-back
// exponential (area 1/2). Single precision throughout, no allocation, no
// error state. Pseudo-Voigt widths after Thompson, Cox and Hastings (1987).
#ifndef TAVELOX_PEAK_PROFILES_PEAK_PROFILES_H
#define TAVELOX_PEAK_PROFILES_PEAK_PROFILES_H

#include <cstddef>
#include <span>

namespace tavelox::peak_profiles {

// Number of elements each derivative routine writes into `deriv`: the
// derivative with respect to x first, then one per parameter in order.
inline constexpr std::size_t kBackToBackExpDerivs = 3;    // x, alpha, beta
inline constexpr std::size_t kExponentialDerivs = 2;      // x, alpha
inline constexpr std::size_t kGaussianDerivs = 2;         // x, H
inline constexpr std::size_t kHatDerivs = 2;              // x, H
inline constexpr std::size_t kIkedaCarpenterDerivs = 4;   // x, alpha, beta, R
inline constexpr std::size_t kLorentzianDerivs = 2;       // x, H
inline constexpr std::size_t kPseudoVoigtDerivs = 3;      // x, H, eta
inline constexpr std::size_t kSplitPseudoVoigtDerivs = 5; // x, H1, H2, eta1, eta2
inline constexpr std::size_t kTCHPseudoVoigtDerivs = 3;   // x, HG, HL

// ---------------------------------------------------------------------------
// Value functions: (x, par) -> value. Only the leading elements of `par`
// named below are read; `par` must hold at least that many.
// ---------------------------------------------------------------------------

// par = (alpha, beta): N exp(alpha x) for x < 0, N exp(-beta x) for x >= 0,
// N = 0.5 alpha beta / (alpha + beta).
float Profile_BackToBack_Exp(float x, std::span<const float> par) noexcept;
// par = (alpha): 0 for x < 0, alpha exp(-alpha x) for x >= 0.
float Profile_Exponential(float x, std::span<const float> par) noexcept;
// par = (H): unit-area Gaussian of full width at half maximum H.
float Profile_Gaussian(float x, std::span<const float> par) noexcept;
// par = (H): 1/H for -H/2 <= x <= H/2 (edges included), else 0.
float Profile_Hat(float x, std::span<const float> par) noexcept;
// par = (alpha, beta, R): Ikeda-Carpenter moderator pulse; 0 for x < 0.
// Singular for alpha = beta.
float Profile_Ikeda_Carpenter(float x, std::span<const float> par) noexcept;
// par = (H): unit-area Lorentzian of full width at half maximum H.
float Profile_Lorentzian(float x, std::span<const float> par) noexcept;
// par = (H, eta): (1 - eta) Gaussian + eta Lorentzian of the same width.
float Profile_PseudoVoigt(float x, std::span<const float> par) noexcept;
// par = (H1, H2, eta1, eta2): unit-height mixtures of the left (x < 0) and
// right (x >= 0) sides divided by the normaliser of the whole peak.
float Profile_Split_PseudoVoigt(float x, std::span<const float> par) noexcept;
// par = (HG, HL): pseudo-Voigt with H and eta from the Gaussian and
// Lorentzian widths (see TCH_Width_And_Eta).
float Profile_TCH_PseudoVoigt(float x, std::span<const float> par) noexcept;

// ---------------------------------------------------------------------------
// Derivative routines: (x, par, value, deriv). `value` receives the same
// number as the value function. When `deriv` is not empty it receives the
// partial derivatives (x first, then the parameters in order), as many as
// the k...Derivs constant above says or as fit, whichever is fewer. Where a
// shape is 0 for x < 0, every derivative is 0 there; the jumps of the hat
// at +-H/2 are not differentiated.
// ---------------------------------------------------------------------------

void Profile_BackToBack_Exp_Der(float x, std::span<const float> par, float& value,
                                std::span<float> deriv = {}) noexcept;
void Profile_Exponential_Der(float x, std::span<const float> par, float& value,
                             std::span<float> deriv = {}) noexcept;
void Profile_Gaussian_Der(float x, std::span<const float> par, float& value,
                          std::span<float> deriv = {}) noexcept;
void Profile_Hat_Der(float x, std::span<const float> par, float& value,
                     std::span<float> deriv = {}) noexcept;
void Profile_Ikeda_Carpenter_Der(float x, std::span<const float> par, float& value,
                                 std::span<float> deriv = {}) noexcept;
void Profile_Lorentzian_Der(float x, std::span<const float> par, float& value,
                            std::span<float> deriv = {}) noexcept;
void Profile_PseudoVoigt_Der(float x, std::span<const float> par, float& value,
                             std::span<float> deriv = {}) noexcept;
void Profile_Split_PseudoVoigt_Der(float x, std::span<const float> par, float& value,
                                   std::span<float> deriv = {}) noexcept;
void Profile_TCH_PseudoVoigt_Der(float x, std::span<const float> par, float& value,
                                 std::span<float> deriv = {}) noexcept;

// ---------------------------------------------------------------------------
// Thompson-Cox-Hastings widths shared by the TCH shape and its callers:
// H = |HG^5 + 2.69269 HG^4 HL + 2.42843 HG^3 HL^2 + 4.47163 HG^2 HL^3
//      + 0.07842 HG HL^4 + HL^5|^0.2,
// q = HL/H, eta = 1.36603 q - 0.47719 q^2 + 0.11116 q^3 raised to 1e-6.
// ---------------------------------------------------------------------------

struct TCHWidths {
  float H = 0.0f;
  float eta = 0.0f;
};

TCHWidths TCH_Width_And_Eta(float HG, float HL) noexcept;

}  // namespace tavelox::peak_profiles

#endif  // TAVELOX_PEAK_PROFILES_PEAK_PROFILES_H
