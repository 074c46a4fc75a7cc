// libFuzzer entry of the annealing conditions and the annealers: the input's
// lines are the job lines of a SIM_ANN block (TEMPARM, ALGOR_T, THRESHOLD,
// SEEDVAL, INITCON, COSTNAM), and its first line may also give up to six
// parameters as groups of four numbers (lower and upper limit, step,
// boundary condition). The conditions are read and checked as the
// optimisation program reads them, held to a short schedule (at most 6
// temperatures of 40 cycles, 5 configurations), and the single- or the
// multi-configuration annealer (with local optimisation when the input's
// last byte is odd) then minimises a sum of squares. Any crash, leak,
// write past an array or undefined behaviour is a finding, as is a best
// cost that is not the cost of its state, or a state outside hard limits.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/random_continuous.h"
#include "optimise/anneal/anneal.h"

namespace {

float squares(std::span<const float> x) {
  float s = 0.0f;
  for (std::size_t i = 0; i < std::min<std::size_t>(x.size(), 6); ++i) s += (x[i] - 0.3f) * (x[i] - 0.3f);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace an = tavelox::anneal;
  constexpr std::size_t kMaxInput = 1 << 13;
  const std::string text(reinterpret_cast<const char*>(data), size < kMaxInput ? size : kMaxInput);
  an::Reset_Anneal_State();
  tavelox::random::Reset_Random_State();
  tavelox::structure_io::File_Lines_Type lines;
  std::size_t at = 0;
  while (at <= text.size() && lines.Line.size() < 200) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.Line.push_back(tavelox::textio::padded(text.substr(at, std::min<std::size_t>(end - at, 256)), 256));
    at = end + 1;
  }
  lines.Nlines = static_cast<int>(lines.Line.size());

  // The parameters: from the first line, or three in [0, 1] and two in
  // [-2, 2] by default.
  std::vector<std::array<float, 3>> bounds;
  std::vector<int> bcond;
  {
    std::istringstream first(text.substr(0, text.find('\n')));
    float lo = 0.0f, hi = 0.0f, step = 0.0f;
    int bc = 0;
    while (bounds.size() < 6 && first >> lo >> hi >> step >> bc) {
      bounds.push_back({lo, hi, step});
      bcond.push_back(bc);
    }
  }
  if (bounds.empty()) {
    bounds = {{0.0f, 1.0f, 0.1f}, {0.0f, 1.0f, 0.1f}, {0.0f, 1.0f, 0.1f}, {-2.0f, 2.0f, 0.4f}, {-2.0f, 2.0f, 0.4f}};
    bcond = {1, 1, 1, 0, 0};
  }
  const int npar = static_cast<int>(bounds.size());
  std::vector<std::string> names;
  std::vector<float> values;
  for (int i = 0; i < npar; ++i) {
    names.push_back("p" + std::to_string(i + 1));
    values.push_back(bounds[static_cast<std::size_t>(i)][0]);
  }

  an::SimAnn_Conditions_Type c;
  an::Read_SimAnn_Conditions(lines, c);
  if (an::SAnn_Error) return 0;
  std::ostringstream listing;
  an::Write_SimAnn_Conditions(listing, c);
  c.num_temps = std::min(c.num_temps, 6);
  c.nm_cycl = std::min(c.nm_cycl, 40);
  c.num_therm = std::min(c.num_therm, 39);
  c.num_conf = std::min(c.num_conf, 5);
  if (c.seed == 0) c.seed = 1;  // the clock's seed would not repeat a finding
  const an::Cost_Ref cost(&squares);
  const auto check = [&](std::span<const float> best, float best_cost, std::span<const float> low,
                         std::span<const float> high) {
    for (int i = 0; i < npar; ++i) {
      const auto k = static_cast<std::size_t>(i);
      // A periodic parameter may end a whole turn away (the local
      // optimisation wraps once), which is the same state; between limits
      // that coincide there is no turn.
      const bool periodic = bcond[k] != 0 && low[k] != high[k];
      if (!periodic && std::isfinite(low[k]) && std::isfinite(high[k]) && low[k] <= high[k] &&
          (best[k] < low[k] || best[k] > high[k])) {
        std::fprintf(stderr, "parameter %d: %g outside [%g, %g]\n", i + 1, best[k], low[k], high[k]);
        __builtin_trap();
      }
    }
    if (std::isfinite(best_cost) && std::fabs(squares(best) - best_cost) > 1e-3f * (1.0f + std::fabs(best_cost))) {
      std::fprintf(stderr, "best cost %g, the cost of the best state %g\n", best_cost, squares(best));
      __builtin_trap();
    }
  };
  if (c.num_conf == 1) {
    an::State_Vector_Type vs;
    an::Set_State_Vector(npar, bcond, bounds, names, values, vs);
    if (!an::SAnn_Error) an::Validate_State_Vector(c, vs);
    if (an::SAnn_Error) return 0;
    an::Write_State_Vector(listing, vs, "INITIAL STATE");
    an::Simanneal_Gen(cost, c, vs, listing);
    if (!an::SAnn_Error) check(vs.best_config, vs.cost, vs.low, vs.high);
  } else {
    an::MultiState_Vector_Type mv;
    an::Set_MultiState_Vector(npar, c.num_conf, bcond, bounds, names, values, mv);
    if (!an::SAnn_Error) an::Validate_MultiState_Vector(c, mv);
    if (an::SAnn_Error) return 0;
    an::Write_MultiState_Vector(listing, mv, "INITIAL STATE");
    if (size > 0 && (data[size - 1] & 1) != 0) {
      an::SimAnneal_MultiConf_LocalOpt(cost, c, mv, listing);
    } else {
      an::SimAnneal_MultiConf(cost, c, mv, listing);
    }
  }
  return 0;
}
