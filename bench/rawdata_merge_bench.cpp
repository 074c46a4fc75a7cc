// The powder merges on synthetic numors: 100 KP4 numors of 9 banks x 64
// cells, arm angles 0.25 degree apart, onto the full grid (every point takes
// up to a few dozen spline values), plain and with a calibration whose bank
// offsets put the cells between the grid points; 50 KP1 numors of 25
// detectors and 121 steps of 0.05 degree. Counts follow a smooth profile.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "rawdata/rawdata_merge.h"

namespace {

using namespace tavelox::rawdata;

// A flat 200 with a Gaussian of height 1500 and sigma 0.3 in the middle of every 7 degree period:
// x = 10.5 gives a remainder of 3.5 and so 1700. It needs x >= 0, because fmod keeps the sign of x
// and a negative remainder never reaches the peak.
float profile(float x) { return 200.0f + 1500.0f * std::exp(-0.5f * std::pow((std::fmod(x, 7.0f) - 3.5f) / 0.3f, 2.0f)); }

std::vector<Powder_Numor_Type> kp4_numors(int n) {
  std::vector<Powder_Numor_Type> v(static_cast<std::size_t>(n));
  for (int l = 0; l < n; ++l) {
    Powder_Numor_Type& r = v[static_cast<std::size_t>(l)];
    r.Numor = 1000 + l;
    r.Instrm = "KP4";
    r.Monitor = 1000.0f + 10.0f * static_cast<float>(l % 7);
    r.Time = 60.0f;
    // 9 banks of 64 cells; it has to agree with the shape given to Counts below.
    r.N_Data = 576;
    r.N_Frames = 1;
    const float arm = 10.0f + 0.25f * static_cast<float>(l);
    r.Per_Frame_Values.assign(9, 1, 0.0f);
    r.Per_Frame_Values(2, 0) = arm;
    r.Counts.assign(64, 9, 0.0f);
    // The count depends on the angle alone, so numors that overlap agree: bank 2 of numor 0 (arm
    // 10) and bank 1 of numor 60 (arm 25) both have their first cell at 40 degrees. A bank spans
    // 7.875 of the 15 degrees to the next, and the moving arm fills the gap.
    for (std::size_t b = 0; b < 9; ++b)
      for (std::size_t c = 0; c < 64; ++c)
        r.Counts(c, b) = profile(arm + 15.0f * static_cast<float>(b) + 0.125f * static_cast<float>(c));
  }
  return v;
}

std::vector<Powder_Numor_Type> kp1_numors(int n) {
  std::vector<Powder_Numor_Type> v(static_cast<std::size_t>(n));
  for (int l = 0; l < n; ++l) {
    Powder_Numor_Type& r = v[static_cast<std::size_t>(l)];
    r.Numor = 2000 + l;
    r.Instrm = "KP1";
    r.N_Data = 25;
    r.N_Frames = 121;
    r.Time = 121.0f;
    r.Counts.assign(25, 121, 0.0f);
    r.Per_Frame_Values.assign(3, 121, 0.0f);
    for (std::size_t s = 0; s < 121; ++s) {
      // Numors are shifted by 0.01 against a step of 0.05, so five of them interleave and the
      // sixth falls on the first one's angles again, one step on.
      const float a = 40.0f + 0.01f * static_cast<float>(l) + 0.05f * static_cast<float>(s);
      r.Per_Frame_Values(0, s) = 1.0f;
      r.Per_Frame_Values(1, s) = 500.0f + static_cast<float>((s + static_cast<std::size_t>(l)) % 5);
      r.Per_Frame_Values(2, s) = a;
      // Detectors lie 6 degrees apart towards lower angles. The 200 keeps the argument of profile
      // positive: the lowest is 40 - 144 + 200 = 96.
      for (std::size_t j = 0; j < 25; ++j) r.Counts(j, s) = profile(a - 6.0f * static_cast<float>(j) + 200.0f);
    }
  }
  return v;
}

void BM_KP4_Merge(benchmark::State& state) {
  const std::vector<Powder_Numor_Type> numors = kp4_numors(100);
  const std::vector<bool> active(numors.size(), true);
  Calibration_Type cal;
  cal.Name = "KP4";
  cal.Num_Det = 9;
  cal.Num_Cells = 64;
  // Half of the 0.125 degree cell pitch, which moves the cells of banks 1 to 8 midway between grid
  // points; bank 0 is set back to zero.
  cal.Det_Position.assign(9, 0.0625f);
  cal.Det_Position[0] = 0.0f;
  cal.Efficiency.assign(64, 9, 0.97f);
  cal.Active.assign(64, 9, 1);
  Numor_Merge_Options o;
  // The options hold only a pointer, so cal has to outlive the loop. With argument 0 the pointer
  // keeps its default.
  if (state.range(0) != 0) o.Cal = &cal;
  tavelox::patterns::Diffraction_Pattern_Type p;
  for (auto _ : state) {
    Add_Numors_KP4(numors, 100, active, p, o);
    benchmark::DoNotOptimize(p.Y.data());
  }
  if (Numor_Error) state.SkipWithError("merge refused");
  state.counters["points"] = p.Npts;
}
BENCHMARK(BM_KP4_Merge)->Arg(0)->Arg(1)->ArgNames({"calibration"})->Unit(benchmark::kMillisecond);

void BM_KP1_Merge(benchmark::State& state) {
  const std::vector<Powder_Numor_Type> numors = kp1_numors(50);
  const std::vector<bool> active(numors.size(), true);
  tavelox::patterns::Diffraction_Pattern_Type p;
  for (auto _ : state) {
    Add_Numors_KP1(numors, 50, active, p);
    benchmark::DoNotOptimize(p.Y.data());
  }
  if (Numor_Error) state.SkipWithError("merge refused");
  state.counters["points"] = p.Npts;
}
BENCHMARK(BM_KP1_Merge)->Unit(benchmark::kMillisecond);

}  // namespace
