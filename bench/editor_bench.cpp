// tesmo: the check for a change of the control file (run after every
// message of the main loop), the viewer items' states (one listing of the
// job's folder for sixteen items, in a folder of 400 files), and Load and
// the job's write of the shipped example.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "editor/editor.h"
#include "platform/os/os_process.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_headless.h"

namespace {

namespace fs = std::filesystem;

class Bench_Folder {
 public:
  Bench_Folder() {
    // The process id keeps two runs at the same time out of each other's folder; a leftover under
    // the same id is cleared next.
    dir_ = fs::temp_directory_path() / ("editor_bench_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    previous_ = fs::current_path();
    fs::current_path(dir_);
    // The working directory has already changed, so the bare name f as target means the new
    // folder.
    for (const char* f : {"xray_hexagonal.vmf", "xray_hexagonal.dat"})
      fs::copy_file(fs::path(EDITOR_BENCH_EXAMPLES) / "xray_hexagonal" / f, f);
    for (int k = 0; k < 400; ++k) std::ofstream("other_" + std::to_string(k) + ".dat") << "x\n";
    for (const char* f : {"xray_hexagonal1.out", "xray_hexagonal.sum", "xray_hexagonal.hkl"}) std::ofstream(f) << "x\n";
  }
  ~Bench_Folder() {
    // Step out before deleting, since the process would otherwise stand in a removed directory.
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }

 private:
  fs::path dir_, previous_;
};

// The folder is declared first, so it exists before the job is loaded and goes last. The
// destructor body runs before any member is destroyed, so the backend and runner are unregistered
// while still alive.
struct Loaded {
  Bench_Folder folder;
  platform::ui::HeadlessBackend backend;
  platform::os::RecordingRunner runner;
  Loaded() {
    platform::ui::set_backend(backend);
    platform::os::set_process_runner(runner);
    editor::Install_Editor_Front_End();
    editor::Editor_State().Control_File_Code = "xray_hexagonal";
    editor::Load_Job();
    // Drops whatever loading recorded, so that a later non-empty transcript comes from the
    // benchmark itself.
    backend.clear_transcript();
  }
  ~Loaded() {
    editor::Reset_Editor();
    platform::os::Reset_Process_Runner();
    platform::ui::Reset_Backend();
  }
};

void BM_Editor_Change_Check(benchmark::State& state) {
  Loaded l;
  for (auto _ : state) {
    editor::Check_External_Change();
    benchmark::ClobberMemory();
  }
  // The files stay untouched during the loop, so a recorded message means the check saw a change
  // that never happened, and the timing is rejected.
  if (!l.backend.transcript().empty()) state.SkipWithError("the check asked");
}
BENCHMARK(BM_Editor_Change_Check);

void BM_Editor_Viewer_Menu_States(benchmark::State& state) {
  Loaded l;
  for (auto _ : state) benchmark::DoNotOptimize(editor::Viewer_Menu_States());
}
BENCHMARK(BM_Editor_Viewer_Menu_States);

void BM_Editor_Load_Job(benchmark::State& state) {
  Loaded l;
  for (auto _ : state) {
    editor::Load_Job();
    // Emptied on every pass, within the timing, so the record does not grow with the iteration
    // count.
    l.backend.clear_transcript();
  }
  if (editor::Editor_State().Load_Failed) state.SkipWithError("the example did not load");
}
BENCHMARK(BM_Editor_Load_Job)->Unit(benchmark::kMillisecond);

void BM_Editor_Write_Job(benchmark::State& state) {
  Loaded l;
  std::string text;
  // The same name is written each time, so passes after the first meet an existing file; it lies
  // in the temporary folder and goes with it.
  for (auto _ : state)
    if (!editor::Write_Job_File("bench_copy.vmf", text)) state.SkipWithError(text.c_str());
}
BENCHMARK(BM_Editor_Write_Job)->Unit(benchmark::kMillisecond);

}  // namespace
