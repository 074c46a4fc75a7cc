// The window of `supercell`, the powder-pattern calculator: the main window
// "Powder Pattern Calculator" with menu 30001 and tool bar 30101, dialog 102
// with its grids as the job's form, the message loop and its commands, the
// enabling of the form, the questions of New and Close, the report viewer
// and the start of the plotting program. Everything goes through the
// platform's kit (platform/ui): tests drive it with the headless backend and
// its transcript, the program installs the wxWidgets backend.
//
// The form's fields keep their numbers; the kit's grids hold the single
// fields beside the grids of their group (the table kFieldPlaces says where),
// so that every value the user types is in the model when a command reads it.
#ifndef TAVELOX_TOOLS_POWDER_PATTERN_POWDER_WINDOW_H
#define TAVELOX_TOOLS_POWDER_PATTERN_POWDER_WINDOW_H

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "patterns/patterns.h"
#include "platform/ui/ui_resources.h"
#include "powder_pattern/powder_core.h"
#include "powder_pattern/powder_supercell.h"

namespace tavelox::powder_pattern::window {

// Resources.
inline constexpr int kMainMenu = 30001;
inline constexpr int kToolBar = 30101;
inline constexpr int kMainDialog = 102;
inline constexpr int kCloseDialog = 103;  // "Close the job": Yes, No, Cancel
inline constexpr int kNewDialog = 104;    // "New job": Yes, No, Cancel

// Commands.
inline constexpr int kCommandFileMenu = 40001;
inline constexpr int kCommandOpen = 40002;
inline constexpr int kCommandSave = 40003;
inline constexpr int kCommandNew = 40004;
inline constexpr int kCommandClose = 40005;
inline constexpr int kCommandSaveAs = 40006;
inline constexpr int kCommandPrint = 40007;
inline constexpr int kCommandExit = 40008;
inline constexpr int kCommandCalculate = 40009;
inline constexpr int kCommandHelpMenu = 40010;
inline constexpr int kCommandManual = 40011;
inline constexpr int kCommandAbout = 40012;
inline constexpr int kCommandViewResults = 40013;
inline constexpr int kCommandTemplate = 40014;

// Fields of dialog 102.
inline constexpr int kFieldTitle = 1002;
inline constexpr int kFieldCell = 1004;
inline constexpr int kFieldSymbol = 1013;
inline constexpr int kFieldXrays = 1014;  // the radio group; "Neutrons" is its second item
inline constexpr int kFieldNeutrons = 1015;
inline constexpr int kFieldLambda = 1017;
inline constexpr int kFieldUVWX = 1018;
inline constexpr int kFieldRange = 1019;
inline constexpr int kFieldBackground = 1023;
inline constexpr int kFieldSupercellCells = 1028;
inline constexpr int kFieldBoxSide = 1031;
inline constexpr int kFieldNumAtoms = 1033;
inline constexpr int kFieldAtoms = 1034;
inline constexpr int kFieldSaveAtoms = 1036;
inline constexpr int kFieldSupercell = 1037;
inline constexpr int kFieldLorentzian = 1038;
inline constexpr int kFieldGaussian = 1039;
inline constexpr int kFieldWorkDir = 1042;
inline constexpr int kButtonBrowse = 1044;
inline constexpr int kFieldDataFile = 1045;
inline constexpr int kFieldReflist = 1046;
// The tab pages that hold the grids, one grid a page.
inline constexpr int kTabs = 1050;
inline constexpr std::array<int, 8> kPages{1051, 1052, 1053, 1054, 1055, 1056, 1057, 1058};
// The answers of the Close question.
inline constexpr int kButtonYes = 6;
inline constexpr int kButtonNo = 7;

// Where a field lives: a widget of its own (first_column 0) or cells of
// row 1 of a grid.
struct FieldPlace {
  int field;
  int widget;
  int first_column;
  int columns;
};
inline constexpr std::array<FieldPlace, 21> kFieldPlaces{{
    {kFieldTitle, 1002, 1, 1},          {kFieldSymbol, 1002, 2, 1},    {kFieldCell, 1004, 1, 6},
    {kFieldSupercell, 1028, 1, 1},      {kFieldBoxSide, 1028, 2, 1},   {kFieldSupercellCells, 1028, 3, 3},
    {kFieldNumAtoms, 1033, 0, 0},       {kFieldAtoms, 1034, 0, 0},     {kFieldXrays, 1014, 0, 0},
    {kFieldNeutrons, 1014, 0, 0},       {kFieldLambda, 1018, 1, 1},    {kFieldUVWX, 1018, 2, 4},
    {kFieldRange, 1019, 1, 3},          {kFieldBackground, 1019, 4, 1}, {kFieldLorentzian, 1038, 1, 1},
    {kFieldGaussian, 1038, 2, 1},       {kFieldWorkDir, 1045, 3, 1},   {kFieldDataFile, 1045, 4, 1},
    {kFieldSaveAtoms, 1045, 1, 1},      {kFieldReflist, 1045, 2, 1},   {kButtonBrowse, 0, 0, 0},
}};
// The place of a field; nullptr for a number that is none.
const FieldPlace* Field_Place(int field) noexcept;
// The field of a grid cell of row 1 (0 for none).
int Field_Of_Cell(int widget, int column) noexcept;

// Program-wide state of the window: the job, the last calculation, the
// enabled fields and the path separator.
struct Window_State {
  Powder_Job Job;
  Powder_Calculation Calc;
  patterns::Diffraction_Pattern_Type Pattern;
  char Separator = '/';
  std::map<int, bool> Enabled;  // by field number
  std::string Icon_Dir;         // the tool bar's pictures, written at start, removed once the bar is made
  std::string Start_File;       // the job file of the command line
};
Window_State& State() noexcept;
// The state a program starts with (the tests' reset).
void Reset_Powder_Window();

// The program's resource table: menu 30001, dialog 102 and the Close question.
platform::ui::ResourceTable Powder_Resources();

// The program: resources, window, message loop, windows closed. A job file
// given (the program's one optional argument) is opened as by Open once the
// loop starts. Returns the exit status (0).
int Main_Program(std::string_view start_file = {});

// Called once when the message loop starts, after the start file is read
// (tests: post commands, capture the screen).
std::function<void()>& Message_Loop_Entry_Hook();

void Set_System_Info();
void Open_Main_Window();
void Dispatch_Events();
// The loop of Dispatch_Events without its start-up steps (tests serve a
// script in parts); returns on Exit or a close request of the main window.
void Serve_Messages();
void Handle_Menu_Command(int command);

// The form.
void Set_Controls_State(int state);
void New_Job();
void Fill_Main_Dialog();
// Reads the form into the job with its validation (error box, status 1).
bool Read_Main_Dialog();
// A changed value of a widget (and the packed cell of a grid's message).
void Handle_Field_Change(int widget, int cell);
bool Field_Enabled(int field);

// Commands behind the menu.
void Open_Job();
// Opens a job file by its path as Open does after its file dialog: the
// file's folder becomes the current directory, the name and code are set,
// the job is read and shown.
void Load_Job_File(std::string_view path);
void Template_Job();
void Save_Job(bool ask_name);
void Close_Job();
// New: with a job open, first the question whether to save it (Yes saves,
// No discards, Cancel keeps the job); then the empty form.
void New_Job_Command();
void Calculate();
void Browse_Work_Directory();
void Run_Plotter();
void View_Results();

// The name after the last separator, and that name before its last "."
// (the whole trimmed name without one).
std::string File_Part(std::string_view path, char separator);
std::string Code_Of(std::string_view file_name);

// The banner of the program: its name and the suite's version.
std::string Banner_Text();

}  // namespace tavelox::powder_pattern::window

#endif  // TAVELOX_TOOLS_POWDER_PATTERN_POWDER_WINDOW_H
