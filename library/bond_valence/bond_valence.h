// Bond valence: the ion species table, the classical and soft bond-valence
// parameter tables with the literature references they cite, the atom
// configuration every bond-valence calculation works on, the pair tables of a
// configuration, the bond-valence sums over the geometry module's neighbour
// table (Coordination_Info), the optimiser's costs, the energy-landscape
// parameters and the bond-valence-sum and energy-landscape maps of a test
// ion. Lengths in angstrom, 32-bit reals; indices as users see them count
// from 1 (entry k of a table is Table[k - 1], species j of a configuration is
// Species[j - 1]). Failures set BVS_Error / BVS_Error_Text and return. Sources of the tables: the TSV files
// under library/bond_valence/data (bond-valence law s = exp((R0 - d)/B0)).
#ifndef TAVELOX_BOND_VALENCE_BOND_VALENCE_H
#define TAVELOX_BOND_VALENCE_BOND_VALENCE_H

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/cell.h"
#include "foundations/core_error_state.h"
#include "foundations/core_matrix.h"
#include "foundations/textio_fixed_text.h"
#include "spacegroups/symmetry_record.h"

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

// ---------------------------------------------------------------------------
// Pair tables: d0, B0 and the reference of every species pair of the last
// configuration passed to Set_BV_Table, symmetric, indexed (i - 1, j - 1) by
// species numbers. A pair that nothing set holds d0 0 (no parameters), B0 0.37
// and reference 0. The reference matrix belongs to these tables alone.
// ---------------------------------------------------------------------------

inline constexpr float kBV_B0_Default = 0.37f;

struct BV_Pair_Tables_Type {
  int N_Species = 0;      // rows and columns of the three matrices
  Matrix<float> BV_d0;    // angstrom; 0 = no parameters
  Matrix<float> BV_B0;    // angstrom
  Matrix<int> Ref_Index;  // index into BV_Reference_List; 0 for a pair line
};

extern BV_Pair_Tables_Type BV_Pair_Tables;

// Fills every cation-anion pair of Conf's species: from the soft table first
// when Soft_Parameters is set (a soft cell without parameters takes the
// classical table's cell), else from the classical table. Errors: no species;
// a cation in no table when N_Pair_Lines is not given (" Cation not found on
// the internal list: "); an anion outside BV_Anion_List for a cation found in
// a table. A cation in no table with N_Pair_Lines given keeps d0 0 for its
// pairs unless a line names them. The pair lines are applied once, after the
// table pass, so a line wins for the pair it names. The built-in tables are
// released at a normal end.
void Set_BV_Table(const BV_Atom_Config_Type& Conf, std::optional<int> N_Pair_Lines = std::nullopt,
                  std::span<const std::string> Pair_Lines = {}, bool Soft_Parameters = false);

// Applies Pair_Lines[0 .. N_Pair_Lines - 1]: "label label d0 [B0]", labels in
// either order and any case (first four characters), B0 0.37 when not given.
// Errors, naming the line where it matters: fewer than 3 words, a label not
// among the species, two anions, a number that does not read, d0 or B0 not
// above 0, fewer lines than N_Pair_Lines, tables not set up for Conf. Lines
// before the failing one stay applied.
void Set_BV_Pair_Params(const BV_Atom_Config_Type& Conf, int N_Pair_Lines, std::span<const std::string> Pair_Lines);

// True when every cation-anion contact within the cut-off (see Calc_BVS) of
// the neighbour table geometry::Coordination_Info has a pair with d0 above 0;
// otherwise sets " Bond-Valence parameters not found for pair: " with
// cation "-" anion (e.g. "AG+1-BR-1") and returns false. Also false, with its
// message, when the configuration, the pair tables and the neighbour table do
// not describe the same atoms and species. Call it after Set_BV_Table and
// the first neighbour search.
bool bv_contact_pairs_ok(const BV_Atom_Config_Type& Conf);

// ---------------------------------------------------------------------------
// Bond-valence sums, distortions and the global instability indices
// ---------------------------------------------------------------------------

// Clears the error state, applies the pair lines when N_Pair_Lines is given,
// writes the listing on Listing_Unit (opened by the caller, left open) and the
// summary file File_Code + "_sum.bvs" ("summary.bvs" without a code), from the
// contacts of geometry::Coordination_Info: unlike-charged neighbours at d <=
// (r_a + r_b)(1 + t), t = Tol/100 (0.2 when not above 0.001). Distortion
// 1e4 * sum (d - <d>)^2 / (n <d>^2). Nothing is written, and the error state
// says why, when the configuration, the pair tables (their size included) or
// the neighbour table disagree, the listing unit is not open, or a contact has
// no parameters. An error of the pair lines stays set while the listing goes
// on; a summary file that cannot be written sets the error with its name
// (unless a pair line's error is already set).
// With N_eff 0 (every contact empty) S and the predicted distance print as 0;
// the indices print as 0 when Natoms or N_Atoms_UCell is 0.
void Calc_BVS(const BV_Atom_Config_Type& Conf, int Listing_Unit, std::optional<int> N_Pair_Lines = std::nullopt,
              std::span<const std::string> Pair_Lines = {},
              std::optional<std::string_view> File_Code = std::nullopt);

// The numbers Calc_BVS prints for one atom (1..Natoms), unrounded: contacts n,
// occupation sum N_eff, <d> and its deviation, distortion (x 1e-4), sum and its
// deviation, single valence S = |q|/N_eff, predicted distance from the last
// contact's pair, r1 = BVS - |q|, %dev and r2. All 0 for an atom without
// contacts, or when the tables disagree (the error state says so).
struct BV_Atom_Sums_Type {
  int N = 0;
  float N_Eff = 0.0f;
  float D_Aver = 0.0f;
  float D_Aver_Std = 0.0f;
  float Distortion = 0.0f;
  float BVS = 0.0f;
  float BVS_Std = 0.0f;
  float Single = 0.0f;
  float Predicted = 0.0f;
  float R1 = 0.0f;
  float Dev = 0.0f;
  float R2 = 0.0f;
};

BV_Atom_Sums_Type bv_atom_sums(const BV_Atom_Config_Type& Conf, int Atom);

// ---------------------------------------------------------------------------
// Cost functions of the optimiser (percent), one pass over the neighbour
// table, no allocation. Exponentials and 18th powers in double; a distance
// below 0.001 A counts as 0.001 A and an exponent is held below 600, so the
// costs stay finite. Var_Free(3) of every atom visited receives the occupation
// sum of its counted neighbours. A configuration, pair table or neighbour table
// that does not match, N_Atoms_UCell not above 0, or a counted contact without
// parameters (left out of the sum) sets the error state; the first three give
// costs of 0.
// ---------------------------------------------------------------------------

// Mean-absolute form 100 * sum |BVS - |q|| * Mult * occ / N_Atoms_UCell, or
// with Rms_Form 100 * sqrt(sum (BVS - |q|)^2 * Mult * occ / N_Atoms_UCell).
// Atoms with Var_Free(5) above 0.01 are passed over. Repulsion_Sum, when
// given, receives the sum of (0.8 (r_i + r_j) / d)^18 over like-charged slots.
void BVS_Discrepancy_Cost(BV_Atom_Config_Type& Conf, double& Cost, double* Repulsion_Sum = nullptr,
                          bool Rms_Form = false);

// Mean-absolute cost as above over every atom, and Coulomb_Sum = the sum of
// q_i q_j / d + ((r_i + r_j) / d)^18 over like-charged slots (e^2/A).
void BVS_Coulomb_Cost(BV_Atom_Config_Type& Conf, double& Cost, double& Coulomb_Sum);

// ---------------------------------------------------------------------------
// Energy-landscape parameters of cation-oxide pairs: 132 rows, Morse energy
// D0 [(exp(Alpha (Rmin - d)) - 1)^2 - 1] in eV, d in angstrom.
// ---------------------------------------------------------------------------

inline constexpr int kBVEL_Param_Count = 132;

struct BVEL_Param_Entry_Type {
  FixedText<5> Species;  // "LI+1 ", "NH4+1"
  float Nc = 0.0f;       // average coordination number
  float R0 = 0.0f;       // angstrom
  float Rcut = 0.0f;     // angstrom
  float D0 = 0.0f;       // eV
  float Rmin = 0.0f;     // angstrom
  float Alpha = 0.0f;    // 1/angstrom
  int Reference = 0;     // index into BV_Reference_List
};

extern std::vector<BVEL_Param_Entry_Type> BVEL_Param_Table;

// Creates the table when absent and rewrites all 132 records.
void Fill_BVEL_Param_Table();
void Free_BVEL_Param_Table() noexcept;

// Row (1..132) of a four-character cation label, compared as the label and
// one blank, case counting; the ammonium row "NH4+1" answers to the species
// label "NH+1". 0 when none or the table is absent.
int bvel_param_index(std::string_view label) noexcept;

// ---------------------------------------------------------------------------
// Energy-landscape pair tables of the last configuration passed to
// Set_BVEL_Table, symmetric, indexed (i - 1, j - 1) by species numbers, 0
// where nothing was set. Their reference matrix is their own: the classical
// tables (BV_Pair_Tables) keep theirs.
// ---------------------------------------------------------------------------

struct BVEL_Pair_Tables_Type {
  int N_Species = 0;
  Matrix<float> Nc;
  Matrix<float> R0;     // angstrom
  Matrix<float> Rcut;   // angstrom
  Matrix<float> D0;     // eV
  Matrix<float> Rmin;   // angstrom
  Matrix<float> Alpha;  // 1/angstrom
  Matrix<int> Ref_Index;
};

extern BVEL_Pair_Tables_Type BVEL_Pair_Tables;

// Fills every cation-anion pair of Conf's species from the energy-landscape
// table (oxides only; any other anion of a cation found there is refused), or
// with Soft_Parameters derives them from the soft table and the species
// table: Alpha = 1/b, Rmin = (0.9185 + 0.2285 |sA - sX|) R0 - b ln(VA/Nc)
// (Nc below 0.1 taken as 6), D0 = 14.4 b^2 VA |VX| / (2 Rmin sqrt(nA nX)) for
// main-group cations (classes 0, 1) and sqrt(2) 14.4 b^2 sqrt(VA |VX|) /
// (Rmin sqrt(nA nX)) for the others. A cation the source lacks is an error
// unless N_Pair_Lines is given; the pair lines are applied once, after the
// source pass, so a line wins for the pair it names. The built-in tables are
// released at a normal end.
void Set_BVEL_Table(const BV_Atom_Config_Type& Conf, std::optional<int> N_Pair_Lines = std::nullopt,
                    std::span<const std::string> Pair_Lines = {}, bool Soft_Parameters = false);

// Applies Pair_Lines[0 .. N_Pair_Lines - 1]: "label label Nc R0 Rcut D0 Rmin
// Alpha", labels in either order and any case (first four characters), each
// number from the first 12 characters of its word, words after the eighth
// ignored; blank lines skipped. Errors, naming the line where it matters:
// fewer than 8 words, a label not among the species, two anions, a number that
// does not read, fewer lines than N_Pair_Lines, tables not set up for Conf.
// Lines before the failing one stay applied.
void Set_BVEL_Pair_Params(const BV_Atom_Config_Type& Conf, int N_Pair_Lines,
                          std::span<const std::string> Pair_Lines);

// ---------------------------------------------------------------------------
// Maps of a test ion over the grid (i/ndimx, j/ndimy, k/ndimz) of the cell,
// i fastest. The other ions are the active atoms of Conf that are not of the
// test species, expanded to the cell under every operator of SpG; every image
// within Dist_Cutoff counts (the translations tried reach Dist_Cutoff |a*|,
// |b*|, |c*| along the axes, so oblique cells lose none). Test_Species is
// compared in capitals on its first four characters. Nothing happens when
// Natoms or a grid size is below 1. Errors (no file then): no atom of the test
// species, a species number outside 1..N_Species, pair tables not set up for
// Conf, a pair the map needs without parameters, a file that cannot be
// written. Files are written under a temporary name and renamed when complete.
// ---------------------------------------------------------------------------

// Bond-valence sum of the test ion: unlike-charged neighbours give
// occ exp((d0 - d)/B0), like-charged ones a repulsion (0.99 (r_t + r_n)/d)^18
// (d at least 0.0001 A). Without delta, favourable-site mode: the map holds
// every sum, and up to ndimx points with |BVS - V| < 0.15 are listed as
// sites, points closer than 0.8 A merged into the one nearer V. With delta,
// mobility mode: the map holds the sums of points with |BVS - V| <= delta and
// repulsion <= 0.01, 0 elsewhere, and Mobility_Volume (when given) their
// volume. Writes File_Code + ".map" and File_Code + "_bvs.pgrid".
void Calc_BVS_Map(const BV_Atom_Config_Type& Conf, const symmetry::SpaceGroup_Type& SpG, const cell::Cell_Type& Cell,
                  std::string_view File_Code, int ndimx, int ndimy, int ndimz, std::string_view Test_Species,
                  float Dist_Cutoff, std::optional<float> delta = std::nullopt, float* Mobility_Volume = nullptr);

// Bond-valence energy landscape (eV) of the test ion from BVEL_Pair_Tables:
// Morse terms of unlike-charged neighbours (D0 times the occupation) and a
// screened Coulomb repulsion 14.399645 q q_t / sqrt(n_t n) occ (erfc(d/s)/d -
// erfc(Rc/s)/Rc), s = 0.74 (r_t + r_n), of like-charged ones. With delta,
// Mobility_Volume, Emin and Npix all given: the lowest energy, the count of
// points within delta of it (inclusive) and their volume; a given Npix is
// reset to 0 otherwise. Writes File_Code + "_bvel.pgrid" and, when Map_Output
// is given, File_Code + ".map" (true: the values ten to a line; false: a table
// of points with the count of terms of each). Also refused before the grid:
// the test species, or a species of like charge in the cell, without a
// principal quantum number (no ion species record, such as "P-3 "). The
// counts of terms are 32-bit.
void Calc_BVEL_Map(const BV_Atom_Config_Type& Conf, const symmetry::SpaceGroup_Type& SpG, const cell::Cell_Type& Cell,
                   std::string_view File_Code, int ndimx, int ndimy, int ndimz, std::string_view Test_Species,
                   float Dist_Cutoff, std::optional<float> delta = std::nullopt, float* Mobility_Volume = nullptr,
                   float* Emin = nullptr, int* Npix = nullptr, std::optional<bool> Map_Output = std::nullopt);

// Frees every table of the module and clears the error state.
void Reset_Bond_Valence() noexcept;

}  // namespace tavelox::bond_valence

#endif
