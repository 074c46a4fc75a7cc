// The generic-graphics window of vellumar: a child window with its own menu
// (put on the frame while the window is open) and loop, Open, Reload, Close,
// Print and Export (PostScript, SVG, PNG) of the current graph.
#ifndef PLOT_VIEWS_GENERIC_GENERIC_WINDOW_H
#define PLOT_VIEWS_GENERIC_GENERIC_WINDOW_H

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/ui/ui_resources.h"
#include "plot/views/generic/generic_state.h"

namespace plot::views::generic {

// Commands of the window's menu.
inline constexpr int kGenericMenu = 30003;
inline constexpr int kCmdExportPs = 40195;
inline constexpr int kCmdExportSvg = 40196;
inline constexpr int kCmdExportPng = 40197;
inline constexpr int kCmdReload = 40198;
inline constexpr int kCmdOpen = 40200;
inline constexpr int kCmdPrint = 40201;
inline constexpr int kCmdClose = 40203;
inline constexpr int kCmdExit = 40205;
inline constexpr int kCmdPreferences = 40206;
// The window's tool bar (on the frame while the window is open): Open,
// Close, Reload, Print, Exit, and the print-options dialog of Print.
inline constexpr int kGenericToolbar = 30108;
inline constexpr int kDialogPrintOptions = 32111;
inline constexpr int kPrintCommandField = 1302;

// The window's menu: File (Open, Reload, Close, Print, Export Graphics as
// PostScript, SVG or PNG, Exit) and Options (Preferences).
platform::ui::MenuResource Generic_Menu();

// What the program hands the window: the preferences dialog and the return
// to the main window's own menu and tool bar on leaving (nullptr: nothing).
struct Generic_Window_Hooks {
  void (*preferences)() = nullptr;
  void (*leave)() = nullptr;
  // Takes the main window's tool bar off the frame before the window puts
  // its own there (leave puts it back).
  void (*enter)() = nullptr;
};
void Set_Generic_Window_Hooks(const Generic_Window_Hooks& hooks) noexcept;

// Opens the 1000-pixel window and runs its loop until Exit or a close
// request. No argument: the title screen; true: Open at once; false: nothing.
// True when the loop ended on a close request of the main window (there or
// in the window's selection dialog): the caller ends the program.
bool Generic_Graphics_Main(std::optional<bool> open_now = std::nullopt);
// One command of the window; status 0, 1 after a failed or cancelled Open
// or Reload, -1 after Exit.
void Generic_Graphics_Command(int command, int& status);
// The file dialog and the reader of the chosen file's kind; 0 read.
int Open_Generic_File();
// Export as "ps", "svg" or "png" to a name chosen in the file dialog; the
// name's own extension is replaced. False with a message when nothing was
// written (a cancelled dialog gives false and no message).
bool Export_Generic_Graphics(std::string_view kind, std::string& message);
// The export name: the chosen name with its own extension (after the last
// "." of its last part) replaced by ext, or ext appended.
std::string Generic_Export_Name(std::string_view chosen, std::string_view ext);
// Draws the current graph (or the title screen with nothing loaded) into
// the window.
void Generic_Redraw();
// The selection dialog of the .seq quantities (dialog 175, "Generic Graphics
// Plots"): its resource for the program's table, and the dialog itself as
// the .seq reader calls it (Generic_Graphics_Main installs it). Radio group
// 1638 (PolyLine, Histogram, Polar), text fields 1635..1637, grids 1633 (x)
// and 1634 (y, error bar, marker, legend), buttons 1 and 2.
inline constexpr int kDialogSeqSelection = 175;
platform::ui::DialogResource Generic_Seq_Dialog_Resource();
bool Seq_Selection_Dialog_Run(Generic_Graphics_State& state);
// The tool bar's buttons in order (a 0 stands for a separator, which the
// kit's bar does not keep) and their tips; Generic_Toolbar_Show puts the
// bar on the frame (false with the kit's message when it cannot).
struct Generic_Tool_Button {
  int command;
  const char* tip;
};
std::span<const Generic_Tool_Button> Generic_Toolbar_Buttons() noexcept;
bool Generic_Toolbar_Show(std::string& message);
// The print-options dialog (32111, "Print Options"): the print command the
// PostScript of the plot is handed to, as its last argument.
platform::ui::DialogResource Generic_Print_Dialog_Resource();
// Print: the options dialog, then the graph (or the title screen) to the
// printer through the command given. False with a message when nothing was
// printed (a cancelled dialog gives false and no message).
bool Print_Generic_Graph(std::string& message);
// The print command last confirmed (the dialog's next starting value).
std::string& Generic_Print_Command();
// The PostScript file handed to the print command, in a folder of the run
// under the temporary folder ("" when that cannot be made).
std::string Generic_Print_File();
// The window's title: "Generic Graphics on Vellumar" and the version.
std::string Generic_Window_Title();

}  // namespace plot::views::generic

#endif
