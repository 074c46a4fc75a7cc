// siftona's sort, classification and merge on 4.10^5 observations: every
// index of the sphere d >= 0.26 A of a monoclinic cell in P 21/c, one
// observation each, I = 100 + (7h + 13k + 17l mod 50), sigma 5, two-theta at
// 0.5 A. bench/reduce_peer.py builds the same set and times cctbx
// merge_equivalents on it.
#include <benchmark/benchmark.h>

#include <cmath>

#include "crystal/reflections.h"
#include "foundations/maths_state.h"
#include "reduction/reduce/reduce.h"

namespace {

using namespace reduction::reduce;

struct Bench_Set {
  Reduction_Settings s;
  Symmetry_Context sym;
  Observation_Table t;
};

const Bench_Set& bench_set() {
  static const Bench_Set b = [] {
    Bench_Set r;
    tavelox::cell::Set_Unit_Cell({10, 12, 14}, {90, 100, 90}, r.s.Cell);
    tavelox::symmetry::Set_SpaceGroup("P 1 21/c 1", r.sym.Spg);
    const double d_min = 0.26, lambda = 0.5;
    const int hm = 40, km = 47, lm = 55;
    for (int h = -hm; h <= hm; ++h)
      for (int k = -km; k <= km; ++k)
        for (int l = -lm; l <= lm; ++l) {
          if (h == 0 && k == 0 && l == 0) continue;
          const Vec3<float> hv{static_cast<float>(h), static_cast<float>(k), static_cast<float>(l)};
          const double stl = tavelox::reflections::SinTheta_Over_Lambda_R(hv, r.s.Cell);
          if (stl > 0.5 / d_min) continue;
          Observation o;
          o.H = hv;
          o.Intensity = static_cast<float>(100 + (((7 * h + 13 * k + 17 * l) % 50) + 50) % 50);
          o.Sigma = 5.0f;
          o.Two_Theta = static_cast<float>(2.0 * std::asin(lambda * stl) * 180.0 / 3.14159265358979323846);
          r.t.Obs.push_back(o);
        }
    return r;
  }();
  return b;
}

void BM_Reduce_Sort_Merge(benchmark::State& state) {
  const Bench_Set& b = bench_set();
  tavelox::maths::Set_Tolerance(0.01f);
  std::size_t groups = 0;
  for (auto _ : state) {
    Observation_Table t = b.t;
    Sort_And_Scale(t, 1.0f);
    const Merge_Result m = Merge_Equivalents(t, b.s, b.sym);
    groups = m.Groups.size();
    benchmark::DoNotOptimize(groups);
  }
  state.counters["observations"] = static_cast<double>(b.t.Obs.size());
  state.counters["groups"] = static_cast<double>(groups);
}
BENCHMARK(BM_Reduce_Sort_Merge)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
