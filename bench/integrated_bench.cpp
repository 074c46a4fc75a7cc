// The normal-matrix update of the integrated-intensity calculation: 2e4
// observations of 300 dense derivatives (about 1e9 multiply-adds), blocked
// rank-k in double, beside OpenBLAS cblas_dsyrk on the same rows (linked
// into this benchmark only).
#include <benchmark/benchmark.h>
#include <cblas.h>

#include <cmath>
#include <vector>

#include "refine/integrated/integrated.h"

namespace {

constexpr int kParams = 300;
constexpr int kObservations = 20000;

const std::vector<double>& rows() {
  static const std::vector<double> r = [] {
    std::vector<double> v(static_cast<std::size_t>(kParams) * kObservations);
    unsigned s = 7u;
    for (double& x : v) {
      s = s * 1664525u + 1013904223u;
      x = static_cast<double>(s >> 9) / 8388608.0 - 0.5;
    }
    return v;
  }();
  return r;
}

void BM_Normal_Accumulator(benchmark::State& state) {
  const std::vector<double>& g = rows();
  refine::integrated::Normal_Accumulator acc;
  std::vector<float> rjac(static_cast<std::size_t>(kParams) * kParams), vx(kParams);
  for (auto _ : state) {
    acc.Begin(kParams);
    for (int r = 0; r < kObservations; ++r)
      acc.Add(std::span<const double>(&g[static_cast<std::size_t>(r) * kParams], kParams), 1.0, 0.5);
    acc.Finish(rjac, kParams, vx);
    benchmark::DoNotOptimize(rjac.data());
  }
  state.counters["madds"] = benchmark::Counter(0.5 * kParams * kParams * kObservations, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Normal_Accumulator)->Unit(benchmark::kMillisecond);

void BM_Cblas_Dsyrk(benchmark::State& state) {
  const std::vector<double>& g = rows();
  std::vector<double> c(static_cast<std::size_t>(kParams) * kParams);
  for (auto _ : state) {
    std::fill(c.begin(), c.end(), 0.0);
    // C = A^T A with A the kObservations x kParams rows (row-major).
    cblas_dsyrk(CblasRowMajor, CblasUpper, CblasTrans, kParams, kObservations, 1.0, g.data(), kParams, 0.0,
                c.data(), kParams);
    benchmark::DoNotOptimize(c.data());
  }
  state.counters["madds"] = benchmark::Counter(0.5 * kParams * kParams * kObservations, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Cblas_Dsyrk)->Unit(benchmark::kMillisecond);

}  // namespace
