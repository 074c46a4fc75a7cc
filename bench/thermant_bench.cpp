// Thermant: the annealer's own cost per trial with a cost that costs
// nothing (trials per second, and the heap allocations per trial counted
// by a replaced global operator new), and the whole recovery run of
// examples/thermant in-process (seconds per run).
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <ostream>
#include <span>
#include <streambuf>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "optimise/anneal/anneal.h"
#include "optimise/cost/cost.h"
#include "optimise/program/thermant.h"

namespace {
std::atomic<long long> g_allocations{0};
}  // namespace

void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
// The replaced operator new takes its memory from malloc, so free gives it back.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

using namespace tavelox;

class Null_Buffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

float trivial_cost(std::span<const float> x) { return x[0] + 0.5f * x[1]; }

// One temperature of many cycles: the console and the listing see a few
// lines only, the trials dominate. Allocations are counted between the
// start and the end of the annealing, per trial.
void BM_Thermant_Annealer_Trial(benchmark::State& state) {
  const int npar = static_cast<int>(state.range(0));
  const int cycles = 20000;
  std::vector<int> bc(static_cast<std::size_t>(npar), 1);
  std::vector<std::array<float, 3>> bounds(static_cast<std::size_t>(npar), {0.0f, 1.0f, 0.1f});
  std::vector<std::string> names(static_cast<std::size_t>(npar), "p");
  std::vector<float> values(static_cast<std::size_t>(npar), 0.5f);
  Null_Buffer nb;
  std::ostream listing(&nb);
  textio::open_unit_capture(textio::kStdOut);
  auto cost = &trivial_cost;
  long long allocations = 0;
  for (auto _ : state) {
    anneal::SimAnn_Conditions_Type c;
    c.nm_cycl = cycles;
    c.num_temps = 1;
    c.seed = 12345;
    anneal::State_Vector_Type vs;
    anneal::Set_State_Vector(npar, bc, bounds, names, values, vs);
    const long long before = g_allocations.load();
    anneal::Simanneal_Gen(cost, c, vs, listing);
    allocations += g_allocations.load() - before;
    benchmark::DoNotOptimize(vs.best_config);
  }
  textio::close_unit(textio::kStdOut);
  const double trials = static_cast<double>(state.iterations()) * cycles * npar;
  state.counters["trials"] = benchmark::Counter(trials, benchmark::Counter::kIsRate);
  state.counters["allocs_per_trial"] = static_cast<double>(allocations) / trials;
}
BENCHMARK(BM_Thermant_Annealer_Trial)->Arg(12)->Arg(60)->Unit(benchmark::kMillisecond);

// The recovery job of examples/thermant: 12 coordinates, Fobs list and
// powder profile, 40 temperatures of 80 cycles.
void BM_Thermant_Recovery_Run(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "thermant_bench_recovery";
  fs::create_directories(dir);
  for (const char* f : {"recovery.tvl", "recovery.int", "recovery.spr"})
    fs::copy_file(fs::path(THERMANT_EXAMPLES) / f, dir / f, fs::copy_options::overwrite_existing);
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  const std::vector<std::string> args = {"Thermant", "recovery"};
  int status = 0;
  long long allocations = 0, evaluations = 0;
  for (auto _ : state) {
    thermant::Reset_Thermant();
    textio::open_unit_text(textio::kStdIn, "\n");
    textio::open_unit_capture(textio::kStdOut);
    const long long before = g_allocations.load();
    status = thermant::Optimisation_Main(args);
    allocations += g_allocations.load() - before;
    evaluations += cost::Cost_Counters.Full + cost::Cost_Counters.Incremental;
    textio::close_unit(textio::kStdOut);
    textio::close_unit(textio::kStdIn);
  }
  fs::current_path(here);
  if (status != 0) state.SkipWithError("the recovery run failed");
  state.counters["evaluations"] = static_cast<double>(evaluations) / static_cast<double>(state.iterations());
  state.counters["allocs_per_evaluation"] =
      evaluations > 0 ? static_cast<double>(allocations) / static_cast<double>(evaluations) : 0.0;
}
BENCHMARK(BM_Thermant_Recovery_Run)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace
