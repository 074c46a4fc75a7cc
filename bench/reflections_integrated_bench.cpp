// Benchmarks of the integrated-intensity routines: the single-crystal list of
// a magnetic phase in P 1 21/c 1 with two propagation vectors generated to
// 2 10^4 rows (the duplicate test of each candidate against the stored
// vectors under the group's rotations, through the hash), the .int reader
// over 2 10^4 lines, and the merging of 2 10^4 reflections.
// Run from a Release build: bench/reflections_integrated_bench.
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "crystal/cell.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_data.h"
#include "refine/job/job_dimensions.h"
#include "refine/job/job_front_end.h"
#include "refine/reflections/reflections.h"
#include "spacegroups/symmetry_build.h"

namespace {

using namespace refine;
// Times three routines on about 2 10^4 rows each: generating a reflection list, reading a data
// file and merging equivalents. The first two work on the global job, which magnetic_job() builds
// afresh before the timed loop, while the merge uses only its own vector. Generation also needs an
// upper angle, found by bisection and kept for later calls. That search alters the global job, so
// it has to come before the job is set up for timing.
constexpr int kRows = 42000;

void magnetic_job() {
  job::Reset_Job();
  codes::Reset_Codes();
  job::Reset_Front_End();
  reflections::Reset_Reflections();
  tavelox::textio::Reset_Units();
  job::Job_Data& j = job::Job();
  // The sizes have to stand before Allocate_Dynamic_Arrays is called. kRows gives about twice the
  // room that 20000 rows need, so the search for the angle can overshoot.
  j.Sizes.MaxREFLX = kRows;
  j.Sizes.NPATT = 1;
  j.Sizes.MaxPOINT = 100;
  j.Sizes.MaxPARAM = 40;
  j.Sizes.MaxOVERL = 10;
  (void)job::Allocate_Dynamic_Arrays();
  j.Control.Nph = 1;
  const std::array<float, 6> c{10.2f, 11.3f, 12.4f, 90.0f, 103.0f, 90.0f};
  auto& pa = codes::Phase_Areas(1);
  tavelox::cell::Set_Unit_Cell({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, pa.Cell);
  tavelox::symmetry::Set_SpaceGroup("P 1 21/c 1", pa.Space_Group);
  job::Phase(1).Jbt = 1;
  job::Phase(1).Nvk = 2;
  // Twice (1/2, 0, 0) is a whole reciprocal-lattice vector, so k and -k are equivalent. Twice (0,
  // 1/4, 1/4) is not, so the second vector and its negative stay distinct.
  codes::Vector(1, 1).K[0].Value = 0.5f;
  codes::Vector(1, 2).K[1].Value = 0.25f;
  codes::Vector(1, 2).K[2].Value = 0.25f;
  job::Phase_Pattern(1, 1).Lambda = 1.0f;
  job::Pattern(1).Thmin = 2.0f;
}

// The upper angle that gives about 2 10^4 rows, found once.
float angle_for_20000() {
  // The static makes the search run once per process, although the library may call a benchmark
  // function several times with growing iteration counts.
  static const float angle = [] {
    magnetic_job();
    float lo = 10.0f, hi = 120.0f;
    // The first trial is at 65. Thirty halvings shrink the interval of 110 to about 10^-7, finer
    // than a float resolves here. lo moves only to angles that gave 20000 rows or fewer.
    for (int it = 0; it < 30; ++it) {
      const float mid = 0.5f * (lo + hi);
      job::Pattern(1).Thmax = mid;
      job::Reset_Front_End();
      reflections::Nrefl(1, 1) = 0;
      reflections::Generate_Reflections_Dmin(kRows, 1, nullptr);
      // A requested stop counts as too many rows, whatever the row count then reads. The front end
      // is reset before each trial so that an earlier stop does not carry over.
      const bool full = job::recording_front_end().stop_requested();
      (full || reflections::Nrefl_Int(1, 1) > 20000 ? hi : lo) = mid;
    }
    return lo;
  }();
  return angle;
}

void BM_Generate_Dmin_Two_Vectors(benchmark::State& state) {
  const float thmax = angle_for_20000();
  magnetic_job();
  job::Pattern(1).Thmax = thmax;
  for (auto _ : state) {
    reflections::Nrefl(1, 1) = 0;
    reflections::Generate_Reflections_Dmin(kRows, 1, nullptr);
    benchmark::DoNotOptimize(reflections::Nrefl_Int(1, 1));
  }
  state.counters["rows"] = reflections::Nrefl_Int(1, 1);
}
BENCHMARK(BM_Generate_Dmin_Two_Vectors)->Unit(benchmark::kMillisecond);

// An .int file of 2 10^4 F^2 lines in the form the merged file writes.
void BM_Read_Int_20000(benchmark::State& state) {
  magnetic_job();
  job::Phase(1).Nvk = 0;
  job::Phase_Pattern(1, 1).Irf = 4;
  const std::string dir = std::filesystem::temp_directory_path() / "reflections_integrated_bench";
  std::filesystem::create_directories(dir);
  const std::string stem = dir + "/data";
  {
    // The inner block closes the stream, so the whole file is flushed to disk before the timed
    // reads open it.
    std::ofstream out(stem + ".int");
    out << "bench\n(3i4,2f13.4,i3,4f8.4)\n  1.0000       0       0\n";
    const tavelox::textio::Format f = tavelox::textio::Format::parse("(3i4,2f13.4,i3,4f8.4)");
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> hkl(-12, 12);
    for (int i = 0; i < 20000; ++i) {
      // There are 25^3 = 15625 possible triples for 20000 lines, so some indices must repeat. The
      // triple 0 0 0 becomes 0 0 1.
      int h = hkl(rng), k = hkl(rng), l = hkl(rng);
      if (h == 0 && k == 0 && l == 0) l = 1;
      out << tavelox::textio::write(f, {h, k, l, 100.0f + static_cast<float>(i % 97), 3.5f, 1, 0.5f, 0.3f, 0.2f}) << "\n";
    }
  }
  job::Job().Files.Int[0] = true;
  job::Job().Files.Data_File_Names[0] = stem;
  job::Job().Files.Data_File_Extensions[0] = ".int";
  for (auto _ : state) {
    reflections::Nrefl_Int(1, 1) = 0;
    reflections::Read_Integrated_Intensities(1, 1);
    benchmark::DoNotOptimize(job::Phase_Pattern(1, 1).SumF2_Obs);
  }
  state.counters["rows"] = reflections::Nrefl_Int(1, 1);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Read_Int_20000)->Unit(benchmark::kMillisecond);

void BM_Merge_20000(benchmark::State& state) {
  std::vector<reflections::Merge_Entry> e(20000);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> shell(1, 5000);
  for (std::size_t i = 0; i < e.size(); ++i) {
    const int s = shell(rng);
    // Both S and Ic follow from s, so entries of one shell agree in both: s = 15 gives S = 0.0015
    // and Ic = 2. About four entries share a shell, and their F differ.
    e[i].S = 0.0001f * static_cast<float>(s);
    e[i].Ic = static_cast<float>(s % 13);
    e[i].F = 10.0f + static_cast<float>(i % 7);
    e[i].Sigma = 1.0f;
  }
  const auto equal_ic = [](const reflections::Merge_Entry& a, const reflections::Merge_Entry& b) {
    // Ic takes whole values from 0 to 12, so the tolerance only absorbs rounding. Shells 13 and 26
    // both have Ic = 0, and this test alone would not separate them.
    return std::fabs(a.Ic - b.Ic) < 1.0e-4f;
  };
  for (auto _ : state) {
    const auto r = reflections::Merge_Equivalents(e, equal_ic);
    benchmark::DoNotOptimize(r.R_Internal);
  }
}
BENCHMARK(BM_Merge_20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
