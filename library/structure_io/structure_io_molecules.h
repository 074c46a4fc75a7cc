// Molecule records: one rigid molecule (Molecule_Type) and a crystal of free
// atoms and molecules (Molecular_Crystal_Type), their resets and the molecule
// block readers. Atom and line numbers count from 1, vector indices from 0.
// Errors: Molecules_Error / Molecules_Error_Text.
#ifndef TAVELOX_STRUCTURE_IO_STRUCTURE_IO_MOLECULES_H
#define TAVELOX_STRUCTURE_IO_STRUCTURE_IO_MOLECULES_H

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "foundations/core_error_state.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/core_matrix.h"
#include "spacegroups/symmetry_record.h"

namespace tavelox::structure_io {

inline thread_local bool Molecules_Error = false;
inline thread_local ErrorText Molecules_Error_Text;

inline void Clear_Error_Molecules() noexcept { clear_error(Molecules_Error, Molecules_Error_Text); }

// Copies are deep (the vectors own their elements). Either every per-atom
// vector is empty (N_Atoms 0) or every one has N_Atoms elements; change the
// count only through Reset_Molecule.
struct Molecule_Type {
  textio::FixedText<80> Molecule_Name;
  int N_Atoms = 0;
  bool In_Crystal = false;
  bool Euler_Matrix_Set = false;
  bool Connectivity_Set = false;
  textio::FixedText<1> TypeAngles;
  textio::FixedText<1> Coordinates_Type;
  textio::FixedText<3> TypeThermal;
  Vec3<float> XCentre{};
  Vec3<float> XCentre_Mult{};
  Vec3<int> XCentre_Code{};
  Vec3<float> Orient{};
  Vec3<float> Orient_Mult{};
  Vec3<int> Orient_Code{};
  std::array<float, 6> T_TLS{};
  std::array<float, 6> T_TLS_Mult{};
  std::array<int, 6> T_TLS_Code{};
  std::array<float, 6> L_TLS{};
  std::array<float, 6> L_TLS_Mult{};
  std::array<int, 6> L_TLS_Code{};
  Mat3<float> S_TLS{};       // S[i][j], row i, column j
  Mat3<float> S_TLS_Mult{};
  Mat3<int> S_TLS_Code{};
  Mat3<float> Euler_Matrix{};
  std::vector<textio::FixedText<20>> Atom_Label;
  std::vector<textio::FixedText<4>> Atom_Symbol;
  std::vector<int> Atom_Species;
  std::vector<std::array<int, 2>> Atom_Refs;
  std::vector<Vec3<float>> Atom_Coor;
  std::vector<Vec3<float>> Atom_Coor_Mult;
  std::vector<Vec3<int>> Atom_Coor_Code;
  std::vector<float> Atom_Biso;
  std::vector<float> Atom_Biso_Mult;
  std::vector<int> Atom_Biso_Code;
  std::vector<float> Atom_Occ;
  std::vector<float> Atom_Occ_Mult;
  std::vector<int> Atom_Occ_Code;
  std::vector<int> Aux_Count;
  std::vector<std::array<int, 10>> Aux_Index;
  std::vector<std::array<float, 10>> Aux_Value;
  std::vector<Vec3<int>> Conn;  // N1, N2, N3 of each atom, 1-based atom numbers, 0 = none
  bool operator==(const Molecule_Type&) const = default;
};

struct Molecular_Crystal_Type {
  int N_Free = 0;
  int N_Mol = 0;
  int Spare_1 = 0;
  int Spare_2 = 0;
  cell::Cell_Type Cell;
  symmetry::SpaceGroup_Type SpG;
  std::vector<atoms::Atom_Type> Atm;  // N_Free records
  std::vector<Molecule_Type> Mol;       // N_Mol records
};

// Empties the molecule; a count N > 0 then sizes every per-atom vector for N
// atoms, labels and symbols blank, every number 0.
void Reset_Molecule(Molecule_Type& Mol, std::optional<int> N = std::nullopt);
// Empties the crystal; positive counts give N_Mol empty molecules and N_Free
// atoms set by Init_Atom_Record.
void Reset_Molecular_Crystal(Molecular_Crystal_Type& Molcrys, std::optional<int> N_Free = std::nullopt,
                             std::optional<int> N_Mol = std::nullopt);

// Reads one MOLE or MOLEX block from Lines (line k is Lines[k-1]) between line
// Start and line End. On return Start holds the last line read (End + 1 when
// the lines ran out; unchanged when Start was already beyond End). Clears the
// molecule error state on entry and sets it on failure. An End beyond the
// array is taken as its last line.
void Read_Molecule_Lines(std::span<const std::string> Lines, int& Start, int End, Molecule_Type& Mol);
// The same block from an open unit, from its current record; the unit is left
// after the last record read. Z-matrix torsions are brought into -180..180.
void Read_Molecule_Unit(int Unit, Molecule_Type& Mol);

}  // namespace tavelox::structure_io

#endif
