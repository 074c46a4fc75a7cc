// Space-group services that the geometry listings need and neither the
// symmetry module nor the atoms module offers: the short symmetry code of a
// neighbour ("_2.556"), the orbit size of a point and the rotation-table index
// of an operator. Operator numbers are 1-based as printed. No error state.
#ifndef TAVELOX_CRYSTAL_GEOMETRY_SYMMETRY_SERVICES_H
#define TAVELOX_CRYSTAL_GEOMETRY_SYMMETRY_SERVICES_H

#include "foundations/fixed_text.h"
#include "foundations/matrix.h"
#include "spacegroups/symmetry_record.h"

namespace tavelox::crystal::detail {

// Blank for n < 1 and for operator 1 without translation; otherwise "_n" and,
// when a nint(t_i) is not zero, "." and the three digits nint(t_i) + 5 ("*"
// for a digit that does not fit).
textio::FixedText<8> Symmetry_Code_Text(int n, const Vec3<float>& t) noexcept;

// Number of distinct images of x under all operators of spg.Ops, reduced into
// [0, 1) and compared modulo integer vectors.
int Orbit_Multiplicity(const Vec3<float>& x, const symmetry::SpaceGroup_Type& spg) noexcept;

// Signed index of rot in the library's table of proper rotations, searched in
// entries first..last (1-based): +k, -k for minus entry k, 0 when absent.
int Search_Rotation_Table(const Mat3<int>& rot, int first, int last) noexcept;

}  // namespace tavelox::crystal::detail

#endif
