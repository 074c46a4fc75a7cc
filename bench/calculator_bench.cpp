// The calculator's batch derivation of the special positions over the 230
// space groups (their standard settings by number), built once outside the
// timed loop; the derivation alone is timed, as the batch screen runs it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "spacegroups/symmetry_build.h"
#include "tools/calculator/calculator_wyckoff.h"

namespace {

const std::vector<tavelox::symmetry::SpaceGroup_Type>& all_groups() {
  static const std::vector<tavelox::symmetry::SpaceGroup_Type> groups = [] {
    std::vector<tavelox::symmetry::SpaceGroup_Type> g(230);
    for (int n = 1; n <= 230; ++n) tavelox::symmetry::Set_SpaceGroup(std::to_string(n), g[static_cast<std::size_t>(n - 1)]);
    return g;
  }();
  return groups;
}

void BM_DeriveWyckoffEveryGroup(benchmark::State& state) {
  const auto& groups = all_groups();
  std::string message;
  int orbits = 0;
  for (auto _ : state) {
    orbits = 0;
    for (const auto& spg : groups) {
      tavelox::symmetry::Wyckoff_Type derived;
      if (!tavelox::calculator::Derive_Wyckoff_Positions(spg, derived, message)) state.SkipWithError(message.c_str());
      orbits += derived.Num_Orbits;
    }
    benchmark::DoNotOptimize(orbits);
  }
  state.counters["orbits"] = orbits;
}
BENCHMARK(BM_DeriveWyckoffEveryGroup)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
