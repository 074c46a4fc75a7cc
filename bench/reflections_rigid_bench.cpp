// Benchmarks of the rigid-body structure factor, the hot path of rigid-body
// refinement and of annealing: 60 atoms (12 free anisotropic atoms, a
// standard group of 24 and a TLS group of 24) over 5000 reflections, in
// P 1 21/c 1 (2 summed operators, the inversion at the origin) and in Fd-3m
// origin choice 1 (48 summed operators), with and without the derivatives of
// every item (free-atom x, y, z, B, Occ, betas; group origins and angles;
// every internal coordinate; the 20 free TLS parameters), and the
// global-search twin. One benchmark also times the per-cycle set-up with its
// Jacobian. A third job turns the free atoms of the P 1 21/c 1 job into
// objects (spheroids, boxes and objects expanded in harmonics, their own
// items refined), timed on the job's thread and ahead over 1, 2, 4 and 8
// threads in tasks of 8 reflections, as the point loop runs them. The
// counter ns_per_term is the time per atom x operator x
// reflection. bench/reflections_rigid_peer.py times cctbx's direct summation
// of the same job size (60 anisotropic atoms, the same reflections).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "crystal/cell.h"
#include "foundations/maths_threads.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/reflections/reflections_rigid.h"
#include "refine/scattering/scattering.h"
#include "spacegroups/symmetry_build.h"

namespace rr = refine::reflections;
namespace job = refine::job;

namespace {

constexpr int kAtoms = 60;
constexpr int kReflections = 5000;

struct Job_Setup {
  int ns = 0, cen = 1;
  std::vector<std::array<float, 3>> h;
  std::vector<float> s2;
};

double frac(double v) { return v - std::floor(v); }

// The kinds of the three jobs.
enum class Kind { Monoclinic, Cubic, Monoclinic_Objects };

// Free atom i (0..11) of the objects' job made an object of its own items.
void make_object(int i, int& number) {
  auto& a = job::Atom(i + 1);
  const int which = i % 3;
  a.Species = which == 0 ? "ELLI" : which == 1 ? "PARA" : "SASH";
  a.Spc = 1;
  const float sizes[13] = {1.3f, 0.9f, 0.6f, 1.4f, 0.5f, 0.3f, 0.0f, 0.4f, 0.7f, -0.3f, 0.8f, 0.5f, 0.3f};
  for (int k = 0; k < 13; ++k) a.P[static_cast<std::size_t>(18 + k)] = sizes[k];
  job::Species_Table(1).Atom_Species[static_cast<std::size_t>(i)] = -1;
  for (int s : {19, 20, 21}) a.N[static_cast<std::size_t>(s - 1)] = ++number;
}

void build(Kind kind, Job_Setup& r) {
  const bool cubic = kind == Kind::Cubic;
  rr::Reset_Rigid_Body_State();
  rr::Rigid_Group_Data().Orientation_Written = true;  // no .ort file from a benchmark
  auto& pa = refine::codes::Phase_Areas(1);
  const char* group = cubic ? "F d -3 m:1" : "P 1 21/c 1";
  tavelox::symmetry::Set_SpaceGroup(group, pa.Space_Group);
  const std::array<float, 6> cell = cubic ? std::array<float, 6>{16.8f, 16.8f, 16.8f, 90, 90, 90}
                                          : std::array<float, 6>{10.1f, 11.3f, 12.7f, 90, 104.5f, 90};
  tavelox::cell::Set_Unit_Cell({cell[0], cell[1], cell[2]}, {cell[3], cell[4], cell[5]}, pa.Cell, "A");
  const auto& spg = pa.Space_Group;
  r.ns = spg.Centric_Code == 0 ? 2 * spg.Num_Reduced_Ops : spg.Num_Reduced_Ops;
  r.cen = spg.Centric_Code == 2 ? 2 : 1;
  const int m = (spg.Centric_Code == 2 ? 2 : 1) * spg.Num_Centring;
  auto& phase = job::Phase(1);
  phase.Sym_Factor = static_cast<float>(m);
  phase.Sym_Factor2 = m * m;
  phase.Nat = kAtoms;
  phase.Jbt = 4;
  auto& t = job::Species_Table(1);
  t.Species_Record[0] = {11.7695f, 4.7611f, 7.3573f, 0.3072f, 3.5222f, 15.3535f, 2.3045f, 76.8805f, 1.0369f};
  t.Species_F_Prime[0] = -1.1336f;
  t.Species_F_Double_Prime[0] = 3.1974f;
  int number = 0;
  for (int i = 0; i < kAtoms; ++i) {
    t.Atom_Species[static_cast<std::size_t>(i)] = 1;
    auto& a = job::Atom(i + 1);
    a = job::Atom_Record{};
    a.Species = "Fe";
    a.P[4] = 1.0f;
    a.P[3] = 0.5f;
    if (i < 12) {
      a.Label = "Fe";
      for (int k = 0; k < 3; ++k)
        a.P[static_cast<std::size_t>(k)] = static_cast<float>(frac(0.1234 + 0.618034 * (i + 1) * (k + 1) / 3.1));
      a.P[12] = 0.0031f, a.P[13] = 0.0028f, a.P[14] = 0.0025f, a.P[15] = 0.0002f, a.P[16] = -0.0001f, a.P[17] = 0.0001f;
      a.N_t = 2;
      for (int s : {1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18}) a.N[static_cast<std::size_t>(s - 1)] = ++number;
      if (kind == Kind::Monoclinic_Objects) make_object(i, number);
      continue;
    }
    const bool tls = i >= 36;
    const int k = tls ? i - 36 : i - 12;
    a.Label = std::string(tls ? "TL" : "RB") + std::to_string(k + 1);
    a.Mag = 0;  // spherical internal coordinates
    a.P[8] = 0.8f + 0.21f * static_cast<float>(k % 7);
    a.P[9] = 0.3f + 0.11f * static_cast<float>(k);
    a.P[10] = -2.9f + 0.47f * static_cast<float>(k);
    for (int s : {4, 5, 9, 10, 11}) a.N[static_cast<std::size_t>(s - 1)] = ++number;
    if (k == 0) {
      a.P[5] = tls ? 5.0f : 1.0f;
      a.P[6] = tls ? 0.7f : 1.1f, a.P[7] = tls ? -0.4f : 0.6f, a.P[14] = 0.3f;
      a.P[11] = tls ? 0.61f : 0.27f, a.P[12] = tls ? 0.18f : 0.44f, a.P[13] = tls ? 0.71f : 0.33f;
      for (int s : {7, 8, 12, 13, 14, 15}) a.N[static_cast<std::size_t>(s - 1)] = ++number;
    }
  }
  if (kind == Kind::Monoclinic_Objects) {
    auto& models = job::Job().Phase_Areas.Models;
    models.Sash_Count = 1;
    auto& y = models.Sash[0];
    y.Model_Type = "ylmp";
    y.H = 3;
    y.Indices[0] = {1, 1, 1}, y.Indices[1] = {3, 2, -1}, y.Indices[2] = {2, 0, 1};
    y.Matrix = {0.8f, 0.6f, 0.0f, -0.6f, 0.8f, 0.0f, 0.0f, 0.0f, 1.0f};
    job::Job().Cycle.Phase_Recip_Cart_Matrix[0] = {{{0.099f, 0.0f, 0.0f}, {0.0f, 0.088f, 0.0f}, {0.02f, 0.0f, 0.081f}}};
  } else {
    job::Job().Phase_Areas.Models = job::Model_Records{};
  }
  auto& pp = job::Job().Phase_Parameters;
  const float tensors[21] = {0.011f, 0.014f, 0.009f, 0.0012f, -0.0008f, 0.0005f, 0.0021f, 0.0016f, 0.0030f, 0.0003f,
                             -0.0002f, 0.0004f, 0.0011f, 0.0f, -0.0007f, 0.0004f, -0.0003f, 0.0006f, 0.0002f, -0.0005f,
                             0.0003f};
  for (int q = 0; q < 21; ++q) {
    auto& slot = pp.slot(1, 1, rr::kTlsSlotBase + 1 + q);
    slot.Value = tensors[q];
    if (q != 13) slot.Number = ++number;
  }
  for (int i = 0; i < kAtoms; ++i)
    for (auto& c : job::Atom(i + 1).C) c = 1.0f;
  for (int q = 0; q < 21; ++q) pp.slot(1, 1, rr::kTlsSlotBase + 1 + q).Multiplier = 1.0f;
  auto& arrays = job::Job().Arrays;
  arrays.ASFA.assign({static_cast<std::size_t>(kReflections), 1, 1}, 0, 0.0f);
  arrays.BSFA.assign({static_cast<std::size_t>(kReflections), 1, 1}, 0, 0.0f);
  arrays.FHASEN.assign({static_cast<std::size_t>(kReflections), 1, 1}, 0, 0.0f);
  arrays.DERIV.assign({static_cast<std::size_t>(number), 1, 1}, 0, 0.0f);
  const auto& g = pa.Cell.GR;
  r.h.clear(), r.s2.clear();
  for (int h = -14; h <= 14 && static_cast<int>(r.h.size()) < kReflections; ++h)
    for (int k = -14; k <= 14 && static_cast<int>(r.h.size()) < kReflections; ++k)
      for (int l = -14; l <= 14 && static_cast<int>(r.h.size()) < kReflections; ++l) {
        if (cubic && (((h + k) % 2 + 2) % 2 != 0 || ((h + l) % 2 + 2) % 2 != 0)) continue;
        if (h == 0 && k == 0 && l == 0) continue;
        const float v[3] = {static_cast<float>(h), static_cast<float>(k), static_cast<float>(l)};
        float q = 0;
        for (int a = 0; a < 3; ++a)
          for (int b = 0; b < 3; ++b) q += v[a] * g[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] * v[b];
        r.h.push_back({v[0], v[1], v[2]});
        r.s2.push_back(0.25f * q);
      }
}

Job_Setup& setup(Kind kind) {
  static Job_Setup s[3];
  static int built = -1;
  const int k = static_cast<int>(kind);
  if (built != k) {
    build(kind, s[k]);
    built = k;
  }
  return s[k];
}
Job_Setup& setup(bool cubic) { return setup(cubic ? Kind::Cubic : Kind::Monoclinic); }

void run(benchmark::State& state, bool cubic, bool derivatives, bool sa) {
  Job_Setup& s = setup(cubic);
  auto& cycle = job::Job().Cycle;
  cycle.Derivative_Switch = derivatives;
  ++cycle.Cycle_Number;
  float sum = 0.0f;
  for (auto _ : state) {
    for (int i = 0; i < kReflections; ++i) {
      float y = 0.0f;
      const auto ui = static_cast<std::size_t>(i);
      if (sa) {
        rr::Nuclear_SF_Rigid_Body_SA(1, i + 1, 1, s.ns, kAtoms, 0, s.cen, s.h[ui], s.s2[ui], y);
      } else {
        rr::Nuclear_SF_Rigid_Body(1, i + 1, 1, s.ns, kAtoms, 0, s.cen, s.h[ui], s.s2[ui], y);
      }
      sum += y;
    }
    benchmark::DoNotOptimize(sum);
  }
  const double terms = static_cast<double>(kAtoms) * s.ns * kReflections;
  state.counters["ns_per_term"] =
      benchmark::Counter(terms * static_cast<double>(state.iterations()) * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Rigid_P21c(benchmark::State& st) { run(st, false, false, false); }
void BM_Rigid_P21c_Derivatives(benchmark::State& st) { run(st, false, true, false); }
void BM_Rigid_P21c_Search(benchmark::State& st) { run(st, false, false, true); }
void BM_Rigid_Fd3m(benchmark::State& st) { run(st, true, false, false); }
void BM_Rigid_Fd3m_Derivatives(benchmark::State& st) { run(st, true, true, false); }
void BM_Rigid_Fd3m_Search(benchmark::State& st) { run(st, true, false, true); }

// The objects' job with derivatives: on the job's thread (range 0), or made
// ready there and summed ahead over range(0) threads.
void BM_Rigid_P21c_Objects_Derivatives(benchmark::State& state) {
  Job_Setup& s = setup(Kind::Monoclinic_Objects);
  auto& cycle = job::Job().Cycle;
  cycle.Derivative_Switch = true;
  cycle.No_Refined_Atoms_Flag[0] = false;
  const int threads = static_cast<int>(state.range(0));
  const std::size_t deriv_size = job::Job().Arrays.DERIV.size();
  constexpr int kTask = 8;
  float sum = 0.0f;
  std::vector<float> f2(kReflections, 0.0f);
  for (auto _ : state) {
    ++cycle.Cycle_Number;
    if (threads == 0) {
      for (int i = 0; i < kReflections; ++i) {
        const auto ui = static_cast<std::size_t>(i);
        rr::Nuclear_SF_Rigid_Body(1, i + 1, 1, s.ns, kAtoms, 0, s.cen, s.h[ui], s.s2[ui], f2[ui]);
      }
    } else {
      if (!rr::Nuclear_SF_Rigid_Body_Ahead_Ready(1, 1, s.ns, kAtoms, 0)) state.SkipWithError("not ready");
      tavelox::maths::Set_Thread_Count(threads);
      tavelox::maths::Parallel_For(tavelox::maths::Task_Count(kReflections, kTask), [&](int t) {
        thread_local std::vector<float> deriv;
        deriv.assign(deriv_size, 0.0f);
        refine::scattering::Crystal_Stored_Parts parts;
        for (int i = t * kTask; i < std::min(kReflections, (t + 1) * kTask); ++i) {
          const auto ui = static_cast<std::size_t>(i);
          rr::Nuclear_SF_Rigid_Body_Ahead(1, i + 1, 1, s.ns, kAtoms, 0, s.cen, s.h[ui], s.s2[ui], f2[ui], deriv, parts);
        }
      });
      tavelox::maths::Set_Thread_Count(0);
    }
    for (float v : f2) sum += v;
    benchmark::DoNotOptimize(sum);
  }
  const double terms = static_cast<double>(kAtoms) * s.ns * kReflections;
  state.counters["ns_per_term"] =
      benchmark::Counter(terms * static_cast<double>(state.iterations()) * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The per-cycle set-up with the Jacobian of every refined geometric item.
void BM_Rigid_P21c_SetUp_With_Jacobian(benchmark::State& state) {
  Job_Setup& s = setup(false);
  auto& cycle = job::Job().Cycle;
  cycle.Derivative_Switch = true;
  for (auto _ : state) {
    ++cycle.Cycle_Number;
    float y = 0.0f;
    rr::Nuclear_SF_Rigid_Body(1, 1, 1, s.ns, kAtoms, 0, s.cen, s.h[0], s.s2[0], y);
    benchmark::DoNotOptimize(y);
  }
}

BENCHMARK(BM_Rigid_P21c)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rigid_P21c_Derivatives)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rigid_P21c_Search)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rigid_P21c_SetUp_With_Jacobian)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rigid_Fd3m)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rigid_Fd3m_Derivatives)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rigid_Fd3m_Search)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rigid_P21c_Objects_Derivatives)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
