// Benchmarks of the analysis module: the Fourier filter at n = 2^15 and 2^19
// beside fftwf's r2c + c2r of the same data (the same plan reused, as a
// smoothing step would; our values are checked against fftwf's first,
// counter vs_fftwf), and the non-resonant simulation at 10^4 points and
// 10^3 reflections (time per point and reflection). Run by hand from a
// Release build.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include "refine/analysis/analysis.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"

namespace {

using refine::analysis::Filter_Pattern_FFT;

std::vector<float> profile(std::size_t n) {
  std::vector<float> y(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i);
    y[i] = 100.0f + 50.0f * std::sin(0.01f * t) + 20.0f * std::cos(0.37f * t);
  }
  return y;
}

// The smoothing window on the n / 2 + 1 coefficients of a transform of
// length n: 1 - (k w / n)^2 with w = 10, cut at its zero, and 1/n.
void apply_window(fftwf_complex* c, std::size_t n) {
  const float wl = 10.0f / static_cast<float>(n);
  for (std::size_t k = 0; k <= n / 2; ++k) {
    const float kk = static_cast<float>(k) * wl;
    const float f = std::fmax(0.0f, 1.0f - kk * kk) / static_cast<float>(n);
    c[k][0] *= f;
    c[k][1] *= f;
  }
}

// The smoothing of src (n / 2 values, then zeros) through fftwf as
// BM_Fftwf_R2C_C2R times it, once: r2c, the window 1 - (k w / n)^2 cut at
// its zero, c2r, 1/n.
std::vector<float> fftwf_smoothed(const std::vector<float>& src, std::size_t n) {
  float* y = fftwf_alloc_real(n);
  fftwf_complex* c = fftwf_alloc_complex(n / 2 + 1);
  fftwf_plan fwd = fftwf_plan_dft_r2c_1d(static_cast<int>(n), y, c, FFTW_ESTIMATE);
  fftwf_plan inv = fftwf_plan_dft_c2r_1d(static_cast<int>(n), c, y, FFTW_ESTIMATE);
  std::copy(src.begin(), src.end(), y);
  std::fill(y + src.size(), y + n, 0.0f);
  fftwf_execute(fwd);
  apply_window(c, n);
  fftwf_execute(inv);
  std::vector<float> out(y, y + n);
  fftwf_destroy_plan(fwd);
  fftwf_destroy_plan(inv);
  fftwf_free(y);
  fftwf_free(c);
  return out;
}

// n values then n zeros, the cycle's call: L = 2n.
void BM_Filter_Pattern_FFT(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::vector<float> src = profile(n / 2);
  std::vector<float> y(n, 0.0f);
  // Our smoothed values beside fftwf's, once, untimed: the largest
  // difference over the n / 2 values kept, relative to the largest value.
  {
    std::copy(src.begin(), src.end(), y.begin());
    Filter_Pattern_FFT(y, static_cast<int>(n / 2), 10.0f, 0, static_cast<int>(n));
    const std::vector<float> theirs = fftwf_smoothed(src, n);
    double diff = 0.0, top = 0.0;
    for (std::size_t i = 0; i < n / 2; ++i) {
      diff = std::max(diff, static_cast<double>(std::abs(y[i] - theirs[i])));
      top = std::max(top, static_cast<double>(std::abs(theirs[i])));
    }
    const double difference = diff / top;
    state.counters["vs_fftwf"] = difference;
    if (!(difference <= 1e-5)) {
      state.SkipWithError(("the filter differs from fftwf's by " + std::to_string(difference)).c_str());
      return;
    }
  }
  for (auto _ : state) {
    std::copy(src.begin(), src.end(), y.begin());
    Filter_Pattern_FFT(y, static_cast<int>(n / 2), 10.0f, 0, static_cast<int>(n));
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(n));
}
BENCHMARK(BM_Filter_Pattern_FFT)->Arg(1 << 15)->Arg(1 << 19)->Unit(benchmark::kMicrosecond);

// The same smoothing through fftwf: r2c, window, c2r (plans made once).
void BM_Fftwf_R2C_C2R(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::vector<float> src = profile(n / 2);
  float* y = fftwf_alloc_real(n);
  fftwf_complex* c = fftwf_alloc_complex(n / 2 + 1);
  fftwf_plan fwd = fftwf_plan_dft_r2c_1d(static_cast<int>(n), y, c, FFTW_MEASURE);
  fftwf_plan inv = fftwf_plan_dft_c2r_1d(static_cast<int>(n), c, y, FFTW_MEASURE);
  for (auto _ : state) {
    std::copy(src.begin(), src.end(), y);
    std::fill(y + n / 2, y + n, 0.0f);
    fftwf_execute(fwd);
    apply_window(c, n);
    fftwf_execute(inv);
    benchmark::DoNotOptimize(y);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(n));
  fftwf_destroy_plan(fwd);
  fftwf_destroy_plan(inv);
  fftwf_free(y);
  fftwf_free(c);
}
BENCHMARK(BM_Fftwf_R2C_C2R)->Arg(1 << 15)->Arg(1 << 19)->Unit(benchmark::kMicrosecond);

// 10^4 points, 10^3 reflections of one phase (pseudo-Voigt), each point
// seeing every reflection so that point x reflection pairs are timed; the
// cut-off keeps the ones within 10 widths.
void BM_Simulate_Nonresonant_Pattern(benchmark::State& state) {
  constexpr int kPoints = 10000, kRefl = 1000;
  auto& j = refine::job::Job();
  j.Sizes.MaxPOINT = kPoints;
  j.Sizes.MaxREFLX = kRefl + 1;
  j.Sizes.NPATT = 1;
  j.Control.Nph = 1;
  auto& a = j.Arrays;
  const std::size_t p = kPoints, r = kRefl + 1;
  for (auto* arr : {&a.TXV, &a.Y, &a.YC}) arr->assign({p, 1, 1}, 0, 0.0f);
  a.KR.assign({p, 1, 1}, 0, 0);
  a.IREFS.assign({r, 1, 1}, 0, 0);
  a.REFS.assign({r, 6, 1}, 0, 0.0f);
  for (auto* arr : {&a.FF, &a.CORR, &a.HALFL, &a.GAM, &a.SL_I, &a.DL_I}) arr->assign({r, 1, 1}, 0, 1.0f);
  j.Sizes.NPTS[0] = kPoints;
  refine::job::Phase_Pattern(1, 1).Nrefl = kRefl;
  refine::job::Phase_Pattern(1, 1).Npr = 5;
  auto& pc = refine::job::Pattern(1);
  pc.Wdt = 10.0f;
  j.Phase_Parameters.slot(1, 1, 1).Value = 1.0f;
  j.Phase_Parameters.slot(1, 1, 17).Value = 0.5f;
  for (int k = 0; k < kRefl; ++k) {
    a.IREFS(static_cast<std::size_t>(k), 0) = (1 << 27) + (1 << 24) + k;
    a.REFS(static_cast<std::size_t>(k), 0, 0) = 0.1f;
    a.REFS(static_cast<std::size_t>(k), 1, 0) = 10.0f + 0.1f * static_cast<float>(k);
  }
  for (int i = 0; i < kPoints; ++i) {
    a.TXV(static_cast<std::size_t>(i), 0) = 10.0f + 0.01f * static_cast<float>(i);
    a.KR(static_cast<std::size_t>(i), 0) = 1 + (kRefl + 1) * kRefl;
  }
  std::vector<float> y(kPoints);
  for (auto _ : state) {
    refine::analysis::Simulate_Nonresonant_Pattern(1, 1, y);
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(kPoints) * kRefl);
}
BENCHMARK(BM_Simulate_Nonresonant_Pattern)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
