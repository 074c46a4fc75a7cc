// libFuzzer harness of the phase reflection-file reader: the first byte
// chooses the phase and pattern (k-vectors, Irf, phase type, second
// wavelength, scattering variable), the rest is the .hkl file, read into a
// table of 64 rows. Every input must end in rows within the table or a
// reported stop, never in a crash or a write past the table.
#include <unistd.h>

#include <array>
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
// Runs the .hkl reader on arbitrary bytes against one job that is built once and reused. Each
// input is written to a temporary file, the reader's state is reset, the phase and pattern are set
// from the first byte, and the row count is checked after the read. The resets precede the
// settings so that nothing set for this input is lost. kRows is at once the allocated table size,
// the capacity passed to the reader and the bound of the final check.
constexpr int kRows = 64;

// The sizes must be set before Allocate_Dynamic_Arrays, which takes the table dimensions from
// them. The cell has only its second angle off 90 degrees, as the monoclinic space group requires.
void set_up_job_once() {
  refine::job::Reset_Job();
  refine::codes::Reset_Codes();
  refine::job::Job_Data& j = refine::job::Job();
  j.Sizes.NPATT = 1;
  j.Sizes.MaxPOINT = 32;
  j.Sizes.MaxREFLX = kRows;
  j.Sizes.MaxPARAM = 4;
  j.Sizes.MaxOVERL = 4;
  if (!refine::job::Allocate_Dynamic_Arrays()) std::abort();
  j.Control.Nph = 1;
  const std::array<float, 6> cell{5.431f, 6.1f, 7.2f, 90.0f, 98.0f, 90.0f};
  refine::job::Microstructure(1).Phase_Cell_Table[0] = cell;
  auto& pa = refine::codes::Phase_Areas(1);
  tavelox::cell::Set_Unit_Cell({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, pa.Cell);
  tavelox::symmetry::Set_SpaceGroup("P 1 21/c 1", pa.Space_Group);
  // Both vectors are filled because Nvk can reach 2.
  for (int m = 1; m <= 2; ++m) refine::codes::Vector(1, m).K[0].Value = 0.5f * static_cast<float>(m);
  j.Phase_Parameters.slot(1, 1, 1).Value = 1.0f;
  j.Phase_Parameters.slot(1, 1, 5).Value = 0.01f;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An empty input has no selector byte, and size - 1 would wrap round.
  if (size < 1) return 0;
  static const bool once = [] {
    set_up_job_once();
    return true;
  }();
  (void)once;
  const std::string path =
      std::filesystem::temp_directory_path().string() + "/fuzz_hkl_file_" + std::to_string(::getpid()) + ".hkl";
  {
    // The inner scope closes the stream, so the bytes are on file before the reader opens it.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  const unsigned c = data[0];
  refine::job::Reset_Front_End();
  tavelox::textio::Reset_Units();
  refine::reflections::Reset_Reflections();
  refine::job::Phase_Control& ph = refine::job::Phase(1);
  refine::job::Phase_Pattern_Control& pp = refine::job::Phase_Pattern(1, 1);
  refine::job::Pattern_Control& pc = refine::job::Pattern(1);
  static constexpr int kJbt[] = {0, 1, 2, 3, -3, -2, 10};
  // The choices share bits of c and are not independent. For c = 100: Nvk = 1, Irf = 1, Jbt = -3,
  // Sol = 1, Uni = 1 and Lambda2 = 0.
  ph.Nvk = static_cast<int>(c % 3);
  pp.Irf = 1 + static_cast<int>((c / 3) % 3);
  ph.Jbt = kJbt[(c / 9) % 7];
  ph.Sol = (c & 64) ? 1 : 0;
  pc.Uni = static_cast<int>((c / 63) % 3);
  pc.Lambda1 = 1.5406f;
  pc.Lambda2 = (c & 128) ? 1.5444f : 0.0f;
  pc.Ratio = {1.0f, 0.5f};
  // The limits follow Uni, so its choice has to come first.
  pc.Thmin = pc.Uni == 0 ? 5.0f : pc.Uni == 1 ? 2000.0f : 5.0f;
  pc.Thmax = pc.Uni == 0 ? 150.0f : pc.Uni == 1 ? 40000.0f : 120.0f;
  pc.Step = 0.1f;
  pc.Dtt1_Eff = pc.Uni == 1 ? 5000.0f : 30.0f;
  pc.Wdt = 4.0f;
  pp.File_HKL = path;
  // Cleared so that the check below cannot see a count left by the previous input.
  refine::reflections::Nrefl(1, 1) = 0;
  refine::reflections::Read_Phase_Reflections(1, kRows, 1);
  // Holds after a reported stop too; exactly kRows rows is still valid.
  if (refine::reflections::Nrefl(1, 1) < 0 || refine::reflections::Nrefl(1, 1) > kRows) std::abort();
  tavelox::textio::Reset_Units();
  ::unlink(path.c_str());
  return 0;
}
