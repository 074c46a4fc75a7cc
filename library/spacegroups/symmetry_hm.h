// Space-group symmetry: Hermann-Mauguin symbols ("P 21/C", "F D -3 M") split
// into a lattice letter and three symmetry directions, checked, and turned into
// the reduced operator set of the group (no centring translations, no products
// with the inversion). Error state: Symmetry_Error. Reference: International
// Tables for Crystallography, Volume A, Section 4.1 (symbols) and Part 7.
#ifndef TAVELOX_SPACEGROUPS_SYMMETRY_HM_H
#define TAVELOX_SPACEGROUPS_SYMMETRY_HM_H

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "foundations/textio_fixed_text.h"
#include "foundations/core_matrix.h"
#include "spacegroups/symmetry_hall.h"
#include "spacegroups/symmetry_record.h"

namespace tavelox::symmetry {

// Direction j (0-2), character position k (0-3); blank where nothing was written.
using Symmetry_Directions = std::array<std::array<char, 4>, 3>;

// Syntax check of the three directions of a symbol: allowed characters
// "123456ABCDMNP/- ", no fivefold axis, no repeated character, no plane next to
// an axis, one plane per direction, screw subscripts below the order.
void Check_Symmetry_Direction(const Symmetry_Directions& s);

// Brings the first n translations into [0,1); centric_code, when given,
// becomes 2 - acentric_flag.
void Reduce_Translations_To_Cell(int n, int acentric_flag, std::span<Vec3<float>> trans,
                                 int* centric_code = nullptr) noexcept;

// The value-returning core of Get_Operators_From_HM_Symbol: the same reading,
// error state and current lattice. On a failure Num_Ops is 1 (the identity);
// Crystal_System and Bravais are set (non-zero) once the symbol was split,
// Centric_Code means something only after a build. Num_Generators is 0.
Reduced_Operator_Set HM_Operators(std::string_view symbol);

// Reduced operator set of a Hermann-Mauguin symbol (no origin-choice suffix).
// rot and trans must hold 24 operators. Outputs: crystal system 1-7, centric
// code (1 or 2, written only on success), lattice code 1-7, the number of
// operators, the Bravais symbol ("mP"). Sets Current_Lattice_Centring.
void Get_Operators_From_HM_Symbol(int& crystal_system, int& centric_code, int& lattice_code, int& num_ops,
                                  std::span<Mat3<int>> rot, std::span<Vec3<float>> trans,
                                  textio::FixedText<2>& lattice_symbol, std::string_view symbol);

namespace detail {
// False, with the reason in why, for a symbol the parser reads but that names
// no space group: a "1" where an axis or plane is needed ("P 1 2", "P 4/m 1 1",
// "P 6 1 1"), a missing direction read as a mirror ("B 2 2"), more than one
// direction other than 1 in a full monoclinic symbol ("P 2 1 2"), or more than
// three directions. Symbols the parser refuses pass (it names their fault).
bool hm_symbol_names_a_group(std::string_view symbol, std::string& why);
}  // namespace detail

}  // namespace tavelox::symmetry

#endif
