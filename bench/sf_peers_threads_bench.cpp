// The structure factors of every reflection of the two large cycle jobs
// (refine/cycle/tests/data/cycle, scripts/cycle/make_large_jobs.py: 50 atoms
// in P 1 21/c 1, neutrons; large_iso 212 parameters, isotropic; large_aniso
// 462 parameters, every beta refined) computed over the worker pool as the
// reflection stage takes them ahead (Structure_Factor_Ahead, tasks of 8
// reflections, each with its own derivative row), with the derivatives of
// every refined atom item: the general route's crystal sum and the fast
// route's, at 1, 2, 4 and 8 threads and at the machine's count (argument 0);
// and F^2 alone of large_iso on one thread.
// The job is read and one cycle run first (not timed), so that the
// reflection list and the parameter numbers are those of the refinement.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "foundations/maths_threads.h"
#include "platform/os/os_clock.h"
#include "refine/control/control_read.h"
#include "refine/cycle/cycle.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/job/job_data.h"
#include "refine/job/job_front_end.h"
#include "refine/job/job_run_files.h"
#include "refine/job/job_run_reset.h"
#include "refine/pattern/pattern_frame.h"
#include "refine/reflections/reflections.h"
#include "refine/scattering/scattering.h"
#include "refine/search/search_assembly.h"
#include "refine/setup/setup_run.h"

#include "cycle_bench_job.h"

namespace {

namespace fs = std::filesystem;
using namespace refine;

const fs::path kData = fs::path(TAVELOX_SOURCE_DIR) / "refine/cycle/tests/data/cycle";

fs::path folder_of(const std::string& code) {
  const fs::path f = fs::temp_directory_path() / ("sf_peers_threads_bench_" + std::to_string(::getpid())) / code;
  if (!fs::exists(f / (code + ".vmf"))) {
    fs::create_directories(f);
    for (const char* ext : {".vmf", ".dat"})
      fs::copy_file(kData / (code + ext), f / (code + ext), fs::copy_options::overwrite_existing);
  }
  return f;
}

struct Reflection_Row {
  int k = 0, p = 0;
  std::array<float, 3> h{};
  float s2 = 0.0f;
};

// The job read as zt2k reads it and one cycle run on one thread; the
// reflections of pattern 1 with their indices and s^2.
bool prepare(const std::string& code, std::vector<Reflection_Row>& rows, std::string& why) {
  fs::current_path(folder_of(code));
  if (!cycle_bench::Read_Job_Here(code)) {
    why = job::recording_front_end().stop_text();
    return false;
  }
  tavelox::maths::Set_Thread_Count(1);
  int abnormal = 0;
  cycle::Refinement_Cycles(abnormal, job::Job().Control.Refined_Parameter_Count);
  tavelox::maths::Set_Thread_Count(0);
  job::Job_Data& j = job::Job();
  j.Cycle.Derivative_Switch = true;
  rows.clear();
  for (int k = 1; k <= j.Sizes.MaxREFLX; ++k) {
    const std::size_t row = static_cast<std::size_t>(k - 1);
    const reflections::Decoded_Reflection code_k = reflections::Decode_Reflection_Code(j.Arrays.IREFS(row));
    if (code_k.Phase < 1 || code_k.Phase > job::Job().Control.Nph) break;
    const pattern::detail::Reflection_Metric m =
        pattern::detail::Metric_Of_Reflection(row, code_k, code_k.Phase, 1, true);
    rows.push_back({k, code_k.Phase, m.H, m.Q / 4.0f});
  }
  if (rows.empty()) why = "no reflections";
  return !rows.empty();
}

void BM_Structure_Factors_Ahead(benchmark::State& st, const std::string& code, bool fast, bool derivatives = true) {
  std::vector<Reflection_Row> rows;
  std::string why;
  if (!prepare(code, rows, why)) {
    st.SkipWithError(("the job " + code + " did not prepare: " + why).c_str());
    return;
  }
  job::Job().Cycle.Derivative_Switch = derivatives;
  const job::Phase_Control& ph = job::Phase(1);
  const scattering::Ahead_Kind kind = scattering::Structure_Factor_Ahead_Kind(1, 1, ph.Nsym, ph.Nat, 0, fast);
  if (kind == scattering::Ahead_Kind::None) {
    st.SkipWithError("the phase cannot be summed ahead");
    return;
  }
  const std::size_t deriv_size = job::Job().Arrays.DERIV.size();
  std::vector<float> f2(rows.size());
  std::vector<scattering::Crystal_Stored_Parts> parts(rows.size());
  constexpr std::size_t kPiece = 8;
  tavelox::maths::Set_Thread_Count(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    tavelox::maths::Parallel_For(tavelox::maths::Task_Count(rows.size(), kPiece), [&](int t) {
      thread_local std::vector<float> dense;
      if (dense.size() < deriv_size) dense.resize(deriv_size);
      for (std::size_t q = static_cast<std::size_t>(t) * kPiece; q < std::min(rows.size(), (t + 1) * kPiece); ++q) {
        std::fill(dense.begin(), dense.begin() + static_cast<std::ptrdiff_t>(deriv_size), 0.0f);
        const Reflection_Row& r = rows[q];
        scattering::Structure_Factor_Ahead(kind, 1, r.k, r.p, ph.Nsym, ph.Nat, 0, ph.Cen, r.h, r.s2, f2[q],
                                           std::span<float>(dense.data(), deriv_size), parts[q]);
      }
    });
    benchmark::DoNotOptimize(f2.data());
  }
  st.counters["threads"] = tavelox::maths::Thread_Count();
  st.counters["reflections"] = static_cast<double>(rows.size());
  st.counters["parameters"] = job::Job().Control.Refined_Parameter_Count;
  tavelox::maths::Set_Thread_Count(0);
  job::Reset_Run_Files();
}

void thread_counts(benchmark::internal::Benchmark* b) {
  for (int t : {1, 2, 4, 8, 0}) b->Arg(t);
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_CAPTURE(BM_Structure_Factors_Ahead, iso_212_general, std::string("large_iso"), false)->Apply(thread_counts);
BENCHMARK_CAPTURE(BM_Structure_Factors_Ahead, iso_212_fast, std::string("large_iso"), true)->Apply(thread_counts);
BENCHMARK_CAPTURE(BM_Structure_Factors_Ahead, aniso_462_general, std::string("large_aniso"), false)
    ->Apply(thread_counts);
BENCHMARK_CAPTURE(BM_Structure_Factors_Ahead, aniso_462_fast, std::string("large_aniso"), true)->Apply(thread_counts);
// F^2 alone (no derivatives) on one thread: the figure beside ObjCryst++'s
// structure factors of the same structure (bench/sf_peers_bench.cpp).
BENCHMARK_CAPTURE(BM_Structure_Factors_Ahead, iso_general_no_derivatives, std::string("large_iso"), false, false)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Structure_Factors_Ahead, iso_fast_no_derivatives, std::string("large_iso"), true, false)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
