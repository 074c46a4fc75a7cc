// libFuzzer entry of the whole control-file reader: the input is a control
// file on unit 1, read from its title to its plot line. Any crash, leak,
// undefined behaviour or hang (libFuzzer's -timeout) is a finding; the job,
// the codeword areas, the symmetry and scanner state, the units and the
// front end's record are reset between inputs.
//
// The reader runs in a folder of its own that holds a small dimensions file
// (so that the job's arrays cost little to build for every input) and the
// data, reflection and profile-intensity files that the seed files name, so
// that mutations of the multi-pattern, Laue and annealing seeds get past the
// file checks into the blocks behind them.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

#include "foundations/strings_scanner.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/control/control_read.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_resolution.h"
#include "refine/job/job_run_files.h"
#include "spacegroups/symmetry_record.h"

namespace {

const char* const kProfileIntensity =
    "! Npoi  Neff x-unit\n"
    "     2    20     0\n"
    "!    N   (i)  NRef1  NRef2   yobs(i)   sigma2(i)     ycal(i)    backg(i)      2Theta  d-spacing   Q\n"
    "!            jLPC_x_Omega(i)(Nref1:Nref2)   ->       Blocks of eight contributions\n"
    "     1     1     5     4    100.0000     10.0000     95.0000     50.0000     10.0000      4.0000      1.5000\n"
    "     2     2     1     2    200.0000     20.0000    190.0000     51.0000     10.0500      3.9000      1.6000\n"
    "                             12.5000     13.5000\n";

void write(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
}

// The working folder, made once per process.
bool enter_work_folder() {
  std::error_code ec;
  const auto dir = std::filesystem::temp_directory_path(ec) / ("fuzz_control_file_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir, ec);
  if (ec) return false;
  write(dir / "zenthrop.dim",
        "MaxPOINT = 2000 !\nMaxREFLX = 500 !\nMaxPARAM = 500 !\nMaxOVERL = 100 !\n");
  for (const char* name : {"neutron.dat", "tof.int", "set_one.int", "set_two.int", "job.dat", "fuzz.dat"})
    write(dir / name, "data\n");
  write(dir / "four_points.spr", kProfileIntensity);
  std::filesystem::current_path(dir, ec);
  return !ec;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace refine;
  static const bool in_folder = enter_work_folder();
  (void)in_folder;
  tavelox::textio::Reset_Units();
  tavelox::strings::Reset_FindFMT_State();
  tavelox::symmetry::Reset_Symmetry_State();
  job::Reset_Resolution_Reader();
  job::Reset_Run_Files();
  job::Reset_Job();
  job::Reset_Front_End();
  codes::Reset_Codes();
  job::Job().Files.Control_Code = "fuzz";
  tavelox::textio::open_unit_text(1, std::string(reinterpret_cast<const char*>(data), size));
  control::Read_Control_File(1);
  tavelox::textio::close_unit(1);
  return 0;
}
