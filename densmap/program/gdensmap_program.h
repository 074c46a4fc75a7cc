// The windowed density-map program gdensmap over the kit of platform/ui: the
// main window with its menu, tool bar and status bar, the command loop, New
// and Open with the kind of each file, the input-data dialog with its eight
// pages, and the input file (".inp") that the console program fourier reads,
// written and read back here. The map display itself is densmap_window's.
//
// Every message goes through the display library's transcript and is shown
// in the kit's error or information box at once.
#ifndef DENSMAP_PROGRAM_GDENSMAP_PROGRAM_H
#define DENSMAP_PROGRAM_GDENSMAP_PROGRAM_H

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/gfx_raster.h"
#include "platform/ui/ui_resources.h"

namespace densmap::program {

// Menu, tool bar, status bar and dialog numbers.
inline constexpr int kMainMenu = 30001;
inline constexpr int kDisplayMenu = 30002;
inline constexpr int kToolBar = 30101;
inline constexpr int kDisplayToolBar = 30102;
inline constexpr int kStatusBar = 30200;
inline constexpr int kInputDialog = 116;
inline constexpr int kRunningDialog = 107;
inline constexpr int kAboutDialog = 113;

// Main-menu commands.
inline constexpr int kMenuFile = 40001, kMenuEdit = 40011, kMenuCalculations = 40021, kMenuHelp = 40023;
inline constexpr int kCommandNew = 40025, kCommandOpen = 40026, kCommandSave = 40027, kCommandPrint = 40028;
inline constexpr int kCommandExit = 40007, kCommandQuit = 40024;
inline constexpr int kCommandTitle = 40010, kCommandFiles = 40017, kCommandCell = 40013, kCommandSpaceGroup = 40014,
                     kCommandAtoms = 40009, kCommandList = 40019, kCommandFourier = 40015,
                     kCommandReflections = 40012, kCommandPeaks = 40020;
inline constexpr int kCommandRun = 40005, kCommandOutput = 40008, kCommandPlot = 40022;
inline constexpr int kCommandHelp = 40029, kCommandAbout = 40016;

// Pages of dialog 116 in tab order.
inline constexpr int kPageFiles = 102, kPageCell = 103, kPageSpaceGroup = 104, kPageFourier = 106,
                     kPageAtoms = 118, kPageReflections = 115, kPagePeaks = 109, kPageList = 105;

// ---------------------------------------------------------------------------
// The input file (program_files.cpp)
// ---------------------------------------------------------------------------

// A real right-aligned in width characters with decimals decimals, a zero
// before the point, width asterisks when it does not fit.
std::string Fixed(double value, int width, int decimals);
// The names of the reflection columns ("h k l fo si ph"), "h k l fo fc phase"
// when no column is numbered.
std::string Column_Text();
// A file name as a directive takes it: in double quotes when it holds blanks.
std::string Name_Field(std::string_view name);
// The lines of the input file of the current data, in order.
std::vector<std::string> Input_File_Lines();
// Save: the save chooser, the reflection file when none is named, then the
// lines written under a temporary name and renamed onto Input_File. A
// failure keeps the file that was there and says so (Load_Error).
void Write_Input_File();
// Reads an input file into the input data (the current ones reset first).
// Directive words count by their first four letters in any case; titles,
// labels and names keep their case. False (Load_Error) for a fatal line.
bool Read_Input_Lenient(const std::string& path);
// The input data back to their start: no title, cell, group or atoms, the
// reflection columns unnumbered, the synthesis of Fo, the distances of
// fourier's defaults (1.0 to 2.5, no angles).
void Reset_Input_Data();
// The binary map that fourier writes for the input file at path, as its
// reader takes the file: the name of the last "file bin" line (".bin" added
// when it has no extension), else the job code and ".bin"; blank when the
// file has no such line, so that fourier writes no map.
std::string Binary_Map_Of_Job(const std::string& path);

// The kind of a file from the extension after the last "." of its name, in
// any case: 0 .inp, 1 .bin, 2 .asc, 3 .map, -1 anything else.
int Kind_Of_File(std::string_view file_name);
// The file analysis on Job_Code (the path given): working folder, job code,
// the name by its kind. Load_Error with the message on failure.
void Check_Input_File();
// When the input data hold unsaved changes: Yes saves, No discards, Cancel
// keeps them. False when the caller must not go on.
bool Ask_Save_Changes();
void New_Input();
void Open_Input_File();

// ---------------------------------------------------------------------------
// Dialog 116 (program_dialog.cpp)
// ---------------------------------------------------------------------------

// New use without a page (every page at its defaults), edit use with the
// tab to show (-1: the title only). Runs until OK passes every page or
// Cancel; the dialog's messages come through the program's message wait.
void Input_Data_Dialog(std::optional<int> page = std::nullopt);
// Dialog 116 (its pages' widgets are made when it is shown modeless) and
// the message shown while fourier runs.
std::vector<platform::ui::DialogResource> Dialog_Resources();

// ---------------------------------------------------------------------------
// Main window (program_main.cpp)
// ---------------------------------------------------------------------------

platform::ui::ResourceTable Gdensmap_Resources();
// Opens the main window, loads the file named (blank: none) and serves the
// window until the user leaves; the exit questions then.
int Gdensmap_Main(std::string_view start_file);
// The main window with its menu, tool bar and status bar, the commands of
// a program without a file greyed.
void Open_Main_Window();
// The date in the third part of the status bar: the system's local date,
// unless a source is set (the tests' fixed day; nullptr and Reset_Gdensmap
// go back to the system's).
struct Calendar_Date {
  int day = 1;
  int month = 1;
  int year = 2000;
};
void Set_Date_Source(std::function<Calendar_Date()> source);
// "Date: " then day "-" month "-" year, day and month right-aligned in two
// columns, the year in four ("Date:  5- 3-2026").
std::string Status_Date_Text();
// One menu command as the loop carries it out; false when the program ends.
bool Main_Command(int command);
// The map display: display menu and tool bar until the user leaves it.
void Map_Display_Loop();
// The enabled state of a main-menu command as last set (true when never set).
bool Command_Enabled(int command);
// Shows the messages recorded since the last call in the kit's boxes
// ("File: " lines go to part 2 of the status bar).
void Show_Pending_Messages();
// ---------------------------------------------------------------------------
// Printing, about box, title screen, working folder (program_extras.cpp)
// ---------------------------------------------------------------------------

// Lines of text as PostScript pages (A4, Courier 10, 64 lines a page).
std::string Text_PostScript(const std::vector<std::string>& lines, std::string_view title);
// Print File: the chooser, then the file as PostScript text to the print
// spooler of the settings (Print_Command); without one the file is kept
// and the message names it.
void Print_Files();
// Dialog 113: the program's name and the suite's version.
platform::ui::DialogResource About_Box_Resource();
void Show_About_Box();
// The picture of the main window while no map is shown.
void Draw_Title_Screen(platform::gfx::Raster& raster);
// $HOME/.gdensmap_dir. Mode 'w' writes the current folder into it (through
// a temporary name); anything else changes to the folder remembered, the
// tool bar's "LastD" setting ($HOME/.zts/tzt.set) first. False when
// nothing was written or changed.
std::string Working_Directory_File_Path();
bool Working_Directory_File(char mode = 'r');

// Everything back to the program start (the tests' reset).
void Reset_Gdensmap();

}  // namespace densmap::program

#endif
