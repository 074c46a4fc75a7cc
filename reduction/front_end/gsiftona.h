// gsiftona, the windowed front end of the data-reduction program siftona:
// its state (Front_End_Settings), the data-reduction form 102 shown as the
// main window's contents, its own reader and writer of the .red control
// file, and the commands (New, Open, Save, Print, Exit, Run, the four View
// commands, Manual, About). The program over the wxWidgets backend is
// gsiftona_main.cpp; tests drive the same code through the headless backend.
#ifndef REDUCTION_FRONT_END_GSIFTONA_H
#define REDUCTION_FRONT_END_GSIFTONA_H

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/core_matrix.h"
#include "platform/ui/ui_backend.h"

namespace gsiftona {

using tavelox::Mat3;
using tavelox::Vec3;

inline constexpr int kMaxDomains = 24;

// What a control file sets, as the form shows it.
struct Form_Settings {
  std::string Title;         // at most 80 characters
  std::string Input_File;    // reflection file, at most 256
  std::string Output_Code;   // as read from "OUTFIL"; names the files shown
  std::string Spgr;          // at most 60
  std::array<float, 6> Cell{};
  bool Cell_Given = false;
  float Lambda = 0.0f;
  bool Lambda_Given = false;
  int Hkl_Type = 0;
  Mat3<float> Trans{};
  bool Trans_Given = false;
  bool Friedel = true;
  float Scale = 0.0f;
  bool Scale_Given = false;
  bool Powder = false;
  float Epsil = 0.0f;
  bool Epsil_Given = false;
  float Warn = 0.0f;
  Vec3<float> K{};
  bool K_Given = false;
  bool Domain = false;
  bool Twin = false;
  // The twin law.
  std::string Twin_Name;            // at most 80
  std::string Twin_Diffractometer;  // at most 20
  int Twin_Type = 0;
  std::string Twin_Spg;  // at most 40
  bool Twin_Spg_Given = false;
  Mat3<float> Twin_UB{};
  bool Twin_UB_Given = false;
  Mat3<float> Twin_T{};
  bool Twin_T_Given = false;
  // The domains in the order of their lines; a law of type 4 counts only
  // those after its unrotated first domain, which has no line of its own.
  int Twin_Domains = 0;
  std::array<Mat3<float>, kMaxDomains> Twin_Matrix{};
  // A domain given by an axis and an angle in degrees ("TWIN_rot") instead
  // of a matrix.
  std::array<bool, kMaxDomains> Twin_Rotation{};
  std::array<Vec3<float>, kMaxDomains> Twin_Axis{};
  std::array<float, kMaxDomains> Twin_Angle{};
};

struct Front_End_Settings {
  std::string System_Kind = "LINU";
  char Separator = '/';
  std::string Code;       // the control file's name up to its first "."
  std::string File_Name;  // the control file's name without directory
  std::string Work_Directory;
  std::string Suite_Directory;  // ZENTHROP
  Form_Settings Form;
  int Error_Mark = 0;  // 0 nothing, 1 a check of the form failed, -1 a read failed or the program ends
  bool K_Valid = false;  // the k-vector field holds three numbers
};

Front_End_Settings& Settings() noexcept;
// The state as at program start (the tests' reset; also resets the form).
void Reset_Gsiftona();
// Clears the settings as New does (the status bar keeps its texts).
void Clear_Settings();

// Resource and control numbers.
inline constexpr int kMenu = 30001;
inline constexpr int kToolBar = 30101;
inline constexpr int kStatusBar = 30200;
inline constexpr int kForm = 102;
inline constexpr int kAbout = 104;
inline constexpr int kAboutVersion = 1047;
inline constexpr int kNew = 40002, kOpen = 40003, kSave = 40005, kPrint = 40006, kExit = 40007, kRun = 40008,
                     kToolView = 40009, kManual = 40010, kAboutCommand = 40011, kViewOut = 40012, kViewRed = 40013,
                     kViewRej = 40014, kViewInt = 40015;
inline constexpr int kCodeField = 1004, kPowderCheck = 1024, kTitleField = 1002, kCellField = 1006,
                     kSpgrField = 1008, kWaveField = 1016, kFileField = 1011, kBrowseButton = 1012,
                     kFormatList = 1014, kTransField = 1019, kFriedelCheck = 1017, kScaleField = 1045,
                     kKField = 1021, kDomainCheck = 1022, kTwinCheck = 1025, kTwinName = 1027, kTwinMac = 1034,
                     kTwinType = 1030, kTwinSpg = 1032, kTwinCount = 1037, kTwinGrid = 1038, kTwinUB = 1042,
                     kTwinT = 1043, kHelpButton = 9;

// The items of the format list 1014 (item k is HKL_T = k - 1).
const std::vector<std::string>& Format_Items();

// ------------------------------------------------------------------ files
// The lines of a control file into the settings, as they stand (Open clears
// them first), HKL_T starting from siftona's default 1. False with the
// message (naming the line where one is to blame) in error.
bool Read_Reduction_Lines(std::span<const std::string> lines, Form_Settings& f, std::string& error);
// The control file of the settings, code naming its output.
std::vector<std::string> Reduction_File_Lines(const Form_Settings& f, std::string_view code);
// Settings().File_Name read into Settings().Form (error box and error mark -1
// on failure), and written (temporary name, renamed; error box and error
// mark 1 on failure, the program goes on).
bool Read_Reduction_File();
bool Write_Reduction_File();

// ------------------------------------------------------------------ form
// Loads form 102 as the main window's contents and creates its widgets.
void Open_Reduction_Form();
void Show_Reduction_Form();
void Form_Field_Changed(const platform::ui::Message& m);
void Choose_Reflection_File();
// Checks the form and takes it into the settings; false (error mark set,
// message shown) when a check fails.
bool Take_Reduction_Form();

// ------------------------------------------------------------------ program
// The date shown in the status bar, dd/mm/yyyy (tests fix it).
extern std::function<std::string()> Today_Text;
void Start_Up(const std::vector<std::string>& arguments, bool& ok);
// One message of the loop; false when the program is to end.
bool Handle_Message(const platform::ui::Message& m);
int Gsiftona_Main(const std::vector<std::string>& arguments);

// The commands, also for tests.
void New_Command();
void Open_Command();
void Save_Command();
void Print_Command();
void Run_Command();
void About_Command();
void Manual_Command();
bool View_Text_File(const std::string& name);

}  // namespace gsiftona

#endif
