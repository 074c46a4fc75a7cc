// vellumar's Quick View scan: every .prf of a folder of 2000 files (3000
// points, 500 reflections each) read by the profile reader, as the
// directory command does. The peer, a plain Python reader of the same files
// (numbers only), runs once in the same run; its time is the counter
// python_ms. VELLUMAR_QV_FILES sets another file count.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/os/os_process.h"
#include "platform/ui/ui_headless.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_quick_view.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPoints = 3000, kReflections = 500;

int file_count() {
  const char* n = std::getenv("VELLUMAR_QV_FILES");
  return n != nullptr ? std::max(1, std::atoi(n)) : 2000;
}

// One column profile file: one phase, no excluded region.
void write_file(const fs::path& path, int seed) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return;
  std::fprintf(f, "Bench profile %d  CELL: %10.5f%10.5f%10.5f%10.4f%10.4f%10.4f   SPGR: %-20s   TEMP:  %8.2f\n", seed,
               5.4309, 5.4309, 5.4309, 90.0, 90.0, 90.0, "F d -3 m", 295.0 + seed % 50);
  std::fprintf(f, "%3d%7d%12.5f%12.5f%12.5f%12.5f%12.5f%5d\n", 1, kPoints, 1.54056, 1.54439, 0.0, 0.0, 0.0, 0);
  std::fprintf(f, "%6d%6d%6d\n", kReflections, 0, 0);
  std::fprintf(f, " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n");
  for (int i = 0; i < kPoints; ++i) {
    const double x = 10.0 + 0.03 * i;
    const double yo = 100.0 + 50.0 * std::pow(std::sin(0.01 * i + seed), 2);
    const double yc = yo - 1.5;
    std::fprintf(f, "%12.4f\t%8.3f\t%8.3f\t%8.3f\t%8.3f\n", x, yo, yc, yo - yc - 40.0, 20.0);
  }
  for (int j = 0; j < kReflections; ++j) {
    std::fprintf(f, "%12.4f\t        \t        \t        \t        \t%8d\t(%3d%3d%3d)\t%3d%3d\n", 10.5 + 0.17 * j, 0,
                 j % 7, j % 5, j % 3, 0, 1);
  }
  std::fclose(f);
}

const fs::path& folder() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("vellumar_qv_bench_" + std::to_string(::getpid()));
    fs::create_directories(d);
    const int n = file_count();
    for (int k = 1; k <= n; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "p%04d.prf", k);
      write_file(d / name, k);
    }
    return d;
  }();
  return dir;
}

double python_milliseconds() {
  const fs::path out = folder() / "peer.txt";
  const platform::os::StartResult r = platform::os::start_program(
      {"/usr/bin/python3", VELLUMAR_PREFERENCES_PEER, folder().string(), out.string()}, platform::os::Wait::ForExit);
  double ms = -1.0;
  if (r.started && r.exit_status == 0) {
    std::ifstream in(out);
    in >> ms;
  }
  return ms;
}

void BM_QuickViewFolderScan(benchmark::State& state) {
  platform::ui::HeadlessBackend kit;
  platform::ui::ScopedBackend use(kit);
  plot::shell::Install_Program_Resources();
  const fs::path& dir = folder();
  bool ok = true;
  for (auto _ : state) {
    plot::shell::Reset_Quick_View();
    ok = plot::shell::Qv_Scan_Directory(dir.string()) && ok;
    benchmark::DoNotOptimize(plot::shell::Quick_View().Count());
  }
  if (!ok || plot::shell::Quick_View().Count() != file_count()) state.SkipWithError("files refused by the reader");
  static const double peer = python_milliseconds();
  state.counters["files"] = plot::shell::Quick_View().Count();
  state.counters["python_ms"] = peer;
}
BENCHMARK(BM_QuickViewFolderScan)->Unit(benchmark::kMillisecond)->Iterations(2);

// The folder goes when the program ends.
struct Cleanup {
  ~Cleanup() {
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / ("vellumar_qv_bench_" + std::to_string(::getpid())), ec);
  }
} cleanup;

}  // namespace
