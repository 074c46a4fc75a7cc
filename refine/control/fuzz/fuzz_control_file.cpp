// libFuzzer entry of the whole control-file reader: the input is a control
// file on unit 1, read from its title to its plot line. Any crash, leak,
// undefined behaviour or hang (libFuzzer's -timeout) is a finding; the job,
// the codeword areas, the symmetry and scanner state, the units and the
// front end's record are reset between inputs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundations/strings_scanner.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/control/control_read.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_resolution.h"
#include "refine/job/job_run_files.h"
#include "spacegroups/symmetry_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace refine;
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
