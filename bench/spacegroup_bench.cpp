// Benchmarks of Set_SpaceGroup: all 612 settings of the information table by
// Hermann-Mauguin symbol, by Hall symbol and from their full operator lists
// (GEN, with identification), the 230 types by number and by the tabulated
// generators. Each iteration builds every group of its path once; the
// counter "per_group" is the mean time of one build.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "spacegroups/spgtables.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_build_detail.h"

namespace ts = tavelox::symmetry;
namespace tg = tavelox::spgtables;

namespace {

const std::vector<tg::SpaceGroup_Info_Entry_Type>& table() {
  tg::Set_SpaceGroup_Table();
  return tg::SpaceGroup_Info_Table;
}

void report(benchmark::State& state, std::size_t groups) {
  state.counters["per_group"] = benchmark::Counter(static_cast<double>(groups),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

void BM_ByHermannMauguin(benchmark::State& state) {
  ts::SpaceGroup_Type spg;
  for (auto _ : state)
    for (const auto& e : table()) {
      ts::Set_SpaceGroup(e.HM.trimmed(), spg);
      benchmark::DoNotOptimize(spg.Multiplicity);
    }
  report(state, table().size());
}
BENCHMARK(BM_ByHermannMauguin)->Unit(benchmark::kMillisecond);

void BM_ByHall(benchmark::State& state) {
  ts::SpaceGroup_Type spg;
  for (auto _ : state)
    for (const auto& e : table()) {
      ts::Set_SpaceGroup(e.Hall.trimmed(), spg, "HAL");
      benchmark::DoNotOptimize(spg.Multiplicity);
    }
  report(state, table().size());
}
BENCHMARK(BM_ByHall)->Unit(benchmark::kMillisecond);

// The same builds in full, as the first build of each entry runs (the kept
// records are bypassed on this thread).
void BM_ByHallEveryBuildInFull(benchmark::State& state) {
  ts::SpaceGroup_Type spg;
  ts::detail::Bypass_Built_Records = true;
  for (auto _ : state)
    for (const auto& e : table()) {
      ts::Set_SpaceGroup(e.Hall.trimmed(), spg, "HAL");
      benchmark::DoNotOptimize(spg.Multiplicity);
    }
  ts::detail::Bypass_Built_Records = false;
  report(state, table().size());
}
BENCHMARK(BM_ByHallEveryBuildInFull)->Unit(benchmark::kMillisecond);

void BM_ByNumberAndTabulatedGenerators(benchmark::State& state) {
  ts::SpaceGroup_Type spg;
  for (auto _ : state)
    for (int n = 1; n <= 230; ++n) {
      const std::string s = std::to_string(n);
      ts::Set_SpaceGroup(s, spg);
      ts::Set_SpaceGroup(s, spg, "ITC");
      benchmark::DoNotOptimize(spg.Multiplicity);
    }
  report(state, 460);
}
BENCHMARK(BM_ByNumberAndTabulatedGenerators)->Unit(benchmark::kMillisecond);

void BM_FromFullOperatorLists(benchmark::State& state) {
  std::vector<std::vector<std::string>> lists;
  ts::SpaceGroup_Type spg;
  for (const auto& e : table()) {
    ts::Set_SpaceGroup(e.Hall.trimmed(), spg, "HAL");
    std::vector<std::string> ops;
    for (int i = 0; i < spg.Multiplicity; ++i) ops.emplace_back(spg.Op_Symbols[static_cast<std::size_t>(i)].trimmed());
    lists.push_back(std::move(ops));
  }
  for (auto _ : state)
    for (const auto& ops : lists) {
      ts::Set_SpaceGroup("", spg, ops, static_cast<int>(ops.size()), "GEN");
      benchmark::DoNotOptimize(spg.Group_Number);
    }
  report(state, lists.size());
}
BENCHMARK(BM_FromFullOperatorLists)->Unit(benchmark::kMillisecond);

}  // namespace
