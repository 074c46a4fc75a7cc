#include "refine/profiles/profiles_functions.h"

#include <cmath>

namespace refine::profiles {

void PV_Equivalent_Voigt_Widths(float h, float eta, float& hg, float& hl) noexcept {
  constexpr float kTwoOverPi = 0.63661975f;
  constexpr float kSqrtPiOverLn2 = 2.1289341f;  // sqrt(pi/ln 2)
  const float phi = 2.0f * (eta / 3.14159265f + (1.0f - eta) / kSqrtPiOverLn2);
  const float beta = h / phi;
  if (phi < kTwoOverPi) {
    hg = 2.0f * beta / kSqrtPiOverLn2;
    hl = 0.0f;
    return;
  }
  hg = 2.0f * beta * ((1.8706f * phi - 2.2043f) * phi + 0.642f + 1.4187f * std::sqrt(phi - kTwoOverPi)) /
       kSqrtPiOverLn2;
  hl = kTwoOverPi * beta * ((-1.7756f * phi - 0.4803f) * phi + 2.0207f);
}

}  // namespace refine::profiles
