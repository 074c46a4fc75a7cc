// Annealing cost evaluations: a crystal phase of 30 Fe atoms summed over the
// 48 operators of Pm-3m, 1000 integrated intensities. One evaluation is one
// move of one atom (x by +-0.001 in turn) and the cost of the configuration:
// every atom summed again (full), or the moved atom alone (kept sums). Items
// per second are evaluations per second; heap allocations per evaluation are
// counted (there should be none). With TAVELOX_ANNEAL_DUMP set to a file
// name, the job (cell, atoms, reflections with their |F|^2) is written there
// for bench/search_anneal_peer.py.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <new>
#include <string>

#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/job_dimensions.h"
#include "refine/job/job_front_end.h"
#include "refine/reflections/reflections.h"
#include "refine/search/search_anneal.h"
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
constexpr float kCell = 9.0f;

float atom_x(int g) { return 0.013f * static_cast<float>(g) + 0.003f; }
float atom_y(int g) { return 0.029f * static_cast<float>(g % 7) + 0.011f; }
float atom_z(int g) { return 0.041f * static_cast<float>(g % 11) + 0.007f; }

void set_up_job() {
  job::Reset_Job();
  codes::Reset_Codes();
  search::Reset_Annealing();
  auto& j = job::Job();
  j.Sizes.MaxREFLX = kReflections;
  j.Sizes.NPATT = 1;
  j.Sizes.MaxPOINT = 2000;
  j.Sizes.MaxPARAM = 20;
  j.Sizes.MaxOVERL = 10;
  if (!job::Allocate_Dynamic_Arrays()) std::abort();
  j.Control.Nph = 1;
  j.Control.Cry = 3;
  j.Control.Nre = 0;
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
    a.P[0] = atom_x(g), a.P[1] = atom_y(g), a.P[2] = atom_z(g);
    a.P[3] = 0.5f;
    a.P[4] = 1.0f;
  }
  auto& pp = job::Phase_Pattern(kPhase, kPattern);
  pp.Irf = 4;
  pp.Lambda = 0.8f;
  for (int s = 6; s <= 8; ++s) j.Phase_Parameters.slot(kPhase, kPattern, s).Value = 1.0f / (kCell * kCell);
  j.Phase_Parameters.slot(kPhase, kPattern, 1).Value = 1.0f;
  reflections::Nrefl_Int(kPhase, kPattern) = kReflections;
  auto& ar = j.Arrays;
  int r = kReflections;
  for (int h = 0; h <= 14 && r >= 1; ++h)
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
  std::array<float, 6> m{};
  for (int s = 0; s < 6; ++s) m[static_cast<std::size_t>(s)] = j.Phase_Parameters.slot(kPhase, kPattern, 6 + s).Value;
  if (!search::Form_Factor_Tables(kPattern, kPhase, 0, kReflections, 1, m)) std::abort();
}

// The job and its |F|^2 for the peer script.
void dump_job() {
  const char* name = std::getenv("TAVELOX_ANNEAL_DUMP");
  if (name == nullptr) return;
  set_up_job();
  float cost = 0.0f;
  search::Annealing_Cost(kPattern, kPhase, 0, kReflections, 1, 1.0e5, cost);
  std::ofstream o(name);
  o << std::setprecision(9);
  o << "cell " << kCell << " group P m -3 m\n";
  for (int g = 1; g <= kAtoms; ++g) o << "atom Fe " << atom_x(g) << ' ' << atom_y(g) << ' ' << atom_z(g) << " 0.5\n";
  const auto& ar = job::Job().Arrays;
  for (int r = kReflections; r >= 1; --r) {
    const std::size_t ri = reflections::Row_Index(r, kPattern);
    const auto d = reflections::Decode_Reflection_Code(ar.IREFS(ri));
    o << "refl " << d.H[0] << ' ' << d.H[1] << ' ' << d.H[2] << ' ' << ar.FF(ri) << '\n';
  }
}

void run_evaluations(benchmark::State& st, bool moved_atom) {
  set_up_job();
  search::Annealing_Options().Moved_Atom_Update = moved_atom;
  float cost = 0.0f;
  search::Annealing_Cost(kPattern, kPhase, 0, kReflections, 1, 1.0e5, cost);  // warm-up: the caches are sized
  const long long before = g_allocations.load();
  int n = 0;
  for (auto _ : st) {
    const int g = 1 + n % kAtoms;
    job::Atom(g).P[0] += (n / kAtoms) % 2 == 0 ? 0.001f : -0.001f;
    ++job::Job().Cycle.Cycle_Number;
    search::Annealing_Cost(kPattern, kPhase, 0, kReflections, 1, 1.0e5, cost);
    benchmark::DoNotOptimize(cost);
    ++n;
  }
  st.SetItemsProcessed(st.iterations());
  st.counters["allocations_per_evaluation"] =
      static_cast<double>(g_allocations.load() - before) / static_cast<double>(st.iterations());
}

void BM_Anneal_Cost_Full(benchmark::State& st) { run_evaluations(st, false); }
void BM_Anneal_Cost_Moved_Atom(benchmark::State& st) { run_evaluations(st, true); }
BENCHMARK(BM_Anneal_Cost_Full)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Anneal_Cost_Moved_Atom)->Unit(benchmark::kMicrosecond);

const bool kDumped = (dump_job(), true);

}  // namespace
