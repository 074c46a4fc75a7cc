// Observed data at set-up: the type-2 corrections against numpy's
// propagation through a finite-difference Jacobian, the calculation grid, and
// the auxiliary files (.cor, .shp, histogram, .wgt, temperature) with the
// stops and warnings of broken ones.
#include <cmath>
#include <ostream>
#include <sstream>

#include <gtest/gtest.h>

#include "foundations/textio_numparse.h"
#include "refine/job/job_dimensions.h"
#include "refine/setup/tests/test_setup_run_support.h"
#include "testing/test_support_fixture_table.h"

namespace refine::setup::test {
namespace {

namespace ts = tavelox::test_support;
using job::test::Temp_Dir_Test;

// Splits at commas: an empty text gives an empty vector and a trailing comma adds no element. The
// parse result is dereferenced unchecked, so each field of the fixture column must hold a readable
// number.
std::vector<double> doubles(const std::string& text) {
  std::vector<double> v;
  std::stringstream s(text);
  for (std::string f; std::getline(s, f, ',');) v.push_back(*tavelox::textio::parse_double(f));
  return v;
}
double dbl(const std::string& s) { return *tavelox::textio::parse_double(s); }

TEST(Run_Type2_Correction, EqualsFiniteDifferencePropagation) {
  ts::Fixture_Table t(std::string(TAVELOX_TEST_DATA) + "/run_corrections/type2.tsv");
  // A short or empty table would let the loop below pass while testing little or nothing, so more
  // than 20 rows are required first.
  ASSERT_GT(t.size(), 20u);
  for (std::size_t r = 0; r < t.size(); ++r) {
    SCOPED_TRACE(t.at(r, "case") + " x = " + t.at(r, "x"));
    // The rows share the global job and run state. Each one starts from a reset and allocates its
    // points again, so that a mode, a count or a coefficient of the previous row cannot decide the
    // result.
    Reset_Run_Setup();
    allocate_points(4);
    job::Pattern_Control& p = job::Pattern(1);
    p.Cor = 2;
    p.Cor_Form = 2;
    Run_State().Correction_Mode[0] = std::stoi(t.at(r, "mode"));
    const auto c = doubles(t.at(r, "coefficients"));
    const auto s = doubles(t.at(r, "sigmas"));
    p.Cor_Count = static_cast<int>(c.size());
    for (std::size_t k = 0; k < c.size(); ++k) {
      // A type-2 correction uses these arrays differently from a table of pairs: Cor_Y takes the
      // coefficients and Cor_X their sigmas, not abscissae. The loop runs over the coefficients
      // alone, so the sigmas column must be at least as long.
      p.Cor_Y[k] = static_cast<float>(c[k]);
      p.Cor_X[k] = static_cast<float>(s[k]);
    }
    set_points(1, {static_cast<float>(dbl(t.at(r, "x")))});
    job::Job().Arrays.Y(0, 0) = static_cast<float>(dbl(t.at(r, "y")));
    job::Job().Arrays.VAR(0, 0) = static_cast<float>(dbl(t.at(r, "var")));
    ASSERT_TRUE(Apply_Intensity_Corrections(1));
    const double y = dbl(t.at(r, "y_corrected")), v = dbl(t.at(r, "var_corrected"));
    // The tolerance is relative because the inputs pass through float while the expected values
    // are double: an expected 100 may be off by 0.002. An expected value of exactly zero would
    // demand an exact match.
    EXPECT_NEAR(job::Job().Arrays.Y(0, 0), y, 2e-5 * std::abs(y));
    EXPECT_NEAR(job::Job().Arrays.VAR(0, 0), v, 2e-5 * std::abs(v));
  }
}

TEST(Run_Type2_Correction, ZeroFactorStopsAndOtherModesLeaveTheData) {
  allocate_points(4);
  job::Pattern_Control& p = job::Pattern(1);
  p.Cor = 2;
  p.Cor_Form = 2;
  p.Cor_Count = 2;
  p.Cor_Y[0] = 0.0f;
  p.Cor_Y[1] = 0.0f;
  set_points(1, {1.0f, 2.0f});
  job::Job().Arrays.Y(0, 0) = 10.0f;
  // Both coefficients are zero, so a factor computed from them would be zero too. Returning true
  // with the intensity still at 10 shows that mode 3 does not divide by it.
  Run_State().Correction_Mode[0] = 3;
  EXPECT_TRUE(Apply_Intensity_Corrections(1));
  EXPECT_FLOAT_EQ(job::Job().Arrays.Y(0, 0), 10.0f);
  // The same data under mode 1: the factor is 0 + 0 x = 0 at the first point, x = 1, so the call
  // must return false and name that point. The expected text breaks off after 1.00000, leaving
  // what follows unchecked.
  Run_State().Correction_Mode[0] = 1;
  EXPECT_FALSE(Apply_Intensity_Corrections(1));
  EXPECT_NE(stop_text().find("zero or undefined at point 1 of pattern 1 (x = 1.00000"), std::string::npos) << stop_text();
}

// The grid of a pattern calculation.
struct Grid_Case {
  const char* name;
  int job;
  float thmin, thmax, step;
  // Capacity passed to allocate_points. A grid may fill it exactly; one point more is a stop.
  int max_point;
  int npts;          // expected; -1: stopped
  const char* stop;  // part of the stop text
};
// GoogleTest finds this overload by argument type and prints the case name in its messages instead
// of the bytes of the struct.
void PrintTo(const Grid_Case& c, std::ostream* os) { *os << c.name; }
class Run_Grid : public ::testing::TestWithParam<Grid_Case> {};
TEST_P(Run_Grid, PointsOrStop) {
  const Grid_Case& c = GetParam();
  allocate_points(c.max_point);
  job::Pattern_Control& p = job::Pattern(1);
  p.Job = c.job;
  p.Thmin = c.thmin;
  p.Thmax = c.thmax;
  p.Step = c.step;
  // Cleared so that the 1 expected further down must come from the call itself, for the empty grid
  // as well.
  p.Const_Step = 0;
  // A marker outside the range of every case: if it survives a stop, the check ran before the
  // abscissae were filled.
  job::Job().Arrays.TXV(0, 0) = -7.0f;
  const bool ok = Observed_Pattern_Data(1);
  if (c.npts < 0) {
    EXPECT_FALSE(ok);
    EXPECT_NE(stop_text().find(c.stop), std::string::npos) << stop_text();
    EXPECT_FLOAT_EQ(job::Job().Arrays.TXV(0, 0), -7.0f);  // nothing written before the check
    return;
  }
  ASSERT_TRUE(ok);
  EXPECT_EQ(job::Job().Sizes.NPTS[0], c.npts);
  EXPECT_EQ(p.Const_Step, 1);
  // An empty grid has no first or last point to compare, and npts - 1 would wrap to a huge index
  // in the cast to size_t.
  if (c.npts > 0) {
    EXPECT_FLOAT_EQ(job::Job().Arrays.TXV(0, 0), c.thmin);
    EXPECT_NEAR(job::Job().Arrays.TXV(static_cast<std::size_t>(c.npts - 1), 0), c.thmax, 1e-4);
  }
  EXPECT_TRUE(job::recording_front_end().texts().empty());  // no screen line
}
// Both ends belong to the grid: (20 - 10) / 0.02 + 1 = 501 points. With a capacity of 500, the
// range 0 to 4.99 in steps of 0.01 gives exactly 500 and is accepted, while 0 to 5 gives 501 and
// stops. A start above the end is not an error but a grid of zero points; a zero or negative step
// is one.
INSTANTIATE_TEST_SUITE_P(
    RunCases, Run_Grid,
    ::testing::Values(Grid_Case{"XrayCalculation", 2, 10.0f, 20.0f, 0.02f, 1000, 501, ""},
                      Grid_Case{"ElectronFactors", -4, 10.0f, 20.0f, 0.02f, 1000, 501, ""},
                      Grid_Case{"OnePointBelowCapacity", 3, 0.0f, 4.99f, 0.01f, 500, 500, ""},
                      Grid_Case{"BeyondMaxPOINT", 2, 0.0f, 5.0f, 0.01f, 500, -1, "Too many data points"},
                      Grid_Case{"ZeroStep", 2, 10.0f, 20.0f, 0.0f, 1000, -1, "step of the calculation grid must be positive"},
                      Grid_Case{"NegativeStep", 3, 10.0f, 20.0f, -0.1f, 1000, -1, "must be positive"},
                      Grid_Case{"EmptyGrid", 2, 20.0f, 10.0f, 1.0f, 1000, 0, ""}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// Files.
// ---------------------------------------------------------------------------
class Run_Files : public Temp_Dir_Test {
 protected:
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    // The two names lead to different files: the control code gives job.cor and job.shp, the data
    // file name gives run12.dat and run12.wgt.
    job::Job().Files.Control_Code = "job";
    job::Job().Files.Data_File_Names[0] = "run12";
    job::Job().Files.Data_File_Extensions[0] = ".dat";
  }
  // Matches a part of the stop text, so cases can quote just the telling words. The checks are
  // EXPECT, not ASSERT, so the calling test goes on after a failure.
  void expect_stop(const std::string& part) {
    EXPECT_TRUE(stopped());
    EXPECT_NE(stop_text().find(part), std::string::npos) << stop_text();
  }
};

struct Cor_Case {
  const char* name;
  int cor;
  const char* text;
  int count;         // expected Cor_Count; -1 stopped
  const char* stop;
};
void PrintTo(const Cor_Case& c, std::ostream* os) { *os << c.name; }
// Adds the parameter to the plain fixture through WithParamInterface, so that TEST_F tests and
// this TEST_P share the same set-up and helpers.
class Run_Correction_File : public Run_Files, public ::testing::WithParamInterface<Cor_Case> {};
TEST_P(Run_Correction_File, ReadOrRefused) {
  const Cor_Case& c = GetParam();
  write_file("job.cor", c.text);
  job::Pattern(1).Cor = c.cor;
  const bool ok = Read_Correction_File(1);
  if (c.count < 0) {
    EXPECT_FALSE(ok);
    expect_stop(c.stop);
    return;
  }
  ASSERT_TRUE(ok) << stop_text();
  EXPECT_EQ(job::Pattern(1).Cor_Count, c.count);
}
// For type 2 the second line holds kind, mode and number. Kind 1 is followed by bare coefficients,
// which may run over several lines; kind 2 by pairs of coefficient and sigma. "Short" announces
// three pairs and gives two, hence the stop at coefficient 3 of 3. Mode 2 needs an odd number from
// 3 up, so 4 and 1 are both refused.
INSTANTIATE_TEST_SUITE_P(
    RunCases, Run_Correction_File,
    ::testing::Values(
        Cor_Case{"TablePairs", 1, "title\n10 1.0\n20 1.1\n30 1.2\n", 3, ""},
        Cor_Case{"TableBadLine", 1, "title\n10 1.0\nabc 2\n", -1, "Unreadable correction (abscissa and factor expected) (file job.cor, line 3)"},
        Cor_Case{"Polynomial", 2, "title\n1 1 3\n1.0 0.01\n0.001\n", 3, ""},
        Cor_Case{"SpectrumOdd", 2, "title\n2 2 3\n0.5 0.01 40 1 2.2 0.1\n", 3, ""},
        Cor_Case{"SpectrumEven", 2, "title\n2 2 4\n", -1, "odd number of coefficients, at least 3 (given 4) (file job.cor, line 2)"},
        Cor_Case{"SpectrumTooFew", 2, "title\n2 2 1\n1 1\n", -1, "(given 1)"},
        Cor_Case{"TooMany", 2, "title\n2 1 151\n", -1, "151 outside 0 to 150"},
        Cor_Case{"Short", 2, "title\n2 1 3\n1 0.1 2 0.1\n", -1, "End of file at correction coefficient 3 of 3 (file job.cor, line 3)"},
        Cor_Case{"NoHeaderCounts", 2, "title\n", -1, "Kind, mode and number"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Run_Files, CorrectionTableOfMoreThan150Entries) {
  std::string text = "title\n";
  for (int k = 0; k < 152; ++k) text += std::to_string(k) + " 1.0\n";
  write_file("job.cor", text);
  job::Pattern(1).Cor = 1;
  ASSERT_TRUE(Read_Correction_File(1));
  EXPECT_EQ(job::Pattern(1).Cor_Count, 150);
  EXPECT_FLOAT_EQ(job::Pattern(1).Cor_X[149], 149.0f);
  EXPECT_EQ(job::recording_front_end().texts(),
            std::vector<std::string>{" => Only the first 150 corrections are used (file job.cor, line 152)"});
}

TEST_F(Run_Files, CorrectionFileMissingStopsWithTheOpenersText) {
  job::Pattern(1).Cor = 1;
  EXPECT_FALSE(Read_Correction_File(1));
  expect_stop(".cor");
}

TEST_F(Run_Files, CorrectionTypeTwoKeepsSigmasAndMode) {
  write_file("job.cor", "title\n2 2 3\n0.5 0.01\n40 1\n2.2 0.1\n");
  job::Pattern(1).Cor = 2;
  ASSERT_TRUE(Read_Correction_File(1));
  // The header "2 2 3" is stored as form 2, mode 2 and three coefficients. The pairs are then
  // split: 40 is the second coefficient in Cor_Y, 0.1 the third sigma in Cor_X.
  EXPECT_EQ(job::Pattern(1).Cor_Form, 2);
  EXPECT_EQ(Run_State().Correction_Mode[0], 2);
  EXPECT_FLOAT_EQ(job::Pattern(1).Cor_Y[1], 40.0f);
  EXPECT_FLOAT_EQ(job::Pattern(1).Cor_X[2], 0.1f);
}

TEST_F(Run_Files, NumericalProfileLimitsAndOnce) {
  struct Case {
    const char* name;
    std::string text;
    const char* stop;  // nullptr: read
  };
  auto profile = [](int np, int nc, bool short_last) {
    std::string s = "shape\n" + std::to_string(np) + " " + std::to_string(nc);
    for (int j = 0; j < nc; ++j) s += " " + std::to_string(j + 1);
    s += "\n";
    for (int i = 0; i < np; ++i) {
      s += std::to_string(i);
      const int pairs = (short_last && i == np - 1) ? nc - 1 : nc;
      for (int j = 0; j < pairs; ++j) s += " 0.5 0.25";
      s += "\n";
    }
    return s;
  };
  const Case cases[] = {
      {"Exactly150", profile(150, 2, false), nullptr},
      {"Points151", profile(151, 1, false), "Too many points in numerical profile!"},
      {"Columns26", profile(3, 26, false), "columns of the numerical profile 26 outside 1 to 25"},
      {"ShortLastPoint", profile(3, 2, true), "Point 3 of the numerical profile incomplete (file job.shp, line 5)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case leaves a profile in memory, and a profile already read is not read again.
    // Without these resets the broken files after it would not be looked at, and an old stop could
    // pass for a new one.
    job::Reset_Front_End();
    Reset_Run_Setup();
    write_file("job.shp", c.text);
    const bool ok = Read_Numerical_Profile(1);
    if (c.stop) {
      EXPECT_FALSE(ok);
      expect_stop(c.stop);
    } else {
      ASSERT_TRUE(ok) << stop_text();
      EXPECT_EQ(Run_State().Profile.NP, 150);
      EXPECT_FLOAT_EQ(Run_State().Profile.B[149][1], 0.25f);
      EXPECT_EQ(job::Job().Profiles.Numerical_Profile_Tables.N_X, 150);
      // A second pattern with Npr 8 does not read the file again.
      std::filesystem::remove("job.shp");
      // The file is gone by now, so success for pattern 2 can come only from the table kept in the
      // run state.
      EXPECT_TRUE(Read_Numerical_Profile(2));
      EXPECT_FALSE(stopped());
    }
  }
}

TEST_F(Run_Files, LaueHistogram) {
  write_file("spec.his", "TITLE of it\nXY columns\n! comment\n0.8 10\n1.2 20\n1.6 15\n2.0 5\n");
  job::Pattern(1).Histogram_File = "spec.his";
  ASSERT_TRUE(Read_Laue_Histogram(1));
  EXPECT_EQ(Run_State().Histogram_Wavelength[0].size(), 4u);
  EXPECT_FLOAT_EQ(Run_State().Histogram_Flux[0][0], 10.0f);
  EXPECT_FLOAT_EQ(job::Pattern(1).Lambda_min, 0.8f);
  EXPECT_FLOAT_EQ(job::Pattern(1).Lambda_max, 2.0f);
  // 1.4 is the middle of the range, (0.8 + 2.0) / 2. A mean weighted by the flux would give 66 /
  // 50 = 1.32.
  EXPECT_FLOAT_EQ(job::Pattern(1).Lambda_norm, 1.4f);
  job::Pattern(2).Histogram_File = "none.his";
  EXPECT_FALSE(Read_Laue_Histogram(2));
  expect_stop("none.his");
  // Clears the stop recorded for none.his, so that the next check sees the one raised by the file
  // without pairs.
  job::Reset_Front_End();
  write_file("empty.his", "TIT\n! nothing\n");
  job::Pattern(3).Histogram_File = "empty.his";
  EXPECT_FALSE(Read_Laue_Histogram(3));
  expect_stop("No wavelength and flux pair in the histogram file: empty.his");
}

// ---------------------------------------------------------------------------
// The variance-correction table.
// ---------------------------------------------------------------------------
struct Wgt_Case {
  const char* name;
  const char* own;     // run12.wgt (nullptr: none)
  const char* common;  // corr_var.wgt
  int uni;
  std::vector<float> x;
  // In the first case 2Theta = 15 lies halfway between c = 1 and c = 2. The squares are
  // interpolated, (1 + 4) / 2 = 2.5, giving 97.5; squaring an interpolated 1.5 would give 97.75.
  // The points at 5 and 65 lie outside the table and keep their 100.
  std::vector<float> var_in, var_out;
  const char* listed;  // a line of the listing
};
void PrintTo(const Wgt_Case& c, std::ostream* os) { *os << c.name; }
class Run_Variance_File : public Run_Files, public ::testing::WithParamInterface<Wgt_Case> {};
TEST_P(Run_Variance_File, Corrected) {
  const Wgt_Case& c = GetParam();
  // A null text leaves the file out, which is itself a case: the data file's own table is used
  // first, then the common one, then there is just a warning. In "OwnFileWins" the common table
  // holds zeros, so using it by mistake would leave the 100s unchanged.
  if (c.own) write_file("run12.wgt", c.own);
  if (c.common) write_file("corr_var.wgt", c.common);
  allocate_points(16);
  set_points(1, c.x);
  job::Pattern(1).Uni = c.uni;
  job::Pattern(1).Lambda1 = 1.0f;
  // With a value of 1 the time-of-flight case has simply s = 1/x. The point x = 4 gives s = 0.25,
  // between c = 2 and c = 3, so the correction is (4 + 9) / 2 = 6.5 and the variance 93.5.
  job::Pattern(1).Dtt1_Eff = 1.0f;
  for (std::size_t i = 0; i < c.x.size(); ++i) job::Job().Arrays.VAR(i, 0) = c.var_in[i];
  Captured out(7);
  Apply_Variance_Correction_File(1, static_cast<int>(c.x.size()));
  for (std::size_t i = 0; i < c.x.size(); ++i) EXPECT_NEAR(job::Job().Arrays.VAR(i, 0), c.var_out[i], 1e-3) << i;
  EXPECT_NE(out.text().find(c.listed), std::string::npos) << out.text();
  if (exists("test_var.xy")) {
    // Column 4 of the check file is the stored variance.
    tavelox::textio::Reset_Units();
    std::istringstream in(read_file("test_var.xy"));
    for (std::size_t i = 0; i < c.x.size(); ++i) {
      std::string line;
      ASSERT_TRUE(std::getline(in, line));
      // The variance is the fourth field of 20 characters, starting at offset 60. The check file
      // has one line per point and no heading, so line i belongs to point i.
      EXPECT_NEAR(*tavelox::textio::parse_double(line.substr(60, 20)), c.var_out[i], 1e-3);
    }
  }
}
// 2theta tables, kind 0: corr = c^2 interpolated; Var = Var - fact corr.
const char* kSix = "header\n0 1.0\n10 1\n20 2\n30 3\n40 4\n50 5\n60 6\n";
// Five entries are the least a table may have; with four, or an unreadable second line, the
// variances stay as they were and a warning is listed. In "NeverNegative" the factor is 10: at 15
// the correction is 10 × 2.5 = 25, leaving 75, but at 55 it would be 10 × 30.5 = 305, more than
// the 100 available, so that point keeps its variance.
INSTANTIATE_TEST_SUITE_P(
    RunCases, Run_Variance_File,
    ::testing::Values(
        Wgt_Case{"OwnFileWins", kSix, "header\n0 2.0\n10 0\n20 0\n30 0\n40 0\n50 0\n", 0, {5, 15, 25, 60, 65},
                 {100, 100, 100, 100, 100}, {100, 97.5, 93.5, 64, 100}, " => File for modifying variances => run12.wgt"},
        Wgt_Case{"CommonFile", nullptr, kSix, 0, {25}, {100}, {93.5}, "corr_var.wgt"},
        // Five good entries are a table of five (the last entry is used).
        Wgt_Case{"FiveEntriesUsed", "h\n0 1\n10 1\n20 2\n30 3\n40 4\n50 5\n", nullptr, 0, {45, 50},
                 {100, 100}, {79.5, 75}, "    Scattering variable: 2Theta "},
        Wgt_Case{"FiveThenText", "h\n0 1\n10 1\n20 2\n30 3\n40 4\n50 5\nend\n", nullptr, 0, {50}, {100}, {75},
                 "Multiplier factor"},
        Wgt_Case{"FourEntries", "h\n0 1\n10 1\n20 2\n30 3\n40 4\n", nullptr, 0, {15}, {100}, {100},
                 " => WARNING: too small number of points in file => run12.wgt"},
        Wgt_Case{"NoFile", nullptr, nullptr, 0, {15}, {100}, {100},
                 " => WARNING: File corr_var.wgt, for correcting variances, not found!"},
        Wgt_Case{"BadSecondLine", "h\nabc\n", nullptr, 0, {15}, {100}, {100},
                 " => WARNING: error reading file => run12.wgt"},
        // Time of flight with a table in s = 1/d (Dtt1 = 1): s = 1/x decreases, every point corrected.
        Wgt_Case{"DecreasingVariable", "h\n2 1.0\n0.1 1\n0.2 2\n0.3 3\n0.4 4\n0.5 5\n", nullptr, 1,
                 {2.5f, 4.0f, 5.0f, 8.0f}, {100, 100, 100, 100}, {84, 93.5, 96, 98.25},
                 "    Scattering variable: s=1/d "},
        // A correction that would leave no positive variance is not applied.
        Wgt_Case{"NeverNegative", "h\n0 10.0\n10 1\n20 2\n30 3\n40 4\n50 5\n60 6\n", nullptr, 0, {15, 55}, {100, 100}, {75, 100},
                 "Points keeping Var(statistics)"}),
    [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// Sample temperature.
// ---------------------------------------------------------------------------
struct Temp_Case {
  const char* name;
  const char* file;  // nullptr: no file
  float temperature;
  const char* listed;
};
void PrintTo(const Temp_Case& c, std::ostream* os) { *os << c.name; }
class Run_Temperature : public Run_Files, public ::testing::WithParamInterface<Temp_Case> {};
TEST_P(Run_Temperature, FoundOrNot) {
  const Temp_Case& c = GetParam();
  if (c.file) write_file("temps.txt", c.file);
  Run_State().Temperature_File_Given = true;
  Run_State().Temperature_File = "temps.txt";
  // Cases that find no temperature expect this 1.5 back, which shows that a failed search leaves
  // the earlier value alone.
  job::Pattern(1).TSAMP = 1.5f;
  Captured out(7);
  Read_Sample_Temperature(1);
  EXPECT_FLOAT_EQ(job::Pattern(1).TSAMP, c.temperature);
  const auto lines = out.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], " => Trying to read temperature in the external file: temps.txt");
  EXPECT_EQ(lines[1], c.listed);
}
// Name and keyword may stand in either order on the line. A directory before the name is accepted,
// but extra characters joined to either end of it are not. In "NoNumber" the first matching line
// settles the matter: its unreadable value ends the search, although the next line holds a 5.
INSTANTIATE_TEST_SUITE_P(
    RunCases, Run_Temperature,
    ::testing::Values(
        Temp_Case{"NameThenKeyword", "run12.dat TSAMP 295.3\n", 295.3f, " => The temperature of pattern 1 is    295.300"},
        Temp_Case{"KeywordThenName", "TSAMP 10.0 run12.dat\n", 10.0f, " => The temperature of pattern 1 is     10.000"},
        Temp_Case{"LineWithoutKeywordSkipped", "run12.dat T=4\nrun12.dat TSAMP 77\n", 77.0f,
                  " => The temperature of pattern 1 is     77.000"},
        Temp_Case{"WholeNameOnly", "xrun12.dat TSAMP 5\nrun12.dat.bak TSAMP 6\n", 1.5f,
                  " => Unable to read the temperature of pattern 1:  temps.txt"},
        Temp_Case{"PathPrefixMatches", "/data/run12.dat TSAMP 300\n", 300.0f,
                  " => The temperature of pattern 1 is    300.000"},
        Temp_Case{"NoNumber", "run12.dat TSAMP warm\nrun12.dat TSAMP 5\n", 1.5f,
                  " => Unable to read the temperature of pattern 1:  temps.txt"},
        Temp_Case{"NoFile", nullptr, 1.5f, " => Unable to read the temperature of pattern 1:  temps.txt"}),
    [](const auto& p) { return std::string(p.param.name); });


// The data file read through the data reader, then the set-up's adjustments
// and the range lines (summary first, then listing).
TEST_F(Run_Files, ObservedDataFromAnXYFile) {
  job::Job_Data& j = job::Job();
  // The capacities must be set before the allocation below, which takes the array sizes from them.
  j.Sizes.MaxPOINT = 50;
  j.Sizes.MaxREFLX = 10;
  j.Sizes.MaxPARAM = 10;
  j.Sizes.MaxOVERL = 10;
  ASSERT_TRUE(job::Allocate_Dynamic_Arrays());
  // The first six lines count as comments, so the data start on the seventh.
  write_file("run12.dat", "t\nt\nt\nt\nt\nt\n 10.0 100.0 0.0\n 10.5 200.0 0.0\n 11.0 300.0 0.0\n");
  job::Pattern_Control& p = job::Pattern(1);
  p.INSTR = 10;
  p.Job = 0;
  p.Prf = 1;
  p.Iwg = 2;
  Captured sum(8);
  Captured out(7);
  ASSERT_TRUE(Observed_Pattern_Data(1)) << stop_text();
  EXPECT_EQ(job::recording_front_end().texts().front(), " => Reading intensity file of pattern 1  run12.dat");
  EXPECT_EQ(p.Prf, -3);
  // The file gives zero sigmas and Iwg is 2; every variance must end up as exactly 1 and not 0,
  // which could not serve as a divisor in a weight.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(j.Arrays.VAR(static_cast<std::size_t>(i), 0), 1.0f);
  // Just the end of each capture is compared, because the data reader may write its own lines
  // before the range.
  EXPECT_TRUE(sum.text().ends_with(" ==> Angular range, step and number of points:\n"
                                   "     2Thmin:    10.0000  2Thmax:    11.0000  Step:    0.50000  No. of points:       3\n"))
      << sum.text();
  EXPECT_TRUE(out.text().ends_with(" ==> Angular range, step and number of points:\n"
                                   "     2Thmin:    10.0000  2Thmax:    11.0000  Step:    0.50000  No. of points:       3\n"))
      << out.text();
}

TEST_F(Run_Files, ObservedDataWithATypeTwoCorrection) {
  job::Job_Data& j = job::Job();
  j.Sizes.MaxPOINT = 50;
  j.Sizes.MaxREFLX = 10;
  j.Sizes.MaxPARAM = 10;
  j.Sizes.MaxOVERL = 10;
  ASSERT_TRUE(job::Allocate_Dynamic_Arrays());
  write_file("run12.dat", "t\nt\nt\nt\nt\nt\n 10.0 100.0 10.0\n 10.5 200.0 10.0\n");
  write_file("job.cor", "title\n2 1 2\n2.0 0.1\n0.0 0.01\n");
  job::Pattern_Control& p = job::Pattern(1);
  p.INSTR = 10;
  p.Cor = 2;
  // The coefficients must be in place before the data are read, because Observed_Pattern_Data
  // applies the correction itself; no separate call to Apply_Intensity_Corrections follows.
  ASSERT_TRUE(Read_Correction_File(1));
  ASSERT_TRUE(Observed_Pattern_Data(1)) << stop_text();
  // S = 2, var(S) = 0.1^2 + (0.01 x)^2 at x = 10: 0.02; var(Y/S) = 100/4 + 100^2 0.02/16.
  EXPECT_FLOAT_EQ(j.Arrays.Y(0, 0), 50.0f);
  EXPECT_FLOAT_EQ(j.Arrays.VAR(0, 0), 25.0f + 12.5f);
}

TEST_F(Run_Files, TemperatureWithoutOptionDoesNothing) {
  Captured out(7);
  // Temperature_File_Given is left unset here, and the empty listing shows that not even the
  // "Trying to read" line is written.
  Read_Sample_Temperature(1);
  EXPECT_TRUE(out.text().empty());
}

}  // namespace
}  // namespace refine::setup::test
