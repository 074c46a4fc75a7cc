// Benchmarks of the crystal structure factor on the hot path of every
// refinement: 10^4 reflections x 100 anisotropic atoms x 48 summed operators
// (Fd-3m origin choice 1, a = 8.4 A, X-rays with f' and f''), with and without
// the derivatives of every x, y, z, Biso, Occ and beta (1100 parameters).
// Atom i sits at frac(0.1234 + 0.618034 i k / 3.1, ...) and the reflections
// are the first 10^4 of the sequence in structure(); bench/scattering_peer.py
// builds the same job for cctbx's direct summation and compares. The counter
// ns_per_term is the time per atom x operator x reflection. With
// TAVELOX_SCATTERING_DUMP set to a file name, the first benchmark writes the
// reflections with the F^2 of the sum there (once, untimed) for the peer
// script's check.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/scattering/scattering.h"
#include "spacegroups/symmetry_build.h"

namespace sc = refine::scattering;
namespace job = refine::job;

namespace {

constexpr int kAtoms = 100;
constexpr int kReflections = 10000;
constexpr double kA = 8.4;

struct Setup {
  int nsym = 0;
  std::vector<std::array<float, 3>> h;
  std::vector<float> s2;
};

double frac(double v) { return v - std::floor(v); }

Setup& setup(bool derivatives) {
  static Setup s = [] {
    Setup r;
    auto& spg = refine::codes::Phase_Areas(1).Space_Group;
    tavelox::symmetry::Set_SpaceGroup("F d -3 m:1", spg);
    r.nsym = 2 * spg.Num_Reduced_Ops;  // the inversion is off the origin
    auto& phase = job::Phase(1);
    phase.Sym_Factor = static_cast<float>(spg.Num_Centring);
    phase.Sym_Factor2 = spg.Num_Centring * spg.Num_Centring;
    phase.Nat = kAtoms;
    auto& t = job::Species_Table(1);
    t.Species_Record[0] = {11.7695f, 4.7611f, 7.3573f, 0.3072f, 3.5222f, 15.3535f, 2.3045f, 76.8805f, 1.0369f};
    t.Species_F_Prime[0] = -1.1336f;
    t.Species_F_Double_Prime[0] = 3.1974f;
    for (int i = 0; i < kAtoms; ++i) {
      t.Atom_Species[static_cast<std::size_t>(i)] = 1;
      auto& a = job::Atom(i + 1);
      for (int k = 0; k < 3; ++k)
        a.P[static_cast<std::size_t>(k)] = static_cast<float>(frac(0.1234 + 0.618034 * (i + 1) * (k + 1) / 3.1));
      a.P[3] = 0.0f;
      a.P[4] = 1.0f;
      // beta = 2 pi^2 U* with U = 0.01 A^2 (diagonal) plus small cross terms.
      const float b = static_cast<float>(2.0 * M_PI * M_PI * 0.01 / (kA * kA));
      a.P[12] = b, a.P[13] = 1.1f * b, a.P[14] = 0.9f * b;
      a.P[15] = 0.05f * b, a.P[16] = -0.04f * b, a.P[17] = 0.03f * b;
      a.N_t = 2;
    }
    // h, k, l all even or all odd (F centring), up to |h| of 12.
    for (int h = -12; h <= 12 && static_cast<int>(r.h.size()) < kReflections; ++h)
      for (int k = -12; k <= 12 && static_cast<int>(r.h.size()) < kReflections; ++k)
        for (int l = -12; l <= 12 && static_cast<int>(r.h.size()) < kReflections; ++l) {
          if (((h + k) % 2 + 2) % 2 != 0 || ((h + l) % 2 + 2) % 2 != 0) continue;
          if (h == 0 && k == 0 && l == 0) continue;
          r.h.push_back({static_cast<float>(h), static_cast<float>(k), static_cast<float>(l)});
          r.s2.push_back(static_cast<float>((h * h + k * k + l * l) / (4.0 * kA * kA)));
        }
    while (static_cast<int>(r.h.size()) < kReflections) {
      r.h.push_back(r.h[r.h.size() % 1000]);
      r.s2.push_back(r.s2[r.s2.size() % 1000]);
    }
    auto& arrays = job::Job().Arrays;
    arrays.ASFA.assign({static_cast<std::size_t>(kReflections), 1, 1}, 0, 0.0f);
    arrays.BSFA.assign({static_cast<std::size_t>(kReflections), 1, 1}, 0, 0.0f);
    arrays.FHASEN.assign({static_cast<std::size_t>(kReflections), 1, 1}, 0, 0.0f);
    return r;
  }();
  auto& job_data = job::Job();
  int n = 0;
  for (int i = 1; i <= kAtoms; ++i)
    for (int it : {1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18}) {
      job::Atom(i).N[static_cast<std::size_t>(it - 1)] = derivatives ? ++n : 0;
      job::Atom(i).M[static_cast<std::size_t>(it - 1)] = 1.0f;
    }
  job_data.Arrays.DERIV.assign({static_cast<std::size_t>(derivatives ? n : 1), 1, 1}, 0, 0.0f);
  job_data.Cycle.Derivative_Switch = derivatives;
  ++job_data.Cycle.Cycle_Number;
  return s;
}

void run(benchmark::State& state, bool derivatives) {
  const Setup& s = setup(derivatives);
  float sum = 0.0f;
  for (auto _ : state) {
    for (int k = 0; k < kReflections; ++k) {
      float y = 0.0f;
      sc::Nuclear_SF_Crystal(1, k + 1, 1, s.nsym, kAtoms, 0, 1, s.h[static_cast<std::size_t>(k)],
                             s.s2[static_cast<std::size_t>(k)], y);
      sum += y;
    }
    benchmark::DoNotOptimize(sum);
  }
  const double terms = static_cast<double>(kReflections) * kAtoms * s.nsym;
  state.counters["ns_per_term"] =
      benchmark::Counter(terms * static_cast<double>(state.iterations()) * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["operators"] = s.nsym;
}

void dump_job() {
  const char* name = std::getenv("TAVELOX_SCATTERING_DUMP");
  if (name == nullptr) return;
  const Setup& s = setup(false);
  std::FILE* out = std::fopen(name, "w");
  if (out == nullptr) return;
  for (int k = 0; k < kReflections; ++k) {
    const auto& h = s.h[static_cast<std::size_t>(k)];
    float y = 0.0f;
    sc::Nuclear_SF_Crystal(1, k + 1, 1, s.nsym, kAtoms, 0, 1, h, s.s2[static_cast<std::size_t>(k)], y);
    std::fprintf(out, "%d %d %d %.9g\n", static_cast<int>(h[0]), static_cast<int>(h[1]), static_cast<int>(h[2]),
                 static_cast<double>(y));
  }
  std::fclose(out);
}

void BM_Crystal_Structure_Factor(benchmark::State& state) {
  static const bool dumped = (dump_job(), true);
  benchmark::DoNotOptimize(dumped);
  run(state, false);
}
void BM_Crystal_Structure_Factor_Derivatives(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_Crystal_Structure_Factor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crystal_Structure_Factor_Derivatives)->Unit(benchmark::kMillisecond);
