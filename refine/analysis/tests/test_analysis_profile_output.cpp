// The graphics-file writer (blocks and counts as a small parser reads them,
// the streamed file equal to the line form, replacement on a second write,
// asterisks past the y field) and the per-pattern step of the final writing
// that picks the profile or plot writer by Prf.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "refine/analysis/analysis.h"
#include "refine/analysis/analysis_internal.h"
#include "refine/analysis/analysis_profile_common.h"
#include "refine/analysis/tests/test_analysis_profile_support.h"
#include "refine/codes/codes_areas.h"

namespace refine::analysis {
namespace {

class GraphicsFile : public test::Analysis_File_Test {};

// Curves of 5, 0 and 7 points: the count line says 3, and each block's
// "NUMBER OF POINTS" is the number of point lines a parser finds in it.
TEST_F(GraphicsFile, BlockCountsAgreeWithThePointLines) {
  // The fourth and fifth points are there to overflow: 10000000.000000 and -1000000.000000 both
  // need 15 characters, one more than the y field has.
  const std::vector<float> x5{0.0f, 1.5f, 2.0f, 999.5f, 3.0f}, y5{1.0f, -2.0f, 3.0f, 1.0e7f, -1.0e6f};
  const std::vector<float> x7(7, 0.5f), y7(7, 0.25f);
  detail::Graphics_File g;
  g.main_legends = {"first", "second"};
  g.x_legend = "2Theta (degrees)";
  g.curves = {{" a", " A ", "1.0", "RGB(  0,  0,255)", "0", x5, y5},
              {" b", " B ", "0.0", "RGB(  0,  0,  0) ", "1", {}, {}},
              {" c", " C ", "1.5", "RGB(255,  0,  0) ", "1", x7, y7}};
  ASSERT_TRUE(detail::Write_Graphics_File("g.pgf", g));
  ASSERT_TRUE(detail::Write_Graphics_File("g.pgf", g));  // replaced, not appended
  const auto lines = test::read_lines("g.pgf");
  // The streamed file and the in-memory lines must agree line for line. After the second write
  // this also shows the replacement, since appended text would double the number of lines.
  EXPECT_EQ(lines, detail::Graphics_File_Lines(g));
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[2], "# 07-03-2011  at 09:05:41");
  EXPECT_EQ(lines[5], "# MAIN LEGEND TEXT:  first");
  EXPECT_EQ(lines[6], "# MAIN LEGEND TEXT:  second");
  // Parse: the count line, then blocks of 11 setting lines and points.
  std::size_t at = 0;
  while (at < lines.size() && lines[at].rfind("# NUMBER OF PATTERNS:", 0) != 0) ++at;
  // When no count line exists the search ends at lines.size(), and the indexing below would run
  // past the end.
  ASSERT_LT(at, lines.size());
  EXPECT_EQ(lines[at], "# NUMBER OF PATTERNS:            3          ");
  EXPECT_EQ(lines[at].size(), 44u);
  std::vector<std::size_t> said, found;
  // Collects two independent counts per block: what its heading says, and how many point lines
  // follow. A row of dashes opens a block with a count of 0, so a curve without points still gets
  // an entry. It has to come before the block's points, because found.back() needs an element.
  for (std::size_t k = at + 1; k < lines.size(); ++k) {
    if (lines[k] == "#" + std::string(128, '-')) found.push_back(0);
    if (lines[k].rfind("#  NUMBER OF POINTS : ", 0) == 0) said.push_back(std::stoul(lines[k].substr(22)));
    // Settings and headings begin with '#', so any other line that is not empty is a point.
    if (!lines[k].empty() && lines[k][0] != '#') ++found.back();
  }
  EXPECT_EQ(said, (std::vector<std::size_t>{5, 0, 7}));
  EXPECT_EQ(found, said);
  EXPECT_EQ(lines.back(), "# END OF FILE ");
  // y of 10^7 and of -10^6 pass F14.6: asterisks.
  const auto first = std::find(lines.begin(), lines.end(), "#        DATA: X Y  ") - lines.begin();
  // Points start one line below the DATA heading, which puts the fourth point at + 4. Its x takes
  // 10 characters and the y field is 14 asterisks.
  EXPECT_EQ(lines[static_cast<std::size_t>(first) + 4], "999.500000**************");
  EXPECT_EQ(lines[static_cast<std::size_t>(first) + 5], "  3.000000**************");
  EXPECT_EQ(lines[static_cast<std::size_t>(first) + 2], "  1.500000     -2.000000");
}

TEST_F(GraphicsFile, AnUnwritableFileIsReported) {
  detail::Graphics_File g;
  EXPECT_FALSE(detail::Write_Graphics_File("no_such_folder/g.pgf", g));
  EXPECT_NE(job::test::run_error().find("no_such_folder/g.pgf"), std::string::npos);
}

// ---------------------------------------------------------------------------
// The final writing's step.
// ---------------------------------------------------------------------------
class PatternProfileOutput : public test::Analysis_File_Test {
 protected:
  // Three points and one reflection of phase 1. The smallest value, 3, is a background and the
  // largest, 80, an observed intensity, so a range taken from one curve alone would not give both.
  void small_job(int prf) {
    test::prepare_job({1, 8, 8, 1});
    job::Pattern(1).Prf = prf;
    test::set_points(1, {10.0f, 10.1f, 10.2f}, {5.0f, 80.0f, 7.0f}, {6.0f, 75.0f, 9.0f}, {4.0f, 3.0f, 5.0f});
    test::set_reflections(1, {{1, 1, 1, 1, 1, 10.1f, 2.0f}});
  }
};

TEST_F(PatternProfileOutput, InputsOfTheWriters) {
  small_job(3);
  job::Job().Control.Nph = 2;
  job::Phase(2).Nvk = 2;
  test::set_reflections(1, {{1, 1, 1, 1, 1, 10.1f, 2.0f}, {1, 0, 0, 1, 2, 10.2f, 2.0f}});
  // Excluding phase 2 takes its reflection out of the count, so nrefl is 1 of the two listed,
  // while its Nvk of 2 still appears in nvktot.
  job::Phase(2).Phase_Excluded = true;
  const Profile_Output_Values v = Profile_Output_Inputs(1);
  EXPECT_EQ(v.nrefl, 1);
  EXPECT_EQ(v.nvktot, 2);
  EXPECT_FLOAT_EQ(v.ymin, 3.0f);
  EXPECT_FLOAT_EQ(v.ymax, 80.0f);
}

TEST_F(PatternProfileOutput, WriterByOutputCode) {
  struct Case {
    const char* name;
    int prf;
    const char* file;
    const char* first_line;  // "" when the file is empty
  };
  // Each row names the file and the beginning of its first line for one output code. Codes 3 and
  // -3 begin alike, and an unknown code still creates tst.prf but leaves it empty.
  const Case cases[] = {
      {"block_layout", 1, "tst.prf", "Test profile"},
      {"igor", 2, "tst.prf", "IGOR"},
      {"columns", 3, "tst.prf", "Test profile"},
      {"columns_beside", -3, "tst.prf", "Test profile"},
      {"plot_pair_4", 4, "tst.pl1", "    10.0000    "},
      {"plot_pair_5", 5, "tst.pl1", "       10.0000"},
      {"plot_pair_6", 6, "tst.pl1", "       10.0000"},
      {"grace", 7, "tst.agr", "# Grace project file"},
      {"unknown_code_empty_file", 9, "tst.prf", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    small_job(c.prf);
    EXPECT_TRUE(Write_Pattern_Profile_Output(1));
    ASSERT_TRUE(std::filesystem::exists(c.file));
    const auto lines = test::read_lines(c.file);
    if (std::string(c.first_line).empty()) {
      EXPECT_TRUE(lines.empty());
    } else {
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines[0].substr(0, std::string(c.first_line).size()), c.first_line);
    }
    // Whatever writer was chosen, the profile unit must be closed on return.
    EXPECT_FALSE(tavelox::textio::unit_is_open(job::kProfileUnit));
    // Several codes share a file name. Without the removal a case could pass on the file that the
    // case before it left behind.
    std::filesystem::remove(c.file);
  }
}

TEST_F(PatternProfileOutput, NothingForCodeZeroIntegratedOrSearchJobs) {
  const struct {
    const char* name;
    // Each row departs in one setting from a job that would write tst.prf. All of the settings are
    // assigned again in every round, so nothing carries over from the row before.
    int prf, cry;
    bool integrated, excluded;
  } cases[] = {{"prf_0", 0, 0, false, false},
               {"search_job", 3, 2, false, false},
               {"integrated_intensities", 3, 0, true, false},
               {"pattern_excluded", 3, 0, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    small_job(c.prf);
    job::Job().Control.Cry = c.cry;
    job::Job().Files.Int[0] = c.integrated;
    job::Job().Sizes.Pattern_Flag[0] = c.excluded ? 0 : 1;
    // Nothing to write counts as success: the step returns true and creates no file.
    EXPECT_TRUE(Write_Pattern_Profile_Output(1));
    EXPECT_FALSE(std::filesystem::exists("tst.prf"));
  }
}

TEST_F(PatternProfileOutput, AProfileFileThatCannotBeOpenedStopsTheJob) {
  small_job(3);
  job::Job().Files.Control_Code = "no_such_folder/tst";
  // Unlike a .calc file that cannot be created, a profile file that cannot be opened returns false
  // and also requests a stop, with the file name in the stop text.
  EXPECT_FALSE(Write_Pattern_Profile_Output(1));
  EXPECT_TRUE(job::test::recorder().stop_requested());
  EXPECT_NE(job::test::recorder().stop_text().find("no_such_folder/tst.prf"), std::string::npos)
      << job::test::recorder().stop_text();
}

}  // namespace
}  // namespace refine::analysis
