// The 2-D graph on every zoom, drag and slider move: 200 profiles of 10^4
// points each, and one refinement profile of 10^6 points with observed,
// calculated and difference curves and 2 x 10^4 Bragg ticks in 3 phases.
#include <cmath>

#include <benchmark/benchmark.h>

#include "platform/gfx/gfx_kit.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/views/views_state.h"

namespace {

namespace pt = plot::profile_tools;
namespace pv = plot::views;

// Gives a slot a synthetic pattern of n points and, if prf is set, a calculated curve too. n must
// be at least 1, since front() and back() are read at the end.
void fill(int slot, int n, float shift, bool prf) {
  auto& m = pt::Profile_Table().Mono(slot);
  m.Npts = n;
  m.X.resize(static_cast<std::size_t>(n));
  m.Y.resize(static_cast<std::size_t>(n));
  if (prf) m.Ycalc.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    // Runs from 5 to just under 120; with n = 10000 the last point is at 119.9885.
    const float x = 5.0f + 115.0f * static_cast<float>(i) / static_cast<float>(n);
    // fmod repeats the Gaussian every 7.3 units, with a top wherever the remainder is 3: 10.3,
    // 17.6 and so on.
    const float peak = 1000.0f * std::exp(-std::pow(std::fmod(x, 7.3f) - 3.0f, 2.0f) / 0.02f);
    m.X[static_cast<std::size_t>(i)] = x;
    // The last term is a repeatable ripple of 0 to 16 in place of noise. The calculated curve
    // leaves it out, so the difference curve is not flat.
    m.Y[static_cast<std::size_t>(i)] = 100.0f + shift + peak + static_cast<float>((i % 97) % 17);
    if (prf) m.Ycalc[static_cast<std::size_t>(i)] = 100.0f + shift + peak;
  }
  m.X_Min = m.X.front();
  m.X_Max = m.X.back();
  m.Y_Min = 100.0f + shift;
  // Worked out, not scanned: 100 + 1000 + 16 is the highest value possible, and 1117 lies just
  // above it.
  m.Y_Max = 1117.0f + shift;
  m.Scattering_Variable = "2theta";
}

void BM_Graph2D_ManyProfiles(benchmark::State& state) {
  pt::Reset_Profile_Table();
  pv::Reset_Plot_State();
  for (int k = 0; k < 200; ++k) fill(pt::Append_Profile_Slot(), 10000, static_cast<float>(k) * 5.0f, false);
  // Called after the table is filled and before the window limits are read from the plot state.
  pv::Plot_ReMake();
  const pv::Plot_State& ps = pv::Plot();
  for (auto _ : state) {
    pv::plot_graph2d(200, ps.Win_Xmin, ps.Win_Xmax, ps.Win_Ymin, ps.Win_Ymax);
    // Makes the compiler treat memory as read and written, since the call returns nothing that
    // could be kept alive.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 200 * 10000);
}
BENCHMARK(BM_Graph2D_ManyProfiles)->Unit(benchmark::kMillisecond);

void BM_Graph2D_LargePrf(benchmark::State& state) {
  pt::Reset_Profile_Table();
  pv::Reset_Plot_State();
  const int s = pt::Append_Profile_Slot();
  fill(s, 1000000, 0.0f, true);
  auto& prf = pt::Profile_Table().Prf(s);
  prf.Kind = "PRF";
  prf.Nphases = 3;
  prf.Nref = 20000;
  for (int j = 0; j < prf.Nref; ++j) {
    prf.Refl_Pos.push_back(5.0f + 115.0f * static_cast<float>(j) / 20000.0f);
    // Phases cycle 1, 2, 3, so neighbouring ticks belong to different phases.
    prf.Refl_Phase.push_back(1 + j % 3);
    prf.Refl_Code.push_back(1);
  }
  pv::Plot().Show_Calc = pv::Plot().Show_Diff = pv::Plot().Show_Ticks = true;
  pv::Plot_ReMake();
  const pv::Plot_State& ps = pv::Plot();
  for (auto _ : state) {
    pv::plot_graph2d(1, ps.Win_Xmin, ps.Win_Xmax, ps.Win_Ymin, ps.Win_Ymax);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_Graph2D_LargePrf)->Unit(benchmark::kMillisecond);

}  // namespace
