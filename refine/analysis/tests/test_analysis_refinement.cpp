// Analysis of the refinement: effective reflection counts of isolated peaks
// (one phase, two phases of weight 0.5), the expected Rp against the mean
// absolute Poisson deviation sqrt(2Y/pi), excluded regions widened by
// Wdt*FWHM with Dum = 3, free-abscissa regions holding the points within
// their limits, the sharpest-reflection line against its formulas,
// the warnings and verdicts as one golden table, the guards that keep every
// field finite, and the parameter-results records.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "refine/analysis/analysis.h"
#include "refine/analysis/tests/test_analysis_support.h"
#include "refine/codes/codes_areas.h"
#include "testing/test_support_fixture_table.h"

namespace refine::analysis {
namespace {

namespace tx = tavelox::textio;

// Packs (h, 0, 0): l and k both enter as 0 + 128, h + 128 is scaled by 65536, kind starts at bit
// 24 and the phase at bit 27. For phase 1, h = 1, kind 1 the sum is 128 + 32768 + 8454144 +
// 16777216 + 134217728 = 159481984. Kind must stay below 8 or it would spill into the phase.
int code_of(int phase, int h, int kind = 1) { return 128 + 256 * 128 + 65536 * (h + 128) + (kind << 24) + (phase << 27); }

// Initialised as {phase, P, H}. set_pattern uses P as the centre and Wdt * H as the half-width of
// the range of points a reflection reaches.
struct Peak {
  int phase;
  float P, H;
  int kind = 1;
};

class AnalysisRefinement : public ::testing::Test {
 protected:
  // Units 8 (the summary) and 2 (the result records) are captured as text for the tests to read. A
  // fixed seed other than 0 makes the noise the same in every run, whatever the clock says.
  void SetUp() override {
    tx::open_unit_capture(8);
    tx::open_unit_capture(2);
    Seed_Random() = 4545;
  }
  // A constant-step 2theta pattern of npts points from 10 degrees.
  void set_pattern(int npts, float step, const std::vector<Peak>& peaks, int nph = 1) {
    // Room for 100 reflections, so a peak list must not be longer than that.
    test::allocate_arrays(npts, 100, 1);
    auto& j = job::Job();
    auto& p = job::Pattern(1);
    p.Uni = 0;
    p.Const_Step = 1;
    p.Thmin = 10.0f;
    p.Step = step;
    p.Thmax = 10.0f + step * static_cast<float>(npts - 1);
    p.Lambda1 = 1.54f;
    p.Wdt = 4.0f;
    j.Sizes.NPTS[0] = npts;
    j.Control.Nph = nph;
    for (int ph = 1; ph <= nph; ++ph) {
      job::Phase_Pattern(ph, 1).Contribution = 1;
      job::Phase_Pattern(ph, 1).Nrefl = 0;
      job::Phase(ph).Nsym = 4;
      job::Microstructure(ph).Phase_Cell_Table[0] = {5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f};
    }
    auto& a = j.Arrays;
    for (std::size_t r = 0; r < peaks.size(); ++r) {
      // Using r + 1 as h gives every reflection an index of its own within the pattern.
      a.IREFS(r, 0) = code_of(peaks[r].phase, static_cast<int>(r) + 1, peaks[r].kind);
      a.REFS(r, 0, 0) = peaks[r].H;
      a.REFS(r, 1, 0) = peaks[r].P;
      job::Phase_Pattern(peaks[r].phase, 1).Nrefl += 1;
    }
    const int maxr = j.Sizes.MaxREFLX;
    for (int i = 0; i < npts; ++i) {
      const float t = 10.0f + step * static_cast<float>(i);
      a.TXV(static_cast<std::size_t>(i), 0) = t;
      // Numbers in the peak list, counted from 1, of the first and last reflection that reach this
      // point. Zero means that none does.
      int first = 0, last = 0;
      for (std::size_t r = 0; r < peaks.size(); ++r) {
        if (std::fabs(t - peaks[r].P) <= p.Wdt * peaks[r].H) {
          if (first == 0) first = static_cast<int>(r) + 1;
          last = static_cast<int>(r) + 1;
        }
      }
      // Both numbers go into one integer. With MaxREFLX 100, a point reached by reflections 1 and
      // 2 gets 1 + 100 * 2 = 201, and a point reached by none gets 0, which the analysis takes as
      // no reflection.
      a.KR(static_cast<std::size_t>(i), 0) = first + maxr * last;
      a.Y(static_cast<std::size_t>(i), 0) = 100.0f;
      a.VAR(static_cast<std::size_t>(i), 0) = 100.0f;
      // Yobs - Ycalc is 2 at every point, so a residual sum is twice the number of points that
      // entered it.
      a.YC(static_cast<std::size_t>(i), 0) = 98.0f;
    }
  }
  // Splits the text captured from unit 8 so far. A line is stored when its newline arrives, so an
  // unfinished last line is left out.
  static std::vector<std::string> summary() {
    std::vector<std::string> out;
    std::string t = tx::captured_text(8), line;
    for (char c : t) {
      if (c == '\n') {
        out.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    return out;
  }
  // Returns what follows head on the first line that begins with it. With two runs in one capture
  // the older line would win, which is why tests that run more than once open unit 8 again. A
  // missing line is a test failure and gives an empty string.
  static std::string find(const std::vector<std::string>& lines, const std::string& head) {
    for (const auto& l : lines)
      if (l.rfind(head, 0) == 0) return l.substr(head.size());
    ADD_FAILURE() << "no line " << head;
    return {};
  }
  static float value_after(const std::vector<std::string>& lines, const std::string& head) {
    return std::stof(find(lines, head));
  }
  // Handed to the analysis by run. A is changed in place: its entries come back as fractions of
  // their total, so a test that loops has to set it again before each run.
  Phase_Table S_int{}, RB{}, RF{}, A{};
  void run(int nph, int np) {
    Write_Refinement_Analysis(1, nph, np, S_int, RB, RF, A);
  }
};

// Both limits belong to the window, and a window with its limits reversed holds nothing, not even
// the limit itself.
TEST(AnalysisWindow, BothEndsIncluded) {
  struct C {
    float x, lo, hi;
    bool in;
  } cases[] = {{1.0f, 1.0f, 2.0f, true},  {2.0f, 1.0f, 2.0f, true}, {1.5f, 1.0f, 2.0f, true},
               {0.999f, 1.0f, 2.0f, false}, {2.001f, 1.0f, 2.0f, false}, {1.0f, 2.0f, 1.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " in [" + std::to_string(c.lo) + ", " + std::to_string(c.hi) + "]");
    EXPECT_EQ(Is_In_Window(c.x, c.lo, c.hi), c.in);
  }
}

// Peaks 2 degrees apart from 12 degrees, dealt out to the phases in turn. With a width of 0.1 and
// Wdt 4 each reaches 0.4 to either side, so no two ranges meet. Eight peaks end at 26 degrees,
// thirty at 70, and the pattern has to be long enough for them.
std::vector<Peak> isolated(int count, int phases) {
  std::vector<Peak> p;
  for (int r = 0; r < count; ++r) p.push_back({1 + r % phases, 12.0f + 2.0f * static_cast<float>(r), 0.1f});
  return p;
}

TEST_F(AnalysisRefinement, IsolatedPeaksOfOnePhaseCountOneEach) {
  set_pattern(1000, 0.02f, isolated(8, 1));
  // An arbitrary total: a single phase must come back with fraction 1 whatever its intensity was.
  A[0] = 1234.0f;
  run(1, 0);
  const auto s = summary();
  EXPECT_EQ(find(s, " => Total number of \"independent\" reflections: "), "     8");
  for (const char* level : {"1.00", "0.50", "0.25"})
    EXPECT_FLOAT_EQ(value_after(s, std::string("                      at level p=") + level + "  :"), 8.0f) << level;
  EXPECT_FLOAT_EQ(A[0], 1.0f);
}

TEST_F(AnalysisRefinement, TwoPhasesOfHalfWeightAddHalfEach) {
  // Equal intensities of 3 and 3 become 0.5 and 0.5, so the eight reflections add up to 8 * 0.5 =
  // 4.
  set_pattern(1000, 0.02f, isolated(8, 2), 2);
  A[0] = 3.0f;
  A[1] = 3.0f;
  run(2, 0);
  const auto s = summary();
  for (const char* level : {"1.00", "0.50", "0.25"})
    EXPECT_FLOAT_EQ(value_after(s, std::string("                      at level p=") + level + "  :"), 4.0f) << level;
  // Each phase: four reflections of weight 0.5 in its own count.
  EXPECT_EQ(find(s, "     1   50.00"), "       0       0       4    2.00    2.00    2.00");
  EXPECT_EQ(find(s, "     2   50.00"), "       0       0       4    2.00    2.00    2.00");
}

TEST_F(AnalysisRefinement, OverlapWithinTheWindowDividesTheContribution) {
  // Two reflections 0.04 apart with FWHM 0.1: neighbours at p = 1 and 1/2,
  // not at 1/4 (window 0.025).
  set_pattern(1000, 0.02f, {{1, 15.0f, 0.1f}, {1, 15.04f, 0.1f}, {1, 20.0f, 0.1f}});
  A[0] = 1.0f;
  run(1, 0);
  const auto s = summary();
  // With one phase x is 1. Each of the close pair has one neighbour and counts 1 / (1 + 1) = 0.5,
  // and the third counts 1: 0.5 + 0.5 + 1 = 2. At p = 0.25 the pair separates and the sum is 3.
  EXPECT_FLOAT_EQ(value_after(s, "                      at level p=1.00  :"), 2.0f);
  EXPECT_FLOAT_EQ(value_after(s, "                      at level p=0.50  :"), 2.0f);
  EXPECT_FLOAT_EQ(value_after(s, "                      at level p=0.25  :"), 3.0f);
}

TEST_F(AnalysisRefinement, ExpectedRpOfPoissonCountsIsTheMeanAbsoluteDeviation) {
  constexpr int kPoints = 10000;
  set_pattern(kPoints, 0.01f, {});
  auto& a = job::Job().Arrays;
  double sum_y = 0.0, sum_dev = 0.0;
  for (int i = 0; i < kPoints; ++i) {
    // Means run between 100 and 500 counts, large enough for the normal approximation behind
    // sqrt(2Y/pi).
    const float y = 300.0f + 200.0f * std::sin(0.001f * static_cast<float>(i));
    a.Y(static_cast<std::size_t>(i), 0) = y;
    a.VAR(static_cast<std::size_t>(i), 0) = y;
    a.KR(static_cast<std::size_t>(i), 0) = 0;
    sum_y += y;
    sum_dev += std::sqrt(2.0 * y / std::numbers::pi);  // E|k - Y| for a Poisson count of large mean Y
  }
  // No point has a reflection here, so without this flag the sum would be empty, as the second run
  // shows.
  Analysis_Items(1).All_Points = true;
  // The sums of Yobs are set by hand because the analysis takes its divisor from the statistics.
  // Left at 0, they would give an expected Rp of 0.
  Pattern_Statistics(1).Sum_Yobs = static_cast<float>(sum_y);
  Pattern_Statistics(1).Sum_Yobs_Net = static_cast<float>(sum_y);
  Pattern_Statistics(1).Rp = 2.0f;
  run(1, 0);
  const auto s = summary();
  const float exp_rp = std::stof(find(s, "  Expected Rp (background uncorrected): ").substr(0, 8));
  const double reference = 100.0 * sum_dev / sum_y;
  // The mean of 10000 absolute deviations scatters by about sqrt(pi/2 - 1) / 100 = 0.76 %, so 2 %
  // is roughly 2.6 standard deviations. The fixed seed decides on which side of that the test
  // falls, so a change in the order of the random draws can move the result.
  EXPECT_NEAR(exp_rp, reference, 0.02 * reference);
  // Without the all-points flag, points without a reflection are left out.
  tx::open_unit_capture(8);
  Analysis_Items(1).All_Points = false;
  run(1, 0);
  EXPECT_EQ(find(summary(), "  Expected Rp (background uncorrected): ").substr(0, 8), "    0.00");
}

TEST_F(AnalysisRefinement, ExcludedRegionsWidenedByTheProfileRangeWithDum3) {
  // Region 19.9 .. 20.5; a reflection at 20.6 with FWHM 0.05: within
  // Wdt * FWHM = 0.2 of the region, so left out only with Dum = 3.
  for (int dum : {0, 3}) {
    SCOPED_TRACE("Dum " + std::to_string(dum));
    tx::open_unit_capture(8);
    // The reflection at 20.2 lies inside the region and is left out in both rounds. The one at
    // 20.6 is 0.1 above the upper limit, which is less than 0.2, so it drops out only when the
    // limits are widened: 3 reflections against 2.
    set_pattern(1000, 0.02f, {{1, 15.0f, 0.05f}, {1, 20.6f, 0.05f}, {1, 20.2f, 0.05f}, {1, 25.0f, 0.05f}});
    job::Job().Control.Dum = dum;
    auto& p = job::Pattern(1);
    p.Nex = 1;
    p.Excl_Low[0] = 19.9f;
    p.Excl_High[0] = 20.5f;
    A[0] = 1.0f;
    run(1, 0);
    const auto s = summary();
    EXPECT_EQ(find(s, " => Total number of \"independent\" reflections: "), dum == 3 ? "     2" : "     3");
    // Points 496 .. 526 (19.9 .. 20.5 degrees) add nothing to the regions:
    // Y - YC = 2 at the 970 other points with a reflection.
    int counted = 0;
    // Point i stands at 10 + 0.02 (i - 1), so 496 is 19.90 and 526 is 20.50, both left out. The
    // expected sum does not depend on Dum: the widening acts on the reflections, not on the points
    // of the residual sum.
    for (int i = 1; i <= 1000; ++i) {
      const int kr = job::Job().Arrays.KR(static_cast<std::size_t>(i - 1), 0);
      if (kr != 0 && !(i >= 496 && i <= 526)) ++counted;
    }
    EXPECT_NEAR(std::stof(find(s, "            Total ->  ")), 2.0f * static_cast<float>(counted), 0.01f);
  }
}

// A pattern of free abscissae (two-decimal texts 19.90-25.10 and
// 46.90-48.60 by 0.02, as an X,Y,Sigma file gives them): the residual sums
// leave out exactly the points within each region's limits, those on a
// limit too. Y - YC = i at point i, so that a region moved by a point
// changes the total.
TEST_F(AnalysisRefinement, FreeAbscissaRegionsLeaveOutThePointsWithinTheLimits) {
  // Abscissae are kept as whole hundredths. The jump from 25.10 to 46.90 means that a point's
  // number cannot be worked out from the first abscissa and a step.
  std::vector<int> h;
  for (int v = 1990; v <= 2510; v += 2) h.push_back(v);
  for (int v = 4690; v <= 4860; v += 2) h.push_back(v);
  // Points and limits go through the same conversion, so a limit that falls on a point is exactly
  // the same float and the comparison at the limit is meaningful.
  const auto x = [](int v) { return static_cast<float>(static_cast<double>(v) / 100.0); };
  const int n = static_cast<int>(h.size());
  const struct {
    const char* name;
    // Between the two rows only the first region changes what it holds: 2001 to 2499 lets the
    // points at 20.00 and 25.00 back in, numbers 6 and 256, which raises the total by 262. The
    // second region covers 47.00 to 48.50 in both.
    int lo1, hi1, lo2, hi2;  // hundredths
  } cases[] = {{"limits on points", 2000, 2500, 4700, 4850}, {"limits between points", 2001, 2499, 4699, 4851}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tx::open_unit_capture(8);
    set_pattern(n, 0.02f, {});
    auto& p = job::Pattern(1);
    // set_pattern prepares a constant step, so this has to follow it.
    p.Const_Step = 0;
    p.Thmin = x(h.front());
    p.Thmax = x(h.back());
    auto& a = job::Job().Arrays;
    double kept = 0.0;
    for (int i = 1; i <= n; ++i) {
      const auto k = static_cast<std::size_t>(i - 1);
      a.TXV(k, 0) = x(h[k]);
      a.Y(k, 0) = 1000.0f;
      a.YC(k, 0) = 1000.0f - static_cast<float>(i);
      // Decided on the integers, so the expected total is free of float rounding.
      const bool inside = (c.lo1 <= h[k] && h[k] <= c.hi1) || (c.lo2 <= h[k] && h[k] <= c.hi2);
      if (!inside) kept += i;
    }
    p.Nex = 2;
    p.Excl_Low[0] = x(c.lo1);
    p.Excl_High[0] = x(c.hi1);
    p.Excl_Low[1] = x(c.lo2);
    p.Excl_High[1] = x(c.hi2);
    Analysis_Items(1).All_Points = true;
    A[0] = 1.0f;
    run(1, 0);
    EXPECT_NEAR(std::stod(find(summary(), "            Total ->  ")), kept, 0.01);
  }
}

TEST_F(AnalysisRefinement, SharpestReflectionLine) {
  // The narrowest peak stands in the middle of the list, so picking the first or the last
  // reflection would fail.
  set_pattern(2000, 0.02f, {{1, 30.0f, 0.12f}, {1, 40.0f, 0.08f}, {1, 50.0f, 0.15f}});
  A[0] = 1.0f;
  run(1, 0);
  const auto s = summary();
  // 40 degrees, FWHM 0.08, lambda 1.54: Q = 4 pi sin(20)/lambda; dQ = (pi^2/90) H cos(20)/lambda.
  EXPECT_NEAR(0.1096622, std::numbers::pi * std::numbers::pi / 90.0, 1e-7);
  const double Q = 4.0 * std::numbers::pi * std::sin(20.0 * std::numbers::pi / 180.0) / 1.54;
  // From Q = 4 pi sin(theta) / lambda, dQ = 4 pi cos(theta) dtheta / lambda. The width H is in
  // degrees of 2theta, so dtheta = (H / 2)(pi / 180), and the factors combine to pi^2 / 90.
  const double dQ = std::numbers::pi * std::numbers::pi / 90.0 * 0.08 * std::cos(20.0 * std::numbers::pi / 180.0) / 1.54;
  // A shell of thickness dQ holds V Q^2 dQ / (2 pi^2) lattice points. Dividing by the 4 operators
  // (Nsym) and setting the count to 1 gives this step, with V = 5^3 = 125. Here it is about 0.081.
  const double delta = 2.0 * std::numbers::pi * std::numbers::pi * 4.0 / (125.0 * Q * Q);
  const std::string line = find(s, "       1  ");
  // The phase number is followed by five fields of 9 characters and one of 7, hence the cuts at 0,
  // 9, 18, 27, 36 and 45.
  EXPECT_NEAR(std::stod(line.substr(0, 9)), 40.0, 1e-6);
  EXPECT_NEAR(std::stod(line.substr(9, 9)), 0.08, 1e-6);
  EXPECT_NEAR(std::stod(line.substr(18, 9)), Q, 1e-4);
  EXPECT_NEAR(std::stod(line.substr(27, 9)), dQ, 1e-5);
  EXPECT_NEAR(std::stod(line.substr(36, 9)), delta, 1e-5);
  EXPECT_NEAR(std::stod(line.substr(45, 7)), 100.0 * dQ / Q, 1e-3);
}

// Delta, the expected step between consecutive reflections at Q, against
// the mean step of cctbx's reflection list of P 21 3 (12 operators) in Q shells.
TEST_F(AnalysisRefinement, DeltaAgreesWithReflectionCountsPerShell) {
  const auto rows = tavelox::test_support::read_fixture_rows(std::string(TAVELOX_TEST_DATA) + "/delta_shells.tsv");
  ASSERT_EQ(rows.size(), 4u);
  for (const auto& r : rows) {
    SCOPED_TRACE("Q = " + r[0]);
    tx::open_unit_capture(8);
    const float tt = std::stof(r[1]);
    set_pattern(6000, 0.02f, {{1, tt, 0.05f}});
    // Replaces the 4 operators and the 5 angstrom cell of set_pattern, so it must come after it.
    // With V = 1000 the expected step is 2 pi^2 * 12 / (1000 Q^2), about 0.237 / Q^2.
    job::Phase(1).Nsym = 12;
    job::Microstructure(1).Phase_Cell_Table[0] = {10.0f, 10.0f, 10.0f, 90.0f, 90.0f, 90.0f};
    A[0] = 1.0f;
    run(1, 0);
    const std::string line = find(summary(), "       1  ");
    EXPECT_NEAR(std::stod(line.substr(18, 9)), std::stod(r[0]), 1e-3);
    const double step = std::stod(r[3]);
    // The formula is a smooth average density while real reflections come in discrete steps, hence
    // the wide margin of 20 %.
    EXPECT_NEAR(std::stod(line.substr(36, 9)), step, 0.2 * step);
  }
}

// The warnings and verdict: everything after the correlated-parameter count.
struct Verdict_Case {
  const char* name;
  float chi2, rb;
  int job;
  bool pref, shared;
  const char* tail;
};

TEST_F(AnalysisRefinement, WarningsAndVerdicts) {
  const Verdict_Case cases[] = {
      {"chi2 0.85, RB 4", 0.85f, 4.0f, 0, false, false,
       R"( => WARNING!:
  Reduced Chi-square  TOO LOW, probably the standard deviations
  of the data are not correct and/or you are using an excessive
  number of parameters
)"},
      {"chi2 2, RB 4", 2.0f, 4.0f, 0, false, false, R"( => Your refinement seems to be very good!
)"},
      {"chi2 4, RB 4", 4.0f, 4.0f, 0, false, false, R"( => Your refinement seems to be rather good!
)"},
      {"chi2 3, RB 6", 3.0f, 6.0f, 0, false, false, R"( => Your refinement could still be improved!
)"},
      {"chi2 2, RB 10", 2.0f, 10.0f, 0, false, false, R"( => Chi-square is LOW but the HIGH R-Bragg factor can be due to
    a bad structural model and/or a rather poor statistic
)"},
      {"chi2 5, RB 20", 5.0f, 20.0f, 0, false, false,
       R"( => Your Chi-square is NOT HIGH but the model could be improved
    if the statistic is good enough!
)"},
      {"chi2 12, RB 6", 12.0f, 6.0f, 0, false, false,
       R"( => WARNING!:
  Reduced Chi-square  TOO HIGH, the model is probably good but
  the residuals are dominated by systematic errors in profile.
  Try to improve the peak shape model!
)"},
      {"chi2 12, RB 9", 12.0f, 9.0f, 0, false, false,
       R"( => WARNING!:
  Reduced Chi-square and average R-Bragg are TOO HIGH
  the model should be improved  
)"},
      {"shared profile and atom parameter", 2.0f, 4.0f, 0, false, true,
       R"( => WARNING!!!  Parameter:    2 -> correlation of distinct kind
 => Please, check carefully what are you doing!
)"},
      {"preferred orientation, X-rays", 2.0f, 4.0f, 0, true, false, R"( => Your refinement seems to be very good!
)"},
      {"preferred orientation, neutrons", 2.0f, 4.0f, 1, true, false,
       R"( => WARNING!:
  Are you really dealing with a preferred orientation problem?
)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tx::open_unit_capture(8);
    // Parameter codes outlive a round, so they are cleared here, as are the phase slots and the
    // atom's numbers further down. Otherwise a shared parameter would show up in the cases after
    // it.
    codes::Reset_Codes();
    // Thirty separate reflections against at most one intensity parameter keep the eclectic ratio
    // far above 4, so its warning does not mix into the tails compared here.
    set_pattern(4000, 0.02f, isolated(30, 1));
    job::Pattern(1).Job = c.job;
    auto& pp = job::Job().Phase_Parameters;
    pp.reset();
    Pattern_Statistics(1).Chi2 = c.chi2;
    RB[0] = c.rb;
    A[0] = 1.0f;
    // Parameter 1 the scale; 2 a width, shared with
    // an atom's Biso when asked; 3 the first preferred-orientation item.
    job::Phase(1).Nat = 1;
    pp.slot(1, 1, 1).Number = 1;
    pp.slot(1, 1, 3).Number = 2;
    job::Atom(1).N = {};
    if (c.shared) job::Atom(1).N[3] = 2;
    if (c.pref) pp.slot(1, 1, 12).Number = 3;
    run(1, 3);
    const auto s = summary();
    std::string tail;
    bool after = false;
    int blank = 0;
    for (const auto& l : s) {
      if (l.rfind("  -> The number of correlated parameters is :", 0) == 0) {
        after = true;
        blank = 0;
        continue;
      }
      // Drops the first empty line after the count and keeps later ones: blank is 0 at the first
      // test and has been raised by the time of the second.
      if (after && l.empty() && blank++ == 0) continue;
      if (after) tail += l + "\n";
    }
    EXPECT_EQ(tail, c.tail);
    if (c.shared) {
      EXPECT_EQ(find(s, "  -> The parameter: "), "   2 appears   2 times");
      // The scale and the width are profile items (only the preferred
      // orientation among the phase's items affects intensities).
      EXPECT_EQ(find(s, "                Number of profile refined parameters: "), "     2");
      // Parameter 2 also drives the atom's Biso, yet it is counted once, as a profile item, which
      // leaves no intensity parameter.
      EXPECT_EQ(find(s, "    Number of intensity-affecting refined parameters: "), "     0");
    }
  }
}

TEST_F(AnalysisRefinement, GuardsKeepEveryFieldFinite) {
  struct Guard {
    const char* name;
    int uni;
    bool no_reflections, zero_total, bad_variance;
  } cases[] = {{"no counted reflection", 0, true, false, false},
               {"total intensity 0", 0, false, true, false},
               {"variances 0 and negative intensities", 0, false, false, true},
               {"time of flight at non-positive positions", 1, false, false, false},
               {"energy at non-positive positions", 2, false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tx::open_unit_capture(8);
    tx::open_unit_capture(2);
    // Turns on the result records in unit 2, which the check for "EXRP " below needs.
    job::Job().Control.Rpa = 1;
    std::vector<Peak> peaks = c.no_reflections ? std::vector<Peak>{} : isolated(5, 1);
    if (c.uni != 0)
      for (auto& p : peaks) p.P = -p.P;
    set_pattern(500, 0.02f, peaks);
    job::Pattern(1).Uni = c.uni;
    if (c.uni != 0) job::Pattern(1).Const_Step = 0;
    if (c.bad_variance) {
      for (std::size_t i = 0; i < 500; ++i) {
        // Variances alternate between -5 and 0, so that both a square root and a division are put
        // to the test.
        job::Job().Arrays.VAR(i, 0) = i % 2 ? 0.0f : -5.0f;
        job::Job().Arrays.Y(i, 0) = -20.0f;
      }
    }
    A[0] = c.zero_total ? 0.0f : 1.0f;
    // Zeroed statistics make the sums that serve as divisors 0 in every case.
    Pattern_Statistics(1) = {};
    run(1, 0);
    const std::string text = tx::captured_text(8) + tx::captured_text(2);
    EXPECT_EQ(text.find("NaN"), std::string::npos);
    EXPECT_EQ(text.find("Inf"), std::string::npos);
    EXPECT_EQ(text.find("**"), std::string::npos) << text;  // no field overflows
    EXPECT_NE(text.find("EXRP "), std::string::npos);
    if (c.zero_total) {
      // With a total of 0 the fraction must stay 0 instead of becoming 0 / 0.
      EXPECT_EQ(A[0], 0.0f);
    }
  }
}

TEST_F(AnalysisRefinement, ParameterResultRecordsGolden) {
  set_pattern(1000, 0.02f, isolated(8, 1));
  job::Job().Control.Rpa = 1;
  job::Phase_Pattern(1, 1).Irf = 0;
  A[0] = 5.0f;
  auto& st = Pattern_Statistics(1);
  st.Rp = 0.0f;  // an expected Rp of 0 gives a ratio of 0 too
  st.Chi2 = 2.0f;
  st.SCOR_Berar = 1.8765f;
  // One phase with 8 reflections: 32 / 7 = 4.571, divided by the Chi2 of 2 is 2.286, and its root
  // is the 1.51 of the SCOR1 record.
  S_int[0] = 32.0f;
  auto& pp = job::Job().Phase_Parameters;
  // Four parameters spread over the three classes: one global, two profile, one intensity. They
  // print in that order as 1, 2, 1 in the REFP record.
  pp.slot(1, 1, 1).Number = 1;  // the scale: a profile item
  pp.slot(1, 1, 3).Number = 2;  // a width: profile
  job::Global_Slot(1, 1).Number = 3;  // zero: global
  job::Phase(1).Nat = 1;
  job::Atom(1).N[0] = 4;  // x of the atom: intensity
  run(1, 4);
  // No sums of Yobs set: the expected Rp is 0 and so is the ratio. One
  // intensity parameter: f = 8 - 1 = 7, chi2 = 32/7, SCOR = sqrt(chi2/2) = 1.51.
  EXPECT_EQ(tx::captured_text(2), R"(EXRP    0.000   0.000
REFL     8    8.00    8.00    8.00
REFP     1    2    1
SOLV     8.00    8.00    8.00
SCOR     1.8765
SCOR1      1.51    1.51    1.51
)");
}

TEST_F(AnalysisRefinement, WeightsOfPhasesWithIrf4AreLeftAlone) {
  set_pattern(1000, 0.02f, isolated(6, 3), 3);
  job::Phase_Pattern(2, 1).Irf = 4;
  A = {};
  A[0] = 1.0f;
  A[1] = 7.0f;
  A[2] = 3.0f;
  run(3, 0);
  // The total is taken over phases 1 and 3 alone, 1 + 3 = 4, giving 0.25 and 0.75. Had the 7 of
  // phase 2 entered, the first fraction would be 1 / 11.
  EXPECT_FLOAT_EQ(A[0], 0.25f);
  EXPECT_FLOAT_EQ(A[1], 7.0f);
  EXPECT_FLOAT_EQ(A[2], 0.75f);
}

}  // namespace
}  // namespace refine::analysis

namespace refine::analysis {
namespace {

// The whole summary of a small job, checked by hand against the layout and
// the formulas: three isolated reflections of one phase at lambda 1.54, no
// noise (Y = 0), residuals at two points; N' = trunc(1 + 1 - 120 + 110) = -8
// gives Scott's |-8/(3 - 1) + 1| = 3; the eclectic ratio 3 warns (W = 1),
// which silences the verdict of chi2 2 with R-Bragg 4.
TEST_F(AnalysisRefinement, SummaryGolden) {
  set_pattern(1000, 0.02f, {{1, 12.0f, 0.1f}, {1, 14.0f, 0.08f}, {1, 16.0f, 0.12f}});
  auto& a = job::Job().Arrays;
  for (std::size_t i = 0; i < 1000; ++i) a.Y(i, 0) = a.YC(i, 0) = 0.0f;
  // Points 101 and 301 stand at 12.00 and 16.00 degrees, on the first and third reflection, so
  // both enter the sum. They fall in the first and second quarter of the 1000 points, which gives
  // regions of 1.00, 2.50, 0 and 0 and a total of 3.50.
  a.YC(100, 0) = -1.0f;
  a.YC(300, 0) = -2.5f;
  auto& st = Pattern_Statistics(1);
  // The values follow the order in which the fields are declared. The report shows the first three
  // as 10.00, 12.00 and 2.00, and the sixth as Berar's SCOR of 1.5000.
  st = {10.0f, 12.0f, 2.0f, 5000.0f, 4000.0f, 1.5f, 120, 110.0f};
  RB[0] = 4.0f;
  RF[0] = 3.0f;
  // With 3 reflections and 1 intensity parameter this gives 6 / (3 - 1) = 3 for the integrated
  // chi2, and sqrt(3 / 2) = 1.2247 for the modified Scott value.
  S_int[0] = 6.0f;
  A[0] = 2.0f;
  job::Global_Slot(1, 1).Number = 1;
  job::Job().Phase_Parameters.slot(1, 1, 1).Number = 2;
  job::Phase(1).Nat = 1;
  job::Atom(1).N[0] = 3;
  run(1, 3);
  std::string got;
  for (const auto& l : summary()) got += l + "\n";
  // The raw string needs a delimiter of its own: the report contains "x(s)" in quotes, and its
  // closing parenthesis and quote would end a plain raw string. The comparison covers the whole
  // text, so blanks at line ends count and must survive editing.
  EXPECT_EQ(got, R"golden(

       ----------------------------------------------------
       -    ANALYSIS OF THE REFINEMENT FOR PATTERN #  1   -
       ----------------------------------------------------


 => GLOBAL INDICATORS:

    The first and last reflections appears at:
    2theta(degrees)/T.O.F(microsecs)/Energy(KeV) =>         12.000        16.000
    s (angstroms-1) =>     0.1358    0.1807
    D (angstroms  ) =>     7.3664    5.5327
    sin(theta/lamb) =>     0.0679    0.0904
    Q (angstroms-1) =>     0.8530    1.1356

    The average FWHM is:   0.1000  Fwhm(av)/step =   5.0000

 => Sum(Yiobs-Yical):        1.00       2.50       0.00       0.00 <- Four regions
            Total ->         3.50

  Expected Rp (background uncorrected):     0.00 Observed->    10.00
  Expected cRp(background   corrected):     0.00 Observed->    12.00
  -> Ratio Rp/Exp=cRp/cExp:     0.00
  Weighted Average Bragg R-factor:     4.00
  Weighted Average      RF-factor:     3.00
  Reduced Chi-square :     2.00

 => Total number of "independent" reflections:      3
    Effective number (account for resolution) of reflections: 
                      at level p=1.00  :   3.0
                      at level p=0.50  :   3.0
                      at level p=0.25  :   3.0

    A reflection contributes as x/(x+nearest), where "x"  
    is the fraction of the total area of the current phase and 
   "nearest" is the number of adjacent reflections verifying the formula:

    Postn-p*FWHM <= Postn(adjacent) <= Postn+p*FWHM 

   "nearest" is weighted by the corresponding "x(s)" 

 =>             Number of global  refined parameters:      1
                Number of profile refined parameters:      1
    Number of intensity-affecting refined parameters:      1
      (Preferred orientation belongs to this class)   

 => (Effective Number of reflections)/(Number of intensity parameters)= refni
      Ratio ( Optimistic view,p=0.25):    3.0
      Ratio (Pessimistic view,p=1.00):    3.0
      Ratio (   Eclectic view,p=0.50):    3.0

 => PHASE DEPENDENT INDICATORS:

 => Positions and FWHM of the sharpest reflection

     Phase  2Theta/TOF  FWHM     Q       DQ      Delta   Dd/d(%)

       1      14.00   0.0800   0.9945  0.00565  0.63872  0.569

   Q ,DQ(FWHM in Q-space) and Delta are given in 1/angstroms
 Delta is the expected step between consecutive reflections at Q

 Phase    %Cont  Nintdp  Nprofp   Nref      Enref(Effective)
                                         R:p=1  R:p=1/2  R:p=1/4
     1  100.00       1       1       3    3.00    3.00    3.00
                                          3.00    3.00    3.00
  Where:
  %Cont: percentage of the total integrated intensity (100x)
 Nintdp: Number of intensity-affecting refined parameters
 Nprofp: Number of profile refined parameters
   Nref: Number "independent" contributing reflections
  Enref: Effective Number of reflections for each p-value
R:p=1/n: Ratio Enref(Effective)/Nintdp


 => ANALYSIS OF STANDARD DEVIATIONS

    Phase:  1 Degrees of freedom for p=1, 1/2, 1/4:     2.00    2.00    2.00
              Chi2 based on integrated intensities:     3.00    3.00    3.00
              Calculated with Scott'S FORMULA     :     3.00    3.00    3.00

 => Standard deviations concern the PRECISION of parameters and
    represent ACCURACY only if there is no systematic errors
    A better estimate of the accuracy of structural parameters
    is obtained multiplying sigmas by the parameter SCOR
 -> SCOR =   1.5000 { Berar'S FORMULA}
 -> SCOR =   2.2361 {Pawley'S FORMULA}
 -> Application of modified Scott'S FORMULA
    SCOR(p=1,1/2,1/4) =   1.2247  1.2247  1.2247
    SCOR(expected Si) =   1.2247  1.2247  1.2247
   Warning! Do not take into account Scott'S SCOR
            These indicators are under test....

 => ANALYSIS OF CORRELATED PARAMETERS 

  -> The number of correlated parameters is :   0

 => WARNING!:
  Eclectic-view-ratio is TOO LOW (<4), if there is no constraint
  your intensity-affecting parameters could be rather inaccurate !
)golden");
}

}  // namespace
}  // namespace refine::analysis

namespace refine::analysis {
namespace {

// The noise repeats with one seed and with one clock reading for seed 0;
// another seed or another clock reading draws other noise.
TEST_F(AnalysisRefinement, SeedOfTheRunFixesTheNoise) {
  set_pattern(3000, 0.01f, {});
  auto& a = job::Job().Arrays;
  for (std::size_t i = 0; i < 3000; ++i) a.Y(i, 0) = a.VAR(i, 0) = 50.0f;
  Analysis_Items(1).All_Points = true;
  // Matches the data: 3000 points of 50 counts.
  Pattern_Statistics(1).Sum_Yobs = 150000.0f;
  // Each call sets seed and clock anew and starts a fresh capture, so a result depends on the two
  // arguments alone and not on the calls before it.
  auto expected_rp = [&](int seed, int second) {
    Seed_Random() = seed;
    platform::os::set_fixed_local_time(platform::os::LocalTime{2026, 12, 27, 9, 0, second, 0});
    tx::open_unit_capture(8);
    run(1, 0);
    return find(summary(), "  Expected Rp (background uncorrected): ");
  };
  EXPECT_EQ(expected_rp(17, 0), expected_rp(17, 30));
  // Expected Rp is near 100 sqrt(2 / (50 pi)) = 11.28 and varies by about 0.16 from one noise
  // sequence to another, many times the last printed digit. Equal texts from different seeds are
  // therefore unlikely, though not impossible if the generator or the seeds change.
  EXPECT_NE(expected_rp(17, 0), expected_rp(18, 0));
  // Seed 0 takes its start from the clock, so the seconds matter here, while seed 17 above gives
  // the same text at seconds 0 and 30.
  EXPECT_EQ(expected_rp(0, 5), expected_rp(0, 5));
  EXPECT_NE(expected_rp(0, 5), expected_rp(0, 6));
}

}  // namespace
}  // namespace refine::analysis

namespace refine::analysis {
namespace {

// s of the first and last reflection by the pattern's unit: Dtt1/P for time
// of flight, P/Dtt1 for energy; D = 1/s, sin(theta)/lambda = s/2, Q = 2 pi s;
// the sharpest reflection's Q from the same conversion.
TEST_F(AnalysisRefinement, TimeOfFlightAndEnergyConversions) {
  struct C {
    const char* name;
    int uni;
    float p1, p2, dtt1;
    const char* s_line;
    const char* d_line;
  } cases[] = {
      {"time of flight", 1, 10000.0f, 20000.0f, 5000.0f, "    0.5000    0.2500", "    2.0000    4.0000"},
      {"energy", 2, 50.0f, 100.0f, 100.0f, "    0.5000    1.0000", "    2.0000    1.0000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tx::open_unit_capture(8);
    // The time-of-flight positions lie far beyond the 100 points, which does no harm: the lines
    // checked here depend on the reflection list and not on the points. The second peak has the
    // smaller width and is the sharpest.
    set_pattern(100, 1.0f, {{1, c.p1, 2.0f}, {1, c.p2, 1.0f}});
    auto& p = job::Pattern(1);
    p.Uni = c.uni;
    p.Dtt1_Eff = c.dtt1;
    A[0] = 1.0f;
    run(1, 0);
    const auto s = summary();
    EXPECT_EQ(find(s, "    s (angstroms-1) => "), c.s_line);
    EXPECT_EQ(find(s, "    D (angstroms  ) => "), c.d_line);
    // The sharpest is the second: Q = 2 pi s, dQ = Q H/P, Dd/d = 100 H/P.
    const double s2 = c.uni == 1 ? c.dtt1 / c.p2 : c.p2 / c.dtt1;
    const std::string line = find(s, "       1  ");
    // Time of flight: s = 5000 / 20000 = 0.25 and Q = 1.5708. Energy: s = 100 / 100 = 1 and Q =
    // 6.2832.
    EXPECT_NEAR(std::stod(line.substr(18, 9)), 2.0 * std::numbers::pi * s2, 1e-4);
    EXPECT_NEAR(std::stod(line.substr(27, 9)), 2.0 * std::numbers::pi * s2 * 1.0 / c.p2, 1e-5);
    EXPECT_NEAR(std::stod(line.substr(45, 7)), 100.0 / c.p2, 1e-3);
  }
}

}  // namespace
}  // namespace refine::analysis
