// The module's own state: per pattern the agreement figures of the last
// cycle and the analysis items the job areas do not hold; one reset. The
// run's seed of the simulations is the job's Seed_Random.
#include <array>
#include <cstddef>

#include "refine/analysis/analysis.h"
#include "refine/job/job_data.h"

namespace refine::analysis {
namespace {

struct Analysis_State {
  std::array<Pattern_Statistics_Type, job::kMaxPatterns> statistics{};
  std::array<Analysis_Pattern_Items, job::kMaxPatterns> items{};
};

Analysis_State& state() noexcept {
  static Analysis_State s;
  return s;
}

std::size_t slot(int n) noexcept {
  // Out-of-range numbers share the last slot rather than write past the table.
  return n >= 1 && n <= job::kMaxPatterns ? static_cast<std::size_t>(n - 1) : job::kMaxPatterns - 1;
}

}  // namespace

Pattern_Statistics_Type& Pattern_Statistics(int n) noexcept { return state().statistics[slot(n)]; }
Analysis_Pattern_Items& Analysis_Items(int n) noexcept { return state().items[slot(n)]; }
int& Seed_Random() noexcept { return job::Job().Control.Seed_Random; }

void Reset_Analysis() noexcept { state() = Analysis_State{}; }
[[maybe_unused]] const bool kRunResetAnalysis = job::Register_Run_Reset("analysis.state", &Reset_Analysis);

}  // namespace refine::analysis
