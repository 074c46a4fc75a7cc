// gdensmap's main window: menu 30001, tool bar 30101, the three-part status
// bar, the command dispatch with the menu states of each step, the run of
// fourier with the map it writes, the map display's own loop and the exit
// questions.

#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <map>

#include "densmap/densmap.h"
#include "densmap/program/gdensmap_program.h"
#include "densmap/program/program_internal.h"
#include "densmap/window/densmap_window.h"
#include "densmap/window/densmap_window_draw.h"
#include "densmap/window/densmap_window_dialogs.h"
#include "platform/gfx/gfx_raster.h"
#include "platform/os/os_files.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "spacegroups/spgtables.h"

namespace densmap::program {

namespace {

namespace w = densmap::window;
namespace ui = platform::ui;
using densmap::detail::trim;

struct Main_State {
  std::map<int, bool> enabled;  // the main menu's states as last set
  std::size_t messages_shown = 0;
  std::string icon_folder;
  int picture_window = 0;  // the display's picture window, once made
  std::function<Calendar_Date()> today;  // empty: the system's local date
};
Main_State& state() {
  static Main_State s;
  return s;
}

// The drop-down menu each command stands in.
int menu_of(int command) {
  switch (command) {
    case kCommandNew: case kCommandOpen: case kCommandSave: case kCommandPrint: case kCommandExit: return kMenuFile;
    case kCommandTitle: case kCommandFiles: case kCommandCell: case kCommandSpaceGroup: case kCommandAtoms:
    case kCommandList: case kCommandFourier: case kCommandReflections: case kCommandPeaks: return kMenuEdit;
    case kCommandRun: case kCommandOutput: return kMenuCalculations;
    case kCommandHelp: case kCommandAbout: return kMenuHelp;
    default: return 0;
  }
}

ui::MenuItem item(int command, std::string text, std::string status = {}) {
  ui::MenuItem i;
  i.command = command;
  i.text = std::move(text);
  i.status = std::move(status);
  return i;
}

const std::map<int, std::string>& tips() {
  static const std::map<int, std::string> t{
      {kCommandRun, "Fourier Calculations"},        {kCommandOutput, "View the Fourier Calculations Output"},
      {kCommandPlot, "Plot the Fourier Maps"},      {kCommandQuit, "Exit of the Graphic Part"},
      {kCommandNew, "Interactive Input Data"},      {kCommandOpen, "Open an Input Data File"},
      {kCommandSave, "Save the Current Data in a File"}, {kCommandHelp, "Help File"}};
  return t;
}

// The display's commands and their texts.
const std::vector<std::pair<int, std::string>>& display_commands() {
  // The two display tool bars of the resources in one (the frame holds one).
  static const std::vector<std::pair<int, std::string>> c{
      {40072, "Contour 2D"}, {40074, "Fill Contour 2D"}, {40075, "Contour 3D"}, {40076, "Isosurface"},
      {40034, "X, Y, Z Perspective"}, {40036, "Actual Layer +1"}, {40037, "Actual Layer -1"},
      {40048, "Adding layers to one"}, {40004, "Simulation Show"}, {40030, "Active the Pointer"},
      {40032, "Active the Atoms Representation"}, {40041, "Create a Windows Metafile of the actual vision"},
      {40042, "Create a Postscript File of the actual vision"}, {40043, "Create an ASCII File of the actual vision"},
      {40044, "Initialize all graphics parameters"}, {40033, "Exit on Graphics part"},
      {40035, "Limits of the Fourier Map"}, {40038, "Defining a Plane"}, {40047, "Defining Levels on Maps"},
      {40049, "On/OFF Legends"}, {40002, "Background colours"}, {40003, "Foreground Colours"}};
  return c;
}

// A 16 x 16 button picture: a grey square with a darker frame and a mark
// whose shade tells the command apart.
std::string tool_picture(int command) {
  Main_State& s = state();
  if (s.icon_folder.empty()) s.icon_folder = platform::os::make_run_temporary_folder("gdensmap_tools");
  // No folder (the temporary folder closed to writing): the button goes
  // without a picture.
  if (s.icon_folder.empty()) return {};
  const std::string path = s.icon_folder + "/tool_" + std::to_string(command) + ".png";
  if (platform::os::file_exists(path)) return path;
  platform::gfx::Raster r(16, 16, platform::gfx::rgb(220, 220, 220));
  const int shade = 40 + (command * 37) % 160;
  for (int i = 0; i < 16; ++i) {
    r.set(i, 0, platform::gfx::rgb(90, 90, 90));
    r.set(i, 15, platform::gfx::rgb(90, 90, 90));
    r.set(0, i, platform::gfx::rgb(90, 90, 90));
    r.set(15, i, platform::gfx::rgb(90, 90, 90));
  }
  for (int y = 4; y < 12; ++y)
    for (int x = 4; x < 12; ++x) r.set(x, y, platform::gfx::rgb(shade, 255 - shade, (shade * 3) % 255));
  return platform::gfx::write_png(r, path) ? path : std::string();
}

// Tool bar 30101: New, Open, Save | Fourier Program, Output Fourier | Plot |
// Help | Quit (the kit's bar keeps no separators).
void main_tool_bar() {
  std::vector<ui::ToolButton> buttons;
  for (int c : {kCommandNew, kCommandOpen, kCommandSave, kCommandRun, kCommandOutput, kCommandPlot, kCommandHelp,
                kCommandQuit})
    if (std::string picture = tool_picture(c); !picture.empty())
      buttons.push_back({c, std::move(picture), tips().at(c)});
  ui::WToolBarCreate(kToolBar, 16, buttons);
}

// The display's tool bar in place of the main one, with the commands the
// display carries out (the frame holds one tool bar).
void display_tool_bar() {
  std::vector<ui::ToolButton> buttons;
  for (const auto& [c, tip] : display_commands())
    if (std::string picture = tool_picture(c); !picture.empty()) buttons.push_back({c, std::move(picture), tip});
  ui::remove_widget(kToolBar);
  ui::WToolBarCreate(kDisplayToolBar, 16, buttons);
}

void exit_sequence() {
  w::Program_State_Type& p = w::Program_State();
  if (p.Input_Modified &&
      ui::WMessageBox(ui::kButtonsYesNo, ui::kIconQuestion, 1, "Do you want to save the last modifications?", "") ==
          ui::kAnswerYes)
    Write_Input_File();
  if (p.Settings_Changed &&
      ui::WMessageBox(ui::kButtonsYesNo, ui::kIconQuestion, 1, "Do you want to save the present settings?", "") ==
          ui::kAnswerYes)
    w::Write_Settings("GDENSMAP");
  Show_Pending_Messages();
}

void edit_page(int command) {
  w::Program_State_Type& p = w::Program_State();
  static const std::map<int, int> kPageOf{{kCommandTitle, -1},       {kCommandCell, kPageCell},
                                          {kCommandSpaceGroup, kPageSpaceGroup}, {kCommandFourier, kPageFourier},
                                          {kCommandReflections, kPageReflections}, {kCommandPeaks, kPagePeaks},
                                          {kCommandList, kPageList},  {kCommandAtoms, kPageAtoms},
                                          {kCommandFiles, kPageFiles}};
  p.Input_Cancelled = false;
  Input_Data_Dialog(kPageOf.at(command));
  if (p.Input_Cancelled || !p.Input_Modified) return;
  if (command != kCommandTitle) detail::set_command(kCommandPlot, false);
  for (int c : {kCommandRun, kCommandSave, kCommandPrint}) detail::set_command(c, true);
}

// fourier run on Input_File with the running message up, then the map of
// the run read as a binary map. False when there is no map to show: the run
// or the map failed (Load_Error), or the job asks for none, which is said.
bool run_and_read_map() {
  w::Program_State_Type& p = w::Program_State();
  w::Density_Map_Data_Type& m = w::Density_Map_Data();
  const std::string map = Binary_Map_Of_Job(trim(m.Input_File));
  {
    ui::BusyCursor busy;
    detail::set_status(1, "Fourier Program is running...");
    ui::show_modeless_dialog(kRunningDialog);
    w::Run_Fourier(map);
    ui::close_modeless_dialog(kRunningDialog);
    detail::set_status(1, "");
  }
  detail::set_status(2, "File: " + trim(m.Input_File));
  Show_Pending_Messages();
  if (!p.Run_Done) return false;
  // A map of an earlier run is not this run's.
  m.Density.clear();
  m.Extended_Map.clear();
  if (map.empty()) {
    detail::info_box("Fourier Calculations done: the input file " + trim(m.Input_File) +
                     " asks for no binary map (no \"File bin\" line), so there is no map to plot; the listing is " +
                     densmap::Job_Code_Of(trim(m.Input_File)) + ".fout");
    return false;
  }
  m.Binary_File = map;
  p.Input_Kind = 1;
  w::Load_Density_Map();
  p.Input_Kind = 0;
  Show_Pending_Messages();
  return !p.Load_Error;
}

void run_fourier() {
  w::Program_State_Type& p = w::Program_State();
  // A new command: a cancelled chooser or a failed file of an earlier one
  // does not stop this run.
  p.Load_Error = false;
  p.Input_Cancelled = false;
  // fourier reads the file on disk: edits not yet saved are saved first.
  if (p.Input_Modified) {
    Write_Input_File();
    Show_Pending_Messages();
    if (p.Input_Cancelled || p.Load_Error) return;
  }
  const bool map = run_and_read_map();
  if (!p.Run_Done) return;
  detail::set_command(kCommandOutput, true);
  // No complete map: nothing to plot.
  detail::set_command(kCommandPlot, map);
  if (map) Map_Display_Loop();
}

void view_output() {
  w::Program_State_Type& p = w::Program_State();
  const std::string code = densmap::Job_Code_Of(trim(w::Density_Map_Data().Input_File));
  std::string file;
  for (const char* ext : {".fout", ".out"})
    if (file.empty() && !code.empty() && platform::os::file_exists(code + ext)) file = code + ext;
  if (file.empty()) {
    ui::FileSelector s;
    s.mode = ui::SelectorMode::Open;
    s.filter = "Fourier Output |*.out;*.fout|";
    s.title = "Load Output Fourier File";
    s.flags = ui::kSelectorChangeDirectory;
    const std::optional<std::string> chosen = ui::WSelectFile(s);
    if (!chosen) return;
    file = trim(*chosen);
  }
  p.Output_File = file;
  if (p.View_Window <= 0) p.View_Window = ui::message_backend().open_child_window("View of calculations", 0);
  ui::WEditFile(p.View_Window, file);
}

void show_help() {
  const w::Program_State_Type& p = w::Program_State();
  // Without an installation folder there is no help to show.
  const std::string dir = trim(p.Installation_Directory);
  if (dir.empty()) return;
  const std::string browser = trim(p.Browser).empty() ? std::string("xdg-open") : trim(p.Browser);
  ui::open_help(dir + "/Html/fourier.html", browser);
}

}  // namespace

namespace detail {

void error_box(std::string_view text) {
  w::Show_Error(text);
  Show_Pending_Messages();
}
void info_box(std::string_view text) {
  w::Program_State().Shown_Messages.push_back("Info: " + std::string(text));
  state().messages_shown = w::Program_State().Shown_Messages.size();
  ui::WMessageBox(ui::kButtonsOk, ui::kIconInformation, 1, text, "Information Message");
}
void set_status(int part, std::string_view text) { ui::WStatusBarPutText(kStatusBar, part, text); }
void set_command(int command, bool on) {
  state().enabled[command] = on;
  ui::WMenuSetState(command, ui::MenuState::Enabled, on);
}
std::string file_part(std::string_view path) {
  const std::size_t sep = path.find_last_of('/');
  return trim(sep == std::string_view::npos ? path : path.substr(sep + 1));
}
std::string folder_part(std::string_view path) {
  const std::size_t sep = path.find_last_of('/');
  if (sep == std::string_view::npos) return {};
  return sep == 0 ? std::string("/") : std::string(path.substr(0, sep));
}
std::string first_word(std::string_view s, std::string* rest) {
  const std::string t = trim(s);
  if (t.empty()) {
    if (rest) rest->clear();
    return {};
  }
  if (t[0] == '"') {
    const std::size_t close = t.find('"', 1);
    const std::size_t end = close == std::string::npos ? t.size() : close;
    if (rest) *rest = end + 1 < t.size() ? trim(std::string_view(t).substr(end + 1)) : std::string();
    return t.substr(1, end - 1);
  }
  const std::size_t blank = t.find(' ');
  if (rest) *rest = blank == std::string::npos ? std::string() : trim(std::string_view(t).substr(blank));
  return t.substr(0, blank);
}

}  // namespace detail

void Show_Pending_Messages() {
  w::Program_State_Type& p = w::Program_State();
  Main_State& s = state();
  if (s.messages_shown > p.Shown_Messages.size()) s.messages_shown = 0;
  while (s.messages_shown < p.Shown_Messages.size()) {
    const std::string line = p.Shown_Messages[s.messages_shown++];
    if (line.rfind("Error: ", 0) == 0) {
      ui::WMessageBox(ui::kButtonsOk, ui::kIconStop, 1, line.substr(7), "Error Message");
    } else if (line.rfind("Info: ", 0) == 0) {
      const std::string text = line.substr(6);
      // The display's notes go to the status bar; titles and the run's
      // progress are on screen already.
      if (text.rfind("File: ", 0) == 0) detail::set_status(2, text);
      else if (text.rfind("Gdensmap Program", 0) != 0 && text != "Fourier Program is running...")
        detail::set_status(3, text);
    }
  }
}

bool Command_Enabled(int command) {
  const auto& e = state().enabled;
  const auto it = e.find(command);
  if (it != e.end() && !it->second) return false;
  const int menu = menu_of(command);
  if (menu != 0) {
    const auto m = e.find(menu);
    if (m != e.end() && !m->second) return false;
  }
  return true;
}

ui::ResourceTable Gdensmap_Resources() {
  ui::ResourceTable t;
  ui::MenuResource m;
  m.id = kMainMenu;
  ui::MenuItem file = item(kMenuFile, "&File");
  file.items = {item(kCommandNew, "&New", tips().at(kCommandNew)), item(kCommandOpen, "&Open", tips().at(kCommandOpen)),
                item(kCommandSave, "&Save", tips().at(kCommandSave)), item(kCommandPrint, "Print &File"),
                item(kCommandExit, "E&xit")};
  ui::MenuItem edit = item(kMenuEdit, "&Edit");
  edit.items = {item(kCommandTitle, "&Title"),        item(kCommandFiles, "Data Files"),
                item(kCommandCell, "&Cell Parameters"), item(kCommandSpaceGroup, "&Space Group"),
                item(kCommandAtoms, "&Atoms"),        item(kCommandList, "&List Informations"),
                item(kCommandFourier, "&Fourier Procedure"), item(kCommandReflections, "&Reflections"),
                item(kCommandPeaks, "Scan &Peaks")};
  ui::MenuItem calc = item(kMenuCalculations, "&Calculations");
  calc.items = {item(kCommandRun, "Fourier Program", tips().at(kCommandRun)),
                item(kCommandOutput, "Output Fourier", tips().at(kCommandOutput))};
  ui::MenuItem help = item(kMenuHelp, "&Help");
  help.items = {item(kCommandHelp, "H&elp", tips().at(kCommandHelp)), item(kCommandAbout, "&About...")};
  m.items = {file, edit, calc, item(kCommandPlot, "&Plot", tips().at(kCommandPlot)), help,
             item(kCommandQuit, "&Quit", tips().at(kCommandQuit))};
  t.menus.push_back(m);
  ui::MenuResource d;
  d.id = kDisplayMenu;
  ui::MenuItem view = item(40070, "&Display");
  for (const auto& [c, text] : display_commands()) view.items.push_back(item(c, text, text));
  d.items = {view};
  t.menus.push_back(d);
  t.dialogs = Dialog_Resources();
  for (ui::DialogResource& r : w::Display_Dialog_Resources()) t.dialogs.push_back(std::move(r));
  t.dialogs.push_back(About_Box_Resource());
  return t;
}

bool Main_Command(int command) {
  w::Program_State_Type& p = w::Program_State();
  // A tool-bar button of a greyed command does no more than its menu item.
  if (!Command_Enabled(command)) return true;
  switch (command) {
    case kCommandNew:
      New_Input();
      break;
    case kCommandOpen:
      Open_Input_File();
      if (!p.Load_Error && p.Input_Kind >= 1) Map_Display_Loop();
      break;
    case kCommandSave:
      Write_Input_File();
      if (!p.Load_Error && !p.Input_Cancelled) {
        detail::set_status(2, "File: " + trim(w::Density_Map_Data().Input_File));
        detail::set_command(kCommandRun, true);
      }
      break;
    case kCommandPrint:
      Print_Files();
      break;
    case kCommandExit:
    case kCommandQuit:
      exit_sequence();
      return false;
    case kCommandTitle: case kCommandFiles: case kCommandCell: case kCommandSpaceGroup: case kCommandAtoms:
    case kCommandList: case kCommandFourier: case kCommandReflections: case kCommandPeaks:
      edit_page(command);
      break;
    case kCommandRun:
      run_fourier();
      break;
    case kCommandOutput:
      view_output();
      break;
    case kCommandPlot:
      Map_Display_Loop();
      break;
    case kCommandHelp:
      show_help();
      break;
    case kCommandAbout:
      Show_About_Box();
      break;
    default:
      break;
  }
  Show_Pending_Messages();
  return true;
}

namespace {

// The title screen in the picture window (made on first use).
void show_title_screen() {
  Main_State& s = state();
  if (s.picture_window == 0) s.picture_window = ui::WindowSplit({ui::SplitOrientation::Stacked, 0.05f}).child;
  const int shown = s.picture_window > 0 ? s.picture_window : ui::kMainWindow;
  const ui::WindowSize size = ui::window_size(shown);
  platform::gfx::Raster r(size.width > 0 ? size.width : 800, size.height > 0 ? size.height : 600);
  Draw_Title_Screen(r);
  ui::backend().put_picture(shown, 0, 0, ui::PictureView{r.width(), r.height(), r.rgba()});
}

}  // namespace

void Map_Display_Loop() {
  w::Density_Map_Data_Type& m = w::Density_Map_Data();
  if (m.Density.empty() || m.Map_Grid[0] <= 0) {
    detail::error_box("No complete map is loaded");
    detail::set_command(kCommandPlot, false);
    return;
  }
  // The kit shows pictures in a picture window: the display's fills the
  // main window but for a thin text pane on top, made once.
  Main_State& s = state();
  if (s.picture_window == 0) s.picture_window = ui::WindowSplit({ui::SplitOrientation::Stacked, 0.05f}).child;
  const int shown = s.picture_window > 0 ? s.picture_window : ui::kMainWindow;
  const ui::WindowSize size = ui::window_size(shown);
  ui::load_menu(kDisplayMenu);
  display_tool_bar();
  w::Set_Display_Window(shown);
  w::Set_Display_Size(size.width > 0 ? size.width : 800, size.height > 0 ? size.height : 600);
  w::Set_Message_Shower([] { Show_Pending_Messages(); });
  w::Enter_Map_Display();
  Show_Pending_Messages();
  bool running = true;
  while (running) {
    const ui::Message msg = ui::wait_message();
    switch (msg.type) {
      case ui::MessageType::MenuSelect:
        running = w::Display_Command(msg.value);
        break;
      case ui::MessageType::MouseButtonDown:
      case ui::MessageType::MouseButtonUp:
      case ui::MessageType::MouseMove:
        if (msg.window == shown) w::Display_Mouse(msg);
        break;
      case ui::MessageType::Resize:
      case ui::MessageType::Expose: {
        const ui::WindowSize now = ui::window_size(shown);
        if (now.width > 0 && now.height > 0) w::Set_Display_Size(now.width, now.height);
        w::Redraw_View();
        break;
      }
      case ui::MessageType::CloseRequest:
        if (msg.window == ui::kMainWindow) {
          w::Leave_Map_Display();
          running = false;
        } else if (msg.window == w::Program_State().View_Window) {
          ui::message_backend().close_child_window(msg.window);
          w::Program_State().View_Window = -1;
        }
        break;
      default:
        break;
    }
    Show_Pending_Messages();
  }
  // The main menu and tool bar come back with the states they had.
  ui::remove_widget(kDisplayToolBar);
  main_tool_bar();
  ui::load_menu(kMainMenu);
  for (const auto& [command, on] : state().enabled) ui::WMenuSetState(command, ui::MenuState::Enabled, on);
  show_title_screen();
  Show_Pending_Messages();
}

void Set_Date_Source(std::function<Calendar_Date()> source) { state().today = std::move(source); }

std::string Status_Date_Text() {
  Calendar_Date d;
  if (state().today) {
    d = state().today();
  } else {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr) d = {local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
  }
  char text[40];
  std::snprintf(text, sizeof text, "Date: %2d-%2d-%4d", d.day, d.month, d.year);
  return text;
}

void Open_Main_Window() {
  ui::set_resources(Gdensmap_Resources());
  ui::MainWindowSpec spec;
  spec.title = "Gdensmap Program";
  spec.width = 900;
  spec.height = 700;
  spec.menu = kMainMenu;
  ui::WindowOpen(spec);
  main_tool_bar();
  // Half, three tenths and the rest (a fifth) of the window's width.
  ui::WStatusBarCreate(kStatusBar, {-50, -30, -20});
  detail::set_status(3, Status_Date_Text());
  for (int c : {kMenuEdit, kMenuCalculations, kCommandRun, kCommandOutput, kCommandPlot, kCommandSave})
    detail::set_command(c, false);
}

int Gdensmap_Main(std::string_view start_file) {
  w::Program_State_Type& p = w::Program_State();
  // Without a file the folder of the last session becomes current.
  if (trim(start_file).empty()) Working_Directory_File('r');
  Open_Main_Window();
  show_title_screen();
  p.Job_Code = trim(start_file);
  if (!p.Job_Code.empty()) {
    Check_Input_File();
    // An input file is read first, so that its pages show what it holds;
    // fourier's own reader decides on the run, and data that ours refuses
    // (its message names the line) are not offered for editing.
    bool editable = true;
    if (!p.Load_Error && p.Input_Kind == 0) {
      editable = Read_Input_Lenient(w::Density_Map_Data().Input_File);
      p.Load_Error = false;
    }
    bool map = false;
    if (!p.Load_Error) {
      if (p.Input_Kind == 0) {
        map = run_and_read_map();
      } else {
        w::Load_Density_Map();
        Show_Pending_Messages();
        map = !p.Load_Error;
      }
      detail::set_command(kMenuEdit, editable);
      detail::set_command(kMenuCalculations, true);
      if (p.Input_Kind == 0) detail::set_command(kCommandRun, true);
      // A whole run shows its listing, with a map or without one.
      if (p.Input_Kind == 0 && p.Run_Done) detail::set_command(kCommandOutput, true);
    }
    if (map) {
      detail::set_command(kCommandPlot, true);
      if (p.Input_Kind != 0) w::Density_Map_Data().Spg_Symbol = trim(w::Density_Map_Data().Space_Group.HM_Symbol.view());
      Map_Display_Loop();
    }
  }
  for (;;) {
    const ui::Message msg = ui::wait_message();
    if (msg.type == ui::MessageType::MenuSelect) {
      if (!Main_Command(msg.value)) break;
    } else if (msg.type == ui::MessageType::Expose || msg.type == ui::MessageType::Resize) {
      show_title_screen();
    } else if (msg.type == ui::kMessagePushButton && msg.value == 9) {
      show_help();
    } else if (msg.type == ui::MessageType::CloseRequest) {
      if (msg.window == ui::kMainWindow) {
        exit_sequence();
        break;
      }
      if (msg.window == p.View_Window) {
        ui::message_backend().close_child_window(msg.window);
        p.View_Window = -1;
      }
    }
  }
  Working_Directory_File('w');
  ui::WindowClose();
  // The tool bar's pictures go with the window.
  Main_State& s = state();
  if (!s.icon_folder.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(s.icon_folder, ec);
    s.icon_folder.clear();
  }
  return 0;
}

void Reset_Gdensmap() {
  Main_State& s = state();
  if (!s.icon_folder.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(s.icon_folder, ec);
  }
  s = Main_State{};
  w::Reset_Densmap_Window();
  tavelox::spgtables::Free_SpaceGroup_Table();
}

}  // namespace densmap::program
