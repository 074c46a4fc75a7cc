// The menu commands of the profile operations with their dialogs: smoothing
// (dialog 140, its own message loop), difference (dialog 139), summation and
// average (grid dialog 141), the efficiency correction (file selector) and
// multiply/shift/normalise (grid dialog 159). The computations are those of
// profile_operations.h; these routines only talk to the user through the kit
// (platform/ui) and redraw the main plot where the commands say so.
#ifndef PLOT_PROFILE_TOOLS_OPERATIONS_PROFILE_OPERATIONS_COMMANDS_H
#define PLOT_PROFILE_TOOLS_OPERATIONS_PROFILE_OPERATIONS_COMMANDS_H

#include <string>
#include <vector>

#include "platform/ui/ui_resources.h"

namespace plot::profile_tools {

// Menu commands of the "Calculations" menu.
inline constexpr int kCommandFourierFiltering = 40020;
inline constexpr int kCommandPolynomialFiltering = 40090;
inline constexpr int kCommandDifference = 40101;
inline constexpr int kCommandSummation = 40100;
inline constexpr int kCommandAverage = 40123;
inline constexpr int kCommandEfficiencyCorrection = 40163;
inline constexpr int kCommandMultiplyShift = 40162;

// Dialogs and their controls.
inline constexpr int kDialogDifference = 139;
inline constexpr int kDifferenceListA = 1226;
inline constexpr int kDifferenceListB = 1227;
inline constexpr int kDialogSmoothing = 140;
inline constexpr int kSmoothingLabel = 1329;
inline constexpr int kSmoothingNumber = 1282;  // integer field 1..250 (Fourier) or greyed at 5
inline constexpr int kSmoothingNumberCaption = 11282;
inline constexpr int kSmoothingGroup = 1001;
inline constexpr int kSmoothingChoice = 1020;  // radio group: 1 first profile, 2 all profiles
inline constexpr int kSmoothingNewProfile = 1330;
inline constexpr int kSmoothingEfficiency = 1647;
inline constexpr int kDialogSumAverage = 141;
inline constexpr int kSumAverageGrid = 1331;
inline constexpr int kSelectAll = 1332;
inline constexpr int kDeselectAll = 1333;
inline constexpr int kSumAverageLabel = 1338;
inline constexpr int kDialogMultiplyShift = 159;
inline constexpr int kMultiplyGrid = 1527;
inline constexpr int kMultiplyHeading = 1008;
inline constexpr int kNormaliseValue = 1666;
inline constexpr int kNormaliseCaption = 11666;
inline constexpr int kShiftCaption = 11530;
inline constexpr int kMultiplierCaption = 11531;
inline constexpr int kNormaliseButton = 1665;
inline constexpr int kShiftValue = 1530;
inline constexpr int kShiftButton = 1528;
inline constexpr int kMultiplierValue = 1531;
inline constexpr int kMultiplierButton = 1529;
inline constexpr int kSaveShiftsButton = 1534;
inline constexpr int kApplyButton = 1532;
inline constexpr int kCloseButton = 1533;

// Dialogs 139, 140, 141 and 159 for the program's resource table.
std::vector<platform::ui::DialogResource> Profile_Operations_Dialog_Resources();

// "Polynomial filtering" and "Fourier filtering": dialog 140, then the
// smoothing; problems go to the error box. The caller switches to the
// several-profile graph when nperfiles >= 2 and redraws.
void Smooth_Polynomial_Profiles();
void Smooth_Spectral_Profiles();

// "Difference": status -1 on entry, 0 when the new profile was made; the
// message on every failure ("Cancelled" when the user gave up).
void Difference_Profiles(int& status, std::string& message);

// "Summation" (mode 0) and "Average" (other modes).
void Sum_Average_Profiles(int mode, bool& error, std::string& message);

// "Apply Eff. Corr.": the file selector, then the correction; no error when
// the user leaves the selector.
void Efficiency_Correction(bool& error, std::string& message);

// "Multiply Y / Shift X / Normalize": returns when the dialog ends, with
// "Cancelled" after "Close" or "ERROR: No profile selected to multiply".
void Multiply_Shift_Profiles(bool& error, std::string& message);

}  // namespace plot::profile_tools

#endif
