// Reading 10^6-point pattern files: the constant-step layout (a range line
// and free-format counts), the column layout (x, y, sigma a line), a UXD scan
// (eight counts a line) and an XRDML scan (every count on one line), through
// this library's readers and, when the benchmark was built with it, through
// Debian's xylib (libxy-dev) reading the same files as its own formats (its
// values checked against ours first, counter vs_ours).
// Items per second are points per second.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "foundations/textio_units.h"
#include "patterns/patterns.h"

#if defined(TAVELOX_BENCH_XYLIB)
#include <xylib/xylib.h>
#endif

namespace patterns_bench {

namespace tp = tavelox::patterns;
// Several literals below are worked out from this count: the range line's end 999.999 is 999999
// steps of 0.001, and the XRDML end position 104.9999 is 5.0 plus 999999 steps of 0.0001. Change
// them together, or the headers will no longer describe the counts that follow.
constexpr int kPoints = 1000000;
// The one unit number for every read by unit here; each use closes it again before the next one
// opens it.
constexpr int kUnit = 40;

// A repeatable count between 200 and 5199, so that all four files hold the same series. For i = 1
// it is 200 + 7919 % 5000 = 3119. The product reaches about 7.9e9 at the last point, beyond a
// 32-bit int, hence the long long.
int count_at(int i) { return 200 + static_cast<int>((static_cast<long long>(i) * 7919) % 5000); }

// The files' folder, taken away when the program ends.
struct Folder {
  // Empty until folder() has made the directory; the destructor then has nothing to remove.
  std::filesystem::path path;
  ~Folder() {
    // The error_code overload reports a failed removal without throwing; an exception leaving a
    // destructor would end the program.
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};
// At namespace scope, so the folder outlives every benchmark and goes at normal program exit.
Folder made_folder;

const std::string& folder() {
  // The static is initialised on the first call, so the folder is made once. Its name is fixed,
  // and create_directories accepts a folder left from an earlier run.
  static const std::string dir = [] {
    const auto d = std::filesystem::temp_directory_path() / "patterns_bench";
    std::filesystem::create_directories(d);
    made_folder.path = d;
    return d.string();
  }();
  return dir;
}

const std::string& dat_file() {
  // The file is written on the first call and later calls return the stored path. The stream is a
  // local of the lambda, so it is flushed and closed before any caller gets the path. The other
  // three file makers work the same way.
  static const std::string path = [] {
    const std::string p = folder() + "/million.dat";
    std::ofstream out(p);
    out << "! Scattering variable: TOF\nOne million points\n0.0 0.001 999.999\n";
    // Ten counts a line: the newline follows i = 9, 19 and so on. As 10 divides 10^6, the last
    // line is full and also ends in a newline.
    for (int i = 0; i < kPoints; ++i) out << count_at(i) << ((i % 10 == 9) ? '\n' : ' ');
    return p;
  }();
  return path;
}

const std::string& column_file() {
  static const std::string path = [] {
    const std::string p = folder() + "/million.xy";
    std::ofstream out(p);
    out << "One million points in columns\n";
    char line[64];
    for (int i = 0; i < kPoints; ++i) {
      // Positions run from 5.00000 to 104.99990; five decimals keep neighbours, 0.0001 apart,
      // distinct. The longest line has 21 characters, well within the buffer.
      std::snprintf(line, sizeof line, "%.5f %d %.3f\n", 5.0 + 0.0001 * i, count_at(i), 0.5 + 0.001 * (i % 1000));
      out << line;
    }
    return p;
  }();
  return path;
}

const std::string& uxd_file() {
  static const std::string path = [] {
    const std::string p = folder() + "/million.uxd";
    std::ofstream out(p);
    out << "; one million counts\n_DRIVE='COUPLED'\n_STEPTIME=1.0\n_STEPSIZE=0.0001\n_STEPCOUNT=" << kPoints
        << "\n_START=5.0\n_2THETA=5.0\n_COUNTS\n";
    // Eight divides 10^6 as well, which gives 125000 full lines.
    for (int i = 0; i < kPoints; ++i) out << count_at(i) << ((i % 8 == 7) ? '\n' : ' ');
    return p;
  }();
  return path;
}

const std::string& xrdml_file() {
  static const std::string path = [] {
    const std::string p = folder() + "/million.xrdml";
    std::ofstream out(p);
    // The header gives the two end positions and no step; the step follows from the number of
    // counts, (104.9999 - 5.0) / 999999 = 0.0001.
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xrdMeasurements>\n<xrdMeasurement measurementType=\"Scan\">\n"
           "<usedWavelength intended=\"K-Alpha 1\">\n<kAlpha1 unit=\"Angstrom\">1.5405980</kAlpha1>\n"
           "<kAlpha2 unit=\"Angstrom\">1.5444260</kAlpha2>\n<kBeta unit=\"Angstrom\">1.3922500</kBeta>\n"
           "<ratioKAlpha2KAlpha1>0.5000</ratioKAlpha2KAlpha1>\n</usedWavelength>\n<scan appendNumber=\"0\">\n"
           "<dataPoints>\n<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>5.0</startPosition>\n"
           "<endPosition>104.9999</endPosition>\n</positions>\n<intensities unit=\"counts\">";
    // The space goes before every count but the first, so none touches the tags. The single line
    // comes to nearly 5 MB.
    for (int i = 0; i < kPoints; ++i) out << (i == 0 ? "" : " ") << count_at(i);
    out << "</intensities>\n</dataPoints>\n</scan>\n</xrdMeasurement>\n</xrdMeasurements>\n";
    return p;
  }();
  return path;
}

// Through the dispatch by file name, as a program loads a pattern.
void read_by_name(benchmark::State& state, const std::string& path, const char* keyword) {
  tp::Diffraction_Pattern_Type pat;
  // The caller has evaluated the path by now, so writing the file is not part of the time.
  for (auto _ : state) {
    tp::Read_Diffraction_Pattern(path, pat, std::string_view(keyword));
    // Failure is read from the library's shared error flag; the point count is tested too, so that
    // a partial read does not pass as a full one.
    if (tp::DiffPatt_Error || pat.Npts != kPoints) state.SkipWithError(std::string(tp::DiffPatt_Error_Text.trimmed()).c_str());
    benchmark::DoNotOptimize(pat.Y.data());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

// Read is anything callable with a unit number and a pattern.
template <typename Read>
void read_ours(benchmark::State& state, const std::string& path, Read read) {
  tp::Diffraction_Pattern_Type pat;
  for (auto _ : state) {
    // Opening and closing belong to the timed work, and each pass starts again at the top of the
    // file.
    tavelox::textio::open_unit(kUnit, path, tavelox::textio::OpenMode::Read);
    read(kUnit, pat);
    tavelox::textio::close_unit(kUnit);
    if (tp::DiffPatt_Error || pat.Npts != kPoints) state.SkipWithError(std::string(tp::DiffPatt_Error_Text.trimmed()).c_str());
    benchmark::DoNotOptimize(pat.Y.data());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_ConstantStep_Tavelox(benchmark::State& state) { read_ours(state, dat_file(), &tp::Read_Pattern_Dat); }
void BM_Columns_Tavelox(benchmark::State& state) {
  read_ours(state, column_file(), [](int unit, tp::Diffraction_Pattern_Type& pat) { tp::Read_Pattern_XYSigma(unit, pat); });
}
void BM_Uxd_Tavelox(benchmark::State& state) { read_by_name(state, uxd_file(), "SOCABIM"); }
void BM_Xrdml_Tavelox(benchmark::State& state) { read_by_name(state, xrdml_file(), "PANALYTICAL"); }
BENCHMARK(BM_ConstantStep_Tavelox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Columns_Tavelox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Uxd_Tavelox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Xrdml_Tavelox)->Unit(benchmark::kMillisecond);

#if defined(TAVELOX_BENCH_XYLIB)
// Our reading of the file (as the benchmark of ours reads it) beside xylib's,
// once, untimed: the largest difference of the positions and of the counts,
// each relative to its largest value (1 when the two read other numbers of
// points).
template <typename Read>
double xylib_difference(const std::string& path, const char* format, Read read) {
  tp::Diffraction_Pattern_Type pat;
  read(pat);
  // 1.0 stands for "no comparison possible": it is far above the 1e-6 that read_xylib accepts.
  // Both early returns come before there is a dataset to free.
  if (tp::DiffPatt_Error || pat.Npts != kPoints) return 1.0;
  void* ds = xylib_load_file(path.c_str(), format, nullptr);
  if (ds == nullptr) return 1.0;
  void* block = xylib_get_block(ds, 0);
  double worst = 1.0;
  // Blocks and rows are counted from 0, but the data columns from 1: here 1 is the position and 2
  // the count.
  if (xylib_count_rows(block, 2) == kPoints) {
    double dx = 0.0, dy = 0.0, tx = 0.0, ty = 0.0;
    for (int r = 0; r < kPoints; ++r) {
      const double x = xylib_get_data(block, 1, r), y = xylib_get_data(block, 2, r);
      const auto k = static_cast<std::size_t>(r);
      dx = std::max(dx, std::abs(pat.X[k] - x)), tx = std::max(tx, std::abs(x));
      dy = std::max(dy, std::abs(pat.Y[k] - y)), ty = std::max(ty, std::abs(y));
    }
    // The worse of the two ratios. One count off gives 1 / 5199, about 1.9e-4, and is refused; a
    // position off by 0.00001 near 105 gives about 1e-7 and passes. The divisors are above zero
    // because the files hold positive values.
    worst = std::max(dx / tx, dy / ty);
  }
  // The block belongs to the dataset, so this comes after the last read from it.
  xylib_free_dataset(ds);
  return worst;
}

void read_dat(tp::Diffraction_Pattern_Type& pat) {
  tavelox::textio::open_unit(kUnit, dat_file(), tavelox::textio::OpenMode::Read);
  tp::Read_Pattern_Dat(kUnit, pat);
  tavelox::textio::close_unit(kUnit);
}
void read_columns(tp::Diffraction_Pattern_Type& pat) {
  tavelox::textio::open_unit(kUnit, column_file(), tavelox::textio::OpenMode::Read);
  tp::Read_Pattern_XYSigma(kUnit, pat);
  tavelox::textio::close_unit(kUnit);
}
void read_uxd(tp::Diffraction_Pattern_Type& pat) { tp::Read_Diffraction_Pattern(uxd_file(), pat, "SOCABIM"); }
void read_xrdml(tp::Diffraction_Pattern_Type& pat) { tp::Read_Diffraction_Pattern(xrdml_file(), pat, "PANALYTICAL"); }

// xylib's reading of the same file, every value of its columns touched once
// (after the check of its values against ours).
template <typename Read>
void read_xylib(benchmark::State& state, const std::string& path, const char* format, Read ours) {
  const double difference = xylib_difference(path, format, ours);
  state.counters["vs_ours"] = difference;
  // Written as a negated <= so that a NaN difference is refused too; a plain > would let it
  // through.
  if (!(difference <= 1e-6)) {
    state.SkipWithError(("xylib's values differ from ours by " + std::to_string(difference)).c_str());
    return;
  }
  for (auto _ : state) {
    void* ds = xylib_load_file(path.c_str(), format, nullptr);
    if (ds == nullptr) {
      state.SkipWithError("xylib could not read the file");
      break;
    }
    void* block = xylib_get_block(ds, 0);
    const int columns = xylib_count_columns(block);
    const int rows = xylib_count_rows(block, 2);
    double sum = 0.0;
    // Columns run from 1 to the last inclusive, rows from 0. The sum makes every value needed, so
    // no fetch can be dropped.
    for (int c = 1; c <= columns; ++c)
      for (int r = 0; r < rows; ++r) sum += xylib_get_data(block, c, r);
    benchmark::DoNotOptimize(sum);
    // Freed inside the loop, so each pass pays for a whole load and release and memory does not
    // grow with the iterations.
    xylib_free_dataset(ds);
    if (rows != kPoints) state.SkipWithError("xylib read another number of points");
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
void BM_ConstantStep_Xylib(benchmark::State& state) { read_xylib(state, dat_file(), "riet7", read_dat); }
void BM_Columns_Xylib(benchmark::State& state) { read_xylib(state, column_file(), "text", read_columns); }
void BM_Uxd_Xylib(benchmark::State& state) { read_xylib(state, uxd_file(), "uxd", read_uxd); }
void BM_Xrdml_Xylib(benchmark::State& state) { read_xylib(state, xrdml_file(), "xrdml", read_xrdml); }
BENCHMARK(BM_ConstantStep_Xylib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Columns_Xylib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Uxd_Xylib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Xrdml_Xylib)->Unit(benchmark::kMillisecond);
#endif

}  // namespace patterns_bench
