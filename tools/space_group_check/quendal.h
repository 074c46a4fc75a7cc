// quendal, the space-group checking program: it selects the space groups
// compatible with the systematic absences of a reflection list (single-crystal
// intensities with their standard deviations, or integrated intensities of a
// powder pattern). The settings record and its keyword input file, the
// selection with its report (the trim(code) + ".spg" file and the same lines
// in the library's Info Window), the Browse action that pre-fills the dialog
// from a reflection file's header, and the shell: dialog 102, the command
// line, help and Run. Everything runs headless through platform/ui; the
// program installs the wxWidgets backend.
#ifndef TOOLS_SPACE_GROUP_CHECK_QUENDAL_H
#define TOOLS_SPACE_GROUP_CHECK_QUENDAL_H

#include <array>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendal {

// The program-wide settings. Texts are kept trimmed (the fixed lengths of the
// Fortran record only bound what is read).
struct Selection_Settings_Type {
  std::string code;             // the report is trim(code) + ".spg"
  std::string title;            // replaced by a powder file's first line
  std::string reflection_file;  // name of the reflection file
  std::string input_file;       // keyword input file from the command line
  std::string job_directory;
  std::string working_directory;  // ends with the separator
  char crystal_system = 'M';      // one of M, O, T, R, H, C
  char centred_letter = 'y';      // as shown in the report ("Check centred cells?")
  bool check_centred = true;
  float threshold_percent = 3.0f;  // observed-intensity threshold, % of the maximum
  float n_sigma = 3.0f;            // single crystal: good when I > n_sigma * sigma(I)
  int format_code = 0;             // 0 SHELX columns, 1 free format, 2 CIF
  bool powder = false;
  bool cif_file = false;
  float wavelength = 0.0f;
  std::array<float, 3> cell_lengths{};
  std::array<float, 3> cell_angles{};
  float max_angle = 40.0f;  // powder: largest 2theta, degrees
  float n_fwhm = 1.5f;      // powder: separation of neighbours in FWHMs
  int error_flag = 0;
  std::string os_name = "UNIX";
  char separator = '/';
  std::string suite_directory;  // the ZENTHROP installation folder (help)
};

Selection_Settings_Type& Selection_Settings() noexcept;
// The settings as at program start, the working folder the current one.
void Reset_Quendal();

// The defaults of the start-up (step 4 of the program's start): everything but
// n_sigma and check_centred, which keep their values.
void Set_Default_Settings(Selection_Settings_Type& s);

// Reads the keyword input file named by input_file (when not blank) into the
// settings and validates the crystal system and the centring letter; sets
// error_flag on failure (with the message boxes of the library). An illegal
// crystal-system letter keeps the previous value; a value that does not read
// as a number names the file, line and keyword and keeps the previous value.
void Read_Input_File();

// One candidate of a selection.
struct Candidate {
  int entry = 0;      // entry of the space-group information table (1-612)
  int number = 0;     // IT number
  std::string hm;     // Hermann-Mauguin symbol as printed (first letter kept, rest lower case)
  std::string hall;   // Hall symbol of the table entry
  int absences = 0;   // forbidden reflections that are weak or not good
  int positions = 0;  // powder: distinct reflection positions up to max_angle
  float merit = 0.0f; // powder: largest positions / positions
};

// What a run of the selection found (for the report and the tests).
struct Selection_Result {
  enum class Outcome { Reported, Refused, Too_Few_Good } outcome = Outcome::Refused;
  int n = 0;          // reflections kept
  int good = 0;       // good reflections
  float i_max = 0.0f;
  float i_min_obs = 0.0f;
  int tested = 0;     // entries of the crystal system's range
  std::vector<Candidate> candidates;  // in the report's order
  std::vector<std::string> report;    // the report file's lines
};

// The Run of the program: reads reflection_file (relative to the current
// folder), selects, writes trim(code) + ".spg" (through a temporary name) and
// the same lines to the Info Window. Too few good reflections show the alert
// after writing the report so far (banner, conditions, the reflections read);
// a reflection line that cannot be read stops the run naming the file and
// line, writing nothing; the dialog stays open in every case.
Selection_Result Select_Space_Groups();

// Positions the lines of a CIF file on the first data line of its reflection
// loop: the index of that line (lines.size() when the loop is not found) and
// whether the loop carries the Nonius items.
std::size_t Position_Cif_Reflections(const std::vector<std::string>& lines, bool& nonius);

// CIF items of a reflection file: key "wave" (the wavelength) or "symmetry"
// (the cell setting); blank when missing or "?".
std::string Read_Cif_Item(const std::vector<std::string>& lines, std::string_view key);
// Any single-valued item; nothing when missing, blank or "?".
std::optional<std::string> Get_Cif_Value(const std::vector<std::string>& lines, std::string_view item);

// The shell. Control numbers of dialog 102.
inline constexpr int kDialog = 102;
inline constexpr int kReflectionFileField = 1002;
inline constexpr int kBrowseButton = 1003;
inline constexpr int kCrystalSystemList = 1005;
inline constexpr int kCentredCheck = 1006;
inline constexpr int kCodeField = 1008;
inline constexpr int kMaxAngleField = 1010;
inline constexpr int kThresholdField = 1012;
inline constexpr int kFwhmField = 1015;
inline constexpr int kTitleField = 1018;
inline constexpr int kCellField = 1020;
inline constexpr int kWavelengthField = 1022;
inline constexpr int kFormatList = 1024;
inline constexpr int kSigmaField = 1027;
inline constexpr int kRunButton = 1028;
inline constexpr int kExitButton = 1029;
inline constexpr int kHelpButton = 9;

// Installs the program's resources (dialog 102) with the platform layer.
void Install_Quendal_Resources();
// Start-up steps 1 to 5: main window, system, folders, defaults, table.
void Initialise_Program();
// Step 6: input file, job folder (made current) and code from argument 1.
void Get_Command_Line(const std::vector<std::string>& arguments);
// Loads and shows dialog 102 (modeless) with the settings.
void Settings_To_Dialog();
// Reads the dialog back into the settings; false (error_flag 1, the message
// shown) when the values cannot be taken.
bool Settings_From_Dialog();
// The Browse button.
void Browse_Reflection_File();
// The dialog with its events until Exit or a close request.
void Run_Selection_Dialog();
// The whole program: start-up, input file, dialog, shut-down; the exit status.
int Quendal_Main(const std::vector<std::string>& arguments);

}  // namespace quendal

#endif
