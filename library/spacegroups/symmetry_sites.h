// Space-group symmetry: site multiplicities and occupancy factors, orbits of a
// point (optionally split by a subgroup), site stabilisers and the
// multiplication table of a built group. Points are fractional coordinates;
// operator numbers handed out are 1-based. Error state: Symmetry_Error (table only).
#ifndef TAVELOX_SPACEGROUPS_SYMMETRY_SITES_H
#define TAVELOX_SPACEGROUPS_SYMMETRY_SITES_H

#include <optional>
#include <span>
#include <vector>

#include "foundations/core_matrix.h"
#include "spacegroups/symmetry_record.h"

namespace tavelox::symmetry {

// The tolerance at which the site multiplicities and occupancy factors
// compare images (positions given to four decimals, 0.3333 for 1/3, meet
// their images at it). Orbit_Of_Point compares at the caller's tolerance.
inline constexpr float kSiteTolerance = 0.001f;

// Distinct images of x modulo the group's lattice, times Num_Centring. Images
// are compared with the maths tolerance at 0.001 for the call; the caller's
// tolerance is in force again afterwards.
int Get_Site_Multiplicity(const Vec3<float>& x, const SpaceGroup_Type& spg);
// Site multiplicity / Multiplicity; 0 for an empty record.
float Get_Site_Occupancy_Factor(const Vec3<float>& x, const SpaceGroup_Type& spg);

// The orbit of x: column 1 is x itself, later ones the reduced images. Without
// centring every position of the conventional cell, with it one position per
// centring class; shift brings coordinates >= 0.5 down by 1. At most
// orbit.size() positions (and op_numbers.size() numbers) are stored; n counts
// the stored ones.
void Orbit_Of_Point(const Vec3<float>& x, const SpaceGroup_Type& spg, int& n, std::span<Vec3<float>> orbit,
                    std::span<int> op_numbers = {}, bool centring = false, bool shift = false);

// The orbit of x labelled by the orbits of a subgroup (its operator numbers,
// 1-based, ended by 0 or by the end of the span). labels[i] numbers the
// sub-orbit of position i from 1. primitive compares modulo integers only.
void Orbit_And_Suborbits(const Vec3<float>& x, const SpaceGroup_Type& spg, std::span<const int> subgroup_ops, int& n,
                         std::span<Vec3<float>> orbit, std::span<int> labels, bool primitive = false);

// Operators j with Rot_j.x + Trans_j + L = x for a lattice translation L
// (by the site multiplicity's test, kSiteTolerance in each coordinate): the identity first, then those with L in -1..1
// in the order of L (l1 outer, l3 inner) and of j, then any needing a larger L (a point given outside the cell). At
// most ops.size() entries.
void Site_Stabilizer_Ops(const Vec3<float>& x, const SpaceGroup_Type& spg, int& count, std::span<int> ops,
                         std::span<Vec3<float>> translations);

// table(i, j) = k (1-based) with op_i.op_j = op_k modulo the lattice, over the
// reduced set and its inversion products, or over all operators modulo
// integers when full is true. The table is resized to n x n.
void Group_Multiplication_Table(const SpaceGroup_Type& spg, Matrix<int>& table, std::optional<bool> full = std::nullopt);

struct Point_List_Type {
  int Num_Items = 0;
  int Item_Tag = 0;
  int Rows = 0;
  std::vector<float> Items;  // Rows x max(Num_Items, 0), column-major: point j at [j*Rows, j*Rows+Rows)
};

// Zeroed Items of 3 (or 4) rows and max(count, 0) columns; Num_Items = count.
void Allocate_Point_List(Point_List_Type& list, int count, std::optional<bool> four_rows = std::nullopt);

}  // namespace tavelox::symmetry

#endif
