// Peak width against scipy's peak_widths and a Gaussian's width, averaging of
// patterns, and the noisy-point correction with its report file.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "patterns/tests/test_patterns_support.h"

namespace tavelox::patterns {
namespace test_patterns_operations {

Diffraction_Pattern_Type points(const std::vector<float>& x, const std::vector<float>& y) {
  Diffraction_Pattern_Type pat;
  Allocate_Diffraction_Pattern(pat, static_cast<int>(x.size()));
  pat.X = x;
  pat.Y = y;
  pat.X_Min = x.front();
  pat.X_Max = x.back();
  pat.Step = x.size() > 1 ? x[1] - x[0] : 0.0f;
  pat.Y_Min = *std::min_element(y.begin(), y.end());
  pat.Y_Max = *std::max_element(y.begin(), y.end());
  return pat;
}

Diffraction_Pattern_Type gaussian(float x0, float x1, float step, float centre, float height, float sigma, float bgr) {
  std::vector<float> x;
  std::vector<float> y;
  for (int i = 0; x0 + step * static_cast<float>(i) <= x1 + step / 2; ++i) {
    const float xi = x0 + step * static_cast<float>(i);
    x.push_back(xi);
    y.push_back(bgr + height * std::exp(-0.5f * (xi - centre) * (xi - centre) / (sigma * sigma)));
  }
  return points(x, y);
}

TEST(CalcFwhmPeak, EqualsScipyPeakWidths) {
  std::vector<float> x;
  std::vector<float> y;
  for (const auto& row : testing::numeric_rows(testing::data_path("fwhm_pattern.txt"))) {
    x.push_back(static_cast<float>(row[0]));
    y.push_back(static_cast<float>(row[1]));
  }
  const Diffraction_Pattern_Type pat = points(x, y);
  for (const auto& r : testing::numeric_rows(testing::data_path("fwhm.ref.txt"))) {
    SCOPED_TRACE(r[0]);
    const float w = Calc_FWHM_Peak(pat, static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2]), 3.0f);
    ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
    EXPECT_NEAR(w, r[3], 1e-4 * r[3]);
  }
}

TEST(CalcFwhmPeak, GaussianWidthAndWindow) {
  const float sigma = 0.3f;
  const Diffraction_Pattern_Type pat = gaussian(0.0f, 20.0f, 0.01f, 10.0f, 1000.0f, sigma, 20.0f);
  const float w = Calc_FWHM_Peak(pat, 10.0f, 1020.0f, 20.0f, 1.0f);
  EXPECT_NEAR(w, 2.0f * std::sqrt(2.0f * std::log(2.0f)) * sigma, 0.01f * 2.3548f * sigma);
  // The default window (0.5 on each side) is too narrow for a wider peak:
  // no point falls below half height and the width is 0.
  const Diffraction_Pattern_Type wide = gaussian(0.0f, 20.0f, 0.01f, 10.0f, 1000.0f, 2.0f, 20.0f);
  EXPECT_EQ(Calc_FWHM_Peak(wide, 10.0f, 1020.0f, 20.0f), 0.0f);
  // 0.625 / 0.25 = 2.5 rounds to a window of 3 points each side of the
  // bracketing point 5; 0.5 gives 2, too few to reach below half height.
  const Diffraction_Pattern_Type coarse =
      points({10.0f, 10.25f, 10.5f, 10.75f, 11.0f, 11.25f, 11.5f, 11.75f, 12.0f},
             {0.0f, 10.0f, 60.0f, 80.0f, 100.0f, 80.0f, 60.0f, 10.0f, 0.0f});
  EXPECT_NEAR(Calc_FWHM_Peak(coarse, 11.01f, 100.0f, 0.0f, 0.625f), 11.55f - 10.45f, 1e-5f);
  EXPECT_EQ(Calc_FWHM_Peak(coarse, 11.01f, 100.0f, 0.0f, 0.5f), 0.0f);
  EXPECT_FALSE(DiffPatt_Error);
  // At x = 11 the bracketing point is 4: the right-hand window ends inside
  // the peak, and one crossing alone is no width.
  EXPECT_EQ(Calc_FWHM_Peak(coarse, 11.0f, 100.0f, 0.0f, 0.625f), -1.0f);
  EXPECT_TRUE(DiffPatt_Error);
}

TEST(CalcFwhmPeak, OutsideOrAtTheEdgeGivesMinusOne) {
  const Diffraction_Pattern_Type pat = gaussian(0.0f, 5.0f, 0.05f, 2.5f, 100.0f, 0.2f, 0.0f);
  for (const float x : {-1.0f, 5.5f, 0.0f, 5.0f}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(Calc_FWHM_Peak(pat, x, 100.0f, 0.0f, 10.0f), -1.0f);
    EXPECT_EQ(testing::error_text(), "The index for X(i1) <= x < X(i1+1) was zero!");
  }
  EXPECT_EQ(Calc_FWHM_Peak(Diffraction_Pattern_Type{}, 1.0f, 1.0f, 0.0f), -1.0f);
}

TEST(AverageDiffractionPatterns, SelectionScalingAndVariances) {
  std::vector<Diffraction_Pattern_Type> pats(3);
  for (int p = 0; p < 3; ++p) {
    std::vector<float> x;
    std::vector<float> y;
    for (int i = 0; i <= 100; ++i) {
      x.push_back(10.0f + 0.125f * static_cast<float>(i));  // exact in binary: the grids coincide
      y.push_back(static_cast<float>(p + 1) * (50.0f + 10.0f * std::sin(0.1f * static_cast<float>(i))));
    }
    pats[static_cast<std::size_t>(p)] = points(x, y);
    pats[static_cast<std::size_t>(p)].Sigma = pats[static_cast<std::size_t>(p)].Y;
  }
  Diffraction_Pattern_Type out;
  Average_Diffraction_Patterns(pats, 3, {false, false, false}, out);
  EXPECT_FALSE(DiffPatt_Error);
  EXPECT_EQ(out.Npts, 0);
  EXPECT_TRUE(out.X.empty());
  {
    SCOPED_TRACE("one pattern, its own maximum");
    Average_Diffraction_Patterns(pats, 3, {true, false, false}, out);
    ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
    EXPECT_EQ(out.Npts, 101);
    for (std::size_t k = 0; k < 101; k += 10) {
      EXPECT_NEAR(out.Y[k], pats[0].Y[k], 1e-3f) << k;
      EXPECT_EQ(out.N_Contrib[k], 1);
    }
    EXPECT_EQ(out.Monitor, pats[0].Y_Max);
  }
  {
    SCOPED_TRACE("patterns 2 and 3 scaled to 60: their shapes agree, so the mean is pattern 1 scaled");
    Average_Diffraction_Patterns(pats, 3, {false, true, true}, out, 60.0f);
    ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
    const float f2 = 60.0f / pats[1].Y_Max;
    const float f3 = 60.0f / pats[2].Y_Max;
    for (std::size_t k = 1; k < 100; k += 7) {
      EXPECT_NEAR(out.Y[k], 60.0f / pats[0].Y_Max * pats[0].Y[k], 2e-3f) << k;
      // The variance of each bracketing point, scaled as its intensity squared.
      const float v = (f2 * f2 * pats[1].Sigma[k - 1] + f3 * f3 * pats[2].Sigma[k - 1]) / 4.0f;
      EXPECT_NEAR(out.Sigma[k], v, 1e-4f * v) << k;
      EXPECT_EQ(out.N_Contrib[k], 2);
    }
  }
  pats[0].Step = 1.0e-5f;
  Average_Diffraction_Patterns(pats, 1, {true}, out);
  EXPECT_EQ(testing::error_text(), "Step size in the new Pattern was close to zero!");
  EXPECT_EQ(out.Npts, 0);
  pats[0].Step = 1.1e-5f;
  pats[0].X_Max = 10.0011f;  // 101 points on the step of 1.1e-5
  Average_Diffraction_Patterns(pats, 1, {true}, out);
  EXPECT_FALSE(DiffPatt_Error) << testing::error_text();
}

// Two patterns on grids that share no point and cover different ranges: each
// enters through its own spline (end slopes the end secants, the end cubics
// continued beyond its ends) and the variance of its bracketing point.
TEST(AverageDiffractionPatterns, DifferentGridsEqualScipyCubicSpline) {
  auto peak = [](float x0, float step, int n, float scale) {
    std::vector<float> x;
    std::vector<float> y;
    for (int i = 0; i < n; ++i) {
      const float xi = x0 + step * static_cast<float>(i);
      x.push_back(xi);
      y.push_back(scale * (100.0f + 50.0f * std::exp(-0.5f * (xi - 15.0f) * (xi - 15.0f) / 0.64f) + 0.5f * xi));
    }
    Diffraction_Pattern_Type pat = points(x, y);
    pat.Step = step;    // not x(2) - x(1), which is 0.1999998 for the second grid
    pat.Sigma = pat.Y;  // variances of counts
    return pat;
  };
  const std::vector<Diffraction_Pattern_Type> pats{peak(10.0f, 0.25f, 41, 1.0f), peak(11.1f, 0.2f, 45, 2.0f)};
  Diffraction_Pattern_Type out;
  Average_Diffraction_Patterns(pats, 2, {true, true}, out, 500.0f);
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  ASSERT_EQ(out.Npts, 51);  // 10 to 20 on the smaller step
  EXPECT_EQ(out.X_Max, 20.0f);
  // Mean of (500 / Y_Max) scipy.interpolate.CubicSpline(x, y, bc_type=((1, first secant), (1, last secant)))
  // and the mean's variance (500 / Y_Max)^2 y(j) / 4, j the bracketing point (x(j) < X <= x(j+1), the end
  // points outside); scipy 1.10.1, numpy 1.24.2, inputs in float32. Points 0 and 50 extrapolate pattern 2.
  struct Row {
    std::size_t k;
    double y, var;
  };
  for (const Row& r : {Row{0, 333.556, 398.0931}, Row{1, 333.9317, 398.0931}, Row{3, 334.6293, 398.723},
                       Row{7, 335.9239, 399.7975}, Row{12, 338.3141, 402.2412}, Row{18, 373.7821, 436.6486},
                       Row{24, 495.3275, 585.2919}, Row{26, 495.9631, 595.6662}, Row{33, 365.6868, 442.3257},
                       Row{44, 347.6783, 413.9269}, Row{49, 349.2653, 415.8158}, Row{50, 349.5831, 416.2572}}) {
    SCOPED_TRACE("point " + std::to_string(r.k));
    EXPECT_NEAR(out.X[r.k], 10.0 + 0.2 * static_cast<double>(r.k), 1e-5);
    EXPECT_NEAR(out.Y[r.k], r.y, 2e-6 * r.y);
    EXPECT_NEAR(out.Sigma[r.k], r.var, 2e-6 * r.var);
    EXPECT_EQ(out.N_Contrib[r.k], 2);
  }
}

// Runs in a folder of its own, the report being written to the working one.
class CorrectNoisyPoints : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    dir_ = testing::scratch("noisy_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    std::filesystem::remove_all(dir_ / "NoisyPoints.inf");
  }
  void TearDown() override { std::filesystem::current_path(old_); }
  std::filesystem::path old_;
  std::filesystem::path dir_;
};

Diffraction_Pattern_Type counts(const std::vector<float>& y) {
  std::vector<float> x;
  for (std::size_t i = 0; i < y.size(); ++i) x.push_back(static_cast<float>(i));
  return points(x, y);
}

TEST_F(CorrectNoisyPoints, SpikeReplacedAndReported) {
  Diffraction_Pattern_Type pat = counts({100, 100, 100, 400, 100, 100, 100});
  pat.Title = "Spiky";
  int n = -1;
  Correct_Noisy_Points(pat, n, true);
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(n, 1);
  EXPECT_EQ(pat.Y, std::vector<float>(7, 100.0f));
  const std::string report = testing::file_text("NoisyPoints.inf");
  EXPECT_EQ(report.rfind(" => Analysis of Noisy points of Pattern Spiky\n\n\n => A Noisy point means the following:\n", 0), 0u);
  EXPECT_NE(report.find("\n   Counts-left:    100   100 Counts:    400 (   100) Counts-right:    100   100\n\n"
                        " => Only one noisy point was found for this Pattern!\n"),
            std::string::npos)
      << report;
}

TEST_F(CorrectNoisyPoints, TheTestOfASpike) {
  struct Case {
    const char* name;
    std::vector<float> y;
    int corrected;
  } cases[] = {
      {"differences of exactly sc stay", {25, 25, 65, 25, 25}, 0},
      {"one more is corrected", {25, 25, 66, 25, 25}, 1},
      {"a zero in the window", {100, 0, 900, 100, 100}, 0},
      {"a rising run", {10, 20, 400, 500, 600}, 0},
      {"two adjacent high points", {100, 100, 400, 400, 100, 100}, 0},
      // The 200 two points on sees the spike already replaced: sc falls from
      // 4 sqrt(1300) = 144.2 (dif2 = 100 fails) to 80 (both differences 100).
      {"a replaced spike lowers the next test", {100, 100, 1000, 100, 200, 100, 100}, 2},
      {"fewer than five points", {1, 1000, 1, 1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Diffraction_Pattern_Type pat = counts(c.y);
    int n = -1;
    Correct_Noisy_Points(pat, n);
    EXPECT_EQ(n, c.corrected);
    if (c.corrected == 0) {
      EXPECT_EQ(pat.Y, c.y);
    }
  }
  EXPECT_FALSE(std::filesystem::exists("NoisyPoints.inf"));
}

TEST_F(CorrectNoisyPoints, CountingNoiseKeepsEveryPoint) {
  // Counts near 1000 with deviations within about two standard deviations.
  std::vector<float> y;
  unsigned state = 12345u;
  for (int i = 0; i < 2000; ++i) {
    state = state * 1103515245u + 12345u;
    const float u = static_cast<float>((state >> 16) & 0x7fff) / 32767.0f;
    y.push_back(std::round(1000.0f + 60.0f * (u - 0.5f)));
  }
  Diffraction_Pattern_Type pat = counts(y);
  int n = -1;
  Correct_Noisy_Points(pat, n, true);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(pat.Y, y);
  EXPECT_NE(testing::file_text("NoisyPoints.inf").find(" => No noisy points were found for this Pattern!"),
            std::string::npos);
}

TEST_F(CorrectNoisyPoints, ReportFailureIsReported) {
  std::filesystem::create_directory("NoisyPoints.inf");  // no file can take its name
  Diffraction_Pattern_Type pat = counts({100, 100, 100, 400, 100, 100, 100});
  int n = -1;
  Correct_Noisy_Points(pat, n, true);
  EXPECT_TRUE(DiffPatt_Error);
  EXPECT_EQ(testing::error_text(), " Error writing the report file: NoisyPoints.inf (the points were corrected)");
  EXPECT_EQ(n, 1);
  EXPECT_EQ(pat.Y[3], 100.0f);
  Diffraction_Pattern_Type empty;
  Correct_Noisy_Points(empty, n, true);
  EXPECT_EQ(testing::error_text(), "No Pattern points are defined");
  EXPECT_EQ(n, 0);
}

}  // namespace test_patterns_operations
}  // namespace tavelox::patterns
