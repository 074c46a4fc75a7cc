// Per-reflection result files of a finished job: the time-of-flight
// resolution look-up table, the .hkl, .fou and per-phase reflection files,
// the saved-run (.sav) and sequential (.seq) files and the microstructure
// file (.mic). Each writer is an entry point that the final writing calls at
// its step with the pattern, phase and reflection numbers (1-based); they
// read the job's data areas and write on the units the opener opened (9 .fou,
// 10 .hkl, 11 .sav, 16 per-phase file, 29 .mic) or on their own unit. Widths
// in the job's units (degrees 2theta, microseconds, angstroms); integral
// breadths after de Keijser et al., J. Appl. Cryst. 15 (1982) 308.
#ifndef REFINE_RESULTS_RESULTS_FILES_H
#define REFINE_RESULTS_RESULTS_FILES_H

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "refine/results/results_final.h"

namespace refine::results {

inline constexpr int kFouUnit = 9;
inline constexpr int kHklUnit = 10;
inline constexpr int kSavUnit = 11;
inline constexpr int kPhaseHklUnit = 16;
inline constexpr int kMicUnit = 29;
inline constexpr int kSeqUnit = 35;

// The stored items of reflection j of pattern n (decoded code, indices with
// the propagation vector added, REFS items and the per-reflection arrays).
struct Reflection_Items {
  int Phase = 0, Code = 0, h = 0, k = 0, l = 0, ivk = 0, Mult = 0, Icod = 0;
  bool Special = false;
  std::array<float, 3> Hr{};  // h + kx, k + ky, l + kz
  float H = 0.0f, Position = 0.0f, G0 = 0.0f, d = 0.0f, Alpha = 0.0f, Beta = 0.0f;
  float F2 = 0.0f, A = 0.0f, B = 0.0f, Phi = 0.0f, Corr = 1.0f;
  float HalfG = 0.0f, HalfL = 0.0f, Gam = 0.0f, GGI = 0.0f, CCI = 0.0f;
};
Reflection_Items Reflection_Items_Of(int n, int j) noexcept;

// ---------------------------------------------------------------------------
// "TOF_irf_file.irf": the resolution look-up table of the time-of-flight
// patterns refined without a resolution file. Driver: the file and its header
// at step 10 (when any TOF_Table_Flags), the bank header at 11.1, a line after
// each listed reflection of the plain time-of-flight layout, the bank's end
// at 11.16, the close after the pattern loop.
// ---------------------------------------------------------------------------
inline constexpr std::string_view kTofIrfFileName = "TOF_irf_file.irf";
// Opens the file on a free unit and writes its two header records; the unit
// (0 when it could not be created: a screen line names the file).
int Open_TOF_Irf_File();
void Write_TOF_Irf_Bank_Header(int unit, int n);
// The line of reflection j of phase S, when its d passes the last by > 0.001.
void Write_TOF_Irf_Line(int unit, int n, int S, int j);
void Write_TOF_Irf_Bank_End(int unit);
void Close_TOF_Irf_File(int unit);

// ---------------------------------------------------------------------------
// .hkl, .fou and the per-phase reflection file (step 11.7).
// ---------------------------------------------------------------------------
// The phase headers of the .fou and .hkl files (on the open units).
void Write_Fou_Phase_Header(int n, int S);
void Write_Hkl_Phase_Header(int n, int S);
// The per-phase reflection file: opens it (option 10) and writes its header;
// false when it could not be opened (the job is stopped through the front end).
bool Open_Phase_Reflection_File(int n, int S);
void Write_Phase_Reflection_Header(int n, int S);
// The lines of reflection j of phase S in the .hkl, .fou and per-phase files
// (each when its unit is open), from the partition's values of the reflection.
void Write_Reflection_File_Lines(int n, int S, int j, const Reflection_Values& v);
void Write_Hkl_Line(int n, int S, int j, const Reflection_Values& v);
void Write_Fou_Line(int n, int S, int j, const Reflection_Values& v);
void Write_Phase_Reflection_Line(int n, int S, int j, const Reflection_Values& v);
// The .hkl phase trailer (Hkl 1: eight blanks).
void Write_Hkl_Phase_Trailer(int n);

// ---------------------------------------------------------------------------
// .sav (Rpa 2; steps 11.6, 11.7, 11.9) and .seq (Rpa < -1; step 16).
// ---------------------------------------------------------------------------
void Write_Sav_Header(int n);
// The line of reflection j (phase S) when it is of code 1, its phase is a
// profile-matching one and its position lies in the output range.
void Write_Sav_Line(int n, int S, int j, const Reflection_Values& v);
void Write_Sav_Trailer();
// The results block of the run, appended to code.seq (Rpa -3 replaces the
// file once and then stands for -2). w, sw: the weight fractions of the last
// pattern; processed_files: the files of a sequential run (0 otherwise).
void Write_Sequential_Block(std::span<const float> w, std::span<const float> sw, int processed_files);
// A parameter whose deviation passes twice its magnitude: written as 0 with
// that magnitude as its deviation.
std::array<float, 2> Sequential_Value_Pair(float value, float sigma) noexcept;

// ---------------------------------------------------------------------------
// The microstructure file (.mic, unit 29; step 11.7 when Res != 0).
// ---------------------------------------------------------------------------
// The sums are double: in single precision sum(size^2) of a few hundred
// reflections loses the spread of an isotropic model (zero) to rounding.
struct Microstructure_Sums {
  double Size = 0.0, Strain = 0.0, Size2 = 0.0, Strain2 = 0.0;
  int Ns = 0, Ne = 0;
};
// Opens code + phase + suffix + ".mic" (option 24); false when it failed.
bool Open_Microstructure_File(int n, int S);
void Write_Microstructure_Header(int n, int S);
// One listed reflection j with its Icalc and Iobs; updates the sums in place;
// no_size, no_strain: the result flags (both set for a resolution-limited one).
void Write_Microstructure_Line(int n, int j, float icalc, float iobs, double& sum_size, double& sum_strain,
                               double& sum_size2, double& sum_strain2, bool& no_size, bool& no_strain);
// The same with the counts kept in the sums record.
void Write_Microstructure_Line(int n, int j, float icalc, float iobs, Microstructure_Sums& sums);
// The summary (profile function 7 only) and the close of unit 29.
void Write_Microstructure_Summary(int n, int S, const Microstructure_Sums& sums);

// The integral breadth of a Voigt-like peak from its Gaussian and Lorentzian
// breadths (de Keijser); beta = betaL when betaG <= 1e-8.
float De_Keijser_Breadth(float beta_g, float beta_l) noexcept;
// The integral breadth of a pseudo-Voigt of FWHM h and mixing eta.
float Pseudo_Voigt_Breadth(float h, float eta) noexcept;


// ---------------------------------------------------------------------------
// One reflection at one point, from the stored per-reflection values (as the
// pattern route forms its peaks): the profile value times its asymmetry
// factor, and the share of YC without the scale and F^2 (the intensity term
// REFS 3 times CORR times that value).
// ---------------------------------------------------------------------------
// The peak value of reflection j of pattern n at point i: for 2theta the
// profile function of the phase at ((x - centre)/H)^2 times the asymmetry
// factor (floored at 1e-4 below AsyLim); for time of flight the kernel of the
// phase's function (9, 10 back-to-back, 13 moderator, 7 pseudo-Voigt as the
// time-of-flight route forms it, any other function the same pseudo-Voigt).
float Reflection_Peak_Value(int i, int j, int n);
void Reflection_Contribution_CW(int i, int j, int n, float& value);
void Reflection_Contribution_TOF(int i, int j, int n, float& value);
// The peak centre of reflection j (2theta: zero, displacement and the
// phase's shifts; time of flight: the position the route uses).
float Reflection_Peak_Centre(int j, int n);

// ---------------------------------------------------------------------------
// The profile-intensity file (.spr) of pattern n (driver step 9, Ipr -1 and
// Cry 0): the selected points with the contributions of the reflections of
// the last profile-matching phase (Jbt 2). The file is closed when complete.
// The name: Spr_File_Name of the pattern, ".spr" added when its file name
// has no "." (a folder's does not count; the control-file code when no name
// is given). False when it could not be created (a screen line names it).
// ---------------------------------------------------------------------------
bool Write_Profile_Intensity_File(int n, int npts);

// ---------------------------------------------------------------------------
// The phase contribution file (.sub) of phase q in pattern n: the phase's
// part of YC at every point (reflections within Wdt widths), plus the
// background unless Ipr is 2; counts ten per line for constant-step data,
// else x-y pairs with the abscissa corrected by the zero and displacement
// terms (SySin times sin 2theta, as the peak positions take it). False when
// the file could not be opened (the job is stopped through the front end).
// The values of the points alone, as written (for callers and tests).
// ---------------------------------------------------------------------------
bool Write_Phase_Contribution_File(int n, int q);
float Phase_Point_Contribution(int i, int n, int q);

// ---------------------------------------------------------------------------
// Size and strain along every direction of a one-degree grid (theta 0..90,
// phi 0..360) of phase S in pattern n: code_size_S.siz / code_strain_S.str
// and the diagram of each as .bin (density-map format), .vts and .ggrid.
// Driver step 11.7 (Res != 0, |Jvi| = 5, after the .mic summary). A pattern
// that is not 2theta gets no size file, only a listing line (its widths have
// no wavelength to convert with); a file that cannot be written gets a
// screen line and the job goes on. False when no file was written.
// ---------------------------------------------------------------------------
using Direction_Table = std::array<std::array<float, 361>, 91>;  // [theta][phi]
bool Write_Size_File(int S, int n);
bool Write_Strain_File(int S, int n);
bool Write_Microstructure_Diagram(int S, const Direction_Table& table, std::string_view base, std::string_view kind);
// The tables the writers last filled (normalised by 1.05 times their maximum).
const Direction_Table& Size_Direction_Table() noexcept;
const Direction_Table& Strain_Direction_Table() noexcept;

// The run reset of these writers: the bank's line count and last
// d-spacing and the size and strain tables back to program start. The
// sequential file's first-run switch (in the front end's state) spans the
// jobs of a series and stays.
void Reset_Result_Files_Run() noexcept;
// All of their state back to program start, the series switch too.
void Reset_Result_Files() noexcept;
namespace detail {
void reset_sequential_state() noexcept;
void reset_direction_tables() noexcept;
}

}  // namespace refine::results

#endif
