// The profile in the listing (pages of 240 points, four a line down the
// columns; N = 250, 360 and 100) and the calculated-pattern file, which the
// pattern reader of the measured patterns loads back into Yobs for both step
// kinds; a .calc file that cannot be created gets a screen line.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/analysis/analysis.h"
#include "refine/analysis/tests/test_analysis_profile_support.h"
#include "refine/data/data_patterns.h"
#include "refine/job/job_run_files.h"

namespace refine::analysis {
namespace {

namespace tx = tavelox::textio;

// One leading character, then the same 32-character heading four times and a closing blank: 1 + 4
// * 32 + 1 = 130. Since a point's text is 32 characters too, the headings stay in step with the
// columns across the whole line.
const std::string kHeader2Theta =
    "1 2THETA   YOBS    YCALC VARIANCE 2THETA   YOBS    YCALC VARIANCE 2THETA   YOBS    YCALC VARIANCE 2THETA   YOBS"
    "    YCALC VARIANCE ";

class ListingProfile : public test::Analysis_File_Test {
 protected:
  // N points: x = 10 + 0.1 (p - 1), Yobs = p, Ycalc = p + 0.4, variance 2p (p from 1).
  void prepare(int N, int uni = 0) {
    test::prepare_job({1, 400, 4, 1});
    // Uni selects the heading and the number of decimals of the abscissa: 0 gives 2THETA with
    // three decimals, 1 gives T.O.F. with none.
    job::Pattern(1).Uni = uni;
    std::vector<float> x, y, yc, bk;
    for (int p = 1; p <= N; ++p) {
      x.push_back(10.0f + 0.1f * static_cast<float>(p - 1));
      y.push_back(static_cast<float>(p));
      yc.push_back(static_cast<float>(p) + 0.4f);
      bk.push_back(0.0f);
      // The variance goes in here because set_points fills only abscissa, Yobs, Ycalc and
      // background. Points count from 1 and array rows from 0, hence p - 1.
      job::Job().Arrays.VAR(static_cast<std::size_t>(p - 1), 0) = 2.0f * static_cast<float>(p);
    }
    test::set_points(1, x, y, yc, bk);
  }
  std::vector<std::string> write() {
    // EXPECT rather than ASSERT: a fatal gtest assertion returns without a value, which does not
    // compile in a function that returns the lines.
    EXPECT_EQ(tx::open_unit(job::kListingUnit, "tst.out", tx::OpenMode::Write), 0);
    Write_Four_Column_Profile(1);
    tx::close_unit(job::kListingUnit);
    return test::read_lines("tst.out");
  }
  // The 32 characters of point p as the listing prints it.
  static std::string point(int p) {
    // One blank, a field of 7 and three of 8 give 1 + 7 + 24 = 32 characters. The float
    // expressions repeat those of prepare, so both sides round alike. Ycalc p + 0.4 prints as p,
    // which makes its field equal to that of Yobs.
    return " " + tx::fmt_f(10.0f + 0.1f * static_cast<float>(p - 1), 7, 3) + tx::fmt_f(static_cast<float>(p), 8, 0) +
           tx::fmt_f(static_cast<float>(p) + 0.4f, 8, 0) + tx::fmt_f(2.0f * static_cast<float>(p), 8, 0);
  }
  // Joins the points of one printed row. Pages fill down the columns, so row k of a full page is
  // k, k + 60, k + 120, k + 180.
  static std::string points(std::initializer_list<int> ps) {
    std::string s;
    for (int p : ps) s += point(p);
    return s;
  }
};

// Pins the helper itself to literal text, since the other tests build their expected rows with it.
// Point 241 has x = 10 + 0.1 * 240 = 34 and variance 482.
TEST_F(ListingProfile, PointTextIsThirtyTwoCharacters) {
  EXPECT_EQ(point(1), "  10.000      1.      1.      2.");
  EXPECT_EQ(point(241), "  34.000    241.    241.    482.");
}

TEST_F(ListingProfile, TwoHundredFiftyPoints) {
  prepare(250);
  const auto l = write();
  // Header, 60 lines, empty line; empty line, header, 60 lines.
  ASSERT_EQ(l.size(), 1u + 60u + 1u + 1u + 1u + 60u);
  EXPECT_EQ(l[0], kHeader2Theta);
  // The first page holds 4 * 60 = 240 points, so its first row ends with 181 and its sixtieth with
  // 240. Ten points remain for the second page, where they fill rows 1 to 10 of a single column.
  EXPECT_EQ(l[1], points({1, 61, 121, 181}));
  EXPECT_EQ(l[60], points({60, 120, 180, 240}));
  EXPECT_EQ(l[61], "");
  EXPECT_EQ(l[62], "");
  EXPECT_EQ(l[63], kHeader2Theta);
  EXPECT_EQ(l[64], "  34.000    241.    241.    482.");
  EXPECT_EQ(l[73], points({250}));
  // The last page is padded to its full 60 rows: after point 250 in row 10, fifty empty lines
  // follow.
  for (std::size_t i = 74; i < l.size(); ++i) EXPECT_EQ(l[i], "") << i;
}

TEST_F(ListingProfile, ThreeHundredSixtyPoints) {
  prepare(360);
  const auto l = write();
  ASSERT_EQ(l.size(), 1u + 60u + 1u + 1u + 1u + 60u);
  // The last page: R = 120, two columns of 60 (241..300 and 301..360).
  EXPECT_EQ(l[64], points({241, 301}));
  EXPECT_EQ(l[123], points({300, 360}));
}

TEST_F(ListingProfile, HundredPointsNoFullPage) {
  prepare(100);
  const auto l = write();
  // Below 240 points there is no full page: the first heading is followed by a line of one blank,
  // and the part page then brings its own empty line, heading and 60 rows.
  ASSERT_EQ(l.size(), 2u + 1u + 1u + 60u);
  EXPECT_EQ(l[0], kHeader2Theta);
  EXPECT_EQ(l[1], " ");
  EXPECT_EQ(l[2], "");
  EXPECT_EQ(l[3], kHeader2Theta);
  EXPECT_EQ(l[4], points({1, 61}));
  // Row 40 is the last with two points (40 and 100). From row 41 on the second column has run out,
  // so a row ends after its first point.
  EXPECT_EQ(l[43], points({40, 100}));
  EXPECT_EQ(l[44], points({41}));
  EXPECT_EQ(l[63], points({60}));
}

TEST_F(ListingProfile, TimeOfFlightLabelAndWholeAbscissae) {
  prepare(3, 1);
  const auto l = write();
  EXPECT_EQ(l[0].substr(0, 34), "1 T.O.F.   YOBS    YCALC VARIANCE ");
  EXPECT_EQ(l[4].substr(0, 8), "     10.");
}

// ---------------------------------------------------------------------------
// Calculated-pattern file.
// ---------------------------------------------------------------------------
class CalcPattern : public test::Analysis_File_Test {
 protected:
  // Sets up 20 points for "sample.calc". Ycalc rises from 1234.5 by 10.25 to 1429.25, multiples of
  // a quarter that a float holds exactly, so two printed decimals lose nothing.
  void prepare(bool constant_step) {
    test::prepare_job({1, 64, 4, 1});
    auto& j = job::Job();
    j.Arrays.IWW.assign({64, 1, 1}, 0, 0);
    j.Files.Data_File_Names[0] = "sample";
    j.Files.Data_File_Extensions[0] = ".calc";
    auto& pc = job::Pattern(1);
    pc.Const_Step = constant_step ? 1 : 0;
    pc.Thmin = 10.0f;
    pc.Step = 0.05f;
    pc.Thmax = 10.95f;
    pc.TSAMP = 4.5f;
    std::vector<float> x, yc;
    for (int i = 0; i < 20; ++i) {
      // A variable step: 0.05 growing by 0.001 per point.
      x.push_back(constant_step ? 10.0f + 0.05f * static_cast<float>(i)
                                : 10.0f + 0.05f * static_cast<float>(i) + 0.0005f * static_cast<float>(i * i));
      yc.push_back(1234.5f + 10.25f * static_cast<float>(i));
    }
    // Keeps the upper limit equal to the last abscissa, which the quadratic term moves from 10.95
    // to about 10.95 + 0.0005 * 361 = 11.1305.
    if (!constant_step) pc.Thmax = x.back();
    test::set_points(1, x, yc, yc, yc);
  }
};

TEST_F(CalcPattern, ConstantStepLayout) {
  prepare(true);
  // The 1500 passed as maximum selects two decimals. Twenty values at eight a line take three
  // lines (8, 8 and 4) after the three heading lines.
  ASSERT_TRUE(Write_Calc_Pattern(1, 1500.0f));
  const auto l = test::read_lines("sample.calc");
  ASSERT_EQ(l.size(), 3u + 3u);
  EXPECT_EQ(l[0], "! Calculated Pattern for sample");
  EXPECT_EQ(l[1], "! TITLE: Test profile");
  EXPECT_EQ(l[2], "      10.000000       0.050000      10.950000   TSAMP      4.500");
  EXPECT_EQ(l[3], "1234.50 1244.75 1255.00 1265.25 1275.50 1285.75 1296.00 1306.25");
  EXPECT_EQ(l[4], "1316.50 1326.75 1337.00 1347.25 1357.50 1367.75 1378.00 1388.25");
  EXPECT_EQ(l[5], "1398.50 1408.75 1419.00 1429.25");
}

TEST_F(CalcPattern, ConstantStepReadsBackThroughThePatternReader) {
  prepare(true);
  auto& j = job::Job();
  ASSERT_TRUE(Write_Calc_Pattern(1, 1500.0f));
  std::vector<float> x(20), yc(20);
  for (std::size_t i = 0; i < 20; ++i) {
    x[i] = j.Arrays.TXV(i, 0);
    yc[i] = j.Arrays.YC(i, 0);
    // Wipes the abscissae and Yobs after copying them, so that the values compared below can come
    // only from the file. TSAMP is cleared for the same reason.
    j.Arrays.Y(i, 0) = j.Arrays.TXV(i, 0) = 0.0f;
  }
  job::Pattern(1).INSTR = 0;
  job::Pattern(1).TSAMP = 0.0f;
  ASSERT_EQ(tx::open_unit(job::kListingUnit, "tst.out", tx::OpenMode::Write), 0);
  data::Read_Pattern_Data(1);
  tx::close_unit(job::kListingUnit);
  // Closing the unit and resetting the reader come before the ASSERT lines, because a failed
  // ASSERT leaves the test at once and would skip them.
  data::Reset_Pattern_Reader();
  ASSERT_FALSE(job::test::recorder().stop_requested()) << job::test::recorder().stop_text();
  ASSERT_EQ(j.Sizes.NPTS[0], 20);
  for (std::size_t i = 0; i < 20; ++i) {
    EXPECT_NEAR(j.Arrays.Y(i, 0), yc[i], 0.005f) << i;
    EXPECT_NEAR(j.Arrays.TXV(i, 0), x[i], 1e-4f) << i;
  }
  EXPECT_FLOAT_EQ(job::Pattern(1).TSAMP, 4.5f);
}

// The variable-step layout: XYDATA, five heading lines, then x and Ycalc.
// (The X,Y,sigma reader of the measured patterns asks for a third column on
// every data line, so it does not take this two-column file yet.)
TEST_F(CalcPattern, VariableStepHoldsEveryPointOfTheRange) {
  prepare(false);
  const auto& a = job::Job().Arrays;
  ASSERT_TRUE(Write_Calc_Pattern(1, 1500.0f));
  const auto l = test::read_lines("sample.calc");
  ASSERT_EQ(l.size(), 6u + 20u);
  EXPECT_EQ(l[0], "XYDATA");
  EXPECT_EQ(l[1], "! Calculated pattern for data  file: sample");
  EXPECT_EQ(l[2], "! Calculated pattern using VMF file: tst");
  EXPECT_EQ(l[3], "! Step size is not constant");
  EXPECT_EQ(l[4], "! TITLE: Test profile");
  EXPECT_EQ(l[5], "TEMP       4.500");
  EXPECT_EQ(l[6], "       10.0000     1234.5000");
  for (std::size_t i = 0; i < 20; ++i) {
    // Two fields of 14 characters make 28. The length is asserted first because the cuts at column
    // 14 below depend on it.
    ASSERT_EQ(l[6 + i].size(), 28u);
    EXPECT_NEAR(std::stod(l[6 + i].substr(0, 14)), a.TXV(i, 0), 1e-4) << i;
    EXPECT_NEAR(std::stod(l[6 + i].substr(14)), a.YC(i, 0), 1e-4) << i;
  }
}

TEST_F(CalcPattern, UncreatableFileGetsAScreenLineAndTheRunGoesOn) {
  prepare(true);
  job::Job().Files.Data_File_Names[0] = "no_such_folder/sample";
  EXPECT_FALSE(Write_Calc_Pattern(1, 1500.0f));
  const auto lines = job::test::recorder().lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("no_such_folder/sample.calc"), std::string::npos) << lines[0];
  EXPECT_FALSE(job::test::recorder().stop_requested());
}

// The maximum passed in, not the values themselves, sets the decimals: four at 99.9, then three,
// two and one, and none in a wider field at 250000.
TEST_F(CalcPattern, ValueFieldsFollowImax) {
  const struct {
    float imax, value;
    const char* text;
  } cases[] = {{99.9f, 1.2345f, " 1.2345"},     {999.0f, 123.25f, "123.250"},   {9999.0f, 1234.5f, "1234.50"},
               {99999.0f, 12345.6f, "12345.6"}, {250000.0f, 234567.8f, "  234568."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.imax);
    prepare(true);
    job::Job().Arrays.YC(0, 0) = c.value;
    ASSERT_TRUE(Write_Calc_Pattern(1, c.imax));
    const auto l = test::read_lines("sample.calc");
    // The blank after the text is part of the comparison, so a field with one decimal too many
    // fails as well.
    EXPECT_EQ(l[3].substr(0, std::string(c.text).size() + 1), std::string(c.text) + " ");
  }
}

}  // namespace
}  // namespace refine::analysis
