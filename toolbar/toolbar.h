// The suite tool bar `toolbar`: the launcher of the suite's programs. Its
// state (system, directories, current file, settings), the settings file
// tzt.set, the current-file rules, the command table, the program starts and
// the refinement run, and the dimensions file zenthrop.dim are here; the
// window, menus, dialogs and the message loop are in toolbar_window.cpp.
// Every program is started from an argument vector through platform/os.
#ifndef TOOLBAR_TOOLBAR_H
#define TOOLBAR_TOOLBAR_H

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "refine/job/job_dimensions_line.h"

namespace tavelox::toolbar {

enum class System { Windows, Linux, MacOS };

struct External_Program {
  std::string path;   // at most 80 characters
  std::string label;  // at most 20 characters
  friend bool operator==(const External_Program&, const External_Program&) = default;
};

struct Toolbar_Settings {
  std::string editor;
  std::string browser;
  std::string pdf_viewer;
  std::string ps_viewer;
  std::string vesta;
  std::string behaviour = "Expose";  // at most 10 characters
  std::string prefix;
  std::string refinement_program = "wzt2k";
  bool r_fourier = false;
  bool r_v2006 = false;
  bool r_vel = false;
  bool r_qvb = false;
  bool r_vesta = false;
  bool r_zt2k = false;
  int n_tools = 0;
  std::array<External_Program, 3> tools{};
  std::string last_directory;
  std::string terminal;      // not stored in the file
  std::string file_manager;  // not stored in the file
  friend bool operator==(const Toolbar_Settings&, const Toolbar_Settings&) = default;
};

struct Toolbar_State {
  System system = System::Linux;
  std::string os_code = "LINU";
  char separator = '/';
  std::string suite_dir;
  std::string help_dir;
  std::string docs_dir;
  std::string dim_path = "zenthrop.dim";
  std::string settings_path;
  std::string work_dir;
  std::string file_name;
  std::string code;
  std::string type;
  std::string data_file;
  int editor_window = -1;
  int exit_flag = 0;
  std::string start_date;  // dd/mm/yyyy
  Toolbar_Settings settings;
  std::string icon_folder;  // the tool bar's pictures, in the temporary folder while the window is open
};

Toolbar_State& State();
// Back to a fresh state for the host system (the tests' reset).
void Reset_Toolbar();
// The system the tool bar works for (the host's at reset; tests choose).
void Set_System(System system);
System Host_System() noexcept;

// ---------------------------------------------------------------------------
// Settings file tzt.set
// ---------------------------------------------------------------------------
Toolbar_Settings Default_Settings(System system);
// The file's path: suite directory + "tzt.set" on Windows ("tzt.set" with
// no suite directory), home + "/.zts/tzt.set" elsewhere.
std::string Settings_Path(System system, std::string_view suite_dir, std::string_view home);
// Applies the lines of a settings file to s (the flags are only switched
// on). A last working directory gets the separator appended.
void Apply_Settings_Lines(const std::vector<std::string>& lines, char separator, Toolbar_Settings& s);
// The lines of the file for s, in the fixed layout.
std::vector<std::string> Settings_Lines(const Toolbar_Settings& s);
// Start-up: system code, suite, help, documents and dimensions paths, the
// defaults, then the file's values; enters the last working directory.
void Read_Toolbar_Settings();
// Writes the whole file (temporary name, then renamed); origin "dialog_box"
// confirms with a box. A failure gives a message and false.
bool Write_Toolbar_Settings(std::string_view origin);

// ---------------------------------------------------------------------------
// Current file
// ---------------------------------------------------------------------------
struct Split_Name {
  std::string code;
  std::string type;
  friend bool operator==(const Split_Name&, const Split_Name&) = default;
};
// Code and type of a file name split at its last dot; the type is the first
// five characters after it, upper-cased when asked.
Split_Name Split_File_Name(std::string_view name, bool upper_case_type);
// The working directory as status part 2 shows it: up to 75 characters
// whole, else the first 5, "..." and the last 67.
std::string Shown_Directory(std::string_view dir);
// The command line (arguments after the program name).
void Init_Current_File(const std::vector<std::string>& args);
// Takes a path chosen in a selector as the current file.
void Take_Chosen_File(std::string_view path);
std::string Today_Text();  // dd/mm/yyyy of the local date

// ---------------------------------------------------------------------------
// Starting programs
// ---------------------------------------------------------------------------
enum class Start_Mode { Detached = 0, Wait = 2, Hidden = 3 };
// The words of a configured program text: the whole text as one word when
// it holds no double quote, otherwise split (blanks separate, quotes group).
std::vector<std::string> Program_Words(std::string_view program);
// The argument vector of a suite program: console form behind the prefix's
// words from the suite directory, windowed form by name.
std::vector<std::string> Suite_Command(std::string_view program, bool console, const std::vector<std::string>& args);
// Starts argv; a program that cannot start is named in a message. The exit
// status of a waited start, -1 when it did not start or was not waited for.
struct Launch_Result {
  bool started = false;
  int exit_status = -1;
};
Launch_Result Start_Argv(const std::vector<std::string>& argv, Start_Mode mode);
Launch_Result Launch_Suite_Program(std::string_view program, Start_Mode mode,
                                   const std::vector<std::string>& args = {}, bool console = false);
void Open_In_Editor(std::string_view file_name);
void Open_In_Browser(std::string_view address);
void Open_Document(std::string_view path);  // the kit's document viewer
void Start_Plot_Program(bool interactive);
void Start_Plot_Program_2006(bool interactive);
void Start_Structure_Viewer(bool interactive);
void Start_Vesta(bool interactive);
void Run_Fourier_Maps();
// Whether the refinement of code has its data (data files or the control
// file's NPATT / "!Job" lines).
bool Refinement_Has_Data(std::string_view code);
void Run_Refinement();

// ---------------------------------------------------------------------------
// Command table and dispatcher
// ---------------------------------------------------------------------------
struct File_Type_Entry {
  int id;
  const char* menu_text;
  const char* pattern;
  const char* filter;
  int submenu;  // 0..4
};
enum class Program_Kind { Windowed, Console, Windows_Windowed_Else_Console };
struct Program_Row {
  int id;
  const char* menu_text;  // "" when the command has no menu item
  const char* tip;        // "" when the button has no tip
  const char* program;
  const char* extension;  // "" none; "-": always without argument
  Program_Kind kind;
  bool refresh;
};
enum class Opener { Viewer, Editor };
struct Document_Row {
  int id;
  const char* submenu;
  const char* menu_text;
  Opener opener;
  const char* document;  // see Document_Path
};
struct Command_Row {
  int id;
  const char* menu_text;
  const char* tip;
};
const std::vector<File_Type_Entry>& File_Type_Entries();
const std::vector<Program_Row>& Program_Rows();
const std::vector<Document_Row>& Document_Rows();
const std::vector<Command_Row>& Command_Rows();
std::string Document_Path(const Document_Row& row);
inline constexpr const char* kNewsAddress = "https://zenthrop.example.org/news.html";
inline constexpr const char* kDownloadsAddress = "https://zenthrop.example.org/downloads.html";
inline constexpr const char* kMorleskAddress = "https://zenthrop.example.org/morlesk/index.html";

void Dispatch_Command(int id);
// Counts the files of each file-type entry in the current directory and
// enables or disables its menu entry.
void Update_File_Type_Menus();
void Update_External_Menus();
void Write_Status_Parts();

// ---------------------------------------------------------------------------
// Dimensions file zenthrop.dim
// ---------------------------------------------------------------------------
// MaxPOINT, MaxREFLX, MaxPARAM, MaxOVERL as the refinement adopts them (with
// a warning) for a line it cannot use; a missing file gives the dialog's own
// defaults (Dimensions) instead.
inline constexpr std::array<long long, 4> kRefinementStandardLimits{
    refine::job::kStandardMaxPOINT, refine::job::kStandardMaxREFLX, refine::job::kStandardMaxPARAM,
    refine::job::kStandardMaxOVERL};
// The refinement reads only the first 80 characters of each line.
using refine::job::kDimensionLineWidth;

struct Dimensions {
  std::array<long long, 4> limits{50000, 20000, 300, 2000};
  double shorten = 0.7;
  friend bool operator==(const Dimensions&, const Dimensions&) = default;
};
struct Dimensions_File {
  std::vector<std::string> lines;  // every line of the file (the defaults when missing or short)
  Dimensions values;
};
const std::vector<std::string>& Default_Dimension_Lines();
Dimensions_File Read_Dimensions(std::string_view path);
Dimensions_File Parse_Dimension_Lines(std::vector<std::string> lines);
// The lines rewritten with new values (trailing blanks cut). A value that
// cannot stand within the 80 characters the refinement reads is refused with
// a message, the lines given back unchanged and *refused set.
std::vector<std::string> Rewrite_Dimensions(const std::vector<std::string>& lines, const Dimensions& d,
                                            bool* refused = nullptr);
// Writes lines to path (temporary name, renamed); message and false on failure.
bool Write_Text_Lines(std::string_view path, const std::vector<std::string>& lines);
// The refinement program's reading of a limit: the integer between the
// line's first "=" and first "!".
std::optional<long long> Read_Limit(std::string_view line);

// ---------------------------------------------------------------------------
// Window, dialogs, loop
// ---------------------------------------------------------------------------
inline constexpr int kMainMenu = 30001;
inline constexpr int kToolBar = 30101;
inline constexpr int kStatusBar = 30201;
void Install_Resources();
void Open_Main_Window();
void Toolbar_Message_Loop();
void Toolbar_About_Box();
void Toolbar_Settings_Dialog();
void Run_Script_Dialog();
void Dimensions_Dialog();
void Search_Suite_File();
void Select_Typed_File(std::string_view filter);
void Select_Working_Directory();
void Clear_Current_File();
// Removes the folder of the tool bar's pictures (Open_Main_Window writes
// them); the window's end and the reset call it.
void Remove_Tool_Bar_Pictures();
// The whole program: settings, current file, window, loop, settings, end.
int Toolbar_Main(const std::vector<std::string>& args);

}  // namespace tavelox::toolbar

#endif
