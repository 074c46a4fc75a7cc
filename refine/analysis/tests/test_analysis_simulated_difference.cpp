// Simulated anomalous-difference files: golden profile and graphics files of
// a small pattern whose simulation and noise vanish (no reflection of the
// reference matches, no background), one seed giving identical files twice,
// two seeds differing only where the noise enters, N points in every block,
// the range over the four curves drawn, Poisson noise around the background
// where nothing is simulated, and no file for a net maximum <= 0.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/analysis/analysis.h"
#include "refine/analysis/tests/test_analysis_support.h"
#include "refine/codes/codes_areas.h"

namespace refine::analysis {
namespace {

constexpr int kN = 2, kM = 1;

int code_of(int phase, int h) { return 128 + 256 * 128 + 65536 * (h + 128) + (1 << 24) + (phase << 27); }

std::string text_of(const std::string& path) {
  std::string t;
  for (const auto& l : test::read_lines(path)) t += l + "\n";
  return t;
}

class AnalysisSimulatedDifference : public test::Analysis_File_Test {
 protected:
  void SetUp() override {
    test::Analysis_File_Test::SetUp();
    test::allocate_arrays(300, 10, 2);
    auto& j = job::Job();
    j.Files.Control_Code = "abc";
    j.Files.Title = "COMMTest job";
    j.Files.Data_File_Names[0] = "ref.dat";
    j.Files.Data_File_Names[1] = "res.dat";
    j.Control.Nph = 1;
    auto& p = job::Pattern(kN);
    p.Thmin = 10.0f;
    p.Step = 1.0f;
    p.Thmax = 14.0f;
    p.Lambda1 = 1.5406f;
    p.Lambda2 = 1.5444f;
    p.Wdt = 10.0f;
    job::Global_Slot(kN, 1).Value = 0.01f;
  }
  // The small pattern of the golden files.
  void small_pattern() {
    auto& a = job::Job().Arrays;
    job::Job().Sizes.NPTS[kN - 1] = 5;
    const float y[5] = {10, 30, 50, 20, 10}, yc[5] = {8, 32, 45, 25, 12};
    for (std::size_t i = 0; i < 5; ++i) {
      a.TXV(i, kN - 1) = 10.0f + static_cast<float>(i);
      a.Y(i, kN - 1) = y[i];
      a.YC(i, kN - 1) = yc[i];
    }
    a.IREFS(0, kN - 1) = code_of(1, 1);
    a.IREFS(1, kN - 1) = code_of(1, 2);
    a.REFS(0, 1, kN - 1) = 11.0f;
    a.REFS(1, 1, kN - 1) = 13.5f;
    job::Phase_Pattern(1, kN).Nrefl = 2;
    auto& p = job::Pattern(kN);
    p.Nex = 1;
    p.Excl_Low[0] = 0.0f;
    p.Excl_High[0] = 9.5f;
  }
  // A pattern of 200 points with two peaks; the reference matches both with
  // a smaller structure-factor term for the first.
  void peaked_pattern() {
    auto& a = job::Job().Arrays;
    job::Job().Sizes.NPTS[kN - 1] = 200;
    job::Pattern(kN).Thmin = 20.0f;
    job::Pattern(kN).Step = 0.05f;
    job::Pattern(kN).Thmax = 29.95f;
    const float pos[2] = {23.0f, 27.0f};
    for (int r = 0; r < 2; ++r) {
      const auto k = static_cast<std::size_t>(r);
      a.IREFS(k, kN - 1) = a.IREFS(k, kM - 1) = code_of(1, r + 1);
      a.REFS(k, 0, kN - 1) = 0.2f;
      a.REFS(k, 1, kN - 1) = pos[r];
      a.REFS(k, 2, kN - 1) = 100.0f;
      a.CORR(k, kN - 1) = 1.0f;
      a.FF(k, kN - 1) = 50.0f;
    }
    a.FF(0, kM - 1) = 35.0f;
    a.FF(1, kM - 1) = 50.0f;
    job::Phase_Pattern(1, kN).Nrefl = job::Phase_Pattern(1, kM).Nrefl = 2;
    job::Phase_Pattern(1, kN).Npr = 5;
    job::Job().Phase_Parameters.slot(1, kN, 1).Value = 1.0f;
    job::Job().Phase_Parameters.slot(1, kN, 17).Value = 0.4f;
    const int maxr = job::Job().Sizes.MaxREFLX;
    for (std::size_t i = 0; i < 200; ++i) {
      const float t = 20.0f + 0.05f * static_cast<float>(i);
      a.TXV(i, kN - 1) = t;
      a.KR(i, kN - 1) = 1 + maxr * 2;
      a.BK(i, kN - 1) = 30.0f;
    }
    // YC of the pattern itself, and Y with some noise of its own.
    std::vector<float> yc(200);
    Simulate_Nonresonant_Pattern(kN, kN, yc);
    for (std::size_t i = 0; i < 200; ++i) {
      a.YC(i, kN - 1) = yc[i];
      a.Y(i, kN - 1) = yc[i] + 30.0f + (i % 4 == 0 ? 3.0f : -1.0f);
    }
  }
  static std::vector<double> block(const std::vector<std::string>& lines, int b) {
    int seen = 0;
    std::vector<double> out;
    bool in = false;
    for (const auto& l : lines) {
      if (l == "#        DATA: X Y  ") {
        in = ++seen == b;
        continue;
      }
      if (!l.empty() && l[0] == '#') {
        in = false;
        continue;
      }
      if (in) out.push_back(std::stod(l.substr(10)));
    }
    return out;
  }
};

TEST_F(AnalysisSimulatedDifference, SmallPatternGolden) {
  small_pattern();
  ASSERT_TRUE(Write_Anomalous_Simulated_Difference(kN, kM, 5));
  EXPECT_EQ(text_of("abc_21.prf"), R"(Anomalous-Difference patterns for : Test job
3111   1.0000   0.0100
  14.000  10.000 1.00000       8       0
  1      5   1.54060   1.54440   0.01000   0.00000   0.00000
    2    0
 20.000  60.000 100.000  40.000  20.000 
 16.000  64.000  90.000  50.000  24.000 
 159481984 159547520
  11.000  13.500
       1
    0.00    9.50
)");
  const auto pgf = test::read_lines("abc_21.pgf");
  ASSERT_GT(pgf.size(), 80u);
  EXPECT_EQ(pgf[5], "# MAIN LEGEND TEXT:  COMMTest job");
  EXPECT_EQ(pgf[6], "# MAIN LEGEND TEXT:  Anomalous dispersion patterns for : Test job");
  EXPECT_EQ(pgf[7], "# X LEGEND TEXT   : 2Theta (degrees)");
  EXPECT_EQ(pgf[9], "# XMIN XMAX:      10.000000     14.000000     10.000000     14.000000   1   1");
  // g = 1.2 * 20: the lowest curve is s = 0, the highest c + g = 114.
  EXPECT_EQ(pgf[10], "# YMIN YMAX:       0.000000    114.000000      0.000000    114.000000   1   1");
  EXPECT_EQ(pgf[25], "# NUMBER OF PATTERNS:            4          ");
  const std::string first_block = R"(#--------------------------------------------------------------------------------------------------------------------------------
# >>>>>>>> PATTERN #:      1
#        FILE NAME  :  Observed: res.dat minus ref.dat
#            TITLE  :  Yobs(res) 
#  NUMBER OF POINTS :          5
#            MARKER : 4
#              SIZE : 1.5
#          RGBCOLOR : RGB(  0,  0,255)
#             STYLE : 0
#         PEN WIDTH : 1
#        DATA: X Y  
 10.000000     20.000000
 11.000000     60.000000
 12.000000    100.000000
 13.000000     40.000000
 14.000000     20.000000
)";
  std::string got;
  for (std::size_t i = 26; i < 42; ++i) got += pgf[i] + "\n";
  EXPECT_EQ(got, first_block);
  const char* titles[4] = {"#            TITLE  :  Yobs(res) ", "#            TITLE  :  Ycal(res) ",
                           "#            TITLE  :  Ycal(non-res) ", "#            TITLE  :   Ycal(res)-Ycal(non-res)"};
  const char* colours[4] = {"#          RGBCOLOR : RGB(  0,  0,255)", "#          RGBCOLOR : RGB(  0,  0,255)",
                            "#          RGBCOLOR : RGB(  255,  0,0)", "#          RGBCOLOR : RGB(  0,  0,  0) "};
  for (int b = 0; b < 4; ++b) {
    SCOPED_TRACE("block " + std::to_string(b + 1));
    const std::size_t head = 26 + 16 * static_cast<std::size_t>(b);
    EXPECT_EQ(pgf[head + 3], titles[b]);
    EXPECT_EQ(pgf[head + 7], colours[b]);
  }
  EXPECT_EQ(pgf[26 + 16 * 3 + 2], "#        FILE NAME  :  Calculated: res.dat minus ref.dat");
  EXPECT_EQ(block(pgf, 4), (std::vector<double>{40, 88, 114, 74, 48}));
  EXPECT_EQ(pgf.back(), "# END OF FILE ");
}

TEST_F(AnalysisSimulatedDifference, OneSeedRepeatsTwoSeedsDifferOnlyInTheNoise) {
  peaked_pattern();
  Seed_Random() = 12345;
  ASSERT_TRUE(Write_Anomalous_Simulated_Difference(kN, kM, 200));
  const auto prf1 = test::read_lines("abc_21.prf");
  const auto pgf1 = test::read_lines("abc_21.pgf");
  ASSERT_TRUE(Write_Anomalous_Simulated_Difference(kN, kM, 200));
  EXPECT_EQ(test::read_lines("abc_21.prf"), prf1);
  EXPECT_EQ(test::read_lines("abc_21.pgf"), pgf1);

  Seed_Random() = 777;
  ASSERT_TRUE(Write_Anomalous_Simulated_Difference(kN, kM, 200));
  const auto prf2 = test::read_lines("abc_21.prf");
  const auto pgf2 = test::read_lines("abc_21.pgf");
  ASSERT_EQ(prf1.size(), prf2.size());
  // Profile file: lines 6 .. 30 hold the 200 observed differences (25 lines).
  int differing = 0;
  for (std::size_t i = 0; i < prf1.size(); ++i) {
    const bool observed = i >= 5 && i < 30;
    if (!observed) {
      EXPECT_EQ(prf1[i], prf2[i]) << "line " << i + 1;
    }
    differing += observed && prf1[i] != prf2[i];
  }
  EXPECT_GT(differing, 10);
  // Graphics file: o, c and s the same; c - s + g moved by a constant (g);
  // the range lines may move.
  ASSERT_EQ(pgf1.size(), pgf2.size());
  for (int b = 1; b <= 3; ++b) EXPECT_EQ(block(pgf1, b), block(pgf2, b)) << "block " << b;
  const auto d1 = block(pgf1, 4), d2 = block(pgf2, 4);
  ASSERT_EQ(d1.size(), 200u);
  for (std::size_t i = 1; i < d1.size(); ++i) EXPECT_NEAR(d1[i] - d2[i], d1[0] - d2[0], 1e-5);  // two printed roundings of 1e-6
  for (int b = 1; b <= 4; ++b) EXPECT_EQ(block(pgf1, b).size(), 200u);
}

TEST_F(AnalysisSimulatedDifference, RangeCoversTheFourCurves) {
  peaked_pattern();
  Seed_Random() = 5;
  ASSERT_TRUE(Write_Anomalous_Simulated_Difference(kN, kM, 200));
  const auto pgf = test::read_lines("abc_21.pgf");
  const double ymin = std::stod(pgf[10].substr(13, 14)), ymax = std::stod(pgf[10].substr(27, 14));
  double lo = 1e30, hi = -1e30;
  for (int b = 1; b <= 4; ++b)
    for (double v : block(pgf, b)) lo = std::fmin(lo, v), hi = std::fmax(hi, v);
  EXPECT_NEAR(ymin, lo, 1e-6);
  EXPECT_NEAR(ymax, hi, 1e-6);
  EXPECT_NEAR(hi, 100.0, 1e-4);  // the observed curve peaks at 100
  // The first peak's structure-factor term is smaller in the reference: the
  // calculated difference is positive there.
  const auto c = block(pgf, 2), s = block(pgf, 3);
  EXPECT_GT(c[60] - s[60], 10.0);
  EXPECT_NEAR(c[140] - s[140], 0.0, 1e-4);
}

// Where the simulation is 0 (no reflection of the reference matches) the
// noisy curve is k - B with k a Poisson count of mean B: with f = 1 the
// observed block of the profile file gives k = o + B - dobs back exactly,
// and its mean and variance over 700 points of each background (the exact,
// the square-root and the normal branches of the deviate) are both B.
TEST_F(AnalysisSimulatedDifference, NoiseOnTheBackgroundAloneIsPoisson) {
  constexpr int kPer = 700;
  const float backgrounds[3] = {4.0f, 200.0f, 1000.0f};
  const float net[3] = {50.0f, 50.0f, 100.0f};  // the maximum of 100 makes f = 1
  test::allocate_arrays(3 * kPer, 10, 2);
  job::Job().Sizes.NPTS[kN - 1] = 3 * kPer;
  auto& a = job::Job().Arrays;
  for (int i = 0; i < 3 * kPer; ++i) {
    const auto k = static_cast<std::size_t>(i);
    a.TXV(k, kN - 1) = 10.0f + 0.01f * static_cast<float>(i);
    a.BK(k, kN - 1) = backgrounds[i / kPer];
    a.Y(k, kN - 1) = backgrounds[i / kPer] + net[i / kPer];
  }
  Seed_Random() = 2468;
  ASSERT_TRUE(Write_Anomalous_Simulated_Difference(kN, kM, 3 * kPer));
  const auto prf = test::read_lines("abc_21.prf");
  std::vector<double> dobs;
  for (std::size_t l = 5; l < prf.size() && dobs.size() < 3 * kPer; ++l)
    for (std::size_t c = 0; c + 8 <= prf[l].size(); c += 8) dobs.push_back(std::stod(prf[l].substr(c, 8)));
  ASSERT_EQ(dobs.size(), static_cast<std::size_t>(3 * kPer));
  for (int g = 0; g < 3; ++g) {
    SCOPED_TRACE("background " + std::to_string(backgrounds[g]));
    const double B = backgrounds[g];
    double sum = 0.0, sum2 = 0.0;
    for (int i = g * kPer; i < (g + 1) * kPer; ++i) {
      const double k = net[g] + B - dobs[static_cast<std::size_t>(i)];
      EXPECT_NEAR(k, std::round(k), 1e-3);  // a whole count
      EXPECT_GE(k, 0.0);
      sum += k;
      sum2 += k * k;
    }
    const double mean = sum / kPer, var = sum2 / kPer - mean * mean;
    EXPECT_NEAR(mean, B, 4.0 * std::sqrt(B / kPer));
    EXPECT_NEAR(var, B, 4.0 * B * std::sqrt(2.0 / kPer) + 0.5);
  }
}

TEST_F(AnalysisSimulatedDifference, NonPositiveNetMaximumWritesNoFile) {
  small_pattern();
  auto& a = job::Job().Arrays;
  for (std::size_t i = 0; i < 5; ++i) a.BK(i, kN - 1) = 60.0f;  // every point below its background
  EXPECT_FALSE(Write_Anomalous_Simulated_Difference(kN, kM, 5));
  EXPECT_FALSE(std::filesystem::exists("abc_21.prf"));
  EXPECT_FALSE(std::filesystem::exists("abc_21.pgf"));
  const auto lines = job::test::recorder().lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("patterns 2 and 1"), std::string::npos);
}

}  // namespace
}  // namespace refine::analysis
