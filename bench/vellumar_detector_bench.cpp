// vellumar's detector window: reading a numor range (5 numors of 100 frames
// of 256 x 256 pixels, synthetic KX2 files written once into the temporary
// folder) with the search of the largest count and the frame drawn, and the
// maximum search and the frame sums alone on a record in memory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gfx/gfx_kit.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_resources.h"
#include "platform/ui/ui_widgets.h"
#include "plot/views/detector/detector_window.h"
#include "rawdata/rawdata.h"
#include "rawdata/rawdata_sxtal.h"

namespace {

namespace fs = std::filesystem;
namespace det = plot::views::detector;
namespace rd = tavelox::rawdata;
namespace ui = platform::ui;

constexpr int kSide = 256;
constexpr int kPixels = kSide * kSide;
constexpr int kFrames = 100;
constexpr int kNumors = 5;

// Writes ten integers of width 8, an 80-column line: the three arguments, then seven zeros. For
// example header(f, 5, 1) gives 5, 1, 0 and the zeros.
void header(std::FILE* f, long a, long b, long c = 0) {
  std::fprintf(f, "%8ld%8ld%8ld       0       0       0       0       0       0       0\n", a, b, c);
}

void write_numor(const std::string& path, int numor) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return;
  const std::string bar(80, ' ');
  // Each block opens with a line of one letter repeated 80 times, followed by its header line and
  // then its text or numbers.
  auto marker = [&](char c) { std::fprintf(f, "%s\n", std::string(80, c).c_str()); };
  marker('R');
  header(f, numor, 1, 7);
  std::fprintf(f, "%-80s\n", "run");
  marker('A');
  header(f, 80, 0);
  std::fprintf(f, "%-80s\n", "KX2 bench     27-Dec-26 10:00:00");
  marker('A');
  header(f, 80, 0);
  std::fprintf(f, "%-72s%-8s\n", "Benchmark numor", "omega");
  std::vector<long> iv(31, 0);
  // Indices are zero-based: the frame count is the 7th integer and the 65,536 pixels of a frame
  // the 24th.
  iv[1] = 2, iv[3] = 3, iv[4] = 2, iv[6] = kFrames, iv[8] = 1, iv[23] = kPixels;
  marker('I');
  header(f, 31, 1);
  std::fprintf(f, "%-80s\n", "integer values");
  // Ten values to a line; the second condition ends the last line, which holds only the 31st
  // value.
  for (std::size_t i = 0; i < iv.size(); ++i) std::fprintf(f, "%8ld%s", iv[i], (i % 10 == 9 || i + 1 == iv.size()) ? "\n" : "");
  marker('F');
  header(f, 50, 1);
  std::fprintf(f, "%-80s\n", "real values");
  for (int i = 0; i < 50; ++i) std::fprintf(f, "%16.7f%s", i == 17 ? 1.1745 : (i == 8 || i == 12 || i == 16 ? 0.02 : 0.0), (i % 5 == 4) ? "\n" : "");
  // Each frame is a pair of blocks, five reals and then its counts, so a numor holds 100 such
  // pairs after its common header blocks.
  for (int fr = 1; fr <= kFrames; ++fr) {
    marker('F');
    header(f, 5, 1);
    std::fprintf(f, "%-80s\n", "real values");
    std::fprintf(f, "%16.4f%16.4f%16.4f%16.4f%16.4f\n", 1000.0 * fr, 5000.0, 1.0e6, 30000.0 + 100.0 * fr, 60000.0);
    marker('I');
    header(f, kPixels, 1);
    std::fprintf(f, "%-80s\n", "integer values");
    for (int p = 1; p <= kPixels; ++p) {
      // The background stays between 0 and 18, so the one pixel raised by 9000 is the clear
      // maximum of its numor. Numor 1 has it in frame 38 at pixel 4001, with 10 + 3 + 9000 = 9013
      // counts; numor 5 has it in frame 37 at pixel 4005.
      const int v = (p % 13) + (fr % 7) + (fr == 37 + numor % 5 && p == 4000 + numor ? 9000 : 0);
      std::fprintf(f, "%8d%s", v, (p % 10 == 0 || p == kPixels) ? "\n" : "");
    }
  }
  std::fclose(f);
}

const fs::path& store() {
  // The files are written on the first call, whichever benchmark makes it, so any of them can be
  // run alone.
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("vellumar_detector_bench_" + std::to_string(::getpid()));
    fs::create_directories(d);
    // The fixed "00000" gives six-digit names, 000001 to 000005, only while the numor has one
    // digit; raising kNumors above 9 would need other padding.
    for (int n = 1; n <= kNumors; ++n) write_numor((d / ("00000" + std::to_string(n))).string(), n);
    return d;
  }();
  return dir;
}

// Removes the folder at program exit. The path is built again rather than taken from store(): that
// static is created later and so destroyed earlier than this object, and calling store() here
// could also write the files just to delete them.
struct Cleanup {
  ~Cleanup() {
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / ("vellumar_detector_bench_" + std::to_string(::getpid())), ec);
  }
} cleanup;

// Order matters: the resources are set before the window opens, and the detector size is stored in
// the state before Set_Pixel_Grid, which takes no arguments.
void open_window() {
  ui::Reset_Backend();
  ui::set_resources({{}, det::Detector_Dialog_Resources()});
  det::Reset_Detector_State();
  det::Detector_Window_Open();
  det::Detector_Window_State& s = det::Detector_State();
  s.Detector_Instrument = "KX2";
  s.Detector_NX = kSide;
  s.Detector_NY = kSide;
  s.Instrument_Known = true;
  det::Set_Pixel_Grid();
  rd::Set_Instrument_Directory(store().string());
}

void BM_ReadNumorRange(benchmark::State& state) {
  open_window();
  det::Detector_Window_State& s = det::Detector_State();
  for (auto _ : state) {
    det::Scan_Data_Directory(false);
    // Read_Numor_Range takes no arguments either; the range reaches it through these two dialog
    // fields.
    ui::WPutValue(det::kReadFrom, 1);
    ui::WPutValue(det::kReadTo, kNumors);
    det::Read_Numor_Range();
    benchmark::DoNotOptimize(s.Current_Frame);
  }
  // Expects frame 38, where write_numor put the peak of numor 1, so a run that read the files
  // wrongly is reported as an error instead of a time.
  if (s.Numors_Read != kNumors || s.Current_Frame != 37 + 1 % 5) state.SkipWithError("the range was not read as written");
  state.counters["pixels_per_s"] =
      benchmark::Counter(static_cast<double>(kNumors) * kFrames * kPixels, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadNumorRange)->Unit(benchmark::kMillisecond)->Iterations(3);

const rd::SXTAL_Numor_Type& one_record() {
  // Read once and kept, so the two benchmarks below time only work in memory. Numor 3 has its peak
  // in frame 40 at pixel 4003.
  static const rd::SXTAL_Numor_Type n = [] {
    rd::SXTAL_Numor_Type r;
    rd::Read_SXTAL_Numor((store() / "000003").string(), "KX2", r);
    return r;
  }();
  return n;
}

void BM_MaximumSearch(benchmark::State& state) {
  const rd::SXTAL_Numor_Type& n = one_record();
  for (auto _ : state) benchmark::DoNotOptimize(det::Find_Count_Maximum(n));
  state.counters["pixels_per_s"] =
      benchmark::Counter(static_cast<double>(kFrames) * kPixels, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MaximumSearch)->Unit(benchmark::kMillisecond);

void BM_FrameSums(benchmark::State& state) {
  const rd::SXTAL_Numor_Type& n = one_record();
  // Declared outside the loop so that its storage can be reused from one pass to the next.
  std::vector<double> sums;
  for (auto _ : state) {
    det::Sum_Numor_Frames(n, sums);
    benchmark::DoNotOptimize(sums.data());
  }
  state.counters["pixels_per_s"] =
      benchmark::Counter(static_cast<double>(kFrames) * kPixels, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FrameSums)->Unit(benchmark::kMillisecond);

}  // namespace
