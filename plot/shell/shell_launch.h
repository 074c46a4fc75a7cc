// The plotting program as the suite's launcher: the names of the programs
// it starts, how each command of the Ext. Applications and Help menus and
// the tool bar becomes an argument vector (with its working folder and
// whether the program waits), the start itself through the platform's
// process runner, and the runs whose result comes back as a profile (the
// refinement program, its sequential form of dialog 151, the
// pair-distribution program).
//
// Every file name, path and field text is one argument of its own and
// reaches the program verbatim; only the configured commands (editor,
// browser, reader, terminal, file manager, console prefix) are split into
// words, once, on blanks with double quotes grouping. No shell reads any of
// it. A program that cannot be started is reported with its name.
#ifndef PLOT_SHELL_SHELL_LAUNCH_H
#define PLOT_SHELL_SHELL_LAUNCH_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui_resources.h"
#include "plot/profile_tools/records/profile_tools_records.h"

namespace plot::shell {

// The names of the programs and addresses (set by operating system at
// start; the refinement program, the console prefix and the editor,
// browser and reader commands are preferences).
struct Launch_Names {
  std::string File_Explorer, Terminal_Program;
  std::string Editor_Program, Viewer_Program, Bond_Valence_Program, Irreps_Program, Density_Map_Program;
  std::string Dicvol_Program, Kvector_Program, Treor_Program, Raw_Data_Program, Ito_Program, PDF_Program;
  std::string Web_Site_Address, Download_Address;
  int Editor_Window = 0;  // the internal text editor's window (0: closed)
};
Launch_Names& Launchers();
// The names of the system "WIND", "LINU" or "MACO".
void Set_Launch_Names(std::string_view os_code);

// One start: the argument vector, the working folder ("" = the program's
// own) and whether this program waits for it to end.
struct Launch {
  std::vector<std::string> argv;
  std::string folder;
  bool wait = false;
  friend bool operator==(const Launch&, const Launch&) = default;
};

// Suite_Path + separator + name: a program of the suite's folder.
std::string Suite_Program(std::string_view name);
// Suite_Path + separator + "docs" + separator + name.
std::string Suite_Document(std::string_view name);
// The last control file's path without its extension followed by suffix,
// kept only when that file exists ("" otherwise, or without a control file
// or extension).
std::string Derived_Control_Name(std::string_view suffix);

// The commands that need no file chosen first (Ext. Applications, Help and
// the tool bar's "Edit a VMF file"): the start, or nothing for a command
// that is not a plain start (or the internal editor's case).
std::optional<Launch> Plain_Command_Launch(int command);
// The commands that start a program on a chosen file (40188, 40192, 40178,
// 40193, 40197); for 40192 the file is the copy "ito_inp.dat".
Launch Chosen_File_Launch(int command, std::string_view file);
// The "Save peaks" formats that offer a run (40098, 40160, 40177, 40191).
Launch Peak_File_Launch(int command, std::string_view file);
// The refinement program on a code and a data argument (blank: none).
Launch Refinement_Launch(std::string_view code, std::string_view data);
// The pair-distribution program on a structure file name.
Launch PDF_Launch(std::string_view name);
// The refinement program from the suite's folder with the sequential words.
Launch Sequential_Launch(const std::vector<std::string>& words);

// Starts l; false with a message naming the program when it cannot start.
bool Start_Launch(const Launch& l, std::string& message);
// Starts l and shows the message box when it cannot start.
bool Start_Or_Report(const Launch& l);

// A text file in the internal editor (Use_Internal_Editor) or in
// Text_Editor; an empty name opens the editor empty.
void Open_Text_File(std::string_view file);

// The Ext. Applications, Help and tool-bar starts of the root window
// (true when command was one of them).
bool Launch_Command(int command);

// What a run leaves: the new profile's records (not yet in the table).
struct Run_Result {
  profile_tools::Diffraction_Pattern_Type Mono;
  profile_tools::PRF_Profile_Type Prf;
};

// The refinement run: status 0 with the profile read, -1 otherwise (a
// cancelled selection or question included; the boxes shown here).
int Run_Refinement_Program(Run_Result& result);
// The pair-distribution run on name (cut to its file name in place).
int Run_PDF_Program(std::string& name, Run_Result& result);
// Dialog 151: the argument text of a sequential run ("seq ..."), its words
// for the argument vector, status 0, or -1 with "Cancelled".
struct Sequential_Arguments {
  std::string text;
  std::vector<std::string> words;
};
void Sequential_Run_Dialog(Sequential_Arguments& arguments, int& status, std::string& message);

// The result run of 40135, 40207 and 40213: the loaded profiles stay until
// the run has produced its profile, which then replaces them; a failed or
// cancelled run leaves the plot as it was (after "Error loading PRF file
// ..."). which: 0 refinement, 1 pair distribution on pdf_file.
void Result_Run(int which, std::string pdf_file = {});

inline constexpr int kDialogSequential = 151;
std::vector<platform::ui::DialogResource> Launch_Dialog_Resources();

// Program-start state of the launcher (the tests' reset).
void Reset_Launch_State();

}  // namespace plot::shell

#endif
