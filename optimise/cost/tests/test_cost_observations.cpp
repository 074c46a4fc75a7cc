// Observation files: an .int file with trailing blank lines, plain reflection
// files, grouped files whose equivalent members merge (cctbx multiplicities
// and merge_equivalents redundancies), the resolution cut and the refusals.
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "optimise/cost/tests/test_cost_support.h"
#include "testing/test_support_temp_folder.h"

namespace tavelox::cost::test {
namespace {

// Supplies the monoclinic cell and space group with which the observation readers are tested. Each
// test writes or picks a file, reads it into a reflection list, and then checks that list together
// with the module-wide Observation_Data, where the readers leave the error state, the wavelength
// and the observed sum. The grouped reader also fills Observed_Groups, whose members point into
// the list. The resolution cut works on a list already read, so its tests call a reader first.
Structure monoclinic() {
  Structure s;
  cell::Set_Unit_Cell({5.1f, 6.3f, 7.7f}, {90.0f, 103.5f, 90.0f}, s.cell);
  symmetry::Set_SpaceGroup("P 1 21/c 1", s.spg);
  return s;
}

TEST(CostObservations, IntFileWithTrailingBlanksMatchesCctbx) {
  Structure s = monoclinic();
  reflections::Reflection_List_Type reflex;
  Read_Reflection_Observations(data_path("obs_blank.int"), s.cell, s.spg, true, reflex);
  ASSERT_FALSE(Observation_Data.Obs_Error) << Observation_Data.Obs_Error_Text;
  const auto rows = rows_of("obs_int_reference.tsv");
  // Equal counts also show that the blank lines at the end of the file added no reflection.
  ASSERT_EQ(reflex.NRef, static_cast<int>(rows.size()));
  EXPECT_FLOAT_EQ(Observation_Data.Obs_Wavelength, 1.5406f);
  ASSERT_EQ(Observation_Data.Reflection_Two_Theta.size(), rows.size());
  // The reader sorts its list, so the reference rows are looked up by indices and not by position.
  // The value holds sin(theta)/lambda and the multiplicity.
  std::map<std::array<int, 3>, std::pair<double, int>> ref;
  double sum = 0.0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ref[{std::stoi(rows[i][0]), std::stoi(rows[i][1]), std::stoi(rows[i][2])}] = {std::stod(rows[i][3]),
                                                                                   std::stoi(rows[i][4])};
    // The intensities in the file fall by 7 from 100: six rows give 100 + 93 + 86 + 79 + 72 + 65 =
    // 495.
    sum += 100.0 - 7.0 * static_cast<double>(i);
  }
  float previous = 0.0f;
  for (const auto& r : reflex.Ref) {
    const auto it = ref.find({r.H[0], r.H[1], r.H[2]});
    ASSERT_NE(it, ref.end());
    EXPECT_NEAR(r.S, it->second.first, 2e-5);
    EXPECT_EQ(r.Mult, it->second.second);
    // Equal neighbours are allowed, since different reflections can share one sin(theta)/lambda.
    EXPECT_GE(r.S, previous);  // sorted by sin(theta)/lambda
    previous = r.S;
  }
  EXPECT_NEAR(Observation_Data.Sum_Observed, sum, 1e-3);
}

TEST(CostObservations, NegativeIntensityOnlyRaisedInIntFiles) {
  Structure s = monoclinic();
  const test_support::Removed_File written[] = {{"negative.int"}, {"negative.hkl"}};
  write_file("negative.int", "title\nformat\n 1.54 0 0\n   1   0   0   -5.0   1.0   0 0 0   17.5\n");
  write_file("negative.hkl", "   1   0   0   -5.0   1.0\n");
  reflections::Reflection_List_Type reflex;
  Read_Reflection_Observations("negative.int", s.cell, s.spg, true, reflex);
  ASSERT_EQ(reflex.NRef, 1);
  // The negative intensity is replaced by a tiny positive value, not by zero.
  EXPECT_FLOAT_EQ(reflex.Ref[0].Fo, 1.0e-5f);
  // The same list is passed again: a count of 1 afterwards, not 2, shows that a read replaces the
  // old contents.
  Read_Reflection_Observations("negative.hkl", s.cell, s.spg, true, reflex);
  ASSERT_EQ(reflex.NRef, 1);
  EXPECT_FLOAT_EQ(reflex.Ref[0].Fo, -5.0f);
  // The sum is taken over absolute values, so -5 counts as 5.
  EXPECT_FLOAT_EQ(Observation_Data.Sum_Observed, 5.0f);
}

TEST(CostObservations, OnlyTheFileNameMakesAnIntFile) {
  // A plain reflection file in a folder whose name holds ".int": no header
  // skipped, the negative intensity kept.
  const test_support::Temp_Folder folder(test_support::run_folder_name("cost_obs_"));
  std::filesystem::create_directory(folder.file("obs.internal"));
  const std::string plain = folder.file("obs.internal/negative.hkl");
  write_file(plain, "   1   0   0   -5.0   1.0\n");
  Structure s = monoclinic();
  reflections::Reflection_List_Type reflex;
  Read_Reflection_Observations(plain, s.cell, s.spg, true, reflex);
  ASSERT_FALSE(Observation_Data.Obs_Error) << Observation_Data.Obs_Error_Text;
  ASSERT_EQ(reflex.NRef, 1);
  EXPECT_FLOAT_EQ(reflex.Ref[0].Fo, -5.0f);
  // The grouped reader: one group of one reflection, read from the first line.
  std::filesystem::create_directory(folder.file("OBS.INTERNAL"));
  // The grouped reader also takes a capital ".INT" ending as an .int file, so the folder name is
  // tried in both cases.
  for (const char* name : {"obs.internal/single.hkl", "OBS.INTERNAL/single.hkl"}) {
    SCOPED_TRACE(name);
    write_file(folder.file(name), "  1 1 1 12.0 0.5 1\n");
    Read_Grouped_Observations(folder.file(name), s.cell, s.spg, true, Observed_Groups, reflex);
    // Had the folder name been taken for the ending, this one-line file would be refused for its
    // missing header.
    ASSERT_FALSE(Observation_Data.Obs_Error) << Observation_Data.Obs_Error_Text;
    EXPECT_EQ(Observed_Groups.Num_Groups, 1);
    EXPECT_EQ(reflex.NRef, 1);
  }
}

// One refused file: text is what gets written to it, or null when the file must not exist. The
// message needs only to occur somewhere in the error text.
struct Bad_File {
  const char* name;
  const char* file;
  const char* text;
  const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Bad_File; without it a failure would print the bytes of the struct.
void PrintTo(const Bad_File& c, std::ostream* os) { *os << c.name; }

// A file of two lines fails for want of the third header line, while a wavelength of 0 gives the
// same message as one that is no number.
const Bad_File kBad_Files[] = {
    {"missing_file", "no_such_file.hkl", nullptr, "  Error opening the file: no_such_file.hkl"},
    {"short_int_header", "short.int", "title\nformat\n", "Missing header of the .int file in file short.int, line 3"},
    {"unreadable_wavelength", "wave.int", "title\nformat\nlambda\n   1 0 0 1 1 0 0 0 10\n",
     "Unreadable or missing wavelength in file wave.int, line 3"},
    {"zero_wavelength", "zero.int", "title\nformat\n 0.0\n   1 0 0 1 1 0 0 0 10\n",
     "Unreadable or missing wavelength in file zero.int, line 3"},
};

class CostObservationRefusals : public ::testing::TestWithParam<Bad_File> {};

// Both readers must refuse the file with the same text, so a change to the header messages has to
// hold for the two of them.
TEST_P(CostObservationRefusals, NameFileAndLine) {
  const Bad_File& c = GetParam();
  const test_support::Removed_File written{c.text != nullptr ? c.file : ""};
  if (c.text != nullptr) write_file(c.file, c.text);
  Structure s = monoclinic();
  reflections::Reflection_List_Type reflex;
  Read_Reflection_Observations(c.file, s.cell, s.spg, true, reflex);
  EXPECT_TRUE(Observation_Data.Obs_Error);
  EXPECT_NE(Observation_Data.Obs_Error_Text.find(c.message), std::string::npos) << Observation_Data.Obs_Error_Text;
  EXPECT_EQ(reflex.NRef, 0);
  Read_Grouped_Observations(c.file, s.cell, s.spg, true, Observed_Groups, reflex);
  EXPECT_TRUE(Observation_Data.Obs_Error);
  EXPECT_NE(Observation_Data.Obs_Error_Text.find(c.message), std::string::npos) << Observation_Data.Obs_Error_Text;
}

// The row's name becomes part of the test name, so names must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, CostObservationRefusals, ::testing::ValuesIn(kBad_Files),
                         [](const auto& p) { return std::string(p.param.name); });

// A list cut short inside (a damaged line, a blank line between
// reflections) still ends there, but the user is told the file and line;
// blank lines at the end tell nothing.
TEST(CostObservations, AListCutShortInsideIsTold) {
  struct Cut {
    const char* name;
    const char* file;
    const char* text;
    // Counted from 1 with the header lines included: in letter.int the bad "2.x" follows three
    // header lines and one good reflection, hence 5.
    int line;  // 0: nothing told
  };
  // Each text has exactly one good reflection before the cut, so one reflection and one group are
  // expected throughout. In the first three a readable line follows the bad one and must not be
  // picked up again.
  const Cut cuts[] = {
      {"letter_in_int_line", "letter.int",
       "title\nformat\n 1.54\n   1 0 0 1 1 0 0 0 10\n   0 1 0 2.x 1 0 0 0 12\n   0 0 1 3 1 0 0 0 14\n\n", 5},
      {"letter_in_hkl_line", "letter.hkl", "  1 0 0 10.0 0.5 1\n  0 l 0 5.0 0.5 1\n  0 0 1 7.0 0.5 1\n", 2},
      {"blank_line_inside", "inside.hkl", "  1 0 0 10.0 0.5 1\n\n  0 0 1 7.0 0.5 1\n", 2},
      {"blank_lines_at_the_end", "end.hkl", "  1 0 0 10.0 0.5 1\n\n\n", 0},
  };
  const test_support::Temp_Folder folder(test_support::run_folder_name("cost_cut_"));
  Structure s = monoclinic();
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.name);
    const std::string file = folder.file(c.file);
    write_file(file, c.text);
    const std::string told = c.line == 0 ? std::string()
                                         : " => Warning: line " + std::to_string(c.line) + " of " + file +
                                               " is no reflection: the list ends there, and the reflections after "
                                               "it are not used\n";
    reflections::Reflection_List_Type reflex;
    ::testing::internal::CaptureStdout();
    Read_Reflection_Observations(file, s.cell, s.spg, true, reflex);
    // Ends the capture as well as returning the text; GoogleTest allows one stdout capture at a
    // time, so this must come before the next one starts.
    std::string out = ::testing::internal::GetCapturedStdout();
    // A shortened list is a warning only: the error flag stays clear and what was read can be
    // used.
    EXPECT_FALSE(Observation_Data.Obs_Error) << Observation_Data.Obs_Error_Text;
    EXPECT_EQ(reflex.NRef, 1);
    // Only the warning is ruled out here, so other console output does not fail the test.
    if (told.empty())
      EXPECT_EQ(out.find(" => Warning"), std::string::npos) << out;
    else
      EXPECT_NE(out.find(told), std::string::npos) << out;
    ::testing::internal::CaptureStdout();
    Read_Grouped_Observations(file, s.cell, s.spg, true, Observed_Groups, reflex);
    out = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(Observation_Data.Obs_Error) << Observation_Data.Obs_Error_Text;
    EXPECT_EQ(Observed_Groups.Num_Groups, 1);
    if (told.empty())
      EXPECT_EQ(out.find(" => Warning"), std::string::npos) << out;
    else
      EXPECT_NE(out.find(told), std::string::npos) << out;
  }
}

// Members that are equivalent become one entry with the multiplicity of
// cctbx, and as many members point at an entry as merge_equivalents counts.
TEST(CostObservations, GroupedFileMergesEquivalentsAsCctbx) {
  Structure s = monoclinic();
  reflections::Reflection_List_Type reflex;
  Read_Grouped_Observations(data_path("obs_groups.hkl"), s.cell, s.spg, true, Observed_Groups, reflex);
  ASSERT_FALSE(Observation_Data.Obs_Error) << Observation_Data.Obs_Error_Text;
  const auto rows = rows_of("obs_groups_reference.tsv");
  std::set<std::array<int, 3>> asu;
  // Links the standard indices of a set of equivalents (reference columns 4 to 6) to the list
  // entry that its first member pointed at.
  std::map<std::array<int, 3>, int> entry_of_asu;
  std::map<int, int> members_of_entry;
  // Runs on across the groups, because the reference has one row per member in file order and does
  // not mark where a group ends.
  std::size_t row = 0;
  double gsum = 0.0;
  ASSERT_EQ(Observed_Groups.Num_Groups, 8);
  for (const auto& g : Observed_Groups.Group) {
    gsum += g.Gobs;
    for (int m = 0; m < g.Num_Refl; ++m, ++row) {
      ASSERT_LT(row, rows.size());
      const auto& r = rows[row];
      const std::array<int, 3> member{std::stoi(r[0]), std::stoi(r[1]), std::stoi(r[2])};
      const std::array<int, 3> key{std::stoi(r[3]), std::stoi(r[4]), std::stoi(r[5])};
      EXPECT_EQ(g.Hkl[static_cast<std::size_t>(m)], member);
      // Refl_Index counts from 1, so the range is checked before 1 is taken off to reach the
      // entry.
      const int entry = g.Refl_Index[static_cast<std::size_t>(m)];
      ASSERT_GE(entry, 1);
      ASSERT_LE(entry, reflex.NRef);
      const auto& e = reflex.Ref[static_cast<std::size_t>(entry - 1)];
      EXPECT_EQ(e.Mult, std::stoi(r[6]));
      EXPECT_NEAR(e.S, std::stod(r[8]), 2e-6);
      // The entry may carry the indices of any equivalent, so equivalence is tested and not
      // equality.
      EXPECT_TRUE(reflections::Equivalent_Hkl_I(e.H, member, s.spg, true));
      // emplace leaves an existing key alone, so for a later equivalent this yields the entry of
      // the first one, and the two must agree.
      const auto [it, fresh] = entry_of_asu.emplace(key, entry);
      EXPECT_EQ(it->second, entry) << "equivalent members in two entries";
      ++members_of_entry[entry];
      asu.insert(key);
    }
  }
  // Together with the check above this rules out list entries that no member points at.
  EXPECT_EQ(reflex.NRef, static_cast<int>(asu.size()));
  // A second pass is needed because the member counts are complete only after the last group. Two
  // inequivalent sets sharing an entry would show up here as too high a count.
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const std::array<int, 3> key{std::stoi(rows[k][3]), std::stoi(rows[k][4]), std::stoi(rows[k][5])};
    EXPECT_EQ(members_of_entry[entry_of_asu[key]], std::stoi(rows[k][7])) << "member " << k + 1;
  }
  // The total is that of the group intensities, one for each group however many members it has.
  EXPECT_NEAR(Observation_Data.Sum_Observed, gsum, 1e-4);
  // A grouped intensity belongs to the group as a whole, so the single entries carry no observed
  // value or sigma.
  for (const auto& r : reflex.Ref) {
    EXPECT_EQ(r.Fo, 0.0f);
    EXPECT_EQ(r.SFo, 0.0f);
  }
}

TEST(CostObservations, GroupedEdgeCases) {
  Structure s = monoclinic();
  reflections::Reflection_List_Type reflex;
  const test_support::Removed_File written[] = {{"single.hkl"}, {"upper.INT"}};
  // One reflection closing its group; an unclosed group after it forms nothing.
  write_file("single.hkl", "  1 1 1 12.0 0.5 1\n  2 0 0 0 0 1\n");
  Read_Grouped_Observations("single.hkl", s.cell, s.spg, true, Observed_Groups, reflex);
  // The second line has intensity 0 and closes no group. Its reflection is left out of the list
  // too, and the sum stays at 12.
  ASSERT_EQ(Observed_Groups.Num_Groups, 1);
  EXPECT_EQ(Observed_Groups.Group[0].Num_Refl, 1);
  EXPECT_EQ(reflex.NRef, 1);
  EXPECT_FLOAT_EQ(Observation_Data.Sum_Observed, 12.0f);
  // ".INT" is an .int file for the grouped reader (header skipped).
  write_file("upper.INT", "title\nformat\n 1.2\n  1 1 1 12.0 0.5 1\n");
  Read_Grouped_Observations("upper.INT", s.cell, s.spg, true, Observed_Groups, reflex);
  EXPECT_FALSE(Observation_Data.Obs_Error);
  EXPECT_FLOAT_EQ(Observation_Data.Obs_Wavelength, 1.2f);
  EXPECT_EQ(Observed_Groups.Num_Groups, 1);
}

TEST(CostObservations, ResolutionCutDropsEveryReflectionBeyondAndReports) {
  Structure s = monoclinic();
  reflections::Reflection_List_Type reflex;
  Read_Reflection_Observations(data_path("obs_blank.int"), s.cell, s.spg, true, reflex);
  ASSERT_EQ(reflex.NRef, 6);
  // d = 4: limit 1.01 * 0.125 = 0.12625; the first reflection beyond it is the
  // third in order (0.1283): it and the later ones go.
  const float limit = 1.01f * 0.5f / 4.0f;
  // These two confirm that the limit falls between the second and third reflections; if the data
  // file changes, the test stops here and not at a puzzling count.
  ASSERT_LE(reflex.Ref[1].S, limit);
  ASSERT_GT(reflex.Ref[2].S, limit);
  std::ostringstream listing;
  testing::internal::CaptureStdout();
  Apply_Resolution_Cut(4.0f, false, reflex, &listing);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(reflex.NRef, 2);
  // The vector itself is shortened along with NRef, so loops over Ref see only the reflections
  // kept.
  ASSERT_EQ(reflex.Ref.size(), 2u);
  for (const auto& r : reflex.Ref) EXPECT_LE(r.S, limit);
  // The cut also lowers the last reflection used for the profile to the number kept.
  EXPECT_EQ(Profile_Data.Max_Profile_Reflection, 2);
  double sum = 0.0;
  for (const auto& r : reflex.Ref) sum += std::fabs(r.Fo);
  // The observed sum must be formed anew from the kept reflections, or the scale and R-factors
  // would still count the dropped ones.
  EXPECT_FLOAT_EQ(Observation_Data.Sum_Observed, static_cast<float>(sum));
  // The console and the listing get the same text, which gives the spacing d as passed in and not
  // the limit derived from it.
  const std::string expected = "\n => Number of reflections to consider:     2\n    Resolution:   4.0000\n";
  EXPECT_EQ(console, expected);
  EXPECT_EQ(listing.str(), expected);
}

TEST(CostObservations, ResolutionCutKeepsAListWithinTheLimitWhole) {
  Structure s = monoclinic();
  reflections::Reflection_List_Type reflex;
  Read_Reflection_Observations(data_path("obs_blank.int"), s.cell, s.spg, true, reflex);
  ASSERT_EQ(reflex.NRef, 6);
  // Set to a known value so that a write by the cut would show.
  Profile_Data.Max_Profile_Reflection = 0;
  testing::internal::CaptureStdout();
  // d = 0.01 puts the limit at 1.01 * 0.5 / 0.01 = 50.5, which none of the six reflections
  // reaches. The null pointer stands for no listing.
  Apply_Resolution_Cut(0.01f, false, reflex, nullptr);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(reflex.NRef, 6);
  // The profile limit is left alone when nothing is dropped; it is not set to the length of the
  // list.
  EXPECT_EQ(Profile_Data.Max_Profile_Reflection, 0);
}

}  // namespace
}  // namespace tavelox::cost::test
