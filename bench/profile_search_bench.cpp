// Detect_Peaks_And_Background on 10^6 points holding 500 Gaussian peaks on a
// sloping background, in the peak mode (which includes the background
// stage) and in the background mode alone; files go to a temporary folder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "plot/profile_tools/search/profile_search.h"

namespace {

namespace pt = plot::profile_tools;

const tavelox::patterns::Diffraction_Pattern_Type& pattern() {
  static const tavelox::patterns::Diffraction_Pattern_Type p = [] {
    tavelox::patterns::Diffraction_Pattern_Type q;
    constexpr int n = 1000000;
    constexpr double step = 0.0001;
    q.Npts = n;
    q.X.resize(n);
    q.Y.resize(n);
    const double sig = 0.01;
    for (int i = 0; i < n; ++i) {
      const double x = 10.0 + step * i;
      q.X[static_cast<std::size_t>(i)] = static_cast<float>(x);
      // 500 peaks, 0.2 degree apart; only the nearest one adds anything.
      const double k = std::round((x - 10.1) / 0.2);
      const double c = 10.1 + 0.2 * std::clamp(k, 0.0, 499.0) + 0.00003;
      const double h = 1000.0 / (1.0 + std::fmod(std::fabs(k), 4.0));
      q.Y[static_cast<std::size_t>(i)] = static_cast<float>(50.0 + 2.0 * (x - 10.0) + h * std::exp(-0.5 * std::pow((x - c) / sig, 2)));
    }
    q.File_Name = "bench.dat";
    q.Instrument = "XYSIGMA";
    return q;
  }();
  return p;
}

void run(benchmark::State& state, const char* mode) {
  const auto old = std::filesystem::current_path();
  const auto dir = std::filesystem::temp_directory_path() / "profile_search_bench";
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  pt::Reset_Search_State();
  const auto& p = pattern();
  int count = 0;
  for (auto _ : state) {
    pt::Search_Result_Type r;
    pt::Detect_Peaks_And_Background(p, 0.0f, 1.0e6f, mode, r);
    count = r.Count;
    benchmark::DoNotOptimize(r.Position.data());
  }
  state.counters["found"] = count;
  std::filesystem::current_path(old);
}

void BM_DetectPeaks_1e6_500(benchmark::State& state) { run(state, " "); }
void BM_DetectBackground_1e6(benchmark::State& state) { run(state, "background"); }

BENCHMARK(BM_DetectPeaks_1e6_500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectBackground_1e6)->Unit(benchmark::kMillisecond);

}  // namespace
