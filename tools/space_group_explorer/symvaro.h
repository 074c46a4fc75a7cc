// Symvaro, the space-group explorer: one space group (from a symbol, a
// number or up to ten generators, in an optional non-standard setting) and
// one cell, shown in dialog 102 with its operator grid, and five text
// reports into the "Other Information" field: operator symbols, special
// Wyckoff positions, systematic extinctions, the orbit of a point and the
// cell metrics. The logic runs headless through platform/ui; the program
// installs the wxWidgets backend. Symvaro reads and writes no file.
#ifndef TOOLS_SPACE_GROUP_EXPLORER_SYMVARO_H
#define TOOLS_SPACE_GROUP_EXPLORER_SYMVARO_H

#include <string>
#include <string_view>
#include <vector>

#include "crystal/cell.h"
#include "platform/ui/ui_backend.h"
#include "spacegroups/symmetry_record.h"

namespace symvaro {

// Control numbers of dialog 102.
inline constexpr int kDialog = 102;
inline constexpr int kReportButtonMetrics = 1051;
inline constexpr int kSymbolField = 1008;
inline constexpr int kGoButton = 1009;
inline constexpr int kSettingField = 1043;
inline constexpr int kGeneratorField = 1037;
inline constexpr int kGeneratorButton = 1004;
inline constexpr int kNumberField = 1023;
inline constexpr int kHmField = 1026;
inline constexpr int kHallField = 1027;
inline constexpr int kGeneralSymbolField = 1044;
inline constexpr int kCrystalSystemField = 1005;
inline constexpr int kLaueField = 1029;
inline constexpr int kPointGroupField = 1030;
inline constexpr int kLatticeField = 1031;
inline constexpr int kReducedOpsField = 1024;
inline constexpr int kMultiplicityField = 1025;
inline constexpr int kCentreField = 1028;
// The three radio buttons "Full List", "Reduced set", "No centring" are one
// radio group with this number (entries 1, 2, 3).
inline constexpr int kOperatorChoice = 1032;
inline constexpr int kOperatorGrid = 1034;
inline constexpr int kCellAxesField = 1045;
inline constexpr int kCellAnglesField = 1048;
inline constexpr int kSymbolsButton = 1006;
inline constexpr int kWyckoffButton = 1002;
inline constexpr int kExtinctionsButton = 1039;
inline constexpr int kOrbitButton = 1040;
inline constexpr int kCoordinatesField = 1042;
inline constexpr int kInformationField = 1036;

inline constexpr std::string_view kStandardSetting = "a,b,c;0,0,0";

// The program-wide state: the current group and cell, and the flag of a
// failed generator call.
struct Symvaro_State_Type {
  tavelox::symmetry::SpaceGroup_Type group;
  tavelox::cell::Cell_Type cell;
  bool generator_error = false;
};
Symvaro_State_Type& Symvaro_State() noexcept;
// The state as at start (the group and cell reset) and the dialog unloaded.
void Reset_Symvaro();

// Installs dialog 102 with the platform layer and shows it with its grid,
// radio group and text field.
void Install_Symvaro_Resources();
void Open_Symvaro_Window();

// The actions of the buttons.
void Group_From_Symbol();      // "Go!"
void Group_From_Generators();  // "SG from Generators"
void Display_Group();
void Metrics_Data();           // the cell from its fields, then its report
// The reports, as lines (no line ends); the buttons put them into 1036.
std::vector<std::string> Operator_Symbols_Report();
std::vector<std::string> Wyckoff_Report();
std::vector<std::string> Extinctions_Report();
// Nothing (after the message box) when the coordinates do not read.
bool Orbit_Report(std::vector<std::string>& lines);
std::vector<std::string> Metrics_Report();
// Lines cut at their last non-blank character, joined by CR LF, the whole trimmed.
std::string Join_Report(const std::vector<std::string>& lines);

// The operator count the radio group asks for.
int Shown_Operator_Count();

// One message of the loop; false after the close request.
bool Symvaro_Handle(const platform::ui::Message& m);
// The message loop until a close request; the program's exit status.
int Symvaro_Main();

}  // namespace symvaro

#endif
