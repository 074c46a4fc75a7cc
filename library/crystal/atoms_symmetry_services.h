// Site services over a space-group record that the atoms module needs and the
// symmetry module does not offer yet: the stabiliser of a point and the
// multiplicity of a position. Points are fractional; operator numbers 1-based.
// No error state: the results are counts.
#ifndef TAVELOX_CRYSTAL_ATOMS_SYMMETRY_SERVICES_H
#define TAVELOX_CRYSTAL_ATOMS_SYMMETRY_SERVICES_H

#include <array>

#include "foundations/matrix.h"
#include "spacegroups/symmetry_record.h"

namespace tavelox::crystal::detail {

inline constexpr int kMax_Stabilizer_Ops = 48;

// Operators of spg.Ops (at most Multiplicity of them) that map x onto itself
// up to a lattice translation L: sum |Rot.x + Trans + L - x| <= 4e-4, with L
// the nearest integer vector. count entries of ops (1-based numbers, the
// identity first as Ops starts with it) and translations are filled; at most 48.
void Site_Stabilizer_Ops(const Vec3<float>& x, const symmetry::SpaceGroup_Type& spg, int& count,
                         std::array<int, kMax_Stabilizer_Ops>& ops,
                         std::array<Vec3<float>, kMax_Stabilizer_Ops>& translations) noexcept;

// Distinct images of x under all operators, two images being the same when
// they differ by a lattice translation of the group's lattice letter, times
// the number of centring vectors.
int Get_Site_Multiplicity(const Vec3<float>& x, const symmetry::SpaceGroup_Type& spg);

// Operators of the record that a routine may use: Multiplicity, bounded by the
// size of Ops.
int Usable_Ops(const symmetry::SpaceGroup_Type& spg) noexcept;

}  // namespace tavelox::crystal::detail

#endif
