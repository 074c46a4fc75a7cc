// Space-group symmetry: operator primitives (application, equality within
// 2e-4, products), rotation kinds, crystal system of a reduced operator set,
// lattice-translation tests and the lattice and centre of an operator list.
// Error state: Symmetry_Error (crystal system and lattice-from-operators only).
#ifndef TAVELOX_SPACEGROUPS_SYMMETRY_PRIMITIVES_H
#define TAVELOX_SPACEGROUPS_SYMMETRY_PRIMITIVES_H

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "foundations/core_matrix.h"
#include "spacegroups/symmetry_record.h"

namespace tavelox::symmetry {

// Rot.x + Trans, not reduced into the cell.
Vec3<float> Apply_Symmetry_Op(const Symmetry_Op_Type& op, const Vec3<float>& x) noexcept;

// Rotations identical, translations within 2e-4 component by component.
bool Equal_Symmetry_Ops(const Symmetry_Op_Type& a, const Symmetry_Op_Type& b) noexcept;
// Rotations identical, translations differing by a lattice translation of the letter.
bool Equal_Ops_Mod_Lattice(const Symmetry_Op_Type& a, const Symmetry_Op_Type& b, std::string_view letter) noexcept;
// The same against the centring vectors of a given group.
bool Equal_Ops_Mod_Lattice(const Symmetry_Op_Type& a, const Symmetry_Op_Type& b, const SpaceGroup_Type& group) noexcept;
// True when op equals none of the first n entries of list (by Equal_Symmetry_Ops).
bool Op_Not_In_List(const Symmetry_Op_Type& op, int n, std::span<const Symmetry_Op_Type> list) noexcept;

// A.B (B applied first), translation not reduced.
Symmetry_Op_Type Symmetry_Op_Product(const Symmetry_Op_Type& a, const Symmetry_Op_Type& b) noexcept;
inline Symmetry_Op_Type operator*(const Symmetry_Op_Type& a, const Symmetry_Op_Type& b) noexcept {
  return Symmetry_Op_Product(a, b);
}
// result = A.B, translation reduced into [0,1) unless reduce is false.
void Compose_Symmetry_Ops(Symmetry_Op_Type& result, const Symmetry_Op_Type& a, const Symmetry_Op_Type& b,
                          std::optional<bool> reduce = std::nullopt) noexcept;

// Some rotation 2..n has a column 1 or column 2 with absolute sum above 1.
bool Is_Hexagonal_Basis(int n, std::span<const Mat3<int>> rotations) noexcept;
bool Is_Hexagonal_Basis(int n, std::span<const Symmetry_Op_Type> ops) noexcept;

// 1 2 3 4 6 proper, -1 -2 -3 -4 -6 improper, 0 not crystallographic.
int Rotation_Order_Type(const Mat3<int>& rot) noexcept;

// Crystal system 1-7 and family letter a m o o t h h c of a reduced operator set.
// Sets " Axes rotation wrong" for a non-crystallographic rotation (outputs kept).
void Crystal_System_Of_Ops(int n, std::span<const Mat3<int>> rotations, int& system, char& family);
void Crystal_System_Of_Ops(int n, std::span<const Symmetry_Op_Type> ops, int& system, char& family);
void Crystal_System_Of_Texts(int n, std::span<const std::string> texts, int& system, char& family);

// v is integral or differs from a centring vector of the letter by an integral
// vector. "Z" reads Current_Lattice_Centring; the overloads take the vectors of
// the group at hand instead.
bool Test_Lattice_Translation(const Vec3<float>& v, std::string_view letter) noexcept;
bool Test_Lattice_Translation(const Vec3<float>& v, std::string_view letter,
                              std::span<const Vec3<float>> z_vectors) noexcept;
bool Test_Lattice_Translation(const Vec3<float>& v, const SpaceGroup_Type& group) noexcept;

// P for none, Z for four or more or an unrecognised vector, else A B C I R F.
void Lattice_Type_From_Centring(int n, std::span<const Vec3<float>> vectors, char& letter);

// Lattice, centring and centre of symmetry read off an operator list (rotations
// and translations of n operators); sets Current_Lattice_Centring.
void Lattice_And_Centre_From_Ops(int& system, int& centric_code, int& lattice_code, int n,
                                 std::span<const Mat3<int>> rotations, std::span<const Vec3<float>> translations,
                                 textio::FixedText<2>& lattice_symbol, Vec3<float>& inversion_centre, char& letter,
                                 std::optional<char> given_letter = std::nullopt);

// One-character tests on a whole text.
bool Is_Axis_Digit(std::string_view s) noexcept;
bool Is_Digit(std::string_view s) noexcept;
bool Is_Plane_Letter(std::string_view s) noexcept;
bool Is_Xyz_Letter(std::string_view s) noexcept;

namespace detail {
Mat3<int> mat_mul(const Mat3<int>& a, const Mat3<int>& b) noexcept;
}  // namespace detail

}  // namespace tavelox::symmetry

#endif
