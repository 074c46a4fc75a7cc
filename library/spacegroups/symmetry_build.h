// Space-group symmetry, second half (namespace tavelox::symmetry): building a
// space group from a number, a Hermann-Mauguin or Hall symbol, generators or a
// fixed operator list; centring completion, reduced operator sets, generator
// checks, identification through the Hall symbol, Laue class and point group,
// the text report and the binary block. Symmetry arithmetic is exact: integer
// rotations, translations in 24ths. Error state: Symmetry_Error / _Text.
#ifndef TAVELOX_SPACEGROUPS_SYMMETRY_BUILD_H
#define TAVELOX_SPACEGROUPS_SYMMETRY_BUILD_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/textio_fixed_text.h"
#include "foundations/core_matrix.h"
#include "spacegroups/symmetry_elements.h"
#include "spacegroups/symmetry_exact_op.h"
#include "spacegroups/symmetry_hall.h"
#include "spacegroups/symmetry_hm.h"
#include "spacegroups/symmetry_optext.h"
#include "spacegroups/symmetry_primitives.h"
#include "spacegroups/symmetry_record.h"
#include "spacegroups/symmetry_rotations.h"

namespace tavelox::symmetry {

// Largest operator list a build accepts (generators, fixed lists, expanded groups).
inline constexpr int kMaxBuildOps = 384;
// Largest reduced set of a space group.
inline constexpr int kMaxReducedOps = 24;

// ---------------------------------------------------------------------------
// Centring vectors
// ---------------------------------------------------------------------------

// Removes null and repeated vectors from columns 0..num-1, closes the set under
// addition modulo lattice translations and names it (P for none, I A B C R F,
// else Z). The completed set never grows beyond vectors.size(); a set that
// would is cut there and named Z.
void Complete_Lattice_Centring(int& num, std::span<Vec3<float>> vectors, char& letter);

// ---------------------------------------------------------------------------
// Generators, rotation-table search, inverse
// ---------------------------------------------------------------------------

// valid: the rotation part of the text is integral with determinant +-1 (2e-4).
// element_name, when given, receives the rough kind ("4 or 41,42...  [undet. loc.]").
void Check_Generator_Symbol(std::string_view text, bool& valid, std::string* element_name = nullptr);

// "-P 2 4", "C 2(0,0,1/2) -1(1/4,1/4,0)": lattice part (first text when it names
// one), the short element symbol of every generator and an off-origin centre.
void Generalized_Hall_From_Generators(std::span<const std::string> texts, int n, std::string& symbol);

// Signed index (+k entry k, -k minus entry k) of rot among table entries
// first..last; 0 and the error when not found.
void Search_Rotation_Table(const Mat3<int>& rot, int first, int last, int& signed_index);

// Inverse of x' = R.x + t; the translation is not reduced into the cell.
void Inverse_Symmetry_Op(const Mat3<int>& rot, const Vec3<float>& trans, Mat3<int>& inv_rot, Vec3<float>& inv_trans);

// ---------------------------------------------------------------------------
// Reduced operator set from generators
// ---------------------------------------------------------------------------

// The reduced set of a closed group with its lattice and centre, as the
// value-returning core of Get_Reduced_Group_From_Operators returns it.
struct Reduced_Group : Reduced_Operator_Set {
  char Letter = ' ';                 // P A B C I R F Z; blank when the closure failed
  Trans24 Inversion_Translation{};   // of the inversion kept as the centre (24ths)
  int Num_Centring = 0;              // centring vectors without (0,0,0)
  std::array<Vec3<float>, kMaxLatticeVectors> Centring{};
  friend bool operator==(const Reduced_Group&, const Reduced_Group&) = default;
};

// The core of Get_Reduced_Group_From_Operators over the first n operators of
// rot/trans: the same closure, error state and current lattice; Num_Ops is 0
// after a failure.
Reduced_Group Reduced_Group_Of_Operators(int n, std::span<const Mat3<int>> rot, std::span<const Vec3<float>> trans);

// Closes the n operators given in rot/trans into their group (modulo whole
// lattice translations) and returns the lattice, the centre and the reduced set:
// one operator per coset of the centring translations and, for a centric group,
// of the inversion (the proper rotation of each pair is kept), the identity
// first. rot/trans must hold at least max(n, 24) entries; when they hold 2n,
// the inversion products follow the reduced set. letter receives the lattice
// letter (P A B C I R F Z); centring, when given, the centring vectors without
// (0,0,0). Sets Current_Lattice_Centring.
void Get_Reduced_Group_From_Operators(int& crystal_system, int& centric_code, int& lattice_code, int& n,
                                      std::span<Mat3<int>> rot, std::span<Vec3<float>> trans,
                                      textio::FixedText<2>& bravais, Vec3<float>& inversion_centre,
                                      int& num_generators, char& letter, int* num_centring = nullptr,
                                      std::vector<Vec3<float>>* centring = nullptr);

// ---------------------------------------------------------------------------
// Laue class and point group
// ---------------------------------------------------------------------------

// Position 1-14 (1-39) in the module's lists; "m3"/"m3m" count as 13/14 (36/39); 0 when absent.
int Laue_Class_Index(std::string_view symbol);
int Point_Group_Index(std::string_view symbol);
// Symbol of an index (1-16, 1-41); out of range: error, text unchanged.
void Laue_Class_Text(int index, std::string& text);
void Point_Group_Text(int index, std::string& text);
// Laue class and point group (in the orientation of the setting) of a group's operators.
void Get_Laue_PointGroup(const SpaceGroup_Type& spg, std::string& laue, std::string& point_group);
// Same multiplicity and the same operator texts in any order.
bool Equal_Space_Groups(const SpaceGroup_Type& a, const SpaceGroup_Type& b);

// ---------------------------------------------------------------------------
// Identification
// ---------------------------------------------------------------------------

// Composes the Hall symbol of the group's operators and names the group from
// the information table (number, symbols, classes, setting, asymmetric unit);
// "Unknown" / "User-" when it is not there. hall_text receives the composed text.
void Get_Hall_From_Operators(SpaceGroup_Type& spg, std::string* hall_text = nullptr);

// Entry (1-612) of the first table setting whose group equals the group of
// spg's operators, 0 when none. Fills the information table when needed.
int Info_Entry_Of_Operators(const SpaceGroup_Type& spg);

// ---------------------------------------------------------------------------
// Validity of a group
// ---------------------------------------------------------------------------

// The first Multiplicity operators of spg form a space group with its centring
// vectors: crystallographic rotations, the identity once, no operator given
// twice, the lattice kept by every rotation and closed, no product a
// translation outside the lattice, and every coset of the lattice given (a
// fixed list may hold several operators of one coset). message, when given,
// receives the reason for false (" Not a space group: ..."). Set_SpaceGroup
// runs this check on every group it builds.
bool valid_space_group(const SpaceGroup_Type& spg, std::string* message = nullptr);

// ---------------------------------------------------------------------------
// Building a space group
// ---------------------------------------------------------------------------

struct Set_SpaceGroup_Options {
  std::optional<std::span<const std::string>> Generators;  // GEN generators or FIX operators
  std::optional<int> Num_Given;                            // entries of Generators to use
  std::optional<std::string_view> Mode;                    // "HMS", "ITC", "HAL", "GEN", "FIX"
  bool Use_Hall = false;  // without Mode: build a symbol of the table from its Hall symbol
};

// Builds spg (reset in place first) from a number, a Hermann-Mauguin or Hall
// symbol, generators (GEN) or a fixed operator list (FIX). Trailing blanks and
// control characters of group_text are ignored ("P 21/c\r"), and so are blanks
// around the ':' of a setting suffix ("P n n n :1", "R 3 :H"). A Hall spelling
// the table lacks is named from its operators, and every group named after a
// table setting gets that setting's Wyckoff orbits. A symbol or list that names
// no space group fails with " Not a space group: ..." (valid_space_group); the
// operators built so far stay in spg for inspection.
void Set_SpaceGroup(std::string_view group_text, SpaceGroup_Type& spg, const Set_SpaceGroup_Options& options);
void Set_SpaceGroup(std::string_view group_text, SpaceGroup_Type& spg);
void Set_SpaceGroup(std::string_view group_text, SpaceGroup_Type& spg, std::string_view mode);
void Set_SpaceGroup(std::string_view group_text, SpaceGroup_Type& spg, std::span<const std::string> generators,
                    int num_given, std::optional<std::string_view> mode = std::nullopt);

// ---------------------------------------------------------------------------
// Report and binary block
// ---------------------------------------------------------------------------

// Fixed-layout report on a unit (6 when absent); full: every operator with its
// element symbol, the centring vectors and the special Wyckoff positions.
void Write_SpaceGroup_Info(const SpaceGroup_Type& spg, std::optional<int> unit = std::nullopt, bool full = false);

// Block bounds of a record read back: larger counts make the read fail.
inline constexpr int kMaxBlockCentring = 192;
inline constexpr int kMaxBlockOps = 384;

// Appends the block (little-endian, blank-padded texts) to out.
void Write_SpaceGroup_Binary(const SpaceGroup_Type& spg, std::vector<std::uint8_t>& out);
// Reads a block from data starting at pos; pos moves past what was read. ok is
// false for a short block or a count out of bounds; spg then keeps what was read.
void Read_SpaceGroup_Binary(SpaceGroup_Type& spg, std::span<const std::uint8_t> data, std::size_t& pos, bool& ok);
// The same on a file opened as a byte stream, at its current position.
void Write_SpaceGroup_Binary(const SpaceGroup_Type& spg, std::FILE* file);
void Read_SpaceGroup_Binary(SpaceGroup_Type& spg, std::FILE* file, bool& ok);

// A record with real-valued rotations into one with integer rotations;
// "No copy was possible for SpgN to Spg " when a rotation is not integral.
void Copy_SpgN_To_Spg(const SpaceGroupN_Type& spgn, SpaceGroup_Type& spg);

}  // namespace tavelox::symmetry

#endif
