// tesmo's refinement dialogs: a 500-atom grid filled on a maximal job (7
// patterns, 16 phases, 830 atoms, every code refined), the states counted
// through the fill's histogram and, for comparison, by the plain scan.
#include <benchmark/benchmark.h>

#include <random>

#include "editor/dialogs/dialogs.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_widgets.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"

namespace {

namespace job = refine::job;
namespace ui = platform::ui;
namespace dlg = editor::dialogs;

constexpr int kAtoms = 500;
constexpr int kGrid = 1353;

void make_maximal_job() {
  static bool made = false;
  if (made) return;
  made = true;
  job::Job_Data& j = job::Job();
  j.Sizes.NPATT = 7;
  j.Control.Nph = 16;
  std::mt19937 rng(83);
  std::uniform_int_distribution<int> number(1, 5000);
  auto code = [&] { return dlg::Compose_Refinement_Code(number(rng), 1.0f); };
  for (int k = 1; k <= 16; ++k) job::Phase(k).Nat = k <= 14 ? 52 : 51;  // 830 atoms
  for (int a = 1; a <= job::kMaxAtoms; ++a)
    for (float& c : job::Atom(a).C) c = code();
  for (int p = 1; p <= 7; ++p) {
    for (int k = 1; k <= 16; ++k)
      for (int s = 1; s <= job::kPhaseSlots; ++s) job::Phase_Slot(k, p, s).Code = code();
    for (int s = 1; s <= job::kGlobalPatternSlots; ++s) job::Global_Slot(p, s).Code = code();
  }
}

void make_grid() {
  ui::remove_widget(kGrid);
  std::vector<ui::GridColumn> c;
  for (int i = 0; i < 5; ++i) {
    c.push_back(dlg::Grid_Column(ui::CellKind::Real, "v", "(f10.5)"));
    c.push_back(dlg::Grid_Column(ui::CellKind::CheckBox));
  }
  ui::WGridCreate(174, kGrid, c, kAtoms, kAtoms);
}

// Every value of the grid painted by its code's state: 2500 cells, and the
// ten-thousand-odd state calls of a whole atoms dialog's fill counted in
// the items processed.
void fill(bool histogram) {
  std::optional<dlg::Code_Use_Histogram> h;
  if (histogram) h.emplace();
  for (int r = 1; r <= kAtoms; ++r) {
    const job::Atom_Record& a = job::Atom(r);
    for (int s = 0; s < 5; ++s)
      dlg::Put_Code_Cell(kGrid, 1 + 2 * s, r, a.P[static_cast<std::size_t>(s)],
                         dlg::Refinement_Code_State(a.C[static_cast<std::size_t>(s)]), "(f10.5)");
  }
}

void BM_FillAtomGridWithHistogram(benchmark::State& state) {
  make_maximal_job();
  auto& headless = dynamic_cast<ui::HeadlessBackend&>(ui::backend());
  for (auto _ : state) {
    state.PauseTiming();
    headless.clear_transcript();
    make_grid();
    state.ResumeTiming();
    fill(true);
  }
  state.SetItemsProcessed(state.iterations() * kAtoms * 5);
}
BENCHMARK(BM_FillAtomGridWithHistogram)->Unit(benchmark::kMillisecond);

void BM_FillAtomGridPlainScan(benchmark::State& state) {
  make_maximal_job();
  auto& headless = dynamic_cast<ui::HeadlessBackend&>(ui::backend());
  for (auto _ : state) {
    state.PauseTiming();
    headless.clear_transcript();
    make_grid();
    state.ResumeTiming();
    fill(false);
  }
  state.SetItemsProcessed(state.iterations() * kAtoms * 5);
}
BENCHMARK(BM_FillAtomGridPlainScan)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_HistogramBuild(benchmark::State& state) {
  make_maximal_job();
  for (auto _ : state) {
    dlg::Code_Use_Histogram h;
    benchmark::DoNotOptimize(h.uses(7));
  }
}
BENCHMARK(BM_HistogramBuild)->Unit(benchmark::kMillisecond);

}  // namespace
