// tesmo's dialogs of the patterns and phases of a job: the patterns
// information dialog 107 (one pattern at a time, its weight, navigation,
// Add and Delete) and the phases information dialog 101 (one phase at a
// time, its name, calculation kind and weight coefficient, navigation, Add
// and Delete). Both are shown modeless and run their own loop on the kit's
// messages until OK or Cancel (a close request counts as Cancel).
//
// Unlike the other dialogs, these two change the job while they are open:
// Add and Delete change the count and move the data at once, and Cancel
// undoes none of it. An added pattern or phase starts from the run's
// defaults, except a last one deleted in the same dialog, which comes back
// with its old items.
#ifndef EDITOR_DIALOGS_GENERAL_GENERAL_DIALOGS_H
#define EDITOR_DIALOGS_GENERAL_GENERAL_DIALOGS_H

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui_resources.h"

namespace editor::dialogs {

inline constexpr int kPatternsDialog = 107;
inline constexpr int kPhasesDialog = 101;
// The most patterns the editor handles.
inline constexpr int kEditorMaxPatterns = 7;
// The most phases of a job.
inline constexpr int kEditorMaxPhases = 16;

// The combo box of the phases dialog and its radio group (item 1
// "Calculated automatically", item 2 "Provided by user").
inline constexpr int kCalculationCombo = 1270;
inline constexpr int kWeightRadio = 1205;
// The label that carries the phases dialog's title while it is open.
inline constexpr int kPhaseTitleLabel = 1001;

// The thirteen calculation kinds of combo 1270 and the Jbt of each of the
// fourteen entries (entry 14 has no text).
const std::vector<std::string>& Calculation_Texts();
// The entry (1..14) of a Jbt; 0 for a Jbt of no entry.
int Calculation_Entry(int jbt) noexcept;
// The Jbt of entry e (1..14); nothing outside.
int Calculation_Jbt(int entry, int fallback) noexcept;

// The dialogs opened from dialog 107 with the current pattern (1022 data
// file, 1133 background type, 1134 excluded regions, 1039 geometry, 1129
// scattering sets) and from dialog 101 with the phase (1232 symmetry, with
// the Jbt chosen in the list; 1283 contribution to patterns, Jbt unused).
// A button of no entry says that its dialog is not available.
std::map<int, std::function<void(int&)>>& Pattern_Dialogs() noexcept;
std::map<int, std::function<void(int, int)>>& Phase_Dialogs() noexcept;

// ---------------------------------------------------------------------------
// Data file and peak shape (dialog 300, opened by 1022 of dialog 107)
// ---------------------------------------------------------------------------
inline constexpr int kDataFileDialog = 300;
// The widgets of dialog 300: the format radios (items in the order of the
// controls 1100 .. 1171), the kind of experiment (1153 .. 1158), the anode
// list, the scattering variable (1162 .. 1164), the peak-shape list and the
// shape-file radios (1286, 1288).
inline constexpr int kFormatRadio = 1100;
inline constexpr int kJobRadio = 1153;
inline constexpr int kAnodeList = 1207;
inline constexpr int kVariableRadio = 1162;
inline constexpr int kPeakShapeList = 1107;
inline constexpr int kShapeFileRadio = 1286;

struct Anode_Lines {
  const char* Name;
  double Kalpha1, Kalpha2;  // Angstrom
};
// Cr, Fe, Cu, Mo, Ag, Co, Ni: items 2 to 8 of the anode list.
const std::array<Anode_Lines, 7>& Xray_Tube_Anodes() noexcept;
// The anode item of a Lambda1: 8 for Ni, 2 .. 7 for the others within
// 0.0001, else 1 ("User Defined").
int Anode_Item(double lambda1) noexcept;
// The name typed for a data file split at the last "." of its file name
// into code and extension (cut at 6 characters); without one the code is
// the whole name and extension keeps its value.
void Split_Data_File_Name(std::string_view text, std::string& code, std::string& extension);
// The captions of the format radios and the items of the peak-shape list.
const std::vector<std::string>& Data_Format_Captions();
const std::vector<std::string>& Peak_Shape_Texts();
void Profile_Data_Dialog(int& p);

// ---------------------------------------------------------------------------
// Diffraction geometry (dialog 302, opened by 1039 of dialog 107)
// ---------------------------------------------------------------------------
inline constexpr int kGeometryDialog = 302;
// Its widgets: the geometry list, the resolution kinds (the radios 1108,
// 1295, 20001, 1296, 20002, 1297, 1298, 1299 as items 1 to 8), the external
// correction (1291 .. 1293), the preferred orientation (1110, 1187 .. 1189)
// and the time-of-flight absorption list.
inline constexpr int kGeometryList = 1114;
inline constexpr int kResolutionRadio = 1108;
inline constexpr int kCorrectionRadio = 1291;
inline constexpr int kOrientationRadio = 1110;
inline constexpr int kTofAbsorptionList = 1109;
// Reads pattern p's resolution file into the job and clears the phase
// parameters of pattern p that it replaces (U, V, W, X, Y, ...) in every
// phase. False, with message naming the file (and line), and the job as it
// was, when the file cannot be read.
bool Load_Pattern_Resolution(int p, std::string& message);
void Diffraction_Geometry_Dialog(int& p);

// ---------------------------------------------------------------------------
// Background type (dialog 118, button 1133) and excluded regions (dialog
// 119, button 1134) of dialog 107
// ---------------------------------------------------------------------------
inline constexpr int kBackgroundTypeDialog = 118;
inline constexpr int kExcludedRegionsDialog = 119;
// The background kinds: the radios 1171, 1176, 1177, 1181, 1174, 1172, 1173
// and 1175 as items 1 to 8.
inline constexpr int kBackgroundKindRadio = 1171;
inline constexpr int kRegionCountSpin = 1181;
// The Nba that OK stores for radio item chosen over Nba nba_before.
int Background_Kind_Stored(int nba_before, int item) noexcept;
void Background_Type_Dialog(int& p);
void Excluded_Regions_Dialog(int& p);

// ---------------------------------------------------------------------------
// User-given scattering sets (dialog 122, button 1129 of dialog 107)
// ---------------------------------------------------------------------------
inline constexpr int kScatteringSetsDialog = 122;
inline constexpr int kAnalyticSpin = 1186;
inline constexpr int kAnalyticGrid = 1193;
inline constexpr int kTabulatedSpin = 1297;
inline constexpr int kTabulatedGrid = 1194;
// What the job holds: sets per pattern, and points of a tabulated set
// (one value of the 60 is the closing point).
inline constexpr int kMaxScatteringSets = 16;
inline constexpr int kMaxTabulatedPoints = 59;
void Scattering_Sets_Dialog(int& p);

// ---------------------------------------------------------------------------
// Pattern contribution of a phase (dialog 168, button 1283 of dialog 101)
// ---------------------------------------------------------------------------
inline constexpr int kContributionDialog = 168;
inline constexpr int kContributionTabs = 1170;
// Its widgets: the pattern kind (radios 1301 .. 1306), the peak shape, the
// shape-file radios (1286, 1288) and the reflection list.
inline constexpr int kPatternKindRadio = 1301;
inline constexpr int kPhaseShapeCombo = 1307;
inline constexpr int kPhaseShapeFileRadio = 1286;
inline constexpr int kReflectionListCombo = 1308;
// The reflection-list entry of an Irf (Irf -4 and 4 entry 6); 0 for none.
int Reflection_List_Entry(int irf) noexcept;
void Pattern_Contribution_Dialog(int k);

// ---------------------------------------------------------------------------
// Phase symmetry (dialog 148, button 1232 of dialog 101)
// ---------------------------------------------------------------------------
inline constexpr int kSymmetryDialog = 148;
// Its tab pages and their widgets: the operators page 145 (Laue class,
// operator count, two operators a row with their time-reversal boxes),
// the matrices page 149 (magnetic rotation and displacement matrices a
// row each) and the representations page 150 (basis functions and the
// types of their coefficients).
inline constexpr int kOperatorPage = 145;
inline constexpr int kMatrixPage = 149;
inline constexpr int kIrrepPage = 150;
inline constexpr int kSymmetryModeCombo = 1236;
inline constexpr int kSymmetryTabs = 1216;
inline constexpr int kLaueCombo = 1235;
inline constexpr int kOperatorSpin = 1234;
inline constexpr int kOperatorGrid = 1237;
inline constexpr int kMagneticSpin = 1240;
inline constexpr int kMagneticGrid = 1241;
inline constexpr int kDisplacementSpin = 1249;
inline constexpr int kDisplacementGrid = 1242;
inline constexpr int kIrrepSpin = 1250;
inline constexpr int kBasisGrid = 1243;
inline constexpr int kBasisCountSpin = 1251;
inline constexpr int kBasisTypeGrid = 1244;
// What the job holds for a phase: operators, matrices of each kind per
// operator, representations and basis functions.
inline constexpr int kMaxSymmetryOperators = 384;
inline constexpr int kMaxOperatorMatrices = 8;
inline constexpr int kMaxIrreps = 9;
inline constexpr int kMaxBasisFunctions = 9;
// The fourteen entries of the Laue-class list.
const std::vector<std::string>& Laue_Class_Texts();
// A stored matrix line: key, a blank, the matrix text, a comma and the
// phase in F6.3 ("MSYM u,v,w, 0.500").
std::string Matrix_Line(std::string_view key, std::string_view matrix, double phase);
// jbt: the structure kind chosen in dialog 101.
void Phase_Symmetry_Dialog(int k, int jbt);

// ---------------------------------------------------------------------------
// General information (dialog 103, button 1002 of the main dialog) and the
// simulated-annealing options (dialog 146, button 1040 of dialog 103)
// ---------------------------------------------------------------------------
inline constexpr int kGeneralDialog = 103;
inline constexpr int kAnnealingDialog = 146;
// The calculation kinds (the radios 1001, 1002, 1003 as items 1 to 3: Cry
// 0, 1 and 3), the options button and the optimisation box.
inline constexpr int kCalculationKindRadio = 1001;
inline constexpr int kAnnealingButton = 1040;
inline constexpr int kOptimiseBox = 1038;
inline constexpr int kTitleField = 1023;
// The lists, integer fields and switch grid of dialog 146.
inline constexpr int kAlgorithmList = 1220;
inline constexpr int kInitialConfigurationList = 1223;
inline constexpr int kTemperatureCountSpin = 1224;
inline constexpr int kCyclesSpin = 1226;
inline constexpr int kExcludedCyclesSpin = 1227;
inline constexpr int kSolutionsSpin = 1217;
inline constexpr int kReflectionsSpin = 1218;
inline constexpr int kSeedSpin = 1029;
inline constexpr int kSwapSpin = 1229;
inline constexpr int kSwitchCountSpin = 1230;
inline constexpr int kSwitchGrid = 1231;
inline constexpr int kConvergenceLabel = 1009;
// The switch flags the job holds.
inline constexpr int kMaxRealImagSwitches = 12;
void General_Information_Dialog();
void Annealing_Options_Dialog();

// The resources of the dialogs of this folder.
std::vector<platform::ui::DialogResource> General_Dialog_Resources();

void Patterns_Information_Dialog();
void Phases_Information_Dialog();

// The title the phases dialog gives itself for the phase shown ("Phases
// Information" for none), and the pattern label of dialog 107.
std::string Phase_Dialog_Title(int k);
std::string Pattern_Label(int c, int npatt);
// What the dialogs show while open, for the tests: the current pattern and
// phase (0: none).
int Current_Dialog_Pattern() noexcept;
int Current_Dialog_Phase() noexcept;

// Adds the General (1002), Patterns (1004) and Phases (1005) buttons to
// the editor's button registry.
void Register_General_Dialogs();

// The state at program start (the tests' reset).
void Reset_General_Dialogs();

}  // namespace editor::dialogs

#endif
