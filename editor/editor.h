// tesmo, the control-file editor: its state (the open control file, the
// saved and changed marks, the file's stamp, the settings and the tables of
// job controls), the main window (title, menu, main dialog 181 with the
// picture field, five-part status bar), the settings file tesmo.set, the
// commands on the job as a whole (New, Open, Load, Reload, Close, Save,
// Save As, Print and the check for a change by another program), the
// refinement run, the viewers of the job's files, the user tools, About and
// the main program with its message loop. The job itself lives in the
// refinement core's job data (refine/job), read and written by the
// control-file reader and writer; nothing here keeps a copy of it.
//
// The editor runs one thread; its state is one instance for the program run
// (Reset_Editor gives the state at program start, the tests' reset).
#ifndef EDITOR_EDITOR_H
#define EDITOR_EDITOR_H

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/gfx_raster.h"
#include "platform/ui/ui_resources.h"

namespace editor {

// ---------------------------------------------------------------------------
// Numbers of the resources
// ---------------------------------------------------------------------------
inline constexpr int kMainMenu = 30001;
inline constexpr int kMainDialog = 181;
inline constexpr int kAboutDialog = 102;
inline constexpr int kPictureField = 1287;
inline constexpr int kStatusBar = 30200;
inline constexpr int kAboutVersionField = 1351;
inline constexpr int kHelpButton = 9;

// Menu commands.
inline constexpr int kCommandExitBar = 40005;
inline constexpr int kCommandNew = 40006;
inline constexpr int kCommandOpen = 40007;
inline constexpr int kCommandSave = 40008;
inline constexpr int kCommandSaveAs = 40009;
inline constexpr int kCommandExit = 40012;
inline constexpr int kCommandRun = 40013;
inline constexpr int kCommandCifImport = 40015;
inline constexpr int kCommandShelxImport = 40017;
inline constexpr int kCommandTemplate = 40018;
inline constexpr int kCommandManual = 40020;
inline constexpr int kCommandAbout = 40021;
inline constexpr int kCommandPrint = 40022;
inline constexpr int kCommandReload = 40036;
inline constexpr int kCommandUnsaved = 40037;
inline constexpr int kCommandVandrel = 40038;
inline constexpr int kCommandMorvane = 40039;
inline constexpr int kCommandTorvik = 40040;
inline constexpr int kCommandClose = 40041;
inline constexpr int kUserToolsPopup = 40042;
inline constexpr int kFirstToolCommand = 40043;
inline constexpr int kCommandResolutionEditor = 40045;
inline constexpr int kEditorPopup = 40002;

// The seven buttons of dialog 181, switched together.
inline constexpr std::array<int, 7> kMainButtons = {1002, 1004, 1005, 1030, 1457, 1006, 1008};
// The menu items that need a job, switched together (the Editor popup too).
inline constexpr std::array<int, 9> kJobMenuItems = {40041, 40008, 40009, 40036, 40022, 40002, 40023, 40025, 40013};

// The viewer items of the Editor menu: command, extension, menu text.
struct Viewer_Item {
  int command = 0;
  std::string_view extension;
  std::string_view text;
};
inline constexpr std::array<Viewer_Item, 16> kViewerItems = {{
    {40023, "vmf", "Input Control File (.VMF)"},
    {40029, "dat", "Input Data File (.DAT)"},
    {40010, "irf", "Instrument Resolution File (.IRF)"},
    {40011, "shp", "Numerical Profile File (.SHP)"},
    {40019, "cor", "Intensity Correction File (.COR)"},
    {40030, "mic", "Microstructural File (.MIC)"},
    {40025, "out", "General Output File (.OUT)"},
    {40032, "sym", "Symmetry Output File (.SYM)"},
    {40026, "bac", "Background File (.BAC)"},
    {40024, "sum", "Summary Information File (.SUM)"},
    {40027, "sub", "Profile Output File (.SUB)"},
    {40028, "hkl", "Reflections Output File (.HKL)"},
    {40031, "int", "Integrated Intensities File (.INT)"},
    {40033, "atm", "Atom List File (.ATM)"},
    {40034, "dis", "Distances/Angles/BVS File (.DIS)"},
    {40035, "inp", "Fourier Input File (.INP)"},
}};

// The editor's capacity: the job areas hold more, the editor's dialogs not.
inline constexpr int kEditorMaxPatterns = 7;
inline constexpr int kEditorMaxPhases = 16;
inline constexpr int kEditorMaxAtoms = 830;

inline constexpr int kMaxUserTools = 10;
inline constexpr std::size_t kToolMenuTextLength = 20;

// ---------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------
struct User_Tool {
  int Menu_Id = 0;
  std::string Menu_Text;     // at most 20 characters
  std::string Command_Line;  // split into words when started (no shell)
  friend bool operator==(const User_Tool&, const User_Tool&) = default;
};

// Size and modification time of the control file as last loaded, saved or
// compared: size in bytes, then year, month, day, hour, minute, second in
// local time; all zero when no file has been seen. Seconds holds the same
// time since 1970 (UTC), which the change check compares.
struct File_Stamp {
  std::array<std::int64_t, 7> Values{};
  std::int64_t Seconds = 0;
  bool seen() const noexcept { return Values[0] > 0; }
  friend bool operator==(const File_Stamp&, const File_Stamp&) = default;
};

struct Editor_State_Type {
  // The open control file's code: its path without the final extension; it
  // keeps its directory part. Blank: no job.
  std::string Control_File_Code;
  bool Saved_Flag = false;
  bool New_Job_Flag = false;
  // The job was changed since it was loaded, created or saved (every OK of
  // a dialog, every import and New set it).
  bool Changed_Flag = false;
  // The last Load or Reload failed: the job areas hold what the reader left
  // and are never written back.
  bool Load_Failed = false;
  File_Stamp Control_File_Stamp;
  bool Buttons_Enabled = false;
  bool Job_Menu_Enabled = false;
  // Settings and environment.
  std::string Os_Code = "UNIX";  // "WIND" or "UNIX"
  char Dir_Separator = '/';
  std::string Install_Dir;
  std::string Help_Dir;  // Install_Dir + separator + "tesmo_htman" + separator
  std::string Editor_Command;
  std::string Refinement_Command;
  std::string Browser_Command;
  std::string Print_Command;  // the print spooler ("Spooler" key); blank: printing tells so
  std::string Last_Directory;
  std::vector<User_Tool> User_Tools;  // at most ten, in file order
  // The picture field's built-in picture (a PNG in the editor's own folder).
  std::string Builtin_Picture;
  std::string Shown_Picture;
  // The job's BMP picture as last converted (source, its stamp, the PNG).
  std::string Bmp_Source;
  File_Stamp Bmp_Stamp;
  std::string Bmp_Png;
  std::string Private_Folder;  // the editor's temporary folder ("" until made)
  bool Program_Ended = false;
  int Exit_Status = 0;
};

Editor_State_Type& Editor_State() noexcept;
// The state at program start; removes the editor's temporary folder.
void Reset_Editor();

// Marks the job as changed: the dialogs call it on OK, the importers and
// New after they made a job.
void Mark_Job_Changed() noexcept;

// The resources of the editor (menu 30001, dialogs 181 and 102), installed
// by Open_Main_Window.
platform::ui::ResourceTable Editor_Resources();

// ---------------------------------------------------------------------------
// Main window
// ---------------------------------------------------------------------------
void Open_Main_Window();
void Refresh_Main_Window();
// The five status-bar texts Refresh_Main_Window writes.
std::array<std::string, 5> Status_Texts();
void Set_Job_Menu_State(bool enabled);
void Set_Main_Buttons_State(bool enabled);
void Show_Job_Picture();
// A Windows bitmap decoded: uncompressed 1, 4, 8, 24 or 32 bits a pixel;
// nothing (and the reason in error) for a file it cannot read.
std::optional<platform::gfx::Raster> Decode_Bmp(std::span<const std::uint8_t> file, std::string* error = nullptr);
// The bitmap written as a PNG in the editor's private folder (its path);
// nothing, and a message naming the file, when it cannot be shown.
std::optional<std::string> Bmp_As_Png(const std::string& bmp_path, std::string& message);
// The built-in picture back into the picture field (New, Close).
void Show_Builtin_Picture();
void Insert_User_Tools();
void Show_About_Box();
// The About dialog's version text.
std::string About_Version_Text();

// ---------------------------------------------------------------------------
// Settings file
// ---------------------------------------------------------------------------
// The settings file's path for the state's system code.
std::string Settings_Path();
void Read_Editor_Settings();
// False (and a message box naming the file) when the file cannot be written.
bool Write_Editor_Settings();
// The lines Write_Editor_Settings writes, for the state as it stands.
std::vector<std::string> Settings_Lines();

// ---------------------------------------------------------------------------
// Commands on the job
// ---------------------------------------------------------------------------
// A path's code: the path without the extension of its file name (the
// last "." after the last separator); the directory part stays.
std::string Code_Of_Path(std::string_view path, char separator = '/');
// The part after the last separator.
std::string Base_Name(std::string_view path, char separator = '/');
// The part before the last separator ("" without one).
std::string Folder_Of(std::string_view path, char separator = '/');

void Job_Code_From_Command_Line();
void Load_Job();
void Reload_Job();
void New_Job();
void Open_Job();
void Close_Job();
// False when nothing was written (no code chosen, a failed load, a write error).
bool Save_Job();
void Save_Job_As();
void Print_Job_File();
void Check_External_Change();
// Before the job is dropped (Exit, New, Open, Close, a stop, an import):
// true when it may go. A job changed since Load or Save asks whether to
// save it (a failed save keeps it); No asks whether to drop it, No again
// keeps it (unless can_keep is false: a stop drops it).
bool Confirm_Drop_Job(bool can_keep = true);
// Writes the job to path (temporary name, then rename) as Save does, the
// job left as it was. False, with the writer's message in text, on failure.
bool Write_Job_File(const std::string& path, std::string& text);
// The stamp of a file as the change check takes it (all zero when missing).
File_Stamp Stamp_Of(const std::string& path);

// The PostScript of a text file's lines, one page per 64 lines (Courier
// 10 point on A4).
std::string Text_File_PostScript(const std::vector<std::string>& lines, std::string_view title);

// ---------------------------------------------------------------------------
// Refinement run, viewers and tools
// ---------------------------------------------------------------------------
// What Run starts: the argument vector and the folder.
struct Run_Command {
  std::vector<std::string> Argv;
  std::string Folder;
};
// The command for a run code and data code (blank: none), from the settings.
Run_Command Build_Run_Command(const std::string& run_code, const std::string& data_code);
void Run_Refinement_Program();
void Update_Viewer_Menu();
// The enabled state Update_Viewer_Menu gives each viewer item, by command.
std::map<int, bool> Viewer_Menu_States();
// The first file of the job with the extension ("" when none).
std::string Job_File_Of(std::string_view extension);
void View_Job_File(std::string_view extension);
void View_Unsaved_Job();
// Shows a file in the outside editor (settings) or the kit's editor window.
void Show_File(const std::string& path);
// Starts the tools whose menu identifier is command.
void Run_User_Tools(int command);

// ---------------------------------------------------------------------------
// Main program
// ---------------------------------------------------------------------------
// The commands and buttons whose dialogs other parts of the editor bring:
// each registers its routine by command or button number.
using Editor_Action = std::function<void()>;
std::map<int, Editor_Action>& Command_Actions() noexcept;
std::map<int, Editor_Action>& Button_Actions() noexcept;

// Installs the editor's bodies of the refinement core's front end (message
// lines dropped, stops through Stop_If_Flagged).
void Install_Editor_Front_End();
// The start, the message loop and the end; returns when the program ends.
void Editor_Main();
// Drops a message line of the compiled-in refinement modules.
void Discard_Message_Line(std::string_view text);
// Flag 0: nothing. Otherwise shows the text in an error box, offers to save
// a changed job that was read whole, and ends the program (status 1).
void Stop_If_Flagged(std::string_view text, int flag);

}  // namespace editor

#endif
