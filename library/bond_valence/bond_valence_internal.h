// Shared by the selection, the sums and the cost functions: the cut-off
// fraction, the charge sign and the consistency checks of a configuration
// against the pair tables and the neighbour table. Internal to the module;
// the checks set BVS_Error / BVS_Error_Text naming the routine.
#ifndef TAVELOX_BOND_VALENCE_BOND_VALENCE_INTERNAL_H
#define TAVELOX_BOND_VALENCE_BOND_VALENCE_INTERNAL_H

#include <string_view>

#include "bond_valence/bond_valence.h"

namespace tavelox::bond_valence::detail {

// Tol in percent as a fraction; a tolerance not above 0.1 % means 20 %.
inline float tolerance_fraction(float tol) noexcept {
  const float t = tol / 100.0f;
  return t > 0.001f ? t : 0.2f;
}

// -1 for a negative charge, +1 otherwise (a charge of 0 counts as positive).
inline int charge_sign(float charge) noexcept { return charge < 0.0f ? -1 : 1; }

// Counts, species, radii, every atom's species number and the pair tables'
// size agree with each other.
bool configuration_ok(const BV_Atom_Config_Type& Conf, std::string_view routine);

// The configuration has species and they are set up (counts agree, every
// species named): what the pair-table selections need before they start.
bool species_set_up(const BV_Atom_Config_Type& Conf, std::string_view routine);

// The neighbour table has a row for every atom, counts within its width and
// neighbour numbers inside the configuration.
bool neighbour_table_ok(const BV_Atom_Config_Type& Conf, std::string_view routine);

// Sets " Bond-Valence parameters not found for pair: " with the cation's label
// without trailing blanks, "-" and the anion's four characters; a and b are
// 0-based species numbers, either order.
void missing_pair_error(const BV_Atom_Config_Type& Conf, int a, int b);

}  // namespace tavelox::bond_valence::detail

#endif
