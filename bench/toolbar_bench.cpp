// The tool bar: refreshing the 36 file-type entries over a directory of
// 5000 files (one listing, then each pattern), reading and writing the
// settings lines, and reading and rewriting the dimensions lines.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/os_files.h"
#include "platform/ui/ui_backend.h"
#include "toolbar/toolbar.h"

namespace {

namespace tb = tavelox::toolbar;
namespace fs = std::filesystem;

void BM_UpdateFileTypeMenus(benchmark::State& state) {
  const fs::path old = fs::current_path();
  // The process id in the name keeps two runs at the same time from sharing, or deleting, each
  // other's files.
  const fs::path dir = fs::temp_directory_path() / ("toolbar_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  static const char* kEndings[] = {".dat", ".prf", ".out", ".sum", ".tmp", ".log", ".png", ".txt"};
  // The endings take turns, so each of the eight gets 625 files. The stream is a temporary and
  // closes at the end of its statement, so the files are never all open together.
  for (int i = 0; i < 5000; ++i) std::ofstream(dir / ("file" + std::to_string(i) + kEndings[i % 8])) << "x";
  // Update_File_Type_Menus takes no path, so the working directory has to be the one just filled.
  // It is put back before remove_all deletes that directory.
  fs::current_path(dir);
  tb::Reset_Toolbar();
  tb::Install_Resources();
  tb::Open_Main_Window();
  for (auto _ : state) tb::Update_File_Type_Menus();
  fs::current_path(old);
  fs::remove_all(dir);
  platform::ui::Reset_Backend();
}
BENCHMARK(BM_UpdateFileTypeMenus)->Unit(benchmark::kMillisecond);

void BM_SettingsRoundTrip(benchmark::State& state) {
  tb::Toolbar_Settings s = tb::Default_Settings(tb::System::Linux);
  s.r_fourier = s.r_vel = true;
  // The count goes with the three path and label pairs on the next line; change both together.
  s.n_tools = 3;
  s.tools = {{{"/usr/bin/a", "A"}, {"/usr/bin/b", "B"}, {"/usr/bin/c", "C"}}};
  s.last_directory = "/home/user/data/run/";
  for (auto _ : state) {
    const std::vector<std::string> lines = tb::Settings_Lines(s);
    // Starts from fresh defaults on each pass, so nothing read in an earlier pass carries over.
    // Building them is part of the measured time.
    tb::Toolbar_Settings again = tb::Default_Settings(tb::System::Linux);
    tb::Apply_Settings_Lines(lines, '/', again);
    benchmark::DoNotOptimize(again);
  }
}
BENCHMARK(BM_SettingsRoundTrip);

void BM_DimensionsRewrite(benchmark::State& state) {
  std::vector<std::string> lines = tb::Default_Dimension_Lines();
  // Comment lines make the text longer than the defaults alone, so the parser and the rewriter
  // also have lines without a dimension to pass over.
  for (int i = 0; i < 30; ++i) lines.push_back("! comment line " + std::to_string(i));
  tb::Dimensions d;
  d.limits = {60000, 20000, 300, 2000};
  d.shorten = 0.65;
  for (auto _ : state) {
    // The input lines are never changed, so every pass parses the same text; the rewrite works on
    // the lines the parse returned.
    const tb::Dimensions_File f = tb::Parse_Dimension_Lines(lines);
    benchmark::DoNotOptimize(tb::Rewrite_Dimensions(f.lines, d));
  }
}
BENCHMARK(BM_DimensionsRewrite);

}  // namespace
