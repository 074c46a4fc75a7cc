// The detector-image viewer's mapping of frames into reciprocal space: every
// pixel of 100 frames of a 256 x 64 cylindrical detector (kind 1) to its
// phi-axis-frame scattering vector, once through the per-pixel routine on a
// numor and once through the whole-frame form. Reports pixels per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "rawdata/rawdata_geometry.h"

namespace {

using namespace tavelox;
using namespace tavelox::rawdata;

constexpr int kFrames = 100;
constexpr int kH = 256;
constexpr int kV = 64;

SXTAL_Numor_Type bench_numor() {
  SXTAL_Numor_Type n;
  n.Angles = {12.0f, 35.0f, 20.0f, 60.0f, 0.0f};
  n.Scan_Type = "omega";
  n.Per_Frame_Values.assign(7, kFrames, 0.0f);
  for (int f = 0; f < kFrames; ++f)
    n.Per_Frame_Values(3, static_cast<std::size_t>(f)) = 10.0f + 0.1f * static_cast<float>(f);
  return n;
}

void bench_setup() {
  Reset_Rawdata_Geometry();
  Set_Current_UB_Matrix(1.2f, {{{0.1f, 0.0f, 0.0f}, {0.0f, 0.1f, 0.0f}, {0.0f, 0.0f, 0.1f}}});
  Set_Detector_Geometry(760.0f, 2.5f, 2.5f, kH, kV, 1);
}

void BM_PixelByPixel(benchmark::State& state) {
  bench_setup();
  const SXTAL_Numor_Type numor = bench_numor();
  Vec3<float> z{};
  for (auto _ : state) {
    for (int f = 1; f <= kFrames; ++f)
      for (int iv = 1; iv <= kV; ++iv)  // the per-pixel routine counts pixels from 1
        for (int ih = 1; ih <= kH; ++ih) {
          Scattering_Vector_From_Pixel(iv, ih, f, numor, z);
          benchmark::DoNotOptimize(z);
        }
  }
  state.counters["pixels/s"] =
      benchmark::Counter(static_cast<double>(kFrames) * kH * kV, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PixelByPixel)->Unit(benchmark::kMillisecond);

void BM_WholeFrames(benchmark::State& state) {
  bench_setup();
  const SXTAL_Numor_Type numor = bench_numor();
  std::vector<Vec3<float>> out;
  for (auto _ : state) {
    for (int f = 0; f < kFrames; ++f) {
      Frame_Scattering_Vectors(Area_Detector(), 1.2f, numor.Angles[3],
                               numor.Per_Frame_Values(3, static_cast<std::size_t>(f)), numor.Angles[1], numor.Angles[0],
                               out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.counters["pixels/s"] =
      benchmark::Counter(static_cast<double>(kFrames) * kH * kV, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WholeFrames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
