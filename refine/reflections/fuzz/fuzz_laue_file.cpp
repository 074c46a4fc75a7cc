// libFuzzer harness of the Laue reflection-file reader and the assignment:
// the first byte chooses the phase's data (propagation vectors, the
// "multiphase" column, the phase kind, a d limit, the weighting, the
// wavelength range), the rest is the Laue file, read into a table of 64 rows
// and then tied to the generated reflections with the histogram. Every input
// must end in rows within the table with finite sums, or in a reported stop;
// never a crash or a write past a table.
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "crystal/cell.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/job_dimensions.h"
#include "refine/job/job_front_end.h"
#include "refine/reflections/reflections.h"
#include "spacegroups/symmetry_build.h"

namespace {
constexpr int kRows = 64;

void set_up_job_once() {
  refine::job::Reset_Job();
  refine::codes::Reset_Codes();
  refine::job::Job_Data& j = refine::job::Job();
  j.Sizes.NPATT = 1;
  j.Sizes.MaxPOINT = 128;  // above the rows, as a run's points are
  j.Sizes.MaxREFLX = kRows;
  j.Sizes.MaxPARAM = 8;
  j.Sizes.MaxOVERL = 4;
  if (!refine::job::Allocate_Dynamic_Arrays()) std::abort();
  j.Control.Nph = 2;
  const std::array<float, 6> cell{5.1f, 6.2f, 7.3f, 90.0f, 104.0f, 90.0f};
  for (int p = 1; p <= 2; ++p) {
    auto& pa = refine::codes::Phase_Areas(p);
    tavelox::cell::Set_Unit_Cell({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, pa.Cell);
    tavelox::symmetry::Set_SpaceGroup("P 1 21/c 1", pa.Space_Group);
    refine::codes::Vector(p, 1).K[2].Value = 0.5f;
    refine::job::Phase_Pattern(p, 1).Irf = 4;
    refine::job::Phase_Pattern(p, 1).Contribution = 1;
    refine::job::Phase_Pattern(p, 1).Rmub = 1.0f;
  }
  auto& pc = refine::job::Pattern(1);
  pc.Uni = 10;
  pc.Laue_Sets = 1;
  pc.Delta_SinL = 0.01f;
  pc.SinL_Min = 0.05f;
  pc.SinL_Max = 0.5f;
  j.Reader.Laue_Files_Per_Pattern = 1;
  j.Reader.Laue_Files.assign(refine::job::kMaxPatterns, {});
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const bool once = [] {
    set_up_job_once();
    return true;
  }();
  (void)once;
  const std::string name =
      std::filesystem::temp_directory_path().string() + "/fuzz_laue_file_" + std::to_string(::getpid()) + ".dat";
  {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  const unsigned c = data[0];
  refine::job::Reset_Front_End();
  tavelox::textio::Reset_Units();
  refine::reflections::Reset_Reflections();
  refine::reflections::Reset_Laue();
  refine::job::Job_Data& j = refine::job::Job();
  j.Reader.Laue_Files[0] = name;
  for (int p = 1; p <= 2; ++p) refine::reflections::Nrefl_Int(p, 1) = 0;
  refine::job::Phase_Control& ph = refine::job::Phase(1);
  ph.Nvk = static_cast<int>(c & 1);
  refine::job::Pattern(1).Multiphase = (c & 2) != 0;
  static constexpr int kJbt[] = {0, 4, 10, 1};
  ph.Jbt = kJbt[(c >> 2) & 3];
  ph.Mag_Label = static_cast<int>((c >> 4) & 1);
  refine::job::Phase_Pattern(1, 1).DLIM = (c & 32) ? 1.2f : 0.0f;
  refine::job::Pattern(1).Iwg = (c & 64) ? 1 : 0;
  refine::job::Pattern(1).Lambda_min = (c & 128) ? 2.0f : 0.5f;
  refine::job::Pattern(1).Lambda_max = (c & 128) ? 2.0f : 3.5f;
  refine::reflections::Read_Laue_Intensities(1, 1);
  const bool stopped = refine::job::recording_front_end().stop_requested();
  const int n = refine::reflections::Nrefl_Int(1, 1);
  if (n < 0 || n > kRows) std::abort();
  if (!stopped) {
    const auto& pp = refine::job::Phase_Pattern(1, 1);
    for (float v : {pp.SumF2_Obs, pp.SumF2w_Obs, pp.SumF_Obs, pp.Mean_Variance_Int})
      if (!std::isfinite(v)) std::abort();
    tavelox::textio::open_unit_capture(tavelox::textio::kStdOut);
    refine::reflections::Laue_Wavelength_Setup();
    tavelox::textio::close_unit(tavelox::textio::kStdOut);
    for (int row = kRows - n + 1; row <= kRows; ++row) {
      const int g = refine::reflections::Laue_Observation_Link(row, 1);
      if (g < 0 || g > refine::reflections::Laue_Tables().Laue_Ref_Count[0]) std::abort();
    }
  }
  std::remove(name.c_str());
  std::remove("exp_wavelength_histogram.dat");
  return 0;
}
