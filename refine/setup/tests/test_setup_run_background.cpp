// Starting backgrounds of every model against numpy and scipy (chebval,
// interp, natural CubicSpline, sinc), the Fourier-filtering length, the
// background file and the additional profiles, with the stops of broken input.
#include <cmath>
#include <filesystem>
#include <ostream>
#include <sstream>

#include <gtest/gtest.h>

#include "foundations/textio_numparse.h"
#include "refine/setup/tests/test_setup_run_support.h"
#include "testing/test_support_fixture_table.h"

namespace refine::setup::test {
namespace {

namespace ts = tavelox::test_support;

// Splits a comma-separated table cell into numbers. Empty fields are skipped, so an empty cell
// gives no values and "1,,3" gives two values, not three. Each filled field has to be a number,
// since the parse result is dereferenced at once.
std::vector<float> floats(const std::string& text) {
  std::vector<float> v;
  std::stringstream s(text);
  for (std::string f; std::getline(s, f, ',');)
    if (!f.empty()) v.push_back(*tavelox::textio::parse_float(f));
  return v;
}
float num(const std::string& s) { return *tavelox::textio::parse_float(s); }

class Background_Reference : public ::testing::TestWithParam<std::string> {};

// The parameter is a case name that joins two tables: a row of models.tsv describes the model, and
// the rows of points.tsv with the same name give the abscissas and the expected backgrounds.
TEST_P(Background_Reference, EqualsTheReferencePackages) {
  const std::string dir = std::string(TAVELOX_TEST_DATA) + "/run_backgrounds/";
  ts::Fixture_Table models(dir + "models.tsv");
  ts::Fixture_Table points(dir + "points.tsv");
  // Starting at models.size() means "not found": the assertion below fails for a name without a
  // row before at() can be called with that index.
  std::size_t row = models.size();
  for (std::size_t r = 0; r < models.size(); ++r)
    if (models.at(r, "case") == GetParam()) row = r;
  ASSERT_LT(row, models.size());
  std::vector<float> xs;
  std::vector<double> expected;
  for (std::size_t r = 0; r < points.size(); ++r)
    if (points.at(r, "case") == GetParam()) {
      xs.push_back(num(points.at(r, "x")));
      expected.push_back(*tavelox::textio::parse_double(points.at(r, "background")));
    }
  // Without points the comparison loop would run no times and the test would pass having compared
  // nothing.
  ASSERT_FALSE(xs.empty());
  allocate_points(64);
  set_points(1, xs);
  job::Pattern_Control& p = job::Pattern(1);
  p.Nba = std::stoi(models.at(row, "nba"));
  p.Nba_Sign = std::stoi(models.at(row, "sign"));
  p.Uni = std::stoi(models.at(row, "uni"));
  p.Lambda1 = num(models.at(row, "lambda"));
  p.Thmin = num(models.at(row, "thmin"));
  p.Thmax = num(models.at(row, "thmax"));
  p.Bkpos = num(models.at(row, "bkpos"));
  p.Dtt1_Eff = num(models.at(row, "dtt1"));
  const auto pos = floats(models.at(row, "positions"));
  std::copy(pos.begin(), pos.end(), p.Bkg_Position.begin());
  const auto c = floats(models.at(row, "coefficients"));
  for (std::size_t k = 0; k < c.size(); ++k) set_bk_coefficient(1, static_cast<int>(k + 1), c[k]);
  ASSERT_TRUE(Starting_Background(1)) << stop_text();
  for (std::size_t i = 0; i < xs.size(); ++i) {
    SCOPED_TRACE("x = " + std::to_string(xs[i]));
    // The tolerance is relative above 1 and absolute below it: an expected 250 allows 0.0025, an
    // expected 0.2 allows 0.00001.
    EXPECT_NEAR(bk(static_cast<int>(i + 1)), expected[i], 1e-5 * std::max(1.0, std::abs(expected[i])));
  }
}

// These names have to match the case column of both tables. They also become the test names, where
// GoogleTest accepts only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(RunModels, Background_Reference,
                         ::testing::Values("chebyshev", "linear", "spline", "debye", "debye_tof", "cosine",
                                           "cosine_tof"),
                         [](const auto& p) { return p.param; });

// Linear interpolation: points at or beyond the last point take its height
// (the last point is not copied from the one before), one point is a constant,
// and the extension point keeps its own slot with 277 points.
TEST(Background_Interpolation, EndsAndExtension) {
  allocate_points(16);
  job::Pattern_Control& p = job::Pattern(1);
  p.Thmin = 10.0f;
  p.Thmax = 20.0f;
  p.Nba = 3;
  p.Bkg_Position[0] = 11.0f;
  p.Bkg_Position[1] = 14.0f;
  p.Bkg_Position[2] = 16.0f;
  set_bk_coefficient(1, 1, 100.0f);
  set_bk_coefficient(1, 2, 130.0f);
  set_bk_coefficient(1, 3, 90.0f);
  set_points(1, {10.0f, 11.0f, 12.5f, 15.0f, 16.0f, 18.0f, 19.0f, 20.0f});
  ASSERT_TRUE(Starting_Background(1));
  // 12.5 is halfway between 11 and 14, so 100 + 30/2 = 115; 15 is halfway between 14 and 16, so
  // 130 - 40/2 = 110. Abscissa 10 lies before the first point and takes its height, 100.
  const std::vector<float> want = {100.0f, 100.0f, 115.0f, 110.0f, 90.0f, 90.0f, 90.0f, 90.0f};
  for (int i = 1; i <= 8; ++i) EXPECT_FLOAT_EQ(bk(i), want[static_cast<std::size_t>(i - 1)]) << i;
  // The last point is at 16 but Thmax is 20, so the extension carries the last height, 90, out to
  // 20.
  EXPECT_TRUE(Run_State().Extension_Used[0]);
  EXPECT_FLOAT_EQ(Run_State().Extension_Position[0], 20.0f);
  EXPECT_FLOAT_EQ(Run_State().Extension_Height[0], 90.0f);

  // One point: every point takes its height.
  p.Nba = 1 + 1;  // two points at the same place: no slope
  // Both points now lie at 11, with heights 100 and 130, and Nba leaves the old third point out.
  // Abscissa 3, at 12.5, is beyond both and takes the later height; a slope between them would
  // divide by zero.
  p.Bkg_Position[1] = 11.0f;
  ASSERT_TRUE(Starting_Background(1));
  EXPECT_FLOAT_EQ(bk(3), 130.0f);

  // 277 points: the extension does not touch Bk(278), the first profile weight.
  p.Nba = 277;
  // Each height equals its point number and the positions run from 10.02 to 15.54, so the abscissa
  // at 20 lies past the last point and has to show 277.
  for (int k = 1; k <= 277; ++k) {
    p.Bkg_Position[static_cast<std::size_t>(k - 1)] = 10.0f + 0.02f * static_cast<float>(k);
    set_bk_coefficient(1, k, static_cast<float>(k));
  }
  set_bk_coefficient(1, 278, 0.25f);
  ASSERT_TRUE(Starting_Background(1));
  // Background coefficient k sits in global slot k + 13. An extension stored right behind height
  // 277 would overwrite the 0.25 here.
  EXPECT_FLOAT_EQ(job::Global_Slot(1, 278 + 13).Value, 0.25f);
  EXPECT_FLOAT_EQ(bk(8), 277.0f);
}

TEST(Background_Fourier, LengthAndStop) {
  // The results fit the smallest power of two, from 2 up, that is not below 2*(points + window):
  // 2*(1000 + 10.5) = 2021 gives 2048 and 2*(3 + 0.4) = 6.8 gives 8. An exact power stands, so
  // 1024 points give 2048.
  EXPECT_EQ(Fourier_Filter_Length(10.5f, 1000), 2048);
  EXPECT_EQ(Fourier_Filter_Length(0.0f, 1), 2);
  EXPECT_EQ(Fourier_Filter_Length(0.0f, 2), 4);
  EXPECT_EQ(Fourier_Filter_Length(0.4f, 3), 8);
  EXPECT_EQ(Fourier_Filter_Length(0.0f, 0), 2);
  EXPECT_EQ(Fourier_Filter_Length(0.0f, 1024), 2048);
  allocate_points(2000);
  // The 1000 points fit into the 2000 allocated but the filter length of 2048 does not, so the
  // stop depends on the padded length and not on the point count.
  job::Job().Sizes.NPTS[0] = 1000;
  job::Pattern_Control& p = job::Pattern(1);
  p.Nba = 2;
  p.Nba_Sign = -1;
  p.Fourier_Window = 10.5f;
  EXPECT_FALSE(Check_Fourier_Filter_Size(1));
  EXPECT_EQ(stop_text(), " You should diminish your maximum 2Theta/TOF/En !");
  const auto texts = job::recording_front_end().texts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[2], " Power of 2 higher than 2*(NPTS+FWINDOW)-> M(2^k)= ");
  EXPECT_EQ(job::recording_front_end().calls()[2].iv, 2048);
  EXPECT_EQ(job::recording_front_end().calls()[3].iv, 2000);
  job::Reset_Front_End();
  // Room for exactly 2048 is enough: the limit is inclusive.
  job::Job().Sizes.MaxPOINT = 2048;
  EXPECT_TRUE(Check_Fourier_Filter_Size(1));
  EXPECT_FALSE(stopped());
}

// Models that the pattern does not define stop with a message naming it.
struct Undefined_Case {
  const char* name;
  int nba, sign;
  void (*setup)();
  const char* text;
};
// GoogleTest calls this to print a failing parameter, which shows the case name instead of the
// bytes of the struct.
void PrintTo(const Undefined_Case& c, std::ostream* os) { *os << c.name; }
class Background_Undefined : public ::testing::TestWithParam<Undefined_Case> {};
TEST_P(Background_Undefined, StopsWithAMessage) {
  allocate_points(8);
  set_points(1, {0.0f, 10.0f, 20.0f});
  job::Pattern_Control& p = job::Pattern(1);
  p.Nba = GetParam().nba;
  p.Nba_Sign = GetParam().sign;
  p.Thmin = 0.0f;
  p.Thmax = 20.0f;
  p.Bkpos = 10.0f;
  // Runs after the common values, so that a case can undo just one of them, such as Bkpos or Thmax
  // set back to 0.
  GetParam().setup();
  EXPECT_FALSE(Starting_Background(1));
  EXPECT_NE(stop_text().find(GetParam().text), std::string::npos) << stop_text();
}
INSTANTIATE_TEST_SUITE_P(
    RunCases, Background_Undefined,
    ::testing::Values(
        Undefined_Case{"PolynomialWithoutOrigin", 0, 1, [] { job::Pattern(1).Bkpos = 0.0f; }, "non-zero origin Bkpos"},
        Undefined_Case{"InversePowerAtZero", 3, -1, [] { set_bk_coefficient(1, 11, 2.0f); }, "at x = 0 (point 1)"},
        Undefined_Case{"ChebychevWithoutRange", 5, -1, [] { job::Pattern(1).Thmax = 0.0f; }, "needs Thmax > Thmin"},
        Undefined_Case{"SplineUnordered", 6, -1,
                       [] {
                         // The positions are 5, 4, 3, 2, 1, 0. The first one below its predecessor
                         // is the second, which is the point the message names.
                         for (int k = 0; k < 6; ++k) job::Pattern(1).Bkg_Position[static_cast<std::size_t>(k)] = 5.0f - static_cast<float>(k);
                       },
                       "not in increasing order at point 2"}),
    [](const auto& p) { return std::string(p.param.name); });


// The background file and the additional profiles, read from files.
class Background_Files : public job::test::Temp_Dir_Test {
 protected:
  void SetUp() override {
    Temp_Dir_Test::SetUp();
    // The control code leads to job.bac, the background file; the data file name leads to
    // calc_2.bac and so on, for profiles without a code of their own.
    job::Job().Files.Control_Code = "job";
    job::Job().Files.Data_File_Names[0] = "calc";
    allocate_points(8);
    set_points(1, {10.0f, 10.5f, 11.0f, 11.5f});
  }
};

TEST_F(Background_Files, FileOnAStepAndAsLines) {
  job::Pattern_Control& p = job::Pattern(1);
  p.Nba = 1;
  write_file("job.bac", "title\n1 2\n3, 4 5\n");
  // Values are read across line ends, with blanks or commas between them. The file holds five for
  // four points, and the fifth is left over.
  ASSERT_TRUE(Starting_Background(1)) << stop_text();
  EXPECT_FLOAT_EQ(bk(4), 4.0f);
  p.Const_Step = 0;
  p.Nba = 2;
  p.Nba_Sign = -1;  // Fourier filtering starts from the file too
  write_file("job.bac", "title\n! comment\n10 7\n10.5 8\n11 9\n11.5 10\n");
  ASSERT_TRUE(Starting_Background(1)) << stop_text();
  EXPECT_FLOAT_EQ(bk(1), 7.0f);
  EXPECT_FLOAT_EQ(bk(4), 10.0f);
  // A text line before every point has a value stops with the file and line.
  write_file("job.bac", "title\n10 7\nx y\n");
  EXPECT_FALSE(Starting_Background(1));
  EXPECT_EQ(stop_text(), " Unreadable line in *.BAC at point 2 (file job.bac, line 3)");
  job::Reset_Front_End();
  write_file("job.bac", "title\n10 7\n");
  EXPECT_FALSE(Starting_Background(1));
  EXPECT_EQ(stop_text(), " End of file *.BAC : 1 of 4 values (file job.bac, line 2)");
}

TEST_F(Background_Files, AdditionalProfiles) {
  job::Pattern_Control& p = job::Pattern(1);
  p.Nba = 2;
  p.Bkg_Position[0] = 10.0f;
  p.Bkg_Position[1] = 12.0f;
  p.MORE = 2;
  p.N_Back_Profiles = 10;
  for (int k = 1; k <= 10; ++k) set_bk_coefficient(1, 277 + k, 0.0f);
  // Profile k has its weight in coefficient 277 + k. Different weights on profiles 2 and 10 show
  // that a two-digit profile number finds its own weight.
  set_bk_coefficient(1, 279, 2.0f);   // weight of profile 2
  set_bk_coefficient(1, 287, 0.5f);  // weight of profile 10
  p.Back_Profile_Codes[0] = "first";
  write_file("first.bac", "title\n1 1 1 1\n");
  for (int k = 2; k <= 10; ++k) write_file("calc_" + std::to_string(k) + ".bac", "title\n1 2 3 4\n");
  Captured out(7);
  ASSERT_TRUE(Read_Additional_Background_Profiles(1)) << stop_text();
  EXPECT_NE(out.text().find("    Background profile # 1 read from file: first.bac\n"), std::string::npos);
  EXPECT_NE(out.text().find("    Background profile #10 read from file: calc_10.bac\n"), std::string::npos);
  ASSERT_TRUE(Starting_Background(1));
  // The model heights add 0 and profile 1 has weight 0, which leaves 2*4 + 0.5*4 = 10 at the
  // fourth point.
  EXPECT_FLOAT_EQ(bk(4), 0.0f + 2.0f * 4.0f + 0.5f * 4.0f);

  // X-Y profile files: an unreadable record is nullified and reading goes on.
  Reset_Run_Setup();
  job::Reset_Front_End();
  p.N_Back_Profiles = 1;
  p.INSTR = 10;
  // With INSTR 10 six lines are passed over before the four records, so "bad" is the record of
  // point 2.
  write_file("first.bac", "1\n2\n3\n4\n5\n6\n10 5\nbad\n11 6\n11.5 7\n");
  ASSERT_TRUE(Read_Additional_Background_Profiles(1));
  EXPECT_EQ(job::recording_front_end().texts(), std::vector<std::string>{" Read background has been nullified at point: 2"});
  // A free-format profile one value short stops naming the file and line.
  Reset_Run_Setup();
  p.INSTR = 0;
  write_file("first.bac", "title\n1 2 3\n");
  EXPECT_FALSE(Read_Additional_Background_Profiles(1));
  EXPECT_NE(stop_text().find("Error reading background profile in the file: first.bac at point 4 (file first.bac, line 2)"),
            std::string::npos)
      << stop_text();
  job::Reset_Front_End();
  std::filesystem::remove("first.bac");
  EXPECT_FALSE(Read_Additional_Background_Profiles(1));
  EXPECT_EQ(stop_text(), " Error opening additional background file: first.bac");
}

}  // namespace
}  // namespace refine::setup::test
