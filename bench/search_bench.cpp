// Monte Carlo search trials: a crystal phase of 30 atoms summed over the 48
// operators of Pm-3m, scored over Num_Ref = 1000 integrated intensities; one
// trial is the draw of the 6 selected parameters and the full structure
// factor of every reflection of the scoring range. Reported as trials per
// second, with the heap allocations counted per trial (there should be none).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <span>
#include <string>

#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/job_dimensions.h"
#include "refine/job/job_front_end.h"
#include "refine/reflections/reflections.h"
#include "refine/search/search.h"
#include "spacegroups/symmetry_build.h"

namespace {
std::atomic<long long> g_allocations{0};
}  // namespace

// The counting allocator pairs malloc with free itself; the compiler cannot
// see that the two replaced operators belong together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace refine;

constexpr int kAtoms = 30, kReflections = 1000, kPattern = 1, kPhase = 1;

void set_up_job() {
  job::Reset_Job();
  codes::Reset_Codes();
  auto& j = job::Job();
  j.Sizes.MaxREFLX = kReflections;
  j.Sizes.NPATT = 1;
  j.Sizes.MaxPOINT = 2000;
  j.Sizes.MaxPARAM = 20;
  j.Sizes.MaxOVERL = 10;
  if (!job::Allocate_Dynamic_Arrays()) std::abort();
  j.Control.Nph = 1;
  j.Control.Cry = 2;
  j.Control.Num_Ref = kReflections;
  j.Control.Nsolu = 5;
  j.Control.Nscalef = 1;
  j.Files.Control_Code = "/tmp/search_bench";
  auto& spg = codes::Phase_Areas(kPhase).Space_Group;
  tavelox::symmetry::Set_SpaceGroup("P m -3 m", spg);
  auto& pc = job::Phase(kPhase);
  pc.Nat = kAtoms;
  pc.Jbt = 0;
  pc.Nsym = 48;  // every operator summed
  pc.Cen = 1;
  pc.Sym_Factor = 1.0f;
  pc.Sym_Factor2 = 1;
  auto& t = job::Species_Table(kPattern);
  // Fe (it1992) for every atom.
  const float fe[9] = {11.7695f, 4.7611f, 7.3573f, 0.3072f, 3.5222f, 15.3535f, 2.3045f, 76.8805f, 1.0369f};
  for (std::size_t i = 0; i < 9; ++i) t.Species_Record[0][i] = fe[i];
  for (int g = 1; g <= kAtoms; ++g) {
    auto& a = job::Atom(g);
    a.Label = ("Fe" + std::to_string(g)).c_str();
    a.Species = "Fe";
    t.Atom_Species[static_cast<std::size_t>(g - 1)] = 1;
    a.P[0] = 0.013f * static_cast<float>(g);
    a.P[1] = 0.029f * static_cast<float>(g % 7);
    a.P[2] = 0.041f * static_cast<float>(g % 11);
    a.P[3] = 0.5f;
    a.P[4] = 1.0f;
  }
  // Parameters 1..6: x, y, z of atoms 1 and 2.
  auto& ar = j.Arrays;
  for (int n = 1; n <= 6; ++n) {
    const auto i = static_cast<std::size_t>(n - 1);
    ar.ILI(i) = n;
    ar.NUMPAR(i) = 1;
    ar.VLIM1(i) = 0.0f;
    ar.VLIM2(i) = 1.0f;
    auto& a = job::Atom((n - 1) / 3 + 1);
    a.N[static_cast<std::size_t>((n - 1) % 3)] = n;
    a.M[static_cast<std::size_t>((n - 1) % 3)] = 1.0f;
  }
  j.Control.Nre = 6;
  j.Control.Refined_Parameter_Count = 6;
  auto& pp = job::Phase_Pattern(kPhase, kPattern);
  pp.Irf = 4;
  pp.Lambda = 0.8f;
  const float a = 9.0f;
  for (int s = 6; s <= 8; ++s) j.Phase_Parameters.slot(kPhase, kPattern, s).Value = 1.0f / (a * a);
  j.Phase_Parameters.slot(kPhase, kPattern, 1).Value = 1.0f;
  reflections::Nrefl_Int(kPhase, kPattern) = kReflections;
  int r = kReflections;
  for (int h = 0; h <= 12 && r >= 1; ++h)
    for (int k = 0; k <= h && r >= 1; ++k)
      for (int l = 0; l <= k && r >= 1; ++l) {
        if (h + k + l == 0) continue;
        const std::size_t ri = reflections::Row_Index(r, kPattern);
        ar.IREFS(ri) = reflections::Reflection_Code(kPhase, 1, h, k, l);
        ar.ICOD(ri) = 1;
        ar.FOBS(ri) = 100.0f + static_cast<float>(r % 17);
        ar.SIGM(ri) = 1.0f;
        --r;
      }
  pp.SumF2_Obs = 1.0e5f;
  ++j.Cycle.Cycle_Number;
}

void BM_Search_Trial(benchmark::State& st) {
  set_up_job();
  const std::int32_t seed = 12345;
  job::Init_Random_Seed(std::span<const std::int32_t>(&seed, 1));
  float ratio = 1.0f;
  auto& j = job::Job();
  // One warm-up trial (per-cycle tables are sized at their first use).
  search::Apply_Random_Configuration(kPattern, kPhase, 0, kAtoms);
  benchmark::DoNotOptimize(search::Score_Configuration(kPattern, kPhase, 1, kReflections, 1.0e5, ratio));
  const long long before = g_allocations.load();
  for (auto _ : st) {
    ++j.Cycle.Cycle_Number;
    search::Apply_Random_Configuration(kPattern, kPhase, 0, kAtoms);
    benchmark::DoNotOptimize(search::Score_Configuration(kPattern, kPhase, 1, kReflections, 1.0e5, ratio));
  }
  st.SetItemsProcessed(st.iterations());
  st.counters["allocations_per_trial"] =
      static_cast<double>(g_allocations.load() - before) / static_cast<double>(st.iterations());
}
BENCHMARK(BM_Search_Trial)->Unit(benchmark::kMillisecond);

// The whole search of 200 trials, with its listing and solution files.
void BM_Monte_Carlo_Search(benchmark::State& st) {
  set_up_job();
  job::Job().Control.Nconfg = 200;
  job::Job().Control.Seed_Random = 7;
  for (auto _ : st) {
    job::recording_front_end().clear();
    search::Monte_Carlo_Search(kPattern);
  }
  st.SetItemsProcessed(st.iterations() * 200);
}
BENCHMARK(BM_Monte_Carlo_Search)->Unit(benchmark::kMillisecond);

}  // namespace
