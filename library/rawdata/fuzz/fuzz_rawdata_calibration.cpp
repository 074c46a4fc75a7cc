// libFuzzer entry of the calibration readers: the input (at most 256 KiB) is
// written to a scratch file and read as each of the four layouts; a record
// whose arrays do not match its counts, a sort index that is not a
// permutation, or a refusal that names no file is a finding, as is a crash.
// A calibration read without error then goes through the merge of its
// instrument on a small synthetic numor.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rawdata/rawdata_merge.h"

namespace {

using namespace tavelox::rawdata;

void check_shape(const Calibration_Type& cal) {
  const auto det = static_cast<std::size_t>(cal.Num_Det);
  const auto cells = static_cast<std::size_t>(cal.Num_Cells);
  if (cal.Det_Position.size() != det || cal.Efficiency.rows() != cells || cal.Efficiency.cols() != det ||
      cal.Active.rows() != cells || cal.Active.cols() != det)
    __builtin_trap();
}

void check_sort_index(const Calibration_Type& cal) {
  std::vector<int> seen = Calib_Sort_Index;
  std::sort(seen.begin(), seen.end());
  if (seen.size() != static_cast<std::size_t>(cal.Num_Det)) __builtin_trap();
  for (std::size_t i = 0; i < seen.size(); ++i)
    if (seen[i] != static_cast<int>(i)) __builtin_trap();
}

Powder_Numor_Type synthetic(const char* instrument, int cells, int frames) {
  Powder_Numor_Type r;
  r.Numor = 1;
  r.Instrm = instrument;
  r.Monitor = 1000.0f;
  r.Time = 60.0f;
  r.Scan_Start = 5.0f;
  r.Scan_Step = 0.1f;
  r.N_Data = cells;
  r.N_Frames = frames;
  r.Counts.assign(static_cast<std::size_t>(cells), static_cast<std::size_t>(frames), 10.0f);
  r.Per_Frame_Values.assign(9, static_cast<std::size_t>(frames), 100.0f);
  for (int s = 0; s < frames; ++s) r.Per_Frame_Values(2, static_cast<std::size_t>(s)) = 20.0f + 0.5f * static_cast<float>(s);
  return r;
}

void merge_with(const Calibration_Type& cal, const std::string& name) {
  std::vector<Powder_Numor_Type> numors;
  if (name == "KP4") numors.push_back(synthetic("KP4", 64, 9));
  if (name == "KP1") numors.push_back(synthetic("KP1", 25, 12));
  if (name == "KP5") numors.push_back(synthetic("KP5", std::min(cal.Num_Det, 4096), 1));
  if (numors.empty()) return;
  for (const int mode : {0, 1, 2}) {
    Numor_Merge_Options o;
    o.Cal = &cal;
    o.Use_Positions = mode == 1;
    o.Use_Permutation = mode == 2;
    tavelox::patterns::Diffraction_Pattern_Type p;
    Add_Numors_To_Pattern(numors, 1, std::vector<bool>{true}, p, o);
    if (Numor_Error && (p.Npts != 0 || !p.X.empty())) __builtin_trap();
    if (!Numor_Error && (p.X.size() != static_cast<std::size_t>(p.Npts) || p.Y.size() != p.X.size())) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = std::filesystem::temp_directory_path().string() + "/fuzz_rawdata_calibration_" +
                                  std::to_string(::getpid()) + ".cal";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(std::min<std::size_t>(size, 262144)));
  }
  for (const char* instrument : {"KP1", "KP3", "KP4", "KP5"}) {
    Reset_Rawdata();
    Reset_Rawdata_Merge();
    Calibration_Type cal;
    Read_Calibration_File(path, instrument, cal);
    if (Numor_Error) {
      if (Calibration_Read || Numor_Error_Text.view().find("/fuzz_rawdata_calibration_") == std::string::npos)
        __builtin_trap();
      continue;
    }
    check_shape(cal);
    if (std::string(instrument) == "KP5") check_sort_index(cal);
    merge_with(cal, instrument);
  }
  return 0;
}
