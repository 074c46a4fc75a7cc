// The pattern side of the run set-up and its sequence: the conditions of the
// run (job lines, instrument, cycles, background points, species), the
// auxiliary files of a run (.cor corrections, the numerical-profile shape
// file, .bac backgrounds and additional profiles, the .wgt variance table,
// the sample-temperature file, the Laue spectrum histogram), the observed
// data or calculation grid of each pattern, the starting background of every
// model, the calculation modes of routine tasks and Run_Setup_Report itself.
// Patterns are numbered 1..NPATT; listings go to units 7 (.out), 8 (.sum),
// 2 (.rpa) and 3 (.sym). No error state: a fault stops the run through
// Stop_Warning_Message naming the file and line, and the routine returns
// false so that a test (the recording front end does not end the process)
// sees the stop and nothing after it runs.
#ifndef REFINE_SETUP_SETUP_RUN_H
#define REFINE_SETUP_SETUP_RUN_H

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "refine/job/job_data.h"

namespace refine::setup {

inline constexpr int kParameterUnit = 2;      // the parameter summary (.rpa)
inline constexpr int kBackgroundUnit = 12;    // background files, the Laue histogram
inline constexpr int kShapeUnit = 24;         // numerical-profile shape file
inline constexpr int kCorrectionUnit = 25;    // intensity corrections (.cor)
inline constexpr int kVarianceUnit = 43;      // variance correction table (.wgt)
inline constexpr int kTemperatureUnit = 53;   // sample-temperature file
inline constexpr int kProfileFileUnit = 99;   // additional background profiles
inline constexpr int kVarianceCheckUnit = 93;   // test_var.xy
inline constexpr int kVarianceCheck2Unit = 94;  // test_var2.xy

inline constexpr int kMaxCorrections = 150;       // entries of a .cor table
inline constexpr int kMaxProfilePoints = 150;     // points of the numerical profile
inline constexpr int kMaxProfileColumns = 25;     // columns of the numerical profile
inline constexpr int kMaxBackgroundPoints = 277;  // background points of a pattern
inline constexpr int kMaxBackgroundProfiles = 10; // additional background profiles

// The calculation modes of the routine tasks, by number.
inline constexpr std::array<std::string_view, 19> kCalculationModeNames = {
    "CM_GENERAL",      "CM_NEUTRONS_N",  "CM_NEUTRONS_NM", "CM_NEUTRONS_MIC", "CM_NEUTRONS_RB",
    "CM_XRAYS",        "CM_XRAYS_MIC",   "CM_XRAYS_RB",    "CM_PROFILEMATCH", "CM_GENERAL",
    "CM_PSEUDO_VOIGT", "PV_NEUTRONS_N",  "PV_NEUTRONS_NM", "PV_NEUTRONS_MIC", "PV_NEUTRONS_RB",
    "PV_XRAYS",        "PV_XRAYS_MIC",   "PV_XRAYS_RB",    "PV_PROFILEMATCH"};

// The numerical peak profile of the shape file: NP abscissae X(i), NC columns
// with one value V(j) each, and per point and column the pair A(i, j), B(i, j).
struct Numerical_Profile {
  int NP = 0;
  int NC = 0;
  std::array<float, kMaxProfileColumns> V{};
  std::array<float, kMaxProfilePoints> X{};
  std::array<std::array<float, kMaxProfileColumns>, kMaxProfilePoints> A{}, B{};
};

// What the pattern side of the set-up works out and leaves for the cycles.
struct Run_Setup_State {
  // Background given by a file or a function (Nba 1 positive, -2, -3): no point listing.
  std::array<bool, job::kMaxPatterns> Background_Given{};
  // The mode of a type-2 correction (1 polynomial, 2 incident spectrum);
  // kind in Cor_Form, coefficients in Cor_Y, their sigmas in Cor_X.
  std::array<int, job::kMaxPatterns> Correction_Mode{};
  bool Numerical_Profile_Read = false;
  Numerical_Profile Profile;
  // The extension point of an interpolated background (its own slot: with
  // 277 points the next coefficient is the weight of the first profile).
  std::array<float, job::kMaxPatterns> Extension_Position{};
  std::array<float, job::kMaxPatterns> Extension_Height{};
  std::array<bool, job::kMaxPatterns> Extension_Used{};
  // Additional background profiles: (point, profile, pattern), first index fastest.
  std::vector<float> Back_Profiles;
  int Back_Profile_Points = 0, Back_Profile_Count = 0, Back_Profile_Patterns = 0;
  // The Laue incident-spectrum histogram of each pattern (sized per file).
  std::array<std::vector<float>, job::kMaxPatterns> Histogram_Wavelength{}, Histogram_Flux{};
  // Sample-temperature file of the sequential mode ("-temp").
  bool Temperature_File_Given = false;
  std::string Temperature_File;
  // Calculation mode of each pattern (Set_Task_Optimizations).
  std::array<int, job::kMaxPatterns> Calculation_Mode{};
  // The anomalous-dispersion column of each pattern (0..5).
  std::array<int, job::kMaxPatterns> Anomalous_Column{};
};

Run_Setup_State& Run_State() noexcept;
void Reset_Run_Setup() noexcept;

// ---------------------------------------------------------------------------
// Auxiliary files (each returns false after a stop).
// ---------------------------------------------------------------------------
// The .cor file of the pattern (Cor 1: pairs; Cor 2: kind, mode, N and the table).
bool Read_Correction_File(int pattern);
// The shape file of the numerical profile, once per run.
bool Read_Numerical_Profile(int pattern);
// The Laue spectrum histogram of the pattern (model 2).
bool Read_Laue_Histogram(int pattern);
// The pattern's ".wgt" table (or "corr_var.wgt"), applied to VAR.
void Apply_Variance_Correction_File(int pattern, int npts);
// The sample temperature of the pattern from the "-temp" file.
void Read_Sample_Temperature(int pattern);

// ---------------------------------------------------------------------------
// Observed data.
// ---------------------------------------------------------------------------
// The type-2 correction factor S(x) and its variance V(x) from every
// coefficient sigma (first-order propagation).
struct Correction_Value {
  double S = 1.0;
  double V = 0.0;
};
Correction_Value Type2_Correction(int pattern, double x);
// Y/S and var(Y/S) at every held point of a pattern with a type-2 correction.
bool Apply_Intensity_Corrections(int pattern);
// The data file read (or the calculation grid built), the corrections,
// the weighting adjustments and the range lines. False after a stop.
bool Observed_Pattern_Data(int pattern);

// ---------------------------------------------------------------------------
// Backgrounds.
// ---------------------------------------------------------------------------
// The Fourier-filtering length 2^k >= 2 (NINT(FWINDOW) + NPTS).
int Fourier_Filter_Length(float fwindow, int npts);
bool Check_Fourier_Filter_Size(int pattern);
bool Read_Additional_Background_Profiles(int pattern);
// BK of every point of the pattern from its model or its file.
bool Starting_Background(int pattern);

// ---------------------------------------------------------------------------
// Report sections of the conditions of the run.
// ---------------------------------------------------------------------------
void Write_Job_Lines(int pattern);
bool Write_Pattern_Conditions(int pattern);
bool Write_Global_Search_Count(int cry);
void Write_Linear_Restraints();
void Write_Parameter_Summary_Block();
void Write_Output_Options();
void Write_Instrument_Block(int pattern);
void Write_Cycle_Control();
void Write_Low_Angle_Scale(int pattern);
void Write_Background_Points(int pattern);
void Write_Species_Data(int pattern);
void Write_Calibration_Lines(int pattern);
bool Write_Laue_Lines(int pattern);
// The anomalous-dispersion column for a first wavelength (0 when not X-ray/electron).
int Anomalous_Column_For(int job, float lambda);

// ---------------------------------------------------------------------------
// The sequence.
// ---------------------------------------------------------------------------
void Set_Task_Optimizations();
// A job with a pattern calculation (|Job| 2 or 3, or Job -4): the set-up
// ends after the parameter names, without the completeness and capacity checks.
bool Setup_Ends_After_Names();
void Run_Setup_Report();

}  // namespace refine::setup

#endif
