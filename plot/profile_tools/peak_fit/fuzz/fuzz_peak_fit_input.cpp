// libFuzzer entry of the two readers of the profile-fitting tool: the input
// is a .pik file (first byte even) or a resolution file (odd). A failure
// without a message, or counts beyond the tables after a read, is a finding
// as much as a crash is.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "foundations/textio_units.h"
#include "plot/profile_tools/peak_fit/peak_fit_data.h"
#include "plot/profile_tools/peak_fit/peak_fit_irf.h"
#include "plot/profile_tools/peak_fit/peak_fit_pik.h"
#include "plot/profile_tools/peak_fit/peak_fit_state.h"
#include "plot/profile_tools/search/profile_search.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace plot::profile_tools;
  static const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("peak_fit_fuzz_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const bool irf = size > 0 && (data[0] & 1) != 0;
  const std::filesystem::path p = dir / (irf ? "in.irf" : "in.pik");
  const std::size_t n = size < 65536 ? size : 65536;
  std::ofstream(p, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(n));
  Reset_Peak_Fit_State();
  Clear_Peak_Fit_Data();
  Reset_Search_State();
  if (irf) {
    if (Read_IRF_For_Fitting(p.string()) != 0 && Peak_Fit_Error_Text().empty()) __builtin_trap();
    if (Fit_Resolution().Six_Row_Count > 2) __builtin_trap();
  } else {
    bool error = false;
    Load_PIK_File(p.string(), error);
    if (error && Peak_Fit_Error_Text().empty()) __builtin_trap();
    const Peak_Fit_Data_Type& fd = Peak_Fit_Data();
    if (fd.Nbac < 0 || fd.Nbac > kMaxPikBackground || fd.Npeak < 0 || fd.Npeak > kMaxFitPeaks) __builtin_trap();
  }
  tavelox::textio::Reset_Units();
  return 0;
}
