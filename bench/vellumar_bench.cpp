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
#include "plot/views/views_hklgen.h"
#include "plot/views/views_state.h"
#include "plot/views/views_xspace.h"
#include "platform/os/os_process.h"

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

// One slider move of the reflection-generation tool: the marks of a 30 A
// triclinic P 1 cell up to sin(theta)/lambda = 0.6 (about 10^5 unique
// reflections) in d-space. The peer, cctbx's build_miller_set on the same
// cell and limit, runs once in the same run (python3 with cctbx) and its
// time per call is the counter cctbx_ms (the ratio is this benchmark's
// time over it). The peer's count of the marks of the window (its set
// within the window's d range, taken untimed) is checked against ours.
struct Peer_Run {
  double ms = -1.0;
  long marks = -1;
};

Peer_Run cctbx_run() {
  const fs::path out = fs::temp_directory_path() / ("vellumar_peer_" + std::to_string(::getpid()) + ".txt");
  const std::string program =
      "import time\n"
      "from cctbx import crystal, miller\n"
      "cs = crystal.symmetry(unit_cell=(30, 30.5, 31, 88, 92, 95), space_group_symbol='P 1')\n"
      "t = time.perf_counter()\n"
      "for i in range(3):\n"
      "    ms = miller.build_set(crystal_symmetry=cs, anomalous_flag=False, d_min=1.0 / (2 * 0.6))\n"
      "dt = (time.perf_counter() - t) / 3\n"
      "marks = ms.resolution_filter(d_max=10.84).size()\n"
      "open('" +
      out.string() + "', 'w').write('%f %d' % (dt * 1000.0, marks))\n";
  const platform::os::StartResult r =
      platform::os::start_program({"/usr/bin/python3", "-c", program}, platform::os::Wait::ForExit);
  Peer_Run run;
  if (r.started && r.exit_status == 0) {
    std::FILE* f = std::fopen(out.c_str(), "r");
    if (f != nullptr) {
      if (std::fscanf(f, "%lf %ld", &run.ms, &run.marks) != 2) run = Peer_Run{};
      std::fclose(f);
    }
  }
  std::remove(out.c_str());
  return run;
}

void BM_HklGenSliderMove(benchmark::State& state) {
  plot::profile_tools::Reset_Profile_Table();
  plot::views::Reset_Plot_State();
  plot::views::Reset_HKLGen();
  const int s = plot::profile_tools::Append_Profile_Slot();
  auto& m = plot::profile_tools::Profile_Table().Mono(s);
  for (int i = 0; i < 20000; ++i) {
    m.X.push_back(0.84f + 0.0005f * static_cast<float>(i));
    m.Y.push_back(100.0f);
  }
  m.Npts = 20000;
  plot::views::Xspace_Vars().Xspace = "d-space";
  plot::views::Plot().Win_Xmin = 1.0f / (2.0f * 0.6f);
  plot::views::Plot().Win_Xmax = 10.84f;
  std::string message;
  plot::views::HKLGen_Accept("P 1", 0.0f, 0.0f, message);
  plot::views::HKLGen().Cell = {30.0f, 30.5f, 31.0f, 88.0f, 92.0f, 95.0f};
  std::size_t count = 0;
  for (auto _ : state) {
    plot::views::HKLGen_Generate(message);
    count = plot::views::HKLGen().Refl.size();
  }
  state.counters["reflections"] = static_cast<double>(count);
  const Peer_Run peer = cctbx_run();
  state.counters["cctbx_ms"] = peer.ms;
  state.counters["cctbx_reflections"] = static_cast<double>(peer.marks);
  if (peer.marks >= 0 && peer.marks != static_cast<long>(count))
    state.SkipWithError(
        ("cctbx lists " + std::to_string(peer.marks) + " reflections in the window, ours " + std::to_string(count))
            .c_str());
}
BENCHMARK(BM_HklGenSliderMove)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
