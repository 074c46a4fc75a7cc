// Reading measured patterns: a free-format file of 10^6 points (INSTR 0, ten
// counts a line) and an XRDML file of 10^5 points (INSTR 13, two scans of one
// line each, summed), written into a temporary folder at start-up. Reported in
// points per second; the "allocs" counter is the number of heap allocations
// of one whole read (opening the file included), which must not grow with the
// number of points.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "refine/data/data_patterns.h"
#include "refine/job/job_data.h"
#include "refine/job/job_dimensions.h"
#include "refine/job/job_front_end.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// Replaced for the count; kept out of line so that the compiler pairs every
// delete with this new.
[[gnu::noinline]] void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kFreePoints = 1000000;
constexpr int kXrdmlPoints = 100000;

std::string folder() {
  static const std::string dir = [] {
    const auto d = std::filesystem::temp_directory_path() / ("data_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d.string();
  }();
  return dir;
}

// Counts of a smooth pattern with peaks, as integers.
int counts(int i) { return 100 + (i % 997) * 7919 % 997 + ((i % 5000) < 40 ? 20000 : 0); }

// Written to a temporary name and renamed, once.
std::string write_once(const std::string& name, void (*fill)(std::ofstream&)) {
  const std::string path = folder() + "/" + name;
  if (std::filesystem::exists(path)) return path;
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp);
    fill(out);
  }
  std::filesystem::rename(tmp, path);
  return path;
}

std::string free_file() {
  return write_once("free.dat", [](std::ofstream& out) {
    out << "! free-format pattern for the benchmark\n";
    out << "1.0 1.0 " << kFreePoints << ".0\n";
    for (int i = 0; i < kFreePoints; ++i) out << counts(i) << ((i % 10 == 9) ? '\n' : ' ');
    out << '\n';
  });
}

std::string xrdml_file() {
  return write_once("scans.xrdml", [](std::ofstream& out) {
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xrdMeasurements>\n  <xrdMeasurement>\n";
    for (int s = 0; s < 2; ++s) {
      out << "    <scan>\n      <dataPoints>\n        <positions axis=\"2Theta\" unit=\"deg\">\n"
          << "          <startPosition>5.0000</startPosition>\n"
          << "          <endPosition>105.0000</endPosition>\n        </positions>\n"
          << "        <intensities unit=\"counts\">";
      for (int i = 0; i < kXrdmlPoints; ++i) out << (i ? " " : "") << counts(i + s);
      out << "</intensities>\n      </dataPoints>\n    </scan>\n";
    }
    out << "  </xrdMeasurement>\n</xrdMeasurements>\n";
  });
}

void set_up(const std::string& path, int instr, int points) {
  using namespace refine::job;
  Reset_Job();
  Reset_Front_End();
  refine::data::Reset_Pattern_Reader();
  Run_Sizes& s = Job().Sizes;
  s.NPATT = 1;
  s.MaxPOINT = points;
  s.MaxREFLX = 1;
  s.MaxPARAM = 1;
  s.MaxOVERL = 1;
  Allocate_Dynamic_Arrays();
  const std::size_t dot = path.rfind('.');
  Job().Files.Data_File_Names[0] = path.substr(0, dot);
  Job().Files.Data_File_Extensions[0] = path.substr(dot);
  Pattern(1).INSTR = instr;
}

void read_pattern(benchmark::State& state, const std::string& path, int instr, int points) {
  set_up(path, instr, points);
  long allocations = 0;
  for (auto _ : state) {
    const long before = g_allocations.load(std::memory_order_relaxed);
    refine::data::Read_Pattern_Data(1);
    allocations = g_allocations.load(std::memory_order_relaxed) - before;
    if (refine::job::recording_front_end().stop_requested() || refine::job::Job().Sizes.NPTS[0] != points) {
      state.SkipWithError("the pattern did not read");
      break;
    }
    benchmark::DoNotOptimize(refine::job::Job().Arrays.Y.data());
  }
  state.SetItemsProcessed(state.iterations() * points);
  state.counters["allocs"] = static_cast<double>(allocations);
  refine::job::Reset_Job();
}

void BM_Free_Format_1e6(benchmark::State& state) { read_pattern(state, free_file(), 0, kFreePoints); }
void BM_XRDML_1e5(benchmark::State& state) { read_pattern(state, xrdml_file(), 13, kXrdmlPoints); }

BENCHMARK(BM_Free_Format_1e6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XRDML_1e5)->Unit(benchmark::kMillisecond);

// The temporary folder goes with the program.
struct Remove_Folder {
  ~Remove_Folder() {
    std::error_code ec;
    std::filesystem::remove_all(folder(), ec);
  }
} remove_folder;

}  // namespace
