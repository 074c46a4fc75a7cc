// The final writing of a 7e4-point pattern with 2e4 reflections of two
// phases (pseudo-Voigt peaks): the whole driver with the reflection listing
// built (unit 7 closed, so the records are formed and dropped), and the
// partition of one phase alone.
#include <benchmark/benchmark.h>

#include <cmath>

#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/results/results.h"

namespace {

using namespace refine;

// Times the final output driver and, apart from it, the partition of one phase, both on a
// synthetic pattern that prepare() puts in the global job. The driver changes the calculated
// profile, so its loop has to restore that array between passes with the clock stopped.
constexpr int kPoints = 70000;
constexpr int kReflections = 20000;

void prepare() {
  job::Reset_Job();
  auto& j = job::Job();
  j.Sizes.MaxPOINT = kPoints;
  j.Sizes.MaxREFLX = kReflections;
  j.Sizes.NPATT = 1;
  j.Sizes.NPTS[0] = kPoints;
  j.Control.Nph = 2;
  j.Control.Vmf = 0;
  auto& a = j.Arrays;
  const auto p = static_cast<std::size_t>(kPoints), r = static_cast<std::size_t>(kReflections);
  for (auto* arr : {&a.TXV, &a.Y, &a.VAR, &a.YC, &a.BK}) arr->assign({p, 1, 1}, 0, 0.0f);
  a.KR.assign({p, 1, 1}, 0, 1);
  for (auto* arr : {&a.IREFS, &a.IHKL, &a.MLT}) arr->assign({r, 1, 1}, 0, 0);
  a.REFS.assign({r, 6, 1}, 0, 0.0f);
  for (auto* arr : {&a.FF, &a.CORR, &a.HALFL, &a.HALFG, &a.GAM, &a.SL_I, &a.DL_I, &a.BSFA, &a.FOBS, &a.SIGM, &a.FHASEN})
    arr->assign({r, 1, 1}, 0, 0.0f);
  auto& pat = job::Pattern(1);
  pat.Thmin = 5.0f;
  pat.Step = 0.002f;
  pat.Thmax = 5.0f + 0.002f * (kPoints - 1);
  pat.Const_Step = 1;
  pat.Wdt = 8.0f;
  pat.Ioc = 1;
  for (std::size_t i = 0; i < p; ++i) {
    a.TXV(i) = 5.0f + 0.002f * static_cast<float>(i);
    a.BK(i) = 50.0f;
    a.YC(i) = 100.0f + 20.0f * std::sin(0.01f * static_cast<float>(i));
    // YC starts without the background, and the 50 added here equals BK. Once the driver has added
    // the background, calculated and observed profiles agree: a point with YC = 100 has Y = 150.
    a.Y(i) = a.YC(i) + 50.0f;
    a.VAR(i) = a.Y(i);
  }
  for (int ph = 1; ph <= 2; ++ph) {
    auto& pp = job::Phase_Pattern(ph, 1);
    pp.Contribution = 1;
    pp.Npr = 5;
    // Each phase has 10000 rows, which matches the alternation of phases in the loop below.
    pp.Nrefl = kReflections / 2;
    pp.Brind = 1.0f;
    j.Phase_Parameters.slot(ph, 1, 1).Value = 1.0f;
    j.Phase_Parameters.slot(ph, 1, 17).Value = 0.5f;
  }
  for (int k = 0; k < kReflections; ++k) {
    const auto q = static_cast<std::size_t>(k);
    const int ph = 1 + k % 2;
    // Rows alternate between the phases, so neighbouring peaks, 0.0065 apart or about three steps,
    // belong to different ones. Row 3 is phase 2 with 4 in its first index byte, which runs from 1
    // to 100 and so stays clear of bit 24.
    a.IREFS(q) = (ph << 27) | (1 << 24) | ((1 + k % 100) << 16) | (128 << 8) | 128;
    a.REFS(q, 0, 0) = 0.05f + 0.00001f * static_cast<float>(k);
    a.REFS(q, 1, 0) = 5.5f + 0.0065f * static_cast<float>(k);
    a.REFS(q, 2, 0) = 1.0f;
    a.REFS(q, 3, 0) = 2.0f;
    a.FF(q) = 100.0f;
    a.CORR(q) = 1.0f;
    a.MLT(q) = 2;
  }
}

void BM_FinalCalculationsOutput(benchmark::State& state) {
  prepare();
  for (auto _ : state) {
    refine::results::Final_Calculations_Output(16);
    state.PauseTiming();
    // The driver added the background to YC: take it off again.
    auto& a = job::Job().Arrays;
    // The 50 has to match BK in prepare(). Without this step YC would grow by 50 with each pass
    // and later passes would work on another profile.
    for (std::size_t i = 0; i < static_cast<std::size_t>(kPoints); ++i) a.YC(i) -= 50.0f;
    state.ResumeTiming();
  }
  state.SetLabel("7e4 points, 2e4 reflections, 2 phases");
}
BENCHMARK(BM_FinalCalculationsOutput)->Unit(benchmark::kMillisecond);

void BM_PartitionOnePhase(benchmark::State& state) {
  prepare();
  // prepare() does not set this maximum, so it is given by hand. 200 lies above the largest
  // observed value, about 170.
  refine::results::Pattern_Max_Intensity()[0] = 200.0f;
  for (auto _ : state) benchmark::DoNotOptimize(refine::results::Phase_Reflection_Treatment(1, 1));
}
BENCHMARK(BM_PartitionOnePhase)->Unit(benchmark::kMillisecond);

}  // namespace
