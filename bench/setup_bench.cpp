// The hole test of the normal matrix on a job of the full fixed size (80
// patterns, 16 phases, 830 atoms) with 2000 refined parameters: the search
// per parameter number against the single pass over the refinable items.
// Numbers sit late in the search order (phase slots of the last pattern,
// atoms, propagation vectors, domains) and ten are holes.
#include <benchmark/benchmark.h>

#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/setup/setup.h"

namespace {

using namespace refine;

void make_job() {
  job::Reset_Job();
  codes::Reset_Codes();
  setup::Reset_Setup();
  job::Job_Data& j = job::Job();
  j.Sizes.NPATT = job::kMaxPatterns;
  j.Control.Nph = job::kMaxPhases;
  j.Control.Refined_Parameter_Count = 2000;
  for (int k = 1; k <= job::kMaxPhases; ++k) {
    job::Phase(k).Nat = k <= 14 ? 52 : 51;  // 830 atoms
    job::Phase(k).Nvk = 4;
    job::Phase(k).MagDom_Set = 1;
    codes::Phase_Areas(k).Domains.N_Domains = 4;
  }
  int p = 1;
  // 1000 numbers in the phase slots of the last pattern.
  for (int k = 1; k <= job::kMaxPhases && p <= 1000; ++k)
    for (int s = 1700; s <= job::kPhaseSlots && p <= 1000; ++s) j.Phase_Parameters.slot(k, job::kMaxPatterns, s).Number = p++;
  // 800 in atom slots, 100 in vectors, 90 in domains; 10 holes.
  for (int g = 1; g <= job::kMaxAtoms && p <= 1800; ++g) job::Atom(g).N[20] = p++;
  for (int k = 1; k <= job::kMaxPhases && p <= 1900; ++k)
    for (int v = 1; v <= 4; ++v)
      for (int c = 0; c < 3 && p <= 1900; ++c) codes::Vector(k, v).K[static_cast<std::size_t>(c)].Number = p++;
  for (int k = 1; k <= job::kMaxPhases && p <= 1990; ++k)
    for (int d = 0; d < 4; ++d)
      for (int c = 0; c < 2 && p <= 1990; ++c)
        codes::Phase_Areas(k).Domains.Pop[static_cast<std::size_t>(d)][static_cast<std::size_t>(c)].Number =
            static_cast<float>(p++);
}

void BM_Hole_Test_Naive(benchmark::State& state) {
  make_job();
  for (auto _ : state) benchmark::DoNotOptimize(setup::Find_Parameter_Holes_Naive());
}
BENCHMARK(BM_Hole_Test_Naive)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Hole_Test_Single_Pass(benchmark::State& state) {
  make_job();
  for (auto _ : state) benchmark::DoNotOptimize(setup::Find_Parameter_Holes());
}
BENCHMARK(BM_Hole_Test_Single_Pass)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
