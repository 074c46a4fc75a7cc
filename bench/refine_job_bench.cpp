// Instrumental terms of reflections: 10^5 reflections of one pattern against
// a 400-row resolution table (kinds 4 and 8), the time-of-flight look-up
// lists, and the row formula of kind 1. Reported per reflection.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "refine/job/job_data.h"
#include "refine/job/job_dimensions.h"
#include "refine/profiles/profiles_instrumental.h"

namespace {

constexpr int kReflections = 100000;
constexpr int kRows = 400;

// One pattern with room for the reflections, and a table of 400 rows from
// 2theta 2 to 160 degrees (or d from 0.3 to 4 angstrom).
void set_up(int res, int uni) {
  using namespace refine::job;
  // The order matters: the reset clears the job, the sizes are set next, and the allocation uses
  // them. The pattern and its table are filled only after that.
  Reset_Job();
  Run_Sizes& s = Job().Sizes;
  s.NPATT = 1;
  s.MaxREFLX = kReflections;
  s.MaxPOINT = 1;
  s.MaxPARAM = 1;
  s.MaxOVERL = 1;
  Allocate_Dynamic_Arrays();
  Pattern(1).Res = res;
  Pattern(1).Uni = uni;
  Resolution_Tables& r = Resolution(1);
  r.Row_Count = kRows;
  for (int i = 0; i < kRows; ++i) {
    // Dividing by kRows - 1 makes f run from 0 to 1 with both ends included, so the last row lies
    // exactly at 160 degrees or 4 angstrom. X rises from row to row.
    const float f = static_cast<float>(i) / (kRows - 1);
    Resolution_Row& row = r.Table[static_cast<std::size_t>(i)];
    row.X = uni == 1 ? 0.3f + 3.7f * f : 2.0f + 158.0f * f;
    row.A = 0.05f + 0.1f * f * f;
    row.B = 0.01f + 0.05f * f;
    row.S_L = 0.02f - 0.01f * f;
    row.D_L = 0.01f - 0.005f * f;
    row.Alpha = 0.5f - 0.4f * f;
    row.Beta = 0.04f - 0.02f * f;
    row.Shift = -1.0f + 2.0f * f;
  }
  r.Sig_Gam_From_List = r.Alpha_Beta_From_List = r.Shift_From_List = true;
  r.Rows[0] = {0.004f, -0.003f, 0.002f, 0.001f, 0.05f, 0.0f};
}

// Positions spread over the table's range, as a reflection list of a pattern is.
std::vector<float> positions(float lo, float hi) {
  std::vector<float> x(kReflections);
  // 7919 has no factor in common with 100000, so each fraction of the range occurs once, in
  // scattered order, and successive look-ups land in distant rows. For 1 to 162, i = 1 gives 1 +
  // 161 * 0.07919 = 13.75. The largest product, about 7.9e8, still fits an int.
  for (int i = 0; i < kReflections; ++i)
    x[static_cast<std::size_t>(i)] = lo + (hi - lo) * static_cast<float>((i * 7919) % kReflections) / kReflections;
  return x;
}

void BM_Widths_Table(benchmark::State& state) {
  const int res = static_cast<int>(state.range(0));
  set_up(res, 0);
  // Wider than the table's 2 to 160, so about 2 percent of the positions fall outside its ends.
  const std::vector<float> x = positions(1.0f, 162.0f);
  for (auto _ : state) {
    // Reflections count from 1, the vector from 0. The last three arguments are constants, the
    // values that tan squared, tan and cosine have at angle zero.
    for (int r = 1; r <= kReflections; ++r)
      refine::profiles::Resolution_Widths_Refl(1, 1, r, x[static_cast<std::size_t>(r - 1)], 0.0f, 0.0f, 1.0f);
    benchmark::DoNotOptimize(refine::job::Job().Arrays.GGI.data());
    // The results go into the job's arrays and are not returned; the pair of calls makes the
    // compiler treat those writes as used.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kReflections);
}
BENCHMARK(BM_Widths_Table)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_Widths_Formula(benchmark::State& state) {
  set_up(1, 0);
  const std::vector<float> x = positions(5.0f, 150.0f);
  for (auto _ : state) {
    for (int r = 1; r <= kReflections; ++r) {
      // Half of 2theta, turned into radians: 90 degrees gives 0.785 and a tangent of 1. The
      // positions end below 150, so theta stays under 75 degrees and the tangent finite. These
      // functions are part of the timed work.
      const float theta = 0.5f * x[static_cast<std::size_t>(r - 1)] * 0.017453292f;
      const float t = std::tan(theta);
      refine::profiles::Resolution_Widths_Refl(1, 1, r, 2.0f * theta, t * t, t, std::cos(theta));
    }
    benchmark::DoNotOptimize(refine::job::Job().Arrays.GGI.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kReflections);
}
BENCHMARK(BM_Widths_Formula)->Unit(benchmark::kMillisecond);

void BM_Table_Interp_Tof(benchmark::State& state) {
  // The second argument selects the d scale, 0.3 to 4 angstrom, and the positions again run past
  // both ends.
  set_up(5, 1);
  const std::vector<float> d = positions(0.25f, 4.2f);
  for (auto _ : state) {
    for (int r = 1; r <= kReflections; ++r)
      refine::profiles::Resolution_Table_Interp(1, r, d[static_cast<std::size_t>(r - 1)]);
    benchmark::DoNotOptimize(refine::job::Job().Arrays.GGI.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kReflections);
}
BENCHMARK(BM_Table_Interp_Tof)->Unit(benchmark::kMillisecond);

}  // namespace
