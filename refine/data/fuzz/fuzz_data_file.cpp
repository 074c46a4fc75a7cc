// libFuzzer harness of the pattern readers: the first byte chooses the
// layout (INSTR and extension), the rest is the data file, read as the two
// patterns of a job with room for 64 points each. Every input must end in a
// pattern or a reported stop, never in a crash or a write past the columns;
// an accepted pattern holds finite values, rising abscissae and a count
// within the arrays.
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundations/strings_scanner.h"
#include "foundations/textio_units.h"
#include "refine/data/data_corrections.h"
#include "refine/data/data_patterns.h"
#include "refine/job/job_data.h"
#include "refine/job/job_dimensions.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"

namespace {

struct Layout {
  int instr;
  int job;
  const char* ext;
};

constexpr std::array<Layout, 22> kLayouts{{
    {0, 0, ".dat"},  {1, 0, ".dat"},   {2, 0, ".dat"},    {3, 0, ".dat"},    {4, 0, ".dat"},   {-4, 0, ".dat"},
    {5, 0, ".dat"},  {6, 0, ".dat"},   {7, 0, ".dat"},    {8, 0, ".dat"},    {9, 0, ".uxd"},   {10, 0, ".xy"},
    {11, 0, ".dat"}, {12, 0, ".gsa"},  {12, -1, ".gsa"},  {13, 0, ".csv"},   {13, 0, ".udf"},  {13, 0, ".jcp"},
    {13, 0, ".xrdml"}, {14, -1, ".dat"}, {-14, -1, ".dat"}, {13, 0, ".xyz"},
}};

// The promises of an accepted pattern: a count within the arrays, finite
// abscissae, intensities and variances, abscissae that rise, and a finite
// abscissa after the last point (the bound of the last step). A broken
// promise aborts (a finding).
void check_pattern(int n) {
  const refine::job::Job_Data& j = refine::job::Job();
  const int npts = j.Sizes.NPTS[static_cast<std::size_t>(n - 1)];
  if (npts < 1 || npts > j.Sizes.MaxPOINT) std::abort();
  const auto& a = j.Arrays;
  const auto g = static_cast<std::size_t>(n - 1);
  for (std::size_t i = 0; i < static_cast<std::size_t>(npts); ++i) {
    if (!std::isfinite(a.TXV(i, g)) || !std::isfinite(a.Y(i, g)) || !std::isfinite(a.VAR(i, g))) std::abort();
    if (i > 0 && !(a.TXV(i, g) > a.TXV(i - 1, g))) std::abort();
  }
  const auto last = static_cast<std::size_t>(npts);
  if (npts >= 2 && last < a.TXV.extent(0) && !std::isfinite(a.TXV(last, g))) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const Layout& l = kLayouts[data[0] % kLayouts.size()];
  const std::string base =
      std::filesystem::temp_directory_path().string() + "/fuzz_data_file_" + std::to_string(::getpid());
  const std::string path = base + l.ext;
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  // The whole job is reset once; each input then resets only the parts the
  // reader reads or sets (a full reset of the job costs more than a read).
  static const bool once = [] {
    refine::job::Reset_Job();
    return true;
  }();
  (void)once;
  refine::job::Reset_Run_Files();
  refine::job::Reset_Front_End();
  refine::data::Reset_Pattern_Reader();
  tavelox::strings::Reset_FindFMT_State();
  refine::job::Job_Data& j = refine::job::Job();
  j.Front_End.Run_Error_Flag = false;
  j.Front_End.Run_Error_Text = "";
  j.Files = refine::job::Run_File_Names{};
  j.Sizes = refine::job::Run_Sizes{};
  j.Control = refine::job::Run_Control{};
  for (int n = 1; n <= 2; ++n) {
    refine::job::Pattern(n) = refine::job::Pattern_Control{};
    refine::job::Resolution(n) = refine::job::Resolution_Tables{};
  }
  j.Sizes.NPATT = 2;
  j.Sizes.MaxPOINT = 64;
  j.Sizes.MaxREFLX = 4;
  j.Sizes.MaxPARAM = 4;
  j.Sizes.MaxOVERL = 4;
  if (!refine::job::Allocate_Dynamic_Arrays()) return 0;
  for (int n = 1; n <= 2; ++n) {
    j.Files.Data_File_Names[static_cast<std::size_t>(n - 1)] = base;
    j.Files.Data_File_Extensions[static_cast<std::size_t>(n - 1)] = l.ext;
    refine::job::Pattern(n).INSTR = l.instr;
    refine::job::Pattern(n).Job = l.job;
    refine::job::Pattern(n).Step = 0.1f;
    refine::job::Pattern(n).Ste = size % 3 == 0 ? 2 : 0;
    refine::job::Resolution(n).Tof_Range_Low = size % 5 == 0 ? 1000.0f : 0.0f;
    refine::job::Resolution(n).Tof_Range_High = size % 5 == 0 ? 5000.0f : 0.0f;
  }
  for (int n = 1; n <= 2; ++n) {
    refine::data::Read_Pattern_Data(n);
    if (refine::job::recording_front_end().stop_requested()) break;
    check_pattern(n);
  }
  refine::data::Reset_Pattern_Reader();
  refine::job::Deallocate_Dynamic_Arrays();
  ::unlink(path.c_str());
  return 0;
}
