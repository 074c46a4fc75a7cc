// The plotting program vellumar from its command line to its end: the
// start-up configuration, the directories restored at start ("tzt.set" with
// its LASTD line, else "vellumar.dir", and the refinement program's
// "zenthrop.dir"), the preferences-file search, the main window, the file
// named on the command line, the message loop handing each message to its
// window's handler, and the exit sequence writing the directory file and the
// recent-file list. Also the root window's handler (File, Plot, Profiles,
// Options and X space menus, the navigation bar, copy of profile 1, About),
// the opening of profile files and the recent-file list "vellumar.mlf".
// Files are written under a temporary name and renamed; a failed write is
// reported in the error box.
#ifndef PLOT_SHELL_SHELL_PROGRAM_H
#define PLOT_SHELL_SHELL_PROGRAM_H

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/ui/ui_backend.h"
#include "plot/shell/shell_window.h"

namespace plot::shell {

// Identity of the program.
inline constexpr std::string_view kProgramName = "Vellumar-2006";
inline constexpr std::string_view kProgramVersion = "Version: 0.50";
inline constexpr std::string_view kRecentListFile = "vellumar.mlf";
inline constexpr std::string_view kDirectoryFile = "vellumar.dir";
inline constexpr std::string_view kToolbarSettingsFile = "tzt.set";
inline constexpr std::string_view kRefinementDirectoryFile = "zenthrop.dir";
inline constexpr int kDialogAbout = 103;
inline constexpr int kEditorWindowId = 41;
inline constexpr int kClipboardDialog = 128;
inline constexpr int kClipboardText = 1264;
inline constexpr int kClipboardClear = 1266;
inline constexpr int kClipboardClose = 1267;
inline constexpr int kAboutName = 1230;
inline constexpr int kAboutVersion = 1231;

struct Program_State {
  std::string OS_Code;
  char Dir_Separator = '/';
  std::string Suite_Path, Settings_Directory;
  std::string Last_Directory, Last_Control_File, Last_Data_File;
  std::string Start_Directory, Launch_Directory;
  std::string Startup_Data_File;
  std::string Preferences_File_Name, Preferences_Path;
  std::string Data_File_Name;
  std::string Root_Message;
  bool Preferences_Found = false;
  int Width = 800, Height = 500;
  Plot_Window Window;
  bool Running = false;
  bool Faulted = false;
  std::string Fault_Text;
  int Exit_Status = 0;
};
Program_State& Program();

// The command line as the program takes it.
struct Command_Line {
  std::string data_file;  // blank: none
  int width = 800;
  int height = 500;
};
// args are the arguments after the program's name.
Command_Line Parse_Command_Line(std::span<const std::string> args, int default_width = 800, int default_height = 500);
// The extension that decides the loader: behind the last "." of the file's
// own name, cut to 6 and lower-cased; nothing when that name has no ".".
std::optional<std::string> Data_File_Extension(std::string_view name);

// Start-up configuration: system code, separator, preferences file name,
// recent list, start directory. False (with Fault_Text) on the faults.
bool init_configure();
void Read_Start_Directories();
// Joins a folder and a name with the system's separator.
std::string Join_Path(std::string_view folder, std::string_view name);

// The recent-file list.
void Add_Recent_File(std::string_view name);
std::string Recent_List_Path();
void Read_Recent_Files();
// False (and reported) when the file could not be written.
bool Write_Recent_Files();
// The directory file of the exit sequence; false (reported) on failure.
bool Write_Directory_File();

// Loads one profile file into the table (the caller rebuilds the plot).
void Open_Prf_File(std::string_view file_name);
// "Copy profile": profile 1 into a new entry; false (with a message shown)
// when the table is full.
bool Copy_Profile_One();

// Loader of the pattern-file extensions ("dat", "xys", ...) that the
// data-file module installs; without one such a file is refused with a box.
using Data_File_Opener = void (*)(std::string_view file_name);
void Set_Data_File_Opener(Data_File_Opener opener) noexcept;

// The About dialog 103: the program's name and the suite's version.
void Show_About_Box();
// The program's resources: menu 30001, dialog 103 and the views' dialogs.
void Install_Program_Resources();

// The root window's handler of one message.
void ihand_winroot(const platform::ui::Message& m);
// Handlers of the editor window and of the clipboard dialog.
void Editor_Window_Handler(const platform::ui::Message& m);
void Clipboard_Handler(const platform::ui::Message& m);
// The exit sequence: directory file, recent list, the window closed, the loop
// ended.
void Exit_Program();
// An internal fault: the text in the error box, the loop ended with status 1,
// no file written.
void Program_Fault(std::string_view text);

// The whole program over the active kit: arguments after the program's
// name; returns the exit status when the loop ends.
int Plotting_Main(std::span<const std::string> args);

// Program-start state (the tests' reset).
void Reset_Program_State();

}  // namespace plot::shell

#endif
