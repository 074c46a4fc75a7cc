// Backgrounds: interpolation between points and the polynomial against numpy,
// the iterative estimate, and background files of both modes.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "patterns/tests/test_patterns_support.h"

namespace tavelox::patterns {
namespace test_patterns_background {

// Builds a pattern with both ends included: 5 to 30 by 0.5 gives 50 steps and 51 points. The
// quotient is rounded, not cut, because a step such as 0.1 is not exact in binary and could lose
// the last point. Y stays at 0 from the allocation.
Diffraction_Pattern_Type grid(float x0, float x1, float step, bool constant) {
  Diffraction_Pattern_Type pat;
  const int n = static_cast<int>(std::lround((x1 - x0) / step)) + 1;
  Allocate_Diffraction_Pattern(pat, n);
  for (int i = 0; i < n; ++i) pat.X[static_cast<std::size_t>(i)] = x0 + step * static_cast<float>(i);
  pat.X_Min = x0;
  pat.X_Max = pat.X.back();
  pat.Step = step;
  pat.Constant_Step = constant;
  return pat;
}

// Compares x and background row by row with a reference file. The sizes are asserted first because
// the loop indexes both by the same i.
void expect_reference(const Diffraction_Pattern_Type& pat, const std::string& ref_name) {
  const auto ref = testing::numeric_rows(testing::data_path(ref_name));
  ASSERT_EQ(ref.size(), pat.Bgr.size());
  for (std::size_t i = 0; i < ref.size(); ++i) {
    SCOPED_TRACE(pat.X[i]);
    EXPECT_NEAR(pat.X[i], ref[i][0], 1e-6);
    // The tolerance is relative for values above 1 and a fixed 2e-5 below, so that a reference
    // near 0 does not demand an exact match.
    EXPECT_NEAR(pat.Bgr[i], ref[i][1], 2e-5 * std::max(1.0, std::abs(ref[i][1])));
  }
}

TEST(BackgroundFromPoints, EqualsNumpyInterp) {
  Diffraction_Pattern_Type pat = grid(5.0f, 30.0f, 0.5f, true);
  const std::vector<float> pos = {10.0f, 12.5f, 20.0f, 24.0f};
  const std::vector<float> val = {100.0f, 130.0f, 200.0f, 180.0f};
  // The grid runs past the nodes on both sides, so the comparison also covers the ends, where
  // numpy's interp holds the first and the last value.
  Set_Background_From_Points(pat, val, pos, 4);
  expect_reference(pat, "bgr_points.ref.txt");
}

TEST(BackgroundFromPoints, ExamplesOfTheClosingPointAndCloseNodes) {
  // The same nodes are tried with the constant-step flag on and off, and both must give exactly
  // the same values.
  for (const bool constant : {true, false}) {
    SCOPED_TRACE(constant ? "constant step" : "bisection");
    Diffraction_Pattern_Type pat = grid(5.0f, 30.0f, 1.0f, constant);
    const std::vector<float> pos = {10.0f, 20.0f};
    const std::vector<float> val = {100.0f, 200.0f};
    Set_Background_From_Points(pat, val, pos, 2);
    EXPECT_EQ(pat.Bgr[0], 100.0f);
    EXPECT_EQ(pat.Bgr[5], 100.0f);  // x = 10
    // Index 10 is x = 15, halfway between the nodes at 10 and 20, hence 150.
    EXPECT_EQ(pat.Bgr[10], 150.0f);
    EXPECT_EQ(pat.Bgr[15], 200.0f);
    EXPECT_EQ(pat.Bgr[25], 200.0f);
  }
  Diffraction_Pattern_Type pat = grid(5.0f, 30.0f, 1.0f, true);
  // The first two nodes are 0.00005 apart, far less than the step of 1 but still distinct as
  // floats, and the last one lies beyond the end of the pattern at 30.
  const std::vector<float> close_pos = {10.0f, 10.00005f, 40.0f};
  const std::vector<float> close_val = {100.0f, 300.0f, 300.0f};
  Set_Background_From_Points(pat, close_val, close_pos, 3);
  EXPECT_EQ(pat.Bgr[5], 100.0f);  // the segment between the close nodes is flat
  // A first node beyond the pattern fills every point and writes nothing past it.
  const std::vector<float> far_pos = {100.0f};
  const std::vector<float> far_val = {7.0f};
  Set_Background_From_Points(pat, far_val, far_pos, 1);
  EXPECT_EQ(pat.Bgr.size(), 26u);
  EXPECT_EQ(pat.Bgr[0], 7.0f);
  EXPECT_EQ(pat.Bgr[25], 7.0f);
}

TEST(BackgroundPolynomial, EqualsNumpyPolyvalAndTheExamples) {
  Diffraction_Pattern_Type pat = grid(5.0f, 30.0f, 0.5f, true);
  const std::vector<float> c = {50.0f, -20.0f, 3.5f, 0.75f};
  Set_Background_Polynomial(pat, 17.5f, c, 4);
  expect_reference(pat, "bgr_polynomial.ref.txt");
  Diffraction_Pattern_Type two = grid(20.0f, 40.0f, 20.0f, true);
  const std::vector<float> c2 = {50.0f, -20.0f};
  Set_Background_Polynomial(two, 40.0f, c2, 2);
  // The variable is x / 40 - 1 and the coefficients start with the constant: at x = 20 it is -0.5,
  // so 50 + 10 = 60, and at x = 40 it is 0, which leaves 50.
  EXPECT_EQ(two.Bgr, (std::vector<float>{60.0f, 50.0f}));
  // With no coefficients the background must become 0 and not keep the 60 and 50 of the call
  // before.
  Set_Background_Polynomial(two, 40.0f, c2, 0);
  EXPECT_EQ(two.Bgr, (std::vector<float>{0.0f, 0.0f}));
}

TEST(BackgroundIterative, ClippingSmoothingAndRanges) {
  Diffraction_Pattern_Type pat = grid(1.0f, 9.0f, 1.0f, true);
  pat.Y = {10, 10, 10, 10, 50, 10, 10, 10, 10};
  // With 0 passes nothing is smoothed, so the result shows the clip alone.
  Calc_Background_Iterative(pat, 0, 1);
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  // mean 130/9, limit mean + 2 (mean - 10) = 23.33...
  const float limit = 130.0f / 9.0f + 2.0f * (130.0f / 9.0f - 10.0f);
  EXPECT_FLOAT_EQ(pat.Bgr[4], limit);
  EXPECT_EQ(pat.Bgr[0], 10.0f);
  // One pass with half-width 1 replaces each point by the mean of its two neighbours. Next to the
  // spike that mean is (10 + 23.33) / 2 = 16.67, but the cut at the observed intensity brings it
  // back to 10.
  Calc_Background_Iterative(pat, 1, 1);
  EXPECT_FLOAT_EQ(pat.Bgr[4], 10.0f);  // the spike becomes the mean of its neighbours
  Diffraction_Pattern_Type flat = grid(1.0f, 9.0f, 1.0f, true);
  flat.Y.assign(9, 42.0f);
  // For constant data the mean equals the minimum, so the clip limit is 42 itself and no number of
  // passes may move it.
  Calc_Background_Iterative(flat, 3, 2);
  EXPECT_EQ(flat.Bgr, flat.Y);
  // The limits 3 and 6 lie on points and are included: indices 2 to 5 are estimated and everything
  // outside is set to 0.
  Calc_Background_Iterative(flat, 1, 1, 3.0f, 6.0f);
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(flat.Bgr, (std::vector<float>{0, 0, 42, 42, 42, 42, 0, 0, 0}));
  // Limits between points, or just above the first one, take the points inside.
  Calc_Background_Iterative(flat, 0, 1, 3.5f, 1.0e9f);
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(flat.Bgr, (std::vector<float>{0, 0, 0, 42, 42, 42, 42, 42, 42}));
  // The lower limit is only 0.00005 above the first x, yet that point must fall outside: limits
  // are compared without a tolerance. The upper limit is left out, so the range runs to the end.
  Calc_Background_Iterative(flat, 0, 1, 1.00005f);
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(flat.Bgr[0], 0.0f);
  EXPECT_EQ(flat.Bgr[1], 42.0f);
  Calc_Background_Iterative(flat, 1, 1, 20.0f, 30.0f);
  EXPECT_EQ(testing::error_text(), "No background points was determined into the range");
  // Both limits lie on the same point, and a range of a single point is refused with its own
  // message.
  Calc_Background_Iterative(flat, 1, 1, 3.0f, 3.0f);
  EXPECT_EQ(testing::error_text(), "Lower and Upper index for Xmin and Xmax are the same");
  // A pattern whose x are not increasing has gaps in its range.
  Diffraction_Pattern_Type zigzag = flat;
  // From 3 to 7 the indices 2 to 6 span five points, but the one moved to 100 is outside the
  // limits, so only four are found.
  zigzag.X[4] = 100.0f;
  Calc_Background_Iterative(zigzag, 1, 1, 3.0f, 7.0f);
  EXPECT_EQ(testing::error_text(), "Error in total numbers of points into the defined range");
  // A half-width of 0 would leave no neighbours to average, so it must be refused.
  Calc_Background_Iterative(flat, 2, 0);
  EXPECT_TRUE(DiffPatt_Error);
  Diffraction_Pattern_Type empty;
  Calc_Background_Iterative(empty, 1, 1);
  EXPECT_EQ(testing::error_text(), "No Pattern points are defined");
}

// Two peaks on a sloping, rippled background, 120 points from 5 by 0.1; wider
// windows, many passes and a range whose limits lie on points. Expected: the
// clip at mean + 2 (mean - min), then P passes of the mean of the 2N
// neighbours (np.convolve with the centre weight 0, ends padded by the end
// values) cut at the observed intensity, written from the estimate's
// definition in numpy 1.24.2 (float32 inputs, float64 sums).
TEST(BackgroundIterative, PassesAndWindowsEqualNumpy) {
  Diffraction_Pattern_Type pat = grid(5.0f, 16.9f, 0.1f, true);
  ASSERT_EQ(pat.Npts, 120);
  for (std::size_t i = 0; i < 120; ++i) {
    const float x = 5.0f + 0.1f * static_cast<float>(i);
    pat.X[i] = x;
    // The peaks stand at x = 9.0 and 13.3, which are indices 40 and 83, with different heights and
    // widths.
    pat.Y[i] = 200.0f - 3.0f * x + 400.0f * std::exp(-0.5f * (x - 9.0f) * (x - 9.0f) / 0.04f) +
               250.0f * std::exp(-0.5f * (x - 13.3f) * (x - 13.3f) / 0.09f) + 10.0f * std::sin(3.0f * x);
  }
  pat.X_Max = pat.X.back();
  // The chosen points cover both ends, where the windows need padding, the two peaks with the
  // sides of the first, and the range limits: index 20 is x = 7, 100 is x = 15, and 101 is just
  // outside.
  const std::vector<std::size_t> at = {0, 1, 20, 38, 40, 42, 60, 83, 100, 101, 118, 119};
  struct Case {
    int passes, half;
    std::optional<float> xmin, xmax;
    std::vector<double> bgr;  // at the points of `at`
  };
  // In the first case the two unlike peaks share the value 314.7171: all four neighbours of each
  // top lie above the clip limit, so their mean is the limit itself. In the last case the zeros
  // are the points outside 7 to 15.
  const Case cases[] = {
      {1,
       2,
       {},
       {},
       {189.2877, 187.6687, 186.449, 293.9878, 314.7171, 290.4321, 175.9026, 314.7171, 162.5762, 163.3198, 150.2459,
        151.5533}},
      {5,
       4,
       {},
       {},
       {180.8958, 180.2787, 178.9281, 211.2021, 215.0008, 208.0539, 167.4571, 229.5368, 155.1392, 155.1555, 144.955,
        145.4008}},
      {30,
       2,
       {},
       {},
       {176.0974, 175.9315, 175.0185, 184.8713, 185.1024, 182.2351, 163.3179, 193.4164, 151.3438, 151.1948, 142.4128,
        142.4897}},
      {10, 3, 7.0f, 15.0f, {0, 0, 174.9842, 204.5813, 206.8644, 201.6792, 166.2035, 223.0486, 154.0617, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("passes " + std::to_string(c.passes) + ", half-width " + std::to_string(c.half) +
                 (c.xmin ? ", range 7 to 15" : ""));
    // One pattern serves all cases, so each estimate must start from Y again and not from the
    // background left by the case before.
    Calc_Background_Iterative(pat, c.passes, c.half, c.xmin, c.xmax);
    ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
    for (std::size_t p = 0; p < at.size(); ++p) {
      SCOPED_TRACE("point " + std::to_string(at[p]));
      EXPECT_NEAR(pat.Bgr[at[p]], c.bgr[p], 2e-6 * std::max(1.0, c.bgr[p]));
    }
  }
}

TEST(BackgroundFile, PolynomialAndInterpolationModes) {
  const std::string pol = testing::scratch("bgr.pol");
  testing::write_file(pol, "! coefficients\n100 0\n\n10 0\n1 0\n");
  Diffraction_Pattern_Type pat = grid(50.0f, 100.0f, 50.0f, true);
  Read_Background_File(pol, "Polynomial", pat);
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  // The three coefficients are 100, 10 and 1, the blank line being skipped. The variable is x / 50
  // - 1, with the first x as origin: 0 at x = 50 gives 100, and 1 at x = 100 gives 100 + 10 + 1 =
  // 111.
  EXPECT_EQ(pat.Bgr, (std::vector<float>{100.0f, 111.0f}));

  const std::string nodes = testing::scratch("bgr.int");
  // The nodes are written once with a blank and once with a comma between the numbers, and the
  // last has a remark behind it; all of this must be accepted.
  testing::write_file(nodes, "# nodes\n10 100\n20, 200   ! the last node, with a remark\n");
  Diffraction_Pattern_Type p = grid(5.0f, 30.0f, 1.0f, false);
  Read_Background_File(nodes, "interpolation", p);
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(p.Bgr[0], 100.0f);
  EXPECT_EQ(p.Bgr[4], 100.0f);  // just below the first node: flat, not 90
  EXPECT_EQ(p.Bgr[5], 100.0f);
  EXPECT_EQ(p.Bgr[10], 150.0f);
  EXPECT_EQ(p.Bgr[15], 200.0f);
  EXPECT_EQ(p.Bgr[25], 200.0f);
  // A first node between two points, the step constant or not: the same
  // background, flat up to the node and on the line after it.
  for (const bool constant : {false, true}) {
    SCOPED_TRACE(constant);
    const std::string between = testing::scratch("bgr_between.int");
    testing::write_file(between, "10.5 100\n20.5 200\n");
    Diffraction_Pattern_Type q = grid(5.0f, 30.0f, 1.0f, constant);
    Read_Background_File(between, "INT", q);
    ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
    EXPECT_EQ(q.Bgr[4], 100.0f);
    EXPECT_EQ(q.Bgr[5], 100.0f);
    // Index 6 is x = 11, half a unit past the node at 10.5 on a slope of 10 per unit, hence 105;
    // index 10 is x = 15 and gives 145.
    EXPECT_FLOAT_EQ(q.Bgr[6], 105.0f);
    EXPECT_FLOAT_EQ(q.Bgr[10], 145.0f);
  }

  const std::string indented = testing::scratch("bgr_indented.int");
  // Blanks before the remark sign must not turn the line into a node.
  testing::write_file(indented, "  ! an indented remark\n10 100\n20 200\n");
  Read_Background_File(indented, "INT", p);
  EXPECT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(p.Bgr[10], 150.0f);
}

TEST(BackgroundFile, Failures) {
  Diffraction_Pattern_Type pat = grid(5.0f, 30.0f, 1.0f, false);
  const std::string nodes = testing::scratch("bgr_fail.int");
  testing::write_file(nodes, "10 100\n20 200\n");
  // The file exists and its nodes are good, so the message can come only from the unknown mode.
  Read_Background_File(nodes, "LIN", pat);
  EXPECT_EQ(testing::error_text(), " Not a valid mode");
  Read_Background_File(nodes + ".none", "INT", pat);
  EXPECT_EQ(testing::error_text(), " The file " + nodes + ".none doesn't exist");
  const std::string bad = testing::scratch("bgr_bad.int");
  testing::write_file(bad, "10 100\n20 x\n");
  Read_Background_File(bad, "INT", pat);
  // The message gives the file name without its folder, and the line that holds the bad number.
  EXPECT_EQ(testing::error_text(), " Error reading background file! (file bgr_bad.int, line 2)");
  // After all three failures the background still has the zeros of the allocation: the good first
  // node of the bad file must not leave a partial result.
  EXPECT_EQ(pat.Bgr, std::vector<float>(26, 0.0f));
}

}  // namespace test_patterns_background
}  // namespace tavelox::patterns
