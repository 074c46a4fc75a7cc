// Benchmarks of the cell module: the record constructor, the conversions that
// run per atom and per reflection, the Niggli reduction, and the search over
// the 5^9 integer matrices with entries -2..2 (a target that no matrix fits,
// so that every candidate is looked at).
#include <benchmark/benchmark.h>

#include "crystal/cell.h"

namespace tc = tavelox::cell;

namespace {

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

}  // namespace
