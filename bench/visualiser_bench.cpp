// Cell determination from 100, 300 and 1000 synthetic spots: the shortest
// nodes of a C-centred monoclinic lattice (a 10.2, b 7.1, c 8.3, beta 104.5),
// turned by a general rotation, each coordinate with up to 0.2 % noise. The
// counters give the best cell's Niggli a, b, c (the same for every size).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "crystal/cell.h"
#include "visualiser/visualiser.h"

namespace {

using V = std::array<double, 3>;
using namespace tavelox::visualiser;

// Makes a repeatable set of noisy reciprocal-lattice points and times how long
// Determine_Cell_From_Spots takes to find the cell behind them. The points and their resolution
// limit are built once per size, then loaded into the visualiser's shared state before each timed
// call. The call takes nothing but a flag, so its input comes from that state, and the counters
// are read from Determined_Cells after the last iteration.
std::vector<V> c_centred_spots(int n, double& d_min) {
  tavelox::cell::Cell_Type cell;
  tavelox::cell::Set_Unit_Cell({10.2f, 7.1f, 8.3f}, {90.0f, 104.5f, 90.0f}, cell);
  const auto& m = cell.Orth_Cr_cel;  // rows: a*, b*, c*
  const double ax = 0.4, ay = -0.7, az = 1.1;
  auto rot = [&](const V& v) {
    V x{v[0], std::cos(ax) * v[1] - std::sin(ax) * v[2], std::sin(ax) * v[1] + std::cos(ax) * v[2]};
    V y{std::cos(ay) * x[0] + std::sin(ay) * x[2], x[1], -std::sin(ay) * x[0] + std::cos(ay) * x[2]};
    return V{std::cos(az) * y[0] - std::sin(az) * y[1], std::sin(az) * y[0] + std::cos(az) * y[1], y[2]};
  };
  std::vector<V> nodes;
  for (int h = -25; h <= 25; ++h)
    for (int k = -25; k <= 25; ++k)
      for (int l = -25; l <= 25; ++l) {
        // The test is against 0 rather than 1 because the remainder of a negative odd sum is -1,
        // as for h = -2, k = 1.
        if ((h + k) % 2 != 0 || (h == 0 && k == 0 && l == 0)) continue;
        V v{};
        for (int i = 0; i < 3; ++i)
          v[static_cast<std::size_t>(i)] = h * double(m[0][static_cast<std::size_t>(i)]) +
                                           k * double(m[1][static_cast<std::size_t>(i)]) +
                                           l * double(m[2][static_cast<std::size_t>(i)]);
        nodes.push_back(rot(v));
      }
  auto len = [](const V& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); };
  // Stable, so that nodes of equal length, such as a node and its opposite, stay in loop order and
  // the cut to n keeps the same ones on each run.
  std::stable_sort(nodes.begin(), nodes.end(), [&](const V& a, const V& b) { return len(a) < len(b); });
  nodes.resize(static_cast<std::size_t>(n));
  // Measured before the noise goes on; the factor 1.0001 puts the limit just below the noise-free
  // spacing of the longest node kept.
  d_min = 1.0 / (len(nodes.back()) * 1.0001);
  std::uint64_t s = 12345;
  for (V& v : nodes)
    for (double& x : v) {
      s = s * 6364136223846793005ULL + 1442695040888963407ULL;
      // The top 53 bits of s over 2^52 lie in [0, 2), so the factor runs from 0.998 to 1.002; s >>
      // 11 equal to 2^51 gives 0.5 - 1 = -0.5 and a factor of 0.999.
      x *= 1.0 + 0.002 * (static_cast<double>(s >> 11) / 4503599627370496.0 - 1.0);
    }
  return nodes;
}

void install(const std::vector<V>& pos, double d_min) {
  Reset_Visualiser();
  auto& sp = Spots();
  sp.Num_Spots = static_cast<int>(pos.size());
  sp.Spot_Coords.assign(pos.size(), {});
  sp.Spot_Active.assign(pos.size(), true);
  sp.Spot_Hkl.assign(pos.size(), {});
  for (std::size_t i = 0; i < pos.size(); ++i)
    sp.Spot_Coords[i] = {static_cast<float>(pos[i][0]), static_cast<float>(pos[i][1]), static_cast<float>(pos[i][2]),
                         100.0f, 0.0f};
  Visualiser_Job().D_Min = static_cast<float>(d_min);
}

void BM_Determine_Cell_From_Spots(benchmark::State& state) {
  double d_min = 1.0;
  const auto pos = c_centred_spots(static_cast<int>(state.range(0)), d_min);
  bool found = false;
  for (auto _ : state) {
    // The spots are loaded afresh for each iteration with the clock stopped, so only the
    // determination is timed.
    state.PauseTiming();
    install(pos, d_min);
    state.ResumeTiming();
    Determine_Cell_From_Spots(found);
    benchmark::DoNotOptimize(found);
  }
  if (found && !Determined_Cells().empty()) {
    const auto& best = Determined_Cells().front();
    state.counters["niggli_a"] = best.Niggli[0];
    state.counters["niggli_b"] = best.Niggli[1];
    state.counters["niggli_c"] = best.Niggli[2];
    state.counters["cells"] = static_cast<double>(Determined_Cells().size());
  }
  state.counters["found"] = found ? 1 : 0;
}
BENCHMARK(BM_Determine_Cell_From_Spots)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
