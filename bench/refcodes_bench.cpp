// The optimiser's refinement codes: the write-back of a trial vector into 200
// atoms (every coordinate, Biso and occupancy refined) beside a plain loop over
// the same fields, and VARY ALL then FIX ALL on 830 atoms in P 1.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "optimise/refcodes/refcodes.h"
#include "spacegroups/symmetry_build.h"

namespace {

using namespace tavelox;

atoms::Atom_List_Type bench_atoms(int n) {
  atoms::Atom_List_Type list;
  atoms::Allocate_Atom_List(n, list);
  for (int i = 0; i < n; ++i) {
    auto& a = list.Atom[static_cast<std::size_t>(i)];
    a.Lab = "A" + std::to_string(i + 1);
    a.X = {0.001f * static_cast<float>(i), 0.37f, 0.61f};
    a.Biso = 0.5f;
    a.Occ = 1.0f;
  }
  return list;
}

symmetry::SpaceGroup_Type p1() {
  symmetry::SpaceGroup_Type g;
  symmetry::Set_SpaceGroup("P 1", g);
  return g;
}

void prepare_200(atoms::Atom_List_Type& list) {
  refcodes::Reset_RefCodes();
  refcodes::Allocate_Refinable_Vectors(11 * 200);
  const auto g = p1();
  for (int key : {1, 2, 3}) refcodes::Read_Code_Line_Atoms(key, "var", "", list, g);
  for (int k = 0; k < refcodes::Refinable_Count; ++k) refcodes::Param_Shift[static_cast<std::size_t>(k)] = 1e-7f;
}

void BM_Update_Atoms_From_Vector(benchmark::State& state) {
  auto list = bench_atoms(200);
  prepare_200(list);
  for (auto _ : state) {
    refcodes::Update_Atoms_From_Vector(list);
    benchmark::DoNotOptimize(list.Atom.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Update_Atoms_From_Vector)->Iterations(1000000);

// The same fields (value and standard deviation) written by a loop that knows
// which fields are refined.
void BM_Plain_Loop(benchmark::State& state) {
  auto list = bench_atoms(200);
  prepare_200(list);
  const float* shift = refcodes::Param_Shift.data();
  const float* sd = refcodes::Param_Std.data();
  auto one = [&](float& f, float& s, float m, int c) {
    f = static_cast<float>(f + static_cast<double>(m) * shift[c - 1]);
    s = static_cast<float>(std::fabs(static_cast<double>(m)) * sd[c - 1]);
  };
  for (auto _ : state) {
    for (auto& a : list.Atom) {
      for (std::size_t k = 0; k < 3; ++k) one(a.X[k], a.X_Std[k], a.X_Mult[k], a.X_Code[k]);
      one(a.Biso, a.Biso_Std, a.Biso_Mult, a.Biso_Code);
      one(a.Occ, a.Occ_Std, a.Occ_Mult, a.Occ_Code);
    }
    benchmark::DoNotOptimize(list.Atom.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Plain_Loop)->Iterations(1000000);

void BM_Vary_All_Fix_All_830(benchmark::State& state) {
  const auto g = p1();
  for (auto _ : state) {
    state.PauseTiming();
    auto list = bench_atoms(830);
    refcodes::Reset_RefCodes();
    refcodes::Allocate_Refinable_Vectors(11 * 830);
    state.ResumeTiming();
    refcodes::Read_Code_Line_Atoms(5, "var", "", list, g);
    refcodes::Read_Code_Line_Atoms(5, "fix", "", list, g);
    benchmark::DoNotOptimize(refcodes::Refinable_Count);
  }
}
BENCHMARK(BM_Vary_All_Fix_All_830)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
