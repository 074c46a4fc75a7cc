// The Monte Carlo and grid search on the toy structure of toy_search.tsv
// (cctbx |F|^2 of Fe and O in P2_1/c, the heavy atom's x and z searched):
// the best solution against the site's images under the group (sgtbx), the
// kept list against a stable ordering of every logged trial, the draw and
// keep rules, the listing, the scale rescaling and the guards of a phase.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "refine/job/tests/test_job_support.h"
#include "refine/search/tests/test_search_support.h"

namespace refine::search::test {
namespace {

std::vector<std::string> screen_texts() { return job::recording_front_end().texts(); }
bool has_text(const std::string& t) {
  const auto v = screen_texts();
  return std::find(v.begin(), v.end(), t) != v.end();
}
bool has_text_starting(const std::string& t) {
  for (const auto& s : screen_texts())
    if (s.rfind(t, 0) == 0) return true;
  return false;
}
std::string read_file(const std::string& name) {
  std::ifstream in(name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The periodic distance (largest component) of a point to the nearest image.
double distance_to_images(const std::array<double, 3>& x, const std::vector<std::array<double, 3>>& images) {
  double best = 1e9;
  for (const auto& im : images) {
    double d = 0.0;
    for (std::size_t i = 0; i < 3; ++i) {
      double t = std::fabs(x[i] - im[i]);
      t -= std::floor(t + 0.5);
      d = std::max(d, std::fabs(t));
    }
    best = std::min(best, d);
  }
  return best;
}

using MonteCarloSearch = Search_Test;

TEST_F(MonteCarloSearch, ToySearchFindsTheHeavyAtomAndKeepsTheLowestTrials) {
  search_heavy_xz(4000, 5, 20261227);
  std::vector<float> log;
  Set_Trial_Log(&log);
  Monte_Carlo_Search(kPattern);
  ASSERT_EQ(log.size(), 4000u);
  const auto& at = job::Atom(1);
  const std::array<double, 3> found = {at.P[0], at.P[1], at.P[2]};
  EXPECT_LT(distance_to_images(found, toy().images), 0.03) << found[0] << " " << found[1] << " " << found[2];
  // The kept list: the 5 lowest RF2 of all trials, ascending, ties after.
  std::vector<std::size_t> order(log.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return log[a] < log[b]; });
  for (int s = 1; s <= 5; ++s) {
    SCOPED_TRACE("solution " + std::to_string(s));
    EXPECT_EQ(Solutions().Best_Solution_Costs[static_cast<std::size_t>(s - 1)], log[order[static_cast<std::size_t>(s - 1)]]);
    EXPECT_TRUE(Solutions().Filled[static_cast<std::size_t>(s - 1)]);
  }
  // The job holds solution 1 and its score over all reflections is listed.
  EXPECT_EQ(at.P[0], soluc(1, 1));
  EXPECT_EQ(at.P[2], soluc(2, 1));
  EXPECT_TRUE(has_text_starting(" => RF2-Factor for the best solution (all reflections): "));
}

TEST_F(MonteCarloSearch, OneSeedTwiceGivesTheSameListingAndFiles) {
  search_heavy_xz(300, 3, 77);
  Monte_Carlo_Search(kPattern);
  const auto first_lines = job::recording_front_end().lines();
  std::vector<std::string> first_files;
  for (int n = 1; n <= 3; ++n) first_files.push_back(read_file(Solution_File_Name(n)));
  // The same start again.
  job::recording_front_end().clear();
  set_rows();
  auto& at = job::Atom(1);
  at.P[0] = static_cast<float>(toy().atoms[0].p[0]);
  at.P[2] = static_cast<float>(toy().atoms[0].p[2]);
  Monte_Carlo_Search(kPattern);
  EXPECT_EQ(job::recording_front_end().lines(), first_lines);
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE("file " + std::to_string(n));
    EXPECT_FALSE(first_files[static_cast<std::size_t>(n - 1)].empty());
    EXPECT_EQ(read_file(Solution_File_Name(n)), first_files[static_cast<std::size_t>(n - 1)]);
  }
}

TEST_F(MonteCarloSearch, EqualScoresKeepTheEarlierTrialsFirst) {
  // MagPh of a nuclear phase does not change the score: every trial ties.
  add_parameters({{1, -2.0f, 3.0f, {{1, 12, 1.0f}}}});
  auto& c = job::Job().Control;
  c.Nconfg = 7;
  c.Nsolu = 4;
  c.Seed_Random = 4321;
  std::vector<float> log;
  Set_Trial_Log(&log);
  Monte_Carlo_Search(kPattern);
  const std::vector<float> u = replay_draws(4321, 7);
  for (int s = 1; s <= 4; ++s) {
    SCOPED_TRACE("solution " + std::to_string(s));
    EXPECT_FLOAT_EQ(soluc(1, s), -2.0f + 5.0f * u[static_cast<std::size_t>(s - 1)]);
    EXPECT_EQ(Solutions().Best_Solution_Costs[static_cast<std::size_t>(s - 1)], log[0]);
  }
  // Only the first four trials were accepted and listed.
  int accepted = 0;
  for (const auto& t : screen_texts())
    if (t.rfind(" => RF2-Factor for the best", 0) == 0 && t.find("th solution") != std::string::npos) ++accepted;
  EXPECT_EQ(accepted, 4);
}

struct Bound_Case {
  std::string name;
  float multiplier;
};
void PrintTo(const Bound_Case& c, std::ostream* os) { *os << c.name << " (multiplier " << c.multiplier << ")"; }
class BoundItems : public Search_Test, public ::testing::WithParamInterface<Bound_Case> {};

TEST_P(BoundItems, FollowTheFirstItemByTheirMultiplier) {
  const float m = GetParam().multiplier;
  // Parameter 1 on the x of Fe1 (first met) and the y of O1.
  add_parameters({{1, 0.1f, 0.6f, {{1, 1, 1.0f}, {2, 2, m}}}});
  job::Job().Control.Nsolu = 2;
  const float x0 = job::Atom(1).P[0], y0 = job::Atom(2).P[1];
  const std::vector<float> u = replay_draws(99, 1);
  const std::int32_t seed = 99;
  job::Init_Random_Seed(std::span<const std::int32_t>(&seed, 1));
  Apply_Random_Configuration(kPattern, kPhase, 0, 2);
  const float x1 = 0.1f + 0.5f * u[0];
  EXPECT_FLOAT_EQ(job::Atom(1).P[0], x1);
  EXPECT_FLOAT_EQ(job::Atom(2).P[1], y0 + m * (x1 - x0));
  // Stored: the first item's value; applied back from another state.
  Store_Solution(kPattern, 1, 1, kPhase, 0, 2, 1.5f, 0);
  EXPECT_EQ(soluc(1, 1), x1);
  job::Atom(1).P[0] = 0.9f;
  const float y2 = job::Atom(2).P[1];
  Apply_Best_Solution(kPattern, kPhase, 0, 2);
  EXPECT_FLOAT_EQ(job::Atom(1).P[0], x1);
  EXPECT_FLOAT_EQ(job::Atom(2).P[1], y2 + m * (x1 - 0.9f));
  // The multiplier itself is untouched.
  EXPECT_EQ(job::Atom(2).M[1], m);
}
INSTANTIATE_TEST_SUITE_P(Multipliers, BoundItems,
                         ::testing::Values(Bound_Case{"one", 1.0f}, Bound_Case{"minus_one", -1.0f},
                                           Bound_Case{"half", 0.5f}),
                         [](const auto& p) { return p.param.name; });

TEST_F(MonteCarloSearch, StoreAtTheLastPositionOverwritesWithoutShifting) {
  add_parameters({{1, 0.0f, 1.0f, {{1, 1, 1.0f}}}});
  job::Job().Control.Nsolu = 3;
  Clear_Solution_Store();
  const float v[] = {0.1f, 0.2f, 0.3f, 0.4f};
  for (int s = 1; s <= 3; ++s) {
    job::Atom(1).P[0] = v[s - 1];
    Store_Solution(kPattern, s, s, kPhase, 0, 2, static_cast<float>(s), 0);
  }
  job::Atom(1).P[0] = v[3];
  Store_Solution(kPattern, 3, 9, kPhase, 0, 2, 2.5f, 0);
  EXPECT_EQ(soluc(1, 1), 0.1f);
  EXPECT_EQ(soluc(1, 2), 0.2f);
  EXPECT_EQ(soluc(1, 3), 0.4f);
  EXPECT_EQ(Solutions().Best_Solution_Costs[2], 2.5f);
  // At position 1 everything moves down, the last dropping out.
  job::Atom(1).P[0] = 0.05f;
  Store_Solution(kPattern, 1, 10, kPhase, 0, 2, 0.5f, 0);
  EXPECT_EQ(soluc(1, 1), 0.05f);
  EXPECT_EQ(soluc(1, 2), 0.1f);
  EXPECT_EQ(soluc(1, 3), 0.2f);
  EXPECT_EQ(Solutions().Best_Solution_Costs[1], 1.0f);
}

// With no solution to list (Nsolu 0) the best one is still kept, and put
// back as the run's result.
TEST_F(MonteCarloSearch, BestSolutionIsKeptWithoutSolutionsToList) {
  add_parameters({{1, 0.0f, 1.0f, {{1, 1, 1.0f}}}});
  job::Job().Control.Nsolu = 0;
  Clear_Solution_Store();
  job::Atom(1).P[0] = 0.25f;
  Store_Solution(kPattern, 1, 7, kPhase, 0, 2, 1.25f, 0);
  EXPECT_EQ(Solutions().Best_Solution_Costs[0], 1.25f);
  job::Atom(1).P[0] = 0.75f;  // where the search ended
  Apply_Best_Solution(kPattern, kPhase, 0, 2);
  EXPECT_FLOAT_EQ(job::Atom(1).P[0], 0.25f);
  // Positions past the first stay out of reach.
  Store_Solution(kPattern, 2, 8, kPhase, 0, 2, 2.0f, 0);
  EXPECT_FALSE(Solutions().Filled[1]);
}

TEST_F(MonteCarloSearch, ParameterTablesOfSevenEightAndNineParameters) {
  struct Case {
    int nre;
    std::vector<std::string> lines;
  };
  const std::string eight_numbers = "        1        2        3        4        5        6        7        8";
  const std::string eight_values = "   0.0000   0.0000   0.0000   0.0000   0.0000   0.0000   0.0000   0.0000";
  const Case cases[] = {
      {7, {" -> Parameters of configuration no.: ", eight_numbers.substr(0, 63), eight_values.substr(0, 63)}},
      // One full group and an empty one.
      {8, {" -> Parameters of configuration no.: ", eight_numbers, eight_values, "", ""}},
      {9, {" -> Parameters of configuration no.: ", eight_numbers, eight_values, "        9", "   0.0000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("Nre " + std::to_string(c.nre));
    std::vector<Search_Parameter> ps;
    for (int n = 1; n <= c.nre; ++n) ps.push_back({n, 0.0f, 1.0f, {}});
    add_parameters(ps);
    job::Job().Control.Nsolu = 1;
    job::recording_front_end().clear();
    Store_Solution(kPattern, 1, 3, kPhase, 0, 2, 1.0f, 1);
    EXPECT_EQ(screen_texts(), c.lines);
    // Configuration 1 lists the table alone.
    job::recording_front_end().clear();
    Store_Solution(kPattern, 1, 1, kPhase, 0, 2, 1.0f, 1);
    EXPECT_EQ(screen_texts().size(), c.lines.size() - 1);
  }
}

TEST_F(MonteCarloSearch, ScalesMoveByTheRatioOnlyWithNscalef) {
  for (int nscalef : {0, 1}) {
    SCOPED_TRACE("Nscalef " + std::to_string(nscalef));
    add_parameters({{1, 0.0f, 1.0f, {{1, 1, 1.0f}}}});
    auto& c = job::Job().Control;
    c.Nconfg = 0;  // no trial: the true site is scored
    c.Nsolu = 1;
    c.Nscalef = nscalef;
    for (int s : {1, 2, 3, 4, 5, 12}) slot(s).Value = 2.0f;
    Monte_Carlo_Search(kPattern);
    for (int s : {1, 2, 3, 4, 5, 12}) EXPECT_NEAR(slot(s).Value, nscalef ? 1.0f : 2.0f, 2e-4f) << "slot " << s;
  }
}

TEST_F(MonteCarloSearch, BannersOfMonteCarloAndGridSearch) {
  for (int cry : {2, -2}) {
    SCOPED_TRACE("Cry " + std::to_string(cry));
    job::recording_front_end().clear();
    search_heavy_xz(3, 2, 5);
    job::Job().Control.Cry = cry;
    Monte_Carlo_Search(kPattern);
    EXPECT_TRUE(has_text(cry == 2 ? " **** MONTECARLO SEARCH FOR STARTING CONFIGURATION ****"
                                  : " **** GRID SEARCH FOR STARTING CONFIGURATION ****"));
  }
}

TEST_F(MonteCarloSearch, NumRefIsReplacedForThePhaseOnly) {
  struct Case {
    int num_ref;
    int used;
    bool replaced;
  };
  const int n = static_cast<int>(toy().h.size());
  for (const Case c : {Case{0, n, true}, Case{50, 50, false}, Case{1000, n, true}}) {
    SCOPED_TRACE("Num_Ref " + std::to_string(c.num_ref));
    job::recording_front_end().clear();
    search_heavy_xz(2, 1, 3);
    job::Job().Control.Num_Ref = c.num_ref;
    Monte_Carlo_Search(kPattern);
    EXPECT_EQ(job::Job().Control.Num_Ref, c.num_ref);
    EXPECT_TRUE(has_text(" -> Configuration parameters (" + tavelox::textio::fmt_i(c.used, 6) + " reflections):"));
    EXPECT_EQ(has_text_starting(" -> Reflections used in the search of this phase (Num_Ref replaced)"), c.replaced);
  }
}

TEST_F(MonteCarloSearch, OneTrialIsAnOrdinarySearch) {
  search_heavy_xz(1, 3, 11);
  std::vector<float> log;
  Set_Trial_Log(&log);
  Monte_Carlo_Search(kPattern);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(Filled_Solutions(), 1);
  EXPECT_EQ(Solutions().Best_Solution_Costs[0], log[0]);
  EXPECT_EQ(job::Atom(1).P[0], soluc(1, 1));
  // Only the filled column is listed.
  EXPECT_TRUE(has_text_starting(" Sol#: 1 RF2="));
  EXPECT_FALSE(has_text_starting(" Sol#: 2"));
}

TEST_F(MonteCarloSearch, WithoutTrialsThePhaseKeepsItsValues) {
  search_heavy_xz(0, 3, 11);
  job::Job().Arrays.SOLUC(0, 0) = 0.77f;  // a stale column is never applied
  const float x = job::Atom(1).P[0];
  Monte_Carlo_Search(kPattern);
  EXPECT_EQ(job::Atom(1).P[0], x);
  EXPECT_TRUE(has_text(" -> No configuration was kept: the phase keeps its starting values"));
  EXPECT_FALSE(has_text_starting(" Sol#:"));
  EXPECT_EQ(job::Job().Cycle.Cycle_Number > 0, true);
}

TEST_F(MonteCarloSearch, PhaseWithoutObservedIntensityIsSkipped) {
  search_heavy_xz(10, 2, 1);
  auto& a = job::Job().Arrays;
  for (std::size_t i = 0; i < a.FOBS.size(); ++i) a.FOBS(i) = 0.0f;
  const float x = job::Atom(1).P[0];
  Monte_Carlo_Search(kPattern);
  EXPECT_EQ(job::Atom(1).P[0], x);
  EXPECT_TRUE(has_text_starting(" -> No observed intensity in the scoring range, search skipped for phase: "));
}

TEST_F(MonteCarloSearch, PatternOutsideTheJobIsRefused) {
  search_heavy_xz(10, 2, 1);
  for (int p : {0, 3, 81}) {
    SCOPED_TRACE("pattern " + std::to_string(p));
    job::recording_front_end().clear();
    Monte_Carlo_Search(p);
    EXPECT_TRUE(has_text_starting(" => Monte Carlo search: no reflections of pattern "));
  }
  EXPECT_FLOAT_EQ(job::Atom(1).P[0], 0.213f);
}

TEST_F(MonteCarloSearch, ZeroCalculatedSumScoresWithRatioOne) {
  search_heavy_xz(0, 1, 1);
  job::Atom(1).P[4] = 0.0f;  // both occupancies 0: nothing calculated
  job::Atom(2).P[4] = 0.0f;
  const int n = static_cast<int>(toy().h.size());
  const int last = job::Job().Sizes.MaxREFLX, first = last - n + 1;
  float ratio = 0.0f;
  const float rf2 = Score_Configuration(kPattern, kPhase, first, last, 1000.0, ratio);
  EXPECT_EQ(ratio, 1.0f);
  EXPECT_TRUE(std::isfinite(rf2));
}

}  // namespace
}  // namespace refine::search::test

namespace refine::search::test {
namespace {

TEST_F(MonteCarloSearch, ListingRecordsInTheRunListingAndSummary) {
  search_heavy_xz(50, 2, 3);
  job::Job().Control.Num_Ref = 40;
  ASSERT_EQ(tavelox::textio::open_unit_capture(7), 0);
  ASSERT_EQ(tavelox::textio::open_unit_capture(8), 0);
  Monte_Carlo_Search(kPattern);
  const std::string out = tavelox::textio::captured_text(7), sum = tavelox::textio::captured_text(8);
  tavelox::textio::close_unit(7);
  tavelox::textio::close_unit(8);
  const auto& st = Solutions();
  const auto table = [&](int s) {
    std::string numbers = "  ", values = "  ";
    for (int n = 1; n <= 2; ++n) {
      numbers += tavelox::textio::fmt_i(n, 9);
      values += tavelox::textio::fmt_f(soluc(n, s), 9, 4);
    }
    return numbers + "\n" + values + "\n";
  };
  const std::string head = "\n     => BEST STARTING CONFIGURATIONS FOR PHASE:  1\n\n";
  const std::string refs = " -> Configuration parameters (    40 reflections):\n\n";
  std::string sols;
  for (int s = 1; s <= 2; ++s)
    sols += "\n Sol#:" + tavelox::textio::fmt_i(s, 2) + " RF2=" +
            tavelox::textio::fmt_f(st.Best_Solution_Costs[static_cast<std::size_t>(s - 1)], 8, 3) + " :: \n" + table(s);
  // An empty line is written as one blank.
  std::string want = " " + head + refs + sols;
  for (std::size_t i = want.find("\n\n"); i != std::string::npos; i = want.find("\n\n", i)) want.insert(i + 1, " ");
  EXPECT_EQ(out, want);
  EXPECT_EQ(sum, out);
}

}  // namespace
}  // namespace refine::search::test

namespace refine::search::test {
namespace {

// A second phase (the toy structure again, with the first 60 reflections)
// scores with its own count when Num_Ref is 0.
TEST_F(MonteCarloSearch, EachPhaseScoresItsOwnReflections) {
  auto& j = job::Job();
  const Toy_Data& t = toy();
  const int n1 = static_cast<int>(t.h.size()), n2 = 60;
  j.Control.Nph = 2;
  auto& pc2 = job::Phase(2);
  pc2 = job::Phase(kPhase);
  codes::Phase_Areas(2).Space_Group = codes::Phase_Areas(kPhase).Space_Group;
  auto& species = job::Species_Table(kPattern);
  for (int g = 3; g <= 4; ++g) {
    job::Atom(g) = job::Atom(g - 2);
    species.Atom_Species[static_cast<std::size_t>(g - 1)] = species.Atom_Species[static_cast<std::size_t>(g - 3)];
  }
  auto& pp2 = job::Phase_Pattern(2, kPattern);
  pp2 = job::Phase_Pattern(kPhase, kPattern);
  job::Microstructure(2).Irf[kPattern - 1] = 4;
  for (int s = 1; s <= 11; ++s) j.Phase_Parameters.slot(2, kPattern, s) = slot(s);
  reflections::Nrefl_Int(2, kPattern) = n2;
  double sum = 0.0;
  for (int i = 0; i < n2; ++i) {
    const int r = j.Sizes.MaxREFLX - n1 - i;
    const std::size_t ri = reflections::Row_Index(r, kPattern);
    const auto ui = static_cast<std::size_t>(i);
    j.Arrays.IREFS(ri) = reflections::Reflection_Code(2, 1, t.h[ui][0], t.h[ui][1], t.h[ui][2]);
    j.Arrays.ICOD(ri) = 1;
    j.Arrays.FOBS(ri) = static_cast<float>(t.f2[ui]);
    j.Arrays.SIGM(ri) = 1.0f;
    sum += t.f2[ui];
  }
  pp2.SumF2_Obs = static_cast<float>(sum);
  add_parameters({{1, 0.0f, 1.0f, {{1, 1, 1.0f}}}, {2, 0.0f, 1.0f, {{1, 3, 1.0f}}},
                  {3, 0.0f, 1.0f, {{3, 1, 1.0f}}}, {4, 0.0f, 1.0f, {{3, 3, 1.0f}}}});
  j.Control.Nconfg = 20;
  j.Control.Nsolu = 2;
  j.Control.Num_Ref = 0;
  j.Control.Nscalef = 1;
  Monte_Carlo_Search(kPattern);
  EXPECT_EQ(j.Control.Num_Ref, 0);
  for (int n : {n1, n2})
    EXPECT_TRUE(has_text(" -> Configuration parameters (" + tavelox::textio::fmt_i(n, 6) + " reflections):")) << n;
  // Each phase holds its own best solution; phase 2's store is the last one.
  EXPECT_EQ(job::Atom(3).P[0], soluc(3, 1));
  EXPECT_NE(job::Atom(1).P[0], 0.213f);
}

// RF2 of the toy at its true sites (FF = the cctbx |F|^2) against numpy sums
// of the written score: reflection i (0-based, from the top row) observes
// |F|^2 (1 + 0.1 sin 1.1 i) + 1 with sigma 0.05 |F|^2 + 3; every i = 4 mod 6
// observes 1, below Rmub (2) sigma, so it joins the next group; every i = 7
// mod 13 has code 0; i = 1 mod 4 code 2 (slot 2 = 0.7, the others slot 1 =
// 1.2). W_obs 150000; with Nscalef the ratio W_obs / T_calc scales every
// calculated intensity.
TEST_F(MonteCarloSearch, ScoreOfGroupsCodesAndScalesEqualsNumpy) {
  auto& j = job::Job();
  const Toy_Data& t = toy();
  for (std::size_t i = 0; i < t.h.size(); ++i) {
    const std::size_t ri = reflections::Row_Index(j.Sizes.MaxREFLX - static_cast<int>(i), kPattern);
    j.Arrays.FOBS(ri) = static_cast<float>(t.f2[i] * (1.0 + 0.1 * std::sin(1.1 * static_cast<double>(i))) + 1.0);
    if (i % 6 == 4) j.Arrays.FOBS(ri) = 1.0f;
    j.Arrays.SIGM(ri) = static_cast<float>(0.05 * t.f2[i] + 3.0);
    j.Arrays.ICOD(ri) = i % 13 == 7 ? 0 : (i % 4 == 1 ? 2 : 1);
  }
  job::Phase_Pattern(kPhase, kPattern).Rmub = 2.0f;
  slot(1).Value = 1.2f;
  slot(2).Value = 0.7f;
  const int n = static_cast<int>(t.h.size());
  const int last = j.Sizes.MaxREFLX, first = last - n + 1;
  const struct {
    int nscalef;
    double rf2, ratio;
  } cases[] = {{0, 39.4694091, 1.0}, {1, 30.556573, 0.813459286}};
  for (const auto& c : cases) {
    SCOPED_TRACE("Nscalef " + std::to_string(c.nscalef));
    j.Control.Nscalef = c.nscalef;
    ++j.Cycle.Cycle_Number;
    float ratio = 0.0f;
    const float rf2 = Score_Configuration(kPattern, kPhase, first, last, 150000.0, ratio);
    EXPECT_NEAR(rf2, c.rf2, 2e-4 * c.rf2);
    EXPECT_NEAR(ratio, c.ratio, 2e-4 * c.ratio);
    // The score leaves the scale slots alone; only the final pass rescales.
    EXPECT_EQ(slot(1).Value, 1.2f);
  }
}

}  // namespace
}  // namespace refine::search::test
