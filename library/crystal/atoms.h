// Atoms module: atom, magnetic-atom, atoms-in-cell and orbit records with their
// lists; expansion over a space group, peaks to atoms and cell listings; site-
// symmetry constraints of six-component tensors (11,22,33,12,13,23); the binary
// atom-list block (little-endian, 599 bytes per atom) and the atoms report.
// Error state: Atoms_Error / Atoms_Error_Text (set only where a record is too
// small for what a routine would write into it).
#ifndef TAVELOX_CRYSTAL_ATOMS_H
#define TAVELOX_CRYSTAL_ATOMS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "crystal/cell.h"
#include "foundations/core_error_state.h"
#include "foundations/core_matrix.h"
#include "foundations/textio_fixed_text.h"
#include "spacegroups/symmetry_record.h"

namespace tavelox::atoms {

// ---------------------------------------------------------------------------
// Error state
// ---------------------------------------------------------------------------

inline thread_local bool Atoms_Error = false;
inline thread_local ErrorText Atoms_Error_Text;

inline void Clear_Error_Atoms() noexcept { clear_error(Atoms_Error, Atoms_Error_Text); }

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

using Tensor6 = std::array<float, 6>;

// Largest list the allocators accept: beyond it a request is treated as
// storage that cannot be obtained (a corrupt count must not exhaust memory).
inline constexpr int kMax_Atom_List = 4'000'000;
// Largest number of neighbour entries (atoms x capacity) of an atoms-in-cell table.
inline constexpr long long kMax_Neighbour_Entries = 64'000'000;

struct Atom_Type {
  textio::FixedText<20> Lab;
  textio::FixedText<2> Chem_Symb;
  textio::FixedText<4> Sfac_Symb;
  textio::FixedText<1> Wyck = ".";
  bool Active = true;
  int Z = 0;
  int Mult = 0;
  Vec3<float> X{};
  Vec3<float> X_Std{};
  Vec3<float> X_Mult{};
  Vec3<int> X_Code{};
  float Occ = 0.0f;
  float Occ_Std = 0.0f;
  float Occ_Mult = 0.0f;
  int Occ_Code = 0;
  float Biso = 0.0f;
  float Biso_Std = 0.0f;
  float Biso_Mult = 0.0f;
  int Biso_Code = 0;
  textio::FixedText<4> Utype = "none";
  textio::FixedText<5> ThType = "isotr";
  Tensor6 U{};
  Tensor6 U_Std{};
  float U_Equiv = 0.0f;
  Tensor6 U_Mult{};
  std::array<int, 6> U_Code{};
  float Charge = 0.0f;
  float Moment = 0.0f;
  std::array<int, 5> Ind_Aux{};
  int NVar = 0;
  std::array<float, 25> Var_Free{};
  std::array<float, 25> Var_Free_Mult{};
  std::array<int, 25> Var_Free_Code{};
  textio::FixedText<40> Atm_Info = "None";

  friend bool operator==(const Atom_Type&, const Atom_Type&) = default;
};

// Atom is indexed 0 .. Num_Atoms-1 (atom k, counted from 1, is Atom[k-1]). The
// count may differ from the array's size after Free_Atom_List, as callers of
// the library expect; every routine here reads at most Atom.size() records.
struct Atom_List_Type {
  int Num_Atoms = 0;
  std::vector<Atom_Type> Atom;

  friend bool operator==(const Atom_List_Type&, const Atom_List_Type&) = default;
};

inline constexpr int kMax_Fourier_Sets = 12;
using Set_Vectors = std::array<std::array<float, kMax_Fourier_Sets>, 3>;  // [component][set]
using Set_Codes = std::array<std::array<int, kMax_Fourier_Sets>, 3>;
using Basis_Coefs = std::array<std::array<float, kMax_Fourier_Sets>, kMax_Fourier_Sets>;  // [coefficient][set]
using Basis_Codes = std::array<std::array<int, kMax_Fourier_Sets>, kMax_Fourier_Sets>;

struct MAtom_Type {
  textio::FixedText<10> Lab;
  textio::FixedText<2> Chem_Symb;
  textio::FixedText<4> Sfac_Symb;
  textio::FixedText<1> Wyck = ".";
  bool Active = true;
  int Z = 0;
  int Mult = 1;
  Vec3<float> X{};
  Vec3<float> X_Std{};
  Vec3<float> X_Mult{};
  Vec3<int> X_Code{};
  float Occ = 0.0f;
  float Occ_Std = 0.0f;
  float Occ_Mult = 0.0f;
  int Occ_Code = 0;
  float Biso = 0.0f;
  float Biso_Std = 0.0f;
  float Biso_Mult = 0.0f;
  int Biso_Code = 0;
  textio::FixedText<4> Utype = "none";
  textio::FixedText<5> ThType = "isotr";
  Tensor6 U{};
  Tensor6 U_Std{};
  float U_Equiv = 0.0f;
  Tensor6 U_Mult{};
  std::array<int, 6> U_Code{};
  float Charge = 0.0f;
  float Moment = 0.0f;
  std::array<int, 5> Ind_Aux{};
  int NVar = 0;
  std::array<float, 25> Var_Free{};
  std::array<float, 25> Var_Free_Mult{};
  std::array<int, 25> Var_Free_Code{};
  textio::FixedText<40> Atm_Info;
  int N_Fourier = 0;
  std::array<int, kMax_Fourier_Sets> Mat_Index{};
  Set_Vectors SkR{}, SkR_Std{}, SkR_Spher{}, SkR_Spher_Std{}, SkR_Mult{};
  Set_Codes SkR_Code{};
  Set_Vectors SkI{}, SkI_Std{}, SkI_Spher{}, SkI_Spher_Std{}, SkI_Mult{};
  Set_Codes SkI_Code{};
  std::array<float, kMax_Fourier_Sets> Mphas{}, Mphas_Std{}, Mphas_Mult{};
  std::array<int, kMax_Fourier_Sets> Mphas_Code{};
  Basis_Coefs Cbas{}, Cbas_Std{}, Cbas_Mult{};
  Basis_Codes Cbas_Code{};
  textio::FixedText<5> Chi_Type = "none ";
  Tensor6 Chi{};
  Tensor6 Chi_Std{};
  float Chi_Equiv = 0.0f;
  Tensor6 Chi_Mult{};
  std::array<int, 6> Chi_Code{};
};

struct MAtom_List_Type {
  int Natoms = 0;
  bool Suscept = false;
  float MagField = 0.0f;
  Vec3<float> Dir_MField{0.0f, 0.0f, 1.0f};
  std::vector<MAtom_Type> Atom;
};

// All atoms of one cell in P1 with their neighbours. Per-atom arrays hold the
// capacity given at allocation; Neighb_Atom, Neighb_Dist and Neighb_Trans are
// (atom, neighbour) with Neighb_Capacity columns.
struct Atoms_In_Cell_Type {
  int Num_Atoms = 0;
  std::vector<textio::FixedText<20>> Lab;
  std::vector<Vec3<float>> XYZ;
  std::vector<float> Charge;
  std::vector<float> Moment;
  std::vector<std::array<float, 10>> Var_Free;
  std::vector<int> Neighb;
  Matrix<int> Neighb_Atom;
  Matrix<float> Neighb_Dist;
  Matrix<Vec3<float>> Neighb_Trans;
  int Num_Dist = 0;
  std::vector<float> Dist_List;
  std::vector<textio::FixedText<20>> Dist_Label;
};

struct Atom_Orbit_Type {
  int Mult = 0;
  textio::FixedText<2> Chem_Symb;
  std::vector<textio::FixedText<20>> Lab;
  std::vector<Vec3<float>> X;
};

struct Atom_Orbit_List_Type {
  int Num_Atoms = 0;
  std::vector<Atom_Orbit_Type> Atom;
};

// ---------------------------------------------------------------------------
// Records and lists
// ---------------------------------------------------------------------------

void Init_Atom_Record(Atom_Type& atom) noexcept;
// Var_Free_Mult and Var_Free_Code are cleared as well.
void Init_Magnetic_Atom_Record(MAtom_Type& atom) noexcept;

// Num_Atoms = n as given (also negative), then max(n,0) initialised records.
// Storage that cannot be obtained (or n beyond kMax_Atom_List): Num_Atoms 0,
// no array, *status = -1; otherwise *status = 0.
void Allocate_Atom_List(int n, Atom_List_Type& list, int* status = nullptr);
void Allocate_Magnetic_Atom_List(int n, MAtom_List_Type& list, std::optional<float> field = std::nullopt,
                                 std::optional<Vec3<float>> direction = std::nullopt);
// Release the array; the count stays.
void Free_Atom_List(Atom_List_Type& list) noexcept;
void Free_Magnetic_Atom_List(MAtom_List_Type& list) noexcept;
void Duplicate_Atom_List(const Atom_List_Type& source, Atom_List_Type& target);
void Set_Atoms_U_Equiv(const cell::Cell_Type& cell, Atom_List_Type& list) noexcept;

// n = nasu*mul atoms, neighbour capacity L = max(nint(0.74048*(dmax/1.1)^3), n).
// An existing array that is at least as large as needed is kept (and cleared);
// a smaller one is replaced. Sizes beyond kMax_Neighbour_Entries leave the
// table empty (Num_Atoms 0) with the error state set.
void Allocate_Atoms_In_Cell(int nasu, int mul, float dmax, Atoms_In_Cell_Type& table);
void Free_Atoms_In_Cell(Atoms_In_Cell_Type& table) noexcept;
// Neighbour capacity of an allocated table (columns of Neighb_Atom).
int Neighbour_Capacity(const Atoms_In_Cell_Type& table) noexcept;

// Copies between the two kinds of record. Only as many atoms as both records
// hold are copied; the receiving count is the number copied, and a shortfall
// sets the error state.
void Atoms_In_Cell_To_List(const Atoms_In_Cell_Type& table, Atom_List_Type& list) noexcept;
void Atom_List_To_Atoms_In_Cell(const Atom_List_Type& list, Atoms_In_Cell_Type& table) noexcept;

// Pair label: up to four characters of each name before its first "_".
textio::FixedText<8> Bond_Pair_Label(std::string_view name1, std::string_view name2) noexcept;
bool Same_Bond_Pair(std::string_view name1, std::string_view name2, std::string_view pair) noexcept;

// ---------------------------------------------------------------------------
// Atom list operations
// ---------------------------------------------------------------------------

// Images are compared modulo lattice translations within Maths_Tolerance (and
// the rounding of single-precision coordinates), so a position on a cell face
// and its image on the opposite face are one position.
void Expand_Atoms_To_Cell(const symmetry::SpaceGroup_Type& spg, const Atom_List_Type& atoms, Atom_List_Type& cell_atoms,
                          bool conventional);
// peaks: x, y, z and height of each of the first n_peaks entries (at most
// peaks.size()). A peak is near an atom when its nearest lattice image of some
// operator image lies within 0.25 A.
void Peak_List_To_Atoms(const cell::Cell_Type& cell, const Atom_List_Type& atoms, int n_peaks,
                        std::span<const std::array<float, 4>> peaks, const symmetry::SpaceGroup_Type& spg,
                        Atom_List_Type& result);
// Positions equal modulo the lattice and centring translations are one. Writes
// at most the table's capacity; positions beyond it set the error state.
void Fill_Atoms_In_Cell(int unit, bool print, bool conventional, const symmetry::SpaceGroup_Type& spg,
                        Atom_List_Type& atoms, Atoms_In_Cell_Type& table);
// Images closer than 0.002 (sum of the coordinate differences, modulo the
// lattice) are one position. The listing is written only when unit is given.
void Set_Atom_Orbit_List(const symmetry::SpaceGroup_Type& spg, const cell::Cell_Type& cell, const Atom_List_Type& atoms,
                         Atom_Orbit_List_Type& orbits, std::optional<int> unit = std::nullopt);

// ---------------------------------------------------------------------------
// Site-symmetry constraints of second-rank tensors
// ---------------------------------------------------------------------------

// ops: 1-based numbers of operators of spg.Ops that leave x invariant, the
// identity first; used only when both n_ops and ops are given (the first
// n_ops entries, at most ops.size()). Otherwise the stabiliser of x is taken.
void Get_Aniso_Symmetry_Codes(const Vec3<float>& x, Tensor6& values, const symmetry::SpaceGroup_Type& spg, int& counter,
                              std::array<int, 6>& codes, Tensor6& multipliers, std::optional<int> n_ops = std::nullopt,
                              std::optional<std::span<const int>> ops = std::nullopt,
                              std::optional<int> unit = std::nullopt);

// What the last call of Get_Aniso_Symmetry_Codes worked with.
struct Aniso_Symmetry_State {
  std::vector<int> Ops;                   // operator numbers used (1-based)
  textio::FixedText<6> Codes = "abcdef";  // one letter per component, "0" fixed at zero
  Mat3<float> Tensor_Tot{};               // the symmetrised test tensor
  int Rule = 0;                           // rule of the classification reached (0: none)
};
inline thread_local Aniso_Symmetry_State Aniso_Symmetry_Last;

// The module's state between calls: the error state and the last constraint set.
inline void Reset_Atoms() noexcept {
  Clear_Error_Atoms();
  Aniso_Symmetry_Last = {};
}

// ---------------------------------------------------------------------------
// Binary block and report
// ---------------------------------------------------------------------------

inline constexpr std::size_t kAtom_Entry_Bytes = 599;

// Appends the block: the count (atoms that the list holds, never more than its
// array) and one 599-byte entry per atom.
void Write_Atom_List_Binary(const Atom_List_Type& list, std::vector<std::uint8_t>& block);
// Reads a block at position, which advances past what was read. ok = false for
// a missing count, a negative count or one beyond kMax_Atom_List (Num_Atoms 0),
// a count that the remaining bytes cannot hold (the list then receives only the
// complete entries that are there) or a failed allocation. A count of 0 leaves the array as it was.
void Read_Atom_List_Binary(Atom_List_Type& list, std::span<const std::uint8_t> block, std::size_t& position, bool& ok);
// The same on a file opened for binary access, at its current position.
void Write_Atom_List_Binary(const Atom_List_Type& list, std::FILE* file) noexcept;
void Read_Atom_List_Binary(Atom_List_Type& list, std::FILE* file, bool& ok) noexcept;

// level 0 (default) or 1 tables, other levels only the anisotropic section;
// unit 6 when absent; principal axes only when a cell is given.
void Write_Atoms_Info(const Atom_List_Type& list, std::optional<int> level = std::nullopt,
                      std::optional<int> unit = std::nullopt, const cell::Cell_Type* cell = nullptr);

}  // namespace tavelox::atoms

#endif
