// The reciprocal-space mapping of the detector window on a synthetic numor
// of 100 frames x 256 x 256 pixels (an omega scan, a flat detector), and the
// binning alone of 100 x 256^2 points into a grid of 64 x 64 x 64 cells (the
// shape of the numpy peer's histogramdd).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include "plot/views/detector/detector_maps.h"
#include "plot/views/detector/detector_window.h"
#include "rawdata/rawdata.h"
#include "rawdata/rawdata_geometry.h"

namespace {

namespace det = plot::views::detector;
namespace rd = tavelox::rawdata;

// Two measurements share the same number of points, 100 * 256 * 256 = 6,553,600. The first puts a
// made-up numor into the global detector state and runs the whole mapping on it. The second leaves
// that state alone and feeds random points straight to the accumulator, then takes the means and
// fills the holes, which shows the share of the binning. Fixed random seeds keep the input the
// same from pass to pass.
constexpr int kFrames = 100;
constexpr int kSide = 256;

void set_up_numor() {
  det::Reset_Detector_State();
  rd::Reset_Rawdata();
  const tavelox::Mat3<float> ub{{{0.0123457f, -0.0456789f, 0.0012345f},
                                 {0.0234567f, 0.0087654f, -0.0345678f},
                                 {0.0011111f, 0.0222222f, 0.0333333f}}};
  rd::Set_Current_UB_Matrix(1.1745f, ub);
  rd::Set_Detector_Geometry(488.0f, 1.0f, 1.0f, kSide, kSide, 2);
  det::Detector_Window_State& s = det::Detector_State();
  s.SXTAL_Numors.assign(1, rd::SXTAL_Numor_Type{});
  rd::SXTAL_Numor_Type& n = s.SXTAL_Numors[0];
  n.Numor = 1;
  n.N_Frames = kFrames;
  n.Scan_Type = "omega";
  n.Angles = {12.5f, -45.25f, 30.125f, 60.5f, 0.0f};
  n.Per_Frame_Values = tavelox::Matrix<float>(5, kFrames);
  // Only row 3 is given values that change with the frame: 25.0 for the first frame up to 34.9 for
  // the last, a scan in steps of 0.1.
  for (std::size_t f = 0; f < kFrames; ++f) n.Per_Frame_Values(3, f) = 25.0f + 0.1f * static_cast<float>(f);
  const std::size_t np = static_cast<std::size_t>(kSide) * kSide;
  // Counts has a row per pixel (65,536) and a column per frame. The fill below walks the flat
  // storage, so it needs no knowledge of the storage order.
  n.Counts = tavelox::Matrix<float>(np, kFrames);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0.0f, 50.0f);
  float* c = n.Counts.data();
  for (std::size_t i = 0; i < np * kFrames; ++i) c[i] = u(rng);
  // The index is 1 while the only numor is element 0 of the vector.
  s.Current_Numor_Index = 1;
  s.Numors_Loaded = true;
}

void BM_MapFramesToReciprocalSpace(benchmark::State& state) {
  set_up_numor();
  for (auto _ : state) {
    const bool ok = det::Map_Frames_To_Reciprocal_Space();  // with its six report lines
    if (!ok) state.SkipWithError("mapping refused");
    benchmark::DoNotOptimize(det::Detector_State().HKL_Grid.data());
  }
  // Items are detector pixels over the frames, so the reported rate is pixels mapped per second
  // and can be set beside that of BM_GridBinning.
  state.SetItemsProcessed(state.iterations() * kFrames * kSide * kSide);
  state.counters["cells"] = static_cast<double>(det::Detector_State().HKL_Grid.size());
}
BENCHMARK(BM_MapFramesToReciprocalSpace)->Unit(benchmark::kMillisecond);

void BM_GridBinning(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(kFrames) * kSide * kSide;
  std::vector<float> h(n), k(n), l(n), c(n);
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(0.0f, 6.4f), w(0.0f, 50.0f);
  for (std::size_t i = 0; i < n; ++i) h[i] = u(rng), k[i] = u(rng), l[i] = u(rng), c[i] = w(rng);
  // 64 cells of 0.1 span 6.4, the width of the range h, k and l are drawn from. With 262,144 cells
  // that is 25 points per cell on average, so holes are very rare.
  const std::array<det::Grid_Axis, 3> axes{det::Grid_Axis{0.05f, 0.1f, 64}, {0.05f, 0.1f, 64}, {0.05f, 0.1f, 64}};
  det::Grid_Accumulator acc;
  std::vector<float> grid, work;
  for (auto _ : state) {
    // The accumulator, grid and work buffer live outside the loop, so the sums of the previous
    // pass must be cleared here before points are added.
    acc.reset(axes);
    for (std::size_t i = 0; i < n; ++i) acc.add(h[i], k[i], l[i], c[i]);
    acc.means(grid);
    det::Fill_Grid_Holes(grid, 64, 64, 64, work);
    benchmark::DoNotOptimize(grid.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(n));
}
BENCHMARK(BM_GridBinning)->Unit(benchmark::kMillisecond);

}  // namespace
