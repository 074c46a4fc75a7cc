// Benchmarks of the structure-factor module's list route, the global
// optimiser's inner loop: 60 atoms in P 1 21/c 1 (a = 15, b = 17, c = 19 A,
// beta = 100 deg; X-rays, Cu K-alpha1 anomalous terms) and 10^4 reflections,
// h = 1..20, k = 0..19, l = -12..12. Times the whole list
// (Compute_SF_Of_List) and the update after one atom moved (Modify_SF_Tables,
// mode "CO"). Atom i (1-based) sits at frac(0.1234 + 0.618034 i k / 3.1) for
// k = 1, 2, 3, species Fe, O, O, Si, C in turn, B = 0.3 + 0.01 i.
// bench/structure_factors_peer.py builds the same structure for
// cctbx's direct summation, runs this program and prints both times; with
// TAVELOX_SF_DUMP set to a file name, the reflections with their |F| from
// Compute_SF_Of_List are written there for its check.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "crystal/cell.h"
#include "crystal/reflections.h"
#include "spacegroups/symmetry_build.h"
#include "structure_factors/sfac.h"

namespace sf = tavelox::structure_factors;
namespace atoms = tavelox::atoms;
namespace reflections = tavelox::reflections;

namespace {

constexpr int kAtoms = 60;

struct Job {
  tavelox::cell::Cell_Type cell;
  tavelox::symmetry::SpaceGroup_Type spg;
  atoms::Atom_List_Type atm;
  reflections::Reflection_List_Type reflex;
};

double frac(double v) { return v - std::floor(v); }

Job& job() {
  static Job j = [] {
    Job r;
    tavelox::cell::Set_Unit_Cell({15.0f, 17.0f, 19.0f}, {90.0f, 100.0f, 90.0f}, r.cell);
    tavelox::symmetry::Set_SpaceGroup("P 1 21/c 1", r.spg);
    const char* species[5] = {"Fe", "O", "O", "Si", "C"};
    atoms::Allocate_Atom_List(kAtoms, r.atm);
    for (int i = 0; i < kAtoms; ++i) {
      auto& a = r.atm.Atom[static_cast<std::size_t>(i)];
      a.Lab = "A";
      a.Sfac_Symb = species[i % 5];
      a.Chem_Symb = species[i % 5];
      for (int k = 0; k < 3; ++k) {
        a.X[static_cast<std::size_t>(k)] = static_cast<float>(frac(0.1234 + 0.618034 * (i + 1) * (k + 1) / 3.1));
      }
      a.Occ = 1.0f;
      a.Biso = 0.3f + 0.01f * static_cast<float>(i + 1);
    }
    for (int h = 1; h <= 20; ++h) {
      for (int k = 0; k <= 19; ++k) {
        for (int l = -12; l <= 12; ++l) {
          reflections::Reflection_Type ref;
          ref.H = {h, k, l};
          ref.Mult = 1;
          ref.S = reflections::SinTheta_Over_Lambda_I(ref.H, r.cell);
          r.reflex.Ref.push_back(ref);
        }
      }
    }
    r.reflex.NRef = static_cast<int>(r.reflex.Ref.size());
    sf::Prepare_SF_Tables(r.reflex, r.atm, r.spg, "XRA", 1.54059f);
    return r;
  }();
  return j;
}

void dump_job() {
  const char* name = std::getenv("TAVELOX_SF_DUMP");
  if (name == nullptr) return;
  Job& j = job();
  sf::Compute_SF_Of_List(j.atm, j.spg, j.reflex, "XRA");
  std::FILE* out = std::fopen(name, "w");
  if (out == nullptr) return;
  for (const auto& r : j.reflex.Ref)
    std::fprintf(out, "%d %d %d %.9g\n", r.H[0], r.H[1], r.H[2], static_cast<double>(r.Fc));
  std::fclose(out);
}
const bool kDumped = (dump_job(), true);

void BM_Compute_SF_Of_List(benchmark::State& state) {
  Job& j = job();
  for (auto _ : state) {
    sf::Compute_SF_Of_List(j.atm, j.spg, j.reflex, "XRA");
    benchmark::DoNotOptimize(j.reflex.Ref[0].Fc);
  }
}
BENCHMARK(BM_Compute_SF_Of_List)->Unit(benchmark::kMillisecond);

void BM_Modify_SF_Tables_One_Atom(benchmark::State& state) {
  Job& j = job();
  sf::Compute_SF_Of_List(j.atm, j.spg, j.reflex, "XRA");
  const std::array<int, 1> list = {7};
  float step = 0.001f;
  for (auto _ : state) {
    j.atm.Atom[6].X[0] += step;
    step = -step;
    sf::Modify_SF_Tables(j.reflex, j.atm, j.spg, list, 1, "CO", "XRA");
    benchmark::DoNotOptimize(j.reflex.Ref[0].Fc);
  }
}
BENCHMARK(BM_Modify_SF_Tables_One_Atom)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
