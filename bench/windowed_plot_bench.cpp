// The on-line plot's redraw after a cycle: a 10^5-point powder pattern with
// 10^4 reflections of two phases and two excluded regions, drawn into an
// 800 x 600 picture and put into the plot window of the headless backend.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>

#include "platform/ui/ui_backend.h"
#include "refine/job/job_data.h"
#include "refine/windowed/windowed.h"

namespace {

namespace ui = platform::ui;

// Fills the shared refinement job with a synthetic pattern, opens a split window on the
// user-interface backend and times Update_Online_Plot alone. The job data, the window handles and
// the plot limits are all set before the loop, because the redraw is handed only a number and
// finds the rest in shared state. At least two points and two reflections are needed, as the code
// divides by n - 1 and takes a remainder by nr / 2.
void set_up(int points, int reflections) {
  auto& j = refine::job::Job();
  auto& a = j.Arrays;
  const auto n = static_cast<std::size_t>(points);
  const auto nr = static_cast<std::size_t>(reflections);
  a.TXV.assign({n, 1, 1}, 0, 0.0f);
  a.Y.assign({n, 1, 1}, 0, 0.0f);
  a.YC.assign({n, 1, 1}, 0, 0.0f);
  a.BK.assign({n, 1, 1}, 0, 0.0f);
  for (std::size_t i = 0; i < n; ++i) {
    const float x = 5.0f + 145.0f * static_cast<float>(i) / static_cast<float>(n - 1);
    // Peaks of height 1000 stand 7 apart, at 10.5, 17.5 and so on; half a unit from the centre the
    // exponent is -5, which leaves about 7.
    const float peak = 1000.0f * std::exp(-std::pow(std::fmod(x, 7.0f) - 3.5f, 2.0f) * 20.0f);
    a.TXV(i, 0) = x;
    a.BK(i, 0) = 200.0f;
    a.YC(i, 0) = peak;
    a.Y(i, 0) = 200.0f + peak + 10.0f * std::sin(static_cast<float>(i));
  }
  a.IREFS.assign({nr, 1, 1}, 0, 0);
  a.REFS.assign({nr, 4, 1}, 0, 0.0f);
  for (std::size_t r = 0; r < nr; ++r) {
    const int phase = r < nr / 2 ? 1 : 2;
    // The phase sits above bit 27 and the index below it: r = 5000 of 10000 is in phase 2 and
    // gives 268435456 + 5000 = 268440456.
    a.IREFS(r, 0) = phase * (1 << 27) + static_cast<int>(r);
    // The remainder restarts each phase at 5, so both phases spread their reflections over the
    // whole range.
    a.REFS(r, 1, 0) = 5.0f + 145.0f * static_cast<float>(r % (nr / 2)) / static_cast<float>(nr / 2);
    a.REFS(r, 3, 0) = 1.0f;
  }
  j.Sizes.NPATT = 1;
  j.Sizes.NPTS[0] = points;
  j.Control.Nph = 2;
  j.Control.Plot_Pattern = 1;
  refine::job::Phase_Pattern(1, 1).Nrefl = reflections / 2;
  // The second phase takes the odd reflection, matching the r < nr / 2 split above.
  refine::job::Phase_Pattern(2, 1).Nrefl = reflections - reflections / 2;
  auto& pc = refine::job::Pattern(1);
  pc.Plot_Xmin = 5.0f;
  pc.Plot_Xmax = 150.0f;
  pc.Nex = 2;
  pc.Excl_Low[0] = 0.0f;
  pc.Excl_High[0] = 8.0f;
  pc.Excl_Low[1] = 120.0f;
  pc.Excl_High[1] = 125.0f;
}

void BM_Redraw(benchmark::State& state) {
  set_up(100000, 10000);
  ui::set_resources(refine::windowed::Windowed_Resources());
  ui::WindowOpen({"Zenthrop Program", 1333, 600, refine::windowed::kMainMenu, 7});
  const ui::SplitWindows split = ui::WindowSplit({ui::SplitOrientation::SideBySide, 0.4f});
  auto& s = refine::windowed::Windowed_State();
  s.Text_Pane = split.pane;
  s.Plot_Window = split.child;
  refine::windowed::Set_Plot_Limits();
  refine::windowed::Set_Plot_Area();
  s.Plot_Started = true;
  for (auto _ : state) {
    refine::windowed::Update_Online_Plot(3);
    benchmark::DoNotOptimize(s.Plot_Bitmap);
  }
  state.counters["points"] = 100000;
  state.counters["reflections"] = 10000;
}
BENCHMARK(BM_Redraw)->Unit(benchmark::kMillisecond);

}  // namespace
