// Decoding and renumbering the codewords of a maximal job: 80 patterns,
// 16 phases of 1800 slots, 830 atoms of 64 slots, numbers with holes and
// automatic codewords, Aut on. One iteration decodes every codeword, numbers
// the automatic ones, closes the gaps and builds the codewords again.
#include <benchmark/benchmark.h>

#include "refine/codes/codes.h"
#include "refine/job/job_data.h"

namespace {

namespace job = refine::job;
namespace codes = refine::codes;

constexpr int kMaxParam = 4000;

void maximal_job() {
  job::Reset_Job();
  codes::Reset_Codes();
  job::Job_Data& j = job::Job();
  j.Control.Nph = job::kMaxPhases;
  j.Sizes.NPATT = job::kMaxPatterns;
  j.Sizes.MaxPARAM = kMaxParam;
  j.Arrays.VALX.assign({kMaxParam + 1, 1, 1}, 0, 0.0f);
  int atoms_left = job::kMaxAtoms;
  for (int p = 1; p <= job::kMaxPhases; ++p) {
    const int nat = p == job::kMaxPhases ? atoms_left : job::kMaxAtoms / job::kMaxPhases;
    job::Phase(p).Nat = nat;
    atoms_left -= nat;
    for (int q = 1; q <= job::kMaxPatterns; ++q) job::Phase_Pattern(p, q).Contribution = 1;
  }
  j.Control.Aut = true;
}

// Every third number left out (holes), and automatic codewords.
void fill_codewords() {
  int n = 1;
  auto next = [&n] {
    n += (n % 3 == 0) ? 2 : 1;
    return n;
  };
  for (int a = 1; a <= job::kMaxAtoms; ++a)
    for (int s = 0; s < 3; ++s) job::Atom(a).C[static_cast<std::size_t>(s)] = a % 2 == 0 ? 1.0f : 0.0f;
  for (int p = 1; p <= job::kMaxPhases; ++p)
    for (int q = 1; q <= job::kMaxPatterns; ++q) {
      if (n < kMaxParam - 40) job::Job().Phase_Parameters.slot(p, q, 1).Code = static_cast<float>(10 * next() + 1);
      job::Job().Phase_Parameters.slot(p, q, 3).Code = q == 1 ? 1.0f : 0.0f;
    }
  for (int q = 1; q <= job::kMaxPatterns; ++q) job::Global_Slot(q, 1).Code = 1.0f;
}

void BM_DecodeAndRenumberMaximalJob(benchmark::State& state) {
  maximal_job();
  for (auto _ : state) {
    state.PauseTiming();
    fill_codewords();
    job::Job().Control.Aut = true;
    state.ResumeTiming();
    codes::Codewords_To_Parameters();
    benchmark::DoNotOptimize(job::Job().Control.Refined_Parameter_Count);
  }
}
BENCHMARK(BM_DecodeAndRenumberMaximalJob)->Unit(benchmark::kMillisecond);

}  // namespace
