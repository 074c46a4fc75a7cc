// The propagation-vector search on its default grid (201^3 points over
// k in [0,1]^3) for a primitive cubic cell of 10 A with 20 satellites
// |H - k|* of k = (0.123, 0.257, 0.311) at lambda 1.5 A, tolerance 0.05 deg.
// propagation_vectors_peer.py times a numpy brute force of the same test on
// a 51^3 subgrid; run it beside this benchmark.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "foundations/textio_units.h"
#include "tools/propagation_vectors/propagation_vectors.h"

namespace pv = tools::propagation_vectors;

namespace {

// The 20 parents of the satellites (the peer script lists the same ones).
constexpr std::array<std::array<int, 3>, 20> kParents = {{
    {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}, {2, 0, 0}, {0, 2, 0},
    {0, 0, 2}, {2, 1, 0}, {1, 2, 0}, {0, 1, 2}, {2, 0, 1}, {1, 0, 2}, {0, 2, 1}, {2, 1, 1}, {1, 2, 1}, {1, 1, 2},
}};
constexpr std::array<float, 3> kK = {0.123f, 0.257f, 0.311f};

pv::Search_Settings settings() {
  pv::Search_Settings s;
  s.Cell = {10, 10, 10, 90, 90, 90};
  s.Cell_Given = true;
  s.Lambda = 1.5f;
  s.Tolerance = 0.05f;
  s.Level = pv::Output_Level::None;
  s.Kind = pv::List_Kind::Dstar;
  std::array<float, 20> d{};
  for (std::size_t i = 0; i < kParents.size(); ++i) {
    double q = 0;
    for (std::size_t a = 0; a < 3; ++a) {
      const double x = kParents[i][a] - double(kK[a]);
      q += x * x / 100.0;
    }
    d[i] = static_cast<float>(std::sqrt(q));
  }
  std::sort(d.begin(), d.end());
  s.N_Obs = 20;
  double r = 0;
  for (std::size_t i = 0; i < 20; ++i) {
    s.Dstar[i] = d[i];
    s.X[i] = static_cast<float>(2.0 * std::asin(1.5 * d[i] / 2.0) * 180.0 / 3.14159265358979);
    s.Delta[i] = static_cast<float>(std::sqrt(4.0 - 2.25 * d[i] * d[i]) * 0.05 * (3.14159265358979 / 360.0) / 1.5);
    r += s.Delta[i] / s.Dstar[i];
  }
  s.R_Exp = static_cast<float>(100 * r);
  s.R_Lim = 2 * s.R_Exp;
  return s;
}

void BM_DefaultGrid(benchmark::State& state) {
  const pv::Search_Settings s = settings();
  tavelox::textio::open_unit_capture(tavelox::textio::kStdOut);
  for (auto _ : state) {
    pv::Listing listing;
    const pv::Search_Result r = pv::Search_K_Vectors(s, listing);
    benchmark::DoNotOptimize(r.Best[0].R);
    state.counters["parents"] = r.N_Parents;
    state.counters["tested"] = r.Tested;
    // The answer, for the peer script's check.
    state.counters["accepted"] = r.Accepted;
    if (!r.Best.empty()) {
      state.counters["best_R"] = r.Best[0].R;
      state.counters["best_k1"] = r.Best[0].K[0];
      state.counters["best_k2"] = r.Best[0].K[1];
      state.counters["best_k3"] = r.Best[0].K[2];
    }
  }
  tavelox::textio::close_unit(tavelox::textio::kStdOut);
  state.counters["grid_points"] = 201.0 * 201.0 * 201.0;
}
BENCHMARK(BM_DefaultGrid)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
