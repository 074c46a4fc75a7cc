// The generic-graphics window: its loop, commands, printing and export.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "foundations/core_version.h"
#include "foundations/messages.h"
#include "platform/gfx/gfx_canvas.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/gfx/gfx_raster.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "plot/views/generic/generic_state.h"
#include "plot/views/generic/generic_window.h"
#include "plot/views/views_temp_files.h"

namespace plot::views::generic {

namespace gfx = platform::gfx;
namespace ui = platform::ui;

namespace {

// Runs the generic-graphics window as a nested message loop: menu commands, resizes and exposes
// lead to reading a file, redrawing, exporting or printing. The curves stay in the shared state
// from Generic_State(), while the window's picture, its last known size and a pending close of the
// main window are kept here. Drawing goes into an off-screen picture that is then put on the
// window, and export and print repeat the drawing between the start and the end of a hard copy.
// The selection dialog for sequential files has its own loop, so a main-window close seen there is
// recorded and acted on by the outer loop.
Generic_Window_Hooks g_hooks;
// A close request of the main window seen by one of the window's loops.
bool g_main_close = false;
// Handle of the off-screen picture, 0 when there is none. Redraw replaces it, export and print
// draw into it or make one of 1000 x 600, and the main function destroys it on leaving.
int g_picture = 0;
// The size the last resize message gave (0: ask the window).
ui::WindowSize g_size{};

void error_box(std::string_view text) { tavelox::messages::Error_Stop_Message(text); }

// Chooses the reader by the file's extension and shows its failure message in an error box, so
// callers need only the status: 0 read, 1 failed. first_load matters just for .seq; a .gdf file
// goes through the same reader call on Open and on Reload.
int read_by_extension(const std::string& name, bool first_load) {
  const std::string ext = Generic_File_Extension(name);
  std::string message;
  int status = 1;
  if (ext == ".gdf") {
    status = Read_Generic_Data_File(name, message);
  } else if (ext == ".seq") {
    status = Read_Sequential_File(name, first_load, message);
  } else {
    error_box("Incompatible format for Graphics representation!");
    return 1;
  }
  if (status != 0 && !message.empty()) error_box(message);
  if (status == 0) Generic_State().Data_File_Name = name;
  return status;
}

// Drops the text lines and the sequential tables but not the curves. Close follows it with a full
// reset; after Exit the curves stay in the state until the window is next opened, which resets it.
void free_file_tables() {
  Generic_Graphics_State& g = Generic_State();
  g.File_Lines.clear();
  g.Seq_Blocks.clear();
  g.Seq_Names.clear();
  g.Seq_Selection.clear();
}

}  // namespace

std::string Generic_Window_Title() {
  return "Generic Graphics on Vellumar " + std::string(tavelox::kSuiteVersion);
}

namespace {
// Headings that open a submenu, such as File and Options, are made with command 0, which no case
// in Generic_Graphics_Command handles.
ui::MenuItem entry(int command, std::string text, std::string status) {
  ui::MenuItem m;
  m.command = command;
  m.text = std::move(text);
  m.status = std::move(status);
  return m;
}
}  // namespace

// The built-in menu, used when no menu resource with this number is found. The status texts of
// Open, Close, Reload, Print and Exit repeat the tips in kButtons, so a change of wording belongs
// in both places.
ui::MenuResource Generic_Menu() {
  ui::MenuResource m;
  m.id = kGenericMenu;
  ui::MenuItem file = entry(0, "File", "");
  file.items.push_back(entry(kCmdOpen, "Open ...", "Open a generic graphics file"));
  file.items.push_back(entry(kCmdReload, "Reload", "Reload Information for plots"));
  file.items.push_back(entry(kCmdClose, "Close", "Close a generic graphics file"));
  file.items.push_back(entry(kCmdPrint, "Print", "Print the plot"));
  ui::MenuItem exp = entry(0, "Export Graphics as...", "");
  exp.items.push_back(entry(kCmdExportPs, "PostScript File (.ps)", "Save plot as postscript format"));
  exp.items.push_back(entry(kCmdExportSvg, "SVG File (.svg)", "Save plot as SVG format"));
  exp.items.push_back(entry(kCmdExportPng, "PNG Picture (.png)", "Save plot as PNG picture"));
  // Appending copies the submenu, so its entries must be complete by now; one added to exp
  // afterwards would not show.
  file.items.push_back(exp);
  file.items.push_back(ui::MenuItem{});
  file.items.push_back(entry(kCmdExit, "Exit", "Exit from generic graphics mode"));
  ui::MenuItem options = entry(0, "Options", "");
  options.items.push_back(entry(kCmdPreferences, "Preferences", ""));
  m.items = {file, options};
  return m;
}

// Stores a copy of the hooks. Any of them may be null: enter, leave and preferences are each
// tested before the call.
void Set_Generic_Window_Hooks(const Generic_Window_Hooks& hooks) noexcept { g_hooks = hooks; }

// Replaces the extension of the chosen name, or adds one: "out/run.v2" with "ps" has its slash at
// 3 and its dot at 7, so it is cut to "out/run" and becomes "out/run.ps". Trailing blanks go
// first, as they would otherwise end up in the file name.
std::string Generic_Export_Name(std::string_view chosen, std::string_view ext) {
  std::string name(chosen);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = name.rfind('.');
  // The dot must lie after the first character of the name's own part. "dir.a/plot" keeps its
  // folder and gives "dir.a/plot.ps", and ".hidden" is not cut to nothing but gives ".hidden.ps".
  if (dot != std::string::npos && dot >= base && dot > base) name.resize(dot);
  return name + "." + std::string(ext);
}

// Draws the whole picture anew at the window's size and copies it to the window. Without an open
// window it does nothing, and with no curves it shows the title screen.
void Generic_Redraw() {
  Generic_Graphics_State& g = Generic_State();
  if (g.window <= 0) return;
  // The size from the last resize message comes first, then the window's own answer, and 1000 x
  // 600 if that is not positive either, so the picture never gets an empty size.
  ui::WindowSize size = g_size.width > 0 && g_size.height > 0 ? g_size : ui::window_size(g.window);
  if (size.width <= 0 || size.height <= 0) size = {1000, 600};
  // The picture is made again on each redraw, since its size may have changed; the old one must be
  // destroyed first or every resize and expose would leave one behind.
  if (g_picture != 0) gfx::WBitmapDestroy(g_picture);
  g_picture = gfx::WBitmapCreate(size.width, size.height);
  // The drawing functions draw into the current target, so the new picture has to be selected
  // before any of them is called.
  gfx::IGrSelect(gfx::kTargetPicture, g_picture);
  if (g.N_Plots < 1) Draw_Generic_Title_Screen();
  else if (!Draw_Generic_Graph()) return;  // an unknown kind leaves the window as it was
  gfx::WBitmapPut(g_picture, g.window, 0, 0);
}

// Asks for a file and reads it as a first load. A cancelled selection and a failed reading both
// return 1, and callers then skip the redraw.
int Open_Generic_File() {
  ui::FileSelector fs;
  fs.mode = ui::SelectorMode::Open;
  fs.title = "Generic Data Files";
  fs.filter = "Generic Data Files|*.gdf;*.seq|";
  std::error_code ec;
  // Proposes ".gdf" in the working folder, for example "/data/.gdf". With the error code passed, a
  // folder that cannot be found gives an empty path instead of an exception, and the proposal is
  // then plain ".gdf".
  fs.initial_name = (std::filesystem::current_path(ec) / ".gdf").string();
  const std::optional<std::string> chosen = ui::WSelectFile(fs);
  if (!chosen || chosen->empty()) return 1;
  Generic_State().Data_File_Name = *chosen;
  return read_by_extension(*chosen, true);
}

// Writes the current graph to a file the user names; kind is "ps", "svg" or "png" and also becomes
// the file's extension. False with an empty message means the user cancelled or gave a blank name,
// so the caller must show a box only when there is text.
bool Export_Generic_Graphics(std::string_view kind, std::string& message) {
  message.clear();
  int device = 0;
  if (kind == "ps") device = gfx::kHardCopyPostScript;
  else if (kind == "svg") device = gfx::kHardCopySvg;
  else if (kind == "png") device = gfx::kHardCopyBitmap;
  else {
    message = "Export as " + std::string(kind) + " is not offered";
    return false;
  }
  ui::FileSelector fs;
  fs.mode = ui::SelectorMode::Save;
  fs.title = "Export Graphics Files";
  fs.filter = "Graphic Plot File|*.ps;*.svg;*.png|";
  const std::optional<std::string> chosen = ui::WSelectFile(fs);
  if (!chosen || chosen->find_first_not_of(' ') == std::string::npos) return false;
  // The hard copy writes the file under a temporary name beside it and renames it.
  const std::string name = Generic_Export_Name(*chosen, kind);
  Generic_Graphics_State& g = Generic_State();
  // A picture is needed as drawing target even if none has been drawn yet.
  if (g_picture == 0 || gfx::picture_raster(g_picture) == nullptr) {
    g_picture = gfx::WBitmapCreate(1000, 600);
  }
  gfx::IGrSelect(gfx::kTargetPicture, g_picture);
  // The order is fixed: output kind, file name, start of the hard copy, drawing, end. The graph is
  // drawn again because the hard copy takes what is drawn between the start and the end, not what
  // the picture already holds.
  if (!gfx::IGrHardCopySelect(device)) {
    message = "The output kind " + std::string(kind) + " cannot be written";
    return false;
  }
  gfx::IGrHardCopyFileName(name);
  if (!gfx::IGrHardCopy("")) {
    message = gfx::last_hard_copy().message;
    return false;
  }
  if (g.N_Plots < 1) Draw_Generic_Title_Screen();
  else Draw_Generic_Graph();
  // "S" ends the hard copy, and a failure to write the file is reported here; the name is put in
  // the message when the library gives no reason.
  if (!gfx::IGrHardCopy("S")) {
    message = gfx::last_hard_copy().message.empty() ? "Unable to write " + name : gfx::last_hard_copy().message;
    return false;
  }
  return true;
}

// Carries out one menu or tool-bar command. status returns -1 for Exit, which ends the window's
// loop, 1 when Open or Reload read nothing, and 0 otherwise; failures of export and print are
// shown here and leave it 0.
void Generic_Graphics_Command(int command, int& status) {
  status = 0;
  Generic_Graphics_State& g = Generic_State();
  std::string message;
  switch (command) {
    case kCmdExportPs:
    case kCmdExportSvg:
    case kCmdExportPng:
      if (!Export_Generic_Graphics(command == kCmdExportPs ? "ps" : command == kCmdExportSvg ? "svg" : "png", message) &&
          !message.empty())
        error_box(message);
      break;
    case kCmdReload:
      // With no file name to read again, Reload acts as Open.
      if (g.Data_File_Name.empty()) {
        status = Open_Generic_File();
      } else {
        status = read_by_extension(g.Data_File_Name, false);
      }
      if (status == 0) Generic_Redraw();
      break;
    case kCmdOpen:
      status = Open_Generic_File();
      if (status == 0) Generic_Redraw();
      break;
    case kCmdPrint:
      if (!Print_Generic_Graph(message) && !message.empty()) error_box(message);
      break;
    case kCmdClose:
      free_file_tables();
      // The reset leaves no curves, so the redraw after it shows the title screen.
      Reset_Generic_Graphics();
      Generic_Redraw();
      break;
    case kCmdExit:
      free_file_tables();
      status = -1;
      break;
    case kCmdPreferences:
      if (g_hooks.preferences != nullptr) g_hooks.preferences();
      // Makes the graphics window current again after the preferences, whichever window they left
      // selected.
      if (g.window > 0) ui::WindowSelect(g.window);
      break;
    default:
      break;
  }
}

namespace {

// Numbers of the widgets made when the dialog runs. They differ from the fixed controls 1641 to
// 1647, to which the dialog resource ties them by position.
constexpr int kSeqRadio = 1638, kSeqTitle = 1635, kSeqLegendX = 1636, kSeqLegendY = 1637;
constexpr int kSeqGridX = 1633, kSeqGridY = 1634;

}  // namespace

// Describes the fixed part of the selection dialog: headings, labels and the two buttons. The
// widgets that hold values are created by Seq_Selection_Dialog_Run.
ui::DialogResource Generic_Seq_Dialog_Resource() {
  ui::DialogResource d;
  d.id = kDialogSeqSelection;
  d.caption = "Generic Graphics Plots";
  auto control = [&](int n, ui::ControlKind kind, std::string caption) {
    ui::ControlResource c;
    c.number = n;
    c.kind = kind;
    c.caption = std::move(caption);
    d.controls.push_back(c);
  };
  control(1641, ui::ControlKind::Group, "Plot Type");
  control(1642, ui::ControlKind::Group, "X Axis Plot");
  control(1643, ui::ControlKind::Group, "Y Axis Plot");
  control(1644, ui::ControlKind::Label, "E=Error bar;  M= Marker;   L=Legend");
  control(1645, ui::ControlKind::Label, "Title:");
  control(1646, ui::ControlKind::Label, "X axis:");
  control(1647, ui::ControlKind::Label, "Y axis:");
  control(ui::kButtonOk, ui::ControlKind::PushButton, "OK");
  control(ui::kButtonCancel, ui::ControlKind::PushButton, "Cancel");
  // The radio group, the two grids and the three text fields made when the
  // dialog is shown stand under their headings and beside their labels.
  const std::pair<int, int> beside[] = {{1641, kSeqRadio}, {1642, kSeqGridX},   {1643, kSeqGridY},
                                        {1645, kSeqTitle}, {1646, kSeqLegendX}, {1647, kSeqLegendY}};
  for (ui::ControlResource& c : d.controls)
    for (const auto& [label, widget] : beside)
      if (c.number == label) c.beside = widget;
  return d;
}

namespace {

// Switches the error bar and marker boxes (columns 3 and 4) of the y grid on or off, as they are
// read for a polyline only; the legend box in column 5 stays usable. The grid call takes the
// disabled state, hence the negation.
void seq_marker_columns(int rows, bool enabled) {
  for (int r = 1; r <= rows; ++r)
    for (int c : {3, 4}) ui::WGridStateCell(kSeqGridY, c, r, !enabled);
}

}  // namespace

// Shows the names and flags of the state, lets the user change them and writes them back on OK
// only; after Cancel or a close the state is as before and the result is false. Seq_Selection must
// have an entry for every name in Seq_Names, as both are indexed together.
bool Seq_Selection_Dialog_Run(Generic_Graphics_State& g) {
  const int n = static_cast<int>(g.Seq_Names.size());
  // The grids have at least 4 rows: 2 names give 4 rows, of which rows 3 and 4 are blank. Loops
  // that read choices therefore run to n, while those that clear or disable boxes run to rows.
  const int rows = std::max(n, 4);
  if (!ui::show_modeless_dialog(kDialogSeqSelection)) return false;
  // The order of the entries sets the values 1, 2 and 3 that are turned into "polyl", "histo" and
  // "polar" on OK.
  ui::WListCreate(kDialogSeqSelection, kSeqRadio, ui::WidgetKind::Radio, {"PolyLine", "Histogram", "Polar"});
  ui::WListSelect(kSeqRadio, 1);
  for (int f : {kSeqTitle, kSeqLegendX, kSeqLegendY}) ui::WTextCreate(kDialogSeqSelection, f, 132);
  ui::WTextPut(kSeqTitle, g.Plot_Title);
  if (!g.Legend_X.empty()) ui::WTextPut(kSeqLegendX, g.Legend_X);
  if (!g.Legend_Y.empty()) ui::WTextPut(kSeqLegendY, g.Legend_Y);
  std::vector<ui::GridColumn> xc(2), yc(5);
  xc[0].kind = ui::CellKind::CheckBox;
  xc[0].caption = "X";
  xc[1].caption = "Name";
  yc[0].kind = ui::CellKind::CheckBox;
  yc[0].caption = "Y";
  yc[1].caption = "Name";
  // The names column as wide as the longest name the reader keeps.
  xc[1].length = yc[1].length = kSeqNameLength;
  const char* flags[] = {"E", "M", "L"};
  // The vector counts columns from 0 and the grid from 1: c = 2 is grid column 3 and takes
  // flags[0], "E".
  for (int c = 2; c < 5; ++c) {
    yc[static_cast<std::size_t>(c)].kind = ui::CellKind::CheckBox;
    yc[static_cast<std::size_t>(c)].caption = flags[c - 2];
  }
  ui::WGridCreate(kDialogSeqSelection, kSeqGridX, xc, rows, rows);
  ui::WGridCreate(kDialogSeqSelection, kSeqGridY, yc, rows, rows);
  for (int r = 1; r <= n; ++r) {
    const Seq_Flags& f = g.Seq_Selection[static_cast<std::size_t>(r - 1)];
    const std::string& name = g.Seq_Names[static_cast<std::size_t>(r - 1)];
    ui::WGridPutCellCheckBox(kSeqGridX, 1, r, f.x != 0);
    ui::WGridPutCellString(kSeqGridX, 2, r, name);
    ui::WGridPutCellCheckBox(kSeqGridY, 1, r, f.y != 0);
    ui::WGridPutCellString(kSeqGridY, 2, r, name);
    ui::WGridPutCellCheckBox(kSeqGridY, 3, r, f.errbar != 0);
    ui::WGridPutCellCheckBox(kSeqGridY, 4, r, f.marker != 0);
    ui::WGridPutCellCheckBox(kSeqGridY, 5, r, f.legend != 0);
  }
  seq_marker_columns(rows, g.Plot_Type == "polyl");
  bool ok = false;
  for (;;) {
    // This loop takes the messages while the dialog is up, so the window's own loop does not see
    // them.
    const ui::Message m = ui::wait_message();
    // A close request of any window ends the dialog like Cancel. One for the main window is also
    // remembered, because the message is used up here and the outer loop must still end.
    if (m.type == ui::MessageType::CloseRequest) {
      if (m.window == ui::kMainWindow) g_main_close = true;
      break;
    }
    if (m.type == ui::kMessagePushButton && m.window == kDialogSeqSelection) {
      if (m.value == ui::kButtonOk) {
        // No x quantity: OK waits for one.
        bool any_x = false;
        // Just the rows with a name count; a tick in a blank row does not let OK through.
        for (int r = 1; r <= n; ++r) any_x = any_x || ui::WGridGetCellCheckBox(kSeqGridX, 1, r).value_or(false);
        if (!any_x) {
          tavelox::messages::Write_Info_Message("Choose the quantity of the x axis");
          continue;
        }
        ok = true;
        break;
      }
      if (m.value == ui::kButtonCancel) break;
      continue;
    }
    if (m.type != ui::kMessageFieldChanged) continue;
    if (m.current == kSeqRadio) {
      seq_marker_columns(rows, ui::WGetValue(kSeqRadio).value_or(1) == 1);
    } else if (m.current == kSeqGridX) {
      // The cell number holds the column times 65536 plus the row: 65539 is column 1, row 3.
      const int row = m.cell % 65536;
      const bool on = ui::WGridGetCellCheckBox(kSeqGridX, 1, row).value_or(false);
      // The x boxes act like radio buttons: the new value is read first, all boxes are cleared and
      // the value is put back in its row. Unticking the chosen box thus leaves no x quantity,
      // which OK then refuses.
      for (int r = 1; r <= rows; ++r) ui::WGridPutCellCheckBox(kSeqGridX, 1, r, false);
      ui::WGridPutCellCheckBox(kSeqGridX, 1, row, on);
    } else if (m.current == kSeqGridY && m.cell / 65536 == 1) {
      // The ticks are counted afresh from the grid, the new one included. With 40 ticked, one more
      // makes 41 and is taken back at once, leaving 40.
      int ticked = 0;
      for (int r = 1; r <= n; ++r) ticked += ui::WGridGetCellCheckBox(kSeqGridY, 1, r).value_or(false) ? 1 : 0;
      if (ticked > kMaxCurves) {
        tavelox::messages::Write_Info_Message("Maximum number of curves attained!");
        ui::WGridPutCellCheckBox(kSeqGridY, 1, m.cell % 65536, false);
      }
    }
  }
  // The values are read from the widgets, so this must come before they are removed below.
  if (ok) {
    const int kind = ui::WGetValue(kSeqRadio).value_or(1);
    g.Plot_Type = kind == 2 ? "histo" : kind == 3 ? "polar" : "polyl";
    g.Plot_Title = ui::WTextGet(kSeqTitle).value_or("").substr(0, kLineLength);
    g.Legend_X = ui::WTextGet(kSeqLegendX).value_or("").substr(0, kLineLength);
    g.Legend_Y = ui::WTextGet(kSeqLegendY).value_or("").substr(0, kLineLength);
    std::string message;
    for (int r = 1; r <= n; ++r) {
      Seq_Flags& f = g.Seq_Selection[static_cast<std::size_t>(r - 1)];
      f.x = ui::WGridGetCellCheckBox(kSeqGridX, 1, r).value_or(false) ? 1 : 0;
      f.legend = ui::WGridGetCellCheckBox(kSeqGridY, 5, r).value_or(false) ? 1 : 0;
      // For a histogram or polar graph the error bar and marker boxes are not read, and the flags
      // in the state keep their earlier values.
      if (kind == 1) {
        f.errbar = ui::WGridGetCellCheckBox(kSeqGridY, 3, r).value_or(false) ? 1 : 0;
        f.marker = ui::WGridGetCellCheckBox(kSeqGridY, 4, r).value_or(false) ? 1 : 0;
      }
      // Every y flag is cleared before any is set, because Seq_Set_Y refuses a 41st. With 1 to 40
      // chosen earlier and 2 to 41 now, quantity 41 would be refused if 1 were still set.
      f.y = 0;
    }
    for (int r = 1; r <= n; ++r)
      if (ui::WGridGetCellCheckBox(kSeqGridY, 1, r).value_or(false)) Seq_Set_Y(g, r - 1, true, message);
  }
  ui::remove_widgets_of(kDialogSeqSelection);
  ui::close_modeless_dialog(kDialogSeqSelection);
  return ok;
}

namespace {

// The tool bar's buttons in order. An entry with command 0 is a gap without a job, passed over
// when the bar is made.
constexpr Generic_Tool_Button kButtons[] = {{kCmdOpen, "Open a generic graphics file"},
                                            {kCmdClose, "Close a generic graphics file"},
                                            {kCmdReload, "Reload Information for plots"},
                                            {0, ""},
                                            {kCmdPrint, "Print the plot"},
                                            {0, ""},
                                            {kCmdExit, "Exit from generic graphics mode"}};

// A button's 16 x 16 picture: a light tile with the two letters of its job.
std::string button_picture(int command, std::string& message) {
  // The pictures are files because the tool bar takes a path for each button. An empty result
  // means failure, with the reason in message.
  const std::string folder = views::Program_Temp_Folder("vellumar-tools");
  if (!views::Make_Program_Temp_Folder(folder)) {
    message = "Unable to make the folder " + folder;
    return {};
  }
  // The command number in the name gives each button a file of its own, which is written again
  // whenever the bar is shown.
  const std::string path = folder + "/generic16_" + std::to_string(command) + ".png";
  const char* label = command == kCmdOpen ? "Op" : command == kCmdClose ? "Cl" : command == kCmdReload ? "Re"
                      : command == kCmdPrint ? "Pr" : "Ex";
  gfx::Raster r(16, 16, gfx::rgb(225, 235, 250));
  gfx::Canvas c(r);
  // The units run from 0 to 15 over 16 pixels, so coordinates are pixel numbers and the frame
  // falls on the outermost ones.
  c.set_units({0.0, 0.0, 15.0, 15.0});
  c.set_colour(gfx::rgb(90, 90, 90));
  c.rectangle(0.0, 0.0, 15.0, 15.0);
  c.set_colour(gfx::kBlack);
  c.set_char_size(0.36f, 0.5f);
  c.text(7.5, 4.0, label, gfx::Align::Centre);
  // Written under a temporary name and renamed, so a reader never sees half a file.
  if (!gfx::write_png(r, path)) {
    message = "Unable to write the tool-bar picture " + path;
    return {};
  }
  return path;
}

}  // namespace

std::span<const Generic_Tool_Button> Generic_Toolbar_Buttons() noexcept { return kButtons; }

// Makes all the pictures first and the bar last, so a picture that fails leaves no half-filled
// bar. The window goes on without a tool bar after showing the message.
bool Generic_Toolbar_Show(std::string& message) {
  message.clear();
  std::vector<ui::ToolButton> buttons;
  for (const Generic_Tool_Button& b : kButtons) {
    if (b.command == 0) continue;
    const std::string picture = button_picture(b.command, message);
    if (picture.empty()) return false;
    buttons.push_back({b.command, picture, b.tip});
  }
  if (!ui::WToolBarCreate(kGenericToolbar, 16, std::move(buttons))) {
    message = ui::Ui_Error_Text();
    return false;
  }
  return true;
}

// Returns a reference to the one stored command, so what the user enters in the print dialog is
// proposed again until the program ends.
std::string& Generic_Print_Command() {
  static std::string command = "lpr";
  return command;
}

ui::DialogResource Generic_Print_Dialog_Resource() {
  ui::DialogResource d;
  d.id = kDialogPrintOptions;
  d.caption = "Print Options";
  auto control = [](int n, ui::ControlKind kind, std::string caption) {
    ui::ControlResource c;
    c.number = n;
    c.kind = kind;
    c.caption = std::move(caption);
    return c;
  };
  d.controls = {control(3, ui::ControlKind::Label, "The plot is printed through the print command"),
                control(5, ui::ControlKind::Label, "Print command (the PostScript file is given as its last argument):"),
                control(kPrintCommandField, ui::ControlKind::Text, "Print command"),
                control(ui::kButtonOk, ui::ControlKind::PushButton, "OK"),
                control(ui::kButtonCancel, ui::ControlKind::PushButton, "Cancel")};
  return d;
}

// Asks for the print command, draws the graph as PostScript into a temporary file and has it sent
// to that command. As with export, false with an empty message means the user cancelled.
bool Print_Generic_Graph(std::string& message) {
  message.clear();
  if (!ui::WDialogLoad(kDialogPrintOptions)) {
    message = ui::Ui_Error_Text();
    return false;
  }
  ui::WDialogPutString(kPrintCommandField, Generic_Print_Command());
  const int button = ui::WDialogShow();
  // The field has to be read while the dialog is still loaded, even though the button is tested
  // afterwards.
  const std::string command = ui::WDialogGetString(kPrintCommandField).value_or("");
  ui::WDialogUnload();
  if (button != ui::kButtonOk) return false;
  if (command.find_first_not_of(' ') == std::string::npos) {
    message = "No print command given: the plot is not printed";
    return false;
  }
  // Kept from here on, even if the printing below fails, so the user need not type it again.
  Generic_Print_Command() = command;
  gfx::set_print_spooler(command);
  // The page has the size of the window's picture.
  if (g_picture == 0 || gfx::picture_raster(g_picture) == nullptr) g_picture = gfx::WBitmapCreate(1000, 600);
  gfx::IGrSelect(gfx::kTargetPicture, g_picture);
  // The spooler's file stands in the temporary folder (not the working
  // folder) and goes once printed; a failed print keeps it, as its message says.
  const std::string spool_file = Generic_Print_File();
  if (spool_file.empty()) {
    message = "Cannot make a folder for the PostScript file in " + platform::os::temporary_folder();
    return false;
  }
  if (!gfx::IGrHardCopySelect(gfx::kHardCopyPrinter)) {
    message = gfx::last_hard_copy().message.empty() ? "The plot could not be printed" : gfx::last_hard_copy().message;
    return false;
  }
  gfx::IGrHardCopyFileName(spool_file);
  if (!gfx::IGrHardCopy("")) {
    message = gfx::last_hard_copy().message.empty() ? "The plot could not be printed" : gfx::last_hard_copy().message;
    return false;
  }
  if (Generic_State().N_Plots < 1) {
    Draw_Generic_Title_Screen();
  } else {
    Draw_Generic_Graph();
  }
  if (!gfx::IGrHardCopy("S")) {
    message = gfx::last_hard_copy().message;
    return false;
  }
  std::error_code ec;
  // The graph is already printed, so a file that cannot be deleted is no failure: the error code
  // is ignored.
  std::filesystem::remove(spool_file, ec);
  return true;
}

// Gives the same path each time, so files kept after failed prints do not pile up. Empty when the
// folder cannot be made.
std::string Generic_Print_File() {
  const std::string folder = views::Program_Temp_Folder("vellumar-print");
  if (!views::Make_Program_Temp_Folder(folder)) return {};
  return folder + "/generic-print.ps";
}

// Opens the window, runs its loop and cleans up; returns true if the main window was asked to
// close meanwhile. open_now has three cases: no value draws the title screen, true asks for a file
// at once, and false draws nothing until a message calls for it.
bool Generic_Graphics_Main(std::optional<bool> open_now) {
  Reset_Generic_Graphics();
  g_main_close = false;
  // Installed before any file can be opened, since reading a .seq file without a dialog would take
  // the selection as it stands.
  Set_Seq_Selection_Dialog(&Seq_Selection_Dialog_Run);
  Generic_Graphics_State& g = Generic_State();
  auto& b = ui::backend();
  g.window = b.open_child_window(Generic_Window_Title(), 1000);
  g_size = {1000, 600};
  if (ui::find_menu(kGenericMenu, "Generic_Graphics_Main") != nullptr) {
    ui::load_menu(kGenericMenu);
  } else {
    b.set_menu(Generic_Menu());
  }
  // The window's tool bar takes the frame's place of the main window's.
  if (g_hooks.enter != nullptr) g_hooks.enter();
  std::string bar_message;
  if (!Generic_Toolbar_Show(bar_message)) error_box(bar_message);
  if (!open_now) {
    Generic_Redraw();
  } else if (*open_now) {
    if (Open_Generic_File() == 0) Generic_Redraw();
  }
  // The file opened above may have shown the selection dialog, and a main-window close seen there
  // must keep the loop from starting.
  bool running = !g_main_close;
  while (running) {
    const ui::Message m = ui::wait_message();
    switch (m.type) {
      case ui::MessageType::MenuSelect: {
        int status = 0;
        Generic_Graphics_Command(m.value, status);
        // Besides Exit, the command may have run the selection dialog, which records a main-window
        // close instead of passing it on.
        if (status == -1 || g_main_close) running = false;
        break;
      }
      case ui::MessageType::Resize:
        if (m.window == g.window) {
          // The size is stored before the redraw, which takes it from g_size.
          g_size = {m.width, m.height};
          Generic_Redraw();
        }
        break;
      case ui::MessageType::Expose:
        if (m.window == g.window) Generic_Redraw();
        break;
      case ui::MessageType::CloseRequest:
        if (m.window == ui::kMainWindow) g_main_close = true;
        if (m.window == g.window || m.window == ui::kMainWindow) running = false;
        break;
      default:
        break;
    }
  }
  // The bar may be missing because making it failed, so it is looked up before removal.
  if (ui::find_widget(kGenericToolbar) != nullptr) ui::remove_widget(kGenericToolbar);
  b.close_child_window(g.window);
  if (g_picture != 0) gfx::WBitmapDestroy(g_picture);
  g_picture = 0;
  g_size = {};
  // With the window number at 0 a later Generic_Redraw returns at once instead of drawing to a
  // closed window.
  g.window = 0;
  ui::WindowSelect(ui::kMainWindow);
  if (g_hooks.leave != nullptr) g_hooks.leave();
  // Copied before the flag is cleared, so the caller learns of the close and the next opening
  // starts without it.
  const bool main_close = g_main_close;
  g_main_close = false;
  return main_close;
}

}  // namespace plot::views::generic
