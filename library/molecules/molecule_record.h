// The molecule record: one rigid molecule (Molecule_Type) with its reset, and
// the error state shared by the molecule readers and the coordinate
// conversions (Molecules_Error / Molecules_Error_Text). Atom numbers count
// from 1, vector indices from 0; lengths in angstrom, angles in degrees.
#ifndef TAVELOX_MOLECULES_MOLECULE_RECORD_H
#define TAVELOX_MOLECULES_MOLECULE_RECORD_H

#include <array>
#include <optional>
#include <vector>

#include "foundations/core_error_state.h"
#include "foundations/core_matrix.h"
#include "foundations/textio_fixed_text.h"

namespace tavelox::molecule_record {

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

// Empties the molecule; a count N > 0 then sizes every per-atom vector for N
// atoms, labels and symbols blank, every number 0. Does not touch the error
// state.
void Reset_Molecule(Molecule_Type& Mol, std::optional<int> N = std::nullopt);

// True when every per-atom vector holds exactly N_Atoms entries (N_Atoms not
// negative): the routines that walk the atoms test it before reading any.
bool Atom_Arrays_Consistent(const Molecule_Type& Mol) noexcept;

}  // namespace tavelox::molecule_record

#endif
