// Agreement statistics of a pattern: the twelve fields against numpy from the
// same sums (scripts/cycle/cycle_reliability_reference.py), zero denominators
// printing 0, the switches of the listing, summary, short results and screen,
// and one whole listing and summary block checked by hand against the layouts.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/analysis/analysis.h"
#include "refine/cycle/cycle.h"
#include "refine/cycle/cycle_driver.h"
#include "refine/cycle/tests/test_cycle_support.h"
#include "refine/job/job_front_end.h"
#include "testing/test_support_fixture_table.h"

namespace refine::cycle {
namespace {

const std::string kData = TAVELOX_TEST_DATA;

// One row of the reference table. The sums are float, like the statistics fields they are copied
// into, while the expected results stay double so that they add no rounding of their own to the
// comparison.
struct Reliability_Case {
  std::string name;
  int points = 0, npar = 0, npatt = 1;
  float sw2 = 0, dev = 0, off = 0, rwp = 0, swnet2 = 0;
  int npc = 0;
  double nmp = 0, rexp = 0, dev_star = 0, dw_exp = 0, chi2 = 0, gof = 0, rexp_conv = 0;
};
void PrintTo(const Reliability_Case& c, std::ostream* os) { *os << c.name; }

// Columns are read by position, 0 to 16, so their order has to match the script that writes the
// table. A number that cannot be parsed makes std::stoi, std::stof or std::stod throw while gtest
// is still building the parameter list, before a test body runs.
std::vector<Reliability_Case> load() {
  std::vector<Reliability_Case> out;
  for (const auto& r : tavelox::test_support::read_fixture_rows(kData + "/reliability_reference.tsv")) {
    Reliability_Case c;
    c.name = r[0];
    c.points = std::stoi(r[1]);
    c.npar = std::stoi(r[2]);
    c.npatt = std::stoi(r[3]);
    c.sw2 = std::stof(r[4]);
    c.dev = std::stof(r[5]);
    c.off = std::stof(r[6]);
    c.rwp = std::stof(r[7]);
    c.swnet2 = std::stof(r[8]);
    c.npc = std::stoi(r[9]);
    c.nmp = std::stod(r[10]);
    c.rexp = std::stod(r[11]);
    c.dev_star = std::stod(r[12]);
    c.dw_exp = std::stod(r[13]);
    c.chi2 = std::stod(r[14]);
    c.gof = std::stod(r[15]);
    c.rexp_conv = std::stod(r[16]);
    out.push_back(c);
  }
  return out;
}

// The tolerance is relative with a small absolute floor: 17.01 may be off by about 3.4e-4, and an
// expected 0, as zero denominators give, still accepts 1e-6. A NaN result fails, because its
// comparison is false.
void near(double got, double want, const char* what) {
  EXPECT_NEAR(got, want, 2e-5 * std::fabs(want) + 1e-6) << what;
}

class ReliabilityFactors : public ::testing::TestWithParam<Reliability_Case> {};

// Feeds one row of sums through the statistics and then the writer, and reads the fields only
// after both have run. The texts are searched as well, since a field can be right while a ratio
// formed for printing divides by zero.
TEST_P(ReliabilityFactors, FieldsEqualNumpyAndNothingPrintsNaN) {
  const auto& c = GetParam();
  job::Job().Sizes.NPATT = c.npatt;
  job::Job().Control.Refined_Parameter_Count = c.npar;
  job::Job().Control.Rpa = 1;
  auto& st = Pattern_Statistics(1);
  st.Points_Refined = c.points;
  st.Points_With_Reflections = c.points;
  // Both blocks get the same sums, and both point counts above are equal, so one set of expected
  // values serves for the two.
  for (auto* b : {&st.All, &st.Bragg}) {
    b->SumwYobsSQ = c.sw2;
    b->Deviance = c.dev;
    b->Deviance_Offset = c.off;
    b->Rwp = c.rwp;
    b->Rwp_Conv = c.rwp;
    b->SumwYnetSQ = c.swnet2;
  }
  // Has to come before the writer, which prints the figures derived here from the sums.
  Pattern_Agreement_Stats(1);
  test::capture_units();
  Method_Labels labels;
  labels.fill("L.S.");
  Write_Reliability_Factors(1, true, true, 3, labels);
  for (const auto* b : {&st.All, &st.Bragg}) {
    near(b->N_Minus_P, c.nmp, "N_Minus_P");
    near(b->Rexp, c.rexp, "Rexp");
    near(b->Dev_Star, c.dev_star, "Dev_Star");
    near(b->DW_Exp, c.dw_exp, "DW_Exp");
    near(b->Chi2, c.chi2, "Chi2");
    near(b->GoF_Sigma, c.gof, "GoF_Sigma");
    near(b->Rexp_Conv, c.rexp_conv, "Rexp_Conv");
  }
  const std::string text = test::captured(7) + test::captured(8) + test::captured(2);
  EXPECT_EQ(text.find("NaN"), std::string::npos) << text;
  EXPECT_EQ(text.find("Inf"), std::string::npos) << text;
  // The count is printed five wide, so 988 appears as two blanks and the digits.
  EXPECT_NE(test::captured(7).find(" => N-P+C: " + tavelox::textio::fmt_i(c.npc, 5)), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Sums, ReliabilityFactors, ::testing::ValuesIn(load()),
                         [](const auto& i) { return i.param.name; });

// Known state for the tests checked by hand: 1000 points, 600 of them with reflections, and 12
// parameters, hence N - P = 988 for all points and 588 for the Bragg points. The expected texts
// below depend on these numbers.
void one_pattern() {
  auto& j = job::Job();
  j.Sizes.NPATT = 1;
  j.Control.Refined_Parameter_Count = 12;
  j.Control.NCY = 5;
  auto& st = Pattern_Statistics(1);
  st.Points_Refined = 1000;
  st.Points_With_Reflections = 600;
  auto& a = st.All;
  // An exact tie at four digits, expected in the listing as 0.1234E+05 with the even digit kept.
  // Rwp_Conv = 12.25 is another and prints as 12.2.
  a.SumYdif = 12345.0f;
  a.SumYobs = 250000.0f;
  a.SumYcal = 249000.0f;
  a.SumwYobsSQ = 2.5e6f;
  a.Residual = 16900.0f;
  a.SumYnet = 150000.0f;
  a.SumwYnetSQ = 1.9e6f;
  a.Deviance = 1100.0f;
  a.Deviance_Offset = 20.0f;
  // The R-factors are given, not derived from the sums above: 12345/250000 would be 4.94 percent.
  // The statistics call leaves them as they are.
  a.Rp = 5.25f;
  a.Rwp = 8.2f;
  a.Rp_Conv = 9.5f;
  a.Rwp_Conv = 12.25f;
  a.DW_Stat = 0.4567f;
  // A copy by value, so it has to follow the assignments to the first block. Only the weighted sum
  // then differs, which gives the Bragg points Rexp = 100 sqrt(588/1.5e6) = 1.980.
  st.Bragg = a;
  st.Bragg.SumwYobsSQ = 1.5e6f;
  Run_Statistics().Condition_Number = 3.5e4f;
}

// Only the listing switch is on, so units 8 and 2 must stay empty. The 1008 under Dev* is N - P
// plus the deviance offset, 988 + 20, and the conventional figures use the net sum: Rexp = 100
// sqrt(988/1.9e6) = 2.28 and chi2 = (12.25/2.28)^2 = 28.86.
TEST(ReliabilityListing, ListingBlockByHand) {
  one_pattern();
  Pattern_Agreement_Stats(1);
  test::capture_units();
  Method_Labels labels;
  labels.fill("L.S.");
  Write_Reliability_Factors(1, true, false, 2, labels);
  const auto lines = test::split_lines(test::captured(7));
  // Rexp = 100 sqrt(988/2.5e6) = 1.988; chi2 = (8.2/1.988)^2 = 17.01;
  // DW_exp = 2(999/988 - 3.0902/sqrt(1002)) = 1.827; Dev* = 1100/1008.
  const std::vector<std::string> head = {
      "",
      " ==> RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS FOR PATTERN:  1",
      "",
      " => R-Factors:   5.25      8.20     Chi2:  17.0     DW-Stat.:  0.4567   Patt#:  1",
      " => Expected :            1.99                                1.8270",
      " => Deviance : 0.110E+04     Dev*:   1.091    ",
      " => GoF-index:  4.1         Sqrt(Residual/N)",
      " => N-P+C:   988",
      "",
      " =>    SumYdif       SumYobs      SumYcal      SumwYobsSQ     Residual    Condition",
      "     0.1234E+05    0.2500E+06    0.2490E+06    0.2500E+07    0.1690E+05    0.3500E+05",
      "",
      "",
      " => Conventional Rietveld Rp,Rwp,Re and Chi2:   9.50      12.2      2.28      28.86    ",
      " => (Values obtained using Ynet, but true sigma(y))",
      " =>  SumYnet, Sum(w Ynet**2):     0.1500E+06    0.1900E+07",
      "",
  };
  // Stops the test here if the listing is too short, because the loop indexes the lines directly.
  ASSERT_GE(lines.size(), head.size());
  for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(lines[i], head[i]) << "line " << i + 1;
  // The Bragg block follows with its own heading; no N-sigma line without the summary.
  EXPECT_EQ(lines[head.size() + 1], " ==> RELIABILITY FACTORS FOR POINTS WITH BRAGG CONTRIBUTIONS FOR PATTERN:  1");
  EXPECT_EQ(test::captured(7).find("N-sigma"), std::string::npos);
  EXPECT_EQ(test::captured(8), "");
  EXPECT_EQ(test::captured(2), "");
}

// With the summary switch on and Rpa = 1, units 8 and 2 are both written. The cycle number 4 comes
// from the call and the maximum of 5 from NCY. N-sigma follows from chi2 as (17.014 - 1)
// sqrt(988/2) = 355.93.
TEST(ReliabilityListing, SummaryAndShortResultsByHand) {
  one_pattern();
  job::Job().Control.Rpa = 1;
  Pattern_Agreement_Stats(1);
  test::capture_units();
  Method_Labels labels;
  // A label other than the one in the listing test, which shows that the refinement name in the
  // summary comes from this argument.
  labels.fill("M.L.");
  Write_Reliability_Factors(1, true, true, 4, labels);
  const auto sum = test::split_lines(test::captured(8));
  const std::vector<std::string> head = {
      "",
      " ==> RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS FOR PATTERN:  1",
      "",
      "  => Cycle:  4 => MaxCycle:  5",
      " => N-P+C:   988",
      " =>  R-factors (not corrected for background) for Pattern:  1",
      " => Rp:  5.25     Rwp:  8.20     Rexp:    1.99 Chi2:  17.0      M.L. refinement",
      " => Conventional Rietveld R-factors for Pattern:  1",
      " => Rp:  9.50     Rwp:  12.2     Rexp:    2.28 Chi2:  28.9    ",
      " => Deviance:  0.110E+04     Dev*  :   1.091    ",
      " => DW-Stat.:    0.4567     DW-exp:     1.8270",
      " => N-sigma of the GoF:  355.933",
  };
  ASSERT_GE(sum.size(), head.size());
  for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(sum[i], head[i]) << "line " << i + 1;
  const auto rpa = test::split_lines(test::captured(2));
  // Three lines for all points, then three for the Bragg points. The exact count also guards the
  // indexing below.
  ASSERT_EQ(rpa.size(), 6u);
  EXPECT_EQ(rpa[0], "RFAR   5.250      8.200      1.988      17.01    ");
  EXPECT_EQ(rpa[1].substr(0, 5), "RFAC ");
  EXPECT_EQ(rpa[1].substr(rpa[1].size() - 8), "     988");
  EXPECT_EQ(rpa[3].substr(0, 5), "RFBR ");
  EXPECT_EQ(rpa[5].substr(0, 5), "DEVB ");
  // The Bragg N-sigma line is one place wider.
  EXPECT_NE(test::captured(8).find(" => N-sigma of the GoF: " + tavelox::textio::fmt_f(Pattern_Statistics(1).Bragg.GoF_Sigma, 12, 3)),
            std::string::npos);
}

TEST(ReliabilityListing, SwitchesOffStillStoreAndWriteTheScreen) {
  one_pattern();
  // Rpa stays on, so the empty unit 2 below is due to the switches in the call alone.
  job::Job().Control.Rpa = 1;
  Pattern_Agreement_Stats(1);
  test::capture_units();
  // Cleared just before the call, so that the four texts counted below come from the writer and
  // from nothing earlier.
  job::recording_front_end().clear();
  Method_Labels labels;
  labels.fill("L.S.");
  Write_Reliability_Factors(1, false, false, 1, labels);
  EXPECT_EQ(test::captured(7), "");
  EXPECT_EQ(test::captured(8), "");
  EXPECT_EQ(test::captured(2), "");
  // The conventional Rexp is stored even though no file text is written: 100 sqrt(988/1.9e6) =
  // 2.2803.
  EXPECT_NEAR(Pattern_Statistics(1).All.Rexp_Conv, 2.2803f, 1e-3f);
  EXPECT_GT(Pattern_Statistics(1).Bragg.Rexp_Conv, 0.0f);
  const auto texts = job::recording_front_end().texts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0].substr(0, 15), " => R-Factors: ");
  EXPECT_EQ(texts[1].substr(0, 14), " => Expected :");
  EXPECT_EQ(texts[2], " Conventional Rietveld R-factors for Pattern:");
  EXPECT_EQ(texts[3], " => Rp:  9.50     Rwp:  12.2     Rexp:    2.28                        Chi2:  28.9    ");
}

// The analysis of the summary reads what the cycle leaves: after the
// agreement statistics its record holds the R-factors, chi2 and sums of the
// points it counts (all non-excluded points when the background model counts
// points without reflections, else the Bragg points), N_B and N - P.
struct Published_Case {
  const char* name;
  // The background settings are inputs, while all_points is the expected choice of block. The sign
  // is 1 in each of the three rows, so Nba alone tells them apart.
  int nba = 0, nba_sign = 1;
  bool all_points = true;
};
void PrintTo(const Published_Case& c, std::ostream* os) { *os << c.name; }
class PublishedStatistics : public ::testing::TestWithParam<Published_Case> {};

TEST_P(PublishedStatistics, AnalysisRecordHoldsTheCyclesFigures) {
  const Published_Case c = GetParam();
  // Clears the analysis record first, so that figures left by an earlier test cannot satisfy the
  // checks.
  analysis::Reset_Analysis();
  one_pattern();
  auto& st = Pattern_Statistics(1);
  // one_pattern() copies the first block into the Bragg one, so these fields are made to differ;
  // otherwise the checks could not tell which block was published.
  st.Bragg.Rp = 6.5f;
  st.Bragg.Rp_Conv = 11.0f;
  st.Bragg.SumYobs = 180000.0f;
  st.Bragg.SumYnet = 90000.0f;
  job::Pattern(1).Nba = c.nba;
  job::Pattern(1).Nba_Sign = c.nba_sign;
  Pattern_Agreement_Stats(1);
  // The block the analysis is expected to have taken its figures from. The checks on it are exact,
  // as the numbers should be passed on unchanged.
  const Agreement_Block& b = c.all_points ? st.All : st.Bragg;
  const analysis::Pattern_Statistics_Type& got = analysis::Pattern_Statistics(1);
  EXPECT_EQ(analysis::Analysis_Items(1).All_Points, c.all_points);
  EXPECT_EQ(got.Rp, b.Rp);
  EXPECT_EQ(got.cRp, b.Rp_Conv);
  EXPECT_EQ(got.Sum_Yobs, b.SumYobs);
  EXPECT_EQ(got.Sum_Yobs_Net, b.SumYnet);
  // chi2 = (Rwp/Rexp)^2 with Rexp = 100 sqrt((N - P)/sum w y^2).
  const double points = c.all_points ? 1000.0 : 600.0;
  // The 12 is the refined parameter count of one_pattern(). Both blocks have Rwp = 8.2, so chi2 is
  // 17.01 for all points and 17.15 for the Bragg points.
  const double rexp = 100.0 * std::sqrt((points - 12.0) / static_cast<double>(b.SumwYobsSQ));
  EXPECT_NEAR(got.Chi2, std::pow(8.2 / rexp, 2), 1e-5 * got.Chi2);
  // N_B and the degrees of freedom are the same in each row, 600 and 600 - 12 = 588: they count
  // the points with reflections even where the R-factors cover all points.
  EXPECT_EQ(got.N_B, 600);
  EXPECT_EQ(got.Degrees_Of_Freedom, 588.0f);
  EXPECT_EQ(got.SCOR_Berar, Scor(1));
}

INSTANTIATE_TEST_SUITE_P(Backgrounds, PublishedStatistics,
                         ::testing::Values(Published_Case{"Polynomial", 0, 1, true},
                                           Published_Case{"PointList", 3, 1, true},
                                           Published_Case{"TransformedFile", 1, 1, false}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace refine::cycle
