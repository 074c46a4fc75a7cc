// The profile tools on the sizes the plotting program meets: Read_PRF_File
// on a column profile file of 10^6 points with 10^4 reflections (forms
// "Prf=+3" and "Prf=-3", written here once in the refinement program's
// layout; points per second reported), and Sort_Profiles reversing the
// order of a full table of 2000 slots holding 10^4 points each.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "profile_tools/readers/profile_tools_readers.h"
#include "profile_tools/records/profile_tools_records.h"

namespace {

namespace pt = plot::profile_tools;

constexpr int kPoints = 1000000;
// Must not exceed kPoints, because the "beside" form puts one reflection on each of the first
// rows.
constexpr int kReflections = 10000;

// Writes the test file and returns its path. With beside set, reflections share rows with the
// points; otherwise they follow in rows of their own after the last point.
std::string column_file(bool beside) {
  const std::string name = (std::filesystem::temp_directory_path() /
                            ("profile_tools_bench_" + std::to_string(::getpid()) + (beside ? "_m3.prf" : "_p3.prf")))
                               .string();
  // The library may call a benchmark several times, so the million rows are written only on the
  // first call. The process id in the name keeps concurrent runs apart.
  if (std::filesystem::exists(name)) return name;
  std::ofstream out(name);
  char buf[160];
  out << "Benchmark profile  CELL:    5.43090   5.43090   5.43090   90.0000   90.0000   90.0000   SPGR: F d -3 m"
         "               TEMP:    295.00\n";
  std::snprintf(buf, sizeof buf, "%3d%7d%12.5f%12.5f%12.5f%12.5f%12.5f%5d\n", 2, kPoints, 1.54056, 1.54439, 0.01,
                0.02, -0.01, 0);
  out << buf << "  5000  5000     0     0     1\n      30.00000      30.50000\n";
  out << (beside ? " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tBragg\tPosr\t(hkl)\tK\n"
                 : " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n");
  // Formats one reflection, the first 5000 in phase 1 and the rest in phase 2. j = 5000 gives
  // position 60.0000, tick offset -625 and indices (2 0 2). It overwrites buf, so callers must be
  // done with it.
  auto reflection = [&](int j) {
    const int phase = j < 5000 ? 1 : 2;
    std::snprintf(buf, sizeof buf, "%12.4f%8d\t(%3d%3d%3d)\t%3d%3d", 10.0 + 0.01 * j, -(phase - 1) * 625, j % 7,
                  j % 5, j % 3, 0, 1);
    return std::string(buf);
  };
  for (int i = 0; i < kPoints; ++i) {
    // The step of 0.0001 matches the four decimals printed, so no two rows show the same position.
    const double x = 5.0 + 0.0001 * i;
    const double y = 1000.0 + 9000.0 * std::exp(-std::pow(std::fmod(x, 1.0) - 0.5, 2) * 200.0);
    // The calculated value is 98 % of the observed one; the difference column holds the remaining
    // 2 %, lowered by 2500.
    std::snprintf(buf, sizeof buf, "%12.4f\t%8.2f\t%8.2f\t%8.2f\t%8.2f", x, y, y * 0.98, y * 0.02 - 2500.0, 250.0);
    // Has to go out before reflection() is called, which reuses the same buffer.
    out << buf;
    if (beside && i < kReflections) out << '\t' << reflection(i);
    out << '\n';
  }
  if (!beside)
    for (int j = 0; j < kReflections; ++j) {
      // The position takes exactly the first 12 characters, so the split at 12 leaves the tick,
      // indices and phase for the later columns.
      const std::string r = reflection(j);
      // Position, then four empty intensity columns, then the tick.
      out << r.substr(0, 12) << "\t        \t        \t        \t        \t" << r.substr(12) << '\n';
    }
  return name;
}

// Argument 0 reads the form with separate reflection rows, 1 the form with both side by side. The
// file is made before timing starts.
void BM_ReadColumnProfile(benchmark::State& state) {
  const std::string name = column_file(state.range(0) != 0);
  // Declared outside the loop, so each read after the first goes into records that are already
  // filled.
  pt::Diffraction_Pattern_Type mono;
  pt::PRF_Profile_Type prf;
  bool error = false;
  std::string message;
  for (auto _ : state) {
    pt::Read_PRF_File(name, mono, prf, error, message);
    if (error) state.SkipWithError(message.c_str());
    benchmark::DoNotOptimize(mono.X.data());
  }
  // The rate flag multiplies the points of one read by the iterations and divides by the time, so
  // the value given is for a single iteration.
  state.counters["points/s"] =
      benchmark::Counter(static_cast<double>(kPoints), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadColumnProfile)->Arg(0)->Arg(1)->ArgName("beside")->Unit(benchmark::kMillisecond);

void BM_SortFullTable(benchmark::State& state) {
  pt::Profile_Table_Type& t = pt::Profile_Table();
  t.nperfiles = pt::kMaxProfiles;
  for (int s = 1; s <= pt::kMaxProfiles; ++s) {
    // 2000 slots of two 10^4-float arrays come to about 160 MB. Each slot's X holds its own
    // number.
    t.Mono(s).X.assign(10000, static_cast<float>(s));
    t.Mono(s).Y.assign(10000, 1.0f);
    t.Prf(s).Refl_Pos.assign(100, 1.0f);
  }
  std::vector<float> key(pt::kMaxProfiles);
  for (auto _ : state) {
    state.PauseTiming();
    // The keys are rebuilt with the clock stopped, so each sort gets them in ascending order even
    // if the previous one rearranged them.
    for (int s = 0; s < pt::kMaxProfiles; ++s) key[static_cast<std::size_t>(s)] = static_cast<float>(s);
    state.ResumeTiming();
    // Descending on ascending keys: the most exchanges the sort can make.
    pt::Sort_Profiles(2, key);
    benchmark::DoNotOptimize(t.Mono(1).X.data());
  }
  // Releases the large shared table before other benchmarks run.
  pt::Reset_Profile_Table();
}
BENCHMARK(BM_SortFullTable)->Unit(benchmark::kMillisecond);

}  // namespace
