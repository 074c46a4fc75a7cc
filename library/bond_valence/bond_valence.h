// Bond valence: the ion species table, the classical and soft bond-valence
// parameter tables with the literature references they cite, and the atom
// configuration every bond-valence calculation works on. Lengths in angstrom,
// 32-bit reals; indices as users see them count from 1 (entry k of a table is
// Table[k - 1], species j of a configuration is Species[j - 1]). Failures set
// BVS_Error / BVS_Error_Text and return. Sources of the tables: the TSV files
// under library/bond_valence/data (bond-valence law s = exp((R0 - d)/B0)).
#ifndef TAVELOX_BOND_VALENCE_BOND_VALENCE_H
#define TAVELOX_BOND_VALENCE_BOND_VALENCE_H

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "crystal/atoms.h"
#include "foundations/core_error_state.h"
#include "foundations/textio_fixed_text.h"

namespace tavelox::bond_valence {

using textio::FixedText;

// ---------------------------------------------------------------------------
// Error state, shared by every operation of the module. Nothing here clears
// it: callers clear it before a step and test BVS_Error after it.
// ---------------------------------------------------------------------------

inline thread_local bool BVS_Error = false;
inline thread_local ErrorText BVS_Error_Text;

inline void Clear_Error_BVS() noexcept { clear_error(BVS_Error, BVS_Error_Text); }

// ---------------------------------------------------------------------------
// Anions: position k (1..14) of this list is column k of every parameter table.
// ---------------------------------------------------------------------------

inline constexpr std::size_t kBV_Anions = 14;

inline constexpr std::array<std::string_view, kBV_Anions> BV_Anion_List = {
    "O-2 ", "F-1 ", "CL-1", "BR-1", "I-1 ", "S-2 ", "SE-2", "TE-2", "N-3 ", "P-3 ", "AS-3", "H-1 ", "O-1 ", "SE-1"};

// Ionic radii of the anions, same order.
inline constexpr std::array<float, kBV_Anions> BV_Anion_Radii = {1.40f, 1.19f, 1.67f, 1.95f, 2.16f, 1.84f, 1.98f,
                                                                 2.21f, 1.71f, 2.12f, 2.22f, 2.08f, 1.35f, 1.80f};

// Position (1..14) of an anion label in BV_Anion_List, 0 when absent. The
// label must be those four characters exactly ("O-2" without its blank is absent).
int bv_anion_position(std::string_view label) noexcept;

// ---------------------------------------------------------------------------
// Ion species table: 183 species, constants of the soft bond-valence and
// energy-landscape calculations. Absent (empty) until filled.
// ---------------------------------------------------------------------------

inline constexpr int kBV_Species_Count = 183;

struct BV_Species_Entry_Type {
  int Z = 0;                // atomic number; -1 for NH+1 and DU-1
  FixedText<4> Symb;        // "H+1 ", "FE+3", "AR-0"
  int Oxid_State = 0;       // the signed number of Symb
  int Main_Oxid_State = 0;  // characteristic state of the element
  float Mass = 0.0f;        // u
  int Quantum_Number = 0;   // principal quantum number: the period
  int Group = 0;            // 1..8 of the short periodic table; 0 for La..Yb, Th, U
  int Ion_Class = 0;        // 0 H and pseudo-species, 1 main group, 2 transition, 3 lanthanide/actinide
  float Ion_Radius = 0.0f;  // angstrom; 0 = none
  float Softness = 0.0f;
};

extern std::vector<BV_Species_Entry_Type> BV_Species_Table;

// Creates the table when absent and rewrites all 183 records.
void Fill_BV_Species_Table();
void Free_BV_Species_Table() noexcept;

// Index (1..183) of the first record whose Symb equals the label compared
// blank-padded ("O-2" finds "O-2 "), case counting; 0 when none or when the
// table is absent.
int Find_BV_Species(std::string_view label) noexcept;

// ---------------------------------------------------------------------------
// Classical bond-valence parameters: 247 cations, one column per anion.
// An empty cell holds R0 0, B0 0.37 and reference 0.
// ---------------------------------------------------------------------------

inline constexpr int kBV_Param_Count = 247;

struct BV_Param_Entry_Type {
  FixedText<4> Symb;                        // "AG+1", "B+3 "
  std::array<float, kBV_Anions> R0{};       // angstrom; 0 = no parameter
  std::array<float, kBV_Anions> B0{};       // angstrom
  std::array<int, kBV_Anions> Reference{};  // index into BV_Reference_List; 0 where R0 is 0
};

extern std::vector<BV_Param_Entry_Type> BV_Param_Table;

void Fill_BV_Param_Table();
void Free_BV_Param_Table() noexcept;

// Record (1..247) of the first cation whose Symb equals the label exactly: four
// characters, case and blanks counting ("AG+1" never reaches "AG+9"; record 43,
// a second "CF+3", is never returned). 0 when none or the table is absent.
int bv_param_index(std::string_view label) noexcept;

// The literature references, codes 0..35 (0 "Unknown"); texts of at most 80
// characters, kept without trailing blanks.
inline constexpr int kBV_References = 36;
extern const std::array<std::string_view, kBV_References> BV_Reference_List;

// ---------------------------------------------------------------------------
// Soft bond-valence parameters: 168 cations. An empty cell is all 0. Only the
// first nine anions (O-2 .. N-3) carry values.
// ---------------------------------------------------------------------------

inline constexpr int kSoft_BV_Count = 168;

struct Soft_BV_Type {
  FixedText<4> Symb;
  std::array<float, kBV_Anions> R0{};       // angstrom
  std::array<float, kBV_Anions> B0{};       // softness b, angstrom
  std::array<float, kBV_Anions> Nc{};       // average coordination number; 0 = not given
  std::array<float, kBV_Anions> Rcut{};     // cut-off of the sums, angstrom
  std::array<int, kBV_Anions> Reference{};  // index into BV_Reference_List
};

extern std::vector<Soft_BV_Type> Soft_BV_Table;

// Creates the table when absent and rewrites all 168 records.
void Set_Soft_BV_Table();
void Free_SoftBV_Param_Table() noexcept;

// Row (1..168) whose Symb equals the label exactly (as bv_param_index); 0 when none.
int soft_bv_index(std::string_view label) noexcept;

// ---------------------------------------------------------------------------
// Atom configuration
// ---------------------------------------------------------------------------

struct BV_Atom_Config_Type {
  int Natoms = 0;     // entries of Atom
  int N_Species = 0;  // N_Cations + N_Anions
  int N_Anions = 0;
  int N_Cations = 0;
  float Tol = 20.0f;                  // percent on the sum of two radii
  float N_Atoms_UCell = 0.0f;         // sum of Mult * Var_Free(1)
  std::vector<FixedText<4>> Species;  // sorted cations, then sorted anions
  std::vector<float> Radius;          // angstrom, one per species
  std::vector<atoms::Atom_Type> Atom;
};

// Sizes Conf to the count of A (Atom gets exactly that many reset entries,
// whatever an earlier call left), counts 0, Tol 20. The atoms are not copied.
// A negative count gives an empty configuration; a count beyond
// atoms::kMax_Atom_List is an error and leaves Conf empty.
void Init_Atom_Conf_List(const atoms::Atom_List_Type& A, BV_Atom_Config_Type& Conf);

// Derives the occupation weights, the species (labels such as "FE+3", "O-2 "),
// their radii and every atom's species index Ind_Aux(1) (1-based, so
// Atom[i].Ind_Aux[0]). Weights Var_Free(1), Var_Free(2): Occ and Occ_Std, times
// Mult_Gen / Mult when Mult_Gen is given. Radii: ionic (default), covalent
// (Use_Covalent) or from the species table (Use_Covalent and Use_Soft_Radius);
// Use_Soft_Radius alone fills the species table but keeps ionic radii. Errors
// (Conf's species keep their previous values): an atom whose charge rounds to 0
// or lies outside -9..+9, a chemical symbol that is not one or two letters, a
// Mult or Mult_Gen not above 0 (with Mult_Gen), N_Atoms_UCell not above 0, and
// in the ionic mode an anion outside BV_Anion_List.
void Species_On_Conf_List(BV_Atom_Config_Type& Conf, std::optional<int> Mult_Gen = std::nullopt,
                          std::optional<float> Tol = std::nullopt, bool Use_Covalent = false,
                          bool Use_Soft_Radius = false);

// Releases Atom and zeroes Natoms and the three counts; Tol, N_Atoms_UCell,
// Species and Radius stay.
void Deallocate_Atom_Conf_List(BV_Atom_Config_Type& Conf) noexcept;

// S = exp((d0 - d)/B0), Sigma_S = S * Sigma_d / B0. A B0 not above 0 has no
// bond valence: S and Sigma_S are 0 and the error state is set.
void Calc_Bond_Valence(float d0, float B0, float d, float Sigma_d, float& S, float& Sigma_S);

// Ion_Radius of the species-table record Find_BV_Species gives for the label;
// 1.0 when none (also when the table is absent) or when it is below 0.01.
float Soft_BV_Radius(std::string_view Label) noexcept;

// Frees every table of the module and clears the error state.
void Reset_Bond_Valence() noexcept;

}  // namespace tavelox::bond_valence

#endif
