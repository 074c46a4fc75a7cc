// Run_Job: one job from the opening of its files to their closing - the
// banner and start stamp, the control file, the set-up, the engine chosen by
// |Cry| (simulated annealing, Monte Carlo or the least-squares cycles), the
// final writing unless the cycles ended abnormally, the end stamp.
#include <cmath>
#include <string>

#include "foundations/core_version.h"
#include "foundations/strings_scanner.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/control/control_read.h"
#include "refine/cycle/cycle.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/cycle/cycle_driver_detail.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/reflections/reflections_integrated.h"
#include "refine/setup/setup_run.h"

namespace refine::cycle {

namespace tx = tavelox::textio;

namespace {

void both(std::string_view text) {
  tx::write_record(job::kListingUnit, text);
  tx::write_record(job::kSummaryUnit, text);
}

std::string centred(std::string_view text, std::size_t width = 80) {
  const std::size_t pad = text.size() < width ? (width - text.size()) / 2 : 0;
  return std::string(pad, ' ') + std::string(text);
}

// " => START Date:" dd/mm/yyyy "  Time => " hh:mm:ss.sss from the clock texts.
std::string stamp(std::string_view head) {
  std::string date(10, ' '), time(10, ' ');
  job::Date_Time_Strings(date, time);
  auto piece = [](const std::string& s, std::size_t b, std::size_t n) { return b < s.size() ? s.substr(b, n) : ""; };
  std::string t = std::string(head) + piece(date, 6, 2) + "/" + piece(date, 4, 2) + "/" + piece(date, 0, 4) +
                  "  Time => " + piece(time, 0, 2) + ":" + piece(time, 2, 2) + ":" + piece(time, 4, 6);
  if (t.size() > 80) t.resize(80);
  return t;
}

// The stop of step 2: the run's error text in the box.
bool error_stop() {
  if (Job_Stopped()) {
    detail::close_result_units();
    return true;
  }
  if (!job::Job().Front_End.Run_Error_Flag) return false;
  Stop_Job(job::Job().Front_End.Run_Error_Text.view());
  return true;
}

// A reader or set-up failure: the heading, the message list, the stop.
void reader_stop(std::string_view heading) {
  job::Write_Screen_Line(heading);
  const auto& m = tavelox::strings::FindFMT_Messages;
  for (int k = 0; k < m.count; ++k) job::Write_Screen_Line(m.line[static_cast<std::size_t>(k)].view());
  // The scanner fails a field with no character (a tab in the first column
  // of a numeric line) without a message of its own: the line is named here.
  if (m.count == 0 && tavelox::strings::FindFMT_Error_Code > 0)
    job::Write_Screen_Line(" => Please check your input file at line: " +
                           tx::fmt_i(tavelox::strings::FindFMT_Line_Count, 6) + " !");
  Stop_Job(" Program interrupted");
}

}  // namespace

void Run_Job(int start_mode, std::optional<int> plot_request) {
  // Nothing of an earlier job of this process reaches this one.
  job::Start_Job_Run();
  auto& j = job::Job();
  auto& sv = Cycle_Services();
  int abnormal_end = 0;
  // 1-3.
  job::Write_CPU_Time(1);
  job::Open_Run_File(start_mode == 1 ? -1 : 1, 1, 1);
  if (error_stop()) return;
  // The control file's name for the reader's heading.
  const std::string control_name = tx::unit_name(job::kControlUnit);
  job::Open_Run_File(2, 1, 1);
  if (error_stop()) return;
  // 4. Banner.
  const std::string stars = "          " + std::string(58, '*');
  for (int k = 0; k < 2; ++k) both(" ");
  both(stars);
  both("          " + tavelox::program_banner_line(job::front_end().program_name()));
  both(stars);
  both(centred("M U L T I -- P A T T E R N"));
  both(centred("Rietveld, Profile Matching & Integrated Intensity"));
  both(centred("Refinement of X-ray and/or Neutron Data"));
  for (int k = 0; k < 2; ++k) both(" ");
  // 5. Date line and start stamp.
  const std::string start = stamp(" => START Date:");
  both(j.Files.Date_Line.view());
  both(" ");
  job::Write_Screen_Line(" ");
  job::Write_Screen_Line(start);
  // 6.
  both(" => VMF file code: " + std::string(j.Files.Control_Code.trimmed()));
  // 7. The control file.
  job::Write_Screen_Line(" => Reading control file *.VMF ...");
  tavelox::strings::FindFMT_Error_Code = 0;
  if (plot_request.has_value())
    control::Read_Control_File(*plot_request);
  else
    control::Read_Control_File();
  if (error_stop()) return;
  if (tavelox::strings::FindFMT_Error_Code != 0) return reader_stop(" Error reading the VMF file: " + control_name);
  // 8.
  if (j.Sizes.NPATT > 1) job::Open_Run_File(job::kOptionPerPatternNaming, 1, 1);
  // 9.
  setup::Run_Setup_Report();
  if (error_stop()) return;
  if (tavelox::strings::FindFMT_Error_Code > 0)
    return reader_stop(" Error during treating the content of the VMF file: " + control_name);
  // The input is read (the set-up marked the listing kept once its last
  // input file was read): the listing and summary replace an earlier run's.
  job::Keep_Run_Listing(true);
  // 10. The engine.
  const int cry = std::abs(j.Control.Cry);
  if (cry == 3) {
    if (!sv.Simulated_Annealing_Run) return Stop_Job(" => Routine not available in this program: Simulated_Annealing_Run");
    sv.Simulated_Annealing_Run(1, j.Control.Nre);
  } else if (cry == 2) {
    if (!sv.Monte_Carlo_Search) return Stop_Job(" => Routine not available in this program: Monte_Carlo_Search");
    sv.Monte_Carlo_Search(1);
  } else {
    Refinement_Cycles(abnormal_end, j.Control.Refined_Parameter_Count);
  }
  if (error_stop()) return;
  // 11. The final writing.
  if (abnormal_end != 1) {
    if (!sv.Final_Calculations_Output)
      return Stop_Job(" => Routine not available in this program: Final_Calculations_Output");
    sv.Final_Calculations_Output(16);
    if (error_stop()) return;
  } else {
    detail::driver_state().Driver.Final_Writing_Skipped = true;
    job::Write_Screen_Line(" => Abnormal end of the cycles: final calculations and writing skipped");
  }
  // 12.
  if (reflections::Extinction_Warning_Flag()) job::Write_Screen_Line(reflections::Extinction_Warning_Text());
  // 13.
  job::Write_CPU_Time(2);
  const std::string end = stamp(" => END   Date:");
  both(" ");
  both(" => Run finished at: " + std::string(j.Files.Date_Line.view()));
  job::Write_Screen_Line(" ");
  job::Write_Screen_Line(end);
  // A listing or summary that could not be written in full fails the job.
  if (!job::Close_Run_Listing()) Stop_Job(job::Job().Front_End.Run_Error_Text.view());
}

}  // namespace refine::cycle
