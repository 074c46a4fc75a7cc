// The commands of the automatic search on the kit's dialogs: the peak,
// satellite and background detections with dialogs 148 "Peaks detection
// condition" and 149 "Background detect condition", and the automatic
// choice of fit peaks. They search the pattern of slot 1 over the plot's
// x-range and mirror the mark tables into the plot state for drawing.
// Menu commands: 40092 Auto_Peak_Detection, 40180 Auto_Satellite_Detection,
// 40159 Auto_Background_Detection, 40194 Auto_Detect_Fit_Peaks.
#ifndef PLOT_PROFILE_TOOLS_SEARCH_PROFILE_SEARCH_COMMANDS_H
#define PLOT_PROFILE_TOOLS_SEARCH_PROFILE_SEARCH_COMMANDS_H

#include <string>
#include <vector>

#include "platform/ui/ui_resources.h"

namespace plot::profile_tools {

inline constexpr int kDialogPeakDetection = 148;
inline constexpr int kDialogBackgroundDetection = 149;
inline constexpr int kFieldPeakThreshold = 1356;
inline constexpr int kFieldShoulderThreshold = 1357;
inline constexpr int kFieldBkgThreshold = 1358;
inline constexpr int kFieldIterations = 1359;  // spin widget
inline constexpr int kPeakTypeRadio = 1020;    // radio widget: items 1020..1023 as 1..4

// Dialogs 148 and 149 for the program's resource table.
std::vector<platform::ui::DialogResource> Profile_Search_Dialog_Resources();

// status true on entry and after any failure (reason in message, "Cancelled"
// when the dialog was closed without OK); false, message blank, on success.
// A search finding more than 300 marks keeps the 300 strongest peaks (the
// 300 evenly chosen background points), in x order, succeeds and says so
// in message.
void Auto_Peak_Detection(bool& status, std::string& message);
void Auto_Satellite_Detection(bool& status, std::string& message);
void Auto_Background_Detection(bool& status, std::string& message);
// Fit range, fit peaks and their widths from the marks (running the peak
// dialog when no peak is marked); reports in message boxes. Sets
// Fit_Peaks_Ready of the fit data when it prepared the fit peaks; menu
// command 40194 sets Peaks_Auto_Detected after the call (40150 does not).
void Auto_Detect_Fit_Peaks();

// Copies the mark tables and the fit peaks into the plot state.
void Mirror_Search_Marks();

}  // namespace plot::profile_tools

#endif
