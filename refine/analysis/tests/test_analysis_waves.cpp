// The IGOR waves file (Prf 2): a golden of a small observed pattern checked
// by hand (Ym 1000 with two phases: g 33, q 8, tick -33, phase-2 offset -41,
// bar level -74), the calculated and time-of-flight variants, twelve
// excluded regions and phase numbers of 10 and more written whole.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "refine/analysis/analysis.h"
#include "refine/analysis/tests/test_analysis_profile_support.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_run_files.h"

namespace refine::analysis {
namespace {

namespace tx = tavelox::textio;

// Fixture for the Prf 2 writer: small_job fills the job, write runs the writer and reads the file
// back. The base class supplies the working directory that holds tst.prf and the fixed clock, 7
// March 2011 09:05:41, which the expected date strings depend on.
class IgorWaves : public test::Analysis_File_Test {
 protected:
  // Four points 10.0 .. 10.3 (range 10.0 .. 10.2), Ym 1000, two phases with
  // one reflection each, one excluded region.
  void small_job(int job_code) {
    test::prepare_job({1, 16, 16, 2});
    auto& pc = job::Pattern(1);
    pc.Prf = 2;
    pc.Job = job_code;
    pc.Thmin = 10.0f;
    pc.Thmax = 10.2f;
    // The region starts below Thmin, so the writer has to clip it: 9.0 .. 10.05 comes out as 10.00
    // .. 10.05 in the golden.
    pc.Nex = 1;
    pc.Excl_Low[0] = 9.0f;
    pc.Excl_High[0] = 10.05f;
    // This value is added to the tick positions but not to the points: the reflection at 10.1 is
    // written at 10.600 and the one at 9.9 at 10.400, while the first point stays at 10.000.
    job::Global_Slot(1, 1).Value = 0.5f;
    codes::Phase_Areas(1).Phase_Name_Line = "Silicon";
    codes::Phase_Areas(2).Phase_Name_Line = "Corundum";
    Pattern_Statistics(1).Chi2 = 1.25f;
    // The last point lies past Thmax, with the largest intensity (5000) and the largest difference
    // (4990). It is still listed in the waves, but must not enter the scaling: Ym stays 1000 and
    // Dm stays 50.
    test::set_points(1, {10.0f, 10.1f, 10.2f, 10.3f}, {100.0f, 1000.0f, 300.0f, 5000.0f},
                     {110.0f, 950.0f, 320.0f, 10.0f}, {50.0f, 50.0f, 50.0f, 50.0f});
    // The fifth entry is the phase number. With the 0.5 shift both ticks fall beyond Thmax, and
    // they are written all the same.
    test::set_reflections(1, {{1, 1, 1, 1, 1, 10.1f, 3.0f}, {1, 0, 0, 1, 2, 9.9f, 4.0f}});
  }
  // Writes tst.prf for nph phases and returns its lines. The unit must be open before the writer
  // is called, and closed again before the file is read back. Opening for writing replaces the
  // file of an earlier call, so a test may call this repeatedly.
  std::vector<std::string> write(int nph) {
    EXPECT_EQ(tx::open_unit(job::kProfileUnit, "tst.prf", tx::OpenMode::Write), 0);
    Write_Igor_Waves(1, 2, nph, job::Job().Sizes.NPTS[0]);
    EXPECT_FALSE(tx::unit_is_open(job::kProfileUnit));  // the writer closes it
    return test::read_lines("tst.prf");
  }
};

// Compares the whole text, so column widths, blanks and line order count as well. The bar level
// -74 is also the height at which the phase-2 ticks are drawn: -33 with the offset -41.
TEST_F(IgorWaves, ObservedPatternGolden) {
  small_job(0);
  write(2);
  // Dm = 50 (point 10.1); difference offset -(50 + 2 (33 + 8)) = -132.
  EXPECT_EQ(test::read_text("tst.prf"), R"G(IGOR
WAVES     TwoTheta,       Iobs,   Icalc,  Diff
BEGIN
      10.000      100.00      110.00      -10.00
      10.100     1000.00      950.00       50.00
      10.200      300.00      320.00      -20.00
      10.300     5000.00       10.00     4990.00
END
WAVES     Phase1, tik1
BEGIN
      10.600        -33
END
WAVES     Phase2, tik2
BEGIN
      10.400        -33
END
WAVES Excrg1, excl1
BEGIN
       10.00        -74
       10.05        -74
END
X Silent 1
X DefaultFont Times
X Display Iobs, Icalc, Diff vs TwoTheta
X Modify mode(Iobs)=2, rgb(Iobs)=(0,0,0), rgb(Diff)=(3800,44400,4000)
X SetAxis bottom    10.00,    10.20
X Modify lsize(Iobs)=2
X Modify offset(Diff)={0,   -132}
X Modify wbRGB=(48483,64909,65535), gbRGB=(64612,65535,49415)
X Modify mirror(left)=2, mirror(bottom)=2
X Modify gfSize=12
X Append excl1 vs Excrg1
X Modify mode(excl1)=7, hbFill(excl1)=4
X Modify rgb(excl1)=(6421,62320,64794)
X Append tik1 vs Phase1
X Modify mode(tik1)=1
X Append tik2 vs Phase2
X Modify mode(tik2)=1
X Modify offset(tik2)={0,   -41}
X TextBox /F=2/S=3/A=RT "Files: tst\rDate of fit: \Z09 07/03/2011/ 09:05:41.0\Z12\rSilicon\rCorundum\rChi2 =    1.25"
X Label left "\Z14Intensity"
X Label bottom "\Z142-Theta (in degrees)"
X TileWindows/O=1/C
X ShowInfo
X | Title of data set: Test profile
X | Date of run: 07/03/2011 / 09:05:41.0
X Beep
X Beep
)G");
}

TEST_F(IgorWaves, CalculatedAndTimeOfFlightVariants) {
  struct Case {
    const char* name;
    int job_code;
    bool poisson;
    const char* waves;
    const char* display;
    const char* bottom;
    const char* box_start;
  };
  // Codes 0 and -1 give the observed layout, 2 and -3 the calculated one; the negative codes
  // switch the axis to time of flight. The blanks after the file name matter: three in the plain
  // calculated box, none in the randomized one.
  const Case cases[] = {
      {"calculated", 2, false, "WAVES     TwoTheta,       Icalc", "X Display Icalc vs TwoTheta",
       "X Label bottom \"\\Z142-Theta (in degrees)\"",
       "X TextBox /F=2/S=3/A=RT \"File:tst   \\rPattern calculation: \\Z09 07/03/2011/ 09:05:41.0\\Z12\\rSilicon"},
      {"calculated_poisson", 2, true, "WAVES     TwoTheta,       Icalc", "X Display Icalc vs TwoTheta",
       "X Label bottom \"\\Z142-Theta (in degrees)\"",
       "X TextBox /F=2/S=3/A=RT \"File:tst\\rPattern calculation: \\Z09 07/03/2011/ 09:05:41.0\\Z12\\rRandomized "
       "with Poisson noise\\rSilicon"},
      {"time_of_flight", -1, false, "WAVES     TOF,       Iobs,   Icalc,  Diff", "X Display Iobs, Icalc, Diff vs TOF",
       "X Label bottom \"\\Z14 TOF(in micro-seconds)\"", "X TextBox /F=2/S=3/A=RT \"Files: tst\\rDate of fit:"},
      {"calculated_time_of_flight", -3, false, "WAVES     TOF,       Icalc", "X Display Icalc vs TOF",
       "X Label bottom \"\\Z14 TOF(in micro-seconds)\"", "X TextBox /F=2/S=3/A=RT \"File:tst   \\rPattern"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    small_job(c.job_code);
    // Assigned in every case, because the flag outlives an iteration and the time-of-flight cases
    // after the randomized one need it off.
    Calculated_Patterns_Randomized() = c.poisson;
    const auto lines = write(2);
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines[1], c.waves);
    const bool observed = c.job_code == 0 || c.job_code == -1;
    EXPECT_EQ(lines[3].size(), observed ? 48u : 24u);
    // Matches the start of a line only, so the expected text box strings can stop before the phase
    // names and Chi2.
    auto find = [&](const std::string& start) {
      for (const auto& l : lines)
        if (l.compare(0, start.size(), start) == 0) return true;
      return false;
    };
    EXPECT_TRUE(find(c.display));
    EXPECT_TRUE(find(c.bottom));
    EXPECT_TRUE(find(c.box_start));
    EXPECT_EQ(find("X SetAxis"), observed);
    EXPECT_EQ(find("X Modify lsize"), observed);
    EXPECT_EQ(find("X Modify offset(Diff)"), observed);
    const auto box = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string& l) { return l.compare(0, 9, "X TextBox") == 0; });
    ASSERT_NE(box, lines.end());
    EXPECT_EQ(box->find("Chi2") != std::string::npos, observed);
  }
}

// Numbers of two digits must appear in full in the wave names and in each command that refers to
// them.
TEST_F(IgorWaves, TwelveRegionsAndTenPhasesWrittenWhole) {
  small_job(0);
  auto& pc = job::Pattern(1);
  pc.Nex = 12;
  for (int r = 0; r < 12; ++r) {
    pc.Excl_Low[static_cast<std::size_t>(r)] = 20.0f + static_cast<float>(r);
    pc.Excl_High[static_cast<std::size_t>(r)] = 20.5f + static_cast<float>(r);
  }
  job::Job().Control.Nph = 10;
  // Replaces the reflections of small_job. Only phases 1 and 10 have one now, which leaves phases
  // 2 to 9 empty.
  test::set_reflections(1, {{1, 1, 1, 1, 1, 10.1f, 3.0f}, {1, 0, 0, 1, 10, 9.9f, 4.0f}});
  const auto lines = write(10);
  // Compares whole lines, so a shortened number or a changed blank fails.
  auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
  EXPECT_TRUE(has("WAVES Excrg9, excl9"));
  EXPECT_TRUE(has("WAVES Excrg10, excl10"));
  EXPECT_TRUE(has("WAVES Excrg12, excl12"));
  EXPECT_TRUE(has("X Append excl12 vs Excrg12"));
  EXPECT_TRUE(has("X Modify mode(excl10)=7, hbFill(excl10)=4"));
  EXPECT_TRUE(has("WAVES     Phase10, tik10"));
  EXPECT_TRUE(has("X Append tik10 vs Phase10"));
  EXPECT_TRUE(has("X Modify mode(tik10)=1"));
  // Ym 1000: g 33, q 8; phase 10 sits 9 (g + q) = 369 down.
  EXPECT_TRUE(has("X Modify offset(tik10)={0,  -369}"));
  // A Fortran-style integer field too narrow for its number is filled with asterisks; none may
  // appear anywhere in the file.
  for (const auto& l : lines) EXPECT_EQ(l.find('*'), std::string::npos) << l;
  // A phase without reflections has BEGIN and END only.
  const auto it = std::find(lines.begin(), lines.end(), "WAVES     Phase5, tik5");
  ASSERT_NE(it, lines.end());
  EXPECT_EQ(*(it + 1), "BEGIN");
  EXPECT_EQ(*(it + 2), "END");
}

}  // namespace
}  // namespace refine::analysis
