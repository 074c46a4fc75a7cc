// Benchmarks of the density-map module on 128^3 maps: eight Gaussian atoms
// (sigma 0.2 A) in P 21/c (a = 10, b = 11, c = 12 A, beta = 90), expanded to
// the cell with a small cosine ripple, built by a separable formula that
// bench/maps_peer.py repeats. Timed: the statistics, the peak
// search for 32 peaks and the isosurfaces at mean + 1, 2 and 4 sigma (the
// polygon half). The peer script times gemmi's blob search and skimage's
// marching cubes on the same maps and prints the ratios.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "crystal/cell.h"
#include "patterns/maps/maps.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_record.h"

namespace maps = tavelox::maps;

namespace {

constexpr int kN = 128;
constexpr std::array<double, 3> kCell = {10.0, 11.0, 12.0};
constexpr double kSigma = 0.2;

struct Atom {
  std::array<double, 3> x;
  double height;
};
// The peer script lists the same atoms.
constexpr std::array<Atom, 8> kAtoms = {{{{0.11, 0.23, 0.31}, 9.0},
                                         {{0.37, 0.07, 0.14}, 7.0},
                                         {{0.21, 0.41, 0.82}, 6.0},
                                         {{0.02, 0.16, 0.61}, 5.0},
                                         {{0.44, 0.33, 0.47}, 4.0},
                                         {{0.29, 0.19, 0.05}, 3.5},
                                         {{0.08, 0.44, 0.26}, 3.0},
                                         {{0.33, 0.27, 0.71}, 2.5}}};

// Rho(i, j, k), first index fastest: the images of every atom under the four
// operators of P 21/c, each a product of three periodic Gaussians.
std::vector<float> make_map() {
  std::vector<double> rho(static_cast<std::size_t>(kN) * kN * kN, 0.0);
  auto gauss = [](double centre, int axis) {
    std::vector<double> g(kN);
    for (int i = 0; i < kN; ++i) {
      double d = static_cast<double>(i) / kN - centre;
      d -= std::round(d);
      d *= kCell[static_cast<std::size_t>(axis)];
      g[static_cast<std::size_t>(i)] = std::exp(-d * d / (2.0 * kSigma * kSigma));
    }
    return g;
  };
  for (const Atom& a : kAtoms) {
    const double x = a.x[0], y = a.x[1], z = a.x[2];
    const std::array<std::array<double, 3>, 4> images = {
        {{x, y, z}, {-x, y + 0.5, 0.5 - z}, {-x, -y, -z}, {x, 0.5 - y, z + 0.5}}};
    for (const auto& p : images) {
      const auto gx = gauss(p[0], 0), gy = gauss(p[1], 1), gz = gauss(p[2], 2);
      for (int k = 0; k < kN; ++k)
        for (int j = 0; j < kN; ++j) {
          const double yz = a.height * gy[static_cast<std::size_t>(j)] * gz[static_cast<std::size_t>(k)];
          if (yz < 1e-12) continue;
          double* row = rho.data() + static_cast<std::size_t>(kN) * (static_cast<std::size_t>(j) + static_cast<std::size_t>(kN) * static_cast<std::size_t>(k));
          for (int i = 0; i < kN; ++i) row[i] += yz * gx[static_cast<std::size_t>(i)];
        }
    }
  }
  std::vector<float> out(rho.size());
  const double tau = 2.0 * std::numbers::pi;
  for (int k = 0; k < kN; ++k)
    for (int j = 0; j < kN; ++j)
      for (int i = 0; i < kN; ++i) {
        const std::size_t p = static_cast<std::size_t>(i) + static_cast<std::size_t>(kN) * (static_cast<std::size_t>(j) + static_cast<std::size_t>(kN) * static_cast<std::size_t>(k));
        const double ripple = 0.05 * std::cos(tau * 3 * i / kN) * std::cos(tau * 5 * j / kN) * std::cos(tau * 2 * k / kN);
        out[p] = static_cast<float>(rho[p] + ripple);
      }
  return out;
}

const std::vector<float>& bench_map() {
  static const std::vector<float> m = make_map();
  return m;
}

maps::Map_View view() { return {bench_map(), kN, kN, kN}; }

void BM_Statistics(benchmark::State& state) {
  float mx = 0, mn = 0, mean = 0, sigma = 0;
  for (auto _ : state) {
    maps::Calc_Rho_Statistics(view(), mx, mn, mean, sigma);
    benchmark::DoNotOptimize(sigma);
  }
  state.SetItemsProcessed(state.iterations() * kN * kN * kN);
  // The values, for the peer script's check against numpy's.
  state.counters["max"] = mx, state.counters["min"] = mn;
  state.counters["mean"] = mean, state.counters["sigma"] = sigma;
}
BENCHMARK(BM_Statistics)->Unit(benchmark::kMillisecond);

void BM_SearchPeaks_P21c(benchmark::State& state) {
  tavelox::symmetry::SpaceGroup_Type spg;
  tavelox::symmetry::Set_SpaceGroup("P 21/c", spg);
  tavelox::cell::Cell_Type cel;
  tavelox::cell::Set_Unit_Cell({10, 11, 12}, {90, 90, 90}, cel);
  int found = 0;
  for (auto _ : state) {
    int n = 32;
    tavelox::Matrix<float> peaks(4, 32);
    maps::Search_Map_Peaks(view(), spg, cel, n, peaks, true);
    found = n;
    benchmark::DoNotOptimize(peaks.data());
  }
  state.counters["peaks"] = found;
}
BENCHMARK(BM_SearchPeaks_P21c)->Unit(benchmark::kMillisecond);

// Level mean + f sigma, f = the argument.
void BM_Isosurface(benchmark::State& state) {
  float mx = 0, mn = 0, mean = 0, sigma = 0;
  maps::Calc_Rho_Statistics(view(), mx, mn, mean, sigma);
  const std::vector<float> level{mean + static_cast<float>(state.range(0)) * sigma};
  tavelox::Matrix<float> vertices(4, maps::kMaps_Max_Points);
  std::vector<int> counts(1);
  for (auto _ : state) {
    maps::Calc_Isosurface(view(), 1, level, "TT", counts, vertices);
    benchmark::DoNotOptimize(vertices.data());
  }
  state.counters["vertices"] = counts[0];
}
BENCHMARK(BM_Isosurface)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
