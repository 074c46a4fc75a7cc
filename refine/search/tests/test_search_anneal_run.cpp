// The annealing run: recovery of the cctbx toy (two independent atoms in
// P 1 21/c 1) from a random start with the R-factor, chi-square and
// profile-point costs, the sites checked against the group's images and the
// origin shifts that keep every |F|^2; the Metropolis rule against
// exp(-dE/T) with a synthetic cost of fixed dE; non-finite costs rejected;
// the same seed giving the same files and values; the refusals at the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "refine/search/tests/test_search_anneal_support.h"

namespace refine::search::test {
namespace {

enum class Cost_Kind { R_Factor, Chi2, Profile };
struct Recovery_Case {
  Cost_Kind kind;
  const char* name;
  float t_ini;
  float threshold;  // the best cost must fall below it
};
void PrintTo(const Recovery_Case& c, std::ostream* os) { *os << c.name; }

class AnnealRecovery : public Anneal_Test, public ::testing::WithParamInterface<Recovery_Case> {};

// Profile points: point i holds reflection i with weight 1 and reflection
// i + 1 with weight 0.5 (the overlap of neighbours), observed from cctbx.
void set_profile_points(const std::vector<double>& f2) {
  auto& list = job::Job().Phase_Areas.Profile_Intensity;
  const int n = static_cast<int>(f2.size());
  list.Points.assign(static_cast<std::size_t>(n), job::Profile_Point_Type{});
  double sum = 0.0, var = 0.0;
  for (int i = 0; i < n; ++i) {
    auto& pt = list.Points[static_cast<std::size_t>(i)];
    pt.N_Contrib = i + 1 < n ? 2 : 1;
    pt.Ref_Index_High = job::Job().Sizes.MaxREFLX - i;
    pt.Ref_Index_Low = pt.Ref_Index_High - pt.N_Contrib + 1;
    pt.Contrib = {1.0f, 0.5f};
    pt.Contrib.resize(static_cast<std::size_t>(pt.N_Contrib));
    double y = f2[static_cast<std::size_t>(i)];
    if (pt.N_Contrib == 2) y += 0.5 * f2[static_cast<std::size_t>(i + 1)];
    pt.Yobs = static_cast<float>(y);
    pt.Sigma2 = static_cast<float>(0.02 * y + 1.0);
    pt.X_Value = static_cast<float>(i);
    sum += y, var += pt.Sigma2;
  }
  list.Npoi = list.Npoi_Used = n;
  list.Sum_Yobs = static_cast<float>(sum);
  list.Mean_Sigma2 = static_cast<float>(var / n);
}

// A run is one random start; as in practice, a start that ends in a false
// minimum is followed by another seed (at most three; the first succeeds
// with this generator). Every run must report costs and sites consistently.
TEST_P(AnnealRecovery, FindsTheToySitesFromARandomStart) {
  const Recovery_Case& c = GetParam();
  const Anneal_Toy& toy = anneal_toy();
  bool found = false;
  for (int seed : {20261227, 4242, 11}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Reset_Annealing();
    Reset_Search();
    job::recording_front_end().clear();
    set_up_structure(toy.st, toy.f2);
    anneal_positions(2);
    run_settings(seed, c.t_ini, 150, 30);
    auto& j = job::Job();
    j.Control.Accept = 1.0e-4f;  // %Acc and mean step
    if (c.kind == Cost_Kind::Chi2) {
      // Counting statistics: sigma = sqrt(I) + 1.
      j.Control.Chi2_Cost = true;
      for (std::size_t i = 0; i < toy.f2.size(); ++i)
        j.Arrays.SIGM(reflections::Row_Index(row(i), kPattern)) = static_cast<float>(std::sqrt(toy.f2[i]) + 1.0);
    }
    if (c.kind == Cost_Kind::Profile) {
      job::Pattern(kPattern).Ipr = -1;
      set_profile_points(toy.f2);
    }
    Simulated_Annealing_Run(kPattern, j.Control.Nre);
    ASSERT_FALSE(job::recording_front_end().stop_requested()) << job::recording_front_end().stop_text();
    ASSERT_EQ(Last_Annealing_Run().size(), 1u);
    const Annealing_Run_Record& rec = Last_Annealing_Run()[0];
    // Both atoms at their sites under one of the permitted origin shifts.
    double best = 1e9;
    for (const auto& shift : toy.shifts) {
      double worst = 0.0;
      for (int a = 1; a <= 2; ++a) {
        const auto& at = job::Atom(a);
        worst = std::max(worst, distance_to_site({at.P[0], at.P[1], at.P[2]},
                                                 toy.images[static_cast<std::size_t>(a - 1)], shift));
      }
      best = std::min(best, worst);
    }
    // The final cost is the best one evaluated over every reflection.
    EXPECT_NEAR(rec.Final_Cost, rec.Best_Cost, 1e-3f * (1.0f + rec.Best_Cost));
    // A cost below the threshold only at the true sites.
    const bool at_sites = best < 2e-3;
    if (rec.Best_Cost < c.threshold) {
      EXPECT_TRUE(at_sites) << "cost " << rec.Best_Cost << ", distance " << best;
    }
    if (at_sites && rec.Best_Cost < c.threshold) {
      found = true;
      break;
    }
  }
  EXPECT_TRUE(found);
}

INSTANTIATE_TEST_SUITE_P(Costs, AnnealRecovery,
                         ::testing::Values(Recovery_Case{Cost_Kind::R_Factor, "RFactor", 30.0f, 1.0f},
                                           Recovery_Case{Cost_Kind::Chi2, "Chi2", 3000.0f, 1.0f},
                                           Recovery_Case{Cost_Kind::Profile, "ProfilePoints", 60.0f, 1.0f}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// ---------------------------------------------------------------------------
// The Metropolis rule with a synthetic cost: every trial costs dE more than
// the current configuration.
// ---------------------------------------------------------------------------
float g_fixed_de = 0.0f;
float fixed_de_cost(int, int, int, float current) { return current + g_fixed_de; }

struct Metropolis_Case {
  float de_over_t;
};
void PrintTo(const Metropolis_Case& c, std::ostream* os) { *os << "dE/T=" << c.de_over_t; }
class AnnealMetropolis : public Anneal_Test, public ::testing::WithParamInterface<Metropolis_Case> {};

TEST_P(AnnealMetropolis, AcceptedFractionIsExpMinusDeOverT) {
  const Anneal_Toy& toy = anneal_toy();
  set_up_structure(toy.st, toy.f2);
  add_parameters({{1, 0.0f, 1.0f, {{1, 1, 1.0f}}}});
  job::Job().Arrays.JPOUT(0) = 1;
  run_settings(4242, 2.0f, 1, 6001);
  job::Job().Control.NumThCyc = 1;
  job::Job().Control.Accept = 0.0f;
  g_fixed_de = GetParam().de_over_t * 2.0f;
  Set_Cost_Override(&fixed_de_cost);
  Simulated_Annealing_Run(kPattern, 1);
  ASSERT_EQ(Last_Annealing_Run().size(), 1u);
  const auto& rec = Last_Annealing_Run()[0];
  ASSERT_EQ(rec.Sampled, 6000);
  const double p = std::exp(-static_cast<double>(GetParam().de_over_t));
  const double sigma = std::sqrt(rec.Sampled * p * (1.0 - p));
  EXPECT_NEAR(rec.Accepted, rec.Sampled * p, 3.0 * sigma + 1.0);
}
INSTANTIATE_TEST_SUITE_P(FixedDe, AnnealMetropolis,
                         ::testing::Values(Metropolis_Case{0.1f}, Metropolis_Case{0.5f}, Metropolis_Case{1.0f},
                                           Metropolis_Case{2.0f}, Metropolis_Case{4.0f}, Metropolis_Case{100.0f}),
                         [](const auto& tp) { return "dE_T_" + std::to_string(static_cast<int>(tp.param.de_over_t * 10)); });

// A cost that is not finite (every third evaluation) is a rejected move,
// reported once; the other moves (dE = 0) are all accepted.
float nan_cost(int, int, int evaluation, float current) {
  return evaluation % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : current;
}
TEST_F(Anneal_Test, NonFiniteCostIsARejectedMoveReportedOnce) {
  const Anneal_Toy& toy = anneal_toy();
  set_up_structure(toy.st, toy.f2);
  add_parameters({{1, 0.0f, 1.0f, {{1, 1, 1.0f}}}});
  run_settings(99, 2.0f, 2, 31);
  job::Job().Control.NumThCyc = 1;
  job::Job().Control.Accept = 0.0f;
  job::Job().Control.NAlgor = 2;
  Set_Cost_Override(&nan_cost);
  Simulated_Annealing_Run(kPattern, 1);
  ASSERT_EQ(Last_Annealing_Run().size(), 1u);
  const auto& rec = Last_Annealing_Run()[0];
  EXPECT_GT(rec.Rejected_Non_Finite, 0);
  int nan_sampled = 0;
  // Evaluation 1 is the start; trial t of temperature n is evaluation 1 + 31 (n - 1) + t.
  for (int n = 1; n <= 2; ++n)
    for (int t = 2; t <= 31; ++t) nan_sampled += (1 + 31 * (n - 1) + t) % 3 == 0;
  EXPECT_EQ(rec.Accepted, rec.Sampled - nan_sampled);
  int reports = 0;
  for (const auto& s : job::recording_front_end().texts())
    if (s.find("no finite cost") != std::string::npos) ++reports;
  EXPECT_EQ(reports, 1);
}

// The step of a parameter after a temperature against the acceptance ratio r
// of that temperature (N = 1: r is the listed %Acc / 100): above 60 % the
// step grows by 1 + 2 (r - 0.6) / 0.4, below 40 % it shrinks by 1 + 2 (0.4 -
// r) / 0.4, between them it stays; never beyond the range (1). The
// temperatures are T_ini and T_ini Anneal.
struct Step_Case {
  const char* name;
  float de_over_t;  // at the first temperature
  float step;       // the user's step (NAlgor 1)
};
void PrintTo(const Step_Case& c, std::ostream* os) { *os << c.name; }
class AnnealStepAdaptation : public Anneal_Test, public ::testing::WithParamInterface<Step_Case> {};

TEST_P(AnnealStepAdaptation, FollowsTheAcceptanceOfTheTemperature) {
  const Step_Case& c = GetParam();
  set_up_structure(anneal_toy().st, anneal_toy().f2);
  add_parameters({{1, 0.0f, 1.0f, {{1, 1, 1.0f}}}});
  auto& a = job::Job().Arrays;
  a.JPOUT(0) = 1;
  a.DVX(0) = c.step;
  run_settings(8080, 2.0f, 2, 4001);
  auto& ctl = job::Job().Control;
  ctl.Anneal = 0.5f;
  ctl.NumThCyc = 1;
  ctl.Accept = 0.0f;
  ctl.InitConf = 1;
  ctl.NAlgor = 1;
  g_fixed_de = c.de_over_t * 2.0f;
  Set_Cost_Override(&fixed_de_cost);
  Simulated_Annealing_Run(kPattern, 1);
  std::istringstream anl(read_text_file(code() + ".anl"));
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(anl, line))
    if (!line.empty() && line[0] != '!') lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NEAR(std::stod(lines[0].substr(4, 10)), 2.0, 1e-4);
  EXPECT_NEAR(std::stod(lines[1].substr(4, 10)), 1.0, 1e-4);
  const double r = std::stod(lines[0].substr(24, 10)) / 100.0;
  EXPECT_NEAR(r, std::exp(-static_cast<double>(c.de_over_t)), 0.03);
  double want = c.step;
  if (r > 0.6) want *= 1.0 + 2.0 * (r - 0.6) / 0.4;
  if (r < 0.4) want /= 1.0 + 2.0 * (0.4 - r) / 0.4;
  want = std::min(want, 1.0);
  EXPECT_NEAR(std::stod(lines[0].substr(34, 10)), c.step, 1e-4);
  EXPECT_NEAR(std::stod(lines[1].substr(34, 10)), want, 2e-4);
}
INSTANTIATE_TEST_SUITE_P(Ratios, AnnealStepAdaptation,
                         ::testing::Values(Step_Case{"Shrinks", 2.0f, 0.02f}, Step_Case{"Stays", 0.6931472f, 0.02f},
                                           Step_Case{"Grows", 0.02f, 0.02f}, Step_Case{"GrowsToTheRange", 0.02f, 0.5f}),
                         [](const auto& tp) { return std::string(tp.param.name); });

// The solution put back at the end is the configuration of the lowest cost
// evaluated, not the last state of the walk: a hot walk over x of atom 1 with
// the cost 10 + 100 |x - 0.37|, the lowest cost and its x tracked by the cost itself.
struct Best_Tracker {
  float cost = std::numeric_limits<float>::infinity();
  float x = 0.0f;
};
Best_Tracker g_best;
float v_cost(int, int, int, float) {
  const float x = job::Atom(1).P[0];
  const float cost = 10.0f + 100.0f * std::fabs(x - 0.37f);
  if (cost < g_best.cost) g_best = {cost, x};
  return cost;
}
TEST_F(Anneal_Test, BestConfigurationIsPutBackNotTheLastState) {
  set_up_structure(anneal_toy().st, anneal_toy().f2);
  add_parameters({{1, 0.0f, 1.0f, {{1, 1, 1.0f}, {2, 1, -1.0f}}}});
  auto& a = job::Job().Arrays;
  a.JPOUT(0) = 1;
  a.DVX(0) = 0.3f;
  const float x2 = job::Atom(2).P[0], x1 = job::Atom(1).P[0];
  run_settings(5150, 400.0f, 2, 40);
  auto& ctl = job::Job().Control;
  ctl.NumThCyc = 1;
  ctl.Accept = 0.0f;
  ctl.InitConf = 1;
  ctl.NAlgor = 2;
  g_best = {};
  Set_Cost_Override(&v_cost);
  Simulated_Annealing_Run(kPattern, 1);
  ASSERT_EQ(Last_Annealing_Run().size(), 1u);
  const Annealing_Run_Record& rec = Last_Annealing_Run()[0];
  EXPECT_FLOAT_EQ(job::Atom(1).P[0], g_best.x);
  EXPECT_NEAR(job::Atom(2).P[0], x2 - (g_best.x - x1), 1e-5f);  // the bound place follows
  EXPECT_FLOAT_EQ(rec.Best_Cost, g_best.cost);
  EXPECT_FLOAT_EQ(rec.Final_Cost, g_best.cost);
  EXPECT_FLOAT_EQ(Solutions().Best_Solution_Costs[0], g_best.cost);
  // The walk ended elsewhere: the last line of the .cfg holds the last state.
  std::istringstream cfg(read_text_file(code() + ".cfg"));
  std::string line, last;
  while (std::getline(cfg, line))
    if (!line.empty() && line[0] != '!') last = line;
  ASSERT_FALSE(last.empty());
  EXPECT_GT(std::fabs(std::stof(last.substr(24, 10)) - g_best.x), 1e-2f);
}

// ---------------------------------------------------------------------------
// Reproducibility.
// ---------------------------------------------------------------------------
struct Run_Output {
  std::string anl, cfg, snl, so1, so2;
  std::vector<float> values;
};
Run_Output run_toy(int seed, const std::string& code) {
  Reset_Annealing();
  Reset_Search();
  const Anneal_Toy& toy = anneal_toy();
  auto& j = job::Job();
  j.Files.Control_Code = code.c_str();
  for (int a = 1; a <= 2; ++a)
    for (std::size_t s = 0; s < 3; ++s) job::Atom(a).P[s] = static_cast<float>(toy.st.atoms[static_cast<std::size_t>(a - 1)].p[s]);
  j.Control.Seed_Random = seed;
  job::Pattern(kPattern).Ls2 = 6;
  Simulated_Annealing_Run(kPattern, j.Control.Nre);
  Run_Output o;
  o.anl = read_text_file(code + ".anl");
  o.cfg = read_text_file(code + ".cfg");
  o.snl = read_text_file(code + ".snl");
  o.so1 = read_text_file(code + ".so1");
  o.so2 = read_text_file(code + ".so2");
  for (int a = 1; a <= 2; ++a)
    for (std::size_t s = 0; s < 3; ++s) o.values.push_back(job::Atom(a).P[s]);
  return o;
}

TEST_F(Anneal_Test, OneSeedTwiceGivesTheSameFilesAndValues) {
  const Anneal_Toy& toy = anneal_toy();
  set_up_structure(toy.st, toy.f2);
  anneal_positions(2);
  run_settings(31337, 20.0f, 4, 6);
  const Run_Output a = run_toy(31337, dir_ + "/first");
  const Run_Output b = run_toy(31337, dir_ + "/second");
  ASSERT_FALSE(a.anl.empty());
  ASSERT_FALSE(a.cfg.empty());
  ASSERT_FALSE(a.snl.empty());
  ASSERT_FALSE(a.so1.empty());
  EXPECT_EQ(a.anl, b.anl);
  EXPECT_EQ(a.cfg, b.cfg);
  EXPECT_EQ(a.snl, b.snl);
  EXPECT_EQ(a.so1, b.so1);
  EXPECT_EQ(a.so2, b.so2);
  EXPECT_EQ(a.values, b.values);
  const Run_Output c = run_toy(0, dir_ + "/clock");
  EXPECT_NE(a.cfg, c.cfg);
  const Run_Output d = run_toy(31338, dir_ + "/other");
  EXPECT_NE(a.cfg, d.cfg);
}

// ---------------------------------------------------------------------------
// Refusals at the start.
// ---------------------------------------------------------------------------
struct Refusal_Case {
  const char* name;
  void (*prepare)();
  const char* text;
};
void PrintTo(const Refusal_Case& c, std::ostream* os) { *os << c.name; }
class AnnealRefusal : public Anneal_Test, public ::testing::WithParamInterface<Refusal_Case> {};

TEST_P(AnnealRefusal, StopsBeforeAnythingIsWritten) {
  const Anneal_Toy& toy = anneal_toy();
  set_up_structure(toy.st, toy.f2);
  anneal_positions(2);
  run_settings(5, 20.0f, 3, 5);
  GetParam().prepare();
  Simulated_Annealing_Run(kPattern, job::Job().Control.Nre);
  EXPECT_TRUE(job::recording_front_end().stop_requested());
  EXPECT_NE(job::recording_front_end().stop_text().find(GetParam().text), std::string::npos)
      << job::recording_front_end().stop_text();
  EXPECT_TRUE(Last_Annealing_Run().empty());
  EXPECT_FALSE(std::filesystem::exists(code() + ".anl"));
}
INSTANTIATE_TEST_SUITE_P(
    Start, AnnealRefusal,
    ::testing::Values(
        Refusal_Case{"CyclesNotAboveThermalisation", [] { job::Job().Control.NumThCyc = 5; }, "must exceed NumThCyc"},
        Refusal_Case{"NoTemperature", [] { job::Job().Control.T_ini = 0.0f; }, "T_ini and Anneal must be positive"},
        Refusal_Case{"NoCooling", [] { job::Job().Control.Anneal = 0.0f; }, "T_ini and Anneal must be positive"},
        // Swapped limits on a periodic parameter (z of atom 1) and, with its
        // boundary condition cleared, on a clamped one.
        Refusal_Case{"SwappedLimitsPeriodic",
                     [] {
                       auto& a = job::Job().Arrays;
                       a.VLIM1(2) = 1.0f, a.VLIM2(2) = 0.0f;
                     },
                     "lower limit of parameter 3 is above its upper limit"},
        Refusal_Case{"SwappedLimitsClamped",
                     [] {
                       auto& a = job::Job().Arrays;
                       a.JPOUT(4) = 0;
                       a.VLIM1(4) = 0.75f, a.VLIM2(4) = 0.25f;
                     },
                     "lower limit of parameter 5 is above its upper limit"},
        Refusal_Case{"KindWithoutCost", [] { job::Phase(kPhase).Jbt = 2; }, "phase 1 of kind Jbt = 2"},
        Refusal_Case{"NoObservedIntensity",
                     [] {
                       auto& a = job::Job().Arrays;
                       for (std::size_t i = 0; i < a.FOBS.size(); ++i) a.FOBS(i) = 0.0f;
                     },
                     "no observed intensity for phase 1"}),
    [](const auto& tp) { return std::string(tp.param.name); });

// A limits line naming a number that no code carries (40, where z of atom 1
// is parameter 3) is warned about once with its line, number and name; the
// run goes on and the coded z never moves.
TEST_F(Anneal_Test, LimitsOfANumberNoCodeCarriesAreWarned) {
  const Anneal_Toy& toy = anneal_toy();
  set_up_structure(toy.st, toy.f2);
  anneal_positions(2);
  run_settings(5, 20.0f, 3, 5);
  auto& a = job::Job().Arrays;
  a.ILI(2) = 40;
  a.VLIM1(39) = 0.0f, a.VLIM2(39) = 1.0f;
  a.NAMPAR(39) = "Z_Fe1";
  const float z = job::Atom(1).P[2];
  Simulated_Annealing_Run(kPattern, job::Job().Control.Nre);
  EXPECT_FALSE(job::recording_front_end().stop_requested());
  std::vector<std::string> warned;
  for (const auto& t : job::recording_front_end().texts())
    if (t.find("no code carries") != std::string::npos) warned.push_back(t);
  ASSERT_EQ(warned.size(), 1u);
  EXPECT_NE(warned[0].find("Limits line 3: no code carries parameter 40 (Z_Fe1)"), std::string::npos) << warned[0];
  EXPECT_EQ(job::Atom(1).P[2], z);
  EXPECT_FALSE(Last_Annealing_Run().empty());
}

// A work table that cannot be allocated stops the run in order, naming
// NATM x NREF; no solution file is written.
TEST_F(Anneal_Test, TableFailureStopsTheRunInOrder) {
  const Anneal_Toy& toy = anneal_toy();
  set_up_structure(toy.st, toy.f2);
  anneal_positions(2);
  run_settings(5, 20.0f, 2, 4);
  job::Job().Allocation_Limit = job::Job().Allocated_Memory + 64;
  Simulated_Annealing_Run(kPattern, job::Job().Control.Nre);
  job::Job().Allocation_Limit.reset();
  EXPECT_TRUE(job::recording_front_end().stop_requested());
  bool named = false;
  for (const auto& t : job::recording_front_end().lines())
    if (t.find("NATM x NREF =") != std::string::npos && t.find("630") != std::string::npos) named = true;
  EXPECT_TRUE(named);
  EXPECT_TRUE(Last_Annealing_Run().empty());
  EXPECT_FALSE(std::filesystem::exists(Solution_File_Name(1)));
  EXPECT_FALSE(tavelox::textio::unit_is_open(kAnlUnit));
}

// Num_Ref larger than the phase's reflections is cut for the phase only
// (the run started through the installed service).
TEST_F(Anneal_Test, NumRefIsReplacedForThePhaseOnly) {
  const Anneal_Toy& toy = anneal_toy();
  set_up_structure(toy.st, toy.f2);
  anneal_positions(2);
  run_settings(5, 20.0f, 2, 4);
  job::Job().Control.Num_Ref = 100000;
  const int listing = tavelox::textio::open_unit_capture(7);
  ASSERT_EQ(listing, 0);
  // Through the cycle driver's service, as the job driver calls it.
  Install_Annealing_Services();
  ASSERT_TRUE(static_cast<bool>(cycle::Cycle_Services().Simulated_Annealing_Run));
  cycle::Cycle_Services().Simulated_Annealing_Run(kPattern, job::Job().Control.Nre);
  ASSERT_EQ(Last_Annealing_Run().size(), 1u);
  const std::string out = tavelox::textio::captured_text(7);
  EXPECT_EQ(job::Job().Control.Num_Ref, 100000);
  EXPECT_NE(out.find(" -> Configuration parameters (   315 reflections):"), std::string::npos) << out;
}

}  // namespace
}  // namespace refine::search::test
