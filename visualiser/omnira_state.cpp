// Omnira's spine: the module state and its reset, the resources (menu,
// dialogs), the main window with its tool bar and status bar, and the
// message loop that hands every message to the other parts.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "foundations/core_version.h"
#include "foundations/messages.h"
#include "foundations/textio_format.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/gfx/gfx_raster.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "visualiser/omnira.h"
#include "visualiser/omnira_internal.h"

namespace tavelox::visualiser::omnira {

namespace ui = platform::ui;
namespace gfx = platform::gfx;

// One state for the whole process, built at the first call. Reset_Visualiser_State assigns into
// this same object, so references that callers hold stay valid across a reset.
Omnira_State& State() noexcept {
  static Omnira_State s;
  return s;
}

namespace detail {

// Returned by reference so that Open_Main_Window can store the split's child window here. Until
// then drawing goes to the main window.
int& Draw_Window() noexcept {
  static int handle = ui::kMainWindow;
  return handle;
}

// The end also loses carriage returns and line feeds, the front only blanks and tabs, so a line
// read from a file with CR LF endings comes out without its CR. A text of blanks alone gives an
// empty string, because the second loop stops at a.
std::string trim(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
  return std::string(s.substr(a, b - a));
}

// Widget colours hold red in the high byte: 0xFF8000 becomes rgb(255, 128, 0).
gfx::Colour colour_of_widget(int rrggbb) noexcept {
  return gfx::rgb((rrggbb >> 16) & 255, (rrggbb >> 8) & 255, rrggbb & 255);
}
// Swaps the outer bytes, since this side has red in the low byte: 0x0080FF becomes 0xFF8000.
int widget_of_colour(int colour) noexcept {
  return ((colour & 255) << 16) | (((colour >> 8) & 255) << 8) | ((colour >> 16) & 255);
}

}  // namespace detail

namespace {

using CK = ui::ControlKind;

// Sets five fields and leaves the rest of the resource at its defaults. Text fields pass an empty
// caption first, so that the fourth argument is their content.
ui::ControlResource control(int number, CK kind, std::string caption, std::string text = {}, bool checked = false) {
  ui::ControlResource r;
  r.number = number;
  r.kind = kind;
  r.caption = std::move(caption);
  r.text = std::move(text);
  r.checked = checked;
  return r;
}

// The command number is what Dispatch_Message later hands to Menu_Command as the message value,
// and the key under which the check mark and enabled state are kept.
ui::MenuItem item(int command, std::string text, std::string status = {}) {
  ui::MenuItem m;
  m.command = command;
  m.text = std::move(text);
  m.status = std::move(status);
  return m;
}
// Leaves the command at its default; the nested items carry the numbers.
ui::MenuItem popup(std::string text, std::vector<ui::MenuItem> items) {
  ui::MenuItem m;
  m.text = std::move(text);
  m.items = std::move(items);
  return m;
}

// Built anew at each call, because Install_Resources and Put_Dialog_Resource each give the menu
// away inside a table. States set with Set_Menu_Checked and Set_Menu_Enabled are not part of it.
ui::MenuResource menu_resource() {
  ui::MenuResource m;
  m.id = kMenu;
  m.items = {
      popup("File", {item(kOpen, "Open"), item(kEditInput, "Edit input TVL file"),
                     item(kEditFile, "Open a file in editor"), item(kClose, "Close"),
                     item(kPrint, "Print", "Print current plot"),
                     popup("Export Plot",
                           {item(kExportPs, "PostScript File", "Export current plot to PostScript File"),
                            item(detail::kExportSvg, "SVG File", "Export current plot to SVG File"),
                            item(detail::kExportPng, "PNG File", "Export current plot to PNG File"),
                            item(kExportEmf, "Enhanced Windows Metafile (not offered)",
                                 "The metafile is not offered: PostScript, SVG or PNG")}),
                     item(kExit, "Exit", "Exit of the Omnira Program")}),
      popup("View", {popup("Direction", {item(kViewA, "a*"), item(kViewB, "b*"), item(kViewC, "c*")}),
                     popup("Intensities", {item(kIObs, "I_Obs"), item(kICalc, "I_Calc"),
                                           item(kIDiff, "( I_Obs - I_Calc)")}),
                     item(kListReflections, "List Reflections")}),
      popup("Settings", {item(kCircles, "Resolucion circles", "Set resolution circles"),
                         item(kCells, "Change Unit Cells"), item(kDynamicCell, "Dynamic Change of Unit Cell"),
                         item(kSpaceGroup, "Change Space Group"), item(kDMin, "Change d_min"),
                         item(kXyzLimits, "Setting Limits in XYZ"), item(kEdAngles, "Change ED-planes angles")}),
      popup("Calculations", {item(kDetermineCell, "Determine Unit Cell")}),
      // The tool-bar buttons keep their check marks and states here.
      popup("Tools", {item(kView2D, "2D Visualization"), item(kView3D, "3D Visualization"),
                      item(kViewUser, "View on User choice"), item(kLayerUp, "Up direction"),
                      item(kLayerDown, "Down direction"), item(kShowCircles, "Active the resolution circles"),
                      item(kShowIntensities, "Observed reflections"),
                      item(kShowAbsences, "Show the Systematic abscenses"), item(kPlotCell, "Plot reciprocal cell"),
                      item(kRotateXY, "Rotation on X or Y axis"), item(kRotateZ, "Rotation on Z axis"),
                      item(kTranslate, "Traslation"), item(kNewCentre, "Locate new center"), item(kZoom, "Zoom")}),
      popup("Help", {item(kAbout, "About Omnira"), item(kHelp, "Omnira Help")}),
  };
  return m;
}

// The control numbers are shared with the message code: Handle_Push_Button closes a dialog on 1, 2
// and 1037 and computes the cell on 1066. Changing a number here means changing it there as well.
std::vector<ui::DialogResource> dialog_resources() {
  std::vector<ui::DialogResource> out;
  auto add = [&](int id, std::string caption, std::vector<ui::ControlResource> controls) {
    ui::DialogResource d;
    d.id = id;
    d.caption = std::move(caption);
    d.controls = std::move(controls);
    out.push_back(std::move(d));
  };
  // Copied into the lists below, so all dialogs that use them have the same numbers for OK and
  // Cancel.
  const auto ok = control(1, CK::PushButton, "OK");
  const auto cancel = control(2, CK::PushButton, "Cancel");
  add(kDialogCircles, "Resolution Circles Plot",
      {control(1004, CK::Label, "d_min:"), control(1005, CK::Text, "", ""), ok, cancel});
  add(kDialogZone, "Zone Axis Direction", {control(1033, CK::Label, "Direction [uvw]:"),
                                           control(1034, CK::Text, "", ""), ok, cancel});
  add(kDialogCellGrid, "Reciprocal Cells Settings",
      {control(1038, CK::Label, "Plotting Units Cells / Movement Selection / Ranges"),
       control(1037, CK::PushButton, "Exit")});
  add(kDialogSpaceGroup, "Space Group",
      {control(1038, CK::Label, "Space Group Symbol or number"), control(1039, CK::Text, "", ""), ok, cancel});
  add(kDialogResolution, "Resolution and Wavelength",
      {control(1067, CK::Label, "d_min:"), control(1040, CK::Text, "", ""), control(1068, CK::Label, "d_max:"),
       control(1065, CK::Text, "", ""), control(1069, CK::Label, "Wavelength:"), control(1041, CK::Text, "", ""), ok,
       cancel});
  add(kDialogCellParameters, "Unit Cell Parameters",
      {control(1070, CK::Label, "Cell 1:"), control(1042, CK::Text, "", ""),
       control(1044, CK::CheckBox,
               "Use multiple unit cells for 3d representations. If not checked only the first cell parameters are "
               "read."),
       control(1071, CK::Label, "Cell 2:"), control(1043, CK::Text, "", ""), control(1072, CK::Label, "Cell 3:"),
       control(1045, CK::Text, "", ""), ok, cancel});
  add(kDialogEdPlanes, "Angles between ED reciprocal planes",
      {control(1047, CK::CheckBox, "Check All"), control(1048, CK::CheckBox, "UnCheck all except plane #"),
       control(1049, CK::Integer, ""), control(1066, CK::PushButton, "Calculate Cell"),
       control(1037, CK::PushButton, "Exit")});
  // Grows to 33 controls: the two for the space group, five for each of the six cell parameters,
  // and the closing button.
  std::vector<ui::ControlResource> dyn{control(1073, CK::Label, "Space group:"), control(1050, CK::Text, "", "")};
  const char* names[6] = {"a", "b", "c", "alpha", "beta", "gamma"};
  for (int p = 0; p < 6; ++p) {
    // Labels take the numbers 1080 to 1085. The same p indexes the four detail tables, so the
    // names must stay in the order of those tables: lengths first, then angles.
    dyn.push_back(control(1080 + p, CK::Label, names[p]));
    dyn.push_back(control(detail::kDynValue[p], CK::Text, "", ""));
    dyn.push_back(control(detail::kDynMinus[p], CK::Text, "", "-"));
    dyn.push_back(control(detail::kDynPlus[p], CK::Text, "", "+100%"));
    dyn.push_back(control(detail::kDynFine[p], CK::CheckBox, "Fine"));
  }
  // Numbered 2 like Cancel, so Handle_Push_Button closes this dialog without a case of its own.
  dyn.push_back(control(2, CK::PushButton, "Close"));
  add(kDialogDynamicCell, "Dynamic Change of Unit Cell", dyn);
  add(kDialogXyz, "XYZ Limits", {control(1064, CK::CheckBox, "Default Values"), ok, cancel});
  add(kDialogAbout, "About...",
      {control(1178, CK::Label, "Omnira"), control(1180, CK::Text, "", ""), control(1181, CK::Text, "", ""),
       control(1179, CK::Text, "", ""), ok});
  return out;
}

// A 24 x 24 picture of a tool button in folder: a grey tile with the
// command's last digits.
std::string tool_picture(const std::string& folder, int command) {
  const std::string path = folder + "/tool24_" + std::to_string(command) + ".png";
  // An empty result means there is no picture, and Show_Second_Tool_Bar then leaves the button
  // out.
  if (!platform::os::directory_exists(folder) && !platform::os::make_directory(folder)) return {};
  gfx::Raster r(24, 24, gfx::rgb(220, 220, 220));
  gfx::Canvas c(r);
  // Units from 0 to 23 fit the 24 pixels, so the rectangle below runs along the outer edge of the
  // tile.
  c.set_units({0.0, 0.0, 23.0, 23.0});
  c.set_colour(gfx::rgb(90, 90, 90));
  c.rectangle(0.0, 0.0, 23.0, 23.0);
  c.set_colour(gfx::kBlack);
  c.set_char_size(0.25f, 0.4f);
  // At most three digits are written, without leading zeros: a command 40012 would show "12".
  c.text(11.5, 7.0, std::to_string(command % 1000), gfx::Align::Centre);
  // Written under a temporary name and renamed.
  return gfx::write_png(r, path) ? path : std::string();
}

// Built once and handed out by reference. A command without an entry still gets its button, only
// without a tip.
const std::map<int, std::string>& tips() {
  static const std::map<int, std::string> t{
      {kOpen, "Open Data File"}, {kClose, "Close Data File"}, {kEditInput, "Edit input file"},
      {kPrint, "Print Plot"}, {kView2D, "2D Visualization"}, {kView3D, "3D Visualization"}, {kHelpButton, "Help"},
      {kExit, "Exit of the Omnira Program"}, {kViewA, "View in a*"}, {kViewB, "View in b*"}, {kViewC, "View in c*"},
      {kViewUser, "View on User choice"}, {kLayerUp, "Up direction"}, {kLayerDown, "Down direction"},
      {kShowCircles, "Active the resolution circles"}, {kShowIntensities, "Observed reflections"},
      {kShowAbsences, "Show the Systematic abscenses"}, {kPlotCell, "Plot reciprocal cell"},
      {kRotateXY, "Rotation on X or Y axis"}, {kRotateZ, "Rotation on Z axis"}, {kTranslate, "Traslation"},
      {kNewCentre, "Locate new center"}, {kZoom, "Zoom"}};
  return t;
}

// A 0 in a list marks a gap between groups. A number that is none of the three bars gives the
// empty list, which Show_Second_Tool_Bar takes as a request for the main buttons alone.
const std::vector<int>& bar_commands(int bar) {
  static const std::vector<int> main{kOpen, kClose, 0, kEditInput, 0, kPrint, 0, kView2D, kView3D, 0,
                                     kHelpButton, 0, kExit};
  static const std::vector<int> plane{kViewA, kViewB, kViewC, 0, kViewUser, 0, kLayerUp, kLayerDown, 0,
                                      kShowCircles, 0, kShowIntensities, kShowAbsences, 0, kPlotCell};
  static const std::vector<int> space{kShowIntensities, kPlotCell, 0, kRotateXY, kRotateZ, 0, kTranslate,
                                      kNewCentre, 0, kZoom};
  static const std::vector<int> none;
  return bar == kToolBar ? main : bar == kPlaneToolBar ? plane : bar == kSpaceToolBar ? space : none;
}

}  // namespace

// Besides the first set-up, this is how Refresh_Modeless returns to the standard dialogs after it
// has put in a changed one.
void Install_Resources() {
  ui::ResourceTable table;
  table.menus.push_back(menu_resource());
  table.dialogs = dialog_resources();
  ui::set_resources(std::move(table));
}

// The whole table is built again with d in place of the dialog of the same id, so an earlier
// replacement does not survive this call. If no id matches, the standard table goes in unchanged.
void detail::Put_Dialog_Resource(const ui::DialogResource& d) {
  ui::ResourceTable table;
  table.menus.push_back(menu_resource());
  table.dialogs = dialog_resources();
  for (auto& r : table.dialogs)
    if (r.id == d.id) r = d;
  ui::set_resources(std::move(table));
}

// Shows an open dialog again without losing what the user has entered. The present field values go
// into a copy of the dialog's resource, the dialog is shown from that copy, and the standard
// resources come back at the end. A dialog that is not open is left alone.
void detail::Refresh_Modeless(int id) {
  ui::Dialog* d = ui::modeless_dialog(id);
  if (d == nullptr) return;
  const ui::DialogResource* base = ui::find_dialog(id, "Refresh_Modeless");
  if (base == nullptr) return;
  // The found resource is const and Put_Dialog_Resource installs a new table, so the work goes on
  // in a copy.
  ui::DialogResource r = *base;
  for (ui::ControlResource& c : r.controls) {
    // A field that gives no value keeps the one in the resource. The same holds for integers and
    // check boxes below.
    if (c.kind == CK::Text) c.text = d->get_string(c.number).value_or(c.text);
    if (c.kind == CK::Integer) c.value = d->get_integer(c.number).value_or(c.value);
    if (c.kind == CK::CheckBox) c.checked = d->get_check_box(c.number).value_or(c.checked);
  }
  Put_Dialog_Resource(r);
  ui::show_modeless_dialog(id);
  // Put back after the show; otherwise the values just copied would be the starting values when
  // the dialog is next opened.
  Install_Resources();
}

// There is a single tool-bar widget: the buttons of the second bar are appended to the main ones
// and the widget is made anew. Callers change the set by calling this again with another bar
// number, and Second_Tool_Bar remembers the choice.
void Show_Second_Tool_Bar(int bar) {
  Omnira_State& s = State();
  s.Second_Tool_Bar = bar;
  std::vector<ui::ToolButton> buttons;
  // A copy, since the second list is appended to it and the shared static list must not grow.
  std::vector<int> commands = bar_commands(kToolBar);
  const auto& second = bar_commands(bar);
  if (!second.empty()) {
    commands.push_back(0);
    commands.insert(commands.end(), second.begin(), second.end());
  }
  // The kit reads the buttons' pictures when it makes the bar, so their
  // folder (this process's own) goes right after.
  const std::string pictures = platform::os::make_run_temporary_folder("omnira-tools");
  for (int c : commands) {
    if (c == 0) continue;  // the kit's bar keeps no gaps
    ui::ToolButton b;
    b.command = c;
    b.bitmap = tool_picture(pictures, c);
    const auto t = tips().find(c);
    // Commands missing from the map keep the tip's default.
    if (t != tips().end()) b.tip = t->second;
    if (!b.bitmap.empty()) buttons.push_back(b);
  }
  // The new bar uses the same widget number, so the old one has to go first.
  if (ui::find_widget(kToolBar) != nullptr) ui::remove_widget(kToolBar);
  ui::WToolBarCreate(kToolBar, 24, buttons);
  std::error_code ec;
  // The error_code form reports a failed removal in ec instead of throwing, so left-over pictures
  // cannot stop the program.
  std::filesystem::remove_all(pictures, ec);
}

// Writes both the copy in State and the kit's menu. Going past this function to the kit would let
// the two disagree; the copy is also what survives Reset_Visualiser_State.
void Set_Menu_Checked(int command, bool on) {
  State().Menu_Checked[command] = on;
  ui::WMenuSetState(command, ui::MenuState::Checked, on);
}
void Set_Menu_Enabled(int command, bool on) {
  State().Menu_Enabled[command] = on;
  ui::WMenuSetState(command, ui::MenuState::Enabled, on);
}

// Works by building a fresh state, copying over the fields that must last, and assigning it back.
// A field newly added to Omnira_State is therefore reset unless it also gets a line here. The job,
// view, spot and plane data live outside that state and are cleared one by one afterwards.
void Reset_Visualiser_State() {
  Omnira_State& s = State();
  Omnira_State fresh;
  // Kept across the reset: the plot range, the drag positions, the picked
  // and hovered nodes, the zone axis, the files and directories, the
  // neighbourhood window, the menu mirror and the tool bar.
  fresh.Plot_Range = s.Plot_Range;
  fresh.Plot_Units = s.Plot_Units;
  fresh.Drag_Pixel = s.Drag_Pixel;
  fresh.Drag_Point = s.Drag_Point;
  fresh.Picked_Hkl = s.Picked_Hkl;
  fresh.Hover_Hkl = s.Hover_Hkl;
  fresh.Zone_Axis = s.Zone_Axis;
  fresh.Zone_Basis = s.Zone_Basis;
  fresh.Neighbourhood_Window = s.Neighbourhood_Window;
  fresh.System_Code = s.System_Code;
  fresh.Path_Separator = s.Path_Separator;
  fresh.Install_Directory = s.Install_Directory;
  fresh.Last_Directory = s.Last_Directory;
  fresh.Start_Directory = s.Start_Directory;
  fresh.Command_Directory = s.Command_Directory;
  fresh.Input_File = s.Input_File;
  fresh.Editor_File = s.Editor_File;
  fresh.Export_File_Base = s.Export_File_Base;
  fresh.Menu_Checked = s.Menu_Checked;
  fresh.Menu_Enabled = s.Menu_Enabled;
  fresh.Second_Tool_Bar = s.Second_Tool_Bar;
  fresh.Status_Parts = s.Status_Parts;
  // The bitmap handle is kept so that Handle_Resize can still destroy the bitmap; a fresh value
  // would lose track of it.
  fresh.Plot_Bitmap = s.Plot_Bitmap;
  // Assigned into the existing object, so s and references held elsewhere now see the new values.
  // The colours and ranges below must come after this, or they would be overwritten.
  s = std::move(fresh);
  static constexpr std::array<std::array<int, 3>, 20> kPalette{{{0, 255, 0},     {0, 0, 251},     {23, 23, 255},
                                                                {62, 62, 255},   {31, 131, 184},  {78, 176, 214},
                                                                {128, 128, 255}, {3, 222, 222},   {103, 254, 213},
                                                                {10, 245, 169},  {10, 245, 128},  {16, 248, 33},
                                                                {135, 222, 18},  {199, 247, 53},  {234, 234, 0},
                                                                {255, 255, 0},   {255, 62, 62},   {255, 60, 60},
                                                                {255, 0, 0},     {223, 0, 0}}};
  // Stored as gfx::rgb packs them, not in the byte order of the widgets; detail::widget_of_colour
  // converts when a widget needs the colour.
  for (std::size_t k = 0; k < 20; ++k)
    s.Intensity_Palette[k] = static_cast<int>(gfx::rgb(kPalette[k][0], kPalette[k][1], kPalette[k][2]));
  // First index the cell, second the axis, last red, green and blue: the first cell has its axes
  // in blue, red and green.
  static constexpr std::array<std::array<std::array<int, 3>, 3>, 3> kAxes{
      {{{{0, 0, 255}, {255, 0, 0}, {0, 255, 0}}},
       {{{255, 255, 0}, {0, 255, 255}, {255, 0, 255}}},
       {{{0, 0, 191}, {0, 0, 251}, {3, 222, 222}}}}};
  for (std::size_t c = 0; c < 3; ++c)
    for (std::size_t a = 0; a < 3; ++a)
      s.Cell_Axis_Colours[c][a] = static_cast<int>(gfx::rgb(kAxes[c][a][0], kAxes[c][a][1], kAxes[c][a][2]));
  static constexpr std::array<std::array<int, 3>, 10> kCircles{{{0, 0, 255},
                                                                {0, 128, 255},
                                                                {0, 255, 255},
                                                                {128, 255, 128},
                                                                {0, 255, 64},
                                                                {255, 128, 0},
                                                                {255, 0, 0},
                                                                {255, 255, 0},
                                                                {0, 0, 0},
                                                                {255, 255, 255}}};
  for (std::size_t k = 0; k < 10; ++k) {
    s.Circle_Colour[k] = static_cast<int>(gfx::rgb(kCircles[k][0], kCircles[k][1], kCircles[k][2]));
    // No real d-spacing is negative, so -1 cannot be mistaken for a value that was entered.
    s.Circle_D[k] = -1.0f;
  }
  // Three pairs of low and high limits, here -3 to 3 in each pair.
  for (auto& r : s.Cell_Range) r = {-3, 3, -3, 3, -3, 3};
  // The job's crystal data and point arrays as at program start; the input
  // file, the cells and the space group are kept.
  Visualiser_Job_Data& job = Visualiser_Job();
  job.Title.clear();
  // Only the count goes back to zero; the Cell records are not touched here, so code must go by
  // the count to know which cells are in use.
  job.Num_Cells = 0;
  job.Laue_Symbol.clear();
  job.Radiation.clear();
  job.D_Min = 1.0f;
  job.D_Max = 50.0f;
  job.Wavelength = 0.0f;
  job.Detector_Distance = 0.0f;
  job.Box_Min = job.Box_Max = {0.0f, 0.0f, 0.0f};
  job.Diffractometer_Geometry = -1;
  job.Angles_Loaded = job.ED_Planes_Loaded = false;
  job.Atoms = {};
  job.Reflections = {};
  job.Obs_Reflections.clear();
  // The list and its count are separate fields and have to be cleared together, as with the angle
  // records below.
  job.Num_Observations = 0;
  job.Angle_Records.clear();
  job.Num_Angle_Records = 0;
  job.Value_Kind = 0;
  Visualiser_View_Data& view = View_Data();
  view = Visualiser_View_Data{};
  Spots() = Spot_List{};
  ED_Planes() = ED_Plane_Set{};
  Determined_Cells().clear();
  // The reflections were emptied above, so an index built from the old ones no longer fits. New
  // data loaded without this call could be looked up through stale entries.
  detail::Invalidate_Reflection_Index();
}

// The order matters: the resources go in before the window opens because the window names its menu
// by id, and the window must exist before it can be split and given its bars. The status bar's
// labels are written last.
void Open_Main_Window() {
  Install_Resources();
  ui::MainWindowSpec spec;
  spec.title = "Omnira Program";
  spec.width = 1000;
  spec.height = 760;
  spec.menu = kMenu;
  spec.flags = 39;
  ui::WindowOpen(spec);
  // The drawing area under a thin text pane (the kit's windows draw into a
  // picture child).
  const ui::SplitWindows split = ui::WindowSplit({ui::SplitOrientation::Stacked, 0.05f});
  // From here on drawing, mouse tracking and window sizes refer to this child and no longer to the
  // main window.
  detail::Draw_Window() = split.child;
  // The number 0 names no bar, so only the main buttons appear until a view asks for its own.
  Show_Second_Tool_Bar(0);
  // The kit's part widths (900, 5000, 720, 850, 290, 600 and the rest) in
  // pixels of a 1000-pixel window, the three label parts widened to hold
  // their labels whole in the toolkit's font (at a tenth of the kit's widths
  // "Cell Parameters:", "Space group:" and "HKL:" were cut short).
  ui::WStatusBarCreate(kStatusBar, {115, 470, 95, 100, 45, 60, -1});
  Omnira_State& s = State();
  s.Status_Parts = {};
  // Parts are counted from 1 in the kit and from 0 in the stored copy: part 3 is Status_Parts[2].
  // Keeping the copy lets other code read back what the bar shows.
  auto part = [&](int p, std::string_view t) {
    s.Status_Parts[static_cast<std::size_t>(p - 1)] = std::string(t);
    ui::WStatusBarPutText(kStatusBar, p, t);
  };
  // Labels stand in parts 1, 3 and 5, with the parts between left for values, such as the cell in
  // part 2 and the space group in part 4.
  part(1, "Cell Parameters:");
  part(3, "Space group:");
  part(5, "HKL:");
  // Stands for no open window. Dispatch_Message takes only a number above 0 as a neighbourhood
  // window.
  s.Neighbourhood_Window = -1;
  // Errors from the visualiser's own routines reach the user through the same message call as the
  // errors raised here. The lambda captures nothing, so it can outlive this function.
  Visualiser_Messages().Error_Sink = [](std::string_view text) { messages::Error_Stop_Message(text); };
}

void Start_Loop() {
  Omnira_State& s = State();
  // A request left from an earlier loop would end this one at its first menu command.
  s.Quit_Requested = 0;
  Reset_Visualiser_State();
  Clear_Plot_Area();
  Draw_Title_Screen();
  // Nothing is loaded after the reset, but the reset keeps the enabled states, so they have to be
  // switched off explicitly.
  for (int c : {kClose, kPrint, kView2D, kView3D}) Set_Menu_Enabled(c, false);
  s.Dragging = false;
  // Moves over the drawing window come always, so that the hkl read-out
  // follows the pointer; the layer holds the pointer only from a press to
  // its release (a button release ends the hold, see Handle_Button_Up).
  ui::set_mouse_tracking(detail::Draw_Window(), true);
}

// The plane is drawn again from its data, while the 3D view is copied from its stored bitmap
// without a new rendering. The plane view wins if both flags are set.
void Handle_Expose() {
  const Omnira_State& s = State();
  if (s.Plane_View_On) {
    Draw_Reciprocal_Plane();
  } else if (s.Space_View_On) {
    gfx::WBitmapPut(s.Plot_Bitmap, detail::Draw_Window(), 0, 0);
  } else {
    Draw_Title_Screen();
  }
}

// Differs from Handle_Expose because the size has changed: the plane needs a new fit, and the 3D
// view a bitmap of the new size before it is drawn.
void Handle_Resize() {
  Omnira_State& s = State();
  if (s.Plane_View_On) {
    Fit_View_To_Window();
    Draw_Reciprocal_Plane();
  } else if (s.Space_View_On) {
    // A number of 0 or less means there is no bitmap to destroy. Destroying the old one before the
    // handle is replaced avoids losing it.
    if (s.Plot_Bitmap > 0) gfx::WBitmapDestroy(s.Plot_Bitmap);
    const ui::WindowSize w = ui::window_size(detail::Draw_Window());
    s.Plot_Bitmap = gfx::WBitmapCreate(w.width, w.height);
    Draw_Lattice_3D();
  } else {
    Draw_Title_Screen();
  }
}

void Handle_Push_Button(const ui::Message& m) {
  Omnira_State& s = State();
  const int dialog = m.window;
  const int button = m.value;
  // OK, Cancel and Exit are treated alike here: the dialog closes and no field is read.
  if (button == 1 || button == 2 || button == 1037) {
    if (ui::modeless_dialog(dialog) != nullptr) ui::close_modeless_dialog(dialog);
    // Removed apart from the dialog, as its bars and grids are widgets of their own. This runs
    // even if the dialog was already closed.
    ui::remove_widgets_of(dialog);
    // Leaving the cell settings also ends the cell plot: the menu mark and the flag go off
    // together, and the cells in use are all set to move again. The clamp keeps the index within
    // the three cells.
    if (dialog == kDialogCellGrid) {
      Set_Menu_Checked(kPlotCell, false);
      s.Show_Cells = false;
      for (int c = 0; c < std::clamp(Visualiser_Job().Num_Cells, 0, 3); ++c) s.Move_Cell[static_cast<std::size_t>(c)] = true;
    }
    return;
  }
  if (button == 1066 && dialog == kDialogEdPlanes) {
    bool ok = false;
    Determine_Cell_From_Spots(ok);
    // Stops before the grid is touched, so a failed search leaves the earlier basis and zone texts
    // standing.
    if (!ok) {
      messages::Error_Stop_Message(" Problem! The unit cell has not been determined! ");
      return;
    }
    const ED_Plane_Set& set = ED_Planes();
    const Spot_List& spots = Spots();
    auto i4 = [](int v) { return textio::fmt_i(v, 4); };
    // The clamp keeps i inside the plane array whatever the count says.
    for (int i = 0; i < std::clamp(set.Num_Planes, 0, kMaxPlanes); ++i) {
      const ED_Plane_Type& p = set.Plane[static_cast<std::size_t>(i)];
      // A plane is shown when it is active (its spots are the visible ones).
      if (!p.Active) continue;
      (void)spots;
      // Each index takes a field of four characters, so the columns line up: 1, 0, -1 is written
      // as "   1   0  -1".
      const std::string basis = "(" + i4(p.H1[0]) + i4(p.H1[1]) + i4(p.H1[2]) + ")  (" + i4(p.H2[0]) + i4(p.H2[1]) +
                                i4(p.H2[2]) + ")";
      const auto& z = set.Zone_Axis[static_cast<std::size_t>(i)];
      const std::string zone = "[" + i4(z[0]) + i4(z[1]) + i4(z[2]) + "]";
      // Grid rows count from 1. A skipped plane still keeps its row, so the third plane writes to
      // row 3 even if the second is not active.
      ui::WGridPutCellString(detail::kEdGrid, 5, i + 1, basis.substr(0, 132));
      ui::WGridPutCellString(detail::kEdGrid, 6, i + 1, zone.substr(0, 132));
    }
  }
}

// Returns false when the message loop should end and true otherwise. Two things end it: a menu
// command that sets Quit_Requested to 1, and a close request for the main or the drawing window.
bool Dispatch_Message(const ui::Message& m) {
  Omnira_State& s = State();
  switch (m.type) {
    case ui::MessageType::MenuSelect:
      Menu_Command(m.value);
      return s.Quit_Requested != 1;
    case ui::MessageType::MouseButtonDown:
      Handle_Button_Down(m);
      return true;
    case ui::MessageType::MouseButtonUp:
      Handle_Button_Up(m);
      return true;
    case ui::MessageType::MouseMove: {
      // The kit gives the buttons and keys with a move (Ctrl 1, Shift 2,
      // left 4, middle 8, right 16); a layer that gives none has the
      // button of the drag alone.
      int keys = m.value;
      // With no keys reported during a drag, button 3 becomes 16, button 2 becomes 8 and the rest
      // 4, the codes Mouse_Move expects. Without a drag the 0 goes through, so a plain move is not
      // taken for a pressed button.
      if (keys == 0 && s.Dragging) keys = detail::Drag_Button() == 3 ? 16 : detail::Drag_Button() == 2 ? 8 : 4;
      Mouse_Move(m, keys);
      return true;
    }
    case ui::MessageType::Expose:
      Handle_Expose();
      return true;
    case ui::MessageType::Resize:
      Handle_Resize();
      return true;
    case ui::MessageType::CloseRequest:
      // Tested before the general cases so that closing this window does not end the program or
      // close the information window. The number goes back to -1 so that a later request is not
      // matched against a closed window.
      if (m.window == s.Neighbourhood_Window && s.Neighbourhood_Window > 0) {
        ui::backend().close_child_window(s.Neighbourhood_Window);
        s.Neighbourhood_Window = -1;
        return true;
      }
      // While the information window is open, a close request for another window than the main one
      // is taken as meant for it.
      if (messages::Info_Window_Open && m.window != ui::kMainWindow) {
        messages::Close_Info_Window();
        return true;
      }
      // Requests for other windows give true and are otherwise ignored.
      return m.window != ui::kMainWindow && m.window != detail::Draw_Window();
    default:
      break;
  }
  // Button presses and field changes of dialogs end up here, after the switch has let them
  // through. Types that match nothing are dropped and the loop goes on.
  if (m.type == ui::kMessagePushButton) {
    Handle_Push_Button(m);
  } else if (m.type == ui::kMessageFieldChanged) {
    Dialog_Field_Changed(m);
  }
  return true;
}

// A dialog shown without its own wait loop has to be in this list, or it would stay open when the
// message loop ends. Widgets are removed even for dialogs that are not open.
void Close_Modeless_Dialogs() {
  for (int d : {kDialogCircles, kDialogCellGrid, kDialogEdPlanes, kDialogDynamicCell, kDialogXyz}) {
    if (ui::modeless_dialog(d) != nullptr) ui::close_modeless_dialog(d);
    ui::remove_widgets_of(d);
  }
}

// A message is fully handled before its answer is tested, so the command that quits still does its
// work. The tracking and the open dialogs are then cleared before control returns to Omnira_Main,
// which still needs the window.
void Run_Message_Loop() {
  Start_Loop();
  while (true) {
    const ui::Message m = ui::wait_message();
    if (!Dispatch_Message(m)) break;
  }
  ui::set_mouse_tracking(detail::Draw_Window(), false);
  Close_Modeless_Dialogs();
}

// The steps depend on their order. Read_Settings supplies the path separator for
// Take_Command_Line, whose directory then replaces the stored one. Write_Settings comes before
// WindowClose because it may have to show a message box. The result is 0 even if the settings
// could not be written.
int Omnira_Main(const std::vector<std::string>& arguments) {
  Read_Settings();
  Take_Command_Line(arguments);
  Open_Main_Window();
  Run_Message_Loop();
  Write_Settings();
  ui::WindowClose();
  return 0;
}

}  // namespace tavelox::visualiser::omnira
