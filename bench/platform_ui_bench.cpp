// The largest fills the windowed programs make, on the headless backend:
// a grid of 830 rows x 28 columns filled cell by cell (value and box
// columns, as a parameter grid is), and a 65,500-character text field
// appended line by line (CR LF line ends). Each iteration starts from an
// empty backend and widget table, so the transcript does not grow across
// iterations. Aim: under 50 ms each.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_widgets.h"

namespace {

using namespace platform::ui;

std::vector<GridColumn> parameter_columns() {
  std::vector<GridColumn> cols(28);
  for (std::size_t i = 0; i < cols.size(); ++i) {
    cols[i].kind = i % 2 == 0 ? CellKind::Real : CellKind::CheckBox;
    cols[i].caption = "P" + std::to_string(i / 2 + 1);
    cols[i].format = "(f10.5)";
  }
  return cols;
}

void BM_HeadlessGrid830x28CellByCell(benchmark::State& state) {
  const std::vector<GridColumn> cols = parameter_columns();
  HeadlessBackend h;
  ScopedBackend use(h);
  for (auto _ : state) {
    state.PauseTiming();
    h.reset();
    Reset_Widgets();
    WGridCreate(141, 1411, cols, 0, 830);
    state.ResumeTiming();
    WGridRows(1411, 830);
    for (int r = 1; r <= 830; ++r) {
      for (int c = 1; c <= 28; c += 2) {
        WGridPutCellReal(1411, c, r, 0.001 * r + c);
        WGridPutCellCheckBox(1411, c + 1, r, (r + c) % 3 == 0);
      }
    }
    benchmark::DoNotOptimize(h.transcript().size());
  }
  state.SetItemsProcessed(state.iterations() * 830 * 28);
}
BENCHMARK(BM_HeadlessGrid830x28CellByCell)->Unit(benchmark::kMillisecond);

void BM_HeadlessText65500LineByLine(benchmark::State& state) {
  HeadlessBackend h;
  ScopedBackend use(h);
  const std::string line = std::string(48, 'x') + "\r\n";
  for (auto _ : state) {
    state.PauseTiming();
    h.reset();
    Reset_Widgets();
    WTextCreate(0, 5000);
    state.ResumeTiming();
    for (int i = 0; i < 1310; ++i) WTextAppend(5000, line);
    benchmark::DoNotOptimize(WTextGet(5000)->size());
  }
  state.SetBytesProcessed(state.iterations() * 65500);
}
BENCHMARK(BM_HeadlessText65500LineByLine)->Unit(benchmark::kMillisecond);

}  // namespace
