// Fuzz harness of the job file of `supercell`: any bytes as a tvl job, read
// by the structure reader and the program's keywords, then written back and
// read again; a read that works must give a job the writer can write. A job
// small enough to calculate in a moment (points, reflections, supercell) is
// then calculated, its pattern file and report written in the temporary
// folder (the harness works there).
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crystal/atoms.h"
#include "crystal/reflections.h"
#include "foundations/textio_units.h"
#include "patterns/patterns.h"
#include "powder_pattern/powder_core.h"
#include "powder_pattern/powder_output.h"
#include "powder_pattern/powder_supercell.h"
#include "spacegroups/symmetry_record.h"
#include "structure_factors/sfac.h"
#include "structure_io/structure_io.h"

namespace pw = tavelox::powder_pattern;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("fuzz_powder_job_" + std::to_string(::getpid()) + ".tvl")).string();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  tavelox::structure_io::Reset_Structure_IO();
  tavelox::symmetry::Reset_Symmetry_State();
  tavelox::atoms::Reset_Atoms();
  pw::Powder_Job job;
  pw::Set_Default_Conditions(job);
  job.File_Name = path;
  std::string message;
  if (!pw::Read_Job_File(job, message)) return 0;
  // The program's keywords alone, once more over the lines it writes.
  const std::vector<std::string> lines = pw::Job_File_Lines(job);
  pw::Apply_Job_Keywords(lines, job);
  const int points = pw::Powder_Point_Count(job.PPC);
  const float smax = pw::Smax_For_Range(job.PPC.Thmax, job.PPC.Lambda);
  const double cells = static_cast<double>(job.Supercell ? job.N[0] : 1) * (job.Supercell ? job.N[1] : 1) *
                       (job.Supercell ? job.N[2] : 1);
  // The calculation cell's volume: the job's, times the supercell's cells.
  const float volume = job.Cell.Cell_Volume * static_cast<float>(std::min(cells, 27.0));
  if (points > 0 && points <= 20000 && cells <= 27.0 && job.Atoms.Num_Atoms <= 64 && std::isfinite(smax * volume) &&
      tavelox::reflections::Estimate_Num_Reflections(smax, volume) <= 20000) {
    static const bool in_temp = [] {
      std::filesystem::current_path(std::filesystem::temp_directory_path());
      return true;
    }();
    (void)in_temp;
    tavelox::structure_factors::Reset_Sfac();
    tavelox::reflections::Reset_Reflections();
    tavelox::textio::Reset_Units();
    job.Code = "fuzz_powder";
    job.Data_File = "fuzz_powder.dat";
    pw::Powder_Calculation calc;
    tavelox::patterns::Diffraction_Pattern_Type pattern;
    (void)pw::Calculate_Powder_Pattern(job, calc, pattern, message, 1);
  }
  return 0;
}
