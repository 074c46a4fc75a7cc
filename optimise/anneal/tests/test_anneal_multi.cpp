// Multi-configuration annealing: the evaluation budget of living
// configurations (retired ones take no moves), retirement of duplicates,
// the local-optimisation variant and reproducibility of a fixed seed.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "optimise/anneal/tests/test_anneal_support.h"

namespace tavelox::anneal::test {
namespace {

MultiState_Vector_Type multi_vector(int n, int nconf, float low, float high) {
  MultiState_Vector_Type mv;
  std::vector<int> bc(static_cast<std::size_t>(n), 0);
  std::vector<std::array<float, 3>> bounds(static_cast<std::size_t>(n), {low, high, (high - low) / 10.0f});
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) names.push_back("p" + std::to_string(i + 1));
  std::vector<float> values(static_cast<std::size_t>(n), 0.0f);
  Set_MultiState_Vector(n, nconf, bc, bounds, names, values, mv);
  return mv;
}

SimAnn_Conditions_Type multi_conditions(int nconf, int num_temps, int nm_cycl, int seed) {
  SimAnn_Conditions_Type c;
  c.T_ini = 1.0f;
  c.anneal = 0.7f;
  c.num_temps = num_temps;
  c.nm_cycl = nm_cycl;
  c.num_conf = nconf;
  c.seed = seed;
  c.accept = 0.001f;
  return c;
}

template <class F>
std::string run_multi(F& f, SimAnn_Conditions_Type& c, MultiState_Vector_Type& mv, bool local) {
  std::ostringstream listing;
  testing::internal::CaptureStdout();
  if (local) {
    SimAnneal_MultiConf_LocalOpt(f, c, mv, listing);
  } else {
    SimAnneal_MultiConf(f, c, mv, listing);
  }
  testing::internal::GetCapturedStdout();
  return listing.str();
}

// The evaluation count at the head of each temperature, and the number of
// configuration report lines (living configurations) of each temperature.
struct Temperature_Record {
  long long evaluations_before;
  int living;
};
std::vector<Temperature_Record> temperatures(const std::string& listing) {
  std::vector<Temperature_Record> out;
  std::istringstream in(listing);
  static const std::regex head(R"(Number of function evaluations:\s*(\d+))");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, head)) {
      out.push_back({std::stoll(m[1].str()), 0});
    } else if (line.rfind("     Conf:", 0) == 0 && !out.empty()) {
      ++out.back().living;
    }
  }
  return out;
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TEST(AnnealMulti, FindsTheMinimumOfANarrowWell) {
  auto f = [](std::span<const float> x) {
    return 50.0f * ((x[0] - 0.2f) * (x[0] - 0.2f) + (x[1] + 0.4f) * (x[1] + 0.4f));
  };
  SimAnn_Conditions_Type c = multi_conditions(4, 30, 20, 808);
  MultiState_Vector_Type mv = multi_vector(2, 4, -1.0f, 1.0f);
  run_multi(f, c, mv, false);
  ASSERT_FALSE(SAnn_Error);
  EXPECT_NEAR(mv.best_config[0], 0.2f, 0.02f);
  EXPECT_NEAR(mv.best_config[1], -0.4f, 0.02f);
}

// A periodic parameter whose constant step spans four ranges: every trial of
// every configuration stays within the limits.
TEST(AnnealMulti, PeriodicTrialsWithWideStepsStayWithinTheLimits) {
  float lowest = 1.0e30f, highest = -1.0e30f;
  auto f = [&](std::span<const float> x) {
    lowest = std::min(lowest, x[0]);
    highest = std::max(highest, x[0]);
    const float s = std::sin(3.14159265f * (x[0] - 0.3f));
    return s * s;
  };
  SimAnn_Conditions_Type c = multi_conditions(3, 8, 20, 515);
  c.nalgor = 2;
  MultiState_Vector_Type mv = multi_vector(1, 3, 0.0f, 1.0f);
  mv.bcond[0] = 1;
  for (int j = 0; j < 3; ++j) mv.step[static_cast<std::size_t>(j)][0] = 4.0f;
  run_multi(f, c, mv, false);
  ASSERT_FALSE(SAnn_Error);
  EXPECT_GE(lowest, 0.0f);
  EXPECT_LE(highest, 1.0f);
  EXPECT_GE(mv.best_config[0], 0.0f);
  EXPECT_LE(mv.best_config[0], 1.0f);
}

TEST(AnnealMulti, DuplicatesRetiredAndTakeNoFurtherMoves) {
  // A flat cost and steps of the whole range: every configuration samples
  // the same uniform distribution, so after 200 cycles the means differ by
  // about 0.02 while the sigmas are about 0.29: configurations 2 to 4 are
  // copies of configuration 1 and leave at the first temperature.
  auto flat = [](std::span<const float>) { return 3.0f; };
  SimAnn_Conditions_Type c = multi_conditions(4, 3, 200, 2024);
  c.nalgor = 2;
  MultiState_Vector_Type mv = multi_vector(2, 4, 0.0f, 1.0f);
  mv.bcond[0] = mv.bcond[1] = 1;
  for (auto& st : mv.step) st.fill(1.0f);
  const std::string listing = run_multi(flat, c, mv, false);
  ASSERT_FALSE(SAnn_Error);
  for (int k = 2; k <= 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NE(listing.find(" => Configuration #  " + std::to_string(k) +
                           " dead, because it is equal to Configuration #  1\n"),
              std::string::npos);
  }
  const auto t = temperatures(listing);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].evaluations_before, 0);
  EXPECT_EQ(t[1].evaluations_before, 200LL * 2 * 4);  // four configurations moved
  EXPECT_EQ(t[2].evaluations_before, 200LL * 2 * 5);  // then only the first
  EXPECT_EQ(t[1].living, 1);
  EXPECT_NE(listing.find(" -> Best Solution Cost (before eventual local optimization)= "), std::string::npos);
}

TEST(AnnealMulti, LocalOptVariantOptimisesUnderTheThreshold) {
  auto f = [](std::span<const float> x) { return (x[0] - 0.3f) * (x[0] - 0.3f) + (x[1] - 0.6f) * (x[1] - 0.6f); };
  SimAnn_Conditions_Type c = multi_conditions(4, 10, 10, 4711);
  c.threshold = 100.0f;  // every configuration is below it after the first temperature
  MultiState_Vector_Type mv = multi_vector(2, 4, -1.0f, 1.0f);
  const std::string listing = run_multi(f, c, mv, true);
  ASSERT_FALSE(SAnn_Error);
  EXPECT_GE(count_of(listing, " => Local Optimization of Configuration #"), 1);
  EXPECT_GE(count_of(listing, "has been locally optimized (cost < Threshold). Final cost:"), 1);
  EXPECT_NE(listing.find(" => Convergence reached, look the list of configurations"), std::string::npos);
  EXPECT_NE(listing.find(" :: from configuration: "), std::string::npos);
  EXPECT_NEAR(mv.best_config[0], 0.3f, 2e-3f);
  EXPECT_NEAR(mv.best_config[1], 0.6f, 2e-3f);
  // The plain routine never optimises locally.
  Reset_Anneal_Tests();
  SimAnn_Conditions_Type c2 = multi_conditions(4, 10, 10, 4711);
  c2.threshold = 100.0f;
  MultiState_Vector_Type mv2 = multi_vector(2, 4, -1.0f, 1.0f);
  const std::string plain = run_multi(f, c2, mv2, false);
  EXPECT_EQ(count_of(plain, "Local Optimization"), 0);
}

// A flat cost takes every move: the states of the 400 cycles of the one
// configuration are the trials the cost saw, 0.783 +- 3e-4, whose spread
// single-precision sums of x and x^2 lose to cancellation.
TEST(AnnealMulti, SigmaOfASmallSpreadAboutALargeMean) {
  std::vector<float> seen;
  auto flat = [&seen](std::span<const float> x) {
    seen.push_back(x[0]);
    return 3.0f;
  };
  SimAnn_Conditions_Type c = multi_conditions(1, 1, 400, 7919);
  c.nalgor = 2;
  MultiState_Vector_Type mv = multi_vector(1, 1, 0.7825f, 0.7835f);
  mv.step[0][0] = 3.0e-4f;
  run_multi(flat, c, mv, false);
  ASSERT_FALSE(SAnn_Error);
  // The initial configuration, the 400 cycles, the final evaluation.
  ASSERT_EQ(seen.size(), 402u);
  // numpy 1.24.2, np.std of the 400 float32 trials of this seed (taken once
  // from the cost routine), in float64: 0.000250859145. The same trials
  // here, two passes in double, tie the sequence to that value.
  constexpr double kNumpySigma = 0.000250859145;
  double mean = 0.0, var = 0.0;
  for (std::size_t i = 1; i <= 400; ++i) mean += seen[i];
  mean /= 400.0;
  for (std::size_t i = 1; i <= 400; ++i) var += (seen[i] - mean) * (seen[i] - mean);
  ASSERT_NEAR(std::sqrt(var / 400.0), kNumpySigma, 1.0e-11);
  EXPECT_NEAR(mv.sigma[0], kNumpySigma, 1.0e-4 * kNumpySigma);
}

TEST(AnnealMulti, FixedSeedRepeats) {
  auto f = [](std::span<const float> x) { return std::fabs(x[0] - 0.1f) + std::fabs(x[1] + 0.1f) + x[2] * x[2]; };
  auto once = [&](std::string& listing) {
    SimAnn_Conditions_Type c = multi_conditions(3, 8, 10, 321);
    MultiState_Vector_Type mv = multi_vector(3, 3, -1.0f, 1.0f);
    listing = run_multi(f, c, mv, false);
    return mv.best_config;
  };
  std::string a, b;
  EXPECT_EQ(once(a), once(b));
  EXPECT_EQ(a, b);
}

TEST(AnnealMulti, LogRowsWrapAfterThirtyOneValues) {
  const auto dir = std::filesystem::temp_directory_path() / ("anneal_multi_log_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string base = (dir / "multi").string();
  auto f = [](std::span<const float> x) {
    float s = 0.0f;
    for (std::size_t i = 0; i < 30; ++i) s += x[i] * x[i];
    return s;
  };
  SimAnn_Conditions_Type c = multi_conditions(2, 2, 3, 99);
  MultiState_Vector_Type mv = multi_vector(30, 2, -1.0f, 1.0f);
  std::ostringstream listing;
  testing::internal::CaptureStdout();
  SimAnneal_MultiConf(f, c, mv, listing, base);
  testing::internal::GetCapturedStdout();
  std::ifstream in(base + ".anl");
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::filesystem::remove_all(dir);
  ASSERT_EQ(lines.size(), 2u + 2u * 2u);  // heading, then two lines per temperature
  EXPECT_EQ(lines[1].size(), std::string("! NT    Temp  <Cost-val>   %Accpt     <Step>     Cp   ").size() + 26u * 17u);
  EXPECT_EQ(lines[2].substr(0, 4), "   1");
  EXPECT_EQ(lines[2].size(), 4u + 31u * 10u);
  EXPECT_EQ(lines[3].size(), 4u + 1u * 10u);
  EXPECT_EQ(lines[4].substr(0, 4), "   2");
}

struct Settled_Case {
  const char* name;
  bool local;
  std::string line_tail;
};
void PrintTo(const Settled_Case& c, std::ostream* os) { *os << c.name; }

const Settled_Case kSettled_Cases[] = {
    {"plain", false, " do not change anymore => dead in the algorithm!\n"},
    {"local_opt", true, " do not change anymore => dead in the algorithm after local optimization! Final cost:     3.00\n"},
};

class AnnealMultiSettled : public ::testing::TestWithParam<Settled_Case> {};

TEST_P(AnnealMultiSettled, RetiredAtTheFourthTemperature) {
  // A flat cost: the average cost never changes, so at temperature 4 every
  // living configuration has settled (constant steps below twice the range).
  const Settled_Case& sc = GetParam();
  auto flat = [](std::span<const float>) { return 3.0f; };
  SimAnn_Conditions_Type c = multi_conditions(2, 10, 10, 6060);
  c.nalgor = 2;
  MultiState_Vector_Type mv = multi_vector(2, 2, 0.0f, 1.0f);
  mv.bcond[0] = mv.bcond[1] = 1;
  for (auto& st : mv.step) st.fill(0.01f);
  const std::string listing = run_multi(flat, c, mv, sc.local);
  ASSERT_FALSE(SAnn_Error);
  const auto t = temperatures(listing);
  EXPECT_EQ(t.size(), 4u);
  EXPECT_NE(listing.find(" => Configuration #  1" + sc.line_tail), std::string::npos) << listing;
  EXPECT_NE(listing.find(" => Convergence reached, look the list of configurations"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Variants, AnnealMultiSettled, ::testing::ValuesIn(kSettled_Cases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(AnnealMulti, ValidationRefusesThirtyOneConfigurations) {
  int calls = 0;
  auto f = [&calls](std::span<const float>) { return static_cast<float>(++calls); };
  SimAnn_Conditions_Type c = multi_conditions(30, 2, 5, 1);
  MultiState_Vector_Type mv = multi_vector(2, 30, 0.0f, 1.0f);
  mv.nconf = 31;
  run_multi(f, c, mv, false);
  EXPECT_TRUE(SAnn_Error);
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace tavelox::anneal::test
