// The profile-fitting tool's two runs on noise-free synthetic patterns of 20
// peaks over 5000 points, from the same perturbed start each time: the whole
// run (working arrays, Levenberg-Marquardt with the analytic Jacobian,
// listing and peak file in a temporary folder). bench/peak_fit_peer.py times
// scipy's least_squares(method='lm') on the same models, sizes and starts.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

#include "plot/profile_tools/peak_fit/peak_fit_data.h"
#include "plot/profile_tools/peak_fit/peak_fit_model.h"
#include "plot/profile_tools/peak_fit/peak_fit_run.h"
#include "plot/profile_tools/peak_fit/peak_fit_state.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/profile_tools/search/profile_search.h"
#include "scattering/peaks.h"

namespace {

namespace pt = plot::profile_tools;

// The 2-theta peaks stand 5 degrees apart from 14 to 109; a 21st would fall at 114, outside the
// fitted range that ends at 110.
constexpr int kPeaks = 20;
// With the steps passed by run(), the last point lies at about 109.98 degrees or at 17998 in TOF,
// just inside the fitted range.
constexpr int kPoints = 5000;

// Builds the observations from the model itself, so the fit state must already hold the true
// values: fill(tof, true) comes first.
void pattern(float x0, float step, bool tof) {
  pt::Reset_Profile_Table();
  pt::Diffraction_Pattern_Type& p = pt::Profile_Table().Mono(1);
  p.Npts = kPoints;
  p.X.resize(kPoints);
  p.Y.resize(kPoints);
  p.Sigma.resize(kPoints);
  for (int i = 0; i < kPoints; ++i) p.X[static_cast<std::size_t>(i)] = x0 + step * static_cast<float>(i);
  p.Sigma_Set = true;
  p.Title = tof ? "bench TOF" : "bench CW";
  pt::Profile_Table().nperfiles = 1;
  // The model at the true values gives the observations.
  tavelox::lsq::LSQ_Parameter_Vector_Type s = pt::Peak_Fit_State();
  // The model routines count points from 1 and the vectors from 0, hence i + 1 beside u. The
  // calculated value goes straight into Y.
  for (int i = 0; i < kPoints; ++i) {
    const auto u = static_cast<std::size_t>(i);
    if (tof)
      pt::Model_TOF_Point(i + 1, p.X[u], p.Y[u], s, false);
    else
      pt::Model_2Theta_Point(i + 1, p.X[u], p.Y[u], s, false);
    // The floor of 1 keeps Sigma above zero wherever the model falls low.
    p.Sigma[u] = std::max(p.Y[u], 1.0f);
  }
}

// Writes the parameters into the shared fit data and fit state: the true values when truth is set,
// otherwise the displaced start.
void fill(bool tof, bool truth) {
  pt::Peak_Fit_Data_Type& fd = pt::Peak_Fit_Data();
  const float a = tof ? 8000.0f : 10.0f, b = tof ? 18000.0f : 110.0f;
  fd.Nbac = 3;
  pt::N_Background_Points() = 3;
  const float h[3] = {100.0f, 80.0f, 90.0f};
  for (int j = 0; j < 3; ++j) {
    // The three background points sit at the start, middle and end of the range: 10, 60 and 110
    // degrees, or 8000, 13000 and 18000.
    pt::Background_Points().Position[static_cast<std::size_t>(j)] = a + 0.5f * (b - a) * static_cast<float>(j);
    pt::Background_Points().Intensity[static_cast<std::size_t>(j)] = truth ? h[j] : 1.1f * h[j];
    fd.Bkg_Flags[static_cast<std::size_t>(j)] = 1;
  }
  fd.Fit_Start.X = a, fd.Fit_End.X = b;
  fd.Npeak = kPeaks;
  for (int k = 0; k < kPeaks; ++k) {
    pt::Fit_Peak_Type& p = fd.Fit_Peaks[static_cast<std::size_t>(k)];
    const float pos = tof ? 8400.0f + 475.0f * static_cast<float>(k) : 14.0f + 5.0f * static_cast<float>(k);
    // The start is displaced by half a step in 2-theta (0.01 of 0.02) and by one whole step in TOF
    // (2 of 2).
    p.Position = pos + (truth ? 0.0f : (tof ? 2.0f : 0.01f));
    p.Intensity = (tof ? 20000.0f : 200.0f) * (truth ? 1.0f : 0.9f);
    p.Use = 1;
    p.Flags = {1, 1, 0, 0, 0, 0};
  }
  pt::Fit_Parameter_Vector v;
  int np = 0;
  if (tof) {
    fd.d2tof = 6000.0f;
    fd.Global_Par = {truth ? 0.2f : 0.16f, truth ? 0.05f : 0.06f, 0.0f, truth ? 40.0f : 50.0f, truth ? 4.0f : 3.0f, 0.0f};
    // The flags are 1 exactly where the true and starting values above differ; an entry flagged 0
    // has the same value in both. The 2-theta branch keeps the same rule.
    fd.Global_Flags = {1, 1, 0, 1, 1, 0};
    np = pt::Fill_TOF_Parameters(v, pt::Background_Points().Intensity.data(), fd.Nbac);
  } else {
    fd.Lambda1 = fd.Lambda2 = 1.5406f;
    fd.Doublet = 0;
    fd.Lambda_Ratio = 1.0f;
    fd.Global_Par = {truth ? 0.02f : 0.024f, truth ? -0.01f : -0.012f, truth ? 0.008f : 0.0096f, 0.0f,
                     truth ? 0.4f : 0.5f, 0.0f};
    fd.Global_Flags = {1, 1, 1, 0, 1, 0};
    np = pt::Fill_CW_Parameters(v, pt::Background_Points().Intensity.data(), fd.Nbac, 0);
  }
  // The vector and its length np go together into the state that pattern() copies and the fit
  // starts from.
  pt::Copy_Parameter_Vector(v, np, pt::Peak_Fit_State());
  pt::Peak_Fit_State().n_par = np;
  pt::Peak_Fit_Conditions().max_evals = 500;
}

void run(benchmark::State& state, bool tof) {
  const auto dir = std::filesystem::temp_directory_path() / "peak_fit_bench";
  std::filesystem::create_directories(dir);
  tavelox::peaks::Init_Gauss_Legendre_Points();
  // Both benchmarks share this global data, so what the previous one left is cleared before
  // filling.
  pt::Clear_Peak_Fit_Data();
  pt::Reset_Peak_Fit_Data();
  pt::Reset_Peak_Fit_State();
  fill(tof, true);
  // Set before pattern(), so the observations are calculated under the same setting as the fit.
  if (!tof) pt::CW_Model().Use_Asymmetry = false;
  pattern(tof ? 8000.0f : 10.0f, tof ? 2.0f : 0.02f, tof);
  const std::string name = (dir / (tof ? "bench_tof.dat" : "bench_cw.dat")).string();
  float chi2 = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Puts the displaced start back over whatever the last run left in the shared data, with the
    // clock stopped. The observations in the profile table are not rewritten.
    fill(tof, false);
    std::filesystem::remove(dir / "bench_tof.pik");
    state.ResumeTiming();
    const pt::Peak_Fit_Run_Result r = tof ? pt::Run_TOF_Fit(name) : pt::Run_2Theta_Fit(name);
    chi2 = r.chi2;
    benchmark::DoNotOptimize(chi2);
  }
  // From the last iteration. The observations carry no noise, so a fit that reaches the true
  // values brings it close to zero.
  state.counters["chi2"] = chi2;
  std::filesystem::remove_all(dir);
}

void BM_PeakFit_CW_20x5000(benchmark::State& s) { run(s, false); }
void BM_PeakFit_TOF_20x5000(benchmark::State& s) { run(s, true); }
BENCHMARK(BM_PeakFit_CW_20x5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakFit_TOF_20x5000)->Unit(benchmark::kMillisecond);

}  // namespace
