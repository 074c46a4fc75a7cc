// Timing of the refinement of laminex: one iteration of the LMA fit of the
// two-type close-packing model (alpha, tz, scale, Chebyshev constant and U
// free) against its own simulated pattern of 1201 points: one evaluation
// (iflag 1) and five Jacobian columns (iflag 2), each a full spectrum with
// its broadening. The counter "model_evals" is the number of model patterns
// computed per iteration.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "laminex/driver/laminex_driver.h"
#include "platform/os/os_files.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
  return s;
}

std::string job(double a11, double tz, const std::string& ca, const std::string& cz, const std::string& mode,
                bool free_u) {
  std::string s = read_file(std::string(LAMINEX_RUN_DATA) + "/fit.flts");
  s = replace_all(s, "@A11", std::to_string(a11));
  s = replace_all(s, "@A12", std::to_string(1.0 - a11));
  s = replace_all(s, "@TZ", std::to_string(tz));
  s = replace_all(s, "@C11", ca);
  s = replace_all(s, "@C12", ca == "0" ? "0" : "-" + ca);
  s = replace_all(s, "@CZ", cz);
  if (free_u) s = replace_all(s, "3000 3000\n0 0 0 0 0 0", "3000 3000\n51.0 0 0 0 0 0");
  return replace_all(s, "@MODE", mode);
}

int run(const std::vector<std::string>& args, std::vector<std::string>& console) {
  laminex::Reset_Driver();
  laminex::Set_Console_Capture(&console);
  tavelox::textio::open_unit_text(tavelox::textio::kStdIn, "");
  return laminex::Run_Laminex(args);
}

// The set-up of the fit in a folder of its own: the observed pattern of the
// true model, then the job with five free parameters in run mode 3 (set-up
// without a fit). Returns the number of observed points.
int prepare(std::vector<std::string>& console) {
  const fs::path dir = fs::temp_directory_path() / "laminex_program_bench";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(std::string(LAMINEX_RUN_DATA) + "/data.sfc", dir / "data.sfc");
  platform::os::change_directory(dir.string());
  platform::os::set_env("ZENTHROP", std::nullopt);
  std::ofstream(dir / "sim.flts") << job(
      0.7, 0.5, "0", "0", "SIMULATION\nPOWDER 20 80 0.05 SCALEF 2.0 BCKG_LEVEL 50\nREPLACE_FILES\n", false);
  if (run({"laminex", "sim.flts"}, console) != 0) return 0;
  const auto& B = laminex::Stacking_State().Broadened_Spectrum;
  const auto& y = laminex::Driver().Simulated_Pattern;
  std::ofstream obs(dir / "obs.xys");
  obs << "XYDATA\nTITLE bench\nCOND: none\nFILE: none\nTEMP 295.0 300.0\nINTER 1.0 1.0 0 0.0\n! x y sigma\n";
  for (std::size_t i = 0; i < y.size(); ++i)
    obs << 20.0 + 0.05 * static_cast<double>(i) << " " << y[i] << " " << std::sqrt(50.0 + 2.0 * B[i]) << "\n";
  obs.close();
  std::ofstream(dir / "fit.flts") << job(
      0.6, 0.49, "11.0", "21.0",
      "LOCAL_OPTIMIZER SIMPLEX\nMXFUN 10\nEPS 0.1\nIOUT 0\nACC 0.1\nREPLACE_FILES\n"
      "EXPERIMENTAL\nFILE obs.xys 1.8 31.0\nFFORMAT XYSIGMA\nBGRCHEB 1\n45.0\n41.0\n",
      true);
  if (run({"laminex", "fit.flts"}, console) != 0) return 0;
  return laminex::Driver().pattern.Npts;
}

void BM_LMA_Iteration_Two_Types(benchmark::State& state) {
  std::vector<std::string> console;
  const int m = prepare(console);
  const int n = laminex::Laminex_State().refinement.n_params;
  if (m < 1 || n != 5) {
    state.SkipWithError("the refinement job could not be prepared");
    return;
  }
  std::vector<float> x(laminex::Laminex_State().refinement.param_value.begin(),
                       laminex::Laminex_State().refinement.param_value.begin() + n);
  std::vector<float> fvec(static_cast<std::size_t>(m)), xj(x);
  laminex::Driver().last_values = x;
  int iflag = 1;
  laminex::LMA_Model_Function(m, n, x, fvec, iflag);  // the first evaluation rebuilds everything
  const long long before = laminex::Driver().model_evaluations;
  for (auto _ : state) {
    iflag = 1;
    laminex::LMA_Model_Function(m, n, x, fvec, iflag);
    for (int p = 0; p < n; ++p) {
      xj = x;
      xj[static_cast<std::size_t>(p)] += 3.5e-4f * std::max(std::fabs(x[static_cast<std::size_t>(p)]), 0.05f);
      iflag = 2;
      laminex::LMA_Model_Function(m, n, xj, fvec, iflag);
    }
    benchmark::DoNotOptimize(fvec.data());
    console.clear();
  }
  const double evals = static_cast<double>(laminex::Driver().model_evaluations - before);
  state.counters["model_evals"] = benchmark::Counter(evals / static_cast<double>(state.iterations()));
  state.counters["points"] = m;
  laminex::Reset_Driver();
}
BENCHMARK(BM_LMA_Iteration_Two_Types)->Unit(benchmark::kMillisecond);

}  // namespace
