// harvolin's two heavy steps. The volume: KX5 numors of 100 frames on the
// 640 x 256 detector (163,840 pixels) binned into 200^3 voxels; the pixel
// vectors are made once per numor and rotated per frame. A list of 50 such
// numors needs 3.3 GB of counts, so the benchmark times lists of 1 and 5
// numors (the cost is linear in the numors; 50 numors = 10 x the 5-numor
// figure). The KP3 integration: 10 numors of 25 frames (16384 cells each)
// into kp3.bin and one pattern, in a scratch folder.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "rawdata/rawdata_geometry.h"
#include "reduction/retrieval/retrieval.h"

namespace {

namespace rawdata = tavelox::rawdata;
using namespace reduction::retrieval;

rawdata::SXTAL_Numor_Type kx5_numor(int number, int frames) {
  rawdata::SXTAL_Numor_Type r;
  r.Numor = number;
  r.Scan_Type = "omega";
  r.Angles = {10.0f, 20.0f, 5.0f, 40.0f, 0.0f};
  r.N_Frames = frames;
  r.Per_Frame_Values.assign(7, static_cast<std::size_t>(frames), 0.0f);
  r.Counts.assign(640 * 256, static_cast<std::size_t>(frames), 0.0f);
  for (int f = 0; f < frames; ++f) {
    r.Per_Frame_Values(3, static_cast<std::size_t>(f)) = 5.0f + 0.1f * static_cast<float>(f) + 0.3f * static_cast<float>(number);
    for (std::size_t p = 0; p < r.Counts.rows(); ++p)
      r.Counts(p, static_cast<std::size_t>(f)) = static_cast<float>((p * 7 + static_cast<std::size_t>(f) * 13) % 50);
  }
  return r;
}

void BM_HKL_Volume_KX5(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const tavelox::Mat3<float> ub{{{0.0494f, -0.1827f, 0.0049f}, {0.0938f, 0.0351f, -0.1383f}, {0.0444f, 0.0889f, 0.1333f}}};
  rawdata::Set_Current_UB_Matrix(1.2f, ub);
  rawdata::Set_Detector_Geometry(760.0f, 2.5f, 1.56f, 640, 256, 3);
  std::vector<rawdata::SXTAL_Numor_Type> list;
  for (int j = 0; j < n; ++j) list.push_back(kx5_numor(j + 1, 100));
  HKL_Volume_Request req;
  req.U_Min = {-3.0f, -3.0f, -3.0f};
  req.U_Max = {3.0f, 3.0f, 3.0f};
  req.Divisions = {200, 200, 200};
  std::vector<float> volume;
  for (auto _ : state) {
    Bin_HKL_Volume(list, n, req, volume);
    benchmark::DoNotOptimize(volume.data());
  }
  state.counters["pixel_frames"] = benchmark::Counter(static_cast<double>(n) * 100.0 * 163840.0,
                                                      benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_HKL_Volume_KX5)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

rawdata::Powder_Numor_Type kp3_numor(int number) {
  rawdata::Powder_Numor_Type r;
  r.Numor = number;
  r.N_Frames = 25;
  r.N_Data = 16384;
  r.Per_Frame_Values.assign(4, 25, 0.0f);
  r.Counts.assign(16384, 25, 0.0f);
  for (std::size_t k = 0; k < 25; ++k) {
    r.Per_Frame_Values(1, k) = 1000.0f + static_cast<float>(number);
    r.Per_Frame_Values(3, k) = 160.0f + 0.05f * static_cast<float>(k) + 0.005f * static_cast<float>(number);
    for (std::size_t c = 0; c < 16384; ++c) r.Counts(c, k) = static_cast<float>((c * 3 + k * 11) % 97);
  }
  return r;
}

void BM_KP3_Integration(benchmark::State& state) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("harvolin_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  std::vector<rawdata::Powder_Numor_Type> list;
  for (int j = 0; j < 10; ++j) list.push_back(kp3_numor(j + 1));
  const std::vector<bool> active(10, true), excluded(128, false);
  tavelox::patterns::Diffraction_Pattern_Type pattern;
  tavelox::textio::open_unit_capture(tavelox::textio::kStdOut);
  for (auto _ : state) {
    Integrate_KP3_Detector(list, 10, active, excluded, pattern, std::nullopt, 31.25f);
    benchmark::DoNotOptimize(pattern.Y.data());
  }
  tavelox::textio::close_unit(tavelox::textio::kStdOut);
  if (rawdata::Numor_Error) state.SkipWithError(std::string(rawdata::Numor_Error_Text.trimmed()).c_str());
  std::filesystem::current_path(here);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_KP3_Integration)->Unit(benchmark::kMillisecond);

}  // namespace
