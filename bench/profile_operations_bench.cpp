// Timings of the profile operations on sizes of real diffraction runs:
// transforms and smoothing of one long profile, the sum of many and the
// efficiency correction of every loaded profile from a file.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "profile_tools/operations/profile_operations.h"
#include "profile_tools/operations/profile_operations_kernels.h"

namespace pt = plot::profile_tools;

namespace {

// Peak position and width are fractions of the length, so every size has the same shape, with the
// top at 40 % of the points. The last term cycles through whole numbers from 0 to 10 (0, 4, 8, 1,
// ...), and no value is below 100.
std::vector<float> pattern(std::size_t n) {
  std::vector<float> y(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = static_cast<double>(i) / static_cast<double>(n);
    y[i] = static_cast<float>(100.0 + 1000.0 * std::exp(-std::pow((x - 0.4) / 0.01, 2)) + static_cast<double>((i * 37) % 11));
  }
  return y;
}

// Replaces the shared profile table with identical profiles in slots 1 to the given count. The
// slot count is set last, after the slots are filled.
void fill_table(int profiles, std::size_t points) {
  pt::Reset_Profile_Table();
  pt::Profile_Table_Type& t = pt::Profile_Table();
  const std::vector<float> y = pattern(points);
  for (int s = 1; s <= profiles; ++s) {
    pt::Diffraction_Pattern_Type& m = t.Mono(s);
    m.X.resize(points);
    // All slots share the same x values, so their points coincide.
    for (std::size_t i = 0; i < points; ++i) m.X[i] = 5.0f + 0.01f * static_cast<float>(i);
    m.Y = y;
    // Y never falls below 100, so no sigma is zero.
    m.Sigma = y;
    m.Npts = static_cast<int>(points);
    t.Prf(s).Kind = "DATA";
  }
  t.nperfiles = profiles;
}

void BM_RealFFT65536(benchmark::State& state) {
  const std::vector<float> y = pattern(65536);
  std::vector<float> d = y;
  for (auto _ : state) {
    // Restores the input, so that one call's output never feeds the next. The sizes match, so this
    // is a plain copy without a new allocation, but it is part of the measured time.
    d = y;
    // 65536 is 2^16, the length of the vector.
    pt::Real_FFT_Pow2(d, 65536, 1);
    benchmark::DoNotOptimize(d.data());
  }
}
BENCHMARK(BM_RealFFT65536)->Unit(benchmark::kMicrosecond);

void BM_FourierWindow10000(benchmark::State& state) {
  const std::vector<float> y = pattern(10000);
  std::vector<float> d = y;
  for (auto _ : state) {
    d = y;
    pt::Smooth_FFT_Window(d, 10000, 25.0f);
    benchmark::DoNotOptimize(d.data());
  }
}
BENCHMARK(BM_FourierWindow10000)->Unit(benchmark::kMicrosecond);

void BM_FivePoint10000(benchmark::State& state) {
  const std::vector<float> y = pattern(10000);
  std::vector<float> d = y;
  for (auto _ : state) {
    d = y;
    pt::Smooth_5Point(d);
    benchmark::DoNotOptimize(d.data());
  }
}
BENCHMARK(BM_FivePoint10000)->Unit(benchmark::kMicrosecond);

void BM_SumOf20Profiles(benchmark::State& state) {
  fill_table(20, 10000);
  std::vector<int> sel(20);
  // Slot numbers start at 1, so the selection holds 1 to 20.
  for (int i = 0; i < 20; ++i) sel[static_cast<std::size_t>(i)] = i + 1;
  bool error = false;
  std::string message;
  for (auto _ : state) {
    // Puts the count back before each sum, so that any change the call makes to it does not carry
    // over into the next iteration.
    pt::Profile_Table().nperfiles = 20;
    pt::Sum_Average_Of_Profiles(1, sel, error, message);
    benchmark::DoNotOptimize(error);
  }
  pt::Reset_Profile_Table();
}
BENCHMARK(BM_SumOf20Profiles)->Unit(benchmark::kMicrosecond);

void BM_EfficiencyCorrection50(benchmark::State& state) {
  fill_table(50, 10000);
  const std::string path = (std::filesystem::temp_directory_path() / "profile_operations_bench.eff").string();
  // One entry per profile point. A shift of 0 and an efficiency of 1 are neutral, which matters
  // because the table is not refilled between iterations.
  std::vector<float> shift(10000, 0.0f), eff(10000, 1.0f);
  std::string message;
  // Written once, outside the timed loop; reading it back is part of what is timed.
  pt::Write_Efficiency_File(path, shift, eff, message);
  bool error = false;
  for (auto _ : state) {
    pt::Efficiency_Correction_From_File(path, error, message);
    benchmark::DoNotOptimize(error);
  }
  std::filesystem::remove(path);
  // The table is shared by the whole program, so it is emptied for whatever runs next.
  pt::Reset_Profile_Table();
}
BENCHMARK(BM_EfficiencyCorrection50)->Unit(benchmark::kMillisecond);

}  // namespace
