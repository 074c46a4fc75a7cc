// The resources of the resolution-file dialog 305 with its pages 310, 309
// and 308, and of the template dialog 213 with its pages 252 and 259.
// Lists, radio groups, grids and tabs are widgets the dialogs create.
#include <string>
#include <utility>
#include <vector>

#include "editor/conversions/conversions.h"

namespace editor::conversions {

namespace ui = platform::ui;
using CK = ui::ControlKind;

namespace {

// Describes the dialogs and their pages as plain data, built anew at each call. Small helpers each
// fill one record, and the public function strings them together into a list that Show_Dialogs
// adds to the editor's own table before showing anything. Control numbers are unique only within a
// dialog: 1501 is on both pages 310 and 309, and 1105 in both dialogs 305 and 213, so code must
// name a control by dialog and number together.
ui::ControlResource control(int number, CK kind, std::string caption, std::string text = {}) {
  // Fields not set below, such as minimum, maximum and value, keep the defaults of the type.
  ui::ControlResource c;
  c.number = number;
  c.kind = kind;
  c.caption = std::move(caption);
  c.text = std::move(text);
  return c;
}

// The start value is not checked against the range, so the caller must pass one that lies within
// it.
ui::ControlResource integer(int number, std::string caption, int minimum, int maximum, int value) {
  ui::ControlResource c = control(number, CK::Integer, std::move(caption));
  c.minimum = minimum;
  c.maximum = maximum;
  c.value = value;
  return c;
}

ui::DialogResource dialog(int id, std::string caption, std::vector<ui::ControlResource> controls) {
  ui::DialogResource d;
  d.id = id;
  d.caption = std::move(caption);
  d.controls = std::move(controls);
  return d;
}

}  // namespace

// The caller owns the returned list and may move entries out of it, as Show_Dialogs does.
std::vector<ui::DialogResource> Conversion_Dialog_Resources() {
  std::vector<ui::DialogResource> out;
  // IRESO accepts -1 to 6 and starts at 1.
  out.push_back(dialog(kResolutionDialog, "Visualize | Create | Modify Instrumental Resolution File",
                       {control(21460, CK::Group, "IRF File"), control(1460, CK::Text, "Name"),
                        control(1105, CK::PushButton, "Browse"), control(1459, CK::PushButton, "Load"),
                        control(1458, CK::PushButton, "Save"), control(1486, CK::PushButton, "Exit"),
                        control(1463, CK::Text, "TITLE"), integer(1488, "IRESO", -1, 6, 1)}));
  // Each check box carries the file keyword whose group it switches, matching a bool of
  // Resolution_Values. The three text fields take the groups' single values.
  out.push_back(dialog(kConstantWavelengthPage, "X-Ray / Neutron (CW)",
                       {control(1501, CK::CheckBox, "JOBT"), control(1467, CK::CheckBox, "PROF"),
                        control(1466, CK::CheckBox, "WAVE"), control(1496, CK::CheckBox, "GEOM"),
                        control(1500, CK::Text, "Value"), control(1502, CK::CheckBox, "THRG"),
                        control(1494, CK::CheckBox, "CTHM"), control(1497, CK::Text, "Cos(2Theta Mon)^2"),
                        control(1495, CK::CheckBox, "RKK"), control(1498, CK::Text, "Polarization"),
                        control(1468, CK::CheckBox, "ASYM"), control(1484, CK::CheckBox, "UVW")}));
  out.push_back(dialog(kTimeOfFlightPage, "T.O.F.",
                       {control(1501, CK::CheckBox, "JOBT"), control(1475, CK::CheckBox, "TWOTH"),
                        control(1481, CK::Text, "2Theta (Bank)"), control(1504, CK::CheckBox, "TOFRG"),
                        control(1472, CK::CheckBox, "D2TOF"), control(1476, CK::CheckBox, "SIGMA"),
                        control(1477, CK::CheckBox, "GAMMA"), control(1474, CK::CheckBox, "D2TOT"),
                        control(1478, CK::CheckBox, "ALFBE"), control(1479, CK::CheckBox, "ALFBT")}));
  // The upper limit 60 must stay equal to kMaxTablePoints, which sizes the Points array; a larger
  // count here would admit points the array has no room for.
  out.push_back(dialog(kTablePage, "Gaussian - Lorentzian Table", {integer(1493, "N. of Points:", 0, 60, 0)}));
  // OK, Cancel and Help use 1, 2 and 9, the standard Windows button numbers.
  out.push_back(dialog(kTemplateDialog, "Simple Calculation Template",
                       {control(21015, CK::Group, "Type"), control(21017, CK::Group, "Import Files"),
                        control(1451, CK::PushButton, "Shelx"), control(1452, CK::PushButton, "Cif"),
                        control(1456, CK::PushButton, "Ascii"),
                        control(21050, CK::Group, "Instrumental Resolution File"), control(1370, CK::Text, "File"),
                        control(1105, CK::PushButton, "Browse"), control(1, CK::PushButton, "OK"),
                        control(2, CK::PushButton, "Cancel"), control(9, CK::PushButton, "Help")}));
  out.push_back(dialog(kCellPage, "Cell Parameters/ SpaceGroup",
                       {control(1373, CK::Text, "Space Group:"), control(1375, CK::CheckBox, "Magnetic Phase"),
                        integer(1390, "Number of total Operators:", 0, 300, 0)}));
  out.push_back(dialog(kAtomsPage, "Atoms Information", {control(21374, CK::Label, "Atoms")}));
  return out;
}

}  // namespace editor::conversions
