// Symvaro: the group F m -3 m (192 operators) built from its symbol and
// displayed, then its four group reports (operator symbols, Wyckoff
// positions, extinctions, the orbit of a point) written into the text field,
// headless, as each button press does.
#include <benchmark/benchmark.h>

#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/ui_widgets.h"
#include "tools/space_group_explorer/symvaro.h"

namespace {

void BM_Fm3m_Group_And_Reports(benchmark::State& state) {
  symvaro::Reset_Symvaro();
  symvaro::Open_Symvaro_Window();
  platform::ui::modeless_dialog(symvaro::kDialog)->put_string(symvaro::kSymbolField, "F m -3 m");
  platform::ui::modeless_dialog(symvaro::kDialog)->put_string(symvaro::kCoordinatesField, "0.1 0.2 0.3");
  for (auto _ : state) {
    symvaro::Group_From_Symbol();
    std::size_t n = 0;
    n += symvaro::Join_Report(symvaro::Operator_Symbols_Report()).size();
    n += symvaro::Join_Report(symvaro::Wyckoff_Report()).size();
    n += symvaro::Join_Report(symvaro::Extinctions_Report()).size();
    std::vector<std::string> orbit;
    symvaro::Orbit_Report(orbit);
    n += symvaro::Join_Report(orbit).size();
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_Fm3m_Group_And_Reports)->Unit(benchmark::kMillisecond);

}  // namespace
