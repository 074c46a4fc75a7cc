// Plot-file pairs of output codes 4, 5 and 6: names, the code-5 golden of
// Imax 1000 and Imin 40 (difference down 250, background down 10, phase 1
// at 0 and phase 2 at -62), marker levels of phases 9 and 12 from the codec,
// code 4 leaving Yobs and Ycalc alone, the tenths rule of its reflections,
// code 4's excluded points on free abscissae, and both files closed
// (complete on disk) when the writer returns.
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "refine/analysis/analysis.h"
#include "refine/analysis/tests/test_analysis_profile_support.h"
#include "refine/codes/codes_areas.h"

namespace refine::analysis {
namespace {

namespace tx = tavelox::textio;

class PlotFiles : public test::Analysis_File_Test {
 protected:
  // Four points 20.0 .. 20.3, excluded region [20.1, 20.12]; phases 1 and 2.
  void small_job(int npatt = 1, int n = 1) {
    test::prepare_job({npatt, 8, 8, 2});
    auto& pc = job::Pattern(n);
    pc.Step = 0.1f;
    pc.Nex = 1;
    pc.Excl_Low[0] = 20.1f;
    pc.Excl_High[0] = 20.12f;
    test::set_points(n, {20.0f, 20.1f, 20.2f, 20.3f}, {100.0f, 1000.0f, 300.0f, 80.0f}, {90.0f, 900.0f, 330.0f, 80.0f},
                     {40.0f, 45.0f, 50.0f, 55.0f});
    test::set_reflections(n, {{1, 1, 1, 1, 1, 20.05f, 3.0f}, {2, 0, 0, 1, 2, 20.25f, 2.0f}});
  }
  static std::vector<double> numbers(const std::string& line) {
    std::istringstream in(line);
    std::vector<double> v;
    double x;
    while (in >> x) v.push_back(x);
    return v;
  }
  static bool no_unit_open() {
    for (int u = 7; u <= tx::kMaxUnit; ++u)
      if (tx::unit_is_open(u)) return false;
    return true;
  }
};

TEST_F(PlotFiles, NamesOfSingleAndMultiPatternJobs) {
  small_job();
  job::Job().Files.Control_Code = "C";
  Write_Pl_Files_Prf5(1, 2, 40.0f, 1000.0f);
  EXPECT_TRUE(std::filesystem::exists("C.pl1"));
  EXPECT_TRUE(std::filesystem::exists("C.pl2"));
  small_job(12, 12);
  job::Job().Files.Control_Code = "C";
  Write_Pl_Files_Prf6(12, 2, 40.0f, 1000.0f);
  EXPECT_TRUE(std::filesystem::exists("C_12.pl1"));
  EXPECT_TRUE(std::filesystem::exists("C_12.pl2"));
  EXPECT_TRUE(no_unit_open());
}

TEST_F(PlotFiles, CodeFourWithImaxEqualToIminWritesNone) {
  small_job();
  Write_Pl_Files_Prf4(1, 2, 500.0f, 500.0f);
  EXPECT_FALSE(std::filesystem::exists("tst.pl1"));
  EXPECT_FALSE(std::filesystem::exists("tst.pl2"));
}

TEST_F(PlotFiles, CodeFiveGolden) {
  small_job();
  Write_Pl_Files_Prf5(1, 2, 40.0f, 1000.0f);
  EXPECT_TRUE(no_unit_open());
  // A = 10, B = 250, C = 62; 20.1 lies in the excluded region (difference 0).
  EXPECT_EQ(test::read_text("tst.pl1"),
            "       20.0000      100       90     -240       30\n"
            "       20.1000     1000      900     -250       35\n"
            "       20.2000      300      330     -280       40\n"
            "       20.3000       80       80     -250       45\n");
  EXPECT_EQ(test::read_text("tst.pl2"),
            "       20.0500       0 (  1  1  1)   0\n"
            "       20.2500     -62 (  2  0  0)   0\n");
}

TEST_F(PlotFiles, CodeSixGolden) {
  small_job();
  Write_Pl_Files_Prf6(1, 2, 40.0f, 1000.0f);
  EXPECT_EQ(test::read_lines("tst.pl1")[1], "       20.1000     1000.0000      900.0000     -250.0000       35.0000");
  EXPECT_EQ(test::read_lines("tst.pl2")[1], "       20.2500     -62 (  2  0  0)   0");
}

TEST_F(PlotFiles, MarkerLevelsFollowTheCodecForPhasesNineToSixteen) {
  small_job();
  job::Job().Control.Nph = 12;
  test::set_reflections(1, {{1, 0, 0, 1, 3, 25.0f, 2.0f}, {1, 0, 0, 1, 9, 26.0f, 2.0f}, {1, 0, 0, 1, 12, 27.0f, 2.0f}});
  Write_Pl_Files_Prf4(1, 3, 40.0f, 1000.0f);
  const auto l4 = test::read_lines("tst.pl2");
  ASSERT_EQ(l4.size(), 3u);
  const double want4[] = {7.0, 1.0, -2.0};  // 10 - phase
  for (std::size_t k = 0; k < 3; ++k) {
    const auto v = numbers(l4[k]);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_DOUBLE_EQ(v[1], want4[k]) << k;
    EXPECT_DOUBLE_EQ(v[2], 0.8);
  }
  Write_Pl_Files_Prf5(1, 3, 40.0f, 1000.0f);
  const auto l5 = test::read_lines("tst.pl2");
  const int want5[] = {62 - 3 * 62, 62 - 9 * 62, 62 - 12 * 62};
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(static_cast<int>(numbers(l5[k].substr(14, 8))[0]), want5[k]) << k;
}

TEST_F(PlotFiles, CodeFourZeroesOnlyItsOwnCopy) {
  small_job();
  const auto& a = job::Job().Arrays;
  Write_Pl_Files_Prf4(1, 2, 40.0f, 1000.0f);
  EXPECT_FLOAT_EQ(a.Y(1, 0), 1000.0f);
  EXPECT_FLOAT_EQ(a.YC(1, 0), 900.0f);
  const auto l = test::read_lines("tst.pl1");
  // Point 2 (20.1) lies in the region: zeros. The edge record lo - Step (20.0)
  // follows point 1, and hi + Step (20.22) follows point 2 (same tenth as 20.12).
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(numbers(l[0]), (std::vector<double>{20.0, 100.0, 90.0, 10.0}));
  EXPECT_NEAR(numbers(l[1])[0], 20.0, 1e-5);
  EXPECT_EQ(numbers(l[1])[1], 0.0);
  EXPECT_NEAR(numbers(l[2])[0], 20.1, 1e-5);
  EXPECT_EQ(numbers(l[2])[1], 0.0);
  EXPECT_EQ(numbers(l[2])[2], 0.0);
  EXPECT_NEAR(numbers(l[3])[0], 20.22, 1e-5);
  // Reflections: 20.05 is not strictly inside [201, 201] tenths; written.
  EXPECT_EQ(test::read_lines("tst.pl2").size(), 2u);
}

TEST_F(PlotFiles, CodeFourSkipsReflectionsStrictlyInsideARegion) {
  small_job();
  auto& pc = job::Pattern(1);
  pc.Excl_Low[0] = 30.0f;
  pc.Excl_High[0] = 40.0f;
  test::set_reflections(1, {{1, 0, 0, 1, 1, 30.0f, 2.0f}, {1, 1, 0, 1, 1, 35.0f, 2.0f}, {1, 1, 1, 1, 1, 40.05f, 2.0f}});
  Write_Pl_Files_Prf4(1, 3, 40.0f, 1000.0f);
  const auto l = test::read_lines("tst.pl2");
  ASSERT_EQ(l.size(), 2u);
  EXPECT_NEAR(numbers(l[0])[0], 30.0, 1e-4);
  EXPECT_NEAR(numbers(l[1])[0], 40.05, 1e-4);
  // Codes 5 and 6 write every reflection.
  Write_Pl_Files_Prf5(1, 3, 40.0f, 1000.0f);
  EXPECT_EQ(test::read_lines("tst.pl2").size(), 3u);
}

TEST_F(PlotFiles, CorrectedPositionsUseTheTwoThetaRule) {
  small_job();
  job::Global_Slot(1, 1).Value = 0.1f;
  job::Global_Slot(1, 2).Value = 0.2f;
  job::Global_Slot(1, 3).Value = 0.3f;
  test::set_reflections(1, {{1, 0, 0, 1, 1, 60.0f, 2.0f}});
  for (int job_code : {0, 3}) {
    SCOPED_TRACE(job_code);
    job::Pattern(1).Job = job_code;
    Write_Pl_Files_Prf5(1, 1, 40.0f, 1000.0f);
    // cos(30 deg) = 0.866025, cos(60 deg) = 0.5, sin(60 deg) = 0.866025.
    const double want = job_code == 3 ? 60.0 + 0.1 + 0.2 * 0.5 + 0.3 * 0.866025 : 60.0 + 0.1 + 0.2 * 0.866025 + 0.3 * 0.866025;
    EXPECT_NEAR(numbers(test::read_lines("tst.pl2")[0].substr(0, 14))[0], want, 2e-4);
  }
}

// A time of flight and an energy are drawn where the profile file puts their
// reflections: t = zero + Dtt1 d + Dtt2 d^2 (the stored position holds
// Dtt1 d) and E = Dtt1/d + Dtt2/d^2; the 2theta shifts would put them
// thousands of microseconds off.
TEST_F(PlotFiles, TimeOfFlightAndEnergyPositionsFollowTheirConversion) {
  small_job();
  job::Global_Slot(1, 1).Value = 3.0f;     // zero
  job::Global_Slot(1, 2).Value = 2500.0f;  // Dtt1
  job::Global_Slot(1, 3).Value = 5.0f;     // Dtt2
  job::Pattern(1).Dtt2_Eff = 5.0f;
  job::Resolution(1).Zero_i = 1.0f;
  test::set_reflections(1, {{1, 1, 0, 0, 1, 5000.0f, 2.0f}});
  job::Pattern(1).Uni = 1;
  Write_Pl_Files_Prf5(1, 1, 40.0f, 1000.0f);
  EXPECT_NEAR(numbers(test::read_lines("tst.pl2")[0].substr(0, 14))[0], 3.0 + 2500.0 * 2.0 + 5.0 * 4.0 + 1.0, 1e-3);
  job::Pattern(1).Uni = 2;
  test::set_reflections(1, {{1, 1, 0, 0, 1, 1250.0f, 2.0f}});
  Write_Pl_Files_Prf4(1, 1, 40.0f, 1000.0f);
  EXPECT_NEAR(numbers(test::read_lines("tst.pl2")[0])[0], 2500.0 / 2.0 + 5.0 / 4.0, 1e-3);
}

// Code 4 on free abscissae (two-decimal texts, as an X,Y,Sigma file holds
// them) with the regions 20.00-25.00 and 47.00-48.50: zeros exactly at the
// points within the limits, those on a limit too, as the profile file's
// difference column has them. A point written with its own Yobs is kept;
// the zero records that close each gap are not points.
TEST_F(PlotFiles, CodeFourOnFreeAbscissaeZeroesThePointsWithinTheLimits) {
  const auto x = [](int h) { return static_cast<float>(static_cast<double>(h) / 100.0); };
  const std::vector<int> h{1998, 2000, 2002, 2496, 2498, 2500, 2502, 4696, 4698, 4700, 4702, 4850, 4852};
  const struct {
    const char* name;
    int lo1, hi1, lo2, hi2;  // hundredths
    std::vector<int> kept;
  } cases[] = {{"limits on points", 2000, 2500, 4700, 4850, {1998, 2502, 4696, 4698, 4852}},
               {"limits between points", 1999, 2499, 4699, 4851, {1998, 2500, 2502, 4696, 4698, 4852}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::prepare_job({1, 16, 8, 1});
    auto& pc = job::Pattern(1);
    pc.Const_Step = 0;
    pc.Step = 0.02f;
    pc.Nex = 2;
    pc.Excl_Low[0] = x(c.lo1);
    pc.Excl_High[0] = x(c.hi1);
    pc.Excl_Low[1] = x(c.lo2);
    pc.Excl_High[1] = x(c.hi2);
    std::vector<float> t, y, yc, bk;
    for (int v : h) {
      t.push_back(x(v));
      y.push_back(100.0f);
      yc.push_back(90.0f);
      bk.push_back(10.0f);
    }
    test::set_points(1, t, y, yc, bk);
    test::set_reflections(1, {{1, 1, 1, 1, 1, 30.0f, 3.0f}});
    Write_Pl_Files_Prf4(1, 1, 40.0f, 1000.0f);
    std::vector<int> written;  // points written with their Yobs, in hundredths
    for (const auto& l : test::read_lines("tst.pl1")) {
      const auto v = numbers(l);
      ASSERT_EQ(v.size(), 4u) << l;
      if (v[1] != 0.0) written.push_back(static_cast<int>(std::lround(v[0] * 100.0)));
    }
    EXPECT_EQ(written, c.kept);
  }
}

}  // namespace
}  // namespace refine::analysis
