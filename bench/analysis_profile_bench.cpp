// Benchmarks of the profile files of a finished pattern: the Prf = -3 column
// layout and the Grace project of 10^5 points and 2*10^4 reflections, written
// to files in the temporary directory (items = lines written, so the rate is
// lines per second). Run by hand from a Release build.
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "foundations/textio_units.h"
#include "refine/analysis/analysis.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/job_run_files.h"

namespace {

namespace job = refine::job;
namespace tx = tavelox::textio;

constexpr int kPoints = 100000;
constexpr int kReflections = 20000;

// One 2theta pattern of kPoints points and two phases sharing kReflections reflections.
void prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  auto& j = job::Job();
  j.Sizes.NPATT = 1;
  j.Sizes.MaxPOINT = kPoints;
  j.Sizes.MaxREFLX = kReflections;
  j.Sizes.NPTS[0] = kPoints;
  j.Control.Nph = 2;
  j.Files.Control_Code = (std::filesystem::temp_directory_path() / "analysis_profile_bench").string();
  j.Files.Title = "Benchmark pattern";
  auto& a = j.Arrays;
  const auto p = static_cast<std::size_t>(kPoints), r = static_cast<std::size_t>(kReflections);
  for (auto* arr : {&a.TXV, &a.Y, &a.YC, &a.BK, &a.VAR}) arr->assign({p, 1, 1}, 0, 0.0f);
  a.IREFS.assign({r, 1, 1}, 0, 0);
  a.IHKL.assign({r, 1, 1}, 0, 0);
  a.REFS.assign({r, 6, 1}, 0, 0.0f);
  for (std::size_t i = 0; i < p; ++i) {
    const float x = 5.0f + 0.0015f * static_cast<float>(i);
    a.TXV(i, 0) = x;
    a.BK(i, 0) = 200.0f + 0.5f * x;
    a.Y(i, 0) = a.BK(i, 0) + 5000.0f * std::exp(-std::pow(std::fmod(x, 1.7f) - 0.8f, 2.0f) * 200.0f);
    a.YC(i, 0) = a.Y(i, 0) * 0.98f + 3.0f;
  }
  for (std::size_t k = 0; k < r; ++k) {
    const int phase = k % 3 == 0 ? 2 : 1;
    const int h = static_cast<int>(k % 20), kk = static_cast<int>((k / 20) % 20), l = static_cast<int>(k / 400) % 40;
    a.IREFS(k, 0) = (l + 128) + 256 * (kk + 128) + 65536 * (h + 128) + (1 << 24) + (1 << 27) * phase;
    a.REFS(k, 1, 0) = 5.0f + 150.0f * static_cast<float>(k) / static_cast<float>(r);
    a.REFS(k, 3, 0) = 1.0f;
    ++job::Phase_Pattern(phase, 1).Nrefl;
  }
  job::Pattern(1).Nex = 1;
  job::Pattern(1).Excl_Low[0] = 0.0f;
  job::Pattern(1).Excl_High[0] = 5.5f;
}

float ymax() {
  float m = 0.0f;
  const auto& a = job::Job().Arrays;
  for (int i = 0; i < kPoints; ++i) m = std::max({m, a.Y(static_cast<std::size_t>(i), 0), a.YC(static_cast<std::size_t>(i), 0)});
  return m;
}

void BM_Profile_Columns_Beside(benchmark::State& state) {
  prepare();
  const float top = ymax();
  const std::string name = std::string(job::Job().Files.Control_Code.trimmed()) + ".prf";
  for (auto _ : state) {
    job::Pattern(1).Prf = -3;
    tx::open_unit(job::kProfileUnit, name, tx::OpenMode::Write);
    refine::analysis::Write_Profile_Columns(1, kReflections, 0, 200.0f, top);
    tx::close_unit(job::kProfileUnit);
  }
  state.SetItemsProcessed(state.iterations() * (kPoints + 5));
  std::filesystem::remove(name);
}
BENCHMARK(BM_Profile_Columns_Beside)->Unit(benchmark::kMillisecond);

void BM_Grace_Project(benchmark::State& state) {
  prepare();
  const float top = ymax();
  for (auto _ : state) refine::analysis::Write_Grace_Project(1, kReflections, top, kPoints);
  // 448 settings lines, 8 set heads, three curves of the points and the ticks.
  state.SetItemsProcessed(state.iterations() * (448 + 8 + 3LL * kPoints + kReflections));
  std::filesystem::remove(std::string(job::Job().Files.Control_Code.trimmed()) + ".agr");
}
BENCHMARK(BM_Grace_Project)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
