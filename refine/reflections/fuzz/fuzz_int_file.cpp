// libFuzzer harness of the .int reader: the first byte chooses the phase's
// data (k-vectors, radiation code, extinction model, Irf sign, weighting and
// whether phase 1 already holds rows), the rest is the .int file, read into
// a table of 64 rows. Every input must end in rows within the table with
// finite sums, or in a reported stop; never a crash or a write past the table.
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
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
    j.Phase_Parameters.slot(p, 1, 13).Value = 0.1f;
    j.Phase_Parameters.slot(p, 1, 14).Value = 0.2f;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const bool once = [] {
    set_up_job_once();
    return true;
  }();
  (void)once;
  const std::string stem =
      std::filesystem::temp_directory_path().string() + "/fuzz_int_file_" + std::to_string(::getpid());
  {
    std::ofstream out(stem + ".int", std::ios::binary);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  const unsigned c = data[0];
  refine::job::Reset_Front_End();
  tavelox::textio::Reset_Units();
  refine::reflections::Reset_Reflections();
  refine::reflections::Reset_Integrated();
  refine::job::Job_Data& j = refine::job::Job();
  j.Files.Int[0] = true;
  j.Files.Data_File_Names[0] = stem;
  j.Files.Data_File_Extensions[0] = ".int";
  static constexpr int kJtyp[] = {0, -1, 2, 4};
  const int p = (c & 128) ? 2 : 1;
  refine::job::Phase_Control& ph = refine::job::Phase(p);
  refine::job::Phase_Pattern_Control& pp = refine::job::Phase_Pattern(p, 1);
  ph.Nvk = static_cast<int>(c & 1);
  pp.Jtyp = kJtyp[(c >> 1) & 3];
  ph.Ext_Model = static_cast<int>((c >> 3) % 5);
  pp.Irf = (c & 64) ? -4 : 4;
  refine::job::Pattern(1).Iwg = static_cast<int>((c >> 3) & 1);
  pp.Rmub = 1.0f;
  refine::reflections::Nrefl_Int(1, 1) = p == 2 ? 10 : 0;
  refine::reflections::Nrefl_Int(2, 1) = 0;
  refine::reflections::Read_Integrated_Intensities(1, p);
  const int n = refine::reflections::Nrefl_Int(p, 1);
  if (n < 0 || n + (p == 2 ? 10 : 0) > kRows) std::abort();
  if (!refine::job::recording_front_end().stop_requested() &&
      !(std::isfinite(pp.SumF2_Obs) && std::isfinite(pp.SumF_Obs) && std::isfinite(pp.Mean_Variance_Int)))
    std::abort();
  tavelox::textio::Reset_Units();
  ::unlink((stem + ".int").c_str());
  return 0;
}
