// The run reset between two jobs (job::Reset_Run with every module of the
// core registered, as in zt2k) against a shipped example's whole job, and the
// walk over every refinable item of a read job.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "platform/os/os_clock.h"
#include "refine/codes/codes_walk.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/job/job_run_reset.h"
#include "refine/search/search_assembly.h"

namespace {

namespace fs = std::filesystem;

// The xray_hexagonal example run once in a temporary folder (the job stays
// read for the walk).
void run_example() {
  using namespace refine;
  static const fs::path dir = fs::temp_directory_path() / "core_model_bench";
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* f : {"xray_hexagonal.vmf", "xray_hexagonal.dat"})
    fs::copy_file(fs::path(TAVELOX_EXAMPLES_DIR) / "xray_hexagonal" / f, dir / f);
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  job::Job().Files.Control_Code = "xray_hexagonal";
  job::Job().Files.Data_File_Names[0] = "xray_hexagonal";
  cycle::Run_Job(0);
  job::Reset_Run_Files();
  fs::current_path(previous);
}

void setup() {
  static bool done = false;
  if (done) return;
  refine::search::Install_Refinement_Core();
  platform::os::set_fixed_local_time(platform::os::LocalTime{2026, 12, 27, 10, 0, 0, 0});
  done = true;
}

void BM_Reset_Run(benchmark::State& state) {
  setup();
  for (auto _ : state) refine::job::Reset_Run();
}
BENCHMARK(BM_Reset_Run)->Unit(benchmark::kMillisecond);

void BM_Example_Job(benchmark::State& state) {
  setup();
  for (auto _ : state) run_example();
}
BENCHMARK(BM_Example_Job)->Unit(benchmark::kMillisecond);

void BM_Walk_Refinable_Items(benchmark::State& state) {
  setup();
  run_example();
  for (auto _ : state) {
    int n = 0;
    refine::codes::For_Each_Refinable_Item([&](const refine::codes::Refinable_Item& item) { n += item.Parameter_Number() > 0; });
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_Walk_Refinable_Items)->Unit(benchmark::kMicrosecond);

}  // namespace
