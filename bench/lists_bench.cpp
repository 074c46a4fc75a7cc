// Pattern and phase list editing on jobs of the full fixed size: deleting
// pattern 1 of 80 with the dynamic arrays at the standard dimensions (20000
// reflections, 70000 points per pattern; the resize holds old and new arrays
// together), and deleting phase 1 of 16 on a job of 830 atoms (every
// per-phase item over its 80 pattern slots, the atom list closed up). The
// process's peak resident size is reported as a counter.
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/job_dimensions.h"
#include "refine/lists/lists_edit.h"

namespace {

using namespace refine;

double peak_megabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void BM_Delete_Pattern_1_Of_80(benchmark::State& state) {
  job::Reset_Job();
  codes::Reset_Codes();
  job::Job_Data& j = job::Job();
  j.Sizes.NPATT = job::kMaxPatterns;
  if (!job::Allocate_Dynamic_Arrays()) {
    state.SkipWithError("no memory for the dynamic arrays");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    if (j.Arrays.FF.extent(1) < static_cast<std::size_t>(job::kMaxPatterns)) {
      j.Sizes.NPATT = job::kMaxPatterns - 1;
      lists::Increase_Patterns();
    }
    j.Sizes.NPATT = job::kMaxPatterns;
    state.ResumeTiming();
    if (lists::Delete_Pattern(1) != lists::Edit_Status::Done) {
      state.SkipWithError("the deletion failed");
      break;
    }
  }
  state.counters["peak_MB"] = peak_megabytes();
  state.counters["arrays_MB"] = static_cast<double>(j.Allocated_Memory) / (1024.0 * 1024.0);
  job::Reset_Job();
}
BENCHMARK(BM_Delete_Pattern_1_Of_80)->Unit(benchmark::kMillisecond);

void BM_Delete_Phase_1_Of_16(benchmark::State& state) {
  job::Reset_Job();
  codes::Reset_Codes();
  job::Job_Data& j = job::Job();
  j.Control.Nph = job::kMaxPhases;
  for (int k = 1; k <= job::kMaxPhases; ++k) job::Phase(k).Nat = k <= 14 ? 52 : 51;  // 830 atoms
  for (auto _ : state) {
    // The count stays 16: every pass moves the same items over the same ranges.
    if (lists::Delete_Phase(1) != lists::Edit_Status::Done) {
      state.SkipWithError("the deletion failed");
      break;
    }
  }
  state.counters["peak_MB"] = peak_megabytes();
  job::Reset_Job();
}
BENCHMARK(BM_Delete_Phase_1_Of_16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
