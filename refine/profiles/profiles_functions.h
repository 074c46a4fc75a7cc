// Peak-profile functions of the refinement program: the shapes of one peak at
// one point and their helpers, in single precision. The widths are full
// widths at half maximum in the pattern's own unit; eta is the Lorentzian
// fraction of a pseudo-Voigt (the pseudo-Voigt approximation of the Voigt
// function: P. Thompson, D. E. Cox & J. B. Hastings, J. Appl. Cryst. 20
// (1987) 79). No error state: every input gives a result.
#ifndef REFINE_PROFILES_PROFILES_FUNCTIONS_H
#define REFINE_PROFILES_PROFILES_FUNCTIONS_H

namespace refine::profiles {

// The Gaussian and Lorentzian widths (hg, hl) of the Voigt function whose
// pseudo-Voigt approximation has the total width h and the mixing eta.
void PV_Equivalent_Voigt_Widths(float h, float eta, float& hg, float& hl) noexcept;

}  // namespace refine::profiles

#endif
