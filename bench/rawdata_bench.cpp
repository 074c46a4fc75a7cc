// The numor module on a synthetic KP5 numor of about 30 MB (one J block of
// 3 million cells, the layout of the instrument's numors): reading the file,
// parsing it from memory, and a plain strtol loop over the same bytes as the
// floor; and Find_Numor_File for a numor that is in no cycle of an empty
// store (the walk from 2024 back to 1973, two existence tests per cycle).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/os/os.h"
#include "platform/os/os_clock.h"
#include "platform/os/os_files.h"
#include "rawdata/rawdata.h"

namespace {

// Each field takes 8 columns and the line is padded to 80, so the ten fields passed here fill it
// exactly. Fields that came to more than 80 characters would make the unsigned padding length wrap
// round and the string constructor throw.
std::string bench_header(std::initializer_list<int> fields) {
  std::string out;
  char buf[16];
  for (int v : fields) {
    std::snprintf(buf, sizeof buf, "%8d", v);
    out += buf;
  }
  return out + std::string(80 - out.size(), ' ');
}

// Appends a marker line of 80 letters, a header that carries n, one label line and then n values
// of 16 columns, five to a line. For n = 60 that is 12 lines of 80 characters.
void bench_f_block(std::string& out, int n) {
  out += std::string(80, 'F') + "\n" + bench_header({n, 1, 0, 0, 0, 0, 0, 0, 0, 0}) + "\nlabels\n";
  char buf[32];
  for (int v = 1; v <= n; ++v) {
    std::snprintf(buf, sizeof buf, "%16.4f", 1.25 * v);
    out += buf;
    // The second test closes a short last line. When n is a multiple of 5 both tests hold for the
    // same value, and still one newline is written.
    if (v % 5 == 0 || v == n) out += "\n";
  }
}

std::string make_kp5_text(int cells) {
  std::string out;
  out += std::string(80, 'R') + "\n" + bench_header({12345, 0, 0, 0, 0, 0, 0, 0, 0, 0}) + "\n";
  out += std::string(80, 'A') + "\n" + bench_header({80, 0, 0, 0, 0, 0, 0, 0, 0, 0}) + "\n";
  // The visible text is 32 characters and the padding 48, which makes the 80 announced in the
  // header above it.
  out += "KP5 exp-0042  27-Dec-26 10:00:00" + std::string(48, ' ') + "\n";
  out += std::string(80, 'A') + "\n" + bench_header({60, 0, 0, 0, 0, 0, 0, 0, 0, 0}) + "\n";
  out += "Title :bench\tLocal Contact:x\tSAMPLE             :Si\tExperimentalist:y" + std::string(10, ' ') + "\n";
  out += std::string(80, 'S') + "\n" + bench_header({1, 2, 3, 4, 0, 6, 0, 0, 0, 0}) + "\n";
  for (int b = 0; b < 6; ++b) bench_f_block(out, 60);
  out += std::string(80, 'J') + "\n" + bench_header({cells, 0, 0, 0, 0, 0, 0, 0, 0, 0}) + "\n";
  // Eight values of 10 columns and a newline make 81 bytes a line, so 3000000 cells need 375000
  // lines or 30375000 bytes. The extra 100 covers a short last line, and the string need not grow
  // while the cells are appended.
  out.reserve(out.size() + static_cast<std::size_t>(cells) / 8 * 81 + 100);
  char buf[16];
  for (int v = 1; v <= cells; ++v) {
    // The largest product, 39000000, fits an int, and the values stay below 50000. With at most
    // five digits in 10 columns, blanks separate the numbers, which the strtol loop relies on.
    std::snprintf(buf, sizeof buf, "%10d", (v * 13) % 50000);
    out += buf;
    if (v % 8 == 0 || v == cells) out += "\n";
  }
  return out;
}

// Owns the temporary file: the constructor writes it, the destructor removes it. The text stays in
// memory for the two benchmarks that do not touch the disk.
struct Kp5_Fixture {
  std::string path;
  std::string text;
  Kp5_Fixture() {
    text = make_kp5_text(3000000);
    path = (std::filesystem::temp_directory_path() / ("rawdata_bench_" + std::to_string(::getpid()) + ".kp5")).string();
    // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
    // closed before a benchmark opens it.
    std::ofstream(path, std::ios::binary) << text;
  }
  ~Kp5_Fixture() { std::filesystem::remove(path); }
};

// Built on the first call and shared afterwards. The benchmarks call it ahead of their timed
// loops, so making the text is not measured.
const Kp5_Fixture& kp5() {
  static Kp5_Fixture f;
  return f;
}

void BM_Read_KP5_File(benchmark::State& state) {
  const auto& f = kp5();
  tavelox::rawdata::Powder_Numor_Type numor;
  for (auto _ : state) {
    tavelox::rawdata::Read_Powder_Numor_KP5(f.path, numor);
    if (tavelox::rawdata::Numor_Error || numor.N_Data != 3000000) state.SkipWithError("KP5 read failed");
    benchmark::DoNotOptimize(numor.Counts.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(f.text.size()));
}
BENCHMARK(BM_Read_KP5_File)->Unit(benchmark::kMillisecond);

void BM_Parse_KP5_Memory(benchmark::State& state) {
  const auto& f = kp5();
  tavelox::rawdata::Powder_Numor_Type numor;
  for (auto _ : state) {
    // The line index is built inside the loop, so its cost counts as part of the parse.
    const tavelox::rawdata::Numor_Lines lines(f.text, f.path);
    tavelox::rawdata::Read_Powder_Numor_KP5(lines, numor);
    benchmark::DoNotOptimize(numor.Counts.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(f.text.size()));
}
BENCHMARK(BM_Parse_KP5_Memory)->Unit(benchmark::kMillisecond);

// The floor: strtol over every number of the same bytes (no fixed columns,
// no checks), the numbers summed.
void BM_Strtol_Loop(benchmark::State& state) {
  const auto& f = kp5();
  for (auto _ : state) {
    const char* p = f.text.c_str();
    const char* end = p + f.text.size();
    long sum = 0;
    while (p < end) {
      char* next = nullptr;
      const long v = std::strtol(p, &next, 10);
      // No number starts here, so one character is skipped. In 27-Dec-26 the loop reads 27, steps
      // over the hyphen and the three letters, then reads -26.
      if (next == p) {
        ++p;
        continue;
      }
      sum += v;
      p = next;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(f.text.size()));
}
BENCHMARK(BM_Strtol_Loop)->Unit(benchmark::kMillisecond);

void BM_Find_Numor_Not_Found(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path store = fs::temp_directory_path() / ("rawdata_bench_store_" + std::to_string(::getpid()));
  fs::create_directories(store);
  platform::os::LocalTime t;
  // A fixed year keeps the number of cycles walked independent of the day the benchmark runs.
  t.year = 2024;
  const auto previous = platform::os::set_fixed_local_time(t);
  tavelox::rawdata::Reset_Rawdata();
  tavelox::rawdata::Set_Data_Directory(store.string());
  tavelox::rawdata::Set_Default_Temp_Directory();
  std::string path;
  for (auto _ : state) {
    tavelox::rawdata::Find_Numor_File(999999, "KP5", path);
    benchmark::DoNotOptimize(path.data());
  }
  // Puts back the clock setting saved above, so that benchmarks run later in this process do not
  // inherit the year 2024.
  platform::os::set_fixed_local_time(previous);
  fs::remove_all(store);
}
BENCHMARK(BM_Find_Numor_Not_Found)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
