// Loading a full-size irrep database: a table in the layout of PIR_data.txt
// with all 10294 irreps, 12 operators each, matrices of dimension 8 (every
// tenth 12) with random coded elements, about 8.9 million reals, written once
// to the temporary folder. Reports the load time and the resident memory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "irrep_frontend/irrep_database.h"

namespace {

using namespace tools::irrep_database;

// Builds the whole table as one string. The fixed seed repeats the same draws on each run, so load
// times of successive runs compare like with like.
std::string full_size_table() {
  std::mt19937 rng(118);
  std::uniform_int_distribution<int> code(1, kNumConstants);
  const char* const texts[kNumConstants] = {"0",        "1",        "-1",       "0.50000",  "-0.50000", "0.25000",
                                            "-0.25000", "0.86603",  "-0.86603", "0.70711",  "-0.70711", "0.43301",
                                            "-0.43301", "0.68301",  "-0.68301", "0.18301",  "-0.18301"};
  std::string t = "Physically Irreducible Representations (benchmark table)\n2011 Version\nrandom elements\n";
  // The finished text comes to roughly 77 million characters, so this one reservation spares
  // repeated regrowth and copying.
  t.reserve(80u << 20);
  for (int n = 1; n <= kMaxIrreps; ++n) {
    const int dim = n % 10 == 0 ? 12 : 8;
    // An even n gets a k vector with free parameters, and each of its operators then carries one
    // extra line before the matrix.
    const bool free_k = n % 2 == 0;
    t += std::to_string(n) + " 1 \"P1\" \"GM1\" " + std::to_string(dim) + " 1 1 2 12\n";
    t += free_k ? "  0  0  0  1  1  0  0  2  0  0  0  0  0  0  0  0  1  0  0  2  0  0  0  0\n"
                : "  0  0  0  1  0  0  0  0  0  0  0  0  0  0  0  0  1  0  0  2  0  0  0  0\n";
    t += "  0  0  0  0  0  0  0  0\n";
    for (int m = 0; m < 12; ++m) {
      t += "   1   0   0   0   0   1   0   0   0   0   1   0   0   0   0   1\n";
      if (free_k) t += "  0  0  0  1\n";
      std::size_t column = 0;
      for (int e = 0; e < dim * dim; ++e) {
        // Codes are one-based and the array is zero-based: code 8 picks texts[7], "0.86603".
        const char* x = texts[code(rng) - 1];
        t += ' ';
        t += x;
        column += 1 + std::char_traits<char>::length(x);
        // The test follows the append, so a line may run past 70: at 70 characters, one more "
        // -0.86603" makes 79, then the line breaks.
        if (column > 70) {
          t += '\n';
          column = 0;
        }
      }
      // Ends a partly filled line only. If the last element has just caused a break, a second
      // newline would leave a blank line.
      if (column > 0) t += '\n';
    }
  }
  return t;
}

// The generated table's folder, removed at exit.
struct Table_Dir {
  // The process id keeps simultaneous runs from sharing, and deleting, one folder.
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("irrep_database_bench_" + std::to_string(::getpid()));
  Table_Dir() {
    std::filesystem::create_directories(path);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its size is taken.
    std::ofstream(path / "PIR_data.txt", std::ios::binary) << full_size_table();
  }
  ~Table_Dir() {
    // With an error code the removal reports failure without throwing, since an exception leaving
    // a destructor would end the program.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// The first call writes the table and later calls reuse it. Callers append the file name directly,
// hence the trailing slash.
std::string table_dir() {
  static const Table_Dir dir;
  return dir.path.string() + "/";
}

// Scans the Linux status file word by word for the resident size, given in kB: 204800 gives 200.0.
// Returns 0 if the file or the entry is absent.
double resident_mib() {
  std::ifstream f("/proc/self/status");
  std::string key;
  while (f >> key) {
    if (key == "VmRSS:") {
      double kib = 0;
      f >> kib;
      return kib / 1024.0;
    }
    f.ignore(1 << 16, '\n');
  }
  return 0.0;
}

void BM_LoadFullSizeDatabase(benchmark::State& state) {
  // Called ahead of the timing loop, so generating and writing the table is not counted.
  const std::string dir = table_dir();
  const auto bytes = std::filesystem::file_size(dir + "PIR_data.txt");
  for (auto _ : state) {
    const bool ok = pir_data_read(dir);
    if (!ok) {
      state.SkipWithError(PIR_Error_Text.c_str());
      break;
    }
    benchmark::DoNotOptimize(ok);
  }
  state.counters["file_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
  // Read after the last load; it covers the whole process, not the database alone.
  state.counters["resident_MiB"] = resident_mib();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_LoadFullSizeDatabase)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
