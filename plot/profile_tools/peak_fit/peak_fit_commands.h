// The commands of the profile-fitting tool on the kit's dialogs: the two
// set-ups with dialogs 170 ("Starting parameters for CWL data profile
// fitting procedure") and 178 ("... TOF data ..."), shown modeless with a
// message loop, the fit chosen by the x-space of slot 1, and the two menu
// commands that reach them. After a fit the plot state is set (limits,
// difference band, ticks, display switches) and the graph drawn again.
// Menu commands: 40224 Load_PIK_Command, 40150 Start_Repeat_Refinement.
#ifndef PLOT_PROFILE_TOOLS_PEAK_FIT_PEAK_FIT_COMMANDS_H
#define PLOT_PROFILE_TOOLS_PEAK_FIT_PEAK_FIT_COMMANDS_H

#include <string>
#include <vector>

#include "platform/ui/ui_resources.h"
#include "plot/profile_tools/peak_fit/peak_fit_run.h"

namespace plot::profile_tools {

inline constexpr int kDialogCwFit = 170;
inline constexpr int kDialogTofFit = 178;
// Dialog 170.
inline constexpr int kCwCycles = 1612;       // spin
inline constexpr int kCwIrfRadio = 1621;     // radio: None, Create .IRF File, Create .IPC File
inline constexpr int kCwBackgroundGrid = 1624;
inline constexpr int kCwWaveGrid = 1614;
inline constexpr int kCwProfileGrid = 1615;
inline constexpr int kCwAsymGrid = 1619;
inline constexpr int kCwPeakGrid = 1625;
inline constexpr int kCwIrfName = 1632;
// Dialog 178.
inline constexpr int kTofCycles = 1051;      // spin
inline constexpr int kTofD2tof = 1631;
inline constexpr int kTofBackgroundGrid = 1052;
inline constexpr int kTofGlobalGrid = 1053;
inline constexpr int kTofPeakGrid = 1630;
inline constexpr int kTofIrfName = 1035;
// Both.
inline constexpr int kLoadIrfButton = 1050;
inline constexpr int kPlotPeaksBox = 1738;
inline constexpr int kSaveCalcBox = 1737;

// Dialogs 170 and 178 for the program's resource table.
std::vector<platform::ui::DialogResource> Peak_Fit_Dialog_Resources();

// The set-ups; error false when the user confirmed with readable values.
void Setup_2Theta_Fit(bool& error);
void Setup_TOF_Fit(bool& error);

// "2theta"/"distance" -> 1, "tof" -> 2 (Scattering_Variable of slot 1,
// trimmed, lower case), 0 otherwise.
int Fit_Kind_Of_Slot1();

// The set-up and the fit chosen by the x-space of slot 1, then the plot.
// Messages are shown in the library's boxes, one error box naming the
// result files that could not be written; the result of the run (blank
// when no fit ran) comes back. An x-space without a fit gives "Fitting
// procedure is not available for this type of data" in message.
Peak_Fit_Run_Result Setup_And_Run_Fit(std::string& message);

// Menu command 40224: the file selector, Load_PIK_File, then the set-up and
// the fit. error true when the file could not be read ("Error Reading the
// PIK file!" is added to message).
void Load_PIK_Command(bool& error, std::string& message);

// Menu command 40150: the automatic choice of fit peaks when they are not
// ready (at least 2 background points and 1 found peak), then the set-up
// and the fit.
void Start_Repeat_Refinement(std::string& message);

// What a finished fit sets in the plot state, and the redraw.
void Show_Fit_Result(const Peak_Fit_Run_Result& r);

}  // namespace plot::profile_tools

#endif
