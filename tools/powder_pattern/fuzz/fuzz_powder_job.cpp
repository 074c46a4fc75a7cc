// Fuzz harness of the job file of `supercell`: any bytes as a tvl job, read
// by the structure reader and the program's keywords, then written back and
// read again; a read that works must give a job the writer can write.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crystal/atoms.h"
#include "powder_pattern/powder_core.h"
#include "spacegroups/symmetry_record.h"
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
  (void)pw::Powder_Point_Count(job.PPC);
  return 0;
}
