// The data of the profile-fitting tool kept between the user's steps: the
// fit range, the fit peaks with their shifts and flags, the global profile,
// asymmetry and wavelength values, and the parameter vector the two fits
// (constant wavelength, time of flight) hand to the least-squares module,
// with its names. One program-wide instance; Reset_Peak_Fit_Data gives the
// values of the plain single-pattern view.
#ifndef PLOT_PROFILE_TOOLS_PEAK_FIT_PEAK_FIT_DATA_H
#define PLOT_PROFILE_TOOLS_PEAK_FIT_PEAK_FIT_DATA_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundations/textio_fixed_text.h"

namespace plot::profile_tools {

inline constexpr int kMaxFitPeaks = 300;
inline constexpr int kMaxFitBackground = 300;
inline constexpr int kMaxPikBackground = 120;
inline constexpr int kMaxFitParameters = 3000;

struct Range_Limit_Type {
  float X = 0.0f;
  float Y = 0.0f;
  bool Defined = false;
};

struct Fit_Peak_Type {
  tavelox::textio::FixedText<10> Label;
  float Position = 0.0f;
  float Intensity = 0.0f;
  bool Show_Mark = false;
  float Shift_Alpha = 0.0f;
  float Shift_Beta = 0.0f;
  float Shift_Width = 0.0f;
  float Shift_Eta = 0.0f;
  bool Show_Width = false;
  int Use = 0;
  std::array<int, 6> Flags{};
};

struct Peak_Fit_Data_Type {
  Range_Limit_Type Fit_Start, Fit_End;
  int Nbac = 0;
  int Npeak = 0;
  int Fit_Cycles = 0;
  float Lambda1 = 0.0f, Lambda2 = 0.0f;
  float Ratio = 0.0f;
  int Ratio_Flag = 0;
  std::array<float, 2> Asym{};
  std::array<int, 2> Asym_Flags{};
  std::array<float, 6> Global_Par{};
  std::array<int, 6> Global_Flags{};
  float d2tof = 0.0f;
  std::array<int, kMaxFitBackground> Bkg_Flags{};
  std::array<Fit_Peak_Type, kMaxFitPeaks> Fit_Peaks{};
  int Doublet = 0;
  float Lambda_Ratio = 0.0f;
  bool Create_IRF = false;
  bool Plot_Individual_Peaks = false;
  bool Intensities_From_File = false;
  bool Intensities_Fitted = false;
  bool Peaks_Auto_Detected = false;
  // The main window's mark that the fit peaks are prepared (automatic
  // detection or a .pik file); cleared by the reset.
  bool Fit_Peaks_Ready = false;
};
Peak_Fit_Data_Type& Peak_Fit_Data();

// Every item zero, false or blank, as at program start.
void Clear_Peak_Fit_Data();
// The reset of "Clear all" and of the return to the single-pattern view.
void Reset_Peak_Fit_Data();

// The parameter vector of the least-squares module as the set-ups fill it.
struct Fit_Parameter_Vector {
  int NP = 0;
  bool All_Free = false;
  std::vector<float> Value = std::vector<float>(kMaxFitParameters, 0.0f);
  std::vector<std::int16_t> Code = std::vector<std::int16_t>(kMaxFitParameters, 0);
  std::vector<tavelox::textio::FixedText<40>> Name = std::vector<tavelox::textio::FixedText<40>>(kMaxFitParameters);
};

// "text" followed by the number without blanks: background_7, Bragg_Pos_12.
std::string Numbered_Parameter_Name(std::string_view text, int number);

// All 3000 names blank, then the names of the constant-wavelength vector
// (9 + Nbac + 4 Nused) or of the time-of-flight vector (6 + Nbac + 6 Nused).
void Set_CW_Parameter_Names(Fit_Parameter_Vector& vector, int Nbac, int Nused);
void Set_TOF_Parameter_Names(Fit_Parameter_Vector& vector, int Nbac, int Nused);

// Values and codes of the vectors from Peak_Fit_Data, background intensities
// (Nbac of them) and the ratio's check box; the names as above, All_Free
// false; returns the number of parameters (NP is left to the fit runs).
int Fill_CW_Parameters(Fit_Parameter_Vector& vector, const float* background, int Nbac, int ratio_flag);
int Fill_TOF_Parameters(Fit_Parameter_Vector& vector, const float* background, int Nbac);

}  // namespace plot::profile_tools

#endif
