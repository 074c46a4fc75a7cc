// Structure factors for X-rays, neutrons and electrons: one reflection at a
// time from per-species coefficients (single-reflection route) or whole
// reflection lists from per-reflection tables (list route), table updates for
// a few moved atoms, and tables of scatterers with user overrides. Sums run
// over the group's reduced operators times the centring factor K; reals are
// single precision, sums over atoms are accumulated in double. Form factors:
// sum a_i exp(-b_i s^2) + c (s = sin(theta)/lambda); electrons by Mott-Bethe,
// 0.023934 (Z - fx) / s^2 (Angstrom). Error state: Sfac_Error / Sfac_Error_Text.
#ifndef TAVELOX_STRUCTURE_FACTORS_SFAC_H
#define TAVELOX_STRUCTURE_FACTORS_SFAC_H

#include <array>
#include <complex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/reflections.h"
#include "foundations/core_error_state.h"
#include "foundations/core_matrix.h"
#include "foundations/textio_fixed_text.h"
#include "scattering/chemtables.h"
#include "spacegroups/symmetry_record.h"
#include "structure_io/structure_io.h"

namespace tavelox::structure_factors {

// ---------------------------------------------------------------------------
// Error state
// ---------------------------------------------------------------------------

inline thread_local bool Sfac_Error = false;
inline thread_local ErrorText Sfac_Error_Text;

inline void Clear_Error_Sfac() noexcept { clear_error(Sfac_Error, Sfac_Error_Text); }

// ---------------------------------------------------------------------------
// Module data (one set per program)
// ---------------------------------------------------------------------------

// The K-alpha1 lines of Cr, Fe, Cu, Mo and Ag (Angstrom) that choose the
// column of the anomalous-dispersion table; a tie keeps the earlier line.
inline constexpr std::array<float, 5> kKalpha1_Wavelengths = {2.28988f, 1.93631f, 1.54059f, 0.70932f, 0.55942f};

// Per-atom-and-reflection tables are stored reflection by reflection: element
// (atom j, reflection r), both counted from 0, is at r * N + j; per-operator
// tables at r * P + s.
struct Sfac_Module_Data {
  // Set by either set-up when it ends without error (never cleared but by
  // the reset). Each route tests its own flag below instead, because a list
  // computed on tables that only the single-reflection set-up made would read
  // arrays of the wrong extent.
  bool Sfac_Tables_Ready = false;
  bool List_Tables_Ready = false;    // Prepare_SF_Tables ended without error
  bool Single_Tables_Ready = false;  // Set_Form_Factor_Tables ended without error
  // Extents of the list tables as allocated (-1: not allocated).
  int N = -1;
  int M = -1;
  int P = -1;

  std::vector<float> AF0;  // (N, M)
  std::vector<float> AFP;  // (N)
  std::vector<float> AFPP;
  std::vector<Vec3<int>> HR;  // (P, M)
  std::vector<float> HTR;     // (P, M)
  // (M): 1 when h.c is an integer for every centring vector c, else 0. The
  // reduced sum times K holds only for such reflections; the others are
  // absent and sum to zero.
  std::vector<unsigned char> Lattice_Allowed;
  std::vector<float> Occ_DW_Table;  // (N, M)
  std::vector<float> Aj;            // (N, M)
  std::vector<float> Bj;            // (N, M)

  std::vector<int> Atom_Species_Index;  // (N), species 1..Num_Species
  int Num_Species = 0;
  std::vector<std::array<float, 4>> Species_A;
  std::vector<std::array<float, 4>> Species_B;
  std::vector<float> Species_C;
  std::vector<float> Species_Z;
};

Sfac_Module_Data& Sfac_Data() noexcept;

// Error state cleared, every array released, both routes unprepared: the
// state a program starts with.
void Reset_Sfac() noexcept;

// ---------------------------------------------------------------------------
// Scattering factors of an atom list by radiation (the fills write into the
// module arrays that the set-ups allocated). Lun: listing unit, absent = none.
// ---------------------------------------------------------------------------

// 1..5 for the Kalpha1 line nearest to lambda (strictly nearer wins), 0 when
// every line is 1000 A or more away.
int Anomalous_Column(float lambda) noexcept;

void Fill_AF0_Xray(const reflections::Reflection_List_Type& Reflex, const atoms::Atom_List_Type& Atm,
                   std::optional<float> Lambda = std::nullopt, std::optional<int> Lun = std::nullopt);
void Fill_AF0_Electron(const reflections::Reflection_List_Type& Reflex, const atoms::Atom_List_Type& Atm,
                       std::optional<int> Lun = std::nullopt);
void Set_Xray_Coefficients(const atoms::Atom_List_Type& Atm, std::optional<float> Lambda = std::nullopt,
                           bool Electron = false, std::optional<int> Lun = std::nullopt);
void Set_Fermi_Lengths(const atoms::Atom_List_Type& Atm, std::optional<int> Lun = std::nullopt);

// ---------------------------------------------------------------------------
// Set-up. Mode: radiation code, first three characters folded to upper case:
// "XRA" (default), "ELE", "NUC" (and "NEU" for neutrons); another code
// allocates the tables and leaves the form factors zero.
// ---------------------------------------------------------------------------

void Prepare_SF_Tables(const reflections::Reflection_List_Type& Reflex, const atoms::Atom_List_Type& Atm,
                       const symmetry::SpaceGroup_Type& Grp, std::optional<std::string_view> Mode = std::nullopt,
                       std::optional<float> Lambda = std::nullopt, std::optional<int> Lun = std::nullopt);
// Prepare_SF_Tables, then Occ_DW_Table (only when the preparation succeeded).
void Prepare_SF_Tables_With_DW(const reflections::Reflection_List_Type& Reflex, const atoms::Atom_List_Type& Atm,
                               const symmetry::SpaceGroup_Type& Grp,
                               std::optional<std::string_view> Mode = std::nullopt,
                               std::optional<float> Lambda = std::nullopt, std::optional<int> Lun = std::nullopt);
// The second half of Prepare_SF_Tables: HR, HTR and the form factors by code.
void Fill_Scattering_Tables(const reflections::Reflection_List_Type& Reflex, const atoms::Atom_List_Type& Atm,
                            const symmetry::SpaceGroup_Type& Grp, std::optional<std::string_view> Mode = std::nullopt,
                            std::optional<float> Lambda = std::nullopt, std::optional<int> Lun = std::nullopt);
// "NUC" and "NEU" both select neutrons here, as in Prepare_SF_Tables.
void Set_Form_Factor_Tables(const atoms::Atom_List_Type& Atm, std::optional<std::string_view> Mode = std::nullopt,
                            std::optional<float> Lambda = std::nullopt, std::optional<int> Lun = std::nullopt);

// ---------------------------------------------------------------------------
// Kernels
// ---------------------------------------------------------------------------

// K = (2 for Centric_Code 2, else 1) x Num_Centring when that exceeds 1.
float Centring_Factor(const symmetry::SpaceGroup_Type& Grp) noexcept;
// h.c is an integer (within 1e-3) for every centring vector c of the group:
// the reflection is not absent by the lattice. Every kernel and sum gives
// F = 0 for the others, as the full sum over the centring translations does.
bool Lattice_Allowed_Hkl(const Vec3<float>& H, const symmetry::SpaceGroup_Type& Grp) noexcept;

float Xray_Form_Factor(float S, const std::array<float, 4>& A, const std::array<float, 4>& B, float C) noexcept;

// Mode: first character, any case: "P" powder (Friedel mean), else single
// crystal. Rad: first character as given: "N", "X", "E"; another letter gives
// zero form factors. Deriv (indexed by parameter number - 1; codes beyond its
// size are skipped) receives multiplier x dSF2/dp added in. Electrons at
// SS <= 0 give SF2 = 0, F = 0 and set Sfac_Error naming the reflection; data
// not set for this atom list (no successful Set_Form_Factor_Tables since the
// last set-up of either route) give zero and set Sfac_Error.
void Compute_SF_Of_Reflection(std::string_view Mode, std::string_view Rad, const Vec3<int>& H, float SS,
                              const atoms::Atom_List_Type& Atm, const symmetry::SpaceGroup_Type& Grp, float& SF2,
                              std::span<float> Deriv = {}, std::complex<float>* Fc = nullptr);
// Reflection N_Ref (1-based) of the prepared list; Rad "N..." reads AFP,
// anything else AF0. Unprepared or mismatching tables: zero and Sfac_Error.
void Compute_SF_Of_Listed_Reflection(std::string_view Mode, std::string_view Rad, int N_Ref, float SS,
                                     const atoms::Atom_List_Type& Atm, const symmetry::SpaceGroup_Type& Grp, float& SF2,
                                     std::span<float> Deriv = {}, std::complex<float>* Fc = nullptr);

// ---------------------------------------------------------------------------
// Tables of a reflection list and their updates (list route)
// ---------------------------------------------------------------------------

void Build_HR_HTR_Tables(const reflections::Reflection_List_Type& Reflex, const symmetry::SpaceGroup_Type& Grp);
void Build_Occ_DW_Table(const reflections::Reflection_List_Type& Reflex, const atoms::Atom_List_Type& Atm);
void Build_AB_Tables(int N_Ref, const atoms::Atom_List_Type& Atm, const symmetry::SpaceGroup_Type& Grp);
void Sum_SF_List_Xray(reflections::Reflection_List_Type& Reflex, const atoms::Atom_List_Type& Atm, int Code);
void Sum_SF_List_Neutron(reflections::Reflection_List_Type& Reflex, const atoms::Atom_List_Type& Atm, int Code);

// Mode "CO" (default): positions of the listed atoms changed; "TH": their
// occupancy or thermal factors changed (an anisotropic atom's cosine and sine
// sums are rebuilt too, since they hold its anisotropic factor). Then every
// structure factor is summed again by Rad's first letter, any case: X or E
// (default) the X-ray sum, N the neutron sum; another letter sums nothing and
// sets Sfac_Error. Tables not prepared for these extents: Sfac_Error.
void Modify_SF_Tables(reflections::Reflection_List_Type& Reflex, const atoms::Atom_List_Type& Atm,
                      const symmetry::SpaceGroup_Type& Grp, std::span<const int> List, int N_List,
                      std::optional<std::string_view> Mode = std::nullopt,
                      std::optional<std::string_view> Rad = std::nullopt);

// Prepares the tables when the list route is not prepared, then fills
// Occ_DW_Table, Aj and Bj and sums by Mode's first letter as Modify_SF_Tables
// does. Tables absent or of other extents than the arguments: Sfac_Error,
// nothing written.
void Compute_SF_Of_List(const atoms::Atom_List_Type& Atm, const symmetry::SpaceGroup_Type& Grp,
                        reflections::Reflection_List_Type& Reflex, std::optional<std::string_view> Mode = std::nullopt,
                        std::optional<float> Lambda = std::nullopt);

// The 12-column listing (title by Mode: "NUC"/"nuc", "ELE"/"ele", else X-rays).
void List_SF_Reflections(int Lun, const reflections::Reflection_List_Type& Reflex,
                         std::optional<std::string_view> Mode = std::nullopt);

// ---------------------------------------------------------------------------
// Scatterer tables
// ---------------------------------------------------------------------------

struct Scatterer_Table_Type {
  int Num_Scatterers = 0;
  std::vector<textio::FixedText<6>> Symb;
  std::vector<float> Br;
  std::vector<float> Bi;
  std::vector<float> Dfp;
  std::vector<float> Dfpp;
  std::vector<chemtables::Xray_FF_Entry_Type> Xray_Coef;
};

inline constexpr int kMax_User_Scatterers = 20;

void Allocate_Scatterer_Table(int N, Scatterer_Table_Type& Table);

// Lines "B_<symb> Br Bi", "DELT_<symb> f' f''" and "XCOEFF_<symb> a1..a4 b1..b4 c"
// (keyword in column 1, any case). Mess follows the rules of a fixed-length
// text: its size() is the caller's length (0: as long as the message).
void Read_User_Scattering_Factors(const structure_io::File_Lines_Type& Lines, Scatterer_Table_Type& Table, bool& OK,
                                  std::string& Mess);

void Build_Scatterer_Table(atoms::Atom_List_Type& Atm, Scatterer_Table_Type& Scat, bool& Ok, std::string& Mess,
                           std::optional<float> Lambda = std::nullopt, std::optional<int> Lun = std::nullopt,
                           const Scatterer_Table_Type* User = nullptr);

// Neutron, X-ray and electron structure factors of real indices H from a
// scatterer table (species of atom j: Ind_Aux[0], 1-based; atoms pointing
// outside the table contribute nothing).
void Compute_SF_All_Radiations(const Vec3<float>& H, float SS, const atoms::Atom_List_Type& Atm,
                               const symmetry::SpaceGroup_Type& Grp, const Scatterer_Table_Type& Scat,
                               std::complex<float>& FN, std::complex<float>& FX, std::complex<float>& FE);

}  // namespace tavelox::structure_factors

#endif
