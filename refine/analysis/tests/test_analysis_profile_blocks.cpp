// The block layout of the profile file (Prf 1): a golden checked by hand
// (17 points in blocks of 8, 8 and 1), the intensity format by ymax, the
// scaling of intensities that F7.0 cannot hold, ten phases on two count lines
// and empty blocks of an empty reflection list.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "refine/analysis/analysis.h"
#include "refine/analysis/tests/test_analysis_profile_support.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_run_files.h"

namespace refine::analysis {
namespace {

namespace tx = tavelox::textio;

// One row of the format table: the ymax and the extreme intensities given to
// Block_Layout_Format_For, then the decimals and the factor expected back.
struct Format_Case {
  const char* name;
  float ymax, lowest, highest;
  int decimals;
  float scale;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Format_Case; without it a failing row prints as raw bytes.
void PrintTo(const Format_Case& c, std::ostream* os) { *os << c.name << " (ymax " << c.ymax << ")"; }

class BlockLayoutFormat : public ::testing::TestWithParam<Format_Case> {};

TEST_P(BlockLayoutFormat, DecimalsAndScale) {
  const Format_Case& c = GetParam();
  const Block_Layout_Format f = Block_Layout_Format_For(c.ymax, c.lowest, c.highest);
  EXPECT_EQ(f.Decimals, c.decimals);
  EXPECT_FLOAT_EQ(f.Scale, c.scale);
  // A number too wide for its field comes out as asterisks, so both scaled extremes are formatted.
  // The lowest matters because a minus sign takes one of the seven places: -2.0e5 needs eight as
  // "-200000.", but times 0.1 it is "-20000." and fits.
  for (float v : {c.lowest * f.Scale, c.highest * f.Scale})
    EXPECT_EQ(tx::fmt_f(v, 7, f.Decimals).find('*'), std::string::npos) << v;
}

// F7.0 holds six digits before the point: 999999 up, -99999 down.
const Format_Case kFormatCases[] = {
    {"below_100", 99.99f, 0.0f, 99.99f, 4, 1.0f},
    {"at_100", 100.0f, 0.0f, 100.0f, 3, 1.0f},
    {"at_1000", 1000.0f, 0.0f, 1000.0f, 2, 1.0f},
    {"at_10000", 10000.0f, 0.0f, 10000.0f, 1, 1.0f},
    {"at_100000", 100000.0f, 0.0f, 100000.0f, 0, 1.0f},
    {"five_e5_gives_f7_0", 5.0e5f, 0.0f, 5.0e5f, 0, 1.0f},
    {"largest_that_fits_is_unchanged", 999999.0f, 0.0f, 999999.0f, 0, 1.0f},
    {"ten_e7_scaled_by_100", 1.0e7f, 0.0f, 1.0e7f, 0, 0.01f},
    {"ten_e8_scaled_by_1000", 1.0e8f, 0.0f, 1.0e8f, 0, 0.001f},
    {"deep_negative_scaled", 5.0e4f, -2.0e5f, 5.0e4f, 0, 0.1f},
};
// The row name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BlockLayoutFormat, ::testing::ValuesIn(kFormatCases),
                         [](const auto& p) { return std::string(p.param.name); });

class BlockLayout : public test::Analysis_File_Test {
 protected:
  // Seventeen points from 10.00 in steps of 0.05, Yobs 100 + i, Ycalc 99.5 + i;
  // one reflection of each of two phases, phase 2 with one propagation vector.
  void small_job() {
    test::prepare_job({1, 32, 16, 2});
    auto& pc = job::Pattern(1);
    pc.Prf = 1;
    pc.Lambda1 = 1.54056f;
    pc.Lambda2 = 1.54439f;
    pc.Thmin = 10.0f;
    pc.Step = 0.05f;
    // Sixteen steps of 0.05 from 10.0, in agreement with the seventeen points set below.
    pc.Thmax = 10.8f;
    // Three different values, so that a swap of two slots shows in the fourth line of the golden.
    job::Global_Slot(1, 1).Value = 0.01f;
    job::Global_Slot(1, 2).Value = 0.02f;
    job::Global_Slot(1, 3).Value = -0.01f;
    job::Phase(2).Nvk = 1;
    codes::Vector(2, 1).K[0].Value = 0.5f;
    std::vector<float> x, y, yc, bk;
    for (int i = 0; i < 17; ++i) {
      x.push_back(10.0f + 0.05f * static_cast<float>(i));
      y.push_back(100.0f + static_cast<float>(i));
      yc.push_back(99.5f + static_cast<float>(i));
      bk.push_back(90.0f);
    }
    test::set_points(1, x, y, yc, bk);
    // The last number of each reflection is its propagation vector, 0 for none; the golden's final
    // line repeats them as 0 and 1.
    test::set_reflections(1, {{1, 1, 1, 1, 1, 28.44188f, 3.135532f, 0}, {1, 0, 0, 2, 2, 16.3f, 5.4309f, 1}});
  }
  // The counts must match the lists the job holds, as they are passed on unchecked. ymax is passed
  // on too and need not be the true maximum of the points.
  std::vector<std::string> write(int nrefl, int nvktot, float ymax) {
    // EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns lines.
    EXPECT_EQ(tx::open_unit(job::kProfileUnit, "tst.prf", tx::OpenMode::Write), 0);
    Write_Prf_File(1, nvktot, nrefl, job::Global_Slot(1, 1).Value, ymax);
    tx::close_unit(job::kProfileUnit);
    return test::read_lines("tst.prf");
  }
};

TEST_F(BlockLayout, SmallJobGolden) {
  small_job();
  write(2, 1, 116.0f);
  // With ymax 116 the intensities take three decimals, and 116.000 just fills seven places before
  // the separating blank. Positions appear as stored, 28.44188 as 28.442, although the three
  // global corrections are not zero.
  EXPECT_EQ(test::read_text("tst.prf"),
            "Test profile    CELL:    5.43090   5.43090   5.43090   90.0000   90.0000   90.0000   SPGR: F d -3 m"
            "               TEMP:    295.00\n"
            "3111   1.0000   0.0100\n"
            "  10.800  10.000 0.05000       8       0\n"
            "  2     17   1.54056   1.54439   0.01000   0.02000  -0.01000\n"
            "    1    1    0    1\n"
            "100.000 101.000 102.000 103.000 104.000 105.000 106.000 107.000 \n"
            "108.000 109.000 110.000 111.000 112.000 113.000 114.000 115.000 \n"
            "116.000 \n"
            " 99.500 100.500 101.500 102.500 103.500 104.500 105.500 106.500 \n"
            "107.500 108.500 109.500 110.500 111.500 112.500 113.500 114.500 \n"
            "115.500 \n"
            " 159482241 310476928\n"
            "  28.442  16.300\n"
            "       0\n"
            "   0.50000   0.00000   0.00000\n"
            "  0  1\n");
}

TEST_F(BlockLayout, TenPhasesEmptyListsAndRegions) {
  small_job();
  job::Job().Control.Nph = 10;
  job::Phase(2).Nvk = 0;
  auto& pc = job::Pattern(1);
  pc.Nex = 2;
  // The first region ends on the first point, 10.00, yet each intensity block must still take
  // three lines: excluded points are not dropped.
  pc.Excl_Low = {5.0f, 150.0f};
  pc.Excl_High = {10.0f, 180.0f};
  test::set_reflections(1, {});
  const auto lines = write(0, 0, 116.0f);
  auto count = [](const std::string& l) {
    std::istringstream in(l);
    int v, k = 0;
    while (in >> v) ++k;
    return k;
  };
  // Four header lines, two count lines, three lines each of Yobs and Ycalc, one empty line each
  // for codes and positions, the number of regions and the two regions.
  ASSERT_EQ(lines.size(), 4u + 2u + 3u + 3u + 2u + 1u + 2u);
  // Two numbers for each phase, its reflections and its propagation vectors: eight phases fill the
  // first line and the other two give four numbers.
  EXPECT_EQ(count(lines[4]), 16);
  EXPECT_EQ(count(lines[5]), 4);
  EXPECT_EQ(lines[12], "");  // codes
  EXPECT_EQ(lines[13], "");  // positions
  EXPECT_EQ(lines[14], "       2");
  EXPECT_EQ(lines[15], "    5.00   10.00");
  EXPECT_EQ(lines[16], "  150.00  180.00");
}

TEST_F(BlockLayout, IntensitiesPastF7ZeroAreScaledWithOneListingLine) {
  small_job();
  auto& a = job::Job().Arrays;
  for (std::size_t i = 0; i < 17; ++i) {
    a.Y(i, 0) = 1.0e8f;
    a.YC(i, 0) = 2.5e7f;
  }
  // The writer reports the scaling on the listing unit, so that unit has to be open before the
  // profile is written.
  ASSERT_EQ(tx::open_unit(job::kListingUnit, "tst.out", tx::OpenMode::Write), 0);
  const auto lines = write(2, 1, 1.0e8f);
  tx::close_unit(job::kListingUnit);
  EXPECT_EQ(lines[5], "100000. 100000. 100000. 100000. 100000. 100000. 100000. 100000. ");
  EXPECT_EQ(lines[8], " 25000.  25000.  25000.  25000.  25000.  25000.  25000.  25000. ");
  for (const auto& l : lines) EXPECT_EQ(l.find('*'), std::string::npos) << l;
  const auto listing = test::read_lines("tst.out");
  ASSERT_EQ(listing.size(), 1u);
  EXPECT_EQ(listing[0], " => Profile file of pattern 1: intensities multiplied by 10**(-3) to fit their F7.0 fields");
}

TEST_F(BlockLayout, FilesThatFitAreUnchangedAndWriteNoListingLine) {
  small_job();
  // Opened here as well, so that an empty listing shows that nothing was reported, not that there
  // was nowhere to write.
  ASSERT_EQ(tx::open_unit(job::kListingUnit, "tst.out", tx::OpenMode::Write), 0);
  const auto lines = write(2, 1, 116.0f);
  tx::close_unit(job::kListingUnit);
  EXPECT_EQ(lines[5].substr(0, 8), "100.000 ");
  EXPECT_TRUE(test::read_lines("tst.out").empty());
}

}  // namespace
}  // namespace refine::analysis
