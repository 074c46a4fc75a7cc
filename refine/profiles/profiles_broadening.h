// Microstructural line broadening and index-dependent shifts of one
// reflection of a phase in a pattern: the squared strain width DST2
// (STRAIN), the size width hz (Size_Broadening_Refl) and the position shift
// (Hkl_Shift_Refl), with their derivatives by the phase's coefficients. The
// scale of each follows the pattern's scattering variable (Uni). Single
// precision, no allocation, no state; a model number without a formula gives
// 0. The only failure (a reflection number above MaxREFLX in STRAIN) stops the
// run. Spherical-harmonic bases: M. Järvinen, J. Appl. Cryst. 26 (1993) 525;
// quartic strain forms: P. W. Stephens, J. Appl. Cryst. 32 (1999) 281.
#ifndef REFINE_PROFILES_PROFILES_BROADENING_H
#define REFINE_PROFILES_PROFILES_BROADENING_H

#include <array>

namespace refine::profiles {

// The phase's metric coefficients: V[0][0] = A, V[1][1] = B, V[2][2] = C,
// V[1][2] = D, V[0][2] = E, V[0][1] = F, so that 1/d^2 = A h^2 + B k^2 +
// C l^2 + D kl + E hl + F hk (the upper triangle only is read).
using Metric_Coefficients = std::array<std::array<float, 3>, 3>;
// Derivatives by the model's coefficients; entry i (0-based) belongs to phase
// item 18 + i (strain), 51 + i (size) or 64 + i (shift).
using Broadening_Derivatives = std::array<float, 21>;

// n pattern, irefl the reflection's number, phase 1..16, m = 1/d^2. deriv,
// when given, is cleared and receives the derivatives of the model's
// coefficients (the others stay 0).
void STRAIN(int n, int irefl, float h, float k, float l, int phase, float& dst2, float m, const Metric_Coefficients& v,
            Broadening_Derivatives* deriv = nullptr);

// iwave: the wavelength component 1 or 2 of the reflection (2theta patterns).
void Size_Broadening_Refl(int n, int irefl, int iwave, float h, float k, float l, int phase, float& hz, float m,
                          const Metric_Coefficients& v, Broadening_Derivatives* deriv = nullptr) noexcept;

// x: tan(theta) (2theta patterns), the d-spacing (time of flight) or 1/d (energy).
void Hkl_Shift_Refl(int n, int irefl, int iwave, float h, float k, float l, int phase, float x, float& shift,
                    float m, const Metric_Coefficients& v, Broadening_Derivatives* deriv = nullptr) noexcept;

}  // namespace refine::profiles

#endif
