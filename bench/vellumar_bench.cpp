// vellumar from its command line to the first drawn profile of a
// 1 000 000-point profile file on the headless kit: configuration, the
// main window, the file read into the table, the limits and the 2-D graph
// drawn into the plot child (the loop then ends at once on the script's
// close request).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gfx/gfx_kit.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_widgets.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/shell/shell_preferences.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_state.h"
#include "plot/views/views_state.h"

namespace {

namespace fs = std::filesystem;

// A profile file of n points in the layout the refinement program writes
// (two phases' header, one excluded region, five reflections).
void write_profile(const fs::path& path, int n) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return;
  std::fprintf(f, "Benchmark profile  CELL:    5.43090   5.43090   5.43090   90.0000   90.0000   90.0000   SPGR: F d -3 m "
                  "              TEMP:    295.00\n");
  std::fprintf(f, "%3d%7d%12.5f%12.5f%12.5f%12.5f%12.5f%5d\n", 2, n, 1.54056, 1.54439, 0.0, 0.0, 0.0, 0);
  std::fprintf(f, "     3     2     0     1     1\n   0.50000   0.00000   0.25000\n      20.10000      20.17500\n");
  std::fprintf(f, " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n");
  for (int i = 0; i < n; ++i) {
    const double x = 10.0 + 1.0e-4 * i;
    const double yo = 100.0 + 800.0 * std::pow(std::sin(x * 0.7), 8);
    const double yc = yo * 0.98;
    std::fprintf(f, "%12.4f\t%8.3f\t%8.3f\t%8.3f\t%8.3f\n", x, yo, yc, yo - yc - 20.0, 100.0);
  }
  const char* refl[] = {"     28.4665", "     16.3270", "     47.3229", "     33.2500", "     69.1250"};
  const char* tail[] = {"       0\t(  1  1  1)\t  0  1", "      -4\t(  1  0  0)\t  1  1", "       0\t(  2  2  0)\t  0  2",
                        "      -4\t( -1  2 -3)\t  0  1", "       0\t(  0  0  4)\t  0  1"};
  for (int k = 0; k < 5; ++k) std::fprintf(f, "%s\t        \t        \t        \t        \t%s\n", refl[k], tail[k]);
  std::fclose(f);
}

void BM_StartupToFirstProfile(benchmark::State& state) {
  const fs::path root = fs::temp_directory_path() / ("vellumar_bench_" + std::to_string(::getpid()));
  fs::create_directories(root / "home");
  const fs::path file = root / "big.prf";
  write_profile(file, 1000000);
  ::setenv("HOME", (root / "home").c_str(), 1);
  const fs::path old = fs::current_path();
  fs::current_path(root);
  platform::ui::HeadlessBackend kit;
  platform::ui::ScopedBackend use(kit);
  const std::vector<std::string> args{file.string(), "1024", "500"};
  int loaded = 0;
  for (auto _ : state) {
    state.PauseTiming();
    kit.reset();
    platform::ui::Reset_Widgets();
    platform::gfx::Reset_Graphics();
    plot::profile_tools::Reset_Profile_Table();
    plot::views::Reset_Plot_State();
    plot::shell::Reset_Preferences();
    plot::shell::Reset_Shell_State();
    plot::shell::Reset_Program_State();
    kit.push_box_answer(1);
    state.ResumeTiming();
    benchmark::DoNotOptimize(plot::shell::Plotting_Main(args));
    loaded = plot::profile_tools::Profile_Table().Mono(1).Npts;
  }
  state.counters["points"] = loaded;
  fs::current_path(old);
  std::error_code ec;
  fs::remove_all(root, ec);
}
BENCHMARK(BM_StartupToFirstProfile)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
