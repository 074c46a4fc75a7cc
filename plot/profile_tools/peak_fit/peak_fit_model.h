// The two peak models of the profile-fitting tool, point by point, with
// their analytic derivatives: constant wavelength (pseudo-Voigt peaks with
// Caglioti widths, a linear eta law, an optional K-alpha-2 line and axial
// asymmetry; abscissa 2theta in degrees) and time of flight (back-to-back
// exponentials convoluted with a pseudo-Voigt whose Gaussian variance follows
// a law in d). Both add a background interpolated linearly between the
// background points of the fit data. Parameter indices below are 1-based as
// the listings print them; the vectors are 0-based. Single precision.
#ifndef PLOT_PROFILE_TOOLS_PEAK_FIT_PEAK_FIT_MODEL_H
#define PLOT_PROFILE_TOOLS_PEAK_FIT_PEAK_FIT_MODEL_H

#include <array>
#include <span>
#include <vector>

#include "patterns/lsq/lsq.h"

namespace plot::profile_tools {

// Room of the per-peak working tables of both models.
inline constexpr int kModelPeakTable = 304;

// Per-peak tables of the constant-wavelength model, refreshed by every
// point-1 call; read by the resolution list and the peak curves.
struct CW_Model_Tables {
  int Npeaks = 0;
  int First_Peak = 0;  // 1-based index of the first peak parameter (Nbac + 10)
  float c = 1.0f;      // 1 / (1 + R)
  std::array<float, kModelPeakTable> H1{}, Eta1{}, I1{}, P{}, dH1_dU{}, dH1_dV{}, dH1_dW{}, dH1_dZ{}, dH1_dP{};
  std::array<float, kModelPeakTable> Q{}, H2{}, Eta2{}, I2{}, G{}, dH2_dU{}, dH2_dV{}, dH2_dW{}, dH2_dZ{}, dH2_dP{};
  // The two switches handed to the asymmetric kernel (set by the run).
  bool Use_Asymmetry = false;
  bool One_Parameter_Asymmetry = false;
  // Background of each fitted point of the last pass (sized by the run).
  std::vector<float> Point_Background;
};
CW_Model_Tables& CW_Model();

// Per-peak tables of the time-of-flight model.
struct TOF_Model_Tables {
  int Npeaks = 0;
  int First_Peak = 0;  // Nbac + 7
  bool Lorentzian = false;
  std::array<float, kModelPeakTable> V{}, G4{}, G2{}, G0{}, I{}, dV_dP{};
};
TOF_Model_Tables& TOF_Model();

// Both tables empty, switches off (tests; a new program state).
void Reset_Peak_Fit_Models();

// Number of peaks a constant-wavelength or time-of-flight vector of n
// parameters holds with Nbac background points (0 when it holds none); at
// most kModelPeakTable (a larger vector is cut there: the set-ups and the
// .pik reader refuse more than 300 peaks before).
int CW_Model_Peak_Count(int n, int Nbac) noexcept;
int TOF_Model_Peak_Count(int n, int Nbac) noexcept;

// Background at x from the background points 1..Nbac of the fit data
// (positions increasing): the interval that brackets x, a point on an inner
// node belonging to the lower interval; outside the nodes the end interval
// is extended. Returns the lower node (0-based) and the fraction F; with one
// point the line is flat (F = 0), with none it is 0.
struct Background_Piece {
  int j = -1;
  float F = 0.0f;
  float B = 0.0f;
};
Background_Piece Background_At(float x, std::span<const float> positions, std::span<const float> heights) noexcept;

// Derivatives written by the last model call, as 0-based parameter indices
// (every other derivative is zero). Lets a callback touch only the entries
// in reach of a point.
std::span<const int> Model_Touched_Derivatives() noexcept;

// The constant-wavelength model at point i (1-based; i = 1 refreshes the
// per-peak tables) of abscissa x: y = background + peaks. With derivatives,
// state.derivs receives d y / d parameter for the parameters 1..n_par.
// peaks_only, when given, receives the peak sum. store_background puts the
// background into Point_Background(i) (off for evaluations at peak
// positions).
void Model_2Theta_Point(int i, float x, float& y, tavelox::lsq::LSQ_Parameter_Vector_Type& state,
                        bool derivatives, float* peaks_only = nullptr, bool store_background = true);

// The time-of-flight model at point i of abscissa x (TOF).
void Model_TOF_Point(int i, float x, float& y, tavelox::lsq::LSQ_Parameter_Vector_Type& state, bool derivatives);

}  // namespace plot::profile_tools

#endif
