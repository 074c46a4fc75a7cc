// The reflection-generation tool's computation: a trial space group and
// cell give the unique, non-absent reflections between the sin(theta)/
// lambda limits of the plot window, placed in the present x-space with the
// height of the first profile there. Its table feeds the marks that the
// redraw draws in calculation sub-mode 4. A window whose low end is 0 or
// less in d or TOF is refused, and so is one whose list would pass a fixed
// bound (d or TOF from just above 0, q or s to very high values); the
// wavelength or dtt goes into profile 1 only once the group is accepted.
#ifndef PLOT_VIEWS_VIEWS_HKLGEN_H
#define PLOT_VIEWS_VIEWS_HKLGEN_H

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/textio_fixed_text.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_resources.h"

namespace plot::views {

struct HKLGen_Refl_Type {
  float Position = 0.0f;
  float Height = 0.0f;
  tavelox::textio::FixedText<30> Label;
  std::array<int, 3> H{};
  float S = 0.0f;  // sin(theta)/lambda
};

struct HKLGen_State {
  std::string Symbol = "P b m n";
  std::string Crystal_System;
  std::array<float, 6> Cell{5, 5, 5, 90, 90, 90};
  std::vector<HKLGen_Refl_Type> Refl;
};
HKLGen_State& HKLGen();
// Program-start state of the tool: the table, the trial cell and symbol,
// and the dialog state (the tests' reset).
void Reset_HKLGen();

// The set-up's acceptance: the values of the x-space are checked ("Bad
// wavelength", "Error: if dtt2=0 then dtt1 must be > 0"), the group is built
// ("Empty SPGR field", "Bad SPGR, unknow CrystalSys"), and only then the
// symbol, crystal system and the values (into profile 1) are stored. False
// with the message otherwise; nothing stored.
bool HKLGen_Accept(std::string_view symbol, float value1, float value2, std::string& message);

// The fixed parameters of the crystal system set in the cell.
void HKLGen_Constrain(std::array<float, 6>& cell, std::string_view crystal_system);

// Rebuilds the table from HKLGen().Cell in the plot window's x range; also
// puts the marks into the plot state. False (table unchanged) with the
// message on failure ("Bad window limits: too many reflections ..." when
// the window's capacity estimate passes the bound, before any allocation).
bool HKLGen_Generate(std::string& message);

// ---- The tool's dialogs

inline constexpr int kDialogHklSetup = 157;
inline constexpr int kDialogHklTool = 156;
inline constexpr int kHklSymbolField = 1424;
inline constexpr int kHkl2Theta = 1020;
inline constexpr int kHklTof = 1021;
inline constexpr int kHklWavelength = 1421;
inline constexpr int kHklDtt1 = 1422;
inline constexpr int kHklDtt2 = 1435;
inline constexpr int kHklGroupLabel = 1439;
inline constexpr int kHklSystemLabel = 1440;
inline constexpr int kHklChange = 1441;
inline constexpr int kHklStart = 1437;
inline constexpr int kHklStop = 1438;
// Fields and sliders of a, b, c, alpha, beta, gamma.
inline constexpr std::array<int, 6> kHklCellFields{1423, 1425, 1427, 1429, 1432, 1433};
inline constexpr std::array<int, 6> kHklSliders{1426, 1428, 1430, 1431, 1434, 1436};
// Per parameter a, b, c, alpha, beta, gamma: the "Fine" box and the labels
// left and right of its slider.
inline constexpr std::array<int, 6> kHklFineBoxes{1507, 1508, 1510, 1509, 1511, 1512};
inline constexpr std::array<int, 6> kHklLeftLabels{1513, 1514, 1516, 1515, 1518, 1517};
inline constexpr std::array<int, 6> kHklRightLabels{1524, 1523, 1522, 1521, 1520, 1519};

// Dialogs 157 (set-up) and 156 (the tool; its cell fields, labels and
// sliders are widgets made when it opens, so that they follow the program's
// changes while it is shown).
std::vector<platform::ui::DialogResource> HKLGen_Dialog_Resources();

struct HKLGen_Tool {
  bool Active = false;
  bool Running = false;
  std::array<float, 6> Base_Cell{};
  std::array<float, 6> Step_Scale{200, 200, 200, 200, 200, 200};
};
HKLGen_Tool& HKLGen_Tool_State();
void Reset_HKLGen_Tool();

// The set-up dialog 157; error false when accepted ("Cancelled" after Cancel).
void HKLGen_Setup(bool& error, std::string& message);
// "HKL Gen": the set-up, then the tool opened in calculation sub-mode 4.
void HKLGen_Command();
// The handler of dialog 156's messages (push buttons, slider moves, close).
void HKLGen_Dialog(const platform::ui::Message& m);

}  // namespace plot::views

#endif
