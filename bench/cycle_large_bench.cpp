// One least-squares cycle of the two large powder jobs of
// refine/cycle/tests/data/cycle (scripts/cycle/make_large_jobs.py): a
// monoclinic phase of 50 atoms with neutrons, 212 parameters (isotropic,
// 11,501 points) and 462 parameters (anisotropic, 47,501 points), at 1, 2,
// 4 and 8 threads and at the machine's count (argument 0). Each iteration
// reads the job afresh from its files in a temporary folder (not timed) and
// times Refinement_Cycles with one cycle: reflection and point stages,
// normal equations, solution and the cycle's results. cores_busy: the
// processor time of all threads over the wall time of the cycles;
// setup_ms .. results_ms: the mean time of each of the cycle's steps
// (cycle::Cycle_Step_Times).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "foundations/maths_threads.h"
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

#include "cycle_bench_job.h"

namespace {

namespace fs = std::filesystem;
using namespace refine;

const fs::path kData = fs::path(TAVELOX_SOURCE_DIR) / "refine/cycle/tests/data/cycle";

// The run's folder of job folders.
cycle_bench::Run_Folder run_folder;

fs::path folder_of(const std::string& code) {
  run_folder.path = fs::temp_directory_path() / ("cycle_large_bench_" + std::to_string(::getpid()));
  const fs::path f = run_folder.path / code;
  if (!fs::exists(f / (code + ".vmf"))) {
    fs::create_directories(f);
    for (const char* ext : {".vmf", ".dat"})
      fs::copy_file(kData / (code + ext), f / (code + ext), fs::copy_options::overwrite_existing);
  }
  return f;
}

// The job read and set up as zt2k reads it, one cycle asked for.
bool read_job(const std::string& code) {
  fs::current_path(folder_of(code));
  return cycle_bench::Read_Job_Here(code);
}

void BM_Large_Cycle(benchmark::State& st, const std::string& code) {
  const int threads = static_cast<int>(st.range(0));
  tavelox::maths::Set_Thread_Count(threads);
  float chi2 = 0.0f;
  // The processor time of every thread over the timed cycles, against
  // their wall time: how many cores the cycle kept busy on average.
  double cpu = 0.0, wall = 0.0;
  // The cycle's steps (the driver's own clock marks), summed.
  cycle::Cycle_Step_Times steps;
  std::int64_t cycles = 0;
  auto cpu_now = [] {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
  };
  for (auto _ : st) {
    st.PauseTiming();
    const bool ok = read_job(code);
    st.ResumeTiming();
    if (!ok) {
      st.SkipWithError(("the job " + code + " did not read: " + job::recording_front_end().stop_text()).c_str());
      break;
    }
    int abnormal = 0;
    const double c0 = cpu_now();
    const auto w0 = std::chrono::steady_clock::now();
    cycle::Refinement_Cycles(abnormal, job::Job().Control.Refined_Parameter_Count);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    cpu += cpu_now() - c0;
    chi2 = cycle::Run_Statistics().Cycle_Chi2;
    const cycle::Cycle_Step_Times& s = cycle::Run_Statistics().Steps;
    steps.Setup += s.Setup;
    steps.Points += s.Points;
    steps.Flush += s.Flush;
    steps.Solve += s.Solve;
    steps.Results += s.Results;
    ++cycles;
    benchmark::DoNotOptimize(abnormal);
  }
  job::Reset_Run_Files();
  st.counters["threads"] = tavelox::maths::Thread_Count();
  st.counters["parameters"] = job::Job().Control.Refined_Parameter_Count;
  st.counters["points"] = job::Job().Sizes.NPTS[0];
  st.counters["chi2"] = chi2;
  st.counters["cores_busy"] = wall > 0.0 ? cpu / wall : 0.0;
  // Each step's mean time per cycle, in ms.
  const double per = cycles > 0 ? 1.0 / static_cast<double>(cycles) : 0.0;
  st.counters["setup_ms"] = steps.Setup * per;
  st.counters["points_ms"] = steps.Points * per;
  st.counters["flush_ms"] = steps.Flush * per;
  st.counters["solve_ms"] = steps.Solve * per;
  st.counters["results_ms"] = steps.Results * per;
  tavelox::maths::Set_Thread_Count(0);
}

void thread_counts(benchmark::internal::Benchmark* b) {
  for (int t : {1, 2, 4, 8, 0}) b->Arg(t);
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_CAPTURE(BM_Large_Cycle, iso_212, std::string("large_iso"))->Apply(thread_counts);
BENCHMARK_CAPTURE(BM_Large_Cycle, aniso_462, std::string("large_aniso"))->Apply(thread_counts);

}  // namespace
