// The two fit runs of the profile-fitting tool on the pattern in slot 1 of
// the profile table: constant wavelength (Run_2Theta_Fit) and time of flight
// (Run_TOF_Fit) through LM_Der_State, with their listings "_pf.out", the
// Info Window reports, the IRESO=8 point list "_pf.irf" (headed when new,
// an existing one kept byte for byte with the lines added below) and its root
// finder, the peak curves with "pelan_obscalc.xyy", the reflection markers
// and the new .pik file. A fit that LM_Der_State cannot carry out (improper
// input, a singular matrix) changes nothing but its listing. Points without
// a variance (or with a zero one) are weighted by 1/max(|Y|, 1). The GUI
// side (plot state, message boxes, the continuation question) is the
// caller's: the run returns what to show and asks through a callback.
#ifndef PLOT_PROFILE_TOOLS_PEAK_FIT_PEAK_FIT_RUN_H
#define PLOT_PROFILE_TOOLS_PEAK_FIT_PEAK_FIT_RUN_H

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plot::profile_tools {

inline constexpr int kListingUnit = 7;
inline constexpr int kIrfListUnit = 8;
inline constexpr int kCurvesUnit = 24;
// At most this many fitted peaks get curves of their own.
inline constexpr int kMaxPeakCurves = 15;

struct Peak_Fit_Run_Result {
  int failed = 0;           // 1: the working arrays could not be had (nothing fitted)
  bool fit_failed = false;  // LM_Der_State could not fit: nothing but the listing changed
  bool converged = false;
  float chi2 = 0.0f;
  std::string final_message;             // LM_Der_State's closing text
  std::string info_message;              // the text of the closing message box
  std::vector<std::string> info_lines;   // progress and report lines for the Info Window
  std::string listing_file, pik_file, irf_file, curves_file;
  // One message for each of those files that could not be written (naming it).
  std::vector<std::string> unwritten;
  int nsel = 0;        // fitted peaks
  int m = 0;           // fitted points
  // Plot state the caller sets after a fit that did not fail.
  float x_from = 0, x_to = 0, y_from = 0, y_to = 0;
  float diff_level = 0, diff_band = 0, marker_low = 0, marker_high = 0;
  bool show_background = false;  // constant wavelength switches "Background" off, TOF leaves it
  int curves = 0;                // peak curves placed in slots 2 .. curves + 1
};

// Answers "Convergence not reached!. Do you want continue?" (true: Yes).
using Continue_Question = std::function<bool()>;

// The runs. file_name names the data file (the result files are named after
// it). The pattern is Profile_Table().Mono(1), its markers Prf(1).
Peak_Fit_Run_Result Run_2Theta_Fit(std::string_view file_name, const Continue_Question& ask = {});
Peak_Fit_Run_Result Run_TOF_Fit(std::string_view file_name, const Continue_Question& ask = {});

// The residual functions of the width conversion and Brent's root finder.
float Eta_Ratio_Residual(float q);
float Gauss_Width_Residual(float HG);
// The targets the two residuals read (eta, FWHM, fixed Lorentzian width).
void Set_Width_Targets(float eta, float fwhm, float hl);
float Find_Root_Brent(const std::function<float(float)>& f, float x1, float x2, float tol, bool& bracketed);

// HG and HL (degrees) of a pseudo-Voigt of FWHM H and mixing eta through
// the two residuals; false for H < 1e-6 or eta outside [1e-6, 1].
bool TCH_Widths_From_PV(float H, float eta, float& HG, float& HL);

// The last chi-square shown in a progress line (1e30 at start), the
// working arrays and the noted background line of a .pik file
// (Forget_Pik_Background_Line): back to the start-up state.
void Reset_Peak_Fit_Runs();

}  // namespace plot::profile_tools

#endif
