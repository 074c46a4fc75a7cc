// A refinement job read for the cycle benchmarks as zt2k reads it: the
// refinement core installed once (with a fixed clock, so the listings'
// dates do not vary), the control file and data of a code read from the
// current folder, the set-up report run and one cycle asked for; and the
// timed loop of one cycle per benchmark iteration.
#ifndef BENCH_CYCLE_BENCH_JOB_H
#define BENCH_CYCLE_BENCH_JOB_H

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/os/os_clock.h"
#include "refine/control/control_read.h"
#include "refine/cycle/cycle.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/job/job_run_reset.h"
#include "refine/search/search_assembly.h"
#include "refine/setup/setup_run.h"

namespace cycle_bench {

// False when the reading or the set-up asked the run to stop (the front
// end's stop text says why).
inline bool Read_Job_Here(const std::string& code) {
  namespace job = refine::job;
  static bool installed = false;
  if (!installed) {
    job::Reset_Front_End();
    refine::search::Install_Refinement_Core();
    platform::os::set_fixed_local_time(platform::os::LocalTime{2026, 12, 28, 10, 0, 0, 0});
    installed = true;
  }
  job::Start_Job_Run();
  auto& files = job::Job().Files;
  files.Control_Code = code;
  files.Data_File_Names[0] = code;
  files.Data_File_Extensions[0] = "";
  job::Open_Run_File(1, 1, 1);
  job::Open_Run_File(2, 1, 1);
  refine::control::Read_Control_File();
  refine::setup::Run_Setup_Report();
  job::Job().Control.NCY = 1;
  return !job::recording_front_end().stop_requested();
}

// One cycle timed per iteration: read() reads the job afresh beforehand (not
// timed; false ends the benchmark with the front end's stop text), then
// Refinement_Cycles runs the cycle. The last cycle's chi2.
template <class Read>
float Time_One_Cycle_Each(benchmark::State& st, Read read) {
  namespace job = refine::job;
  float chi2 = 0.0f;
  for (auto _ : st) {
    st.PauseTiming();
    const bool ok = read();
    st.ResumeTiming();
    if (!ok) {
      st.SkipWithError(("the job did not read: " + job::recording_front_end().stop_text()).c_str());
      break;
    }
    int abnormal = 0;
    refine::cycle::Refinement_Cycles(abnormal, job::Job().Control.Refined_Parameter_Count);
    chi2 = refine::cycle::Run_Statistics().Cycle_Chi2;
    benchmark::DoNotOptimize(abnormal);
  }
  return chi2;
}

// A folder of this run's jobs, taken away with all it holds when the
// program ends (from its parent, since a cycle leaves the program in a job's
// folder).
struct Run_Folder {
  std::filesystem::path path;
  ~Run_Folder() {
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::current_path(path.parent_path(), ec);
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace cycle_bench

#endif
