// Space-group symmetry: the Hall-symbol parser ("-P 2ac 2n", "P 61 2 (0 0 -1)")
// giving the reduced operator set of a group: no centring translations and no
// products with the inversion. Arithmetic in twelfths of the cell edges.
// Error state: Symmetry_Error. Reference: S. R. Hall, Acta Cryst. A37 (1981) 517.
#ifndef TAVELOX_SPACEGROUPS_SYMMETRY_HALL_H
#define TAVELOX_SPACEGROUPS_SYMMETRY_HALL_H

#include <span>
#include <string_view>

#include "foundations/textio_fixed_text.h"
#include "foundations/core_matrix.h"
#include "spacegroups/symmetry_record.h"

namespace tavelox::symmetry {

inline constexpr int kMaxHallOps = 24;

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
