// Anomalous differences: Resample_On_Grid against numpy.interp, the graphics
// file of a resonant/non-resonant pair (golden text of a small pair, zero
// blocks of identical data, the grid over the overlap only, YMIN at the
// lowest residual, a pair at two wavelengths against the computation written
// out in Python) and the pairs that write no file.
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/maths_state.h"
#include "refine/analysis/analysis.h"
#include "refine/analysis/tests/test_analysis_support.h"
#include "testing/test_support_fixture_table.h"

namespace refine::analysis {
namespace {

// Checks the resampling, the anomalous difference file and the naming of pair files. The fixture
// prepares two patterns in the global job, set_pattern fills them with a smooth curve and a small
// ripple, and the file tests call the writer and read abc_21.pgf back as lines. Curves are
// extracted with block, while the axis ranges are cut from header lines at fixed columns, so a
// change of layout breaks both. Expected values come from golden text, fixture tables or simple
// geometry.
const std::string kData = TAVELOX_TEST_DATA;

TEST(AnalysisResample, EqualsNumpyInterp) {
  std::map<int, std::map<std::string, std::vector<double>>> cases;
  // Values are collected per case and column name in the order of the rows; the third field is not
  // read, so the rows must already be in order.
  for (const auto& r : tavelox::test_support::read_fixture_rows(kData + "/resample.tsv"))
    cases[std::stoi(r[0])][r[1]].push_back(std::stod(r[3]));
  // Without this count an empty fixture would let the loop pass without checking anything.
  ASSERT_EQ(cases.size(), 3u);
  for (auto& [c, v] : cases) {
    SCOPED_TRACE("case " + std::to_string(c));
    // The grid entries are, in order, the first abscissa, the step and the number of points.
    const float x0 = static_cast<float>(v["grid"][0]);
    const float step = static_cast<float>(v["grid"][1]);
    const int M = static_cast<int>(v["grid"][2]);
    std::vector<float> x(v["x"].begin(), v["x"].end());
    const int N = static_cast<int>(x.size());
    // y is input and output at once, so it must hold the larger of N and M. The three extra places
    // filled with 7 show whether the tail is cleared.
    std::vector<float> y(static_cast<std::size_t>(std::max(N, M)) + 3, 7.0f);
    for (int i = 0; i < N; ++i) y[static_cast<std::size_t>(i)] = static_cast<float>(v["y"][static_cast<std::size_t>(i)]);
    Resample_On_Grid(N, x, y, x0, step, M);
    for (int j = 0; j < M; ++j) {
      SCOPED_TRACE("grid point " + std::to_string(j));
      EXPECT_NEAR(y[static_cast<std::size_t>(j)], v["t"][static_cast<std::size_t>(j)], 1e-4);
    }
    // Input left over when N exceeds M must go as well as the filler.
    for (std::size_t j = static_cast<std::size_t>(M); j < y.size(); ++j) EXPECT_EQ(y[j], 0.0f);
  }
}

TEST(AnalysisResample, EndsTakeTheEndOrdinates) {
  // The last grid point lands past x = 1 by rounding: it takes the last ordinate.
  const std::vector<float> x{0.0f, 0.5f, 1.0f};
  // The 9 lies beyond the three grid points and must come back as zero.
  std::vector<float> y{2.0f, 3.0f, 4.0f, 9.0f};
  Resample_On_Grid(3, x, y, 0.0f, 0.5000001f, 3);
  EXPECT_FLOAT_EQ(y[0], 2.0f);
  EXPECT_FLOAT_EQ(y[1], 3.0f);
  EXPECT_FLOAT_EQ(y[2], 4.0f);
  EXPECT_EQ(y[3], 0.0f);
  // Nothing to read: zeros; a single point: its ordinate everywhere.
  std::vector<float> z{5.0f, 5.0f};
  Resample_On_Grid(0, {}, z, 0.0f, 1.0f, 2);
  EXPECT_EQ(z, (std::vector<float>{0.0f, 0.0f}));
  // Only the first entry is input. The grid points 0, 1 and 2 lie on both sides of x = 0.3, so
  // both ends are covered.
  std::vector<float> one{6.0f, 1.0f, 1.0f};
  const std::vector<float> x1{0.3f};
  Resample_On_Grid(1, x1, one, 0.0f, 1.0f, 3);
  EXPECT_EQ(one, (std::vector<float>{6.0f, 6.0f, 6.0f}));
}

// Pattern 1 the reference, pattern 2 the resonant one.
class AnalysisAnomalous : public test::Analysis_File_Test {
 protected:
  void SetUp() override {
    test::Analysis_File_Test::SetUp();
    test::allocate_arrays(50, 10, 2);
    auto& j = job::Job();
    // The control code starts the file name: pair 2, 1 gives abc_21.pgf.
    j.Files.Control_Code = "abc";
    j.Files.Title = "Test job";
    j.Files.Data_File_Names[0] = "ref.dat";
    j.Files.Data_File_Names[1] = "res.dat";
    // With a wavelength of 1 the abscissa is simply 2 sin(theta), which keeps the expected ranges
    // easy to work out.
    for (int p = 1; p <= 2; ++p) job::Pattern(p).Lambda1 = 1.0f;
  }
  // Points at 2theta of first + i*step with Y = YC + background.
  void set_pattern(int p, int npts, float first, float step, float scale, float bump = 0.0f) {
    auto& a = job::Job().Arrays;
    job::Job().Sizes.NPTS[static_cast<std::size_t>(p - 1)] = npts;
    for (int i = 0; i < npts; ++i) {
      const auto k = static_cast<std::size_t>(i), c = static_cast<std::size_t>(p - 1);
      const float t = first + static_cast<float>(i) * step;
      a.TXV(k, c) = t;
      // The scale acts on the calculated curve but not on the background. The bump sits on the
      // middle point alone: with 45 points from 10 in steps of 1.5 that is index 22, at 43
      // degrees.
      a.YC(k, c) = scale * (100.0f + 50.0f * std::sin(0.1f * t)) + (i == npts / 2 ? bump : 0.0f);
      a.BK(k, c) = 20.0f;
      // The ripple 2, -1, -1 sums to zero over each full group of three points, so it gives a
      // residual without shifting the total much.
      a.Y(k, c) = a.YC(k, c) + a.BK(k, c) + (i % 3 == 0 ? 2.0f : -1.0f);
    }
  }
  // The y values of block b (1-based) of the file.
  static std::vector<double> block(const std::vector<std::string>& lines, int b, std::vector<double>* xs = nullptr) {
    int seen = 0;
    std::vector<double> out;
    bool in = false;
    for (const auto& l : lines) {
      if (l == "#        DATA: X Y  ") {
        in = ++seen == b;
        continue;
      }
      // The next comment line ends the block, so the header of the following pattern is not parsed
      // as numbers.
      if (!l.empty() && l[0] == '#') {
        in = false;
        continue;
      }
      if (in) {
        // The abscissa fills the first ten columns and the ordinate the rest.
        if (xs) xs->push_back(std::stod(l.substr(0, 10)));
        out.push_back(std::stod(l.substr(10)));
      }
    }
    return out;
  }
};

TEST_F(AnalysisAnomalous, SmallPairGolden) {
  // Both patterns have points at 30, 60 and 90 degrees, so the abscissa runs from 2 sin 15 =
  // 0.517638 to 2 sin 45 = 1.414214. The middle value is 0.965926, the midpoint of the even grid,
  // and not the 1.0 that 60 degrees would give.
  set_pattern(1, 3, 30.0f, 30.0f, 1.0f);
  set_pattern(2, 3, 30.0f, 30.0f, 1.0f);
  ASSERT_TRUE(Write_Anomalous_Difference_Pgf(2, 1, 3, 3));
  // The literal begins with a line break, so the file is expected to start with an empty line;
  // this puts the x range at index 8 and the y range at index 9 in the other tests. Trailing
  // blanks count, and the date line matches only under a fixed clock.
  const std::string expected = R"(
# .PGF (Vellumar Graphics file) created by Zenthrop:
# 07-03-2011  at 09:05:41
#
# X SPACE:           1  0
# MAIN LEGEND TEXT:  Test job
# X LEGEND TEXT   : 2SinTheta/Lambda (1/Angtr.)
# Y LEGEND TEXT   : Dif-Intensity (a.u.)
# XMIN XMAX:       0.517638      1.414214      0.517638      1.414214   1   1
# YMIN YMAX:       0.000000      0.000000      0.000000      0.000000   1   1
# X AND Y GRADUATIONS:   6  8  5  5
# WRITE TEXT (X grad., Y grad. , Yneg. grad. , file_name):   1  1  1  1
# GRID (X and Y):            0  0
# FRAME FEATURES:           0.70    3    3    1    4    3
# DRAW ERROR BARRS       :  N
# MAIN TITLE COLOR       :  RGB(  0,  0,  0)
# X LEGEND COLOR         :  RGB(  0,  0,  0)
# Y LEGEND COLOR         :  RGB(  0,  0,  0)
# X GRADUATIONS COLOR    :  RGB(  0,  0,  0)
# Y GRADUATIONS COLOR    :  RGB(  0,  0,  0)
# BACKGROUND SCREEN COLOR:  RGB(240,202,166)
# BACKGROUND TEXT COLOR  :  RGB(255,  0,  0)
# BACKGROUND PLOT COLOR  :  RGB(255,255,255)
# PLOT FRAME COLOR       :  RGB(  0,  0,  0)
# NUMBER OF PATTERNS:            3          
#--------------------------------------------------------------------------------------------------------------------------------
# >>>>>>>> PATTERN #:      1
#        FILE NAME  :  Observed: res.dat minus ref.dat
#            TITLE  :  Delta{Yobs(res)-Yobs(nres)} 
#  NUMBER OF POINTS :          3
#            MARKER : 4
#              SIZE : 1.0
#          RGBCOLOR : RGB(  0,  0,255)
#             STYLE : 0
#         PEN WIDTH : 1
#        DATA: X Y  
  0.517638      0.000000
  0.965926      0.000000
  1.414214      0.000000
#--------------------------------------------------------------------------------------------------------------------------------
# >>>>>>>> PATTERN #:      2
#        FILE NAME  :  Calculated: res.dat minus ref.dat
#            TITLE  :  Delta{Ycal(res)-Ycal(nres)}
#  NUMBER OF POINTS :          3
#            MARKER : 4
#              SIZE : 0.0
#          RGBCOLOR : RGB(  0,  0,  0) 
#             STYLE : 1
#         PEN WIDTH : 1
#        DATA: X Y  
  0.517638      0.000000
  0.965926      0.000000
  1.414214      0.000000
#--------------------------------------------------------------------------------------------------------------------------------
# >>>>>>>> PATTERN #:      3
#        FILE NAME  :  Difference: res.dat minus ref.dat
#            TITLE  :  Difference {Delta(obs)-Delta(cal)}
#  NUMBER OF POINTS :          3
#            MARKER : 4
#              SIZE : 0.0
#          RGBCOLOR : RGB(255,  0,  0) 
#             STYLE : 1
#         PEN WIDTH : 1
#        DATA: X Y  
  0.517638      0.000000
  0.965926      0.000000
  1.414214      0.000000
# END OF FILE 
)";
  std::string text;
  for (const auto& l : test::read_lines("abc_21.pgf")) text += l + "\n";
  EXPECT_EQ(text, expected);
  // The pair is named resonant first, so the reversed name must not appear.
  EXPECT_FALSE(std::filesystem::exists("abc_12.pgf"));
}

TEST_F(AnalysisAnomalous, IdenticalPatternsGiveThreeZeroBlocks) {
  set_pattern(1, 40, 10.0f, 2.0f, 1.0f);
  set_pattern(2, 40, 10.0f, 2.0f, 1.0f);
  ASSERT_TRUE(Write_Anomalous_Difference_Pgf(2, 1, 40, 40));
  const auto lines = test::read_lines("abc_21.pgf");
  for (int b = 1; b <= 3; ++b) {
    SCOPED_TRACE("block " + std::to_string(b));
    const auto y = block(lines, b);
    ASSERT_EQ(y.size(), 40u);
    // Compared exactly: equal inputs take the same path through the arithmetic and must cancel to
    // the last bit.
    for (double v : y) EXPECT_EQ(v, 0.0);
  }
}

TEST_F(AnalysisAnomalous, GridSpansTheOverlapAndYminIsTheLowestResidual) {
  // Different ranges and point counts; a scale of 3 (undone by the sums) and
  // an anomalous bump in the resonant pattern.
  set_pattern(1, 30, 20.0f, 2.0f, 1.0f);
  // Pattern 1 covers 20 to 78 degrees and pattern 2 covers 10 to 76, so the overlap is 20 to 76,
  // with one limit from each pattern.
  set_pattern(2, 45, 10.0f, 1.5f, 3.0f, 400.0f);
  ASSERT_TRUE(Write_Anomalous_Difference_Pgf(2, 1, 45, 30));
  const auto lines = test::read_lines("abc_21.pgf");
  const float lo = 2.0f * tavelox::maths::Sin_Deg_sp(10.0f);         // reference starts at 20 degrees
  const float hi = 2.0f * tavelox::maths::Sin_Deg_sp(0.5f * 76.0f);  // resonant ends at 76 degrees
  std::vector<double> xs;
  const auto res = block(lines, 3, &xs);
  ASSERT_EQ(res.size(), 45u);  // the larger pattern's count
  EXPECT_NEAR(xs.front(), lo, 1e-6);
  EXPECT_NEAR(xs.back(), hi, 2e-6);
  const std::string xrange = lines[8];
  // Columns 13 to 26 and 27 to 40 hold the first two numbers of the range line.
  EXPECT_NEAR(std::stod(xrange.substr(13, 14)), lo, 1e-6);
  EXPECT_NEAR(std::stod(xrange.substr(27, 14)), hi, 1e-6);
  const double ymin = std::stod(lines[9].substr(13, 14));
  const double ymax = std::stod(lines[9].substr(27, 14));
  // The lower limit comes from the residual in block 3, whereas the upper limit is checked against
  // the observed difference in block 1.
  EXPECT_NEAR(*std::min_element(res.begin(), res.end()), ymin, 2e-6);
  const auto dobs = block(lines, 1);
  EXPECT_NEAR(*std::max_element(dobs.begin(), dobs.end()), ymax, 2e-6);
  EXPECT_GT(ymax, 10.0);  // the bump shows
}

// Two wavelengths, polarisation coefficients and zero shifts: every point of
// the three curves and the ranges against the computation written out in
// scripts/analysis/analysis_anomalous_reference.py (numpy.interp on the grid).
TEST_F(AnalysisAnomalous, TwoWavelengthsEqualTheWrittenOutComputation) {
  set_pattern(1, 30, 20.0f, 2.0f, 1.0f);
  set_pattern(2, 45, 12.0f, 1.5f, 3.0f, 400.0f);
  // With unequal wavelengths the same angle is no longer the same abscissa: without zero shifts,
  // 20 degrees gives 2 sin 10 / 1.54056 = 0.2254 here and 0.2894 at 1.2. The curves can only be
  // compared after conversion.
  job::Pattern(1).Lambda1 = 1.54056f;
  job::Pattern(1).Rpolarz = 0.5f;
  job::Global_Slot(1, 1).Value = 0.04f;
  job::Pattern(2).Lambda1 = 1.2f;
  job::Pattern(2).Rpolarz = 0.8f;
  job::Global_Slot(2, 1).Value = -0.03f;
  ASSERT_TRUE(Write_Anomalous_Difference_Pgf(2, 1, 45, 30));
  const auto lines = test::read_lines("abc_21.pgf");
  const auto rows = tavelox::test_support::read_fixture_rows(kData + "/anomalous_pair.tsv");
  ASSERT_EQ(rows.size(), 45u);
  double top = 0.0;
  // The largest residual sets the scale of the tolerances, since the ordinates are in arbitrary
  // units and pass through single precision.
  for (const auto& r : rows) top = std::fmax(top, std::fabs(std::stod(r[4])));
  for (int b = 1; b <= 3; ++b) {
    SCOPED_TRACE("block " + std::to_string(b));
    std::vector<double> xs;
    const auto y = block(lines, b, &xs);
    ASSERT_EQ(y.size(), rows.size());
    for (std::size_t j = 0; j < rows.size(); ++j) {
      SCOPED_TRACE("grid point " + std::to_string(j));
      EXPECT_NEAR(xs[j], std::stod(rows[j][1]), 2e-6);
      // Field 1 of a row is the abscissa; fields 2, 3 and 4 are the observed difference, the
      // calculated difference and the residual, so block b is found in field b + 1.
      EXPECT_NEAR(y[j], std::stod(rows[j][static_cast<std::size_t>(b + 1)]), 5e-6 * top);
    }
  }
  EXPECT_NEAR(std::stod(lines[8].substr(13, 14)), std::stod(rows.front()[1]), 2e-6);
  EXPECT_NEAR(std::stod(lines[8].substr(27, 14)), std::stod(rows.back()[1]), 2e-6);
  // As in the file, the lowest value is sought in the residual and the highest in the observed
  // difference.
  double lowest = 1e30, highest = -1e30;
  for (const auto& r : rows) {
    lowest = std::fmin(lowest, std::stod(r[4]));
    highest = std::fmax(highest, std::stod(r[2]));
  }
  EXPECT_NEAR(std::stod(lines[9].substr(13, 14)), lowest, 5e-6 * top);
  EXPECT_NEAR(std::stod(lines[9].substr(27, 14)), highest, 5e-6 * top);
}

// One pair that must be refused. The suffix n stands for the resonant pattern 2 and m for the
// reference pattern 1.
struct Refusal {
  const char* name;
  int n_n, n_m;
  float first_n, first_m;
  float zero_n;
  float scale_n;
};

TEST_F(AnalysisAnomalous, PairsThatCannotBeDrawnWriteNoFile) {
  // Without overlap the patterns cover 10 to 28 and 60 to 78 degrees. A scale of 0 makes the
  // calculated curve of pattern 2 vanish, so its sum cannot serve as a divisor. In the last case
  // the second point, at 12 degrees, coincides with the zero shift, which leaves an angle of zero.
  const Refusal cases[] = {
      {"single point each", 1, 1, 30.0f, 30.0f, 0.0f, 1.0f},
      {"no overlap", 10, 10, 10.0f, 60.0f, 0.0f, 1.0f},
      {"zero calculated sum", 10, 10, 10.0f, 10.0f, 0.0f, 0.0f},
      {"point at 2theta = Zero", 10, 10, 10.0f, 10.0f, 12.0f, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, so that the count below refers to this refusal alone.
    job::test::recorder().clear();
    set_pattern(1, c.n_m, c.first_m, 2.0f, 1.0f);
    set_pattern(2, c.n_n, c.first_n, 2.0f, c.scale_n);
    job::Global_Slot(2, 1).Value = c.zero_n;
    EXPECT_FALSE(Write_Anomalous_Difference_Pgf(2, 1, c.n_n, c.n_m));
    EXPECT_FALSE(std::filesystem::exists("abc_21.pgf"));
    const auto lines = job::test::recorder().lines();
    ASSERT_EQ(lines.size(), 1u);
    // The message must name the pair in the order of the call, resonant pattern first.
    EXPECT_NE(lines[0].find("patterns 2 and 1"), std::string::npos) << lines[0];
    // The job is global, so the shift is taken back before anything else uses it.
    job::Global_Slot(2, 1).Value = 0.0f;
  }
}

// Jobs of fewer than ten patterns keep one digit each; from ten patterns on
// the numbers are whole and parted, so the pair 2, 1 never takes the name of
// pattern 21's own profile file (code_21.prf).
TEST(AnalysisPairNames, OneDigitEachBelowTenPatternsPartedFromTen) {
  job::Job().Files.Control_Code = "abc";
  job::Job().Sizes.NPATT = 9;
  EXPECT_EQ(Pair_File_Name(3, 1, ".pgf"), "abc_31.pgf");
  EXPECT_EQ(Pair_File_Name(2, 1, ".prf"), "abc_21.prf");
  // The number of patterns in the job decides, not the pair itself: 2 and 1 are parted here
  // although both have one digit. Run together, the pairs 1, 11 and 11, 1 would both read 111.
  job::Job().Sizes.NPATT = 10;
  EXPECT_EQ(Pair_File_Name(2, 1, ".prf"), "abc_2_1.prf");
  EXPECT_EQ(Pair_File_Name(10, 3, ".pgf"), "abc_10_3.pgf");
  job::Job().Sizes.NPATT = 30;
  EXPECT_EQ(Pair_File_Name(12, 21, ".pgf"), "abc_12_21.pgf");
}

}  // namespace
}  // namespace refine::analysis
