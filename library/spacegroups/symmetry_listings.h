// Space-group symmetry: operators as text: the one-line description of an
// operator with its reference symbols, products of operators, the symmetry
// code of an atom label ("_3.465") and the report of special Wyckoff positions.
// Error state: Symmetry_Error (operator line and operator readings).
#ifndef TAVELOX_SPACEGROUPS_SYMMETRY_LISTINGS_H
#define TAVELOX_SPACEGROUPS_SYMMETRY_LISTINGS_H

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/core_matrix.h"
#include "spacegroups/symmetry_record.h"

namespace tavelox::symmetry {

// "   3 ::   2 ( 0, y, 0) ::  h3 :: -x,y,-z :: {-x, y,-z| 0  0  0 }" and, when
// magnetic, the moment line with the phase. Axes from Hexagonal_Setting_Flag
// unless hexagonal is given. A rotation outside the table writes nothing.
void Write_Symmetry_Op_Line(int unit, int op_number, const Mat3<int>& w, const Vec3<float>& t, float phase,
                            bool magnetic, std::optional<bool> hexagonal = std::nullopt);

// Text of first x second (second applied first), translation reduced into
// [0,1) unless reduce is false.
void Operator_Product_Text(std::string_view first, std::string_view second, std::string& product,
                           std::optional<bool> reduce = std::nullopt);

// The operator text, then its distinct products op_j x op (j over the
// operators before the centring blocks), centring copies counted once. The
// list is cleared and grown as needed; n is its size.
void Operator_Products_List(const SpaceGroup_Type& spg, std::string_view op_text, int& n,
                            std::vector<std::string>& list);

// "_n" and, for a lattice translation other than zero, "." and the digits
// nint(t_i) + 5; blank for n < 1 and for "_1" without translation.
void Symmetry_Code_Text(int n, const Vec3<float>& t, std::string& code);
std::string Symmetry_Code_Text(int n, const Vec3<float>& t);

// Table of the special positions: letters from the last orbit written ("a")
// upwards; sort orders the orbits by number of points.
void Write_Wyckoff_Positions(const Wyckoff_Type& wyckoff, std::string_view symbol, int unit = 6,
                             std::optional<bool> sort = std::nullopt);

}  // namespace tavelox::symmetry

#endif
