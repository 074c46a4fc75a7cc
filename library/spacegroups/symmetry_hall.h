// Space-group symmetry: the Hall-symbol parser ("-P 2ac 2n", "P 61 2 (0 0 -1)")
// giving the reduced operator set of a group: no centring translations and no
// products with the inversion. Arithmetic in twelfths of the cell edges.
// Error state: Symmetry_Error. Reference: S. R. Hall, Acta Cryst. A37 (1981) 517.
#ifndef TAVELOX_SPACEGROUPS_SYMMETRY_HALL_H
#define TAVELOX_SPACEGROUPS_SYMMETRY_HALL_H

#include <array>
#include <span>
#include <string_view>

#include "foundations/textio_fixed_text.h"
#include "foundations/core_matrix.h"
#include "spacegroups/symmetry_record.h"

namespace tavelox::symmetry {

inline constexpr int kMaxHallOps = 24;

// The reduced operator set of a group as a symbol parser returns it.
struct Reduced_Operator_Set {
  int Crystal_System = 0;  // 1-7
  int Centric_Code = 1;    // 1 acentric, 2 inversion at the origin, 0 at Inversion_Centre
  int Lattice_Code = 0;    // 1-7 (P A B C I R F)
  int Num_Ops = 0;         // operators in Rot / Trans
  std::array<Mat3<int>, kMaxHallOps> Rot{};
  std::array<Vec3<float>, kMaxHallOps> Trans{};
  textio::FixedText<2> Bravais;  // blank until set
  Vec3<float> Inversion_Centre{};
  int Num_Generators = 1;  // matrix symbols read
  friend bool operator==(const Reduced_Operator_Set&, const Reduced_Operator_Set&) = default;
};

// The value-returning core of Operators_From_Hall_Symbol: the same reading,
// error state and current lattice; on a failure the fields hold what they held
// at that moment (Num_Ops 0).
Reduced_Operator_Set Hall_Operators(std::string_view hall);

// Reads the first 16 characters of hall. Outputs: crystal system 1-7, centric
// code (1 acentric, 2 inversion at the origin, 0 inversion at inversion_centre),
// lattice code ibravl 1-7, the reduced operators (rot and trans must hold 24;
// they are zeroed first), the Bravais symbol ("mC") and the number of matrix
// symbols read. An inversion written as a matrix symbol ("P 2 2 -1", "-1n") is
// taken as the centre, never as a generator. Sets Current_Lattice_Centring.
void Operators_From_Hall_Symbol(int& crystal_system, int& centric_code, int& ibravl, int& num_ops,
                                std::span<Mat3<int>> rot, std::span<Vec3<float>> trans,
                                textio::FixedText<2>& bravais, Vec3<float>& inversion_centre, int& num_generators,
                                std::string_view hall);

}  // namespace tavelox::symmetry

#endif
