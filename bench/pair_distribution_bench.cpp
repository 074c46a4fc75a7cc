// Pairolin's calculation of G(r) (the pair sum with its histogram) on the
// structures the program is used for: nickel in a 4 x 4 x 4 super-cell (256
// atoms) up to 30 and 100 A, and a perovskite oxide in a 5 x 1 x 1
// super-cell (100 atoms) up to 50 A; and the sine transform of a measured
// F(Q) of 5000 points onto 3000 r points, with and without the modification
// function. bench/pair_distribution_peer.py times the tests' numpy reference
// (ase neighbour lists) on the same structures and the same sum in numpy.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "tools/pair_distribution/pair_distribution.h"

namespace pd = tools::pair_distribution;
namespace tx = tavelox::textio;

namespace {

// The root mean square of the first n values of g (the peer script checks
// the curves by it).
double rms(const std::vector<float>& g, int n) {
  double s = 0.0;
  const auto m = std::min(g.size(), static_cast<std::size_t>(std::max(n, 0)));
  for (std::size_t i = 0; i < m; ++i) s += static_cast<double>(g[i]) * g[i];
  return m > 0 ? std::sqrt(s / static_cast<double>(m)) : 0.0;
}

const char* const kNickel =
    "TITLE nickel\nradiation xrays\nCell 3.524 3.524 3.524 90 90 90\nSpgr F m -3 m\n"
    "Atom Ni1 NI 0 0 0 0.5 1.0\nSUPCEL 4 4 4 n\n";
const char* const kOxide =
    "TITLE oxide\nradiation neutrons\nCell 5.44 7.64 5.38 90 90 90\nSpgr P n m a\n"
    "Atom Ca1 CA 0.006 0.25 0.993 0.6 1.0\nAtom Ti1 TI 0.0 0.0 0.5 0.4 1.0\n"
    "Atom O1 O 0.571 0.25 0.073 0.7 1.0\nAtom O2 O 0.289 0.037 0.711 0.7 1.0\nSUPCEL 5 1 1 n\n";

// Reads the structure with its range and sets it up as the program does.
void prepare(const char* structure, double rmax) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("pdf_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string code = (dir / "job").string();
  std::ofstream(code + ".tvl") << structure << "PDF_RANGE 0.1 0.01 " << rmax << "\n";
  pd::Reset_PDF_Job();
  tx::open_unit_capture(61);
  tx::open_unit_capture(62);
  pd::PDF_Job_Data.Pdf_Out_Unit = 61;
  pd::PDF_Job_Data.Console_Unit = 62;
  bool ok = false;
  pd::Read_PDF_Input(code, "TVL", ok);
  if (ok) pd::Set_PDF_Scattering(ok);
  if (ok) ok = pd::Set_PDF_Range(pd::PDF_Job_Data.Pdf_Patterns[0]) >= 1;
  std::filesystem::remove_all(dir);
  if (!ok) throw std::runtime_error("the benchmark structure did not read");
  pd::PDF_Job_Data.Pdf_Phases[0].Pair_File_Given = true;
}

void compute(benchmark::State& state, const char* structure) {
  prepare(structure, static_cast<double>(state.range(0)));
  for (auto _ : state) {
    bool ok = false;
    pd::Compute_Phase_PDF(1, 1, pd::PDF_Job_Data.Pdf_Patterns[0], ok);
    benchmark::DoNotOptimize(pd::PDF_Job_Data.Pdf_Patterns[0].G_Calc.data());
    tx::open_unit_capture(62);  // the two CPU lines of each call
  }
  state.counters["pairs"] = static_cast<double>(pd::Pairs_PDF.Pair_Codes.size());
  const auto& p = pd::PDF_Job_Data.Pdf_Patterns[0];
  state.counters["G_rms"] = rms(p.G_Calc, p.Npts);
}

// F(Q) of 5000 points (Q = 0.01 .. 50) onto r = 0.1 .. 30 (3000 points).
void transform(benchmark::State& state, bool modif) {
  pd::Reset_PDF_Job();
  tx::open_unit_capture(62);
  pd::PDF_Job_Data.Console_Unit = 62;
  pd::Column_Table data;
  data.rows.resize(5000);
  for (std::size_t i = 0; i < data.rows.size(); ++i) {
    const float q = 0.01f * static_cast<float>(i + 1);
    data.rows[i] = {q, std::sin(2.5f * q) * std::exp(-0.002f * q * q)};
  }
  pd::Work_Pattern.Npts = 3000;
  pd::Allocate_PDF_Pattern(pd::Work_Pattern, 3000);
  for (int k = 0; k < 3000; ++k) pd::Work_Pattern.R_Values[static_cast<std::size_t>(k)] = 0.1f + 0.01f * static_cast<float>(k);
  pd::Work_Pattern.Modif_Given = modif;
  for (auto _ : state) {
    pd::Fourier_Transform_Data(data);
    benchmark::DoNotOptimize(pd::Work_Pattern.G_Obs.data());
    tx::open_unit_capture(62);
  }
  state.counters["G_rms"] = rms(pd::Work_Pattern.G_Obs, pd::Work_Pattern.Npts);
}

void BM_Nickel_256(benchmark::State& state) { compute(state, kNickel); }
void BM_Transform_5000x3000(benchmark::State& state) { transform(state, false); }
void BM_Transform_5000x3000_Modified(benchmark::State& state) { transform(state, true); }
void BM_Oxide_100(benchmark::State& state) { compute(state, kOxide); }

}  // namespace

BENCHMARK(BM_Nickel_256)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Oxide_100)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Transform_5000x3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Transform_5000x3000_Modified)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
