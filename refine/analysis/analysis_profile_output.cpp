// The per-pattern step of the final writing that picks the profile or plot
// writer by the pattern's Prf, with the counts and extremes the writers take.
// An unopenable profile file stops the job through the stop/warning box, as
// the final writing does; every other file failure is reported and passed.
#include <algorithm>

#include "foundations/textio_units.h"
#include "refine/analysis/analysis_profile_common.h"
#include "refine/analysis/analysis_profile_files.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"

namespace refine::analysis {

namespace tx = tavelox::textio;

bool Write_Pattern_Profile_Output(int n) {
  if (n < 1 || n > job::kMaxPatterns) return true;
  auto& j = job::Job();
  const auto k = static_cast<std::size_t>(n - 1);
  const int prf = job::Pattern(n).Prf;
  if (j.Control.Cry != 0 || prf == 0 || j.Files.Int[k] || j.Sizes.Pattern_Flag[k] == 0) return true;
  const Profile_Output_Values v = Profile_Output_Inputs(n);
  const int npts = detail::pattern_points(n);
  switch (prf) {
    case 4: Write_Pl_Files_Prf4(n, v.nrefl, v.ymin, v.ymax); return true;
    case 5: Write_Pl_Files_Prf5(n, v.nrefl, v.ymin, v.ymax); return true;
    case 6: Write_Pl_Files_Prf6(n, v.nrefl, v.ymin, v.ymax); return true;
    case 7: Write_Grace_Project(n, v.nrefl, v.ymax, npts); return true;
    default: break;
  }
  job::Open_Run_File(11, n, 1);
  if (!tx::unit_is_open(job::kProfileUnit)) {
    job::Stop_Warning_Message(j.Front_End.Run_Error_Text.trimmed(), 1);
    return false;
  }
  switch (prf) {
    case 1: Write_Prf_File(n, v.nvktot, v.nrefl, job::Global_Slot(n, job::global_slot::kZero).Value, v.ymax); break;
    case 2: Write_Igor_Waves(n, v.nrefl, std::clamp(j.Control.Nph, 0, job::kMaxPhases), npts); break;
    case 3:
    case -3: Write_Profile_Columns(n, v.nrefl, v.nvktot, v.ymin, v.ymax); break;
    default: break;  // a code no writer takes leaves the file empty
  }
  if (tx::unit_is_open(job::kProfileUnit) && tx::close_unit(job::kProfileUnit) != 0)
    detail::report_file_failure(std::string(j.Front_End.Run_File_Name.trimmed()));
  return true;
}

}  // namespace refine::analysis
