// Benchmark of the flipping ratios with "MULT" form factors: 2000 reflections
// x 4 multipole atoms x 48 summed operators (P m -3 m, all operators, sine
// sums formed), without and with the derivatives of the 32 model columns of
// every atom, the scale and the extinction (model 1).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

#include "crystal/cell.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/scattering/scattering_magnetic.h"
#include "spacegroups/symmetry_build.h"

namespace sc = refine::scattering;
namespace job = refine::job;

namespace {

// Times Magnetic_SF_Multipoles over a fixed reflection list, once with the refined parameter count
// at zero and once with it set. The job is global state: the first call of setup fills the space
// group, cell, atoms, species table and arrays, and later calls reuse them. Both benchmarks go
// through run, which calls setup ahead of the timed loop, so preparing the job is not measured.
constexpr int kAtoms = 4;
constexpr int kReflections = 2000;

struct Setup {
  int nsym = 0;
  std::vector<std::array<float, 3>> h;
  std::vector<float> s2;
};

Setup& setup(bool derivatives) {
  static Setup s = [] {
    Setup r;
    auto& spg = refine::codes::Phase_Areas(1).Space_Group;
    tavelox::symmetry::Set_SpaceGroup("P m -3 m", spg);
    r.nsym = std::min<int>(48, static_cast<int>(spg.Ops.size()));
    tavelox::cell::Set_Unit_Cell({8.4f, 8.4f, 8.4f}, {90.0f, 90.0f, 90.0f}, refine::codes::Phase_Areas(1).Cell);
    auto& t = job::Species_Table(1);
    t.Species_Record[0][8] = 0.36f;
    for (int g = 1; g <= kAtoms; ++g) {
      auto& a = job::Atom(g);
      a.Species = "MULT";
      a.Spc = g;
      a.N_t = 4;
      const auto gf = static_cast<float>(g);
      a.P[0] = 0.1234f * gf, a.P[1] = 0.21f + 0.1f * gf, a.P[2] = 0.37f - 0.05f * gf, a.P[3] = 0.3f, a.P[4] = 1.0f;
      for (int c = 19; c <= 50; ++c) {
        a.P[static_cast<std::size_t>(c - 1)] = 0.1f + 0.01f * static_cast<float>(c % 7);
        // Atom g owns 32 consecutive parameter numbers from 10 on: atom 1 has 10 to 41, atom 4 has
        // 106 to 137. That stays clear of the 1 and 2 used for the two phase parameters below and
        // inside the 200 entries of DERIV.
        a.N[static_cast<std::size_t>(c - 1)] = 10 + 32 * (g - 1) + (c - 19);
        a.M[static_cast<std::size_t>(c - 1)] = 1.0f;
      }
      // Has to follow the loop above, which gave these six entries values from 0.1 to 0.16; they
      // now become 2.0 to 2.2 (z = 22 gives 2.2).
      for (const int z : {20, 22, 26, 32, 40, 50}) a.P[static_cast<std::size_t>(z - 1)] = 2.0f + 0.1f * static_cast<float>(z % 5);
      t.Atom_Species[static_cast<std::size_t>(g - 1)] = -1;
      job::Job().Phase_Areas.Models.Orbital[static_cast<std::size_t>(g - 1)].Integers = {2, 3, 1, 2, 3, 4};
      sc::Set_Multipole_Axes_From_Angle(g, 20.0f * static_cast<float>(g), {0.3f, -0.5f, 0.8f});
    }
    auto& arrays = job::Job().Arrays;
    const auto nr = static_cast<std::size_t>(kReflections);
    for (auto* a : {&arrays.GAM, &arrays.ASFA, &arrays.BSFA, &arrays.GGI, &arrays.CCI, &arrays.FHASEN})
      a->assign({nr, 1, 1}, 0, 0.8f);
    arrays.ICOD.assign({nr, 1, 1}, 0, 1);
    arrays.REFS.assign({nr, 6, 1}, 0, 0.0f);
    arrays.BK.assign({static_cast<std::size_t>(job::Job().Sizes.MaxPOINT), 1, 1}, 0, 0.0f);
    arrays.DERIV.assign({200, 1, 1}, 0, 0.0f);
    auto& control = job::Job().Control;
    control.Polarp = control.Polarm = 0.95f;
    control.SX_Lambda = 0.84f;
    job::Phase(1).Ext_Model = 1;
    job::Job().Phase_Parameters.slot(1, 1, 1) = {1.5f, 1.0f, 1, 1.0f};
    job::Job().Phase_Parameters.slot(1, 1, 13) = {0.02f, 1.0f, 2, 1.0f};
    // h runs fastest over 1 to 9, k and l over 0 to 8: i = 100 gives (2, 2, 1). Only 729 such
    // triples exist, so the list repeats itself to reach 2000; h >= 1 keeps (0, 0, 0) out.
    for (int i = 0; static_cast<int>(r.h.size()) < kReflections; ++i) {
      const std::array<float, 3> h = {static_cast<float>(1 + i % 9), static_cast<float>(i / 9 % 9),
                                      static_cast<float>(i / 81 % 9)};
      const float s2 = (h[0] * h[0] + h[1] * h[1] + h[2] * h[2]) / (4.0f * 8.4f * 8.4f);
      // Keeps h^2 + k^2 + l^2 up to 98: 98 / 282.24 = 0.347 passes, 99 / 282.24 = 0.351 does not.
      if (s2 > 0.35f) continue;
      r.h.push_back(h);
      r.s2.push_back(s2);
    }
    return r;
  }();
  // Outside the one-time initialiser, so it runs on every call and is the only difference between
  // the two variants; the atoms keep their parameter numbers in both. 140 covers the highest
  // number, 137.
  job::Job().Control.Refined_Parameter_Count = derivatives ? 140 : 0;
  return s;
}

void run(benchmark::State& state, bool derivatives) {
  Setup& s = setup(derivatives);
  for (auto _ : state) {
    float sum = 0.0f;
    for (int r = 0; r < kReflections; ++r) {
      float R = 0.0f;
      sc::Magnetic_SF_Multipoles(1, r + 1, 1, s.nsym, kAtoms, 0, 1, s.h[static_cast<std::size_t>(r)],
                                 s.s2[static_cast<std::size_t>(r)], R);
      sum += R;
    }
    benchmark::DoNotOptimize(sum);
  }
  // The terms of one pass are multiplied by the iteration count and divided by the time; kInvert
  // then turns terms per time into time per term.
  state.counters["ns_per_atom_op_refl"] = benchmark::Counter(
      static_cast<double>(kReflections) * kAtoms * s.nsym, benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
  state.counters["operators"] = s.nsym;
}

void BM_Flipping_Ratios_Mult(benchmark::State& state) { run(state, false); }
void BM_Flipping_Ratios_Mult_Derivatives(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_Flipping_Ratios_Mult)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flipping_Ratios_Mult_Derivatives)->Unit(benchmark::kMillisecond);

}  // namespace
