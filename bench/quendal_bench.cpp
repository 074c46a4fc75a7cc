// quendal's selection on 10^5 synthetic single-crystal reflections: an
// orthorhombic list with the absences of P n m a, so the compatible groups
// test every reflection; the run reads the file, tests the 247 settings of
// the system and writes the report.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/space_group_check/quendal.h"

namespace {

namespace fs = std::filesystem;

bool pnma_absent(int h, int k, int l) {
  if (h == 0 && (k + l) % 2 != 0) return true;  // n glide: 0kl with k + l odd
  if (l == 0 && h % 2 != 0) return true;        // a glide: hk0 with h odd
  return false;
}

void BM_Select_100k_Reflections(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("quendal_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::current_path(dir);
  {
    std::ofstream out("big.hkl");
    int n = 0;
    char line[64];
    for (int h = 0; h < 48 && n < 100000; ++h)
      for (int k = -24; k < 24 && n < 100000; ++k)
        for (int l = 0; l < 48 && n < 100000; ++l) {
          if (h == 0 && k == 0 && l == 0) continue;
          const double i = pnma_absent(h, k, l) ? 0.3 : 200.0 + (h * 37 + k * 11 + l * 5) % 900;
          std::snprintf(line, sizeof line, "%4d%4d%4d%8.2f%8.2f\n", h, k, l, i, 1.5);
          out << line;
          ++n;
        }
  }
  for (auto _ : state) {
    quendal::Reset_Quendal();
    quendal::Selection_Settings_Type& s = quendal::Selection_Settings();
    s.code = "big";
    s.reflection_file = "big.hkl";
    s.crystal_system = 'O';
    const quendal::Selection_Result r = quendal::Select_Space_Groups();
    benchmark::DoNotOptimize(r.candidates.size());
  }
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir);
}
BENCHMARK(BM_Select_100k_Reflections)->Unit(benchmark::kMillisecond);

}  // namespace
