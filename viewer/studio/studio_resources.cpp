// The resources of zt_studio: menu 30001, the file and display tool bars and
// the dialogs 101 to 120 with their controls. Reals are text fields (read
// and checked by the program), track bars integer fields with their range,
// radio buttons check boxes kept exclusive by the program; the tab pages'
// controls stand in their parent dialog, so a page's fields keep their own
// numbers. Lists, the combo box and the generator grid are widgets made by
// the program.
#include <string>
#include <utility>

#include "viewer/studio/studio_window.h"

namespace zenthrop::viewer::studio {

namespace ui = platform::ui;

namespace {

// Common base of the helpers below: it sets number, kind and caption and leaves the other members
// at their defaults, so each helper adds only what its kind needs. The number is what the handlers
// in studio_dialogs.cpp switch on.
ui::ControlResource control(int n, ui::ControlKind kind, std::string caption) {
  ui::ControlResource c;
  c.number = n;
  c.kind = kind;
  c.caption = std::move(caption);
  return c;
}
ui::ControlResource label(int n, std::string caption) { return control(n, ui::ControlKind::Label, std::move(caption)); }
ui::ControlResource group(int n, std::string caption) { return control(n, ui::ControlKind::Group, std::move(caption)); }
// The initial text is what the field shows until Fill_Dialogs or a user writes to it. No range is
// stored with a text field; the limits are given to read_real by whoever reads it.
ui::ControlResource text(int n, std::string caption, std::string initial) {
  ui::ControlResource c = control(n, ui::ControlKind::Text, std::move(caption));
  c.text = std::move(initial);
  return c;
}
// The range belongs to the control, so the code that fills a bar must stay inside it; Fill_Dialogs
// and the two Show_Selected methods work with the same 0 to 100 for colours.
ui::ControlResource integer(int n, std::string caption, int value, int lo, int hi) {
  ui::ControlResource c = control(n, ui::ControlKind::Integer, std::move(caption));
  c.value = value;
  c.minimum = lo;
  c.maximum = hi;
  return c;
}
// Boxes start off unless told otherwise. For boxes that act as a radio group, at most one should
// be created on, because the exclusive handling starts only when field_changed sees an entry.
ui::ControlResource check(int n, std::string caption, bool on = false) {
  ui::ControlResource c = control(n, ui::ControlKind::CheckBox, std::move(caption));
  c.checked = on;
  return c;
}
ui::ControlResource button(int n, std::string caption) {
  return control(n, ui::ControlKind::PushButton, std::move(caption));
}

// A plain command with an optional status text. To disable an item the status has to be passed
// too, as Polyhedra does with an empty one.
ui::MenuItem item(int command, std::string text, std::string status = {}, bool enabled = true) {
  ui::MenuItem m;
  m.command = command;
  m.text = std::move(text);
  m.status = std::move(status);
  m.enabled = enabled;
  return m;
}
// A popup carries items but sets no command number, so it opens a submenu instead of triggering an
// action. Popups nest, as General does under Options.
ui::MenuItem popup(std::string text, std::vector<ui::MenuItem> items) {
  ui::MenuItem m;
  m.text = std::move(text);
  m.items = std::move(items);
  return m;
}

// Builds the popups first and then adds the tool bar commands just before the last one. Menu and
// tool bars use the same command numbers, so one handler can serve both.
ui::MenuResource main_menu() {
  ui::MenuResource m;
  m.id = kMenu;
  m.items = {
      popup("&File",
            {item(kNew, "&New"), item(kOpen, "&Open"), item(kSave, "&Save"), item(kSaveAs, "S&ave as"),
             item(kClose, "&Close"),
             // The picture formats written here; bitmaps, DXF, CGM and
             // metafiles are not offered.
             item(kExport, "Export Graphics (PNG, PS, SVG)",
                  "Export the picture as PNG, PostScript or SVG (BMP, PCX, DXF, CGM, WMF and EMF are not offered)"),
             item(kExit, "E&xit")}),
      popup("&Crystal",
            {item(kSymmetry, "Symmetry"), item(kLattice, "Lattice parameters"), item(kAtoms, "Atoms"),
             item(kBonds, "Bonds"), item(kPolyhedra, "Polyhedra", {}, false)}),
      popup("&Magnetic",
            {item(kKVectors, "Lattice and K vectors"), item(kMagneticOperators, "Magnetic Operators"),
             item(kMagneticAtoms, "Magnetic atoms"), item(kListMoments, "List magnetic moments")}),
      popup("&Options",
            {popup("General", {item(kGraphics, "Graphics"), item(kLamp, "Lamp")}), item(kBoxLimits, "Box limits"),
             item(kAxesDialog, "Axes"), item(kMoment, "Magnetic moment")}),
      popup("&Help", {item(kManual, "Manual"), item(kAbout, "&About")}),
  };
  // The tool bars' commands also stand in the menu, so the kit knows them
  // and a keyboard reaches them.
  ui::MenuItem bars = popup("&Tool bar", {});
  // Takes the buttons from Tool_Bar_Buttons rather than repeating them, so a button added there
  // also appears in this menu, with its tip as the item's text.
  for (int bar : {kFileBar, kDisplayBar})
    for (const ui::ToolButton& b : Tool_Bar_Buttons(bar)) bars.items.push_back(item(b.command, b.tip));
  // end() - 1 is the position of Help, so the new popup goes before it and Help stays last. The
  // list must not be empty here, which the initialiser above ensures.
  m.items.insert(m.items.end() - 1, bars);
  return m;
}

// The closing row of dialogs that apply their fields on OK. push_button handles 9 the same way for
// any dialog, so the number must not be given to another control.
std::vector<ui::ControlResource> ok_cancel_help() {
  return {button(ui::kButtonOk, "OK"), button(ui::kButtonCancel, "Cancel"), button(9, "Help")};
}

ui::DialogResource dialog(int id, std::string caption, std::vector<ui::ControlResource> controls) {
  return {id, std::move(caption), std::move(controls)};
}

// Appends any number of control lists to the first, in argument order: the fold over the comma
// operator runs one insert for each argument. The lists are taken by value, so begin and end of
// each refer to the same copy.
template <typename... More>
std::vector<ui::ControlResource> join(std::vector<ui::ControlResource> a, More... more) {
  (a.insert(a.end(), more.begin(), more.end()), ...);
  return a;
}

}  // namespace

// The one source for both tool bars and for the menu made from them. Any number other than
// kFileBar gives the display bar, so a third bar would need its own test before the final return.
std::vector<ui::ToolButton> Tool_Bar_Buttons(int bar) {
  if (bar == kFileBar) {
    return {{kNewFile, "", "New File"},   {kOpenFile, "", "Open File"},     {kReload, "", "Reload File"},
            {kSaveFile, "", "Save File"}, {kSaveAsFile, "", "Save as ..."}, {kEdit, "", "Edit *.qvb file"}};
  }
  return {{kBackground, "", "Background color"}, {kHideCell, "", "Hide Cell"},
          {kSingleCell, "", "Display single cell"}, {kMultipleCells, "", "Display multiple cells"},
          {kCellColour, "", "Change cell color"},  {kHideAxes, "", "Hide axes"},
          {kShowAxes, "", "Display axes"},         {kHideAtoms, "", "Hide atoms"},
          {kShowAtoms, "", "Display atoms"},       {kShowH, "", "Display H atoms"},
          {kHideH, "", "Hide H atoms"},            {kHideBonds, "", "Hide bonds"},
          {kShowBonds, "", "Display bonds"},       {kHideMoments, "", "Hide moments"},
          {kShowMoments, "", "Display moments"}};
}

// Assembles the whole table afresh on each call. The control numbers are the link to
// studio_dialogs.cpp, which uses them as plain literals, so renumbering a control here means
// changing its handler there. The lists 1069 and 1139 do not appear, since they are widgets.
ui::ResourceTable Studio_Resources() {
  ui::ResourceTable t;
  t.menus.push_back(main_menu());
  auto& d = t.dialogs;
  // Rotate starts on, in agreement with field_changed, which falls back to mode 1 when neither
  // Zoom nor Translate is on.
  d.push_back(dialog(kMainDialog, "ZtStudio",
                     {label(kDrawingArea, "Mouse drags in the drawing area:"), check(1002, "Rotate", true), check(1003, "Zoom"),
                      check(1004, "Translate"), button(1005, "Reset translation"),
                      check(kReadContinuousBox, "Read continuous"), button(ui::kButtonOk, "OK")}));
  // Both choice boxes start off; Fill_Symmetry turns on "By symbol" when it shows a valid group.
  d.push_back(dialog(102, "Symmetry...",
                     join({label(1007, "Space group symbol :"), text(1008, "Space group symbol :", "P 1"),
                           check(1009, "By symbol"), check(1010, "By generators"), group(1011, " Generators"),
                           group(1055, "Info"), text(1061, "Herman-Mauguin Symbol :", ""),
                           text(1057, "Hall Symbol :", ""), text(1059, "System :", "")},
                          ok_cancel_help())));
  // d.back() is the dialog just added, so this loop has to stand before the next push_back. The
  // same holds for the loop after dialog 110.
  for (ui::ControlResource& c : d.back().controls)
    if (c.number == 1011) c.beside = 1012;  // the generators' grid under its heading, not after "Info"
  // The initial limits span 0 to 1 along each axis. The odd numbers from 1015 to 1025 are listed
  // in the same order in Fill_Dialogs and apply_box, minimum before maximum.
  d.push_back(dialog(103, "Box limits...",
                     join({text(1015, "Xmin :", "0.00"), text(1017, "Xmax :", "1.00"), text(1019, "Ymin :", "0.00"),
                           text(1021, "Ymax :", "1.00"), text(1023, "Zmin :", "0.00"), text(1025, "Zmax :", "1.00")},
                          ok_cancel_help())));
  // The initial zeros lie below the least values apply_cell accepts, 0.01 for a length and 1 for
  // an angle. OK is therefore refused until real parameters stand in the fields.
  d.push_back(dialog(105, "Cell parameters...",
                     join({text(1029, "a", "0.0000"), text(1031, "b", "0.0000"), text(1033, "c", "0.0000"),
                           text(1035, "alpha", "0.0000"), text(1037, "beta", "0.0000"),
                           text(1039, "gamma", "0.0000")},
                          ok_cancel_help())));
  d.push_back(dialog(106, "Axes...",
                     {group(1040, "Position"), text(1041, "x :", "-0.30"), text(1043, "y :", "-0.30"),
                      text(1062, "z :", "-0.30"), check(1064, "Show labels"), group(1065, "Color"),
                      check(1066, "RGB"), check(1067, "Single"), button(1068, "Change"),
                      button(ui::kButtonCancel, "Cancel")}));
  // The controls of three tab pages stand in one list, so Dialog(107) reaches them all whichever
  // page is in front, and their numbers must differ across the pages. There is no OK button:
  // Insert applies label, symbol and position, while the radius, colour and visibility of an
  // existing atom change as soon as the field does.
  d.push_back(dialog(107, "Atoms...",
                     {button(1071, "Delete"), button(1070, "Insert"),
                      // page 109 "General"
                      text(1080, "Label:", ""), text(1081, "Symbol :", ""), group(1079, "Position"),
                      text(1082, "x :", "0.0000"), text(1083, "y :", "0.0000"), text(1084, "z :", "0.0000"),
                      integer(1085, "Multiplicity :", 0, 0, 100000),
                      // page 114 "Display"
                      check(1101, "Show atom", true), text(1103, "Radius", "1.0000"), group(1106, "Color"),
                      check(1107, "From table", true), check(1108, "User defined"),
                      integer(1124, "Red", 0, 0, 100), integer(1125, "Green", 0, 0, 100),
                      integer(1126, "Blue", 0, 0, 100), integer(1105, "Transparency", 100, 0, 100),
                      // page 113 "Thermal par."
                      check(1086, "Isotropic"), check(1087, "Anisotropic"), text(1090, "U11", ""),
                      text(1092, "U22", ""), text(1094, "U33", ""), text(1096, "U12", ""), text(1098, "U13", ""),
                      text(1100, "U23", ""), button(ui::kButtonCancel, "Cancel")}));
  d.push_back(dialog(108, "About...",
                     {group(1053, "Authors"), label(1045, std::string(kProgramName) + ": the 3-D viewer of crystal"),
                      label(1046, "and magnetic structures of the suite."), button(ui::kButtonOk, "OK")}));
  // Insert and Delete act on the vector selected in widget 1113, and the three component fields
  // are both the input for Insert and the display of the selected vector. Their numbers must stay
  // consecutive, because the handlers compute them as 1117 + i.
  d.push_back(dialog(110, "Magnetic phase...",
                     {label(1109, "Lattice type :"), group(1111, "Propagation vectors"), button(1112, "Delete"),
                      text(1117, "kx :", "0.0000"), text(1118, "ky :", "0.0000"), text(1119, "kz :", "0.0000"),
                      button(1120, "Insert"), button(ui::kButtonCancel, "Cancel")}));
  // The lattice types' combo box beside its label, the k vectors' list under its heading.
  for (ui::ControlResource& c : d.back().controls) {
    if (c.number == 1109) c.beside = 1110;
    if (c.number == 1111) c.beside = 1113;
  }
  d.push_back(dialog(111, "Magnetic symmetry operators ...",
                     {group(1126, "SYMM"), text(1130, "SYMM :", ""), button(1131, "Insert"), button(1132, "Delete"),
                      group(1133, "MSYM"), text(1136, "MSYM :", ""), button(1137, "Insert"), button(1138, "Delete"),
                      button(ui::kButtonCancel, "Cancel")}));
  // "Symbol" starts on, which matches the value bond_insert assumes when the box gives none. The
  // distances here, 0 and 2, lie inside the 0 to 20 it accepts, so an untouched pair of distances
  // passes its check.
  d.push_back(dialog(112, "Bonds...",
                     {button(1140, "Delete"), button(1142, "Insert"),
                      // page 115 "General"
                      group(1143, "Connect by ..."), check(1144, "Symbol", true), check(1145, "Label"),
                      text(1168, "Atom 1", ""), text(1169, "Atom 2", ""), text(1149, "Min distance", "0.0000"),
                      text(1150, "Max distance", "2.0000"),
                      // page 116 "Display"
                      check(1154, "Show bond", true), text(1156, "Radius", "1.0000"), group(1155, "Color"),
                      check(1157, "From atoms", true), check(1158, "User defined"),
                      integer(1163, "Red", 0, 0, 100), integer(1164, "Green", 0, 0, 100),
                      integer(1165, "Blue", 0, 0, 100), integer(1166, "Transparency", 100, 0, 100),
                      button(ui::kButtonCancel, "Cancel")}));
  // Values here take effect while the dialog is open, so Cancel only closes it and does not
  // restore the earlier settings. The specular bars are percentages: 100 becomes the component
  // 1.0, and 1181 to 1183 must stay consecutive.
  d.push_back(dialog(117, "Graphics...",
                     {integer(1171, "Graphic quality", 20, 0, 60), integer(1175, "Shininess", 80, 0, 128),
                      group(1180, "Specular color"), integer(1181, "Red", 100, 0, 100),
                      integer(1182, "Green", 100, 0, 100), integer(1183, "Blue", 100, 0, 100),
                      button(ui::kButtonCancel, "Cancel")}));
  // The colour bars start at 90, also the value field_changed uses when a bar gives none, which
  // becomes the component 0.9. A position is taken when its field changes and read once more on
  // OK.
  d.push_back(dialog(118, "Lamp...",
                     join({group(1188, "Position"), text(1189, "X", "0.0000"), text(1190, "Y", "0.0000"),
                           text(1191, "Z", "0.0000"), group(1195, "Color"), integer(1196, "Red", 90, 0, 100),
                           integer(1197, "Green", 90, 0, 100), integer(1198, "Blue", 90, 0, 100)},
                          ok_cancel_help())));
  d.push_back(dialog(119, std::string(kProgramName), {label(1199, std::string(kProgramName))}));
  // The bars hold percentages of the arrow settings. A length of 70 corresponds to a
  // Shaft_Fraction of 0.30, as Fill_Dialogs shows the remainder, while 27 and 7 correspond
  // directly to a Head_Radius of 0.27 and a Shaft_Radius of 0.07.
  d.push_back(dialog(120, "Magnetic moment...",
                     {integer(1202, "Arrow length", 70, 0, 100), integer(1203, "Arrow width", 27, 0, 100),
                      integer(1207, "Moment radius", 7, 0, 100), button(ui::kButtonCancel, "Cancel")}));
  return t;
}

}  // namespace zenthrop::viewer::studio
