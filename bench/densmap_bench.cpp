// The density-map synthesis of fourier on 128^3 and 256^3 grids: 10^5
// reflections of an Fm-3m structure expanded over its 192 operators and
// transformed, beside gemmi's transform_f_phi_to_map on the same reflections
// and grid; and the FFT alone beside fftwf (Debian gemmi-dev and
// libfftw3-dev, benchmark-only). Reported times: the benchmarks' own.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include <gemmi/fourier.hpp>
#include <gemmi/symmetry.hpp>
#include <gemmi/unitcell.hpp>

#include "densmap/densmap.h"
#include "scattering/fft.h"

namespace {

constexpr float kCell = 16.0f;

struct Coefficient {
  int h, k, l;
  float f, phi;  // phase in degrees
};

// All-odd or all-even indices (F centring) inside a sphere, 10^5 of them.
const std::vector<Coefficient>& coefficients() {
  static const std::vector<Coefficient> list = [] {
    std::vector<Coefficient> out;
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> amp(1.0f, 100.0f), phase(0.0f, 360.0f);
    for (int r = 1; out.size() < 100000; ++r) {
      out.clear();
      std::map<std::array<int, 3>, std::pair<float, float>> classes;
      for (int h = -r; h <= r; ++h)
        for (int k = -r; k <= r; ++k)
          for (int l = -r; l <= r; ++l) {
            if ((h + k) % 2 != 0 || (k + l) % 2 != 0 || h * h + k * k + l * l > r * r) continue;
            if (h == 0 && k == 0 && l == 0) continue;
            // One amplitude and a real sign per class of m-3m (the sorted
            // magnitudes), so that the list is a map's: the two sides write
            // the equivalents in their own orders.
            std::array<int, 3> key{std::abs(h), std::abs(k), std::abs(l)};
            std::sort(key.begin(), key.end());
            const auto [it, fresh] = classes.try_emplace(key, 0.0f, 0.0f);
            if (fresh) it->second = {amp(rng), phase(rng) < 180.0f ? 0.0f : 180.0f};
            out.push_back({h, k, l, it->second.first, it->second.second});
            if (out.size() == 100000) return out;
          }
    }
    return out;
  }();
  return list;
}

void prepare_job(int n) {
  densmap::Init_Density_Map_Job();
  auto& job = densmap::Density_Map_Job();
  tavelox::cell::Set_Unit_Cell({kCell, kCell, kCell}, {90, 90, 90}, job.Cell);
  tavelox::symmetry::Set_SpaceGroup("F m -3 m", job.Space_Group);
  job.Fourier_Type = 2;
  job.S_Min = 0.0f;
  job.S_Max = 1e9f;
  job.Map_Grid = {n, n, n};
  job.Refl.clear();
  for (const auto& c : coefficients()) {
    tavelox::reflections::Reflection_Type r;
    r.H = {c.h, c.k, c.l};
    r.Fo = r.Fc = c.f;
    r.Phase = c.phi;
    r.W = 1.0f;
    r.S = tavelox::reflections::SinTheta_Over_Lambda_I(r.H, job.Cell);
    job.Refl.push_back(r);
  }
  job.Refl_Count = static_cast<int>(job.Refl.size());
}

double map_difference(int n);

void BM_Fourier_Synthesis(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const double difference = map_difference(n);
  state.counters["map_vs_gemmi"] = difference;
  if (!(difference <= 1e-5)) {
    state.SkipWithError(("the map differs from gemmi's by " + std::to_string(difference) + " of the largest").c_str());
    return;
  }
  prepare_job(n);
  for (auto _ : state) {
    densmap::Calc_Fourier_Map();
    benchmark::DoNotOptimize(densmap::Density_Map_Job().Density.data());
  }
  if (densmap::Density_Map_Job().Job_Error) state.SkipWithError("synthesis failed");
  state.counters["reflections"] = static_cast<double>(coefficients().size());
}

// gemmi's view of the same list: the interface transform_f_phi_to_map reads.
struct Gemmi_Fphi {
  gemmi::UnitCell cell{kCell, kCell, kCell, 90, 90, 90};
  const gemmi::SpaceGroup* group = gemmi::find_spacegroup_by_name("F m -3 m");
  std::size_t size() const { return coefficients().size(); }
  std::size_t stride() const { return 1; }
  gemmi::Miller get_hkl(std::size_t i) const {
    const auto& c = coefficients()[i];
    return {{c.h, c.k, c.l}};
  }
  float get_f(std::size_t i) const { return coefficients()[i].f; }
  double get_phi(std::size_t i) const { return gemmi::rad(coefficients()[i].phi); }
  const gemmi::UnitCell& unit_cell() const { return cell; }
  const gemmi::SpaceGroup* spacegroup() const { return group; }
};

void BM_Gemmi_Transform_F_Phi_To_Map(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const Gemmi_Fphi fphi;
  for (auto _ : state) {
    gemmi::Grid<float> map = gemmi::transform_f_phi_to_map<float>(fphi, {{n, n, n}}, 0.0, true);
    benchmark::DoNotOptimize(map.data.data());
  }
}

// Our map beside gemmi's on the same grid, untimed: the largest difference
// relative to the largest density.
double map_difference(int n) {
  prepare_job(n);
  densmap::Calc_Fourier_Map();
  const std::vector<float>& ours = densmap::Density_Map_Job().Density;
  const gemmi::Grid<float> map = gemmi::transform_f_phi_to_map<float>(Gemmi_Fphi(), {{n, n, n}}, 0.0, true);
  if (densmap::Density_Map_Job().Job_Error || ours.size() != map.data.size()) return HUGE_VAL;
  double diff = 0.0, size = 0.0;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    diff = std::max(diff, std::fabs(static_cast<double>(ours[i]) - map.data[i]));
    size = std::max(size, std::fabs(static_cast<double>(map.data[i])));
  }
  return diff / size;
}

// Our inverse transform (times N) beside fftwf's transform of the same sign
// on one random grid, untimed: the largest difference relative to the
// largest value.
double fft_difference(int n) {
  const std::size_t size = static_cast<std::size_t>(n) * n * n;
  std::vector<tavelox::fft::Complex> ours(size);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (auto& z : ours) z = {u(rng), u(rng)};
  auto* data = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * size));
  for (std::size_t i = 0; i < size; ++i) data[i][0] = ours[i].real(), data[i][1] = ours[i].imag();
  const fftwf_plan plan = fftwf_plan_dft_3d(n, n, n, data, data, FFTW_FORWARD, FFTW_ESTIMATE);
  fftwf_execute(plan);
  int error = 0;
  tavelox::fft::FFT_3D_Pow2(ours, n, n, n, -1, error);
  double diff = error != 0 ? HUGE_VAL : 0.0, largest = 0.0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::complex<double> theirs(data[i][0], data[i][1]);
    diff = std::max(diff, std::abs(std::complex<double>(ours[i]) * static_cast<double>(size) - theirs));
    largest = std::max(largest, std::abs(theirs));
  }
  fftwf_destroy_plan(plan);
  fftwf_free(data);
  return diff / largest;
}

void BM_FFT_3D_Pow2(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const double difference = fft_difference(n);
  state.counters["vs_fftwf"] = difference;
  if (!(difference <= 1e-5)) {
    state.SkipWithError(("the transform differs from fftwf's by " + std::to_string(difference)).c_str());
    return;
  }
  std::vector<tavelox::fft::Complex> grid(static_cast<std::size_t>(n) * n * n, {1.0f, 0.5f});
  int error = 0;
  for (auto _ : state) {
    tavelox::fft::FFT_3D_Pow2(grid, n, n, n, -1, error);
    benchmark::DoNotOptimize(grid.data());
  }
  if (error != 0) state.SkipWithError("FFT refused the grid");
}

void BM_FFTWF_3D(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::size_t size = static_cast<std::size_t>(n) * n * n;
  auto* data = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * size));
  // The sign of our inverse transform (fft_difference), the one the synthesis runs.
  const fftwf_plan plan = fftwf_plan_dft_3d(n, n, n, data, data, FFTW_FORWARD, FFTW_ESTIMATE);
  for (std::size_t i = 0; i < size; ++i) data[i][0] = 1.0f, data[i][1] = 0.5f;
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(data);
  }
  fftwf_destroy_plan(plan);
  fftwf_free(data);
}

}  // namespace

BENCHMARK(BM_Fourier_Synthesis)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gemmi_Transform_F_Phi_To_Map)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FFT_3D_Pow2)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FFTWF_3D)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
