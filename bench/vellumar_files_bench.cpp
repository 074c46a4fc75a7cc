// vellumar: a buffer file of 200 constant-step pattern files of 10^4 points
// each, loaded into the profile table and drawn (all curves in one graph) on
// the headless kit. The files are written once into a temporary folder.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/gfx/gfx_kit.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_resources.h"
#include "plot/profile_tools/records/profile_tools_records.h"
#include "plot/shell/shell_files.h"
#include "plot/shell/shell_preferences.h"
#include "plot/shell/shell_program.h"
#include "plot/shell/shell_state.h"
#include "plot/shell/shell_window.h"
#include "plot/views/views_state.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace pt = plot::profile_tools;
namespace sh = plot::shell;

// The pattern files are written on the first call of folder() and stay for the life of the
// process; the benchmark then works only from the path of their list, series.buf. Shell, window
// and preferences are set up once, before the loop. Each pass clears the loaded profiles and the
// graph off the clock, then times the load and the redraw together. The count in the profile table
// is what ties the timed result back to kFiles.
constexpr int kFiles = 200;
constexpr int kPoints = 10000;

// The benchmark's files, removed when the program ends.
struct Bench_Folder {
  fs::path path;
  ~Bench_Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

const fs::path& folder() {
  // The static local runs the lambda once, so writing the files costs nothing on later calls, and
  // its destructor removes the folder at normal program exit.
  static const Bench_Folder f{[] {
    fs::path d = fs::temp_directory_path() / ("vellumar_files_bench_" + std::to_string(::getpid()));
    fs::create_directories(d);
    std::ofstream buf(d / "series.buf");
    for (int k = 0; k < kFiles; ++k) {
      const std::string name = "p" + std::to_string(k) + ".dat";
      std::ofstream out(d / name);
      // The header's end value must agree with the number of values below it: 5.0 + 0.01 * 9999 =
      // 104.99.
      out << "pattern " << k << "\n5.0 0.01 " << 5.0 + 0.01 * (kPoints - 1) << "\n";
      for (int i = 0; i < kPoints; ++i) {
        const double x = 5.0 + 0.01 * i;
        // A sine whose frequency grows with k makes the patterns differ, and the Gaussian adds
        // 1000 at x = 40, which is point 3500. Ten values go on a line.
        out << 100.0 + 50.0 * std::sin(0.05 * x * (k + 1)) + 1000.0 * std::exp(-(x - 40.0) * (x - 40.0))
            << (i % 10 == 9 ? '\n' : ' ');
      }
      buf << name << "\n";
    }
    return d;
  }()};
  return f.path;
}

void BM_LoadAndDrawBuffer(benchmark::State& state) {
  const fs::path dir = folder();
  ui::HeadlessBackend kit;
  ui::ScopedBackend use(kit);
  sh::Reset_Program_State();
  sh::Program().OS_Code = "LINU";
  sh::Program().Dir_Separator = '/';
  sh::Install_Shell_Switches();
  sh::Install_Program_Resources();
  sh::Set_Default_Preferences();
  sh::Program().Window = sh::Open_Plot_Window(1200, 800);
  const std::string buffer = (dir / "series.buf").string();
  for (auto _ : state) {
    state.PauseTiming();
    sh::Reset_Loaded_Profiles();
    sh::Set_Graph_None();
    kit.clear_transcript();
    // The answer is queued before the load because nobody is there to press OK on the headless
    // kit; one is pushed per pass, after the transcript is cleared.
    kit.push_dialog_answer({sh::kDialogDataFormat, {}, ui::kButtonOk});
    state.ResumeTiming();
    sh::Load_Buffer_File(buffer);
    plot::views::Plot_ReMake();
    benchmark::DoNotOptimize(pt::Profile_Table().nperfiles);
  }
  if (pt::Profile_Table().nperfiles != kFiles) state.SkipWithError("the buffer did not load every file");
  state.counters["profiles"] = pt::Profile_Table().nperfiles;
  sh::Reset_Loaded_Profiles();
  ui::Reset_Widgets();
  ui::Reset_Dialogs();
  ui::Reset_Resources();
  platform::gfx::Reset_Graphics();
}
BENCHMARK(BM_LoadAndDrawBuffer)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
