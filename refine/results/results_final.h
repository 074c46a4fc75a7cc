// The final writing of a refinement job: the driver that completes the
// calculated patterns, saves the updated control file, partitions the
// observed counts among the reflections (H. M. Rietveld, J. Appl. Cryst. 2
// (1969) 65), works out R-Bragg, RF and the weight fractions (R. J. Hill and
// C. J. Howard, J. Appl. Cryst. 20 (1987) 467), and writes the listings and
// the background, difference and simulated pattern files. Pattern, phase and
// parameter numbers are 1-based; intensities single precision as the cycle
// leaves them. No error state of its own: open failures stop the job through
// the front end, the control writer reports through FindFMT_Error_Code.
#ifndef REFINE_RESULTS_RESULTS_FINAL_H
#define REFINE_RESULTS_RESULTS_FINAL_H

#include <array>
#include <span>
#include <string>

#include "refine/job/job_data.h"

namespace refine::results {

// ---------------------------------------------------------------------------
// Data areas kept for later writers and the next job.
// ---------------------------------------------------------------------------
using Phase_Pattern_Table = std::array<std::array<float, job::kMaxPatterns>, job::kMaxPhases>;
struct Phase_Agreement_Tables_Type {
  Phase_Pattern_Table R_Bragg{};   // %
  Phase_Pattern_Table Chi2_Int{};  // chi-square of the integrated intensities
  Phase_Pattern_Table Sum_Iobs{};
  Phase_Pattern_Table RF{};        // %
  float& at(Phase_Pattern_Table& t, int phase, int pattern) noexcept {
    return t[static_cast<std::size_t>(phase - 1)][static_cast<std::size_t>(pattern - 1)];
  }
};
Phase_Agreement_Tables_Type& Phase_Agreement_Tables() noexcept;
std::array<float, job::kMaxPatterns>& Pattern_Max_Intensity() noexcept;
std::array<float, job::kMaxPatterns>& Pattern_Min_Background() noexcept;
std::array<bool, job::kMaxPatterns>& TOF_Table_Flags() noexcept;

// ---------------------------------------------------------------------------
// The driver.
// ---------------------------------------------------------------------------
// Runs the steps of the final writing once at the end of a job; n_phases
// sizes the per-phase weight-fraction arrays (the job driver passes 16; more
// than 16 is held to 16).
void Final_Calculations_Output(int n_phases);

// The hook type the job driver calls through, and the routine to install.
using Final_Calculations_Function = void (*)(int n_phases);

// Writers of other modules that the driver calls at their steps once they
// are installed (none: the step is left out). They stay installed across
// jobs; Clear_Final_Writer_Hooks removes them.
struct Final_Writer_Hooks {
  // Structure-viewer records of phase (atoms after atom_offset) on an open unit with a mode.
  void (*Write_QVB_Files)(int phase, int atom_offset, int unit, int mode) = nullptr;
  // Agreement factors and reflection list of an integrated-intensity phase (pattern, phase, work flag, 1).
  void (*SX_Reflection_List)(int pattern, int phase, int& flag, int mode) = nullptr;
  void (*Laue_Reflection_List)(int pattern, int phase, int& flag, int mode) = nullptr;
};
Final_Writer_Hooks& Final_Writers() noexcept;
void Clear_Final_Writer_Hooks() noexcept;

// The structure-viewer file of phase c: its own file (the control-file code,
// c and ".qvb" on unit 130 + c) with mode 0, -10 for |Jbt| = 10 and -1 for a
// purely magnetic phase; or, for a magnetic phase named by "magph" and c in
// the name of an earlier phase k whose file is open (unit_open[k-1]), that
// file with mode k. A tag naming a phase without an open file gets the
// phase its own file.
struct Viewer_File_Target {
  int Unit = 0;
  int Mode = 0;
  bool Own_File = true;
  std::string Name;
};
Viewer_File_Target Structure_Viewer_Target(int c, std::span<const bool> unit_open);

// Step 5 alone: the updated control file. The ".new" decision: true when
// the job is a least-squares one (|Cry| < 2), every simulated pattern has
// Job 4, Vmf was not 2, the run is not sequential and
// 1.2 * initial > final is false; also true, whatever the job, when the
// final chi-square is not finite (the input is never overwritten by a
// diverged job).
bool New_Control_File_Wanted(float initial_chi2, float final_chi2) noexcept;
void Save_Updated_Control_File();

// ---------------------------------------------------------------------------
// Observed intensities, agreement factors, weight fractions (one pattern).
// ---------------------------------------------------------------------------
// The weight fraction W (%) and its deviation of each phase 1..Nph in w and
// sw (entries past the span are not written). The deviation propagates
// var(Wi) = Wi^2 (ri + T/S^2 - 2 wi ri/S), T = sum wk^2 rk, S = sum wk.
void Weight_Fractions(int n, std::span<float> w, std::span<float> sw);

// The values of one reflection as the partition leaves them.
struct Reflection_Values {
  float x = 0.0f;  // corrected position
  float a6 = 0.0f, a7 = 0.0f, a8 = 0.0f, dl = 1.0f, rel = 0.0f;
  float Ic = 0.0f, Icalc = 0.0f, Iobs = 0.0f, Sigma = 0.0f;
  float Fo = 0.0f, Fc = 0.0f, SigmaF = 0.0f, Imag = 0.0f, Eta = 0.0f;
  float HwG = 0.0f, HwL = 0.0f;
};

// Per-phase sums of the treatment.
struct Phase_Sums {
  float Sum_Iobs = 0.0f, Sum_Fo = 0.0f, Sum_dF = 0.0f, Sum_Chi2 = 0.0f, Sum_dI = 0.0f;
  int Listed = 0;     // the listing counter ("No.")
  int Extracted = 0;  // the extraction counter of a profile-matching phase
  bool Stopped = false;  // a Pearson VII exponent stopped the run
};

// The phase banner, the per-reflection treatment of phase S in pattern n
// (listing lines, FOBS, BSFA, the extraction store) and the phase's entries
// of Phase_Agreement_Tables and its R_Bragg item. Returns the sums.
Phase_Sums Phase_Reflection_Treatment(int n, int S);
void Write_Phase_Banner(int n, int S);
// The BRAGG summary of pattern n (units 7, 8; "BRAG" lines on unit 2).
void Write_Bragg_Summary(int n, std::span<const float> w, std::span<const float> sw);

// ---------------------------------------------------------------------------
// Pattern files.
// ---------------------------------------------------------------------------
// The .bac file of pattern n by its Ppl (2 background, 3 difference, 4 X-Y
// difference plus background); z the total zero. False when it could not be
// opened (the job is stopped through the front end).
bool Write_Background_File(int n, float z);
// Poisson noise into Y of pattern n and the .sim file.
bool Write_Simulated_Pattern(int n);
// Ins = -11: YC scaled by the monitor column of the data file. A missing,
// short or malformed file leaves YC as it was and gets one screen line
// naming the file and the line; false then.
bool Rescale_From_Data_File(int n);
// The same over a text held in memory (the file's records), name for messages.
bool Rescale_From_Data_Text(int n, std::string text, std::string_view name);

// ---------------------------------------------------------------------------
// Listings of the refined parameters (unit 7).
// ---------------------------------------------------------------------------
void Write_Inverse_Matrix(int n);
void Write_Correlations(int n);
void Write_Final_Values(int n);
void Write_Dimensions_Report(int unit);

// The eigen-analysis of an atom's displacement tensor in the listing: the
// phase (its cell) and the six betas b11 b22 b33 b12 b13 b23 as refined
// (not scaled).
void Write_Thermal_Ellipsoids(int phase, const std::array<float, 6>& betas);

// Installs Write_Thermal_Ellipsoids at the cycle results' call point (which
// hands the betas times 10^4).
void Install_Final_Writing_Hooks() noexcept;

// Everything this module keeps back to its state at program start.
void Reset_Final_Writing() noexcept;

}  // namespace refine::results

#endif
