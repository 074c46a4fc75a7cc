// Every layout and format read from a small hand-written fixture: the items
// of the pattern and sample points against the values written into the file.
#include <cmath>
#include <string>
#include <vector>

#include "refine/data/data_detail.h"
#include "refine/data/tests/test_data_support.h"

namespace refine::data::test {
namespace {

// One sample of a layout's pattern as it must stand after the read. A row lists only the points
// that show a rule of its layout, such as the first and last point, a zero intensity or a point
// with sigma 0, so the points in between go unchecked.
struct Point {
  // Counts from 1, as the accessors txv, y, var and iww do; the arrays behind them count from 0.
  int i;
  // The variance is not always the intensity. In the monitor_counting row it is the intensity
  // times Cnorm (10 * 2 = 20), and an intensity of 0 there gets variance 1 instead of 0.
  float txv, y, var;
  // In the counters row this divides the intensity to give the variance: 100 / 2 = 50, and 60 / -2
  // = -30 with the sign kept. It is 0, together with kLeftOutVariance, at a point whose sigma in
  // the file is 0.
  int iww;  // -99: not checked
};

// One row of the table: the file, the settings that go into the pattern before the read, and the
// values expected after it. Rows are filled by position, so a member added or moved here shifts
// the values of the rows without an error wherever the types still convert. The defaults ahead of
// npts cannot be left out of a row, because members without a default follow them.
struct Layout_Case {
  const char* name;
  const char* file;
  int instr;
  int job = 0;  // the pattern's Job (negative: time of flight)
  // Go into Thmin and Step before the read. Only uxd_counts sets them: start 5 and step 1 with 6
  // points give an end of 5 + 5 * 1 = 10.
  float control_thmin = 0.0f, control_step = 0.0f;
  // Must be at least 2, since the test extrapolates from the last two points, and below 500, so
  // that the abscissa after the last point still has a place.
  int npts;
  // thmax is stated separately because it need not be thmin + (npts - 1) * step: blocks has 10 +
  // 19 * 0.5 = 19.5 as its last abscissa but 19.75 as its end. Only cnorm can be switched off
  // here, with kAny.
  float thmin, step, thmax, cnorm, tsamp;
  int const_step;
  std::vector<Point> points;
  // Left out of a row it is 0, and the test then demands that Numor is 0; it does not skip the
  // check.
  int numor = 0;
};

// GoogleTest finds this by the namespace of the type, so it has to stay beside Layout_Case.
// Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const Layout_Case& c, std::ostream* os) { *os << c.name; }

// Marks a cnorm or txv that is not to be compared. It is tested with exact equality, which holds
// because rows store this same constant and never a computed value.
const float kAny = -12345.0f;

// Expected values worked out by hand from the fixtures.
const std::vector<Layout_Case>& layout_cases() {
  // Built on the first call, so the suite registration below can use it during static
  // initialisation. Cnorm is written as the mean of variance / intensity where that shows the
  // rule. In xy_sigma_header the intensity 1e-5 counts as 0.001, giving 1 / 0.001 = 1000, while
  // monitor_sigma divides 25 by its 1e-4 as it stands. In xy_sigma_interpolated the mean has four
  // terms for seven grid points: it is taken over the points of the file, not over the
  // interpolated ones.
  static const std::vector<Layout_Case> cases = {
      {"free_comments",
       "free_comments.dat",
       0,
       0,
       0,
       0,
       10,
       10.0f,
       0.5f,
       14.5f,
       1.0f,
       295.5f,
       1,
       {{1, 10.0f, 10, 10, 1}, {4, 11.5f, 40, 40, 1}, {9, 14.0f, 0, 1.0f, 1}, {10, 14.5f, 100, 100, 1}}},
      {"free_bank",
       "free_bank.dat",
       0,
       0,
       0,
       0,
       5,
       20.0f,
       0.25f,
       21.0f,
       1.0f,
       0.0f,
       1,
       {{1, 20.0f, 1, 1, 1}, {5, 21.0f, 5, 5, 1}}},
      {"free_tsamp_word",
       "free_tsamp_word.dat",
       0,
       0,
       0,
       0,
       3,
       20.0f,
       1.0f,
       22.0f,
       1.0f,
       0.0f,
       1,
       {{3, 22.0f, 9, 9, 1}}},
      {"xy_sigma_header",
       "xys_header.xy",
       10,
       0,
       0,
       0,
       4,
       2.0f,
       2.0f,
       8.0f,
       (2.0f + 25.0f / 60.0f + 1000.0f + 1.25f) / 4.0f,
       150.25f,
       0,
       {{1, 2.0f, 50, 100, 1}, {2, 4.0f, 60, 25, 1}, {3, 6.0f, 1.0e-5f, 1.0f, 1}, {4, 8.0f, 80, 100, 1}},
       1},
      {"xy_sigma_no_heading",
       "xys_plain.xy",
       10,
       0,
       0,
       0,
       3,
       10.0f,
       0.5f,
       11.0f,
       1.0f,
       77.5f,
       0,
       {{1, 10.0f, 100, 100, 1}, {3, 11.0f, 300, 300, 1}}},
      {"xy_sigma_interpolated",
       "xys_inter.xy",
       10,
       0,
       0,
       0,
       7,
       10.0f,
       0.5f,
       13.0f,
       (1.0f / 10 + 1.0f / 12 + 1.0f / 14 + 1.0f / 16) / 4.0f,
       0.0f,
       1,
       {{1, 10.0f, 10, 1, 1}, {2, 10.5f, 11, 1, 1}, {6, 12.5f, 15, 1, 1}, {7, 13.0f, 16, 1, 1}}},
      // A curved profile on an irregular grid, interpolated to the step 0.25:
      // intensities and variances at the grid points from scipy's natural
      // cubic spline (CubicSpline, bc_type="natural") through the file's
      // points and through their sigma squared.
      {"xy_sigma_interpolated_curve",
       "xys_inter_curve.xy",
       10,
       0,
       0,
       0,
       13,
       10.0f,
       0.25f,
       13.0f,
       0.97421070f,
       0.0f,
       1,
       {{1, 10.0f, 120.0f, 121.0f, 1},
        {2, 10.25f, 280.700660f, 266.189467f, 1},
        {4, 10.75f, 919.564367f, 910.256132f, 1},
        {6, 11.25f, 402.940983f, 394.594084f, 1},
        {8, 11.75f, 144.551875f, 139.879961f, 1},
        {9, 12.0f, 127.957681f, 118.852277f, 1},
        {12, 12.75f, 585.629944f, 571.613722f, 1},
        {13, 13.0f, 300.0f, 289.0f, 1}}},
      {"sigma_lines",
       "sigma_lines.dat",
       4,
       0,
       0,
       0,
       25,
       10.0f,
       0.1f,
       12.4f,
       kAny,
       0.0f,
       1,
       {{1, 10.0f, 100, 4, 1},
        {5, 10.4f, 104, detail::kLeftOutVariance, 0},
        {6, 10.5f, 105, 16, 1},
        {7, 10.6f, 105, 4, 1},
        {25, 12.4f, 124, 4, 1}}},
      {"sigma_lines_twenty",
       "sigma_lines_twenty.dat",
       4,
       0,
       0,
       0,
       20,
       10.0f,
       0.1f,
       11.9f,
       kAny,
       0.0f,
       1,
       {{20, 11.9f, 69, 25, 1}}},
      {"monitor_counting",
       "monitor.dat",
       5,
       0,
       0,
       0,
       6,
       30.0f,
       0.1f,
       30.5f,
       2.0f,
       10.5f,
       1,
       {{1, 30.0f, 10, 20, 1}, {4, 30.3f, 0, 1.0f, 1}, {6, 30.5f, 60, 120, 1}}},
      {"monitor_sigma",
       "monitor_sigma.dat",
       5,
       0,
       0,
       0,
       4,
       5.0f,
       0.5f,
       6.5f,
       // Point 3's sigma 0: no weight, out of Cnorm.
       (100.0f / 100 + 25.0f / 1.0e-4f + 400.0f / 400) / 3.0f,
       2.0f,
       1,
       {{1, 5.0f, 100, 100, 1}, {2, 5.5f, 1.0e-4f, 25, 1}, {3, 6.0f, 300, detail::kLeftOutVariance, 0}}},
      {"triplets",
       "triplets.dat",
       7,
       0,
       0,
       0,
       7,
       10.0f,
       0.05f,
       10.3f,
       kAny,
       300.0f,
       0,
       {{1, 10.0f, 100, 8, 1}, {4, 10.15f, 130, detail::kLeftOutVariance, 0}, {7, 10.3f, 160, 8, 1}}},
      {"blocks",
       "blocks.dat",
       8,
       0,
       0,
       0,
       20,
       10.0f,
       0.5f,
       19.75f,
       kAny,
       12.5f,
       1,
       {{1, 10.0f, 200, 100, 1}, {20, 19.5f, 219, 100, 1}}},
      {"counting_times",
       "times.dat",
       11,
       0,
       0,
       0,
       3,
       5.0f,
       1.0f,
       7.0f,
       1.0f,
       4.2f,
       1,
       {{1, 5.0f, 20, 20, 1}, {2, 6.0f, 20, 20, 1}, {3, 7.0f, 20, 20, 1}}},
      {"counters",
       "counters.dat",
       1,
       0,
       0,
       0,
       12,
       20.0f,
       0.2f,
       22.2f,
       1.0f,
       0.0f,
       1,
       {{1, 20.0f, 100, 50, 2},
        {3, 20.4f, 50, 50, 1},
        {4, 20.6f, 60, -30, -2},
        {5, 20.8f, 1, 1, 1},
        {12, 22.2f, 111, 55.5f, 2}}},
      {"cells_400",
       "cells.dat",
       2,
       0,
       0,
       0,
       400,
       10.0f,
       0.2f,
       89.8f,
       1.0f,
       555.0f,
       1,
       {{1, 10.0f, 2, 2, 1},
        {2, 10.2f, 2, 2, 1},
        {150, 39.8f, 150, 150, 1},
        {399, 89.6f, 399, 399, 1},
        {400, 89.8f, 399, 399, 1}},
       555},
      {"numor",
       "numor.dat",
       3,
       0,
       0,
       0,
       13,
       10.0f,
       0.5f,
       16.0f,
       1.0f,
       295.0f,
       1,
       {{1, 10.0f, 10, 10, 1}, {2, 10.5f, 30, 30, 1}, {3, 11.0f, 40, 40, 1}, {13, 16.0f, 130, 130, 1}},
       4242},
      {"counters_six",
       "counters_six.dat",
       6,
       0,
       0,
       0,
       20,
       12.0f,
       0.1f,
       13.9f,
       2.0f,
       1.5f,
       1,
       {{1, 12.0f, 1, 1, 2}, {20, 13.9f, 20, 20, 2}}},
      {"uxd_cps",
       "uxd_cps.uxd",
       9,
       0,
       0,
       0,
       5,
       10.0f,
       0.02f,
       10.08f,
       1.0f,
       300.5f,
       1,
       {{1, 10.0f, 10, 10, 1}, {4, 10.06f, 0, 1, 1}, {5, 10.08f, 19, 19, 1}}},
      {"uxd_semicolon",
       "uxd_semicolon.uxd",
       9,
       0,
       0,
       0,
       5,
       20.0f,
       0.5f,
       22.0f,
       1.0f,
       0.0f,
       1,
       {{1, 20.0f, 100, 100, 1}, {2, 20.5f, 110, 110, 1}, {5, 22.0f, 140, 140, 1}}},
      {"uxd_counts", "uxd_counts.uxd", 9, 0, 5.0f, 1.0f, 6, 5.0f, 1.0f, 10.0f, 1.0f, 0.0f, 1, {{6, 10.0f, 6, 6, 1}}},
      // The start from _2THETA when no _START is given.
      {"uxd_two_theta_start",
       "uxd_two_theta_start.uxd",
       9,
       0,
       0,
       0,
       5,
       20.0f,
       0.5f,
       22.0f,
       1.0f,
       0.0f,
       1,
       {{1, 20.0f, 1, 1, 1}, {5, 22.0f, 5, 5, 1}}},
      // A second range ends the first one's data.
      {"uxd_first_of_two_ranges",
       "uxd_second_range.uxd",
       9,
       0,
       0,
       0,
       4,
       10.0f,
       0.5f,
       11.5f,
       1.0f,
       0.0f,
       1,
       {{1, 10.0f, 1, 1, 1}, {4, 11.5f, 4, 4, 1}}},
      {"uxd_line_of_100_values",
       "uxd_wide.uxd",
       9,
       0,
       0,
       0,
       100,
       5.0f,
       0.1f,
       14.9f,
       1.0f,
       0.0f,
       1,
       {{1, 5.0f, 1, 1, 1}, {64, 11.3f, 64, 64, 1}, {65, 11.4f, 65, 65, 1}, {100, 14.9f, 100, 100, 1}}},
      {"bank_std_time_of_flight",
       "bank_tof.gsa",
       12,
       -1,
       0,
       0,
       12,
       1000.0f,
       2.0f,
       1022.0f,
       1.0f,
       0.0f,
       1,
       {{1, 1000.0f, 100, 100, 1}, {6, 1010.0f, 1, 1, 1}, {12, 1022.0f, 111, 111, 1}}},
      {"bank_alt_const",
       "bank_alt.gsa",
       12,
       -1,
       0,
       0,
       5,
       1000.0f,
       2.0f,
       1008.0f,
       // Point 2's sigma 0: no weight, out of Cnorm.
       (9.0f / 10 + 4.0f / 14 + 16.0f / 16 + 9.0f / 18) / 4,
       0.0f,
       1,
       {{1, 1000.0f, 10, 9, 1}, {2, 1002.0f, 12, detail::kLeftOutVariance, 0}, {5, 1008.0f, 18, 9, 1}}},
      {"sigma_lines_zero_first_intensity",
       "sigma_first_zero.dat",
       4,
       0,
       0,
       0,
       5,
       10.0f,
       0.1f,
       10.4f,
       (4.0f / 0.001f + 9.0f / 101 + 16.0f / 102 + 4.0f / 103 + 9.0f / 104) / 5,
       0.0f,
       1,
       {{1, 10.0f, 0, 4, 1}, {2, 10.1f, 101, 9, 1}, {5, 10.4f, 104, 9, 1}}},
      {"bank_std",
       "banks_two.gsa",
       12,
       0,
       0,
       0,
       12,
       10.0f,
       0.02f,
       10.22f,
       1.0f,
       0.0f,
       1,
       {{1, 10.0f, 100, 100, 1}, {6, 10.1f, 1.0f, 0.1f, 10}, {12, 10.22f, 111, 111, 1}}},
      {"bank_ralf",
       "bank_ralf.gsa",
       12,
       -1,
       0,
       0,
       4,
       1000.0f,
       10.0f,
       1050.0f,
       0.5f,
       0.0f,
       0,
       {{1, 1000.0f, 100, 100, 1}, {2, 1010.0f, 50, 25, 1}, {4, 1050.0f, 50, 25, 1}}},
      {"xrdml_three_scans",
       "scans.xrdml",
       13,
       0,
       0,
       0,
       5,
       10.0f,
       0.5f,
       12.0f,
       1.0f,
       0.0f,
       1,
       {{1, 10.0f, 0, 1, 1}, {2, 10.5f, 12, 12, 1}, {5, 12.0f, 90, 90, 1}}},
      {"udf",
       "scan.udf",
       13,
       0,
       0,
       0,
       11,
       10.0f,
       0.2f,
       12.0f,
       1.0f,
       0.0f,
       1,
       {{1, 10.0f, 10, 10, 1},
        {3, 10.4f, 0, 1, 1},
        {8, 11.4f, 80, 80, 1},
        {9, 11.6f, 90, 90, 1},
        {11, 12.0f, 110, 110, 1}}},
      {"csv",
       "scan.csv",
       13,
       0,
       0,
       0,
       5,
       10.0f,
       0.5f,
       12.0f,
       1.0f,
       0.0f,
       0,
       {{1, 10.0f, 100, 100, 1}, {2, 10.5f, 0, 1, 1}, {3, 11.0f, 300, 300, 1}, {5, 12.0f, 500, 500, 1}}},
      {"jcp",
       "scan.jcp",
       13,
       0,
       0,
       0,
       11,
       10.0f,
       0.2f,
       12.0f,
       1.0f,
       0.0f,
       0,
       {{1, 10.0f, 10, 10, 1},
        {5, 10.8f, 50, 50, 1},
        {6, 11.0f, 60, 60, 1},
        {8, 11.4f, 0, 1, 1},
        {11, 12.0f, 110, 110, 1}}},
  };
  // The reference stays valid for the whole run, as the table is static.
  return cases;
}

// Adds the table row to the common fixture; Data_Test itself stays without a parameter so that the
// TEST_F cases below can use it directly.
class Layouts : public Data_Test, public ::testing::WithParamInterface<Layout_Case> {};

// Runs one row through the reader in a fresh job with a single pattern, then checks the header
// values, the sample points and the state that is common to all layouts.
TEST_P(Layouts, ReadToTheValuesOfTheFile) {
  const Layout_Case& c = GetParam();
  // The loops at the end of this test run to the same 500, so the two must change together. The
  // longest row has 400 points, which leaves a tail to check.
  make_job(1, 500);
  use_file(1, fixture(c.file), c.instr);
  job::Pattern_Control& p = job::Pattern(1);
  // Thmin and Step are both input and result: the reader may use them or replace them, so they
  // have to be set before the call, and the checks below see what it left there.
  p.Job = c.job;
  p.Thmin = c.control_thmin;
  p.Step = c.control_step;
  Read_Pattern_Data(1);
  // Ends the test here, because a stopped read leaves no finished pattern to compare.
  ASSERT_FALSE(stopped()) << stop_text();
  // A wrong count does not end the test. The checks below index by the expected count and not by
  // the one read, so they stay within the arrays.
  EXPECT_EQ(npts(1), c.npts);
  EXPECT_FLOAT_EQ(p.Thmin, c.thmin);
  EXPECT_NEAR(p.Step, c.step, 1e-6f);
  // The tolerance is absolute. Just below 1024 neighbouring floats lie 6.1e-5 apart, but above it
  // 1.2e-4, so the 1050 of bank_ralf has to match exactly.
  EXPECT_NEAR(p.Thmax, c.thmax, 1e-4f);
  if (c.cnorm != kAny) {
    // Relative, because the constants differ widely in size: bank_ralf expects 0.5, monitor_sigma
    // about 83334.
    EXPECT_NEAR(p.Cnorm, c.cnorm, 1e-5f * std::fabs(c.cnorm));
  }
  EXPECT_NEAR(p.TSAMP, c.tsamp, 1e-4f);
  EXPECT_EQ(p.Const_Step, c.const_step);
  EXPECT_EQ(p.Numor, c.numor);
  for (const Point& q : c.points) {
    SCOPED_TRACE("point " + std::to_string(q.i));
    if (q.txv != kAny) {
      EXPECT_NEAR(txv(q.i, 1), q.txv, 1e-4f);
    }
    // Relative above 1 and absolute below it, so that an expected 0 still has a tolerance: 919.56
    // may be off by about 0.0092, 0 by 1e-5.
    EXPECT_NEAR(y(q.i, 1), q.y, 1e-5f * std::max(1.0f, std::fabs(q.y)));
    EXPECT_NEAR(var(q.i, 1), q.var, 1e-5f * std::max(1.0f, std::fabs(q.var)));
    EXPECT_EQ(iww(q.i, 1), q.iww);
  }
  // The common completion: YC cleared, IWW 1 past the points, the abscissa
  // after the last point continues the last step, the largest intensity.
  for (int i = 1; i <= 500; ++i) EXPECT_EQ(job::Job().Arrays.YC(static_cast<std::size_t>(i - 1), 0), 0.0f);
  // Stops at the first wrong entry instead of reporting hundreds of them.
  for (int i = c.npts + 1; i <= 500; ++i) ASSERT_EQ(iww(i, 1), 1) << i;
  // Works on the abscissae as read: 14.0 and 14.5 must be followed by 2 * 14.5 - 14.0 = 15.0. The
  // tolerance is wider than for a single point because the formula doubles the rounding of the
  // last one.
  EXPECT_NEAR(txv(c.npts + 1, 1), 2.0f * txv(c.npts, 1) - txv(c.npts - 1, 1), 1e-3f);
  float ymax = 0.0f;
  // Runs over all 500 places and not only the points read, so a larger intensity left in the tail
  // would also show as a mismatch.
  for (int i = 1; i <= 500; ++i) ymax = std::max(ymax, y(i, 1));
  EXPECT_EQ(p.Pattern_Ymax, ymax);
  EXPECT_FALSE(tavelox::textio::unit_is_open(4));
}

// The row's name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Files, Layouts, ::testing::ValuesIn(layout_cases()),
                         [](const ::testing::TestParamInfo<Layout_Case>& i) { return std::string(i.param.name); });

// Constants of the layouts whose Cnorm is a mean of many ratios.
TEST_F(Data_Test, VarianceRatiosAreMeansOverThePoints) {
  // Made once for the three files; the loop below resets the state between them but does not make
  // the job again.
  make_job(1, 100);
  struct C {
    const char* file;
    int instr;
    double expected;
  };
  // sigma_lines: sigma 2,3,4 repeating (0 at point 5: no weight), Y 100.. (point 7 -> 105).
  double s4 = 0.0;
  // The table leaves Cnorm open for these files, so the expected mean is summed here in double.
  // Point 1 adds 2 * 2 / 100 = 0.04. Point 5 adds nothing and is not counted either, hence the
  // division by 24 and not 25.
  for (int i = 1; i <= 25; ++i) {
    // The sigmas run 2, 3, 4, 2 and so on: point 6 has 2 + 5 % 3 = 4, which is the variance 16 in
    // the sigma_lines row.
    const double sd = 2 + (i - 1) % 3, yi = i == 7 ? 105 : 100 + (i - 1);
    s4 += i == 5 ? 0.0 : sd * sd / yi;
  }
  // triplets: sigma 4 (variance 8), but point 4 with sigma 0 carries no weight.
  double s7 = 0.0;
  // The first term is 8 / 100; point 4, with intensity 130, is left out, so six terms remain for
  // the mean.
  for (int i = 1; i <= 7; ++i) s7 += i == 4 ? 0.0 : 8.0 / (100.0 + 10 * (i - 1));
  double s8 = 0.0;
  // Intensities run from 200 to 219 with a constant variance of 100, and all 20 points count.
  for (int i = 1; i <= 20; ++i) s8 += 100.0 / (199.0 + i);
  for (const C& c : {C{"sigma_lines.dat", 4, s4 / 24}, C{"triplets.dat", 7, s7 / 6}, C{"blocks.dat", 8, s8 / 20}}) {
    SCOPED_TRACE(c.file);
    // Has to come before use_file, so that the values of the previous file cannot stand in for
    // those of the next one.
    Reset_Data_State();
    use_file(1, fixture(c.file), c.instr);
    Read_Pattern_Data(1);
    ASSERT_FALSE(stopped()) << stop_text();
    EXPECT_NEAR(job::Pattern(1).Cnorm, c.expected, 1e-6 * c.expected);
  }
}

// Files on the step of an INTER line of mode 2 keep the counts and squared
// sigmas of their lines at the grid points they lie on, however steep the
// profile; a grid point between the file's points takes the natural cubic
// spline. Spline values from scipy 1.10.1 (CubicSpline, bc_type="natural")
// through the float abscissae and through sigma squared, at the float grid
// 20.04 + k*0.02.
TEST_F(Data_Test, PointsOnTheConstantStepKeepTheirCounts) {
  make_job(1, 100);
  // Expected values at one grid point. on_file_point chooses the comparison: exact where a line of
  // the file lies on the grid, within a tolerance where the spline supplies the value.
  struct Grid_Point {
    float y, var;
    bool on_file_point;
  };
  struct C {
    const char* file;
    std::vector<Grid_Point> points;
  };
  // The place in a list is the place on the grid: entry 0 is 20.04 and entry 4 is 20.04 + 4 * 0.02
  // = 20.12. An entry added or removed in the middle therefore moves the ones after it to other
  // abscissae.
  const std::vector<C> cases = {
      {"xys_on_step.xy",
       {{100, 100, true},
        {5000, 4900, true},
        {40000, 40000, true},
        {90000, 90000, true},
        {40000, 40000, true},
        {5000, 4900, true},
        {784, 784, true},
        {196, 196, true},
        {100, 100, true},
        {121, 121, true}}},
      // 20.13 lies off the grid, which has 20.12 and 20.14 instead.
      {"xys_near_step.xy",
       {{1000, 900, true},
        {3000, 2500, true},
        {6000, 6400, true},
        {9000, 8100, true},
        {8197.551636f, 7298.361328f, false},
        {5877.335095f, 5401.107764f, false},
        {4000, 3600, true},
        {2500, 2500, true},
        {1600, 1600, true},
        {1200, 900, true}}},
  };
  for (const C& c : cases) {
    SCOPED_TRACE(c.file);
    Reset_Data_State();
    use_file(1, fixture(c.file), 10);
    Read_Pattern_Data(1);
    ASSERT_FALSE(stopped()) << stop_text();
    // Must end the test on a mismatch, since the loop below takes its range from the expected list
    // and would read past the pattern's points.
    ASSERT_EQ(npts(1), static_cast<int>(c.points.size()));
    EXPECT_EQ(job::Pattern(1).Const_Step, 1);
    EXPECT_FLOAT_EQ(job::Pattern(1).Step, 0.02f);
    for (std::size_t k = 0; k < c.points.size(); ++k) {
      SCOPED_TRACE("grid point " + std::to_string(k + 1));
      const Grid_Point& q = c.points[k];
      const int i = static_cast<int>(k) + 1;
      // The grid is rebuilt in float from the start, so the last of ten points is 20.04 + 9 * 0.02
      // = 20.22. The tolerance spans about five float steps at this size.
      EXPECT_NEAR(txv(i, 1), 20.04f + 0.02f * static_cast<float>(k), 1e-5f);
      if (q.on_file_point) {
        // Exact equality is the point of this test: the counts are whole numbers that a float
        // holds exactly, so even a small rounding from an interpolation would fail here.
        EXPECT_EQ(y(i, 1), q.y);
        EXPECT_EQ(var(i, 1), q.var);
      } else {
        // Relative, about 0.08 at 8197.55. Intensity and variance have splines of their own, so
        // the variance expected there is 7298.36 and does not follow from the intensity.
        EXPECT_NEAR(y(i, 1), q.y, 1e-5f * q.y);
        EXPECT_NEAR(var(i, 1), q.var, 1e-5f * q.var);
      }
    }
  }
}

}  // namespace
}  // namespace refine::data::test
