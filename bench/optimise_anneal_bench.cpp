// Overhead of the annealing loops per trial with a cost that costs nothing:
// one temperature of many Monte Carlo cycles (few console lines), single and
// multi-configuration forms; the counter "trials" is per second.
#include <benchmark/benchmark.h>

#include <ostream>
#include <span>
#include <streambuf>
#include <string>
#include <vector>

#include "optimise/anneal/anneal.h"

namespace {

using namespace tavelox::anneal;

// Discards what is written to it. No put area is set, so single characters go to overflow and
// blocks to xsputn; returning c and n reports success, so the stream over it sets no error bit.
class Null_Buffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

float trivial_cost(std::span<const float> x) { return x[0] + 0.5f * x[1]; }

// assign replaces old contents, so the four vectors end with npar entries each; the start value
// 0.5 lies midway between 0 and 1.
void set_vectors(int npar, std::vector<int>& bc, std::vector<std::array<float, 3>>& bounds,
                 std::vector<std::string>& names, std::vector<float>& values) {
  bc.assign(static_cast<std::size_t>(npar), 0);
  bounds.assign(static_cast<std::size_t>(npar), {0.0f, 1.0f, 0.1f});
  names.assign(static_cast<std::size_t>(npar), "p");
  values.assign(static_cast<std::size_t>(npar), 0.5f);
}

void BM_Anneal_Single_Trial(benchmark::State& state) {
  const int npar = static_cast<int>(state.range(0));
  const int cycles = 20000;
  std::vector<int> bc;
  std::vector<std::array<float, 3>> bounds;
  std::vector<std::string> names;
  std::vector<float> values;
  set_vectors(npar, bc, bounds, names, values);
  Null_Buffer nb;
  std::ostream listing(&nb);
  auto cost = &trivial_cost;
  for (auto _ : state) {
    // Conditions and state vector are rebuilt with the same seed in each iteration, so a run does
    // not start where the last one ended; this setup is timed too.
    SimAnn_Conditions_Type c;
    c.nm_cycl = cycles;
    c.num_temps = 1;
    c.seed = 12345;
    State_Vector_Type vs;
    Set_State_Vector(npar, bc, bounds, names, values, vs);
    Simanneal_Gen(cost, c, vs, listing);
    benchmark::DoNotOptimize(vs.best_config);
  }
  // Computed, not measured: one iteration counts 20000 x 4 = 80,000 trials for 4 parameters.
  state.counters["trials"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * cycles * npar, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Anneal_Single_Trial)->Arg(4)->Arg(24)->Unit(benchmark::kMillisecond);

void BM_Anneal_Multi_Trial(benchmark::State& state) {
  const int npar = 12, nconf = static_cast<int>(state.range(0));
  const int cycles = 4000;
  std::vector<int> bc;
  std::vector<std::array<float, 3>> bounds;
  std::vector<std::string> names;
  std::vector<float> values;
  set_vectors(npar, bc, bounds, names, values);
  Null_Buffer nb;
  std::ostream listing(&nb);
  auto cost = &trivial_cost;
  for (auto _ : state) {
    SimAnn_Conditions_Type c;
    c.nm_cycl = cycles;
    c.num_temps = 1;
    // The same nconf must go to Set_MultiState_Vector below.
    c.num_conf = nconf;
    c.seed = 12345;
    MultiState_Vector_Type vs;
    Set_MultiState_Vector(npar, nconf, bc, bounds, names, values, vs);
    SimAnneal_MultiConf(cost, c, vs, listing);
    benchmark::DoNotOptimize(vs.best_config);
  }
  // With 4 configurations an iteration counts 4000 x 12 x 4 = 192,000 trials.
  state.counters["trials"] = benchmark::Counter(static_cast<double>(state.iterations()) * cycles * npar * nconf,
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Anneal_Multi_Trial)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
