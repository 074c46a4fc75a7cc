// The label tests, the integer format widths and the restored cell limits;
// the special-reflection lines; the profile-intensity file.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundations/textio_units.h"
#include "refine/control/tests/test_control_support.h"
#include "refine/job/job_dimensions.h"

namespace refine::control::test {
namespace {

// Both flags can be false together, as for "C12", but no case sets both to true.
struct Label_Case {
  std::string label;
  bool without_digits;
  bool number_is_one;
};

// The number is judged by value and not by its characters: "O01" counts as one, "O10" does not,
// and "O0" counts as a label without digits. Blanks do not matter, whether inside ("C 1") or
// trailing ("H1    "), but a letter after the digit, as in "C1A", makes both answers false. Empty
// and all-blank labels have no digits.
TEST(Labels, WithoutDigitsAndNumberOne) {
  const std::vector<Label_Case> cases = {
      {"Ow", true, false},   {"O0", true, false},  {"O1", false, true},  {"C12", false, false},
      {"C1", false, true},   {"Fe1", false, true}, {"O01", false, true}, {"C1A", false, false},
      {"C", true, false},    {"C 1", false, true}, {"", true, false},    {"      ", true, false},
      {"O10", false, false}, {"C2", false, false}, {"H1    ", false, true},
  };
  for (const Label_Case& c : cases) {
    SCOPED_TRACE("'" + c.label + "'");
    EXPECT_EQ(Label_Without_Digits(c.label), c.without_digits);
    EXPECT_EQ(Label_Number_Is_One(c.label), c.number_is_one);
  }
}

// From 1 to 99999999 the width is the number of digits. The larger numbers tested give 9, and so
// do 0 and -5, which therefore never get a width of 1 or 2.
TEST(Integer_Width_Format, NarrowestWidthOfTheNumber) {
  const std::vector<std::pair<int, int>> cases = {{7, 1},        {9, 1},          {10, 2},       {99, 2},
                                                  {100, 3},      {99999999, 8},   {10000000, 8}, {100000000, 9},
                                                  {0, 9},        {-5, 9},         {2147483647, 9}};
  for (const auto& [n, w] : cases) {
    SCOPED_TRACE(n);
    // The asterisks show that the whole text is overwritten: "(a,i", one digit, ")" and six blanks
    // make exactly the 12 characters given.
    std::string format(12, '*');
    EXPECT_EQ(Integer_Width_Format(n, format), w);
    EXPECT_EQ(format, "(a,i" + std::to_string(w) + ")      ");
  }
  // The text keeps its own length. With room for four characters the format is cut after "(a,i",
  // and nothing is written past the end.
  std::string short_text(4, ' ');
  Integer_Width_Format(12, short_text);
  EXPECT_EQ(short_text, "(a,i");
}

// Three refined parameters, two of them cell parameters with limits of their own and one that is
// not. The limit arrays are filled beforehand, so that a test can tell a restored entry from an
// untouched one.
class Cell_Limits : public ::testing::Test {
 protected:
  void SetUp() override {
    // The arrays filled below exist only after this call. If it fails, SetUp ends here and the
    // test body is not run.
    ASSERT_TRUE(job::Allocate_Dynamic_Arrays());
    job::Job_Data& j = job::Job();
    j.Sizes.NPATT = 2;
    j.Control.Nph = 2;
    j.Control.Nre = 3;
    // ILI lists the parameter numbers of the Nre refined parameters. A number is tied to its
    // parameter by the slot that carries the same Number, so these entries and the three slots
    // below must agree.
    j.Arrays.ILI(0) = 4;   // b of phase 2 in pattern 1
    j.Arrays.ILI(1) = 9;   // gamma of phase 1 in pattern 2
    j.Arrays.ILI(2) = 12;  // no cell parameter
    // The slot arguments are phase, pattern and item. Items 7 and 11 are b and gamma, whose limits
    // stand at index item - 6 of Cell_Limits: 1 for b, 5 for gamma.
    j.Phase_Parameters.slot(2, 1, 7).Number = 4;
    j.Phase_Parameters.slot(1, 2, 11).Number = 9;
    j.Phase_Parameters.slot(1, 1, 30).Number = 12;
    job::Phase(2).Cell_Limits[1] = {5.0f, 6.0f};
    job::Phase(1).Cell_Limits[5] = {119.0f, 121.0f};
    // The two values differ from each other and from all the limits above, so an entry that
    // Restore_Cell_Limits leaves alone still reads (-1, -2).
    for (std::size_t p = 0; p < j.Arrays.VLIM1.size(); ++p) {
      j.Arrays.VLIM1(p) = -1.0f;
      j.Arrays.VLIM2(p) = -2.0f;
    }
  }
  // Takes the parameter number, which counts from 1, while the arrays count from 0: parameter 4 is
  // element 3.
  static std::pair<float, float> limits(int p) {
    return {job::Job().Arrays.VLIM1(static_cast<std::size_t>(p - 1)),
            job::Job().Arrays.VLIM2(static_cast<std::size_t>(p - 1))};
  }
};

TEST_F(Cell_Limits, RestoredForLimitedCellParametersOfPatternsInUse) {
  Restore_Cell_Limits();
  EXPECT_EQ(limits(4), std::make_pair(5.0f, 6.0f));
  EXPECT_EQ(limits(9), std::make_pair(119.0f, 121.0f));
  // Parameter 12 is refined and in the list, but item 30 has no cell limits, so its entry stays as
  // SetUp left it.
  EXPECT_EQ(limits(12), std::make_pair(-1.0f, -2.0f));
}

TEST_F(Cell_Limits, ExcludedPatternAndEmptyListChangeNothing) {
  // Pattern_Flag counts from 0, so this excludes pattern 2 and with it gamma of phase 1, parameter
  // 9. Parameter 4 belongs to pattern 1 and is still restored.
  job::Job().Sizes.Pattern_Flag[1] = 0;
  Restore_Cell_Limits();
  EXPECT_EQ(limits(4), std::make_pair(5.0f, 6.0f));
  EXPECT_EQ(limits(9), std::make_pair(-1.0f, -2.0f));
  // Element 3 is parameter 4, restored by the call above. Its lower limit is put back to -1 so
  // that another restore would show; the upper one is not, which is why only the first of the pair
  // is checked from here on.
  job::Job().Arrays.VLIM1(3) = -1.0f;
  job::Job().Control.Nre = 0;
  Restore_Cell_Limits();
  EXPECT_FLOAT_EQ(limits(4).first, -1.0f);
  // The list is filled again, so that the cleared pattern flags alone must keep the limits from
  // being restored.
  job::Job().Control.Nre = 3;
  job::Job().Sizes.Pattern_Flag = {};
  Restore_Cell_Limits();
  EXPECT_FLOAT_EQ(limits(4).first, -1.0f);
}

// ---------------------------------------------------------------------------
// Special reflections.
// ---------------------------------------------------------------------------
TEST(Special_Reflections, SlotsFollowThoseOfTheEarlierPhases) {
  // A reflection takes five items, from item 98 on when no earlier phase has any. The three of
  // phase 1 keep 98 to 112, so the two of phase 2 start at 113 and 118. Nsp_Ref of the earlier
  // phases must be set before the call, as the start depends on it.
  job::Job().Control.Nph = 2;
  job::Phase_Pattern(1, 1).Nsp_Ref = 3;
  job::Phase_Pattern(2, 1).Nsp_Ref = 2;
  // After h, k, l and nvk come five pairs of value and code, one pair for each item. The line
  // beginning with "!" is passed over.
  control_text("! h k l nvk ...\n 1 0 0 1 0.01 1.0 0.02 0 0 0 0 0 0 0\n 2 -1 3 0 0.1 11 0.2 21 0.3 31 0.4 41 0.5 51\n");
  Read_Special_Reflections(2, 1);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  auto& table = job::Job().Phase_Areas.Special_Reflection_Indices;
  ASSERT_TRUE(table.allocated);
  // Two reflections are enough to need a table, but it is made for at least 200.
  EXPECT_EQ(table.Reflections, 200);
  EXPECT_EQ(table.at(1, 2, 1), (std::array<int, 4>{1, 0, 0, 1}));
  EXPECT_EQ(table.at(2, 2, 1), (std::array<int, 4>{2, -1, 3, 0}));
  const auto& s = job::Job().Phase_Parameters;
  EXPECT_FLOAT_EQ(s.slot(2, 1, 113).Value, 0.01f);
  EXPECT_FLOAT_EQ(s.slot(2, 1, 113).Code, 1.0f);
  EXPECT_FLOAT_EQ(s.slot(2, 1, 114).Value, 0.02f);
  EXPECT_FLOAT_EQ(s.slot(2, 1, 114).Code, 0.0f);
  // The second reflection fills items 118 to 122 with the values 0.1 to 0.5 and the codes 11 to
  // 51. Item 123, checked below, is the first one past it and stays 0.
  for (int k = 0; k < 5; ++k) {
    EXPECT_FLOAT_EQ(s.slot(2, 1, 118 + k).Value, 0.1f * static_cast<float>(k + 1));
    EXPECT_FLOAT_EQ(s.slot(2, 1, 118 + k).Code, static_cast<float>(11 + 10 * k));
  }
  EXPECT_FLOAT_EQ(s.slot(2, 1, 123).Value, 0.0f);
  // Four integers of 4 bytes make 16 bytes per reflection, times 200 reflections, 2 phases and 1
  // pattern.
  EXPECT_EQ(job::Job().Allocated_Memory, 16 * 200 * 2 * 1);
}

TEST(Special_Reflections, LineWithOnlyTheIndicesAndNoReflections) {
  job::Job().Control.Nph = 1;
  job::Phase_Pattern(1, 1).Nsp_Ref = 1;
  // Items 98 and 102 are the first and last of this reflection. The 7s must give way to 0, since
  // pairs missing from the line are stored as zeros and do not leave older values standing.
  job::Job().Phase_Parameters.slot(1, 1, 98).Value = 7.0f;
  job::Job().Phase_Parameters.slot(1, 1, 102).Code = 7.0f;
  control_text("1 1 1 2\n");
  Read_Special_Reflections(1, 1);
  ASSERT_EQ(error_code(), 0);
  EXPECT_FLOAT_EQ(job::Job().Phase_Parameters.slot(1, 1, 98).Value, 0.0f);
  EXPECT_FLOAT_EQ(job::Job().Phase_Parameters.slot(1, 1, 102).Code, 0.0f);
  // With no reflections the call must not ask for a line: the text is empty, yet there is no error
  // and the line count stays 0.
  job::Phase_Pattern(1, 2).Nsp_Ref = 0;
  control_text("");
  Read_Special_Reflections(1, 2);
  EXPECT_EQ(error_code(), 0);
  EXPECT_EQ(tavelox::strings::FindFMT_Line_Count, 0);
}

// The first call makes the table for 200 reflections and the second needs 250. Enlarging has to
// carry over the entry of phase 1 and count the memory for the new size, not for both tables.
TEST(Special_Reflections, LaterCallWithMoreReflectionsEnlargesTheTable) {
  job::Job().Control.Nph = 2;
  job::Job().Sizes.NPATT = 1;
  job::Phase_Pattern(1, 1).Nsp_Ref = 1;
  control_text("3 2 1 0\n");
  Read_Special_Reflections(1, 1);
  ASSERT_EQ(error_code(), 0);
  std::string lines;
  // The 250 reflections take items 103 to 1352, after the one of phase 1, and so stay below the
  // last slot, 1800.
  for (int r = 1; r <= 250; ++r) lines += std::to_string(r) + " 0 0 1\n";
  job::Phase_Pattern(2, 1).Nsp_Ref = 250;
  control_text(lines);
  Read_Special_Reflections(2, 1);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  auto& table = job::Job().Phase_Areas.Special_Reflection_Indices;
  EXPECT_EQ(table.Reflections, 250);
  EXPECT_EQ(table.at(1, 1, 1), (std::array<int, 4>{3, 2, 1, 0}));
  EXPECT_EQ(table.at(250, 2, 1), (std::array<int, 4>{250, 0, 0, 1}));
  EXPECT_EQ(job::Job().Allocated_Memory, 16 * 250 * 2 * 1);
}

TEST(Special_Reflections, ItemsNeverPassSlot1800) {
  job::Job().Control.Nph = 1;
  // The items start after this base, 1787: reflection 1 takes 1788 to 1792, reflection 2 takes
  // 1793 to 1797, and reflection 3 would need 1798 to 1802.
  job::Phase(1).SpRef_Base = 97 + 1690;  // a mode phase with 1690 amplitudes
  job::Phase_Pattern(1, 1).Nsp_Ref = 3;
  control_text("1 0 0 0 1 1 1 1 1 1 1 1 1 1\n2 0 0 0 2 2 2 2 2 2 2 2 2 2\n3 0 0 0 3 3 3 3 3 3 3 3 3 3\n");
  Read_Special_Reflections(1, 1);
  EXPECT_EQ(error_code(), 100);
  EXPECT_EQ(messages().front(),
            " Too many special reflections: the items of reflection #      3 of phase  1 pass the last parameter "
            "slot (1800)");
  EXPECT_EQ(messages().back(), tavelox::textio::trim_right(check_line(3)));
  // The reflections before the failing one stay stored. Of the third nothing is stored, not even
  // in slots 1798 to 1800, which exist.
  EXPECT_FLOAT_EQ(job::Job().Phase_Parameters.slot(1, 1, 1797).Value, 2.0f);
  EXPECT_FLOAT_EQ(job::Job().Phase_Parameters.slot(1, 1, 1798).Value, 0.0f);
}

// The code comes from the line scanner, so only its being positive is checked. The last message
// repeats the line that failed, here the second.
TEST(Special_Reflections, BrokenLineStopsWithTheScannerError) {
  job::Job().Control.Nph = 1;
  job::Phase_Pattern(1, 1).Nsp_Ref = 2;
  control_text("1 0 0 0\n1 x 0 0\n");
  Read_Special_Reflections(1, 1);
  EXPECT_GT(error_code(), 0);
  EXPECT_EQ(messages().back(), tavelox::textio::trim_right(check_line(2)));
}

// ---------------------------------------------------------------------------
// The profile-intensity file.
// ---------------------------------------------------------------------------
void spr_name(int p, const std::string& name) { job::Job().Sizes.Spr_File_Name[static_cast<std::size_t>(p - 1)] = name; }

TEST(Profile_Intensity, HandWrittenFileReadsToTheTable) {
  spr_name(2, std::string(TAVELOX_TEST_DATA) + "/four_points.spr");
  Read_Profile_Intensity_File(2);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const auto& t = job::Job().Phase_Areas.Profile_Intensity;
  EXPECT_EQ(t.Npoi, 4);
  EXPECT_EQ(t.Npoi_Used, 4);
  EXPECT_EQ(t.Neff, 250);
  // Num_Ref takes the file's Neff here; set to 8 beforehand, as in the next test, it stays 8.
  EXPECT_EQ(job::Job().Control.Num_Ref, 250);
  ASSERT_EQ(t.Points.size(), 4u);
  const std::vector<int> counts = {0, 1, 8, 9};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(t.Points[i].N_Contrib, counts[i]);
    EXPECT_EQ(t.Points[i].Contrib.size(), static_cast<std::size_t>(counts[i]));
  }
  EXPECT_FLOAT_EQ(t.Points[1].Contrib[0], 12.5f);
  EXPECT_EQ(t.Points[2].Contrib, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(t.Points[3].Contrib, (std::vector<float>{0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f, 8.5f}));
  EXPECT_FLOAT_EQ(t.Points[3].Yobs, 400.0f);
  EXPECT_FLOAT_EQ(t.Points[3].Sigma2, 44.0f);
  EXPECT_FLOAT_EQ(t.Points[3].Ycal, 420.0f);
  EXPECT_FLOAT_EQ(t.Points[3].Backg, 53.0f);
  EXPECT_FLOAT_EQ(t.Points[3].X_Value, 10.15f);
  // Reversed indices MaxREFLX - NRef2 + 1 and MaxREFLX - NRef1 + 1.
  EXPECT_EQ(t.Points[3].Ref_Index_Low, 20000 - 20 + 1);
  // The reversal swaps the ends: NRef2 = 20 gives the low index 19981 and NRef1 = 12 the high one
  // 19989. The range still holds the nine contributions of the point.
  EXPECT_EQ(t.Points[3].Ref_Index_High, 20000 - 12 + 1);
  EXPECT_EQ(t.Points[0].N_Contrib, 0);
  EXPECT_FLOAT_EQ(t.Sum_Yobs, 1000.0f);
  EXPECT_FLOAT_EQ(t.Mean_Sigma2, (10.0f + 20.0f + 30.0f + 44.0f) / 4.0f);
  EXPECT_FALSE(tavelox::textio::unit_is_open(1));
}

// The fourth point has 9 contributions against the 8 reflections in use. Reading ends there
// without an error, and Npoi_Used and the sum of Yobs cover the three points before it: 1000 - 400
// = 600.
TEST(Profile_Intensity, PointBeyondTheReflectionsUsedStopsTheReading) {
  job::Job().Control.Num_Ref = 8;
  spr_name(1, std::string(TAVELOX_TEST_DATA) + "/four_points.spr");
  Read_Profile_Intensity_File(1);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const auto& t = job::Job().Phase_Areas.Profile_Intensity;
  EXPECT_EQ(job::Job().Control.Num_Ref, 8);
  EXPECT_EQ(t.Npoi, 4);
  EXPECT_EQ(t.Npoi_Used, 3);
  EXPECT_FLOAT_EQ(t.Sum_Yobs, 600.0f);
  // The announced count divides, and the stopping point's sigma2 is in the sum.
  EXPECT_FLOAT_EQ(t.Mean_Sigma2, 26.0f);
  // The stopping point already has its count, but its contributions are not read: the first is 0
  // and not the 0.5 of the file.
  EXPECT_EQ(t.Points[3].N_Contrib, 9);
  EXPECT_FLOAT_EQ(t.Points[3].Contrib[0], 0.0f);
}

class Profile_Intensity_Files : public job::test::Temp_Dir_Test {};

TEST_F(Profile_Intensity_Files, NameWithoutDotGetsTheExtension) {
  // The smallest complete file: a header with Npoi = 1 and Neff = 5, then one point. The third and
  // fourth numbers of the point line are NRef1 and NRef2, here 1 and 1, so 1 - 1 + 1 = 1
  // contribution follows, after 24 blanks. The sixth number, 2, is sigma2 and thus also the mean.
  write_file("run3.spr", "!\n 1 5\n!\n!\n 1 1 1 1 10 2 9 1 20\n" + std::string(24, ' ') + "      3.2500\n");
  spr_name(1, "run3");
  Read_Profile_Intensity_File(1);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  EXPECT_FLOAT_EQ(job::Job().Phase_Areas.Profile_Intensity.Points[0].Contrib[0], 3.25f);
  EXPECT_FLOAT_EQ(job::Job().Phase_Areas.Profile_Intensity.Mean_Sigma2, 2.0f);
  // This name has an extension and is used as it stands, so run3.spr is not found in its place.
  // The message gives the name that was tried, which for "missing" below includes the added
  // ".spr".
  spr_name(1, "run3.dat");
  Read_Profile_Intensity_File(1);
  EXPECT_EQ(error_code(), 100);
  EXPECT_EQ(messages(), std::vector<std::string>{" Error reading the profile intensity file: run3.dat"});
  spr_name(1, "missing");
  Read_Profile_Intensity_File(1);
  EXPECT_EQ(messages(), std::vector<std::string>{" Error reading the profile intensity file: missing.spr"});
  // The table of the last good read is kept.
  EXPECT_EQ(job::Job().Phase_Areas.Profile_Intensity.Npoi, 1);
}

TEST_F(Profile_Intensity_Files, OnlyTheFileNameTellsWhetherSprIsAdded) {
  struct Case {
    const char* written;  // the file on disk
    const char* given;    // Spr_File_Name
  };
  // A point of a folder ("in.d", "in.spr") is no extension of the file in it.
  const Case cases[] = {
      {"in.d/run3.spr", "in.d/run3"},
      {"in.spr/run3.spr", "in.spr/run3"},
      {"in.d/run3.dat", "in.d/run3.dat"},
      {"plain/run3.spr", "plain/run3"},
      {"plain/run3.dat", "plain/run3.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    std::filesystem::create_directories(std::filesystem::path(c.written).parent_path());
    write_file(c.written, "!\n 1 5\n!\n!\n 1 1 1 1 10 2 9 1 20\n" + std::string(24, ' ') + "      3.2500\n");
    // A failed read keeps the earlier table, so without this reset the Npoi of 1 from the previous
    // case would hide a failure.
    job::Job().Phase_Areas.Profile_Intensity.Npoi = 0;
    spr_name(1, c.given);
    Read_Profile_Intensity_File(1);
    EXPECT_EQ(error_code(), 0) << joined_messages();
    EXPECT_EQ(job::Job().Phase_Areas.Profile_Intensity.Npoi, 1);
    // Leaves no file behind that a later case could read instead of its own.
    std::filesystem::remove_all(std::filesystem::path(c.written).parent_path());
  }
}

// The "x" stands where NRef1 of the second point belongs. The line is not an error; NRef1 = 2,
// NRef2 = 3 and Yobs = 10 stay from the first point, although the line itself goes on with 9 and
// 11. The count 3 - 2 + 1 = 2 then takes both values of the contribution line.
TEST_F(Profile_Intensity_Files, BadValueKeepsTheValuesOfThePreviousPoint) {
  write_file("bad.spr", "!\n 2 5\n!\n!\n 1 1 2 3 10 2 9 1 20\n" + std::string(24, ' ') + "      1.0000      2.0000\n"
                        " 2 2 x 9 11 3 9 1 21\n" + std::string(24, ' ') + "      4.0000      5.0000\n");
  spr_name(1, "bad.spr");
  Read_Profile_Intensity_File(1);
  ASSERT_EQ(error_code(), 0) << joined_messages();
  const auto& pt = job::Job().Phase_Areas.Profile_Intensity.Points[1];
  EXPECT_EQ(pt.N_Contrib, 2);  // NRef1 and NRef2 of the first point
  EXPECT_FLOAT_EQ(pt.Yobs, 10.0f);
  EXPECT_EQ(pt.Contrib, (std::vector<float>{4, 5}));
}

// The name serves as the file name without extension and appears in the first message; the reason
// is the whole second message, with its padded line number.
struct Broken_Spr {
  std::string name;
  std::string text;
  std::string reason;
};

TEST_F(Profile_Intensity_Files, BrokenFilesNameTheFileAndLine) {
  const std::string blanks(24, ' ');
  const std::vector<Broken_Spr> cases = {
      {"one_integer_header", "!\n 4\n", " Header without the two integers Npoi and Neff at line:      2"},
      {"text_header", "!\n four 250\n", " Header without the two integers Npoi and Neff at line:      2"},
      {"no_points", "!\n 0 250\n", " Number of points not positive: Npoi =       0 at line:      2"},
      {"negative_points", "!\n -3 250\n", " Number of points not positive: Npoi =      -3 at line:      2"},
      {"empty_file", "", " End of file before the header line at line:      1"},
      {"end_before_points", "!\n 3 250\n!\n!\n 1 1 1 1 10 2 9 1 20\n" + blanks + "1\n",
       " End of file before the announced points at line:      7"},
      {"end_in_contributions", "!\n 1 250\n!\n!\n 1 1 1 9 10 2 9 1 20\n" + blanks + "1\n",
       " End of file before the contributions of a point at line:      7"},
      {"contribution_not_read", "!\n 1 250\n!\n!\n 1 1 1 2 10 2 9 1 20\n" + blanks + "   abc\n",
       " Contribution line not read at line:      6"},
      {"point_line_ends_early", "!\n 1 250\n!\n!\n 1 1 1\n", " Point line ends before NRef2 at line:      5"},
      {"contributions_beyond_dimension", "!\n 1 250\n!\n!\n 1 1 -2000000000 2000000000 10 2 9 1 20\n",
       " More contributions than the dimension MaxREFLX:  4000000001 at line:      5"},
  };
  for (const Broken_Spr& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(c.name + ".spr", c.text);
    spr_name(1, c.name);
    Read_Profile_Intensity_File(1);
    EXPECT_EQ(error_code(), 100);
    // The whole list is compared, so messages of the previous case must be gone by now.
    EXPECT_EQ(messages(), (std::vector<std::string>{" Error reading the profile intensity file: " + c.name + ".spr",
                                                    c.reason}));
    // The unit has to be closed after each of these failures too, not only at the end of a good
    // read.
    EXPECT_FALSE(tavelox::textio::unit_is_open(1));
  }
}

}  // namespace
}  // namespace refine::control::test
