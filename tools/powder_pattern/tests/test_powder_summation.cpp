// The profile summation and the pattern file: the point grid of the Part's
// example, the size widths, each peak's area against the Lorentz-corrected
// intensity from Bragg's law, the clamped windows at the range ends, the
// flat background, and the refusal of inputs that would give NaN, infinite
// widths or no points before anything is calculated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "powder_pattern/powder_core.h"

namespace {

namespace pw = tavelox::powder_pattern;
using tavelox::reflections::Reflection_List_Type;
using tavelox::reflections::Reflection_Type;

// Each caller gets its own copy, so a test can change the conditions without affecting another.
// Scale is set to 1 here so that intensities follow from multiplicity, |F| and the Lorentz factor
// alone; tests that need another scale set it themselves.
pw::Powder_Conditions_Type defaults() {
  pw::Powder_Job job;
  pw::Set_Default_Conditions(job);
  job.PPC.Scale = 1.0f;
  return job.PPC;
}

// The indices stay at 1 1 0 whatever s is, because these tests place the peak through S alone:
// sin(theta) = S x Lambda. S must keep that product below 1. NRef is a count held apart from the
// vector, so it has to be set along with the push_back.
Reflection_List_Type one_reflection(float s, int mult, float fc) {
  Reflection_List_Type list;
  Reflection_Type r;
  r.H = {1, 1, 0};
  r.S = s;
  r.Mult = mult;
  r.Fc = fc;
  list.Ref.push_back(r);
  list.NRef = 1;
  return list;
}

// From 1 to 140 in steps of 0.05 there are 2780 intervals, hence 2781 points. At eight values a
// line that is 347 full lines and one of five, after two header lines; each value takes 16
// characters.
TEST(PowderSummation, TemplateRangeGives2781PointsAnd348Lines) {
  const pw::Powder_Conditions_Type c = defaults();
  EXPECT_EQ(pw::Powder_Point_Count(c), 2781);
  tavelox::patterns::Diffraction_Pattern_Type pat;
  std::string msg;
  ASSERT_TRUE(pw::Sum_Powder_Profile(pat, one_reflection(0.3f, 6, 1.0f), c, msg)) << msg;
  EXPECT_EQ(pat.Npts, 2781);
  EXPECT_NEAR(pat.X.back(), 140.0f, 1e-4f);
  const std::vector<std::string> lines = pw::Pattern_File_Lines(pat, c.Bkg);
  ASSERT_EQ(lines.size(), 2u + 348u);
  EXPECT_EQ(lines[1], "    1.0000    0.0500  140.0000");
  EXPECT_EQ(lines[2].size(), 8u * 16u);
  EXPECT_EQ(lines.back().size(), 5u * 16u);
  EXPECT_EQ(lines[0], "!Default Powder Pattern (neutrons)  => lambda,Ls,Gs:  1.5600 4900.0 4900.0");
}

TEST(PowderSummation, SizeWidthsAtTheDefaults) {
  // (180/pi) 1.56 / 4900 degrees.
  EXPECT_NEAR(pw::Size_Broadening(1.56f, 4900.0f), 0.0182411f, 5e-8f);
}

struct AreaCase {
  const char* name;
  float s;
  float U, V, W, X;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name in place of
// the raw bytes of the struct.
void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.name; }

class PowderPeakArea : public ::testing::TestWithParam<AreaCase> {};

TEST_P(PowderPeakArea, EqualsMultScaleF2TimesLorentzFactorAtBraggAngle) {
  const AreaCase& p = GetParam();
  pw::Powder_Conditions_Type c = defaults();
  c.U = p.U;
  c.V = p.V;
  c.W = p.W;
  c.X = p.X;
  // The area below is a plain sum of points times the step, so the grid must be fine against the
  // peak width. The wide range keeps the highest case, near 139 degrees, well inside.
  c.Step = 0.002f;
  c.Thmin = 1.0f;
  c.Thmax = 170.0f;
  c.Scale = 0.0125f;
  const int mult = 6;
  const float fc = 3.5f;
  tavelox::patterns::Diffraction_Pattern_Type pat;
  std::string msg;
  ASSERT_TRUE(pw::Sum_Powder_Profile(pat, one_reflection(p.s, mult, fc), c, msg)) << msg;

  const double theta = std::asin(static_cast<double>(p.s) * c.Lambda);  // Bragg: lambda = 2 d sin(theta), S = 1/2d
  const double lorentz = 0.5 / (std::cos(theta) * std::sin(theta) * std::sin(theta));
  // For S 0.3, sin(theta) is 0.468 and cos(theta) 0.8837, so the Lorentz factor is about 2.583; 6
  // x 0.0125 x 3.5^2 = 0.91875 then gives an expected area of about 2.373.
  const double expected = mult * c.Scale * fc * fc * lorentz;
  double area = 0.0;
  for (float y : pat.Ycalc) area += y;
  area *= c.Step;
  // The windows cut at least 25 FWHM on each side: the Lorentzian tails
  // beyond them hold under 1.5% of the area.
  EXPECT_NEAR(area, expected, 0.015 * expected);
  // Cutting the tails can only lose area, so the upper bound is far tighter than the lower one and
  // leaves room just for rounding and the finite step.
  EXPECT_LE(area, expected * 1.0005);

  const auto peak = std::max_element(pat.Ycalc.begin(), pat.Ycalc.end());
  const double tth = 2.0 * theta * 180.0 / std::numbers::pi;
  // The maximum falls on a grid point, not at the exact Bragg angle, so one step of difference is
  // allowed.
  EXPECT_NEAR(pat.X[static_cast<std::size_t>(peak - pat.Ycalc.begin())], tth, c.Step);
}

const AreaCase kAreaCases[] = {
    {"low_angle_defaults", 0.08f, 0.02f, -0.02f, 0.12f, 0.0015f},
    {"mid_angle_defaults", 0.3f, 0.02f, -0.02f, 0.12f, 0.0015f},
    {"high_angle_defaults", 0.6f, 0.02f, -0.02f, 0.12f, 0.0015f},
    {"lorentzian_rich", 0.3f, 0.0f, 0.0f, 0.001f, 0.3f},
    {"broad_gaussian", 0.45f, 0.3f, -0.1f, 0.2f, 0.0f},
};

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Widths, PowderPeakArea, ::testing::ValuesIn(kAreaCases),
                         [](const ::testing::TestParamInfo<AreaCase>& i) { return std::string(i.param.name); });

// A window wholly outside the range shrinks to the nearest end point, which still receives the
// small tail value there. Skipping such reflections would fail the test, and so would spreading
// them over more than one point.
TEST(PowderSummation, WindowsBeyondTheRangeClampToTheEndPoints) {
  pw::Powder_Conditions_Type c = defaults();
  c.Thmin = 20.0f;
  c.Thmax = 60.0f;
  struct Case {
    const char* name;
    float s;
    std::size_t point;
  };
  // 20 to 60 in steps of 0.05 gives 801 points, so the last index is 800.
  const std::size_t last = static_cast<std::size_t>(pw::Powder_Point_Count(c)) - 1;
  // 2theta about 170 and 3.7 degrees, both with windows wholly outside.
  const Case cases[] = {{"beyond Thmax", 0.639f, last}, {"below Thmin", 0.0207f, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    tavelox::patterns::Diffraction_Pattern_Type pat;
    std::string msg;
    ASSERT_TRUE(pw::Sum_Powder_Profile(pat, one_reflection(k.s, 1, 1.0f), c, msg)) << msg;
    for (std::size_t i = 0; i < pat.Ycalc.size(); ++i) {
      if (i == k.point) {
        EXPECT_GT(pat.Ycalc[i], 0.0f);
      } else {
        // Exact zero is meant: no contribution may be added at these points. The ASSERT ends the
        // test at the first wrong point instead of reporting hundreds.
        ASSERT_EQ(pat.Ycalc[i], 0.0f) << "point " << i;
      }
    }
  }
}

// An empty reflection list is valid input and gives a zero profile. The background is added when
// the lines are written; were it in Ycalc as well, the file would show 40 here.
TEST(PowderSummation, BackgroundRaisesEveryWrittenPoint) {
  pw::Powder_Conditions_Type c = defaults();
  c.Thmin = 10.0f;
  c.Thmax = 12.0f;
  c.Bkg = 20.0f;
  tavelox::patterns::Diffraction_Pattern_Type pat;
  std::string msg;
  Reflection_List_Type none;
  ASSERT_TRUE(pw::Sum_Powder_Profile(pat, none, c, msg)) << msg;
  const std::vector<std::string> lines = pw::Pattern_File_Lines(pat, c.Bkg);
  // Five full lines of eight values and one line with the single value left over, after the two
  // header lines.
  ASSERT_EQ(lines.size(), 2u + 6u);  // 41 points
  const std::string twenty = "         20.0000";
  std::string eight;
  for (int k = 0; k < 8; ++k) eight += twenty;
  EXPECT_EQ(lines[2], eight);
  EXPECT_EQ(lines.back(), "         20.0000");
}

TEST(PowderSummation, RefusesInputsWithoutAnswerBeforeTouchingThePattern) {
  struct Case {
    const char* name;
    // The rows below fill these members by position, and X comes after the sizes, not beside U, V
    // and W.
    float U, V, W, Thmin, Step, Thmax;
    float Ls = 4900.0f, Gs = 4900.0f, X = 0.0015f;
    const char* fragment = "";
  };
  constexpr float inf = std::numeric_limits<float>::infinity();
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  const char* sizes = "sizes must be positive numbers giving finite widths";
  // In the first row U is 0 and the reflection used has S 0.4, so tan(theta) is about 0.80 and V
  // tan(theta) + W about -0.79: a squared width below zero. The sign depends on the angle, so
  // changing that S can change what this row tests.
  const Case cases[] = {
      {"negative HG^2", 0.0f, -1.0f, 0.01f, 1.0f, 0.05f, 140.0f, 4900.0f, 4900.0f, 0.0015f, "Negative Gaussian width"},
      {"Thmax below Thmin", 0.02f, -0.02f, 0.12f, 50.0f, 0.05f, 10.0f, 4900.0f, 4900.0f, 0.0015f, "Thmin, Step, Thmax"},
      {"zero step", 0.02f, -0.02f, 0.12f, 10.0f, 0.0f, 10.0f, 4900.0f, 4900.0f, 0.0015f, "Thmin, Step, Thmax"},
      // Points counted as for 5 to 150, but no peak window in falling values.
      {"falling range", 0.02f, -0.02f, 0.12f, 150.0f, -0.02f, 5.0f, 4900.0f, 4900.0f, 0.0015f, "Thmin, Step, Thmax"},
      // Sizes whose widths (180/pi) Lambda / size are infinite or undefined:
      // every peak would spread to nothing, leaving a flat pattern.
      {"zero sizes", 0.02f, -0.02f, 0.12f, 1.0f, 0.05f, 140.0f, 0.0f, 0.0f, 0.0015f, sizes},
      {"zero Lorentzian size", 0.02f, -0.02f, 0.12f, 1.0f, 0.05f, 140.0f, 0.0f, 4900.0f, 0.0015f, sizes},
      {"negative Gaussian size", 0.02f, -0.02f, 0.12f, 1.0f, 0.05f, 140.0f, 4900.0f, -10.0f, 0.0015f, sizes},
      {"size not a number", 0.02f, -0.02f, 0.12f, 1.0f, 0.05f, 140.0f, nan, 4900.0f, 0.0015f, sizes},
      {"infinite size", 0.02f, -0.02f, 0.12f, 1.0f, 0.05f, 140.0f, 4900.0f, inf, 0.0015f, sizes},
      // 57.3 x 1.56 / 1e-38 is beyond the largest float.
      {"size too small for a finite width", 0.02f, -0.02f, 0.12f, 1.0f, 0.05f, 140.0f, 1e-38f, 4900.0f, 0.0015f, sizes},
      {"infinite X", 0.02f, -0.02f, 0.12f, 1.0f, 0.05f, 140.0f, 4900.0f, 4900.0f, inf, "Peak width not finite"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    pw::Powder_Conditions_Type c = defaults();
    c.U = k.U;
    c.V = k.V;
    c.W = k.W;
    c.Thmin = k.Thmin;
    c.Step = k.Step;
    c.Thmax = k.Thmax;
    c.Ls = k.Ls;
    c.Gs = k.Gs;
    c.X = k.X;
    tavelox::patterns::Diffraction_Pattern_Type pat;
    // A marker value that none of these ranges would produce as a point count; finding it
    // unchanged after the call shows that the refusal came before the pattern was set up.
    pat.Npts = 7;
    std::string msg;
    EXPECT_FALSE(pw::Sum_Powder_Profile(pat, one_reflection(0.4f, 2, 1.0f), c, msg));
    EXPECT_NE(msg.find(k.fragment), std::string::npos) << msg;
    EXPECT_EQ(pat.Npts, 7) << "pattern touched";
  }
}

}  // namespace
