// The skeleton the windowed front ends of the suite's console programs share
// (gkestrav for the bond-valence program, gmorvane for the irreducible-
// representation program): the file-naming state, the tool bar's settings
// file with its viewer key, the main window with its menu, tool bar and
// three-part status bar, the viewer of result files, the run of the console
// program and the start of the outside structure viewer. Each program keeps
// its own copy of the state.
#ifndef TOOLS_FRONTEND_COMMON_FRONTEND_COMMON_H
#define TOOLS_FRONTEND_COMMON_FRONTEND_COMMON_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui_resources.h"

namespace frontend {

struct File_Naming_State {
  std::string Base_Name;      // the input file's path without its extension; blank: none chosen
  std::string Code_Of_Files;  // the part of Base_Name after its last separator
  std::string Working_Directory;
  std::string Os_Code = "LINU";  // "WIND", "LINU" or "MACO"
  char Path_Separator = '/';
  std::string Install_Dir;    // ZENTHROP
  std::string Vesta_Command;  // from the tool bar's settings file
  bool Input_Error = false;
};

File_Naming_State& Naming() noexcept;
void Reset_Frontend();

// A path without its extension: cut at the last "." of the file name (a "."
// in a folder name is no extension); unchanged without one.
std::string Without_Extension(std::string_view path, char separator = '/');
// Base_Name and the code derived from it.
void Set_Base_Name(std::string_view base);
// The work file code + suffix beside the input file (its full path).
std::string Work_File(std::string_view suffix);
// The folder of the input file ("" when Base_Name has no folder).
std::string Input_Folder();

// The tool bar's settings file: ZENTHROP/tzt.set on Windows, else
// $HOME/.zts/tzt.set; its "VESTA" key into Vesta_Command.
std::string Toolbar_Settings_Path();
void Read_Toolbar_Settings();

// What one front end puts into the skeleton.
struct Skeleton {
  std::string title;             // the main window's title
  std::string program;           // the console program ("kestrav")
  std::string running_text;      // status-bar text while it runs
  std::string running_caption;   // caption of dialog 105; blank: no such dialog
  std::string running_message;   // its one text
  std::string editor_title;      // result files are shown under this title
  std::vector<int> tool_bar;     // commands of tool bar 30101 (0: a gap, left out)
  std::vector<std::pair<int, std::string>> tips;
  platform::ui::MenuResource menu;
};

inline constexpr int kStatusBar = 30200;
inline constexpr int kToolBar = 30101;
inline constexpr int kRunningDialog = 105;

// Opens the main window with the menu, the tool bar and the status bar
// (three parts); the program's dialogs must be in resources already.
void Open_Skeleton_Window(const Skeleton& s, std::vector<platform::ui::DialogResource> dialogs);
void Set_Status(int part, std::string_view text);

// Shows a work file in the editor window; a missing file gives "The file
// <name> does not exist!" and false.
bool View_Work_File(const Skeleton& s, const std::string& path);

// Runs the console program on the code, in the input's folder, hidden and
// waited for; false (with a message naming the program and what happened)
// when it cannot start or ends with a non-zero status.
bool Run_Console_Program(const Skeleton& s);

// The result file of a run is shown only when the run wrote it: its time
// before the run, compared after.
std::optional<std::int64_t> File_Stamp(const std::string& path);

// Starts the viewer on code_str.vesta, detached: a command without double
// quotes is the program's path as it stands, one with them is split into
// words once; a missing file or program gives a message.
bool Run_Vesta();

// The help file under the installation folder, shown by the browser.
void Show_Help(std::string_view html_name);

}  // namespace frontend

#endif
