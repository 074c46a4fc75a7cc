// The numor module: the institute's raw-data files (numors, one text file of
// blocks per measurement, named by a six-digit number) read into records, the
// directories of the raw-data store and the finding of a numor in it. Reals
// are 32-bit; arrays are 0-based here, line and value numbers in messages and
// in the routines' Start/End arguments count from 1. Stored directories use
// "\" as separator and end with one; file-system calls map both "\" and "/"
// to the platform's separator. Error state: Numor_Error / Numor_Error_Text.
#ifndef TAVELOX_RAWDATA_RAWDATA_H
#define TAVELOX_RAWDATA_RAWDATA_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/core_error_state.h"
#include "foundations/core_matrix.h"
#include "foundations/textio_fixed_text.h"

namespace tavelox::rawdata {

using textio::FixedText;

// ---- Bounds applied to every count read from a file, before anything is
// allocated: far above any instrument's numors, low enough that a corrupt
// header cannot exhaust memory.
inline constexpr std::int64_t kMaxNumorFileBytes = std::int64_t{1} << 28;  // 256 MiB
inline constexpr int kMaxBlockValues = 1 << 24;                           // values of one F, I or J block
inline constexpr std::int64_t kMaxNumorCells = std::int64_t{1} << 25;     // N_Data x N_Frames of a record
inline constexpr int kMaxPerFrameRows = 4096;                             // rows of Per_Frame_Values

// ---- Records

struct Powder_Numor_Type {
  int Numor = 0;
  int Principal_Angle = 0;
  int Calc_Angle_Type = 0;
  FixedText<32> Header;
  FixedText<12> Instrm;
  FixedText<32> Title;
  FixedText<8> Scan_Type;
  std::array<float, 5> Angles{};  // phi, chi, omega, gamma, psi
  float Scan_Start = 0.0f;
  float Scan_Step = 0.0f;
  float Scan_Width = 0.0f;
  float Monitor = 0.0f;
  float Time = 0.0f;
  float Wave = 0.0f;
  float Temp_Setpoint = 0.0f;
  float Temp_Regul = 0.0f;
  float Temp_Sample = 0.0f;
  float Voltmeter = 0.0f;
  float Mag_Field = 0.0f;
  int N_Data = 0;
  int N_Frames = 0;
  int N_Angles = 0;
  std::array<int, 11> Int_Params{};
  Matrix<float> Per_Frame_Values;  // (row, frame); allocated while not empty
  Matrix<float> Counts;            // (cell, frame)
};

struct SXTAL_Numor_Type {
  FixedText<512> Filename;
  int Numor = 0;
  int Principal_Angle = 0;
  int Calc_Angle_Type = 0;
  FixedText<32> Header;
  FixedText<12> Instrm;
  FixedText<32> Title;
  FixedText<8> Scan_Type;
  std::array<float, 3> HKL_Min{};
  std::array<float, 3> HKL_Max{};
  std::array<float, 5> Angles{};
  Mat3<float> UB{};
  std::array<float, 3> Delta_HKL{};
  float Scan_Start = 0.0f;
  float Scan_Step = 0.0f;
  float Scan_Width = 0.0f;
  float Preset = 0.0f;
  float Wave = 0.0f;
  float Extra_Real = 0.0f;
  float Coupling_Factor = 0.0f;
  float Temp_Setpoint = 0.0f;
  float Temp_Regul = 0.0f;
  float Temp_Sample = 0.0f;
  float Voltmeter = 0.0f;
  float Mag_Field = 0.0f;
  int N_Data = 0;
  int N_Frames = 0;
  int N_Angles = 0;
  std::array<int, 11> Int_Params{};
  int Header_Lines = 0;
  int Lines_Per_Frame = 0;
  std::vector<int> Selected_Frames;
  Matrix<float> Per_Frame_Values;
  Matrix<float> Counts;
};

// One labelled list: Count entries, their 40-character labels and values; the
// vectors are empty while Count is 0.
template <typename Value>
struct Labelled_List {
  int Count = 0;
  std::vector<FixedText<40>> Labels;
  std::vector<Value> Values;
};

struct Generic_Numor_Type {
  int Numor = 0;
  FixedText<4> Instrument;
  FixedText<10> Experiment_Name;
  FixedText<20> Date;
  FixedText<80> Sample_Name;
  Labelled_List<FixedText<80>> Sample_Info;
  Labelled_List<float> Optics_Params;
  Labelled_List<float> Mono_Motors;
  Labelled_List<float> Diffr_Motors;
  Labelled_List<float> Detector_Params;
  Labelled_List<int> Acq_Flags;
  Labelled_List<float> Acq_Params;
  Labelled_List<float> Sample_Status;
  Labelled_List<int> Counts_Info;
};

// ---- Module state

inline thread_local bool Numor_Error = false;
inline thread_local ErrorText Numor_Error_Text;
inline thread_local bool Numor_Header_Only = false;

inline void Clear_Error_Numor() noexcept { clear_error(Numor_Error, Numor_Error_Text); }

// The directories, stored with "\" separators and a final "\" (blank: unset).
struct Numor_Directories {
  std::string Data_Directory;
  bool Data_Directory_Exists = false;
  std::string Temp_Directory;
  bool Temp_Directory_Exists = false;
  std::string Instrument_Directory;
  bool Instrument_Directory_Exists = false;
  std::string Geometry_Directory;
  bool Geometry_Directory_Exists = false;
  std::string Unpack_Command;
  int Cycle_Year = 0;
  int Cycle_Number = 0;
};
const Numor_Directories& Numor_State() noexcept;

// The module as at program start: error state, header-only flag, directories,
// unpack command, cycle, block state, the calibration and the open KX5 numors;
// an unpacked copy still on disk is removed.
void Reset_Rawdata();

// ---- Records' routines

void Init_Powder_Numor(Powder_Numor_Type& numor, std::optional<int> n_angles = std::nullopt,
                       std::optional<int> n_data = std::nullopt, std::optional<int> n_frames = std::nullopt);
void Init_SXTAL_Numor(SXTAL_Numor_Type& numor, std::optional<int> n_angles = std::nullopt,
                      std::optional<int> n_data = std::nullopt, std::optional<int> n_frames = std::nullopt);
// Note the order: N_Data before N_Angles, as the callers pass them.
void Allocate_Powder_Numors(int n, std::optional<int> n_data, std::optional<int> n_angles,
                            std::optional<int> n_frames, std::vector<Powder_Numor_Type>& numors);
void Allocate_SXTAL_Numors(int n, std::optional<int> n_data, std::optional<int> n_angles,
                           std::optional<int> n_frames, std::vector<SXTAL_Numor_Type>& numors);

// ---- Directories

// A stored path ("\" or "/" separators) in the platform's form.
std::string Native_Path(std::string_view stored);

void Set_Data_Directory(std::string_view dir);
void Set_Instrument_Directory(std::optional<std::string_view> work_dir = std::nullopt,
                              std::optional<std::string_view> instrument = std::nullopt,
                              std::optional<int> year = std::nullopt, std::optional<int> cycle = std::nullopt);
void Set_Geometry_Directory(std::optional<std::string_view> dir = std::nullopt);
// QIVDATA (unset or blank: no data directory, which Find_Numor_File reports
// as not found); TMPDIR, else the system's temporary directory.
void Set_Default_Data_Directory();
void Set_Default_Temp_Directory();
void Set_Default_Data_Directories();

// ---- Numor lines and blocks

// A numor held in memory: the file's bytes once, with an index of its lines.
// A line is seen as its first 80 characters (a shorter one reads as padded
// with blanks; a final carriage return is dropped). Lines count from 1.
class Numor_Lines {
 public:
  Numor_Lines() = default;
  Numor_Lines(std::string text, std::string file_name);

  int size() const noexcept { return static_cast<int>(starts_.size()); }
  // Line i (1..size()) up to its 80th character, without padding; "" outside.
  std::string_view line(int i) const noexcept;
  const std::string& file_name() const noexcept { return file_name_; }

 private:
  std::string text_;
  std::string file_name_;
  std::vector<std::uint32_t> starts_;
  std::vector<std::uint32_t> lengths_;
};

// Reads a whole file into lines; false (lines empty) when it is missing,
// unreadable, empty or larger than kMaxNumorFileBytes.
bool Read_Numor_Lines(std::string_view file_name, Numor_Lines& lines);

enum Block_Kind : int { kBlockR = 0, kBlockA, kBlockS, kBlockF, kBlockI, kBlockJ, kBlockV };

struct Numor_Block_Table_Type {
  int M = 0;                // occurrences per kind (the largest count)
  std::vector<int> Bounds;  // [(kind * M + occurrence) * 2 + 0/1]: start/end line
  // Start or end line of an occurrence (1-based); 0 when the table does not hold it.
  int Start(int kind, int occurrence) const noexcept;
  int End(int kind, int occurrence) const noexcept;
};

inline thread_local std::array<int, 7> Numor_Block_Counts{};
inline thread_local Numor_Block_Table_Type Numor_Block_Table;
inline thread_local std::vector<std::string> Block_Text_Lines;
inline thread_local int N_Block_Text_Lines = 0;
inline thread_local std::vector<int> Block_Int_Values;
inline thread_local int N_Block_Int_Values = 0;
inline thread_local std::vector<float> Block_Real_Values;
inline thread_local int N_Block_Real_Values = 0;
// True after a block read that met a malformed field or a block shorter than
// its header declares (the message names file, block and line); false after
// any other block read. An absent block is not a fault.
inline thread_local bool Numor_Block_Fault = false;

void Count_Numor_Blocks(const Numor_Lines& lines, int n_lines);
void Locate_Numor_Blocks(const Numor_Lines& lines, int n_lines);
void Read_R_Block(const Numor_Lines& lines, int start, int end, int& numor_number, int& third_value);
// text keeps its size (the caller's length); the data lines are joined into it.
void Read_A_Block(const Numor_Lines& lines, int start, int end, int& n_chars, std::string& text);
void Read_S_Block(const Numor_Lines& lines, int start, int end, int& s1, int& s2, int& s3, int& s4, int& s6);
void Read_F_Block(const Numor_Lines& lines, int start, int end);
void Read_I_Block(const Numor_Lines& lines, int start, int end);
void Read_J_Block(const Numor_Lines& lines, int start, int end);
void Read_V_Block(const Numor_Lines& lines, int start, int end);

// One fixed field: an integer with blanks ignored and an optional sign (blank
// reads 0), and a real whose field without a decimal point has its last
// eight digits as decimals. Nothing for anything else.
std::optional<int> Numor_Int_Field(std::string_view field) noexcept;
std::optional<float> Numor_Real_Field(std::string_view field) noexcept;

// ---- Powder numors

// info true: header only. Paths may use "\" or "/" and have any length.
void Read_Powder_Numor(std::string_view file_name, std::string_view instrument_name, Powder_Numor_Type& numor,
                       std::optional<bool> info = std::nullopt);
void Read_Powder_Numor_KP1(std::string_view file_name, Powder_Numor_Type& numor);
void Read_Powder_Numor_KP2(std::string_view file_name, Powder_Numor_Type& numor);
void Read_Powder_Numor_KP3(std::string_view file_name, Powder_Numor_Type& numor);
void Read_Powder_Numor_KP4(std::string_view file_name, Powder_Numor_Type& numor);
void Read_Powder_Numor_KP5(std::string_view file_name, Powder_Numor_Type& numor);
// The same readers on lines already in memory (the file-name forms read the
// file and call these; the fuzz harnesses call them directly).
void Read_Powder_Numor_KP1(const Numor_Lines& lines, Powder_Numor_Type& numor);
void Read_Powder_Numor_KP2(const Numor_Lines& lines, Powder_Numor_Type& numor);
void Read_Powder_Numor_KP3(const Numor_Lines& lines, Powder_Numor_Type& numor);
void Read_Powder_Numor_KP4(const Numor_Lines& lines, Powder_Numor_Type& numor);
void Read_Powder_Numor_KP5(const Numor_Lines& lines, Powder_Numor_Type& numor);

void Read_Generic_Numor_KP5(std::string_view file_name, Generic_Numor_Type& numor);
void Read_Generic_Numor_KP5(const Numor_Lines& lines, Generic_Numor_Type& numor);

// ---- Finding numors in the store

// path: the file to read or blank; full_path: the raw-data path tried last.
// A compressed numor is unpacked by the archiver (Unpack_Command split into
// words, the compressed path as last argument, its standard output sent to a
// fresh file of the temporary directory named by instrument and numor); a
// failed unpack sets Numor_Error and gives a blank path. The copy lives until
// Discard_Unpacked_Numor, the next Find_Numor_File or Reset_Rawdata.
void Find_Numor_File(int numor, std::string_view instrument, std::string& path,
                     std::optional<int> year = std::nullopt, std::optional<int> cycle = std::nullopt,
                     std::string* full_path = nullptr);
// Removes the copy the last unpack made (nothing when there is none).
void Discard_Unpacked_Numor();
void Set_Unpack_Command(std::string_view command);
// The words the archiver starts with (the command split once, when set).
const std::vector<std::string>& Unpack_Command_Words() noexcept;
// Restart true: from cycle 7 of the current year (platform clock); false:
// stays; absent: one cycle back. Blank text once the walk reaches year 72.
void Step_Reactor_Cycle(std::string& cycle_text, std::optional<bool> restart = std::nullopt);
// Lines before the first "SSSSSSSSSS" marker and lines of the first frame
// (marker included); the file is read on a stream owned by the call.
void Count_Numor_Frame_Lines(std::string_view file_name, int& n_header_lines, int& n_frame_lines);

// The store's names: six-digit numor text, cycle text ("235"), and the path of
// a numor below a cycle or fixed directory ("data", "data-1") in stored form.
std::string Numor_Text(int numor);
std::string Cycle_Text(int year, int cycle);
std::string Numor_Store_Path(int numor, std::string_view instrument, std::string_view cycle_or_dir);

}  // namespace tavelox::rawdata

#endif
