// Integrated intensities of single reflections: the .int reader (F^2, F,
// flipping ratios, peak clusters), the generation of single-crystal lists
// down to a d limit, the extinction correction of one reflection (Shelx-like
// and Becker-Coppens models with derivatives), the merging of equivalents
// (.mrg report, _merged.int file) and the extracted intensities of profile-
// matching phases (_cltr.int, .pow, .cdr). Rows stack from the end of the
// pattern's column; the per-phase-and-pattern header values and observation
// sums live in the job's Phase_Pattern_Control. Fatal input faults stop the
// run through the stop box with the file's name and line.
// Extinction: P. J. Becker and P. Coppens, Acta Cryst. A30 (1974) 129;
// G. M. Sheldrick, Acta Cryst. A64 (2008) 112 (isotropic form).
#ifndef REFINE_REFLECTIONS_REFLECTIONS_INTEGRATED_H
#define REFINE_REFLECTIONS_REFLECTIONS_INTEGRATED_H

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace refine::reflections {

inline constexpr int kClusterUnit = 26;
inline constexpr int kFourierUnit = 9;

// ---------------------------------------------------------------------------
// The .int reader
// ---------------------------------------------------------------------------

// Reads the .int file of phase p in pattern n (run-file option 6) into the
// phase's block at the end of the column: rows, codes, REFS items, the
// header values and observation sums of (p, n).
void Read_Integrated_Intensities(int n, int p);

// The extra text of reflection row `row` of pattern n (the columns right of
// the format, 60 characters, kept in the row's extraSXinfo record).
std::string Extra_SX_Text(int row, int n);

// Becker-Coppens angular terms of x = cos 2theta.
float Becker_Coppens_A_Gauss(float x) noexcept;
float Becker_Coppens_B_Gauss(float x) noexcept;
float Becker_Coppens_A_Lorentz(float x) noexcept;
float Becker_Coppens_B_Lorentz(float x) noexcept;
// Lorentz-absorption (and X-ray polarisation) factor of a peak cluster:
// s2 = sin^2 theta, c = cos theta.
float Cluster_Lp_Absorption(int jtyp, float C, float P, float muR, float s2, float c) noexcept;
// The 25-character name of an extinction model ("Unknown model" outside 0-4).
std::string_view Extinction_Model_Name(int model) noexcept;
// Real edit descriptors of a format text ("(3i4,2f13.4,i3,4f8.4)" has 6).
int Format_Real_Count(std::string_view format) noexcept;

// ---------------------------------------------------------------------------
// Single-crystal reflections generated from the symmetry
// ---------------------------------------------------------------------------

// Every reflection of phase p (with satellites) between the limits of
// pattern 1 and the phase's DLIM, with the geometric factor of the UB matrix
// (null: none). The working rows of a phase start after the powder rows of
// the earlier phases; the list is mirrored into the phase's block at the
// end of the column, above the blocks of the earlier phases.
void Generate_Reflections_Dmin(int capacity, int p, const std::array<std::array<float, 3>, 3>* ub);

// ---------------------------------------------------------------------------
// Extinction
// ---------------------------------------------------------------------------

// The model of one reflection, free of job data (the Laue calculation and
// the checks call it directly). ext = Ext1..Ext6; F2 the squared structure
// factor; R1, A, B the REFS items 1..3 of models 2 and 3.
template <class T>
struct Extinction_Input {
  int Model = 0;
  int Jtyp = 0;
  std::array<T, 6> Ext{};
  std::array<T, 3> H{};
  T Stl2 = 0, Lambda = 0, F2 = 0, R1 = 0, A = 0, B = 0;
};
template <class T>
struct Extinction_Output {
  T Y = 1;                 // the extinction factor
  std::array<T, 6> Dy{};   // dy/dExt1 .. dy/dExt6
  bool Outside = false;    // sin(theta) > 1: y fixed to 1
};
Extinction_Output<float> Extinction_Factor(const Extinction_Input<float>& in) noexcept;
Extinction_Output<double> Extinction_Factor(const Extinction_Input<double>& in) noexcept;

// CORR(i, n) of reflection row i of phase ph in pattern n, and adds to the
// DERIV entries of its refined extinction parameters (entry x CORR = F^2 dy/dp,
// the items' multipliers applied; the caller clears DERIV per reflection).
// H the scattering vector, stl2 = (sin theta/lambda)^2, lambda in angstrom.
void Extinction_Correction(int n, int i, int ph, const std::array<float, 3>& H, float stl2, float lambda);
// Models 2 and 3 need Ext2 > 0: false (and the run stopped) otherwise.
bool Check_Extinction_Parameters(int p, int n);
// The last warning of a reflection outside the limiting sphere (120
// characters) and its flag, false at program start and never cleared.
std::string& Extinction_Warning_Text() noexcept;
bool& Extinction_Warning_Flag() noexcept;
// Writes the warning through the message writer when the flag is set (the
// end of every intensity-calculation pass).
void Write_Extinction_Warning();

// ---------------------------------------------------------------------------
// Merging of equivalent reflections
// ---------------------------------------------------------------------------

// The scale-factor slot of an observation code (0..24; others take Sc1).
int Scale_Slot_Of_Code(int code) noexcept;

struct Merge_Entry {
  std::array<int, 3> H{};
  int Ivk = 0;
  float F = 0.0f, Sigma = 0.0f, S = 0.0f;
  float Ic = 0.0f;                 // calculated intensity (merged intensities)
  float Fc = 0.0f, Phase = 0.0f;   // calculated structure factor and phase (Fourier file)
  int Code = 0;
};
struct Merge_Group {
  int NEqv = 0, Ini = 0, Fin = 0;  // 1-based positions in the ordered list
  float Mean = 0.0f, Sigma = 0.0f;
};
struct Merge_Result {
  std::vector<Merge_Entry> Ordered;  // the entries in ascending s
  std::vector<int> Head;             // per ordered position, the 1-based head of its group
  std::vector<Merge_Group> Groups;
  int Equivalents = 0;
  float R_Internal = 0.0f, R_Weighted = 0.0f, Average_Sigma = 0.0f;
};
// Groups the entries (equal s within 1e-5 and `equivalent`), each entry in
// one group only; sigma of a group is max(mean sigma of its members, spread).
Merge_Result Merge_Equivalents(std::span<const Merge_Entry> entries,
                               const std::function<bool(const Merge_Entry&, const Merge_Entry&)>& equivalent);

// Merges the open Fourier reflection file `unit` with the group of phase
// `phase`; writes code.mrg and rewrites the file with the unique reflections.
void Write_Merging_Report(int unit, int phase);
// Merges the integrated intensities of the phase in the pattern; writes
// code_p_n.mrg and code_p_n_merged.int (left open until the next call or
// Close_Merged_Intensities); rf the RF factor in per cent.
void Write_Merged_Intensities(int pattern, int phase, float& rf);
void Close_Merged_Intensities();

// ---------------------------------------------------------------------------
// Extracted intensities
// ---------------------------------------------------------------------------

// Groups the n extracted values of the phase in the pattern (rows in FHASEN,
// values in FOBS, sigmas in SIGM, entries 1..n of the pattern's column) and
// writes the _cltr.int file (|Jvi| = 11) or the .pow list and .cdr template
// (|Jvi| = 12).
void Write_Extracted_Intensities(int n, int phase, int pattern);

// Module state (the warning, the open merged file) back to its start.
void Reset_Integrated() noexcept;

}  // namespace refine::reflections

#endif
