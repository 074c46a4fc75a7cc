// Timing of the stacking calculation: one GOSPEC (spectrum and pseudo-Voigt
// broadening) for (a) two layer types in an infinitely thick crystal, (b) six
// layer types in a crystal of 200 layers, (c) an explicit sequence of 2000
// layers; and the broadening alone at 4k, 20k and 100k points. The counter
// "intens" is the number of INTENS / INTEN2 evaluations of one GOSPEC.
// bench/laminex_stacking_peer.py times the numpy recursion on case (a).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundations/random_continuous.h"
#include "laminex/stacking/laminex_stacking.h"

namespace {

using laminex::Laminex_State;
using laminex::Stacking_Data;
using laminex::Stacking_State;

std::vector<std::string> console_sink;

// Si, O and C (it1992 coefficients).
const double kSi[9] = {6.2915, 2.4386, 3.0353, 32.3337, 1.9891, 0.6785, 1.541, 81.6937, 1.1407};
const double kO[9] = {3.0485, 13.2771, 2.2868, 5.7011, 1.5463, 0.3239, 0.867, 32.9089, 0.2508};
const double kC[9] = {2.31, 20.8439, 1.02, 10.2075, 1.5886, 0.5687, 0.865, 51.6512, 0.2156};

void add_atom(Stacking_Data& d, int u, int t, double x, double y, double z, double b) {
  const int a = ++d.layer_atom_count[static_cast<std::size_t>(u - 1)];
  const std::size_t q = Stacking_Data::at(u, a);
  d.atom_type_index[q] = t;
  d.atom_pos[q] = {x, y, z};
  d.atom_biso[q] = b;
  d.atom_occ[q] = 1.0;
}

// The two-layer model of the numpy reference (case a), with n layer types
// cycling over its two unique layers.
void build_model(int n_types, bool infinite, float l_cnt, bool explicit_sequence) {
  laminex::Reset_Laminex();
  laminex::Reset_Stacking();
  laminex::Set_Console_Capture(&console_sink);
  Stacking_Data& d = Laminex_State().data;
  d.radiation_kind = 0;
  d.lambda = 1.5406;
  d.cell_a = d.cell_b = 2.5;
  d.cell_c = 2.06;
  d.cell_gamma = 120.0 * d.to_rad;
  d.n_atom_types = 3;
  for (int c = 0; c < 9; ++c) {
    d.xray_coef[0][static_cast<std::size_t>(c)] = kSi[c];
    d.xray_coef[1][static_cast<std::size_t>(c)] = kO[c];
    d.xray_coef[2][static_cast<std::size_t>(c)] = kC[c];
  }
  d.unique_layer_count = 2;
  add_atom(d, 1, 1, 0, 0, 0, 0.5);
  add_atom(d, 1, 2, 1.0 / 3, 2.0 / 3, 0.3, 1.0);
  add_atom(d, 2, 3, 0, 0, 0, 0.3);
  d.layer_type_count = n_types;
  for (int i = 1; i <= n_types; ++i) d.unique_layer_of[static_cast<std::size_t>(i - 1)] = 1 + (i - 1) % 2;
  if (n_types == 2) {
    const double a[2][2] = {{0.7, 0.3}, {0.6, 0.4}};
    const double v[2][2][3] = {{{1.0 / 3, 2.0 / 3, 1.0}, {2.0 / 3, 1.0 / 3, 1.1}}, {{0, 0, 0.9}, {1.0 / 3, 2.0 / 3, 1.0}}};
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) {
        d.Transition_Probability[Stacking_Data::pair(i + 1, j + 1)] = a[i][j];
        d.Stacking_Vector[Stacking_Data::pair(i + 1, j + 1)] = {v[i][j][0], v[i][j][1], v[i][j][2]};
      }
    d.Uncertainty_Factors[Stacking_Data::pair(1, 2)] = {0.02, 0.02, 0.01, 0.01, 0, 0};
  } else {
    for (int i = 1; i <= n_types; ++i) {
      double sum = 0;
      for (int j = 1; j <= n_types; ++j) sum += 1.0 + ((i * 7 + j * 3) % 5);
      for (int j = 1; j <= n_types; ++j) {
        d.Transition_Probability[Stacking_Data::pair(i, j)] = (1.0 + ((i * 7 + j * 3) % 5)) / sum;
        d.Stacking_Vector[Stacking_Data::pair(i, j)] = {((i + 2 * j) % 3) / 3.0, ((2 * i + j) % 3) / 3.0,
                                                        1.0 + 0.02 * ((i + j) % 3)};
      }
    }
  }
  d.recursive = !explicit_sequence;
  d.explicit_ = explicit_sequence;
  d.infinite_thickness = infinite;
  d.l_cnt = l_cnt;
  d.Point_Group_Code = 1;
  d.Point_Group_Symbol = "-1          ";
  d.Symmetry_Tolerance = 0.01;
  d.peak_shape_kind = 3;
  d.peak_u = 0.01;
  d.peak_v = -0.005;
  d.peak_w = 0.005;
  d.peak_dg = 3000.0f;
  d.peak_dl = 3000.0f;
  auto& c = Laminex_State().calc;
  c.th2_min = 10.0 * d.to_rad;
  c.th2_max = 80.0 * d.to_rad;
  c.d_theta = 0.01 * d.to_rad;
  c.n_points = 3501;
  laminex::GET_G();
  if (explicit_sequence) {
    tavelox::random::put_random_seed({2026, 134});
    laminex::Draw_Layer_Sequence();
  }
  laminex::Reciprocal_Metric();
  laminex::Set_Transition_Scale();
  laminex::Scale_Atom_Positions();
  bool ok = true;
  laminex::OPTIMZ(ok);
}

void run_gospec(benchmark::State& state) {
  long long calls = 0;
  for (auto _ : state) {
    Stacking_State().Row.intens_calls = 0;
    Stacking_State().evaluation_count = 0;
    bool ok = true;
    laminex::GOSPEC(ok);
    if (!ok) state.SkipWithError("GOSPEC failed");
    calls = Stacking_State().Row.intens_calls;
    benchmark::DoNotOptimize(Stacking_State().Broadened_Spectrum.data());
  }
  state.counters["intens"] = static_cast<double>(calls);
  state.counters["ns_per_intens"] =
      benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Gospec_TwoTypesInfinite(benchmark::State& state) {
  build_model(2, true, 0.0f, false);
  run_gospec(state);
}
BENCHMARK(BM_Gospec_TwoTypesInfinite)->Unit(benchmark::kMillisecond);

void BM_Gospec_SixTypes200Layers(benchmark::State& state) {
  build_model(6, false, 200.0f, false);
  run_gospec(state);
}
BENCHMARK(BM_Gospec_SixTypes200Layers)->Unit(benchmark::kMillisecond);

void BM_Gospec_Explicit2000(benchmark::State& state) {
  build_model(2, false, 2000.0f, true);
  run_gospec(state);
}
BENCHMARK(BM_Gospec_Explicit2000)->Unit(benchmark::kMillisecond);

// The broadening alone on a dense spectrum of n points (every point non-zero:
// a background and a peak every 200 points).
void BM_Broadening(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  build_model(2, true, 0.0f, false);
  Stacking_Data& d = Laminex_State().data;
  auto& c = Laminex_State().calc;
  c.th2_min = 10.0 * d.to_rad;
  c.th2_max = 110.0 * d.to_rad;
  c.d_theta = 0.5 * (100.0 / (n - 1)) * d.to_rad;
  c.n_points = n;
  auto& P = Stacking_State().Powder_Spectrum;
  for (int i = 0; i < n; ++i) P[static_cast<std::size_t>(i)] = 1.0 + (i % 200 == 100 ? 1000.0 : 0.0);
  for (auto _ : state) {
    double cut = 0.0;
    d.peak_shape_kind = 3;
    laminex::PV(cut);
    benchmark::DoNotOptimize(Stacking_State().Broadened_Spectrum.data());
  }
  state.counters["points"] = n;
}
BENCHMARK(BM_Broadening)->Arg(4000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
