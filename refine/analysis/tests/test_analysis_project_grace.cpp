// The Grace project file: the line count of every fixed section, the points
// of each data set as a small parser counts them, number formats and major
// ticks by the intensity maximum (1000 takes 3 decimals) and by the
// time-of-flight range (20000 us gives 4000), tick rows by phase (phase 9
// eight units down), names, the title rule and excluded points.
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/analysis/analysis.h"
#include "refine/analysis/tests/test_analysis_profile_support.h"
#include "refine/codes/codes_areas.h"

namespace refine::analysis {
namespace {

class GraceProject : public test::Analysis_File_Test {
 protected:
  // Six points 10.0 .. 10.5 with the excluded region [10.1, 10.2] (two
  // points on its limits); reflections of phases 1, 2 and 9.
  void small_job(float scale = 1.0f) {
    test::prepare_job({1, 16, 16, 9});
    auto& pc = job::Pattern(1);
    pc.Prf = 7;
    pc.Nex = 1;
    pc.Excl_Low[0] = 10.1f;
    pc.Excl_High[0] = 10.2f;
    std::vector<float> y, yc;
    for (float v : {100.0f, 400.0f, 1000.0f, 600.0f, 200.0f, 120.0f}) y.push_back(v * scale);
    for (float v : {110.0f, 380.0f, 900.0f, 640.0f, 190.0f, 100.0f}) yc.push_back(v * scale);
    test::set_points(1, {10.0f, 10.1f, 10.2f, 10.3f, 10.4f, 10.5f}, y, yc, {50, 50, 50, 50, 50, 50});
    test::set_reflections(1, {{1, 1, 1, 1, 1, 10.05f, 3.0f}, {2, 0, 0, 1, 2, 10.15f, 2.0f}, {2, 2, 0, 1, 9, 10.45f, 1.5f}});
  }
  std::vector<std::string> write(float ymax, const std::string& name = "tst.agr") {
    Write_Grace_Project(1, 3, ymax, job::Job().Sizes.NPTS[0]);
    return test::read_lines(name);
  }
  // Data lines of set s: the lines after "@target G0.Ss" and "@type xy".
  static std::vector<std::string> set_lines(const std::vector<std::string>& l, int s) {
    const auto it = std::find(l.begin(), l.end(), "@target G0.S" + std::to_string(s));
    std::vector<std::string> out;
    if (it == l.end() || it + 1 == l.end() || *(it + 1) != "@type xy") return out;
    for (auto k = it + 2; k != l.end() && (*k)[0] != '@'; ++k) out.push_back(*k);
    return out;
  }
};

TEST_F(GraceProject, SectionLineCounts) {
  small_job();
  const auto l = write(1000.0f);
  struct Section {
    const char* first;
    int lines;
  };
  // The sections in order with the first line of each.
  const Section sections[] = {
      {"# Grace project file", 7},
      {"@map font 0 to \"Times-Roman\", \"Times-Roman\"", 14},
      {"@map color 0 to (255, 255, 255), \"white\"", 16},
      {"@reference date 0", 13},
      {"@timestamp off", 7},
      {"@r0 off", 35},
      {"@g0 on", 11},
      {"@    world xmin       10.00000", 10},
      {"@    title \" Test profile \"", 8},
      {"@    xaxes scale Normal", 108},
      {"@    legend on", 16},
      {"@    frame type 0", 7},
      {"@    s0 hidden false", 49},
      {"@    s1 hidden false", 49},
      {"@    s2 hidden false", 49},
      {"@    s3 hidden false", 49},
      {"@target G0.S0", 0},
  };
  std::size_t at = 0;
  for (const Section& s : sections) {
    SCOPED_TRACE(s.first);
    ASSERT_LT(at, l.size());
    EXPECT_EQ(l[at], s.first);
    at += static_cast<std::size_t>(s.lines);
  }
  EXPECT_EQ(at, 448u);
  EXPECT_EQ(l[56], "@timestamp def  \"    Date: 07/03/2011  Time: 09:05:41.000\"");
  EXPECT_EQ(l[91], "@r4 line 0, 0, 0, 0");
  EXPECT_EQ(l[121 + 4], "@    xaxis  on");
  EXPECT_EQ(l[121 + 4 + 51], "@    yaxis  on");
  EXPECT_EQ(l[121 + 106], "@    altxaxis  off");
  // Every set line carries its set's prefix; the legends close the blocks.
  for (int s = 0; s < 4; ++s)
    for (int k = 0; k < 49; ++k)
      EXPECT_EQ(l[252 + static_cast<std::size_t>(49 * s + k)].substr(0, 8), "@    s" + std::to_string(s) + " ");
  EXPECT_EQ(l[252 + 48], "@    s0 legend  \"Yobs\"");
  EXPECT_EQ(l[252 + 49 + 2], "@    s1 symbol 0");
  EXPECT_EQ(l[252 + 3 * 49 + 10], "@    s3 symbol char 124");
}

TEST_F(GraceProject, SetsHoldThePointsOutsideTheRegions) {
  small_job();
  const auto l = write(1000.0f);
  // Points 10.1 and 10.2 lie on the region's limits: four of six remain.
  for (int s = 0; s < 3; ++s) EXPECT_EQ(set_lines(l, s).size(), 4u) << s;
  // Reflection 10.15 lies inside the region.
  const auto ticks = set_lines(l, 3);
  ASSERT_EQ(ticks.size(), 2u);
  // M = 1000: 3 decimals, u = 62; phase 9 eight units down.
  EXPECT_EQ(ticks[0], "    10.05000         0");
  EXPECT_EQ(ticks[1], "    10.45000      -496");
  EXPECT_EQ(set_lines(l, 0)[0], "    10.00000     100.000");
  // b = d - M/4; d of an excluded point counts 0 in the world minimum.
  EXPECT_EQ(set_lines(l, 2)[0], "    10.00000    -260.000");
  EXPECT_EQ(l[105], "@    world ymin        -290.00");
  EXPECT_EQ(l[106], "@    world ymax        1000.00");
  // World x limits are the first and last points, whatever the regions.
  EXPECT_EQ(l[103], "@    world xmin       10.00000");
  EXPECT_EQ(l[104], "@    world xmax       10.50000");
}

TEST_F(GraceProject, FormatsAndTicksByTheMaximum) {
  struct Case {
    const char* name;
    float ymax;
    const char* y_text;  // Yobs (100) of the first point
    const char* ytick;
  };
  const Case cases[] = {
      {"below_1000_range_doubles_once", 999.0f, "    100.0000", "@    yaxis  tick major     200"},
      {"at_1000", 1000.0f, "     100.000", "@    yaxis  tick major    1000"},
      {"at_10000", 10000.0f, "      100.00", "@    yaxis  tick major   10000"},
      {"at_1e6", 1.0e6f, "        100.", "@    yaxis  tick major 1000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    small_job();
    const auto l = write(c.ymax);
    EXPECT_EQ(set_lines(l, 0)[0].substr(12), c.y_text);
    EXPECT_NE(std::find(l.begin(), l.end(), c.ytick), l.end());
    EXPECT_NE(std::find(l.begin(), l.end(), "@    xaxis  tick major      10"), l.end());
  }
}

TEST_F(GraceProject, TimeOfFlightSpacingDoublesToFourThousand) {
  small_job();
  auto& a = job::Job().Arrays;
  job::Pattern(1).Uni = 1;
  job::Pattern(1).Nex = 0;
  for (std::size_t i = 0; i < 6; ++i) a.TXV(i, 0) = 1000.0f + 4000.0f * static_cast<float>(i);  // 20000 us
  const auto l = write(1000.0f);
  EXPECT_NE(std::find(l.begin(), l.end(), "@    xaxis  tick major    4000"), l.end());
  EXPECT_NE(std::find(l.begin(), l.end(), "@    xaxis  label \"T.O.F.(micro-seconds)\""), l.end());
  EXPECT_EQ(set_lines(l, 0)[0], "    1000.000     100.000");
}

TEST_F(GraceProject, NamesTitlesAndAnEmptyReflectionList) {
  small_job();
  job::Job().Files.Title = "COMM  silicon";
  test::set_reflections(1, {});
  Write_Grace_Project(1, 0, 1000.0f, 6);
  auto l = test::read_lines("tst.agr");
  EXPECT_EQ(l[113], "@    title \"   silicon \"");
  EXPECT_EQ(l.back(), "@type xy");
  job::Job().Sizes.NPATT = 12;
  Write_Grace_Project(1, 0, 1000.0f, 6);
  EXPECT_TRUE(std::filesystem::exists("tst_1.agr"));
}

TEST_F(GraceProject, AFileThatCannotBeWrittenIsReportedAndTheRunGoesOn) {
  small_job();
  job::Job().Files.Control_Code = "no_such_folder/tst";
  Write_Grace_Project(1, 3, 1000.0f, 6);
  EXPECT_TRUE(job::Job().Front_End.Run_Error_Flag);
  EXPECT_NE(job::test::run_error().find("no_such_folder/tst.agr"), std::string::npos) << job::test::run_error();
  EXPECT_FALSE(job::test::recorder().stop_requested());
}

}  // namespace
}  // namespace refine::analysis
