// The two records of the magnetic-structure module that the refinement codes
// read and write: the magnetic domains (populations with codes) and, of the
// magnetic symmetry, the frame of the Fourier coefficients of the moments.
// Laid out as the magnetic-structure module defines them; at most 24 domains,
// entry [0] of a domain and [1] for its chirality partner.
#ifndef TAVELOX_OPTIMISE_REFCODES_MAGNETIC_H
#define TAVELOX_OPTIMISE_REFCODES_MAGNETIC_H

#include <array>

#include "foundations/core_matrix.h"
#include "foundations/textio_fixed_text.h"

namespace tavelox::magnetic {

inline constexpr int kMax_Domains = 24;

struct Magnetic_Domain_Type {
  int Num_Domains = 0;
  bool Chirality = false;
  bool Domain_Trans = false;
  bool Twin = false;
  std::array<Mat3<int>, kMax_Domains> DMat{};
  std::array<Vec3<float>, kMax_Domains> DTr{};
  std::array<std::array<float, kMax_Domains>, 2> Pop{};
  std::array<std::array<int, kMax_Domains>, 2> Pop_Code{};
  std::array<std::array<float, kMax_Domains>, 2> Pop_Mult{};
  std::array<std::array<float, kMax_Domains>, 2> Pop_Aux{};
  std::array<std::array<textio::FixedText<10>, kMax_Domains>, 2> Lab{};
};

// Only the frame is held here: "Crystal_Frame" (default) or "Spherical_Frame".
struct Magnetic_Symmetry_Type {
  textio::FixedText<15> Coeff_Frame = "Crystal_Frame";
};

}  // namespace tavelox::magnetic

#endif
