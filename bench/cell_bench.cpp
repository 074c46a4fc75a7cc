// Benchmarks of the cell and reflections modules: the record constructor (one
// cell and 10^4 cells), the conversions that run per atom and per reflection,
// the Niggli reduction with and without its matrix (one cell and 200 random
// cells), the search over the 5^9 integer matrices with entries -2..2 (a target
// that no matrix fits, so that every candidate is looked at), and the unique and
// full reflection lists of P 21 21 21 (50, 60, 70 A, s <= 0.5) and F m -3 m
// (a = 30 A, s <= 1).
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "cell_bench_cells.h"
#include "crystal/cell.h"
#include "crystal/reflections.h"
#include "spacegroups/symmetry_build.h"

namespace tc = tavelox::cell;
namespace tr = tavelox::reflections;

namespace {

using tavelox::bench::random_cells;

tc::Cell_Type triclinic() {
  tc::Cell_Type c;
  tc::Set_Unit_Cell({5.1f, 6.2f, 7.3f}, {81.0f, 97.0f, 104.0f}, c);
  return c;
}

void BM_SetUnitCell(benchmark::State& state) {
  tc::Cell_Type c;
  float a = 5.1f;
  for (auto _ : state) {
    tc::Set_Unit_Cell({a, 6.2f, 7.3f}, {81.0f, 97.0f, 104.0f}, c);
    benchmark::DoNotOptimize(c);
    a = a == 5.1f ? 5.2f : 5.1f;
  }
}
BENCHMARK(BM_SetUnitCell);

void BM_SetUnitCell10k(benchmark::State& state) {
  const auto cells = random_cells(10000);
  tc::Cell_Type c;
  for (auto _ : state) {
    for (const auto& p : cells) {
      tc::Set_Unit_Cell({p[0], p[1], p[2]}, {p[3], p[4], p[5]}, c);
      benchmark::DoNotOptimize(c);
    }
  }
}
BENCHMARK(BM_SetUnitCell10k)->Unit(benchmark::kMillisecond);

void BM_UijToBetaij(benchmark::State& state) {
  const tc::Cell_Type c = triclinic();
  std::array<float, 6> u = {0.01f, 0.02f, 0.015f, 0.001f, -0.002f, 0.003f};
  for (auto _ : state) {
    auto beta = tc::Uij_To_Betaij(u, c);
    benchmark::DoNotOptimize(beta);
    u[0] = beta[0];
  }
}
BENCHMARK(BM_UijToBetaij);

void BM_CartesianComponents(benchmark::State& state) {
  const tc::Cell_Type c = triclinic();
  tavelox::Vec3<float> h = {1, 2, 3};
  for (auto _ : state) {
    auto x = tc::Cartesian_Components("r", h, c);
    benchmark::DoNotOptimize(x);
  }
}
BENCHMARK(BM_CartesianComponents);

void BM_NiggliReduction(benchmark::State& state) {
  for (auto _ : state) {
    tc::Niggli_Matrix n = {{{25.0f, 1040.0f, 49.0f}, {-3.0f, 4.0f, 152.0f}}};
    tc::Cell_Type cell;
    tc::Niggli_Cell_NiggliMat(n, nullptr, &cell);
    benchmark::DoNotOptimize(cell);
  }
}
BENCHMARK(BM_NiggliReduction);

// The whole 5^9 search: no matrix fits a target with a 100 A edge.
void BM_MatrixSearchFull(benchmark::State& state) {
  const tc::Cell_Type c = triclinic();
  tavelox::Mat3<float> t{};
  bool ok = false;
  for (auto _ : state) {
    tc::Transformation_Between_Cells(c, {100.0f, 6.2f, 7.3f, 81.0f, 97.0f, 104.0f}, t, ok);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_MatrixSearchFull)->Unit(benchmark::kMillisecond);

// Reduction with the matrix to the reduced cell (its search is the full one).
void BM_NiggliWithMatrix(benchmark::State& state) {
  for (auto _ : state) {
    float a = 5.0f, b = 7.0f, c = 11.0f, al = 100.0f, be = 95.0f, ga = 70.0f;
    tavelox::Mat3<float> t{};
    tc::Niggli_Cell_From_Scalars(a, b, c, al, be, ga, nullptr, nullptr, &t);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_NiggliWithMatrix)->Unit(benchmark::kMillisecond);

// Reduction with the matrix of 200 random cells.
void BM_NiggliWithMatrix200(benchmark::State& state) {
  const auto cells = random_cells(200);
  for (auto _ : state) {
    for (const auto& p : cells) {
      float a = p[0], b = p[1], c = p[2], al = p[3], be = p[4], ga = p[5];
      tavelox::Mat3<float> t{};
      tc::Niggli_Cell_From_Scalars(a, b, c, al, be, ga, nullptr, nullptr, &t);
      benchmark::DoNotOptimize(t);
    }
  }
}
BENCHMARK(BM_NiggliWithMatrix200)->Unit(benchmark::kMillisecond);

struct List_Case {
  const char* group;
  std::array<float, 6> cell;
  float s_max;
};
constexpr List_Case kListCases[] = {{"P 21 21 21", {50.0f, 60.0f, 70.0f, 90.0f, 90.0f, 90.0f}, 0.5f},
                                    {"F m -3 m", {30.0f, 30.0f, 30.0f, 90.0f, 90.0f, 90.0f}, 1.0f}};

void BM_UniqueHklList(benchmark::State& state) {
  const List_Case& lc = kListCases[state.range(0)];
  tavelox::symmetry::SpaceGroup_Type spg;
  tavelox::symmetry::Set_SpaceGroup(lc.group, spg);
  tc::Cell_Type cell;
  tc::Set_Unit_Cell({lc.cell[0], lc.cell[1], lc.cell[2]}, {lc.cell[3], lc.cell[4], lc.cell[5]}, cell);
  std::vector<tr::Hkl_Entry_Type> out(400000);
  int count = 0;
  for (auto _ : state) {
    tr::Generate_Unique_Hkl_S_Range(cell, spg, true, 0.0f, lc.s_max, count, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(std::string(lc.group) + ", " + std::to_string(count) + " reflections");
}
BENCHMARK(BM_UniqueHklList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FullHklList(benchmark::State& state) {
  const List_Case& lc = kListCases[state.range(0)];
  tavelox::symmetry::SpaceGroup_Type spg;
  tavelox::symmetry::Set_SpaceGroup(lc.group, spg);
  tc::Cell_Type cell;
  tc::Set_Unit_Cell({lc.cell[0], lc.cell[1], lc.cell[2]}, {lc.cell[3], lc.cell[4], lc.cell[5]}, cell);
  std::vector<tr::Hkl_Entry_Type> out(4000000);
  int count = 0;
  for (auto _ : state) {
    tr::Generate_Hkl_S_Range(cell, spg, 0.0f, lc.s_max, count, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(std::string(lc.group) + ", " + std::to_string(count) + " reflections");
}
BENCHMARK(BM_FullHklList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
