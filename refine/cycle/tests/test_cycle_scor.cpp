// Calc_Scor: the agreement sums of a simulated pattern against numpy for the
// weights 1/VAR and the scheme Iwg = 2 (scripts/cycle/driver_scor_reference.py),
// the Durbin-Watson statistic near 2 on white noise, the three-point
// identity of Scor and Scor of the simulated pattern against the recursion
// in Python, excluded-region indices of both abscissa kinds, a pattern with
// every point excluded, and the Scor lines.
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "foundations/maths_threads.h"
#include "foundations/textio_units.h"
#include "refine/cycle/cycle.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/cycle/tests/test_cycle_driver_support.h"
#include "testing/test_support_fixture_table.h"

namespace refine::cycle {
namespace {

const std::string kData = TAVELOX_TEST_DATA;
constexpr int kMaxR = 50;

void pattern_of(int npts) {
  test::allocate_arrays(4, 0, npts, kMaxR);
  auto& j = job::Job();
  j.Sizes.NPTS[0] = npts;
  auto& pc = job::Pattern(1);
  pc.Const_Step = 1;
  pc.Thmin = 10.0f;
  pc.Step = 0.05f;
  pc.Nba = 0;
  pc.Nex = 0;
  j.Control.NCY = 5;
}
void point(int i, float y, float var, float yc, float bk, bool bragg) {
  auto& a = job::Job().Arrays;
  const auto k = static_cast<std::size_t>(i - 1);
  a.TXV(k, 0) = 10.0f + 0.05f * static_cast<float>(i - 1);
  a.Y(k, 0) = y;
  a.VAR(k, 0) = var;
  a.YC(k, 0) = yc;
  a.BK(k, 0) = bk;
  a.KR(k, 0) = bragg ? kMaxR * 2 + 1 : 0;
}

float field(const Agreement_Block& b, const std::string& f) {
  const std::map<std::string, float> m = {
      {"SumYdif", b.SumYdif},   {"Residual", b.Residual},     {"SumYcal", b.SumYcal},
      {"SumYobs", b.SumYobs},   {"SumwYobsSQ", b.SumwYobsSQ}, {"SumYnet", b.SumYnet},
      {"SumwYnetSQ", b.SumwYnetSQ}, {"Deviance", b.Deviance}, {"Deviance_Offset", b.Deviance_Offset},
      {"DW_Stat", b.DW_Stat},   {"Rp", b.Rp},                 {"Rwp", b.Rwp},
      {"Rp_Conv", b.Rp_Conv},   {"Rwp_Conv", b.Rwp_Conv}};
  return m.at(f);
}

TEST(CycleScor, SumsOfASimulatedPatternEqualNumpyForBothWeights) {
  const auto pts = tavelox::test_support::read_fixture_rows(kData + "/driver_scor_points.tsv");
  const auto ref = tavelox::test_support::read_fixture_rows(kData + "/driver_scor_reference.tsv");
  for (int iwg : {0, 2}) {
    SCOPED_TRACE("Iwg " + std::to_string(iwg));
    pattern_of(static_cast<int>(pts.size()));
    auto& pc = job::Pattern(1);
    pc.Iwg = iwg;
    pc.Nex = 1;
    pc.Excl_Low[0] = 15.0f;
    pc.Excl_High[0] = 15.6f;
    for (std::size_t i = 0; i < pts.size(); ++i)
      point(static_cast<int>(i) + 1, static_cast<float>(std::stod(pts[i][1])), static_cast<float>(std::stod(pts[i][2])), static_cast<float>(std::stod(pts[i][3])),
            static_cast<float>(std::stod(pts[i][4])), pts[i][5] == "1");
    Calc_Scor(1, 1, 0);
    const auto& st = Pattern_Statistics(1);
    int checked = 0;
    for (const auto& r : ref) {
      if (std::stoi(r[0]) != iwg) continue;
      SCOPED_TRACE(r[1] + " " + r[2]);
      const double want = std::stod(r[3]);
      EXPECT_NEAR(field(r[1] == "All" ? st.All : st.Bragg, r[2]), want, 1e-5 * std::fabs(want) + 1e-6);
      ++checked;
    }
    EXPECT_EQ(checked, 28);
  }
}

// Scor of the same pattern on the last pass, where the residuals run in long
// stretches of one sign (runs of every length, not only the alternating
// case). References from the run-and-sign-change recursion written out in
// Python over driver_scor_points.tsv (points 101-113 excluded, the point
// variance the one its weighting scheme gives).
TEST(CycleScor, ScorOfASimulatedPatternEqualsTheRecursionInPython) {
  const auto pts = tavelox::test_support::read_fixture_rows(kData + "/driver_scor_points.tsv");
  const struct {
    int iwg;
    double scor, residual_bragg;
  } cases[] = {
      {0, 1.1323167552587996, 193.64364821649866},
      {2, 1.0932953583910845, 57.832198717774375},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("Iwg " + std::to_string(c.iwg));
    pattern_of(static_cast<int>(pts.size()));
    auto& pc = job::Pattern(1);
    pc.Iwg = c.iwg;
    pc.Nex = 1;
    pc.Excl_Low[0] = 15.0f;
    pc.Excl_High[0] = 15.6f;
    const auto f = [](const std::string& t) { return static_cast<float>(std::stod(t)); };
    for (std::size_t i = 0; i < pts.size(); ++i)
      point(static_cast<int>(i) + 1, f(pts[i][1]), f(pts[i][2]), f(pts[i][3]), f(pts[i][4]), pts[i][5] == "1");
    tavelox::textio::open_unit_capture(7);
    tavelox::textio::open_unit_capture(8);
    Calc_Scor(1, 5, 0);
    EXPECT_NEAR(Pattern_Statistics(1).Bragg.Residual, c.residual_bragg, 1e-5 * c.residual_bragg);
    EXPECT_NEAR(Scor(1), c.scor, 1e-5 * c.scor);
  }
}

// The same points five times over (1200 points: the point terms of the
// correlation go in pieces over the cores), with a second excluded region
// across the first piece's end (points 1019-1031), so that the second
// piece's first Bragg point takes its predecessor from beyond the region:
// Scor and the Bragg residual as the same recursion in Python gives them
// over the tiled points, the same bits for any thread count.
TEST(CycleScor, ScorOverTheCoresOfATiledPatternEqualsTheRecursionInPython) {
  const auto pts = tavelox::test_support::read_fixture_rows(kData + "/driver_scor_points.tsv");
  constexpr int kCopies = 5;
  const int n = kCopies * static_cast<int>(pts.size());
  const auto f = [](const std::string& t) { return static_cast<float>(std::stod(t)); };
  std::uint32_t bits_one_thread = 0;
  for (const int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    pattern_of(n);
    auto& pc = job::Pattern(1);
    pc.Iwg = 0;
    pc.Nex = 2;
    pc.Excl_Low[0] = 15.0f;
    pc.Excl_High[0] = 15.6f;
    pc.Excl_Low[1] = 60.9f;
    pc.Excl_High[1] = 61.5f;
    for (int i = 0; i < n; ++i) {
      const auto& r = pts[static_cast<std::size_t>(i) % pts.size()];
      point(i + 1, f(r[1]), f(r[2]), f(r[3]), f(r[4]), r[5] == "1");
    }
    tavelox::textio::open_unit_capture(7);
    tavelox::textio::open_unit_capture(8);
    tavelox::maths::Set_Thread_Count(threads);
    Calc_Scor(1, 5, 0);
    tavelox::maths::Set_Thread_Count(0);
    EXPECT_NEAR(Pattern_Statistics(1).Bragg.Residual, 1036.50449235224, 1e-5 * 1036.5);
    EXPECT_NEAR(Scor(1), 1.1230189774327581, 1e-5 * 1.123);
    const auto bits = std::bit_cast<std::uint32_t>(Scor(1));
    if (threads == 1) bits_one_thread = bits;
    EXPECT_EQ(bits, bits_one_thread);
  }
}

// An excluded region 15.04-15.64 whose limits fall between points: on a
// constant step the limits go to the nearest points (102-114 excluded), on
// an abscissa table the points within the limits (102-113, 15.05-15.60),
// as they are with the limits on points 102 and 113 themselves. Sums of the
// kept points from numpy over driver_scor_points.tsv (weights 1/VAR; numpy
// 1.24.2).
TEST(CycleScor, ExcludedRegionIndicesByTheStepRuleOrTheAbscissaTable) {
  const auto pts = tavelox::test_support::read_fixture_rows(kData + "/driver_scor_points.tsv");
  const struct {
    const char* name;
    int const_step;
    bool limits_on_points;
    double residual, sum_yobs;
  } cases[] = {
      {"constant step", 1, false, 226.91370747291958, 17657.29394340515},
      {"abscissa table", 0, false, 228.83906592228814, 17695.85281562805},
      {"abscissa table, limits on points", 0, true, 228.83906592228814, 17695.85281562805},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pattern_of(static_cast<int>(pts.size()));
    auto& pc = job::Pattern(1);
    pc.Const_Step = c.const_step;
    const auto f = [](const std::string& t) { return static_cast<float>(std::stod(t)); };
    for (std::size_t i = 0; i < pts.size(); ++i)
      point(static_cast<int>(i) + 1, f(pts[i][1]), f(pts[i][2]), f(pts[i][3]), f(pts[i][4]), pts[i][5] == "1");
    pc.Nex = 1;
    pc.Excl_Low[0] = c.limits_on_points ? job::Job().Arrays.TXV(101, 0) : 15.04f;
    pc.Excl_High[0] = c.limits_on_points ? job::Job().Arrays.TXV(112, 0) : 15.64f;
    Calc_Scor(1, 1, 0);
    EXPECT_NEAR(Pattern_Statistics(1).All.Residual, c.residual, 1e-5 * c.residual);
    EXPECT_NEAR(Pattern_Statistics(1).All.SumYobs, c.sum_yobs, 1e-5 * c.sum_yobs);
  }
}

TEST(CycleScor, DurbinWatsonIsNearTwoOnWhiteNoise) {
  const int n = 20000;
  pattern_of(n);
  std::mt19937 gen(12345);
  std::normal_distribution<float> noise(0.0f, 1.0f);
  for (int i = 1; i <= n; ++i) point(i, 100.0f + 10.0f * noise(gen), 100.0f, 80.0f, 20.0f, true);
  Calc_Scor(1, 1, 0);
  EXPECT_NEAR(Pattern_Statistics(1).All.DW_Stat, 2.0f, 0.05f);
  EXPECT_NEAR(Pattern_Statistics(1).Bragg.DW_Stat, 2.0f, 0.05f);
}

// Three Bragg points of alternating signs after point 1: Scor^2 = (r1^2 + r2^2) / Residual_Bragg.
TEST(CycleScor, ThreeAlternatingPointsMeetTheIdentity) {
  pattern_of(4);
  point(1, 10.0f, 4.0f, 10.0f, 0.0f, false);
  point(2, 13.0f, 4.0f, 10.0f, 0.0f, true);   // r = +1.5
  point(3, 8.0f, 9.0f, 10.0f, 0.0f, true);    // r = -2/3
  point(4, 10.5f, 1.0f, 10.0f, 0.0f, true);   // r = +0.5, never enters G
  tavelox::textio::open_unit_capture(7);
  tavelox::textio::open_unit_capture(8);
  Calc_Scor(1, 5, 0);  // the last cycle
  const double rb = 1.5 * 1.5 + (2.0 / 3) * (2.0 / 3) + 0.25;
  EXPECT_NEAR(Pattern_Statistics(1).Bragg.Residual, rb, 1e-6);
  EXPECT_NEAR(Scor(1), std::sqrt((1.5 * 1.5 + 4.0 / 9) / rb), 1e-6);
  const std::string sum = tavelox::textio::captured_text(8);
  EXPECT_NE(sum.find(" => Scor: 0.9") , std::string::npos) << sum;
  const std::string out = tavelox::textio::captured_text(7);
  EXPECT_NE(out.find("   Standard deviations have to be multiplied by:"), std::string::npos);
  EXPECT_NE(out.find("   (correlated residuals) See references:"), std::string::npos);
}

TEST(CycleScor, ScorOnlyOnTheLastPassOrAfterConvergence) {
  pattern_of(4);
  for (int i = 1; i <= 4; ++i) point(i, 10.0f + static_cast<float>(i % 2), 1.0f, 10.0f, 0.0f, true);
  Calc_Scor(1, 2, 0);
  EXPECT_EQ(Scor(1), 0.0f);
  Calc_Scor(1, 2, 123);
  EXPECT_GT(Scor(1), 0.0f);
}

TEST(CycleScor, EveryPointExcludedGivesZeroSumsAndFactors) {
  pattern_of(10);
  for (int i = 1; i <= 10; ++i) point(i, 5.0f, 5.0f, 4.0f, 1.0f, true);
  auto& pc = job::Pattern(1);
  pc.Nex = 1;
  pc.Excl_Low[0] = 0.0f;
  pc.Excl_High[0] = 90.0f;
  Calc_Scor(1, 5, 0);
  const auto& st = Pattern_Statistics(1);
  for (const Agreement_Block* b : {&st.All, &st.Bragg}) {
    EXPECT_EQ(b->Residual, 0.0f);
    EXPECT_EQ(b->Rp, 0.0f);
    EXPECT_EQ(b->Rwp, 0.0f);
    EXPECT_EQ(b->Rp_Conv, 0.0f);
    EXPECT_EQ(b->DW_Stat, 0.0f);
  }
  EXPECT_EQ(Scor(1), 0.0f);
}

TEST(CycleScor, SmallIntensitiesAddNoDevianceButTheirOffset) {
  pattern_of(2);
  point(1, 0.0f, 1.0f, 2.0f, 0.0f, true);
  point(2, 3.0f, 1.0f, 1e-12f, 0.0f, true);
  Calc_Scor(1, 1, 0);
  EXPECT_EQ(Pattern_Statistics(1).All.Deviance, 0.0f);
  EXPECT_NEAR(Pattern_Statistics(1).All.Deviance_Offset, (0.5 + 1e12) / 6.0, 1e6);
}

}  // namespace
}  // namespace refine::cycle

namespace refine::cycle {
namespace {

// Points with reflections minus the parameters charged to the pattern not
// positive: reported once per pattern, the residual divided by 1.
TEST(CycleChi2, ANonPositiveDenominatorIsReportedOnceAndTakenAsOne) {
  pattern_of(4);
  for (int i = 1; i <= 4; ++i) point(i, 12.0f, 4.0f, 10.0f, 0.0f, true);
  job::Pattern(1).W_PAT = 0.5f;
  for (int n : {4, 6, 9}) {
    SCOPED_TRACE(n);
    Pattern_Statistics(1).Points_With_Reflections = 4;
    const float chi2 = Cycle_Chi2_Of_Patterns(n, 1, 0);
    EXPECT_NEAR(chi2, 0.5f * 4.0f, 1e-6f);  // Residual 4 * (2^2 / 4)
    EXPECT_NEAR(Run_Statistics().Cycle_Residual_Sum, 2.0f, 1e-6f);
  }
  int reports = 0;
  for (const auto& l : job::recording_front_end().texts())
    if (l.find("chi2 taken over 1") != std::string::npos) ++reports;
  EXPECT_EQ(reports, 1);
  // A positive denominator divides.
  Pattern_Statistics(1).Points_With_Reflections = 4;
  EXPECT_NEAR(Cycle_Chi2_Of_Patterns(2, 1, 0), 0.5f * 4.0f / 2.0f, 1e-6f);
}

}  // namespace
}  // namespace refine::cycle
