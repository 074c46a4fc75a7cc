// Benchmark of the Laue normal equations: one cycle of 2 10^4 observation
// groups x 300 refined parameters (dense weighted rows) through the blocked
// symmetric rank-k update of the Laue code, beside a rank-1 update per
// group for comparison. bench/reflections_laue_peer.py times numpy's
// J.T @ (w[:, None] * J) on the same sizes.
// Run from a Release build: bench/reflections_laue_bench.
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "refine/reflections/reflections_laue.h"

namespace {

constexpr int kRows = 20000;
constexpr int kParams = 300;

struct Data {
  std::vector<double> J, w, d;
  Data() : J(static_cast<std::size_t>(kRows) * kParams), w(kRows), d(kRows) {
    for (int r = 0; r < kRows; ++r) {
      for (int k = 0; k < kParams; ++k)
        J[static_cast<std::size_t>(r) * kParams + static_cast<std::size_t>(k)] = std::sin(0.001 * r * (k + 1) + 0.3 * k);
      w[static_cast<std::size_t>(r)] = 1.0 + 0.01 * (r % 17);
      d[static_cast<std::size_t>(r)] = std::cos(0.01 * r);
    }
  }
};
const Data& data() {
  static const Data d;
  return d;
}

void BM_Laue_Normal_Block(benchmark::State& state) {
  const Data& x = data();
  refine::reflections::Normal_Block b;
  for (auto _ : state) {
    b.start(kParams);
    for (int r = 0; r < kRows; ++r)
      b.add(std::span<const double>(&x.J[static_cast<std::size_t>(r) * kParams], kParams), x.w[static_cast<std::size_t>(r)],
            x.d[static_cast<std::size_t>(r)]);
    b.flush();
    benchmark::DoNotOptimize(b.matrix().data());
  }
  // Sums of the result, for the peer script's check against numpy's: the
  // trace, the upper triangle and the vector.
  double trace = 0.0, upper = 0.0, vector = 0.0;
  const std::vector<double>& m = b.matrix();
  for (std::size_t i = 0; i < static_cast<std::size_t>(kParams); ++i) {
    for (std::size_t k = i; k < static_cast<std::size_t>(kParams); ++k) upper += m[i * kParams + k];
    trace += m[i * (kParams + 1)];
    vector += b.vector()[i];
  }
  state.counters["trace"] = trace, state.counters["upper_sum"] = upper, state.counters["vector_sum"] = vector;
  state.counters["GFLOP/s"] = benchmark::Counter(double(kRows) * kParams * (kParams + 1), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Laue_Normal_Block)->Unit(benchmark::kMillisecond);

void BM_Laue_Rank1_Per_Group(benchmark::State& state) {
  const Data& x = data();
  std::vector<double> C(static_cast<std::size_t>(kParams) * kParams), V(kParams);
  for (auto _ : state) {
    std::fill(C.begin(), C.end(), 0.0);
    for (int r = 0; r < kRows; ++r) {
      const double* a = &x.J[static_cast<std::size_t>(r) * kParams];
      const double w = x.w[static_cast<std::size_t>(r)];
      for (int i = 0; i < kParams; ++i) {
        V[static_cast<std::size_t>(i)] += w * x.d[static_cast<std::size_t>(r)] * a[i];
        const double wa = w * a[i];
        double* c = &C[static_cast<std::size_t>(i) * kParams];
        for (int k = i; k < kParams; ++k) c[k] += wa * a[k];
      }
    }
    benchmark::DoNotOptimize(C.data());
  }
  state.counters["GFLOP/s"] = benchmark::Counter(double(kRows) * kParams * (kParams + 1), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Laue_Rank1_Per_Group)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
