// Space-group symmetry: changes between the tabulated setting conventions
// "IT", "ML", "KO", "BC" and "ZA" of the settings table. Operators are
// conjugated exactly in rational arithmetic, so that changes of cell volume
// (non-integral inverse matrices) come out right. Error state: Symmetry_Error.
#ifndef TAVELOX_SPACEGROUPS_SYMMETRY_SETTINGS_H
#define TAVELOX_SPACEGROUPS_SYMMETRY_SETTINGS_H

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "foundations/textio_fixed_text.h"
#include "foundations/core_matrix.h"
#include "spacegroups/symmetry_record.h"

namespace tavelox::symmetry {

// Rewrites the operators of spg, given in the setting code_from, into the
// setting code_to (either case). transformation receives the tabulated text
// used, inverse_transformation the text of its inverse. Centring vectors,
// lattice letter and centre follow the operators; when the cell volume
// changes the operator list grows or shrinks accordingly. Symbols, Wyckoff
// part and asymmetric unit are left as they were. On failure the operators
// are unchanged.
void Setting_Change_Tabulated(std::string_view code_from, std::string_view code_to, SpaceGroup_Type& spg,
                              textio::FixedText<35>& transformation, textio::FixedText<35>& inverse_transformation);

// Basis matrices: with matrix_kind "it" or "IT" the columns of basis are the
// new basis vectors in terms of the old ones; otherwise its rows are. The
// origin shift is in the old cell. Coordinates change as x' = Q.(x - o),
// Q = P^-1, P the column form; operators as (Q.R.P, Q.(t + R.o - o)).

// "a'=a+b, b'=-a+b, c'=c  -> Origin: (0,0,0)".
void New_Cell_Text(const Mat3<float>& basis, const Vec3<float>& origin, std::string& text,
                   std::optional<std::string_view> matrix_kind = std::nullopt);

// Lattice translations of the new cell that are not integral: images of the
// old centring vectors (entry 0 of old_vectors is the null vector) and of the
// old unit translations, and, for det >= 2, of a grid of det^3 points. At most
// 192 are listed.
void Search_New_Centrings(const Mat3<float>& q, int det, int old_count, std::span<const Vec3<float>> old_vectors,
                          int& count, std::vector<Vec3<float>>& vectors);

// The group in the new setting with real-valued operators and the centring
// the new cell needs; Current_Lattice_Centring is set to it.
void Setting_Change_NonConv(const Mat3<float>& basis, const Vec3<float>& origin, const SpaceGroup_Type& group_in,
                            SpaceGroupN_Type& group_out, std::optional<std::string_view> matrix_kind = std::nullopt);

// The conventional group that the operators of group_in describe in the new
// setting: operators that look like generators of a conventional group there,
// the lattice's centring and the inversion are built into a group and named.
void similar_SG(const Mat3<float>& basis, const Vec3<float>& origin, const SpaceGroup_Type& group_in,
                SpaceGroup_Type& group_out, std::optional<std::string_view> matrix_kind = std::nullopt,
                std::optional<char> given_lattice = std::nullopt);

}  // namespace tavelox::symmetry

#endif
