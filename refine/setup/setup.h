// The phase stretch of the run set-up and its closing checks: each routine is
// one section of the conditions-of-the-run report or one set-up step, taking
// the phase (and pattern) numbers 1-based, and is called by the run set-up in
// report order. Listings go to unit 7 (.out), 8 (.sum), 3 (.sym) and 30
// (_mdom.hkl); progress lines and stops go through the job's front end. The
// module keeps the values the set-up works out (site multiplicities, the
// occupancy factor of each phase, vector use flags, halfwidth copies ...) in
// one state with its reset; no error state of its own: faults stop the run
// through Stop_Warning_Message or are warned about in the listing.
#ifndef REFINE_SETUP_SETUP_H
#define REFINE_SETUP_SETUP_H

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/core_matrix.h"
#include "refine/integrated/integrated.h"
#include "refine/job/job_data.h"
#include "refine/reflections/reflections.h"
#include "refine/scattering/scattering_magnetic.h"
#include "refine/setup/setup_run.h"

namespace refine::setup {

using tavelox::Mat3;
using tavelox::Vec3;

inline constexpr int kListingUnit = 7;   // the run listing (.out)
inline constexpr int kSummaryUnit = 8;   // the summary (.sum)
inline constexpr int kSymmetryUnit = 3;  // the symmetry listing (.sym)
inline constexpr int kDomainUnit = 30;   // the magnetic-domain contributions (_mdom.hkl)
inline constexpr int kMaxLocalFrames = job::kMaxModelRecords;
inline constexpr int kMaxVectorsOfPhase = 24;

// The per-pattern halfwidth copies of the last phase that contributes.
struct Halfwidth_Copy {
  std::array<float, 3> UVW1{};  // first wavelength
  std::array<float, 3> UVW2{};  // second wavelength
  float X = 0.0f, Y = 0.0f;     // copied for profile function 7 only
};

struct Setup_State {
  // Site multiplicity m of every atom (global index) and the normalised
  // occupation v = Occ / (m/M) of the atom tables, then divided by F.
  std::array<int, job::kMaxAtoms> Site_Multiplicity{};
  std::array<float, job::kMaxAtoms> Normalised_Occupation{};
  std::array<float, job::kMaxAtoms> Chemical_Occupancy{};  // Occ * M / m
  std::array<float, job::kMaxAtoms> Covalent_Radius{};
  // The occupancy normalisation F and the content mass S of every phase.
  std::array<float, job::kMaxPhases> Occupancy_Factor{};
  std::array<float, job::kMaxPhases> Content_Mass{};
  std::array<float, job::kMaxPhases> Density{};
  // Propagation vectors: use flag and equivalent-to-minus-k flag (v 1..24).
  std::array<std::array<bool, kMaxVectorsOfPhase + 1>, job::kMaxPhases> Vector_Used{};
  std::array<std::array<bool, kMaxVectorsOfPhase + 1>, job::kMaxPhases> Vector_Minus_K{};
  // Shift conditions with n1 = n2 = n3 = 0, per phase.
  std::array<int, job::kMaxPhases> Zero_Shift_Conditions{};
  // Refined atom parameters per phase, counted by the hole test.
  std::array<int, job::kMaxPhases> Refined_Atom_Parameters{};
  // The per-phase copy of the cell's Cartesian matrix; its reciprocal
  // partner (Orth_Cr_cel transposed) is the cycle's Phase_Recip_Cart_Matrix,
  // which the object and harmonic form factors read.
  std::array<Mat3<float>, job::kMaxPhases> Cr_Orth_Copy{};
  // The metric report and local frames are written for the first pattern only.
  std::array<bool, job::kMaxPhases> First_Pattern_Done{};
  // Rotation matrices of the local-frame records (by record number).
  std::array<Mat3<float>, kMaxLocalFrames> Local_Frame_Matrix{};
  std::array<Halfwidth_Copy, job::kMaxPatterns> Halfwidths{};
  Mat3<float> Work_Tensor{};  // symmetric, upper triangle filled
  // Cell volume of each phase in each pattern.
  std::array<std::array<float, job::kMaxPatterns>, job::kMaxPhases> Phase_Volume{};
  // Wavelength of the integrated-intensity data of each phase in each
  // pattern (set by the reader of those data).
  std::array<std::array<float, job::kMaxPatterns>, job::kMaxPhases> Phase_Wavelength{};
  // Anomalous-dispersion column of each pattern (0..5).
  std::array<int, job::kMaxPatterns> Anomalous_Column{};
  // The run's convergence checks (cleared for a fixed-scale profile-matching phase).
  bool Convergence_Check = true;
  // The _mdom.hkl file was created by this job.
  bool Domain_File_Created = false;
};

Setup_State& State() noexcept;
void Reset_Setup() noexcept;

// ---------------------------------------------------------------------------
// Symbol tables of the rotation parts (operator codes of the control file:
// 1..24 cubic, 25..36 hexagonal, negative with the inversion).
// ---------------------------------------------------------------------------
enum class Symbol_Family { Cubic, Hexagonal };
struct Rotation_Symbols {
  std::string_view element;       // 14 characters, "  2 ( 0, 0, z)"
  std::string_view rotation;      // 10 (cubic) or 14 (hexagonal) characters
  std::string_view moment;        // 19 characters, "(-Mx,-My, Mz)      "
  std::string_view displacement;  // 19 characters, "(-Dx,-Dy, Dz)      "
  Mat3<int> matrix{};
};
// Entry n: 1..48 cubic, 1..24 hexagonal; nullptr outside.
const Rotation_Symbols* Symbol_Entry(Symbol_Family family, int n) noexcept;
// The table entry of an operator code by the report's rule (hexagonal: code
// - 24 for a positive code, |code| - 12 for a negative one; cubic: code, or
// |code| + 24); 0 when the code has no entry (0, beyond +-48, a cubic code
// on hexagonal axes or a hexagonal one on cubic axes).
int Symbol_Index(int code, bool hexagonal) noexcept;
// The rotation part of a soft-constraint operator code (the family chosen by
// |code| > 24), with its table entry; "(unknown op.)" marked and it_num 0 for
// a code without a symbol.
std::string Constraint_Operator_Symbol(int code, int& it_num);
inline constexpr std::string_view kUnknownSymbol = "<unknown>";

// ---------------------------------------------------------------------------
// Report sections.
// ---------------------------------------------------------------------------
// Head of the pattern's global-parameter section (Laue patterns: the header only).
void Write_Pattern_Global_Head(int pattern);
// More points than MaxPOINT: the listing lines, the screen line and the stop.
// False when the run was stopped.
bool Check_Point_Capacity(int pattern);

// The phase header and, when More is not 0, the output-file line.
void Write_Phase_Header(int phase);
// Per pattern the phase contributes to: the job, data-source, model, domain,
// profile-matching, profile-function and preferred-orientation lines. False
// when the run was stopped (|Jbt| = 3 with Irf other than 2).
bool Write_Phase_Pattern_Lines(int phase, int pattern);
// " =>-------> Data for PHASE:" and the counts of the phase.
void Write_Phase_Counts(int phase);
// The heading, symmetry and space-group report of the phase in the .sym file.
void Write_Phase_Symmetry_Heading(int phase);
// The symmetry section of the phase on the unit; sets Laue and Cen when Isy = 0.
// False when the job was stopped (no space group).
bool Write_Phase_Symmetry_Info(int phase, int unit);

// Content of the phase: F, m(i), v(i), the content mass S and ATZ = F^2 S;
// with the listing one line per atom. F = 0 is warned about and gives ATZ = 0.
void Write_Atom_Element_Info(int phase, float& S, float& ATZ, bool listing = false);
// Occupancy normalisation lines, layer coordinates, ATZ, chemical content,
// occupation numbers and density of the phase (after its atom table).
void Write_Phase_Content(int phase);

// The atom table of the phase in the layout of its model.
void Write_Atom_Table(int phase);
// The site symmetry of atom g (global index) to the .sym file.
void Write_Atom_Site_Symmetry(int phase, int g);
// Polarisation vectors and amplitudes of a symmetry-mode phase.
void Write_Symmetry_Modes(int phase);
// The multiple-cell matrix when |Jdi| = 2.
void Write_Multiple_Cell_Matrix(int phase);
// Opens (first call of the job) or appends to the _mdom.hkl file and writes
// the phase's header into it.
void Write_Domain_Contributions_Header(int phase, int pattern);

// The profile-parameter section of the phase in the pattern (header to the
// Laue-class line, the metric report and local frames for the first pattern).
void Write_Profile_Parameters(int phase, int pattern);
void Write_Profile_Codewords(int phase, int pattern);
void Write_Size_Model_Lines(int model);
void Write_Strain_Model_Lines(int model);
void Write_Shift_Model_Lines(int model);
void Write_Shift_Block(int phase, int pattern);
void Write_Rigid_Body_Banner(int phase);
void Write_Conical_Comments(int phase);

// Propagation vectors with the -K flags, then the soft constraints.
void Write_Propagation_Vectors(int phase);
void Write_Soft_Constraints(int phase);

// Column i1, i2 of the rotation from the frame line "i1 i2 L1 L2 L3 L4".
void Local_Axes_From_Atoms(int atom_offset, int phase, std::string_view line, Mat3<float>& rotation);

// Halfwidth copies, the work tensor and the plot limits of the pattern.
void Copy_Phase_Halfwidths(int phase, int pattern);
void Set_Plot_Limits(int pattern);
// Anomalous-dispersion column of the phase in the pattern (0..5).
int Phase_Anomalous_Column(int phase, int pattern);
// The per-pattern set-up of the phase after its reflections: halfwidth
// copies, work tensor, plot limits and the scattering tables.
void Prepare_Phase_Scattering(int phase, int pattern);
// After the last phase: Laue wavelengths, the codewords translated again;
// false (with the warning line) when a codeword is wrong or the run was stopped.
bool Finish_Phase_Stretch();

// ---------------------------------------------------------------------------
// Services of the subsystems above the set-up (reflection generators and
// readers, the flipping-ratio simulation, the form factors of multipolar
// atoms), installed by the program that links them (the powder generator,
// the reflection-file reader and the form factors are there from the start). A service that
// is not installed stops the run with a message naming the missing routine.
// ---------------------------------------------------------------------------
using Flipping_Ratios = std::array<float, job::kMaxPhases>;
struct Setup_Services {
  std::function<void(int pattern, int max_reflections, int phase)> Generate_Phase_Reflections =
      reflections::Generate_Phase_Reflections;
  std::function<void(int pattern, int max_reflections, int phase)> Read_Phase_Reflections =
      reflections::Read_Phase_Reflections;
  // The reader keeps the file's wavelength per phase and pattern; the set-up's own table takes it from there.
  std::function<void(int pattern, int phase)> Read_Integrated_Intensities = [](int n, int p) {
    reflections::Read_Integrated_Intensities(n, p);
    State().Phase_Wavelength[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(n - 1)] = job::Phase_Pattern(p, n).Lambda;
  };
  std::function<void(int pattern, int phase)> Read_Laue_Intensities = reflections::Read_Laue_Intensities;
  std::function<void(int max_reflections, int phase, const Mat3<float>* ub)> Generate_Reflections_Dmin =
      reflections::Generate_Reflections_Dmin;
  std::function<void(int pattern, Flipping_Ratios& ratios)> Simulate_Flipping_Ratios =
      [](int pattern, Flipping_Ratios& ratios) { integrated::Simulate_Flipping_Ratios(pattern, ratios); };
  // Form factor at s^2 of atom g (global index) in the pattern: the first
  // real. The aspherical models are taken along the local z axis.
  std::function<float(int pattern, int atom, float s2)> Atom_Form_Factor_Value = [](int pattern, int atom, float s2) {
    float re = 0.0f, im = 0.0f;
    scattering::Multipole_Radial_Integrals(pattern, atom, s2, {0.0f, 0.0f, 1.0f}, re, im);
    return re;
  };
  // MPOL atoms: the negated multipole index is the <jl> entry of the pattern.
  std::function<float(int pattern, int multipole, int atom, float s2)> Multipole_Form_Factor_Value =
      [](int pattern, int multipole, int atom, float s2) {
        float re = 0.0f, im = 0.0f;
        scattering::Magnetic_Form_Factor_Jl(pattern, -multipole, atom, s2, re, im);
        return re;
      };
  std::function<void()> Laue_Wavelength_Setup = [] { for (int n = 1; n <= job::kMaxPatterns; ++n) reflections::Set_Laue_Fixed_Histogram(n, Run_State().Histogram_Wavelength[static_cast<std::size_t>(n - 1)], Run_State().Histogram_Flux[static_cast<std::size_t>(n - 1)]); reflections::Laue_Wavelength_Setup(); };
};
Setup_Services& Services() noexcept;

// ---------------------------------------------------------------------------
// Reflections and the closing checks.
// ---------------------------------------------------------------------------
// Reflections of the phase in the pattern by Cry and Irf. False when the run
// was stopped (an illegal Irf, or a reading or generating service that the
// program has not installed).
bool Obtain_Phase_Reflections(int phase, int pattern);
// Block [first, last] of the phase in the pattern's list (1-based).
void Phase_Reflection_Range(int phase, int pattern, int& first, int& last);
// Listing of the block when Ls1 = 1, then column 3 of REFS times MLT, once.
void List_Phase_Reflections(int phase, int pattern);

// Initial magnetic form factors of the multipolar atoms of the phase; false
// when the run was stopped (a form-factor service that is not installed).
bool Write_Initial_Form_Factors(int phase, int pattern);

// Hole test: the numbers 1..NPAR that no item carries, in order; the atom
// counters of every phase are filled. One pass over the items.
std::vector<int> Find_Parameter_Holes();
// The same by a search per number (the reference form, kept for the benchmark).
std::vector<int> Find_Parameter_Holes_Naive();
// Reports every hole and stops; false when the run was stopped.
bool Hole_Test();
void Zero_Count_Test();
// The closing pass over the patterns: forced Irf of profile-matching phases,
// the capacity test and the flipping-ratio rescale; false when the run was stopped.
bool Closing_Pass();
// The rescale of one pattern by the ratios of the flipping-ratio simulation.
void Rescale_By_Flipping_Ratios(int pattern, const Flipping_Ratios& ratios);

}  // namespace refine::setup

#endif
