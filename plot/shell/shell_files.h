// The File menu's loaders and writers of the plotting program: pattern files
// of one data format (format dialog 104, the multi-bank files), the opening
// of a file by its extension (recent entries, the command line), the second
// institute's raw-data files (efficiency dialog 158), buffer files (".buf")
// loaded and saved, the spline-resampled free-format export and the XYDATA
// export (dialog 183), the raw-data numors (by range through dialog 182,
// by chosen files, the header viewer), the instrument from a numor's path
// (dialog 180), compressed ".Z" numors unpacked by the preferences'
// decompressor, and the directives line of the raw-data retrieval program.
// Every loader appends at most up to the 2000 entries of the profile table;
// every file is written to a temporary name and renamed.
#ifndef PLOT_SHELL_SHELL_FILES_H
#define PLOT_SHELL_SHELL_FILES_H

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "patterns/patterns.h"
#include "platform/ui/ui_resources.h"

namespace plot::shell {

inline constexpr int kDialogDataFormat = 104;
inline constexpr int kFormatRadio = 1002;
inline constexpr int kDialogRawEfficiency = 158;
inline constexpr int kEfficiencyRadio = 1525;
inline constexpr int kDialogInstrument = 180;
inline constexpr int kInstrumentGroupList = 1642;
inline constexpr int kInstrumentTypeList = 1643;
inline constexpr int kInstrumentNameList = 1644;
inline constexpr int kDialogNumorRange = 182;
inline constexpr int kDialogExportXys = 183;

// Dialog 182's fields.
namespace numor_range {
inline constexpr int kInstrument = 1664;       // combo box
inline constexpr int kDataDirectory = 1659;    // text
inline constexpr int kBrowseData = 1660;       // push button
inline constexpr int kFirstNumor = 1661;       // integer
inline constexpr int kLastNumor = 1662;        // integer
inline constexpr int kCompression = 1663;      // radio pair: 1 "Un-Compressed", 2 "Compressed"
inline constexpr int kSaveOnly = 1680;         // check box
inline constexpr int kWriteDirectives = 1667;  // check box
inline constexpr int kDirectivesName = 1670;   // text
inline constexpr int kDirectivesFolder = 1679; // text
inline constexpr int kBrowseFolder = 1678;     // push button
inline constexpr int kMonitor = 1668;          // text (real)
inline constexpr int kFormat = 1669;           // radio pair: 1 "X,Y, Sigma", 2 "Inst=5 Format"
inline constexpr int kUseCodeFile = 1675;      // check box
inline constexpr int kCodeFile = 1676;         // text
inline constexpr int kTemperatureLabel = 1677; // check box
inline constexpr int kAdding = 1673;           // radio group of four
inline constexpr int kBlockSize = 1671;        // spin
inline constexpr int kTemperatureStep = 1672;  // text (real)
}  // namespace numor_range

// Dialog 183's fields.
inline constexpr int kXysXmin = 1674;
inline constexpr int kXysXmax = 1681;
inline constexpr int kXysA = 1685;
inline constexpr int kXysB = 1686;

// State of the file module (program-wide, reset by Reset_Files_State).
struct Files_State {
  bool Uniform_Profiles = false;
  std::array<bool, 2000> Rietveld_Profile{};
  int Data_Format_Code = 1;
  // Fixed by the first numor command of the run.
  std::string Raw_Data_Directory;
  bool Raw_Data_Dir_Set = false;
};
Files_State& Files();
void Reset_Files_State();

// The data formats of dialog 104: radio text and format keyword, 1-based.
struct Data_Format {
  std::string_view radio_text;
  std::string_view keyword;
};
const std::array<Data_Format, 14>& Data_Formats() noexcept;

// The dialogs of this module for the program's resource table.
std::vector<platform::ui::DialogResource> Files_Dialog_Resources();

// Called with the dialog's number just before each of this module's dialogs
// is shown (tests set the widgets a user would there); empty: nothing.
void Set_Dialog_Hook(std::function<void(int dialog)> hook);

// ---- Loaders (the caller redraws with Plot_ReMake)

// Blank names: the file selector; otherwise one name, with or without a
// folder, or a folder and names separated by NUL characters.
void Open_Data_Files(std::string_view names);
// Buffer, pattern, profile and numor files by their extension (any case).
void Open_File_By_Extension(std::string_view name);
void Open_NBZ_Raw_Files(std::string_view name);
// Blank: the file selector.
void Load_Buffer_File(std::string_view name);

// ---- Writers

void Save_Buffer_File();
void Export_Free_Format_Pattern();
void Export_XYS_Pattern();
// The free-format export's intensities: the spline through the points with
// the end secants as end slopes, at x minimum + i * step, i = 0..n-1.
std::vector<float> Resample_Constant_Step(const tavelox::patterns::Diffraction_Pattern_Type& pattern);
// The Fortran data format of the largest resampled intensity.
std::string Free_Format_Data_Format(float largest);

// ---- Numors

void Open_Numors_By_Range();
void Open_Numor_Files();
void View_Numor_Headers();
// One numor named by its path (recent entries; a ".Z" path is unpacked).
void Open_Numor_Path(std::string_view path);
// The instrument from a numor path's "data", "data-1" or cycle component;
// blank when none tells it.
std::string Instrument_From_Path(std::string_view path, char separator);
// Dialog 180; blank when cancelled.
std::string Choose_Instrument_Dialog();

// Dialog 182's outputs.
struct Numor_Range_Choice {
  std::string instrument;  // blank: nothing to load
  std::string data_directory;
  int first = 999999;
  int last = 0;
  bool compressed = false;
  bool save_only = false;
};
Numor_Range_Choice Numor_Range_Dialog();

// What the directives line is built from.
struct Directives {
  std::string instrument, data_directory;
  int first = 0, last = 0;
  float monitor = 10000.0f;
  int format = 1;  // 1 "X,Y, Sigma", 2 "Inst=5 Format"
  bool use_code = false;
  std::string code;
  bool temperature_label = false;
  int adding = 1;  // 1..4
  int block = 0;
  float temperature_step = 0.5f;
};
std::string Directives_Line(const Directives& d);

}  // namespace plot::shell

#endif
