// Raw-data retrieval (program harvolin): the command options and the
// instruction file, the numor loop with the archiver, the information file,
// the grouping of numors into output files and their names, the pattern
// builders by instrument with the three writers, the vertical integration of
// the KP3 two-dimensional detector and the reciprocal-space volume of the
// single-crystal area detectors. Console text goes to unit 6, answers come
// from unit 5 (textio units), so tests capture and feed both. Angles in
// degrees, reciprocal coordinates in reciprocal-lattice units. Error state of
// the library routines: Numor_Error / Numor_Error_Text of the numor module.
#ifndef REDUCTION_RETRIEVAL_RETRIEVAL_H
#define REDUCTION_RETRIEVAL_RETRIEVAL_H

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/core_matrix.h"
#include "patterns/patterns.h"
#include "rawdata/rawdata.h"
#include "rawdata/rawdata_merge.h"

namespace reduction::retrieval {

using tavelox::Mat3;
using tavelox::Vec3;

// ---- Dimensions of the settings

inline constexpr int kMaxPieces = 50;           // options ("-") of one command
inline constexpr int kMaxOptionNumbers = 100;   // numbers of one option
inline constexpr int kMaxNumorBlocks = 5;
inline constexpr int kMaxDetectors = 128;
inline constexpr int kMaxCells = 6400;
inline constexpr std::size_t kCommandLength = 1024;

// Units of the program's files (standard input 5 and output 6 aside).
inline constexpr int kLogUnit = 21;
inline constexpr int kInstructionUnit = 22;
inline constexpr int kInfoUnit = 23;
inline constexpr int kListUnit = 24;
inline constexpr int kMatrixUnit = 25;

// ---- Settings of one command (39.102)

struct Retrieval_Options_Type {
  // Reset by every parse.
  std::string Instrument;          // at most 4 characters
  bool Powder = true;
  std::string Data_Directory;      // with a final separator
  std::string Calibration_File;
  std::string Code;                // prefix of the output names, at most 40 characters
  int N_Blocks = 0;
  std::array<int, kMaxNumorBlocks> Block_Start{};
  std::array<int, kMaxNumorBlocks> Block_End{};
  int Step = 1;
  bool Skip = false;
  int Skip_Modulus = 0;
  bool Info = false;
  bool Add = false;
  float Delta_T = 0.0f;
  bool Label = false;
  bool Format_Given = false;
  int Format = 1;
  int Detector = 0;
  int Year = 0;
  int Cycle = 0;
  bool Year_Cycle_Valid = false;
  float Norm_Value = -1.0f;
  float Signed_Norm_Value = 0.0f;
  bool Verbose = false;
  // Kept from one command to the next.
  float Zero_Shift = 0.0f;
  float X_Min = 0.0f;
  bool X_Min_Given = false;
  float X_Max = 0.0f;
  bool X_Max_Given = false;
  int Add_Block = 0;
  bool Use_Angles = false;
  bool Use_Permutation = false;
  float Percent = 100.0f;
  Mat3<float> UB{};
  float UB_Wave = 0.0f;
  bool UB_Read = false;
  bool Wave_Read = false;
  std::vector<bool> Detector_Excluded = std::vector<bool>(kMaxDetectors, false);  // detector d at d - 1
  int N_Excluded_Detectors = 0;
  std::vector<bool> Cell_Excluded = std::vector<bool>(kMaxCells, false);          // point i at i - 1
  int N_Excluded_Cells = 0;
};

inline thread_local Retrieval_Options_Type Retrieval_Options;

// The whole module as at program start: the settings (kept ones included),
// the KP3 tables and the run state of the driver.
void Reset_Retrieval();

// Parses one command into Retrieval_Options; failure true after the first
// option that is refused (its message, when it has one, is already written).
void Read_Command_Options(std::string_view command, bool& failure);

// The 71 lines of the usage text on standard output.
void Write_Usage();
const std::vector<std::string>& Usage_Lines();

// Reads the next command of the instruction file open on kInstructionUnit.
enum class Instruction_Read { Command, End, Unreadable };
Instruction_Read Read_Instruction_Command(std::string& command, bool first_command, int& processed_lines);

// ---- Grouping and names (39.104)

struct Numor_Groups {
  std::vector<int> Group;          // per numor, 0 = none
  std::vector<float> Temperature;  // per numor, the temperature grouping's record
  int N_Groups = 0;
  bool Left_Out = false;           // the temperature windows missed a numor
};

// numbers[i] and temperatures[i] of the n numors read; log lines go to
// log_unit when it is open. Writes the left-out report itself.
Numor_Groups Group_Numors(std::span<const int> numbers, std::span<const float> temperatures,
                          const Retrieval_Options_Type& options, int log_unit = kLogUnit);

// Name of group g (1-based) with its extension; previous holds the name of
// the group before (blank at the start of a command) and becomes this one.
std::string Output_File_Name(int g, const Numor_Groups& groups, std::span<const int> numbers,
                             std::span<const float> temperatures, const Retrieval_Options_Type& options,
                             std::string& previous);

// ---- KP3 two-dimensional detector (39.106)

inline constexpr int kKP3Detectors = 128;
inline constexpr int kKP3Cells = 128;

// The process-wide tables of the integration (efficiencies 1, every cell
// active, no calibration) as at program start.
void Reset_KP3_Tables();

// The active numors into the image "kp3.bin" (working directory) and one
// pattern; failures through Numor_Error (nothing written).
void Integrate_KP3_Detector(std::span<const tavelox::rawdata::Powder_Numor_Type> numors, int n,
                            const std::vector<bool>& active, const std::vector<bool>& excluded,
                            tavelox::patterns::Diffraction_Pattern_Type& pattern, std::optional<float> norm = std::nullopt,
                            std::optional<float> percent = std::nullopt,
                            const tavelox::rawdata::Calibration_Type* calibration = nullptr);

// The calibration image "calib_kp3.bin"; false with Numor_Error set when the
// calibration is not a 128 x 128 one or the file cannot be written.
bool Write_KP3_Calibration_Image(const tavelox::rawdata::Calibration_Type& calibration,
                                 std::string_view file_name = "calib_kp3.bin");

// The cells of the band a percentage selects (1-based, first and last).
std::array<int, 2> KP3_Band(std::optional<float> percent);

// ---- Reciprocal-space volume (39.107)

// The answers of the dialogue, kept after the call.
struct HKL_Volume_Request {
  Vec3<float> U_Min{};
  Vec3<float> U_Max{};
  std::array<int, 3> Divisions{};
};
inline thread_local HKL_Volume_Request HKL_Request;

inline constexpr long long kMaxVolumeBytes = 500000000;

// The dialogue on units 5 and 6, the voxel binning of every pixel of every
// frame and the file "Z_hkl_<first>_<last>.bin". False when the input ended
// (or an empty answer was given) before the dialogue was complete, or the
// file could not be written (message written).
bool Build_HKL_Volume(std::span<const tavelox::rawdata::SXTAL_Numor_Type> numors, int n);

// The binning and hole filling of Build_HKL_Volume without the dialogue:
// V (nh, nk, nl, first index fastest) from every pixel of the numors.
void Bin_HKL_Volume(std::span<const tavelox::rawdata::SXTAL_Numor_Type> numors, int n,
                    const HKL_Volume_Request& request, std::vector<float>& volume);

// Every interior voxel of V whose average is below 0.001 becomes the mean of
// its six face neighbours as they were before any filling; faces stay.
void Fill_HKL_Holes(std::vector<float>& volume, const std::array<int, 3>& divisions);

// Whether one volume of these divisions (4 bytes a voxel) fits the limit.
bool HKL_Divisions_Fit(const std::array<int, 3>& divisions);

// The volume file: header of 112 bytes and V; false when it cannot be written.
bool Write_HKL_Volume(std::string_view file_name, const std::array<float, 6>& reciprocal_cell,
                      const std::array<int, 3>& divisions, std::span<const float> volume);

// ---- The program

inline constexpr std::string_view kArchiverDefault = "7z e -y";
// The archiver command (trimmed text, at most 80 characters; absent: the default).
void Set_Archiver_Command(std::optional<std::string_view> text = std::nullopt);

// One whole run: args are the arguments after the program name. Returns the
// exit status (0 when every output was written), after the final prompt.
int Run_Harvolin(std::span<const std::string> args);

}  // namespace reduction::retrieval

#endif
