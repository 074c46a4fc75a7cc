// The column reader: XYSigma and free-column fixtures against xylib's text
// reading, resampling against scipy's natural cubic spline (and its refusal
// of x that does not increase), the terminator line, variances, .gr files,
// header text and failures.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "patterns/tests/test_patterns_support.h"

namespace tavelox::patterns {
namespace test_patterns_read_xysigma {

// Adapters that give Read_Pattern_XYSigma the plain (unit, pattern) form which testing::read_text
// and testing::read_file take by address. They are needed because default arguments do not belong
// to a function's type, so the reader itself does not fit. This one reads ordinary column files,
// the next one passes true for .gr files. Tests that want the header text call the reader directly
// and open the unit themselves. In either case the outcome is left in DiffPatt_Error, the error
// text and the pattern.
void read_xy(int unit, Diffraction_Pattern_Type& pat) { Read_Pattern_XYSigma(unit, pat); }
void read_gr(int unit, Diffraction_Pattern_Type& pat) { Read_Pattern_XYSigma(unit, pat, true); }

std::string xydata_head(const std::string& inter) {
  return "XYDATA\nTITLE t\nCOND: c\nFILE: f\nTEMP 10 20\n" + inter + "\n";
}

std::string lines_xy(int n, double x0, double step, bool three = false) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    // x is written with six decimals and y grows by 3 from 100, so no point made here has a zero
    // intensity.
    s += std::to_string(x0 + step * i) + " " + std::to_string(100 + 3 * i);
    if (three) s += " " + std::to_string(2 + i % 3);
    s += "\n";
  }
  return s;
}

TEST(ReadPatternXYSigma, XYSigmaFixtureMatchesXylib) {
  const auto pat = testing::read_file(&read_xy, "xysigma_three.xys");
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  const auto ref = testing::numeric_rows(testing::data_path("xysigma_three.xys.xyconv.txt"));
  ASSERT_EQ(static_cast<std::size_t>(pat.Npts), ref.size());
  EXPECT_EQ(pat.Title, "Column fixture");
  EXPECT_FLOAT_EQ(pat.T_Sample, 295.0f);
  EXPECT_FLOAT_EQ(pat.T_Setting, 295.0f);
  // The step is reported as about 0.02 all the same, but the points are not marked as equally
  // spaced.
  EXPECT_FALSE(pat.Constant_Step);
  EXPECT_NEAR(pat.Step, 0.02f, 1e-5f);
  for (std::size_t i = 0; i < ref.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_NEAR(pat.X[i], ref[i][0], 1e-5);
    EXPECT_NEAR(pat.Y[i], ref[i][1], 1e-5);
    // The reference holds deviations and the pattern variances, hence the square. The tolerance is
    // relative, since the variances change in size with the data.
    EXPECT_NEAR(pat.Sigma[i], ref[i][2] * ref[i][2], 1e-4 * ref[i][2] * ref[i][2]);
  }
}

TEST(ReadPatternXYSigma, FreeColumnsMatchXylibAndKeepHeaderText) {
  Diffraction_Pattern_Type pat;
  std::string header;
  textio::open_unit(testing::kUnit, testing::data_path("free_columns.txt"), textio::OpenMode::Read);
  // Called directly because the adapters have no place for the header text.
  Read_Pattern_XYSigma(testing::kUnit, pat, false, &header);
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  const auto ref = testing::numeric_rows(testing::data_path("free_columns.txt.xyconv.txt"));
  ASSERT_EQ(static_cast<std::size_t>(pat.Npts), ref.size());
  EXPECT_EQ(pat.Title, "Free columns with a text header");
  EXPECT_EQ(pat.Legend_X, "2theta");
  // Each header line ends in a zero character. The length 20 + 17 + 12 = 49 must be given, as the
  // string would otherwise stop at the first of them. The Legend_X line is used for the legend and
  // still kept in the text.
  EXPECT_EQ(header, std::string("measured at the lab\0Legend_X: 2theta\0! a comment\0", 49));
  for (std::size_t i = 0; i < ref.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_NEAR(pat.X[i], ref[i][0], 1e-5);
    EXPECT_NEAR(pat.Y[i], ref[i][1], 1e-5);
    EXPECT_NEAR(pat.Sigma[i], ref[i][2] * ref[i][2], 1e-4 * ref[i][2] * ref[i][2]);
    // A fourth column is kept as the calculated profile.
    EXPECT_NEAR(pat.Ycalc[i], ref[i][3], 1e-4);
  }
}

TEST(ReadPatternXYSigma, InterCodeOneEqualsNaturalCubicSpline) {
  const auto pat = testing::read_file(&read_xy, "inter_spline.xys");
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  const auto ref = testing::numeric_rows(testing::data_path("inter_spline.ref.txt"));
  ASSERT_EQ(static_cast<std::size_t>(pat.Npts), ref.size());
  EXPECT_TRUE(pat.Constant_Step);
  // Compared exactly, because the step of the new points is the one asked for and not a mean
  // worked out from them.
  EXPECT_EQ(pat.Step, 0.05f);
  EXPECT_FLOAT_EQ(pat.X_Max, pat.X_Min + static_cast<float>(pat.Npts - 1) * 0.05f);
  for (std::size_t i = 0; i < ref.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_NEAR(pat.X[i], ref[i][0], 1e-5 * ref[i][0]);
    EXPECT_NEAR(pat.Y[i], ref[i][1], 1e-5 * std::max(1.0, std::abs(ref[i][1])));
    // This reference already holds variances, so nothing is squared here, unlike in the fixture
    // tests above.
    EXPECT_NEAR(pat.Sigma[i], ref[i][2], 1e-5 * std::max(1.0, std::abs(ref[i][2])));
  }
}

TEST(ReadPatternXYSigma, ResamplingNeedsIncreasingX) {
  // The spline of the resampling is defined on increasing knots only: a
  // repeated x or x running down is refused at the first point that does not
  // increase (the data start on line 7). Without resampling (code 0) such
  // points are read as they stand.
  struct Case {
    const char* name;
    const char* data;
    int line;
  } cases[] = {
      {"repeated x", "5.00 100 3\n5.05 101 3\n5.05 102 3\n5.15 103 3\n", 9},
      {"descending x", "6.95 100 3\n6.90 101 3\n6.85 102 3\n6.80 103 3\n", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::read_text(&read_xy, xydata_head("INTER 1 1 1 0.05") + c.data);
    ASSERT_TRUE(DiffPatt_Error);
    EXPECT_EQ(testing::error_text(),
              " Error in Intensity/Profile file, X values not increasing for the resampling (line " +
                  std::to_string(c.line) + ")");
    // The same data with code 0. It also shows that the failure just before does not carry over
    // into the next read.
    const auto pat = testing::read_text(&read_xy, xydata_head("INTER 1 1 0 0.05") + c.data);
    ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
    EXPECT_EQ(pat.Npts, 4);
    // For the descending data this shows that the points are not sorted: the one at 6.95 stays
    // first.
    EXPECT_FLOAT_EQ(pat.Y[0], 100.0f);
  }
}

TEST(ReadPatternXYSigma, ResamplingBeyondTheCapacityKeepsThePoints) {
  // A step of 0.01 over points 0.05 apart would need more points than the
  // file has lines: the points keep their number on the mean step.
  std::string data;
  for (int i = 0; i < 20; ++i) data += std::to_string(10.0 + 0.05 * i) + " " + std::to_string(100 + i * i) + " 3\n";
  // The points cover 19 * 0.05 = 0.95, which at 0.01 would take 96 points, against 26 lines in the
  // file.
  const auto pat = testing::read_text(&read_xy, xydata_head("INTER 1 1 1 0.01") + data);
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(pat.Npts, 20);
  // The mean step is 0.95 / 19 = 0.05, used in place of the 0.01 asked for.
  EXPECT_NEAR(pat.Step, 0.05f, 1e-6f);
  EXPECT_NEAR(pat.X[19], 10.95f, 1e-5f);
  EXPECT_NEAR(pat.Y[10], 200.0f, 1e-3f);  // a knot stays on its value
}

TEST(ReadPatternXYSigma, LinesOtherThanPlainNumbersGoThroughTheScanner) {
  // Tabs separate fields; D exponents read as E; a fifth field is ignored.
  auto pat = testing::read_text(&read_xy, "t\n1.0\t2.5D+02\t4 0 99\n2.0  1.0E+01  2\n");
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(pat.Y, (std::vector<float>{250.0f, 10.0f}));
  EXPECT_EQ(pat.Sigma, (std::vector<float>{16.0f, 4.0f}));
  // Text after the four fields is not read.
  pat = testing::read_text(&read_xy, "t\n1 2 3 4 remark\n2 3 4 5\n");
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(pat.Ycalc, (std::vector<float>{4.0f, 5.0f}));
}

TEST(ReadPatternXYSigma, TerminatorCountsOnlyAfterTenPoints) {
  // The line of zeros comes after twelve points, so it ends the data and the "1 1" behind it is
  // not read.
  auto pat = testing::read_text(&read_xy, "title\n" + lines_xy(12, 1.0, 1.0) + "0 0 0\n1 1\n");
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(pat.Npts, 12);
  EXPECT_EQ(pat.X_Max, 12.0f);
  // After only five points the zeros are a point of their own: 5 + 1 + 3 = 9, with x = 0 at index
  // 5.
  pat = testing::read_text(&read_xy, "title\n" + lines_xy(5, 1.0, 1.0) + "0 0 0\n" + lines_xy(3, 7.0, 1.0));
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(pat.Npts, 9);
  EXPECT_EQ(pat.X[5], 0.0f);
  // No terminator is needed: the end of the file closes the data as well.
  pat = testing::read_text(&read_xy, "title\n" + lines_xy(14, 1.0, 1.0));
  EXPECT_EQ(pat.Npts, 14);
  EXPECT_EQ(pat.X_Max, 14.0f);
  // A lone zero after ten points ends the data as three zeros do.
  pat = testing::read_text(&read_xy, "title\n" + lines_xy(12, 1.0, 1.0) + "0\n");
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(pat.Npts, 12);
}

TEST(ReadPatternXYSigma, VariancesFromTheColumns) {
  {
    SCOPED_TRACE("two columns: variances |y|");
    const auto pat = testing::read_text(&read_xy, "t\n1 -5\n2 7\n3 9\n");
    EXPECT_EQ(pat.Sigma, (std::vector<float>{5.0f, 7.0f, 9.0f}));
    // Ycalc has a value for each point even when the file gives none.
    EXPECT_EQ(pat.Ycalc, (std::vector<float>{0.0f, 0.0f, 0.0f}));
  }
  {
    SCOPED_TRACE("a zero deviation among others: variance 1");
    const auto pat = testing::read_text(&read_xy, "t\n1 10 2\n2 20 0\n3 30 3\n");
    // The 0 becomes variance 1 and not |y| = 20, because the other points show that the column
    // does hold deviations.
    EXPECT_EQ(pat.Sigma, (std::vector<float>{4.0f, 1.0f, 9.0f}));
  }
  {
    SCOPED_TRACE("x factor 2, code 0");
    // Text behind the four INTER numbers is allowed.
    const auto pat = testing::read_text(
        &read_xy, xydata_head("INTER   2.0000  1.0000  0 0.00000 <- internal") + "1 10 2\n2 20 2\n4 30 2\n");
    ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
    EXPECT_EQ(pat.X, (std::vector<float>{2.0f, 4.0f, 8.0f}));
    EXPECT_FALSE(pat.Constant_Step);
    // The points at 2, 4 and 8 are not evenly spaced, so Step is their mean distance, (8 - 2) / 2
    // = 3.
    EXPECT_FLOAT_EQ(pat.Step, 3.0f);
    // The first number of the "TEMP 10 20" line.
    EXPECT_FLOAT_EQ(pat.T_Sample, 10.0f);
  }
  {
    SCOPED_TRACE("factors at or below 0 act as 1");
    const auto pat = testing::read_text(
        &read_xy, xydata_head("INTER   0.0000 -3.0000  2 0.00000") + "1 10 2\n2 20 2\n");
    EXPECT_EQ(pat.X, (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(pat.Y, (std::vector<float>{10.0f, 20.0f}));
    // Code 2 marks the step as constant, where code 0 did not.
    EXPECT_TRUE(pat.Constant_Step);
  }
  {
    SCOPED_TRACE("y factor scales deviations and Ycalc");
    const auto pat = testing::read_text(&read_xy, xydata_head("INTER 1.0 2.0 0 0.0") + "1 10 2 5\n2 20 3 6\n");
    // The factor is applied before squaring: (2 * 2)^2 = 16 and (3 * 2)^2 = 36. The calculated
    // values are just doubled.
    EXPECT_EQ(pat.Sigma, (std::vector<float>{16.0f, 36.0f}));
    EXPECT_EQ(pat.Ycalc, (std::vector<float>{10.0f, 12.0f}));
  }
}

TEST(ReadPatternXYSigma, GrFileReadsAfterTheLastMarker) {
  std::string head;
  // Puts the title inside the third of 24 comment lines, so it has to be found by "title=" and not
  // by its place.
  for (int i = 1; i < 25; ++i) head += "# header line " + std::to_string(i) + (i == 3 ? " title= Nickel at 300 K" : "") + "\n";
  head += "#L r(A)  G(r)  dr  dG(r)\n";
  const std::string data = "0.01 0.5 0.001 0.2\n0.02 0.7 0.001 0.3\n0.03 0.9 0.001 0.0001\n";
  Diffraction_Pattern_Type pat;
  std::string header;
  textio::open_unit_text(testing::kUnit, head + data);
  Read_Pattern_XYSigma(testing::kUnit, pat, true, &header);
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(pat.Npts, 3);
  EXPECT_EQ(pat.Title, "Nickel at 300 K");
  ASSERT_EQ(pat.Sigma.size(), 3u);
  // The variance comes from the fourth column, dG(r): 0.2^2 = 0.04. The third column, dr, does not
  // enter it.
  EXPECT_FLOAT_EQ(pat.Sigma[0], 0.04f);
  EXPECT_FLOAT_EQ(pat.Sigma[1], 0.09f);
  EXPECT_EQ(pat.Sigma[2], 1.0f);  // (1e-4)^2 is below 1e-6
  EXPECT_EQ(pat.Legend_X, "Distance R(Angstroms)");
  EXPECT_EQ(pat.Legend_Y, "G(R)x1000");
  EXPECT_EQ(pat.Scattering_Variable, "Distance");
  // One zero character for each of the 25 header lines, the 24 comments and the "#L" line.
  EXPECT_EQ(std::count(header.begin(), header.end(), '\0'), 25);
  EXPECT_EQ(header.back(), '\0');
  textio::close_unit(testing::kUnit);
  // The row of nines stands between two markers and must be passed over; reading from the first
  // marker would make it the first point.
  pat = testing::read_text(&read_gr, "#L r(A)\n9 9 9 9\n#L r(A) again\n" + data);
  EXPECT_EQ(pat.Npts, 3);
  EXPECT_FLOAT_EQ(pat.X[0], 0.01f);
}

TEST(ReadPatternXYSigma, HeaderTextIsCutToAFixedLength) {
  Diffraction_Pattern_Type pat;
  // The length the string has on entry is the limit for the text.
  std::string header(12, 'x');
  textio::open_unit_text(testing::kUnit, xydata_head("INTER 1 1 0 0") + "1 2\n2 3\n");
  Read_Pattern_XYSigma(testing::kUnit, pat, false, &header);
  // Seven characters, a zero and four more make 12, so the COND line is cut in the middle. The
  // XYDATA line itself is not part of the text.
  EXPECT_EQ(header, std::string("TITLE t\0COND", 12));
}

TEST(ReadPatternXYSigma, TempWithoutNumberAndRepeatedReads) {
  auto pat = testing::read_text(&read_xy, "XYDATA\nx\nx\nTEMP none\nx\nx\n1 1\n3 2\n");
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(pat.T_Sample, 0.0f);
  EXPECT_EQ(pat.T_Setting, 0.0f);
  textio::open_unit_text(testing::kUnit, "t\n1 1\n3 2\n5 3\n");
  // Reads into a pattern that still holds the two points of the file before. The three values of X
  // show that they are replaced and not added to.
  Read_Pattern_XYSigma(testing::kUnit, pat);
  EXPECT_FLOAT_EQ(pat.Step, 2.0f);
  EXPECT_EQ(pat.X.size(), 3u);
}

TEST(ReadPatternXYSigma, FailuresNameTheLine) {
  struct Case {
    const char* name;
    std::string text;
    // The start of the expected text, with the line number where the reader gives one.
    const char* msg;
  } cases[] = {
      {"empty file", "", " Error in Intensity/Profile file, Number of points negative or zero!"},
      {"short XYDATA header", "XYDATA\nTITLE x\n", " Error reading a profile DATA file of XYSigma format (line 2)"},
      {"bad INTER line", xydata_head("INTER x y z"), " Error reading (line 6)"},
      {"bad data line", "t\n1 2\n2 abc\n", " Error reading X,Y, Sigma Ycalc in profile DATA file (line 3)"},
      {"header only", "t\nno numbers here\n", " Error reading a profile DATA file of XYSigma format (line 2)"},
      {"file cut inside its last line", "t\n1 2 1\n2 3 1\n6\n",
       " Error reading X,Y, Sigma Ycalc in profile DATA file (line 4)"},
      {"one number among the data", "XYDATA\n\n\n\n\n\n1 2\n2.5\n3 4\n",
       " Error reading X,Y, Sigma Ycalc in profile DATA file (line 8)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::read_text(&read_xy, c.text);
    ASSERT_TRUE(DiffPatt_Error);
    EXPECT_EQ(testing::error_text().rfind(c.msg, 0), 0u) << testing::error_text();
  }
}

}  // namespace test_patterns_read_xysigma
}  // namespace tavelox::patterns
