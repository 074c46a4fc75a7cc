// The CIF files of a finished job and what goes with them: the structure
// report (a global block and one block per phase, core and powder
// dictionaries), the powder-profile CIF of each pattern, the magnetic CIF of
// a commensurate magnetic phase expanded in P1 inside its magnetic cell, the
// spin-density grid of a multipole phase (.pgrid) and the small project file
// of the outside viewer that imports the report and a grid. Phase, pattern,
// atom and parameter numbers are 1-based; lengths in angstroms, U in A^2.
// Every file is written to a temporary name and put in place when closed; a
// file that cannot be created gets a screen line naming it and the job goes on.
#ifndef REFINE_RESULTS_RESULTS_CIF_H
#define REFINE_RESULTS_RESULTS_CIF_H

#include <array>
#include <complex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/cell.h"
#include "refine/job/job_data.h"
#include "spacegroups/symmetry_record.h"

namespace refine::results {

// ---------------------------------------------------------------------------
// Block names. A CIF block name has no blanks (each becomes "_"), is unique
// in its file (a repeat gets "_2", "_3", ... appended) and the whole
// "data_" line is at most 80 characters (the name at most 75). An empty name
// becomes fallback. used holds the names already in the file (compared
// without regard to case, as CIF readers do) and receives the new one.
// ---------------------------------------------------------------------------
inline constexpr std::size_t kCifBlockNameMax = 75;
std::string Cif_Block_Name(std::string_view name, std::vector<std::string>& used, std::string_view fallback = "block");

// ---------------------------------------------------------------------------
// The structure report (code.cif, or code_p.cif per pattern p of a
// multi-pattern job): written whole by one call. The report form is the
// crystal form when Cry != 0 or pattern p holds integrated intensities.
// A job without phases gets the global block only. False when the file
// could not be created.
// ---------------------------------------------------------------------------
enum class Cif_Report_Form { Powder, Crystal };
using Cif_Species_Flags = std::array<bool, job::kMaxSpecies>;

bool Write_Cif_Structure_Report(std::string_view file_name, int n_phases, int pattern);
Cif_Report_Form Cif_Form_Of(int pattern) noexcept;

// Section 8 of the block of phase k (refinement data, computing items) on an
// open unit.
void Write_Cif_Refinement_Section(int unit, int phase, int pattern, Cif_Report_Form form);
// The atom-type loop of section 5: the species of the phase's atoms not yet
// listed in the file (flags: one per species of the pattern's table). A
// phase whose species were all listed before gets a comment line, no loop.
void Write_Cif_Atom_Type_Loop(int unit, int phase, int pattern, int atom_offset, Cif_Species_Flags& flags);
// Section 9: the atom sites, and the anisotropic loop when an atom has N_t
// 2 or 3.
void Write_Cif_Atom_Loops(int unit, int phase, int pattern, int atom_offset);

// The 6-character type symbol of global atom g of the phase.
std::string Cif_Type_Symbol(int phase, int g);
// U of an anisotropic atom from its betas with the phase's cell of the
// pattern, with deviations; Ueq = (1/3) sum U^ij a*_i a*_j a_i.a_j (the
// metric form) and its deviation by the same linear form of the deviations
// (coefficients taken by magnitude).
struct Cif_Anisotropic_Values {
  std::array<float, 6> U{}, Sigma_U{};
  float Ueq = 0.0f, Sigma_Ueq = 0.0f;
};
Cif_Anisotropic_Values Cif_Anisotropic_U(int phase, int pattern, int g);
// The direct cell of phase k in pattern p (a, b, c, alpha, beta, gamma,
// from the phase's cell table) with the deviations of the refined ones (0
// for a fixed one).
struct Cif_Cell_Values {
  std::array<float, 6> Value{}, Sigma{};
};
Cif_Cell_Values Cif_Direct_Cell(int phase, int pattern);
// The same cell built as a Cell_Type (the phase's own record when the table
// holds no usable cell).
tavelox::cell::Cell_Type Cif_Phase_Cell(int phase, int pattern);
// The chemical occupancy of global atom g (the control file's occupancy
// times the general multiplicity over the site multiplicity) with its
// deviation.
std::array<float, 2> Cif_Chemical_Occupancy(int phase, int g);
// The element and charge that a magnetic form-factor code stands for
// ("MMN2" gives "Mn2+", "MFE0" gives "Fe", "JHO3" gives "Ho3+"); other codes
// come back unchanged (blanks removed).
std::string Cif_Magnetic_Element(std::string_view code);

// ---------------------------------------------------------------------------
// The powder-profile CIF of pattern n: one block appended to file_name when
// this run already wrote that file (the file is closed after each block),
// otherwise a new file. False when it could not be opened.
// ---------------------------------------------------------------------------
bool Write_Powder_Profile_CIF(std::string_view file_name, int n);

// ---------------------------------------------------------------------------
// The magnetic CIF in P1 of phase k (code + kk + ".mcif"): the magnetic
// atoms expanded by the operators, centrings and the translations of the
// magnetic supercell (multipliers 1..8 per axis, up to 8*8*8*4 = 2048
// translations); each atom's moment takes the phase factor of its own
// propagation vector. Copies of one atom line on one site (compared modulo
// the magnetic cell, |dx|+|dy|+|dz| <= 0.001) are dropped; entries of atom
// lines on different vectors meeting on one site add their moments. A
// vector with no multiplier up to 8 gets a screen line and no file. False
// when no file was written.
// ---------------------------------------------------------------------------
bool Write_Magnetic_CIF_P1(int phase, int atom_offset);

// The generated atoms before writing (for callers and tests): fractional
// positions in the magnetic cell, moments on the crystal axes with their
// deviations, the atom of the phase each comes from (1-based in the phase)
// and the new label.
struct Magnetic_P1_Site {
  std::array<float, 3> X{};
  std::array<float, 3> M{};
  std::array<float, 3> Sigma_M{};  // from the deviations of the refined moment parameters
  int Atom = 0;
  std::string Label;
};
struct Magnetic_P1_Structure {
  bool Valid = false;
  std::array<int, 3> Multipliers{1, 1, 1};
  int Translations = 0;
  int Generated = 0;
  std::vector<Magnetic_P1_Site> Sites;
};
Magnetic_P1_Structure Magnetic_P1_Expansion(int phase, int atom_offset);

// ---------------------------------------------------------------------------
// The spin-density map of a multipole phase (code + "_dens.pgrid").
// ---------------------------------------------------------------------------
// Grid size of one axis: the cell length over the spacing (+0.5, truncated),
// at least 2 max|index| + 1, raised to the next power of two from 8 on; a
// size above 2^20 is returned unchanged (and refused by the writer).
int Spin_Density_Axis(float length, float spacing, int max_index) noexcept;
// The spacing: the smallest a/Na, b/Nb, c/Nc of the phase's grid divisions
// when they are given (sum not 0), else 0.2 A.
float Spin_Density_Spacing(const std::array<float, 3>& lengths, const std::array<int, 3>& divisions) noexcept;

// One reflection with its magnetic structure factor.
struct Spin_Density_Reflection {
  std::array<int, 3> H{};
  std::complex<float> F{};
};
// The map from the unique reflections: every symmetry image of each F/V put
// in the half-space with its Friedel mate, the inverse transform times the
// number of cells. False (map untouched) for sizes the transform refuses
// or storage that cannot be had; message then holds the reason.
bool Spin_Density_Fill(const tavelox::symmetry::SpaceGroup_Type& spg, float volume,
                       std::span<const Spin_Density_Reflection> refl, const std::array<int, 3>& n,
                       std::vector<float>& map, std::string& message);
bool Write_Spin_Density_Map(int pattern, int phase, int atom_offset, int n_atoms);

// ---------------------------------------------------------------------------
// The viewer project file (code.vesta) of phase 1: the report and a density
// grid to import, the box and the connection and polyhedron instructions
// written behind phase 1's cell line and atom lines. False when it could not
// be created.
// ---------------------------------------------------------------------------
bool Write_VESTA_File();

// The whole export branch of the final writing for Rpa = -1, in its order:
// the project file, then the structure report(s) and the profile CIF(s).
void Write_CIF_Files_Of_Job();

// The writers' memory of the profile files written in this run (for the
// appending) back to program start.
void Reset_Cif_Writers() noexcept;

}  // namespace refine::results

#endif
