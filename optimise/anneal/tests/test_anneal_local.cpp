// Local optimisation: the evaluation count at an exact minimum, convergence
// on smooth functions (minima known in closed form), the limits and the
// budget.
#include <cmath>
#include <vector>

#include "optimise/anneal/tests/local_references.h"
#include "optimise/anneal/tests/test_anneal_support.h"

namespace tavelox::anneal::test {
namespace {

struct Bowl {
  std::vector<float> centre;
  // Counts the evaluations. The tests read it after the search, so the search has to work on the
  // caller's object and not on a copy.
  int calls = 0;
  float operator()(std::span<const float> x) {
    ++calls;
    float s = 0.0f;
    // The loop runs over the centre, so x must have at least as many entries as it.
    for (std::size_t i = 0; i < centre.size(); ++i) s += (x[i] - centre[i]) * (x[i] - centre[i]);
    return s;
  }
};

// Called at the start of each test, so that a search drawing random numbers takes the same path on
// each run and the exact counts below can hold.
void seed_with(int s) {
  const int seed[1] = {s};
  Set_Random_Seed(seed);
}

TEST(AnnealLocal, ExactMinimumTakesSevenHalvings) {
  seed_with(5);
  Bowl bowl{{0.25f, -0.5f, 0.75f}};
  // The search starts on the minimum, where the cost is 0 and no trial can be lower. Hence x must
  // come back exactly equal to the centre.
  std::vector<float> x = bowl.centre;
  const std::vector<float> lo(3, -2.0f), hi(3, 2.0f);
  const std::vector<int> bc(3, 0);
  float cost = 123.0f;
  const int e = Local_Optimize(bowl, 3, x, cost, lo, hi, bc);
  // 28 is four evaluations for each of the seven halvings. The bowl itself sees 29, because the
  // evaluation of the starting point is not in the returned count.
  EXPECT_EQ(e, 28);
  EXPECT_EQ(bowl.calls, 29);
  EXPECT_EQ(x, bowl.centre);
  EXPECT_FLOAT_EQ(cost, 0.0f);  // the value passed in is replaced
}

struct Local_Case {
  const char* name;
  std::vector<float> centre;
  std::vector<float> start;
  float low;
  float high;
  std::vector<float> expected;
};
void PrintTo(const Local_Case& c, std::ostream* os) { *os << c.name; }

const Local_Case kLocal_Cases[] = {
    {"bowl_2d", {0.3f, -0.7f}, {1.5f, 1.5f}, -2.0f, 2.0f, {0.3f, -0.7f}},
    {"bowl_5d", {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, -1.0f, 1.0f,
     {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}},
    // Minimum outside the box: the clamp holds the search on the limit.
    {"minimum_beyond_upper_limit", {3.0f, 0.5f}, {0.0f, 0.0f}, -1.0f, 1.0f, {1.0f, 0.5f}},
};

class AnnealLocalBowl : public ::testing::TestWithParam<Local_Case> {};

TEST_P(AnnealLocalBowl, ReachesTheMinimum) {
  const Local_Case& lc = GetParam();
  seed_with(11);
  Bowl bowl{lc.centre};
  const int n = static_cast<int>(lc.centre.size());
  std::vector<float> x = lc.start;
  const std::vector<float> lo(lc.centre.size(), lc.low), hi(lc.centre.size(), lc.high);
  const std::vector<int> bc(lc.centre.size(), 0);
  float cost = 0.0f;
  const int e = Local_Optimize(bowl, n, x, cost, lo, hi, bc);
  // The count may end slightly above the budget of 10000, as in the test of the ever-falling cost,
  // where it is 10001.
  EXPECT_LE(e, 10002);
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(x[static_cast<std::size_t>(i)], lc.expected[static_cast<std::size_t>(i)], 2e-3);
  }
  // The cost handed back must belong to the x handed back, so the bowl is evaluated once more at
  // that point.
  EXPECT_FLOAT_EQ(cost, bowl(x));
}

INSTANTIATE_TEST_SUITE_P(Smooth, AnnealLocalBowl, ::testing::ValuesIn(kLocal_Cases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(AnnealLocal, PeriodicParameterWrapsAcrossTheLimit) {
  // The periodic distance to 0.95 on [0, 1): from 0.02 the way down wraps.
  seed_with(3);
  auto cost = [](std::span<const float> x) {
    // From 0.02 the direct distance is 0.93 and the one across the limit 0.07, so the cost starts
    // at 0.07 squared. If the parameter were clamped, the search would be held at 0, where the
    // distance is still 0.05.
    float d = std::fabs(x[0] - 0.95f);
    d = std::min(d, 1.0f - d);
    return d * d;
  };
  std::vector<float> x = {0.02f};
  const std::vector<float> lo = {0.0f}, hi = {1.0f};
  const std::vector<int> bc = {1};
  float c = 0.0f;
  Local_Optimize(cost, 1, x, c, lo, hi, bc);
  EXPECT_NEAR(x[0], 0.95f, 2e-3);
}

TEST(AnnealLocal, BudgetEndsACostThatNeverStopsFalling) {
  // Every evaluation is lower than the one before: only the budget of 10000
  // evaluations can end the search.
  seed_with(9);
  int calls = 0;
  // Ignores the point and returns minus the number of calls, so the last cost also tells how many
  // evaluations were made.
  auto cost = [&calls](std::span<const float>) { return -static_cast<float>(++calls); };
  std::vector<float> x = {0.0f, 0.0f};
  const std::vector<float> lo(2, -1.0f), hi(2, 1.0f);
  const std::vector<int> bc(2, 0);
  float c = 0.0f;
  const int e = Local_Optimize(cost, 2, x, c, lo, hi, bc);
  EXPECT_EQ(e, 10001);
  EXPECT_FLOAT_EQ(c, -10002.0f);  // the first, uncounted evaluation included
}

// The formulas of scripts/anneal/make_local_references.py.
float simplex_case_cost(std::string_view name, std::span<const float> v) {
  const double x = v[0], y = v[1];
  if (name == "quartic_bowl") {
    // Read inside this branch because the other two cases have only two parameters.
    const double z = v[2];
    return static_cast<float>((x - 0.3) * (x - 0.3) + std::pow(x - 0.3, 4) + (x - 2.0 * y) * (x - 2.0 * y) + std::cosh(z - 0.1) - 1.0);
  }
  if (name == "correlated_bowl") return static_cast<float>((x - 1.0) * (x - 1.0) + 2.0 * (y + 0.5) * (y + 0.5) + 0.5 * x * y);
  return static_cast<float>(100.0 * (y - x * x) * (y - x * x) + (1.0 - x) * (1.0 - x));
}

class AnnealLocalSimplex : public ::testing::TestWithParam<Simplex_Reference> {};

TEST_P(AnnealLocalSimplex, ReachesWhatTheSimplexReaches) {
  const Simplex_Reference& r = GetParam();
  seed_with(21);
  const std::string_view name = r.name;
  auto cost = [name](std::span<const float> x) { return simplex_case_cost(name, x); };
  const auto n = r.start.size();
  std::vector<float> x = r.start;
  const std::vector<float> lo(n, -3.0f), hi(n, 3.0f);
  const std::vector<int> bc(n, 0);
  float c = 0.0f;
  Local_Optimize(cost, static_cast<int>(n), x, c, lo, hi, bc);
  // One-sided: a cost below the reference is accepted as well.
  EXPECT_LE(c, r.cost + 1e-5f + 1e-6f * std::fabs(r.cost));
  for (std::size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    // Wider than the cost tolerance suggests, because the valley of rosen_2d is flat: an excess
    // cost of 1e-5 allows x to be about 0.003 off and y about 0.006.
    EXPECT_NEAR(x[i], r.minimum[i], 2e-2);
  }
}

INSTANTIATE_TEST_SUITE_P(Scipy, AnnealLocalSimplex, ::testing::ValuesIn(kSimplex_References),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// Hands the cost back through its second argument instead of returning it; Local_Optimize has to
// accept this form beside the callables used above.
void routine_form(std::span<const float> x, float& c) { c = (x[0] - 0.4f) * (x[0] - 0.4f); }

TEST(AnnealLocal, RoutineFormOfTheCostIsCalled) {
  seed_with(2);
  std::vector<float> x = {0.0f};
  const std::vector<float> lo = {-1.0f}, hi = {1.0f};
  const std::vector<int> bc = {0};
  float c = 0.0f;
  Local_Optimize(&routine_form, 1, x, c, lo, hi, bc);
  EXPECT_NEAR(x[0], 0.4f, 1e-3);
}

}  // namespace
}  // namespace tavelox::anneal::test
