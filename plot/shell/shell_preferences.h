// The plotting program's preferences: the record with its defaults, the
// preferences file ("vlmar" + version digits + ".set", 59 fixed-column
// lines) with its reader and writer, where the file is looked for and saved,
// the hand-over of the graph settings to the views, and the start of the
// outside programs the preferences name (split into words once, started from
// an argument vector, never through a shell).
#ifndef PLOT_SHELL_SHELL_PREFERENCES_H
#define PLOT_SHELL_SHELL_PREFERENCES_H

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "foundations/textio_fixed_text.h"

namespace plot::shell {

namespace tx = tavelox::textio;

struct Curve_Style_Type {
  int Line_Colour = 0;
  int Line_Style = 0;
  int Line_Pitch = 1;
  int Marker_Colour = 0;
  int Marker_Type = 2;
  int Marker_Size = 5;
  bool Match_Colour = true;
  friend bool operator==(const Curve_Style_Type&, const Curve_Style_Type&) = default;
};

struct Text_Style_Type {
  int Colour = 0;
  int Position = 3;
  int Font = 1;
  int Style = 1;
  int Size = 12;
  friend bool operator==(const Text_Style_Type&, const Text_Style_Type&) = default;
};

struct Prf_Curve_Style_Type {
  int Colour = 0;
  int Line_Style = 0;
  int Line_Pitch = 1;
  int Marker_Type = 2;
  int Marker_Size = 5;
  friend bool operator==(const Prf_Curve_Style_Type&, const Prf_Curve_Style_Type&) = default;
};

struct Preferences_Type {
  int Main_Width = 800;
  int Main_Height = 500;
  int Main_Background_Colour = 130 + 256 * 200 + 65536 * 130;
  int Main_Text_Colour = 65536 * 255;
  bool Main_Window_Flag = true;
  bool Always_Save_Context = false;
  bool Use_Internal_Editor = true;
  tx::FixedText<512> Suite_Path;
  tx::FixedText<200> Text_Editor, Web_Navigator, Pdf_Reader, Cif_Viewer, Ps_Viewer, Compression_Program;
  tx::FixedText<30> Refinement_Program, Console_Prefix;
  std::array<Curve_Style_Type, 12> Curve_Styles{};
  tx::FixedText<50> Single_Title, Multi_Title;
  int Graph_Background_Colour = 0, Graph_Foreground_Colour = 0;
  Text_Style_Type Title_Text, Label_X_Text, Label_Y_Text, Legend_Text, Scale_X_Text, Scale_Y_Text;
  Prf_Curve_Style_Type Ycalc_Style, Ydif_Style;
  int Reflection_Colour = 0, Reflection_Pitch = 1;
  bool Live_Reflections = false;
  int Excluded_Colour = 0;
  bool Show_Excluded = true, Ignore_Excluded_At_Sides = false, Excluded_Match_Foreground = true;
  bool Hide_Negative_Values = true;
  tx::FixedText<120> Contour_Title;
  std::array<int, 4> Contour_Colours{};
  int Contour_Type = 1, Contour_Granularity = 20, Contour_Levels = 30;
  std::array<int, 20> Custom_Level_Colours{};
  tx::FixedText<50> Graph3D_Title;
  int Graph3D_Background_Colour = 0;
  tx::FixedText<50> Surface_Title;
  std::array<int, 4> Surface_Colours{};
  int Surface_Type = 1;
  int Qv_Background_Colour = 0, Qv_Foreground_Colour = 0;
  bool Qv_Show_Excluded = true;
  int Qv_Excluded_Colour = 0;
  friend bool operator==(const Preferences_Type&, const Preferences_Type&) = default;
};

Preferences_Type& Preferences();

// Operating-system codes of the program state.
enum class Os_Code { Windows, Linux, Mac };

// The start-up values: main window, program commands by operating system,
// Suite_Path from ZENTHROP when that names a folder.
void Set_Startup_Preferences(Os_Code os = Os_Code::Linux);
// Every field whose default is not a start-up one.
void Set_Default_Preferences();

// "vlmar" + the digit before the point of the version + the two behind it.
std::string Preferences_File_Name(std::string_view version);
// HOME/.zts/<name> (Linux and Mac); the folder is created when write is true.
std::string Preferences_File_Path(bool create_folder = false);

// Reads the file into Preferences() in file order; status 0 only when the
// whole file was read, otherwise -1 and a message naming the file and line.
void Read_Preferences_File(std::string_view path, int& status, std::string& message);
// Writes the file to Preferences_File_Path (under a temporary name, renamed);
// status 0 when written.
void Write_Preferences_File(int& status, std::string& message, std::string_view mode = "global");
// The same to a given path.
void Write_Preferences_File_To(std::string_view path, int& status, std::string& message);
// The 59 lines of the file for the present preferences.
std::string Preferences_File_Text();

// Start-up: defaults, then the file when it exists. Returns the text of the
// message box to show after the main window opens (empty: none).
std::string Load_Startup_Preferences();

// Copies the curve styles and the 2-D and PRF settings into the views, and
// the 3-D, surface and contour settings into the multi-pattern graphs.
void Apply_Graph_Preferences();

// Starts an outside command of the preferences with extra arguments: the
// command is split into words once (double quotes group), started from that
// argument vector. False with a message when it is blank or cannot start.
bool Start_Outside_Command(std::string_view command, std::span<const std::string> extra, std::string& message);

// Program-start state of the preferences (the tests' reset).
void Reset_Preferences();

}  // namespace plot::shell

#endif
