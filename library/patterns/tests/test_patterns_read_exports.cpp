// The UXD, CSV, UDF, time-variable, JCP and XRDML readers: committed
// fixtures read through the dispatch equal xylib's reading of them (xyconv,
// scripts/patterns/make_reader_references.py) point by point; small texts
// show the data modes, separators, counting-time normalisation, the growth
// past an announced count and the failures with their lines.
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_format.h"
#include "patterns/tests/test_patterns_support.h"

namespace tavelox::patterns {
namespace test_patterns_read_exports {

// One row of the comparison. The fixture and reference names go through testing::data_path, and
// the keyword is handed to the dispatch as it stands. The name becomes the suffix of a GoogleTest
// test name, so it must be unique in the suite and hold letters, digits and underscores.
struct Xylib_Case {
  const char* name;
  const char* fixture;
  const char* keyword;
  const char* reference;
};
// GoogleTest finds this overload by argument-dependent lookup, so a failing case is reported by
// its name and not as a dump of the struct's bytes.
void PrintTo(const Xylib_Case& c, std::ostream* os) { *os << c.name; }

class MatchesXylib : public ::testing::TestWithParam<Xylib_Case> {};

TEST_P(MatchesXylib, PointByPoint) {
  const Xylib_Case& c = GetParam();
  Diffraction_Pattern_Type pat;
  Read_Diffraction_Pattern(testing::data_path(c.fixture), pat, std::string_view(c.keyword));
  // DiffPatt_Error is state outside the pattern, so it has to be looked at after a read and before
  // the next one. Stopping here keeps a failed read from showing up as a long list of wrong
  // points.
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  const auto rows = testing::numeric_rows(testing::data_path(c.reference));
  // The sizes are asserted, not just expected, because the loop below indexes pat.X and rows with
  // the same i.
  ASSERT_EQ(static_cast<std::size_t>(pat.Npts), rows.size());
  ASSERT_EQ(pat.X.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The trace counts points from 1, while the arrays count from 0.
    SCOPED_TRACE(i + 1);
    // The tolerance is relative above 1 and absolute below it: 0.0025 at an angle of 25, 0.3 for
    // 3000 counts, and 1.0e-4 for a count of zero, where a purely relative bound would demand
    // exact equality.
    EXPECT_NEAR(pat.X[i], rows[i][0], 1.0e-4 * std::max(1.0, std::abs(rows[i][0])));
    EXPECT_NEAR(pat.Y[i], rows[i][1], 1.0e-4 * std::max(1.0, std::abs(rows[i][1])));
  }
  EXPECT_EQ(pat.Kind, "xrays_cw");
  EXPECT_EQ(pat.Scattering_Variable, "2theta");
}

// The UDF, XRDML and CSV fixtures share the keyword PANALYTICAL, so these rows also check that the
// dispatch picks the right one of several readers under one keyword. The lambda turns the row's
// name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, MatchesXylib,
    ::testing::Values(Xylib_Case{"uxd_counts", "uxd_counts.uxd", "SOCABIM", "uxd_counts.uxd.xyconv.txt"},
                      Xylib_Case{"uxd_2theta_cps_tabs", "uxd_2theta_cps.uxd", "SOCABIM",
                                 "uxd_2theta_cps.uxd.xyconv.txt"},
                      Xylib_Case{"udf", "scan.udf", "PANALYTICAL", "scan.udf.xyconv.txt"},
                      Xylib_Case{"xrdml_scans_summed", "two_scans.xrdml", "PANALYTICAL", "two_scans.xrdml.sum.txt"},
                      Xylib_Case{"csv_scan_points", "scan.csv", "PANALYTICAL", "scan.csv.xyconv.txt"}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(ReadPatternSocabim, FixtureHeaderAndCountsPerSecond) {
  Diffraction_Pattern_Type pat;
  // The keyword is in lower case here and in capitals in the second read below: both spellings
  // must reach the same reader.
  Read_Diffraction_Pattern(testing::data_path("uxd_counts.uxd"), pat, std::string_view("socabim"));
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_FLOAT_EQ(pat.Conversion[0], 1.5406f);
  EXPECT_FLOAT_EQ(pat.Conversion[1], 1.54439f);
  EXPECT_FLOAT_EQ(pat.Conversion[2], 0.5f);
  // The instrument text repeats the keyword as the caller spelled it, not a normalised form.
  EXPECT_EQ(pat.Instrument, "  9  - socabim");
  EXPECT_TRUE(pat.Constant_Step);
  EXPECT_FLOAT_EQ(pat.Sigma[7], pat.Y[7]);  // counts: variance = count
  // The same pattern object is read into again, so what the first file left in it must not survive
  // into the second result.
  Read_Diffraction_Pattern(testing::data_path("uxd_2theta_cps.uxd"), pat, std::string_view("SOCABIM"));
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  // A rate y counted for t seconds has the variance y/t, so the divisor 4 corresponds to a
  // counting time of 4. The absolute value keeps the variance from going negative.
  for (std::size_t i = 0; i < pat.Y.size(); ++i) ASSERT_FLOAT_EQ(pat.Sigma[i], std::abs(pat.Y[i]) / 4.0f) << i;
}

// A UXD text with the result expected from it. Angles are not listed: the test rebuilds them from
// x_min and step, so a row can describe equally spaced points and nothing else.
struct Uxd_Case {
  const char* name;
  std::string text;
  std::vector<float> y;
  float x_min;
  float step;
};
void PrintTo(const Uxd_Case& c, std::ostream* os) { *os << c.name; }

class UxdModes : public ::testing::TestWithParam<Uxd_Case> {};

TEST_P(UxdModes, Intensities) {
  const Uxd_Case& c = GetParam();
  // The reader is passed as a function and gets the text directly, so these cases do not depend on
  // the keyword dispatch.
  const auto pat = testing::read_text(&Read_Pattern_Socabim, c.text);
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  // Npts and the length of Y must both equal the number of values read. The announced count may be
  // larger or smaller: comment_ends_the_data announces 9 and yields 2, more_than_stepcount
  // announces 2 and yields 5.
  ASSERT_EQ(pat.Npts, static_cast<int>(c.y.size()));
  ASSERT_EQ(pat.Y.size(), c.y.size());
  for (std::size_t i = 0; i < c.y.size(); ++i) {
    EXPECT_FLOAT_EQ(pat.Y[i], c.y[i]) << i;
    // X is built from the header's start and step, not from the angles in the data lines. In
    // theta_counts_angles_ignored the lines say 99, 98 and 97, yet X must be 5.0, 5.5 and 6.0.
    EXPECT_FLOAT_EQ(pat.X[i], c.x_min + static_cast<float>(i) * c.step) << i;
  }
  // The last point lies one step fewer than the count from the start: 11 values from 10 by 1 end
  // at 20.
  EXPECT_FLOAT_EQ(pat.X_Max, c.x_min + static_cast<float>(c.y.size() - 1) * c.step);
}

// Under _2THETACOUNTS the first field of a line is an angle and is dropped, so "15.00;3310;3316"
// gives the two intensities 3310 and 3316, and the next line starts two steps on, at 15.04. Under
// _COUNTS each field is an intensity. A semicolon separates fields inside a line but opens a
// comment at the start of one, which ends the data once values have been read.
INSTANTIATE_TEST_SUITE_P(
    Layouts, UxdModes,
    ::testing::Values(
        Uxd_Case{"theta_counts_angles_ignored",
                 "_START=5.0\n_STEPSIZE=0.5\n_STEPCOUNT=3\n_2THETACOUNTS\n 99.0 7\n 98.0 8\n 97.0 9\n",
                 {7, 8, 9},
                 5.0f,
                 0.5f},
        Uxd_Case{"counts_eight_then_three",
                 "_2THETA=10\n_STEPSIZE=1\n_STEPCOUNT=11\n_COUNTS\n1 2 3 4 5 6 7 8\n\n9 10 11\n",
                 {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                 10.0f,
                 1.0f},
        Uxd_Case{"semicolons_without_angle",
                 "_START=1\n_STEPSIZE=1\n_STEPCOUNT=6\n_COUNTS\n1;2;3\n4;5;6\n",
                 {1, 2, 3, 4, 5, 6},
                 1.0f,
                 1.0f},
        Uxd_Case{"commas_with_angle",
                 "_START=1\n_STEPSIZE=1\n_STEPCOUNT=2\n_2THETACOUNTS\n1.0,40\n2.0,41\n",
                 {40, 41},
                 1.0f,
                 1.0f},
        // More counts than announced: the arrays grow.
        Uxd_Case{"more_than_stepcount",
                 "_START=1\n_STEPSIZE=1\n_STEPCOUNT=2\n_COUNTS\n1 2 3\n4 5\n",
                 {1, 2, 3, 4, 5},
                 1.0f,
                 1.0f},
        // Without a count the arrays are sized to 160 degrees; Npts is what was read.
        Uxd_Case{"no_stepcount", "_START=10\n_STEPSIZE=0.05\n_COUNTS\n3 4\n", {3, 4}, 10.0f, 0.05f},
        Uxd_Case{"comment_ends_the_data",
                 "_START=1\n_STEPSIZE=1\n_STEPCOUNT=9\n_COUNTS\n1 2\n; note\n3 4\n",
                 {1, 2},
                 1.0f,
                 1.0f},
        Uxd_Case{"bad_field_keeps_earlier_ones",
                 "_START=1\n_STEPSIZE=1\n_STEPCOUNT=9\n_COUNTS\n1;2\n3;x\n",
                 {1, 2, 3},
                 1.0f,
                 1.0f},
        // After a mode line with "=" a heading line is passed over; a line of
        // numbers there, or after blank lines, is the first data line.
        Uxd_Case{"heading_after_mode_with_equal",
                 "_START=15\n_STEPSIZE=0.02\n_STEPCOUNT=4\n_2THETACOUNTS=\nsome header text\n15.00;3310;3316\n"
                 "15.04;3369;3355\n",
                 {3310, 3316, 3369, 3355},
                 15.0f,
                 0.02f},
        Uxd_Case{"comment_after_mode_with_equal",
                 "_START=1\n_STEPSIZE=1\n_STEPCOUNT=4\n_COUNTS=\n; header\n5 6\n7 8\n",
                 {5, 6, 7, 8},
                 1.0f,
                 1.0f},
        Uxd_Case{"data_line_after_mode_with_equal",
                 "_START=15\n_STEPSIZE=0.02\n_STEPCOUNT=6\n_2THETACOUNTS=\n15.00;3310;3316\n15.04;3369;3355\n"
                 "15.08;3335;3445\n",
                 {3310, 3316, 3369, 3355, 3335, 3445},
                 15.0f,
                 0.02f},
        Uxd_Case{"blank_then_data_after_mode_with_equal",
                 "_START=1\n_STEPSIZE=1\n_STEPCOUNT=3\n_2THETACOUNTS=\n\n1.0 10\n2.0 11\n3.0 12\n",
                 {10, 11, 12},
                 1.0f,
                 1.0f}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

TEST(ReadPatternSocabim, CountsPerSecondAndFailures) {
  const auto pat = testing::read_text(&Read_Pattern_Socabim, "_START=1\n_STEPSIZE=1\n_STEPTIME=2\n_CPS\n50 60\n");
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  // With a step time of 2 the variance is the rate divided by 2: 50 gives 25 and 60 gives 30.
  EXPECT_FLOAT_EQ(pat.Sigma[0], 25.0f);
  EXPECT_FLOAT_EQ(pat.Sigma[1], 30.0f);
  struct Case {
    const char* name;
    const char* text;
    const char* message;
  };
  // Each text lacks one thing: a data mode line, the step size, or values after the mode line. The
  // three messages differ, so the cases also fix which check answers for which gap.
  const Case cases[] = {
      {"no_mode", "_START=1\n_STEPSIZE=1\n", " Error on Socabim UXD Intensity file, check your mode parameter!"},
      {"no_points", "_START=1\n_COUNTS\n1 2\n", " Error in Intensity file, Number of points negative or zero!"},
      {"no_data", "_START=1\n_STEPSIZE=1\n_COUNTS\n\n", " Error on Socabim UXD Intensity file, check your instr parameter!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The returned pattern is dropped, since a failed read is judged by the error state alone.
    testing::read_text(&Read_Pattern_Socabim, c.text);
    ASSERT_TRUE(DiffPatt_Error);
    // Calling rfind with position 0 tests for a prefix: it can match at index 0 or not at all. The
    // rest of the text, with the line number, is left open here and looked for separately.
    EXPECT_EQ(testing::error_text().rfind(c.message, 0), 0u) << testing::error_text();
    EXPECT_NE(testing::error_text().find("(line "), std::string::npos);
  }
}

// ---- CSV

std::string csv_head(int points) {
  // The range 10.0 to 10.4 by 0.1 holds 5 points. The announced number is a parameter of its own,
  // so a test can make it disagree with the rows it appends after the table heading.
  return "Title 1,Short scan\nK-Alpha1 wavelength,1.5406\nData angle range,10.0000,10.4000\nScan step size,0.1\n"
         "No. of points," +
         std::to_string(points) + "\n[Scan points]\nAngle,Intensity\n";
}

TEST(ReadPatternCSV, HeaderAndShortTables) {
  // Five points are announced and three rows follow, so the table ends early. One row is split by
  // a blank instead of a comma, and one intensity is negative.
  const auto pat = testing::read_text(&Read_Pattern_CSV, csv_head(5) + "10.0,5\n10.1 6\n10.2,-7\n");
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  // The title is what follows the "Title 1" label, with the comma still in front.
  EXPECT_EQ(pat.Title, ",Short scan");
  EXPECT_FLOAT_EQ(pat.Conversion[0], 1.5406f);
  // A short table is no error: Npts drops from the announced 5 to the 3 rows read, and Y is cut to
  // match.
  EXPECT_EQ(pat.Npts, 3);
  EXPECT_EQ(pat.Y.size(), 3u);
  EXPECT_FLOAT_EQ(pat.X[1], 10.1f);
  EXPECT_FLOAT_EQ(pat.Y[1], 6.0f);
  // The variance is the absolute intensity, so -7 gives 7.
  EXPECT_FLOAT_EQ(pat.Sigma[2], 7.0f);
  // X_Max keeps the end of the header's range, 10.4, although the last row read is at 10.2.
  EXPECT_FLOAT_EQ(pat.X_Max, 10.4f);
  EXPECT_FLOAT_EQ(pat.Step, 0.1f);
  EXPECT_FALSE(pat.Constant_Step);
  // An announced count of zero is refused even though a row of data follows.
  testing::read_text(&Read_Pattern_CSV, csv_head(0) + "10.0,5\n");
  EXPECT_EQ(testing::error_text().rfind(" Error in (Csv)Intensity file, Number of points negative or zero!", 0), 0u)
      << testing::error_text();
  testing::read_text(&Read_Pattern_CSV, "Title 1,no table\n");
  EXPECT_EQ(testing::error_text().rfind(" Error reading a profile CSV-DATA file: end of file", 0), 0u);
}

// ---- UDF

std::string udf_lines(int n) {
  std::string s;
  // Values 100, 101 and so on are written eight to a line in fields of eight characters. A comma
  // follows each value except the eighth of a line and the very last, where a slash closes the
  // line; n = 20 gives lines of 8, 8 and 4.
  for (int i = 0; i < n; ++i) s += textio::fmt_i(100 + i, 8) + (i % 8 == 7 || i == n - 1 ? "/\n" : ",");
  return s;
}

TEST(ReadPatternUDF, PointsFromTheRangeAndFullLines) {
  const std::string head = "Title,UDF ,/\nDataAngleRange,   10.0000,  10.3700,/\nScanStepSize,    0.020,/\nRawScan\n";
  // The range of 0.37 over a step of 0.02 is 18.5 intervals. Twenty values are supplied and the
  // count comes from the range, so the last one, 119, is left unread.
  const auto pat = testing::read_text(&Read_Pattern_UDF, head + udf_lines(20));
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(pat.Npts, 19);  // 18.5 + 1.2, truncated
  EXPECT_FLOAT_EQ(pat.Y[18], 118.0f);
  // X_Max is the end given in the header, while the last point is 10 + 18 * 0.02 = 10.36.
  EXPECT_FLOAT_EQ(pat.X_Max, 10.37f);
  EXPECT_NEAR(pat.X[18], 10.36f, 1.0e-5f);
  const std::string wide = "T\nDataAngleRange,   10.0000,  20.0000,/\nScanStepSize,    0.020,/\nRawScan\n";
  // Here the range divides evenly: 10 / 0.02 = 500, and 501.2 truncates to 501. The values fill 62
  // lines of eight and leave five on the last.
  const auto big = testing::read_text(&Read_Pattern_UDF, wide + udf_lines(501));
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(big.Npts, 501);
  testing::read_text(&Read_Pattern_UDF, wide + udf_lines(20));
  EXPECT_EQ(testing::error_text().rfind(" Error reading a profile UDF-DATA file: end of file", 0), 0u);
  // Four header lines and three lines of values make seven, so the message names the last line
  // present when the input runs out before 501 values.
  EXPECT_NE(testing::error_text().find("line 7)"), std::string::npos) << testing::error_text();
}

// ---- Time-variable files

TEST(ReadPatternTimeVariable, NormalisedToTheMeanTime) {
  // Four lines of text come first, then the start and step. The end of the range stands on a line
  // of its own here, whereas the next test has all three on one line. From 10.0 to 10.10 by 0.05
  // makes three points.
  const std::string head = "Time-variable fixture\nline 2\nline 3\nline 4\n 10.0 0.05\n 10.10\n";
  // Each pair takes 16 characters: a time in 6 and its counts in 10. The last pair is written
  // without decimal points but keeps the same widths.
  const std::string pairs = textio::fmt_f(10.0f, 6, 1) + textio::fmt_f(100.0f, 10, 1) + textio::fmt_f(20.0f, 6, 1) +
                            textio::fmt_f(100.0f, 10, 1) + "    30       100\n";
  Diffraction_Pattern_Type pat;
  const std::string path = testing::scratch("timevar.dat");
  testing::write_file(path, head + pairs);
  Read_Diffraction_Pattern(path, pat, std::string_view("TimeVariable"));
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(pat.Npts, 3);
  // The times 10, 20 and 30 have the mean 20, so 100 counts become 100 * 20 / 10 = 200, then 100,
  // then 100 * 20 / 30 = 66.67.
  EXPECT_FLOAT_EQ(pat.Y[0], 200.0f);
  EXPECT_FLOAT_EQ(pat.Y[1], 100.0f);
  EXPECT_NEAR(pat.Y[2], 66.6667f, 1.0e-3f);
  // Variances of the counts brought to the mean time: c (tm/t)^2.
  EXPECT_FLOAT_EQ(pat.Sigma[0], 400.0f);
  EXPECT_FLOAT_EQ(pat.Sigma[1], 100.0f);
  EXPECT_NEAR(pat.Sigma[2], 44.4444f, 1.0e-3f);
  EXPECT_FLOAT_EQ(pat.X[2], 10.1f);
  EXPECT_EQ(pat.Instrument, " 11  - TimeVariable");
  // The header alone, with no pairs after it, must fail and not give an empty pattern.
  testing::write_file(path, head);
  Read_Diffraction_Pattern(path, pat, std::string_view("TIMEVARIABLE"));
  EXPECT_EQ(testing::error_text().rfind(" Error in  Intensity file, check your instr parameter!", 0), 0u);
  // The second pair, characters 16 to 31, is replaced by one of the same width with the time 0.0.
  // Counts are divided by their time, so a zero must be reported.
  testing::write_file(path, head + pairs.substr(0, 16) + "   0.0     100.0" + pairs.substr(32));
  Read_Diffraction_Pattern(path, pat, std::string_view("TIMEVARIABLE"));
  EXPECT_EQ(testing::error_text().rfind(" Zero time in *.DAT ", 0), 0u) << testing::error_text();
}

TEST(ReadPatternTimeVariable, PairsOverLinesAndAStepThatDoesNotDivideTheRange) {
  // 10 to 10.2 by 0.03: int(6.67 + 1.5) = 8 points, five pairs on the first
  // line and three on the second; times written with and without a point, a
  // blank counts field is zero. Mean time 32/8 = 4, so Y = counts * 4 / time.
  const std::string text =
      "Eight points\nl2\nl3\nl4\n10.0 0.03 10.2\n"
      "     2     100.0    4.       100     2      50.0     8       400     4      10.0\n"
      "     2        30     4              6.        90\n";
  const auto pat = testing::read_text(&Read_Pattern_Time_Variable, text);
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  ASSERT_EQ(pat.Npts, 8);
  // The fourth point has 400 counts in time 8: Y = 400 * 4 / 8 = 200 and the variance is 400 *
  // (4/8)^2 = 100. The last has 90 in time 6: 60 and 40. The blank counts field gives zero for
  // both and still takes its place, so the point after it does not shift.
  const float y[] = {200.0f, 100.0f, 100.0f, 200.0f, 10.0f, 60.0f, 0.0f, 60.0f};
  const float variance[] = {400.0f, 100.0f, 200.0f, 100.0f, 10.0f, 120.0f, 0.0f, 40.0f};
  for (std::size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_FLOAT_EQ(pat.Y[i], y[i]);
    EXPECT_FLOAT_EQ(pat.Sigma[i], variance[i]);
    EXPECT_FLOAT_EQ(pat.X[i], 10.0f + 0.03f * static_cast<float>(i));
  }
  EXPECT_FLOAT_EQ(pat.X_Max, 10.2f);  // as in the file, not X(8) = 10.21
  EXPECT_FLOAT_EQ(pat.Y_Max, 200.0f);
  EXPECT_FLOAT_EQ(pat.Y_Min, 0.0f);
}

// ---- JCP

std::string jcp_text(int npts, bool end) {
  // Six header lines and three data lines of five intensities make nine lines, with the end label
  // as an optional tenth. The data holds 15 intensities whatever npts says.
  std::string s = "##TITLE= JCP fixture\n##$WAVELENGTH ALPHA1= 1.5406\n## FIRSTX= 10.0\n## DELTAX= 0.01\n## NPOINTS= " +
                  std::to_string(npts) + "\n## XYDATA= X++<Y..Y>\n";
  // The x field of the first line without a point: three implied decimals.
  s += "    10000 " + textio::fmt_f(1.0f, 11, 1) + textio::fmt_f(2.0f, 11, 1) + textio::fmt_f(3.0f, 11, 1) +
       textio::fmt_f(4.0f, 11, 1) + "      12345\n";
  s += "   10.050 " + textio::fmt_f(6.0f, 11, 1) + textio::fmt_f(7.0f, 11, 1) + textio::fmt_f(8.0f, 11, 1) +
       textio::fmt_f(9.0f, 11, 1) + textio::fmt_f(10.0f, 11, 1) + "\n";
  s += "   10.100 " + textio::fmt_f(11.0f, 11, 1) + textio::fmt_f(12.0f, 11, 1) + textio::fmt_f(13.0f, 11, 1) +
       textio::fmt_f(14.0f, 11, 1) + textio::fmt_f(15.0f, 11, 1) + "\n";
  if (end) s += "## END=\n";
  return s;
}

TEST(ReadPatternJCP, FiveIntensitiesALineAndTheEndLabel) {
  const auto pat = testing::read_text(&Read_Pattern_JCP, jcp_text(12, true));
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(pat.Title, "##TITLE= JCP fixture");
  // The header's 12 points limit the result, although the third line carries on to a fifteenth
  // value.
  EXPECT_EQ(pat.Npts, 12);
  EXPECT_FLOAT_EQ(pat.X[0], 10.0f);
  EXPECT_FLOAT_EQ(pat.X[4], 10.04f);
  // The field "12345" has no decimal point, so three decimals are implied and it reads as 12.345.
  // The neighbouring fields, written with a point, are taken as they stand.
  EXPECT_FLOAT_EQ(pat.Y[4], 12.345f);
  EXPECT_FLOAT_EQ(pat.Y[11], 12.0f);
  EXPECT_FLOAT_EQ(pat.X[11], 10.11f);
  EXPECT_FLOAT_EQ(pat.Sigma[6], 7.0f);
  EXPECT_FLOAT_EQ(pat.Conversion[0], 1.5406f);
  testing::read_text(&Read_Pattern_JCP, jcp_text(12, false));
  ASSERT_TRUE(DiffPatt_Error);
  EXPECT_EQ(testing::error_text().rfind(" Error reading a profile JCP-DATA file: end of file", 0), 0u);
  EXPECT_NE(testing::error_text().find("line 9)"), std::string::npos) << testing::error_text();
}

// ---- XRDML

// Eight lines up to the end position; the first list of counts is line 9.
std::string xrdml_head() {
  const std::string s =
      "<xrdMeasurement>\n<kAlpha1 unit=\"Angstrom\">1.5405980</kAlpha1>\n<kAlpha2 "
      "unit=\"Angstrom\">1.5444260</kAlpha2>\n"
      "<kBeta unit=\"Angstrom\">1.392250</kBeta>\n<ratioKAlpha2KAlpha1>0.5000</ratioKAlpha2KAlpha1>\n"
      "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>10</startPosition>\n<endPosition>80</endPosition>\n";
  return s;
}

std::string xrdml_text(const std::string& counts, bool with_list = true) {
  std::string s = xrdml_head();
  // Without the list the whole element is left out, which is a different failure from an element
  // with too few counts in it.
  if (with_list) s += "<intensities unit=\"counts\">" + counts + "</intensities>\n";
  return s + "</xrdMeasurement>\n";
}

TEST(ReadPatternXRDML, StepFromTheRangeAndTheCounts) {
  std::string counts;
  for (int i = 0; i < 3501; ++i) counts += " " + std::to_string(i % 50);
  const auto pat = testing::read_text(&Read_Pattern_XRDML, xrdml_text(counts));
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(pat.Npts, 3501);
  // The file gives no step: it follows from the range and the number of counts, (80 - 10) / (3501
  // - 1) = 0.02.
  EXPECT_FLOAT_EQ(pat.Step, 0.02f);
  EXPECT_FLOAT_EQ(pat.Conversion[3], 1.39225f);
  EXPECT_FLOAT_EQ(pat.Conversion[2], 0.5f);
  // The counts repeat every 50 points, so index 51 holds 51 % 50 = 1.
  EXPECT_FLOAT_EQ(pat.Y[51], 1.0f);
  EXPECT_FLOAT_EQ(pat.X_Max, 80.0f);
}

TEST(ReadPatternXRDML, AMillionCountsOnOneLine) {
  std::string counts;
  // Six characters, a blank and five digits, is the longest entry, so this bounds the whole list
  // and the string does not reallocate while it grows.
  counts.reserve(6000000);
  for (int i = 0; i < 1000000; ++i) counts += (i % 7 == 0 ? " 12345" : " 7");
  const auto pat = testing::read_text(&Read_Pattern_XRDML, xrdml_text(counts));
  ASSERT_FALSE(DiffPatt_Error) << testing::error_text();
  EXPECT_EQ(pat.Npts, 1000000);
  EXPECT_FLOAT_EQ(pat.Y[999999], 12345.0f);  // 999999 = 7 * 142857
  EXPECT_FLOAT_EQ(pat.Y[999997], 7.0f);
}

TEST(ReadPatternXRDML, Failures) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  // A single count leaves no interval to divide the range by, hence the minimum of two. In
  // bad_count the unreadable third field refuses the scan, whereas the UXD reader keeps the values
  // before a bad field. The no_wavelength text has a good list but no header, and the missing
  // wavelength is what gets reported.
  const std::vector<Case> cases = {
      {"no_counts", xrdml_text("", false), " Error reading a profile XRDML-DATA file: no list of counts"},
      {"one_count", xrdml_text(" 5"), " Error reading a profile XRDML-DATA file: a scan needs two counts at least"},
      {"no_wavelength", "<intensities unit=\"counts\">1 2</intensities>\n",
       " Error reading a profile XRDML-DATA file: end of file while trying to read Wavelength"},
      {"bad_count", xrdml_text(" 5 6 x"),
       " Error reading a profile XRDML-DATA file: end of file while trying to read \"counts\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = testing::scratch("fail.xrdml");
    testing::write_file(path, c.text);
    Diffraction_Pattern_Type pat;
    Read_Diffraction_Pattern(path, pat, std::string_view("PANALYTICAL"));
    ASSERT_TRUE(DiffPatt_Error);
    EXPECT_EQ(testing::error_text().rfind(c.message, 0), 0u) << testing::error_text();
    // The message gives the file's name without its directory, so the scratch path's location does
    // not matter to the comparison.
    EXPECT_NE(testing::error_text().find("(file fail.xrdml, line "), std::string::npos) << testing::error_text();
  }
}

// A file cut inside a line of counts has no closing tag there: the list is
// refused at that line, where reading the rest of the line would give fewer
// points, a wrong step and a cut last count.
TEST(ReadPatternXRDML, CountsLineWithoutItsClosingTagIsRefused) {
  struct Case {
    const char* name;
    std::string text;
    const char* line;
  };
  const std::string list = "<intensities unit=\"counts\">";
  const std::vector<Case> cases = {
      {"first_list_cut", xrdml_head() + list + "3310 3316 3369 33\n", "line 9)"},
      {"second_list_cut", xrdml_head() + list + "10 20 30</intensities>\n" + list + "1 2 3\n", "line 10)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = testing::scratch("cut.xrdml");
    testing::write_file(path, c.text);
    Diffraction_Pattern_Type pat;
    Read_Diffraction_Pattern(path, pat, std::string_view("PANALYTICAL"));
    ASSERT_TRUE(DiffPatt_Error);
    // The message is the same as for an unreadable count, so the line number checked below is what
    // shows which list was refused.
    EXPECT_EQ(testing::error_text().rfind(
                  " Error reading a profile XRDML-DATA file: end of file while trying to read \"counts\"", 0),
              0u)
        << testing::error_text();
    EXPECT_NE(testing::error_text().find(std::string("(file cut.xrdml, ") + c.line), std::string::npos)
        << testing::error_text();
  }
}

}  // namespace test_patterns_read_exports
}  // namespace tavelox::patterns
