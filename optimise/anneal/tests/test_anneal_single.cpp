// Single-configuration annealing: test functions with known minima, the
// Metropolis acceptance against exp(-dE/T), the statistics without fixed
// parameters, constant steps, reproducibility of a fixed seed, the new-best
// hook and the annealing log.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "optimise/anneal/tests/test_anneal_support.h"
#include "testing/test_support_temp_folder.h"

namespace tavelox::anneal::test {
namespace {

// Runs the annealer with its console lines captured; returns the listing.
template <class F>
std::string run(F& f, SimAnn_Conditions_Type& c, State_Vector_Type& vs, std::string_view log = {},
                const New_Best_Hook& hook = {}, std::string* console = nullptr) {
  std::ostringstream listing;
  testing::internal::CaptureStdout();
  Simanneal_Gen(f, c, vs, listing, log, hook);
  std::string out = testing::internal::GetCapturedStdout();
  if (console) *console = out;
  return listing.str();
}

SimAnn_Conditions_Type conditions(float t_ini, float anneal, int num_temps, int nm_cycl, int seed) {
  SimAnn_Conditions_Type c;
  c.T_ini = t_ini;
  c.anneal = anneal;
  c.num_temps = num_temps;
  c.nm_cycl = nm_cycl;
  c.seed = seed;
  c.accept = 0.001f;
  return c;
}

// scipy.optimize.rosen: sum 100 (x[i+1] - x[i]^2)^2 + (1 - x[i])^2, minimum 0 at all ones.
float rosen(std::span<const float> x, int n) {
  double s = 0.0;
  for (int i = 0; i + 1 < n; ++i) {
    const double a = x[static_cast<std::size_t>(i)], b = x[static_cast<std::size_t>(i) + 1];
    s += 100.0 * (b - a * a) * (b - a * a) + (1.0 - a) * (1.0 - a);
  }
  return static_cast<float>(s);
}

TEST(AnnealSingle, RosenbrockFourDimensions) {
  auto f = [](std::span<const float> x) { return rosen(x, 4); };
  SimAnn_Conditions_Type c = conditions(1.0f, 0.9f, 400, 50, 2718);
  c.accept = 1.0e-4f;
  State_Vector_Type vs = box_vector(4, -2.0f, 2.0f);
  run(f, c, vs);
  ASSERT_FALSE(SAnn_Error);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(vs.best_config[static_cast<std::size_t>(i)], 1.0f, 1e-3);
  }
}

TEST(AnnealSingle, CosineModulatedSixDimensionsGlobalMinimum) {
  // sum x^2 + 2 (1 - cos 2 pi x): a local minimum near every integer point
  // of [-5, 5]^6 (11^6 of them), the global one (0) at the origin. Slow
  // cooling; with this seed the walker settles in the global basin.
  auto f = [](std::span<const float> x) {
    double s = 0.0;
    for (std::size_t i = 0; i < 6; ++i) s += x[i] * x[i] + 2.0 * (1.0 - std::cos(2.0 * std::numbers::pi * x[i]));
    return static_cast<float>(s);
  };
  SimAnn_Conditions_Type c = conditions(5.0f, 0.97f, 400, 30, 5);
  State_Vector_Type vs = box_vector(6, -5.12f, 5.12f);
  run(f, c, vs);
  ASSERT_FALSE(SAnn_Error);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(vs.best_config[static_cast<std::size_t>(i)], 0.0f, 1e-3f);
  }
  EXPECT_LT(vs.cost, 1e-4f);
}

// A cost whose every trial lies dE above the accepted cost. The two
// parameters alternate, so at each call the value of the parameter moved
// before tells whether that move was taken.
struct Fixed_Rise {
  float dE;
  float level = 0.0f;
  float last = 0.0f;
  std::array<float, 2> prev{};
  int calls = 0;
  long long accepted = 0;
  float operator()(std::span<const float> x) {
    // Call k >= 1 after the first moves parameter (k - 1) % 2.
    if (calls > 1) {
      const auto before = static_cast<std::size_t>((calls - 2) % 2);  // moved by the previous call
      if (x[before] == prev[before]) {
        level = last;
        ++accepted;
      }
    }
    prev = {x[0], x[1]};
    ++calls;
    last = calls == 1 ? 0.0f : level + dE;
    return last;
  }
};

struct Acceptance_Case {
  const char* name;
  float dE;
  float T;
};
void PrintTo(const Acceptance_Case& c, std::ostream* os) { *os << c.name; }

const Acceptance_Case kAcceptance_Cases[] = {
    {"half_kT", 0.5f, 1.0f}, {"one_kT", 1.0f, 1.0f}, {"three_kT", 3.0f, 1.0f}, {"rise_100_kT_never", 100.0f, 1.0f},
};

class AnnealAcceptance : public ::testing::TestWithParam<Acceptance_Case> {};

TEST_P(AnnealAcceptance, FractionIsBoltzmann) {
  const Acceptance_Case& ac = GetParam();
  Fixed_Rise f{ac.dE};
  SimAnn_Conditions_Type c = conditions(ac.T, 0.9f, 1, 4000, 4242);
  c.nalgor = 2;
  State_Vector_Type vs = box_vector(2, 0.0f, 1.0f);
  run(f, c, vs);
  ASSERT_FALSE(SAnn_Error);
  const double trials = 2.0 * 4000 - 1;  // the last move's fate is never seen
  const double p = std::exp(-static_cast<double>(ac.dE) / ac.T);
  const double frac = static_cast<double>(f.accepted) / trials;
  EXPECT_NEAR(frac, p, 3.0 * std::sqrt(p * (1.0 - p) / trials) + 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Metropolis, AnnealAcceptance, ::testing::ValuesIn(kAcceptance_Cases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(AnnealSingle, FixedParametersLeftOutOfAcceptanceAndSteps) {
  // A flat cost accepts every move: 100 % of the varied parameter's moves,
  // whatever the number of fixed parameters beside it.
  auto flat = [](std::span<const float>) { return 1.0f; };
  SimAnn_Conditions_Type c = conditions(1.0f, 0.9f, 1, 10, 99);
  c.nalgor = 1;
  State_Vector_Type vs = box_vector(3, 0.0f, 1.0f, 0, 0.5f);
  vs.low[1] = vs.high[1] = 0.5f;  // fixed by its limits
  vs.low[2] = vs.high[2] = 0.5f;
  vs.step = {};
  vs.step[0] = 0.1f;
  const std::string listing = run(flat, c, vs);
  ASSERT_FALSE(SAnn_Error);
  EXPECT_NE(listing.find(" (%Acc): 100.000  <Step>:   0.10000"), std::string::npos) << listing;
  EXPECT_FLOAT_EQ(vs.best_config[1], 0.5f);
  EXPECT_FLOAT_EQ(vs.best_config[2], 0.5f);
  EXPECT_EQ(vs.code[1], 0);
}

TEST(AnnealSingle, ConstantStepsNeverChange) {
  auto f = [](std::span<const float> x) { return x[0] * x[0] + x[1] * x[1]; };
  SimAnn_Conditions_Type c = conditions(1.0f, 0.8f, 6, 10, 7);
  c.nalgor = 2;
  State_Vector_Type vs = box_vector(2, -1.0f, 1.0f);
  vs.step = {};
  vs.step[0] = 0.3f;
  vs.step[1] = 0.05f;
  const std::string listing = run(f, c, vs);
  EXPECT_FLOAT_EQ(vs.step[0], 0.3f);
  EXPECT_FLOAT_EQ(vs.step[1], 0.05f);
  std::size_t count = 0;
  for (std::size_t p = listing.find("<Step>:   0.17500"); p != std::string::npos;
       p = listing.find("<Step>:   0.17500", p + 1))
    ++count;
  EXPECT_EQ(count, 6u);
}

// Periodic parameters with given steps wider than their range (the steps
// are kept at the first temperature with nalgor 1, always with nalgor 2):
// every trial the cost sees, the best and the last state stay within the
// limits, on a cost of period 1 whose minimum lies inside them.
struct Wide_Step_Case {
  const char* name;
  int nalgor;
  float low, high, step;
};
void PrintTo(const Wide_Step_Case& c, std::ostream* os) { *os << c.name; }

const Wide_Step_Case kWide_Step_Cases[] = {
    {"given_steps_three_ranges", 1, 0.0f, 1.0f, 3.0f},
    {"constant_steps_three_ranges", 2, 0.0f, 1.0f, 3.0f},
    {"constant_steps_off_origin", 2, -0.5f, 0.5f, 7.5f},
};

class AnnealWideStep : public ::testing::TestWithParam<Wide_Step_Case> {};

TEST_P(AnnealWideStep, PeriodicTrialsStayWithinTheLimits) {
  const Wide_Step_Case& w = GetParam();
  float lowest = 1.0e30f, highest = -1.0e30f;
  auto f = [&](std::span<const float> x) {
    for (std::size_t k = 0; k < 2; ++k) {
      lowest = std::min(lowest, x[k]);
      highest = std::max(highest, x[k]);
    }
    const double a = std::sin(std::numbers::pi * (x[0] - 0.3)), b = std::sin(std::numbers::pi * (x[1] + 0.2));
    return static_cast<float>(a * a + b * b);
  };
  SimAnn_Conditions_Type c = conditions(1.0f, 0.8f, 12, 30, 4242);
  c.nalgor = w.nalgor;
  State_Vector_Type vs = box_vector(2, w.low, w.high, 1, 0.5f * (w.low + w.high));
  vs.step[0] = vs.step[1] = w.step;
  run(f, c, vs);
  ASSERT_FALSE(SAnn_Error);
  EXPECT_GE(lowest, w.low);
  EXPECT_LE(highest, w.high);
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_GE(vs.best_config[k], w.low) << "parameter " << k + 1;
    EXPECT_LE(vs.best_config[k], w.high) << "parameter " << k + 1;
    EXPECT_GE(vs.state[k], w.low) << "parameter " << k + 1;
    EXPECT_LE(vs.state[k], w.high) << "parameter " << k + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Periodic, AnnealWideStep, ::testing::ValuesIn(kWide_Step_Cases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// A flat cost takes every move, so with one parameter the state after each
// Monte Carlo cycle is the trial the cost saw last: the sigma of the run is
// the spread of those trials, 0.783 +- 3e-4, where sums of x and x^2 in
// single precision lose the variance to cancellation.
TEST(AnnealSingle, SigmaOfASmallSpreadAboutALargeMean) {
  std::vector<float> seen;
  auto flat = [&seen](std::span<const float> x) {
    seen.push_back(x[0]);
    return 1.0f;
  };
  SimAnn_Conditions_Type c = conditions(1.0f, 0.9f, 1, 400, 2357);
  c.nalgor = 2;
  State_Vector_Type vs = box_vector(1, 0.7825f, 0.7835f, 0, 0.783f);
  vs.step[0] = 3.0e-4f;
  const std::string listing = run(flat, c, vs);
  ASSERT_FALSE(SAnn_Error);
  // The first call is the initial configuration, the last the final one
  // at the best; the 400 between are the cycles.
  ASSERT_EQ(seen.size(), 402u);
  // numpy 1.24.2, np.std of the 400 float32 trials of this seed (taken once
  // from the cost routine), in float64: 0.000248682084. The same trials
  // here, two passes in double, tie the sequence to that value.
  constexpr double kNumpySigma = 0.000248682084;
  double mean = 0.0, var = 0.0;
  for (std::size_t i = 1; i <= 400; ++i) mean += seen[i];
  mean /= 400.0;
  for (std::size_t i = 1; i <= 400; ++i) var += (seen[i] - mean) * (seen[i] - mean);
  ASSERT_NEAR(std::sqrt(var / 400.0), kNumpySigma, 1.0e-11);
  const std::size_t at = listing.find(" -> Configuration parameters :");
  ASSERT_NE(at, std::string::npos) << listing;
  std::smatch m;
  const std::string tail = listing.substr(at);
  ASSERT_TRUE(std::regex_search(tail, m, std::regex(R"(x1\s+(\S+)\s+(\S+))"))) << tail;
  EXPECT_NEAR(std::stod(m[2].str()), kNumpySigma, 6.0e-6) << tail;  // printed f16.5
}

TEST(AnnealSingle, FixedSeedRepeatsTheRunSeedZeroDiffers) {
  auto f = [](std::span<const float> x) { return rosen(x, 3); };
  auto once = [&](int seed, State_Vector_Type& vs, std::string& console) {
    SimAnn_Conditions_Type c = conditions(1.0f, 0.8f, 20, 10, seed);
    vs = box_vector(3, -2.0f, 2.0f);
    return run(f, c, vs, {}, {}, &console);
  };
  State_Vector_Type a, b, z;
  std::string ca, cb, cz;
  const std::string la = once(555, a, ca);
  const std::string lb = once(555, b, cb);
  const std::string lz = once(0, z, cz);
  EXPECT_EQ(la, lb);
  EXPECT_EQ(ca, cb);
  EXPECT_EQ(a.best_config, b.best_config);
  EXPECT_NE(la, lz);
}

TEST(AnnealSingle, HookSeesEveryNewBestAndTheRunEndsAtTheBest) {
  int evaluations = 0;
  std::array<float, kMaxStateParameters> last_seen{};
  auto f = [&](std::span<const float> x) {
    ++evaluations;
    std::copy(x.begin(), x.begin() + kMaxStateParameters, last_seen.begin());
    return (x[0] - 0.3f) * (x[0] - 0.3f) + (x[1] + 0.2f) * (x[1] + 0.2f);
  };
  std::vector<float> best_costs;
  std::vector<float> hook_mismatch;
  SimAnn_Conditions_Type c = conditions(1.0f, 0.8f, 15, 10, 1001);
  State_Vector_Type vs = box_vector(2, -1.0f, 1.0f);
  New_Best_Hook hook = [&](std::span<const float> best, float cost) {
    best_costs.push_back(cost);
    const float again = (best[0] - 0.3f) * (best[0] - 0.3f) + (best[1] + 0.2f) * (best[1] + 0.2f);
    if (std::fabs(again - cost) > 1e-6f) hook_mismatch.push_back(cost);
  };
  run(f, c, vs, {}, hook);
  ASSERT_FALSE(best_costs.empty());
  EXPECT_TRUE(hook_mismatch.empty());
  for (std::size_t i = 1; i < best_costs.size(); ++i) EXPECT_LT(best_costs[i], best_costs[i - 1]);
  EXPECT_FLOAT_EQ(best_costs.back(), vs.cost);
  EXPECT_EQ(last_seen, vs.best_config);  // the last evaluation is at the best
}

TEST(AnnealSingle, ValidationFailureShownAndNothingAnnealed) {
  int calls = 0;
  auto f = [&calls](std::span<const float>) { return static_cast<float>(++calls); };
  SimAnn_Conditions_Type c = conditions(1.0f, 0.8f, 5, 1, 3);
  State_Vector_Type vs = box_vector(2, 0.0f, 1.0f);
  std::string console;
  run(f, c, vs, {}, {}, &console);
  EXPECT_TRUE(SAnn_Error);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(console,
            " Too small value for the number of MCcycles/Temp : PROVIDE a number > 1 for variable: NM_CYCL\n");
}

TEST(AnnealSingle, LogHeadingAndOneRowPerTemperature) {
  const tavelox::test_support::Temp_Folder dir(tavelox::test_support::run_folder_name("anneal_log_"));
  const std::string base = dir.file("run");
  auto f = [](std::span<const float> x) { return x[0] * x[0]; };
  SimAnn_Conditions_Type c = conditions(1.0f, 0.8f, 4, 10, 17);
  c.cost_function_name = textio::padded("Square", 60);
  c.accept = 1.0e-6f;
  State_Vector_Type vs = box_vector(1, -1.0f, 1.0f);
  run(f, c, vs, base);
  std::ifstream in(base + ".anl");
  ASSERT_TRUE(in);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "! Simulated Anneling Run with cost function: Square");
  EXPECT_EQ(lines[1], "! NT    Temp  <Cost-val>   %Accpt     <Step>     Cp                  x1");
  EXPECT_EQ(lines[2].substr(0, 14), "   1    1.0000");
  EXPECT_EQ(lines[2].size(), 4u + 6u * 10u);
}

}  // namespace
}  // namespace tavelox::anneal::test
