// Oddira's database: the text load of all 1651 groups, the load of the
// binary copy and a lookup over the whole table (from the committed gzip
// copy of the generated database, decompressed once before timing).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/magnetic_groups/magnetic_groups.h"

namespace mg = tools::magnetic_groups;

namespace {

// The static string is filled on the first call and shared by the three benchmarks; later calls
// return the same text without touching the gzip file.
const std::string& database_text() {
  static const std::string text = [] {
    std::string out;
    // A null handle from gzopen skips both the read loop and gzclose, which leaves the text empty.
    gzFile f = gzopen(MAGNETIC_DATA_GZ, "rb");
    char buf[65536];
    // gzread gives 0 at the end of the data and -1 on an error; both end the loop, so the cast to
    // an unsigned size only sees positive counts.
    int n = 0;
    while (f && (n = gzread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    if (f) gzclose(f);
    return out;
  }();
  return text;
}

void BM_MagneticTextLoad(benchmark::State& state) {
  for (auto _ : state) {
    // A new database for each pass, so that no load starts from the records of the one before.
    mg::Magnetic_Group_Database db;
    std::istringstream in(database_text());
    const auto r = mg::read_magnetic_text(in, "magnetic_data.txt", db, true);
    if (!r.ok) state.SkipWithError(r.message.c_str());
    benchmark::DoNotOptimize(db.groups.data());
  }
}
BENCHMARK(BM_MagneticTextLoad)->Unit(benchmark::kMillisecond);

void BM_MagneticBinaryLoad(benchmark::State& state) {
  mg::Magnetic_Group_Database db;
  std::istringstream in(database_text());
  (void)mg::read_magnetic_text(in, "magnetic_data.txt", db, true);
  // The binary copy is written once before the loop and removed after it, so the passes time
  // reading alone.
  const std::string path = "magnetic_bench_copy.bin";
  (void)mg::write_magnetic_binary(db, path);
  for (auto _ : state) {
    mg::Magnetic_Group_Database back;
    const auto r = mg::read_magnetic_binary(path, back);
    if (!r.ok) state.SkipWithError(r.message.c_str());
    benchmark::DoNotOptimize(back.groups.data());
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_MagneticBinaryLoad)->Unit(benchmark::kMillisecond);

void BM_MagneticLookup(benchmark::State& state) {
  mg::Magnetic_Group_Database db;
  std::istringstream in(database_text());
  (void)mg::read_magnetic_text(in, "magnetic_data.txt", db, true);
  int litvin = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(mg::find_by_litvin(db, litvin));
    benchmark::DoNotOptimize(mg::find_by_og_label(db, "55.4.444"));
    // Steps through 1 to 1651 and wraps: 1650 gives 1651, and 1651 gives 0 + 1 = 1. The label
    // looked up above stays the same.
    litvin = litvin % 1651 + 1;
  }
}
BENCHMARK(BM_MagneticLookup);

}  // namespace
