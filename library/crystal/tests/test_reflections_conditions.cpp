// Search of reflection conditions: the conditions of characteristic groups,
// the report layout (golden texts checked by hand), the line list of
// Find_Reflection_Conditions and its short-array and no-file behaviour.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/reflections.h"
#include "foundations/strings_text.h"
#include "foundations/textio_fixed_text.h"
#include "test_reflections_support.h"

namespace {

using namespace tavelox::reflections;

// Returns the condition numbers in report order. The length of the elements passed in sets the
// line width; 120 leaves room for condition lines, which reach 90 characters. Headings and blank
// lines yield no positive number and are dropped.
std::vector<int> numbers(const tavelox::symmetry::SpaceGroup_Type& g) {
  std::vector<std::string> lines(kMax_Condition_Lines, std::string(120, ' '));
  int n = 0;
  Find_Reflection_Conditions(g, n, lines);
  std::vector<int> out;
  for (int i = 0; i < n; ++i) {
    const int c = refltest::condition_number(lines[static_cast<std::size_t>(i)]);
    if (c > 0) out.push_back(c);
  }
  return out;
}

// The two lists need not cover every condition: a number in neither of them is left unchecked.
struct Condition_Case {
  std::string hall;
  std::vector<int> present;
  std::vector<int> absent;
};

TEST(ReflectionConditions, CharacteristicGroups) {
  // One group can meet several conditions because a strict one implies weaker ones. For P 61, (0 0
  // l) needs l=6n, which also satisfies l=2n and l=3n, so 52 to 58 are all reported; P 31 needs
  // only l=3n and reports just 53 and 54.
  const std::vector<Condition_Case> cases = {
      {"P 1", {}, {25, 26, 27}},
      {"C 2y", {1}, {2, 3, 4}},
      // F: the integral conditions 1, 2, 3 and 5 together, and zonal ones
      // whose test sets lie inside the lattice absences.
      {"-F 4 2 3", {1, 2, 3, 5, 9, 13, 17}, {4, 6}},
      // 4_1 along c: 49, 50 and 51; 48 is not tested for tetragonal groups.
      {"P 4w", {49, 50, 51}, {48, 40, 44}},
      {"P 6c", {52}, {53, 57}},
      {"P 61", {52, 53, 54, 55, 56, 57, 58}, {}},
      {"P 31", {53, 54}, {52, 55, 56, 57}},
      {"-P 2ybc", {12, 44, 48}, {11, 40}},
      {"-I 4bd 2", {4, 29, 31, 50, 51}, {1, 5}},
      {"R 3", {6}, {1, 2, 3, 4, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hall);
    const std::vector<int> found = numbers(refltest::reference_group(c.hall).spg);
    for (const int n : c.present) EXPECT_NE(std::find(found.begin(), found.end(), n), found.end()) << n;
    for (const int n : c.absent) EXPECT_EQ(std::find(found.begin(), found.end(), n), found.end()) << n;
    // The absent list of P 1 names only three numbers, while this group must give no condition at
    // all.
    if (c.hall == "P 1") {
      EXPECT_TRUE(found.empty());
    }
  }
}

TEST(ReflectionConditions, LineListOfTriclinicGroup) {
  // Filled with x rather than blanks, so that an element the search failed to overwrite or clear
  // shows up in the comparison below.
  std::vector<std::string> lines(kMax_Condition_Lines, std::string(72, 'x'));
  int n = 0;
  Find_Reflection_Conditions(refltest::reference_group("P 1").spg, n, lines);
  const std::vector<std::string> expected = {
      "",
      "  >>> Integral reflections conditions for centred lattices:",
      " ----------------------------------------------------------",
      "",
      "      =====>>> no general reflection condition",
      "",
      "  >>> Zonal reflections conditions for glide planes:",
      " ---------------------------------------------------",
      "",
      "      =====>>> no zonal reflection condition",
      "",
      "  >>> Serial reflections conditions for screw axes:",
      " ---------------------------------------------------",
      "",
      "      =====>>> no serial reflection condition",
  };
  // Has to stop the test on a mismatch, because the loop below indexes expected up to n.
  ASSERT_EQ(n, static_cast<int>(expected.size()));
  // Runs over the whole array, not just the n report lines: elements after the fifteenth must come
  // back blank, at their full length.
  for (int i = 0; i < kMax_Condition_Lines; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[static_cast<std::size_t>(i)].size(), 72u);  // blank-padded to the element length
    EXPECT_EQ(tavelox::textio::trim_right(lines[static_cast<std::size_t>(i)]),
              i < n ? expected[static_cast<std::size_t>(i)] : "");
  }
  EXPECT_FALSE(Reflections_Error);
  // The search keeps its report in memory: no temporary file in the working
  // directory, and the unit it borrowed is free again.
  EXPECT_FALSE(std::filesystem::exists("search_extin_xyx.tmp"));
  const int unit = tavelox::strings::Get_Free_Logical_Unit();
  EXPECT_FALSE(tavelox::textio::unit_is_open(unit));

  // Elements of length 0 take the lines as they are.
  std::vector<std::string> bare(20);
  // Twenty elements are enough for the 15 lines of this report, so nothing is cut off. The texts
  // are compared without trimming, which also shows that no padding was added.
  Find_Reflection_Conditions(refltest::reference_group("P 1").spg, n, bare);
  EXPECT_EQ(n, 15);
  EXPECT_EQ(bare[1], expected[1]);
  EXPECT_EQ(bare[0], "");
}

// The report for this group has 16 lines: five for the integral part, five for the zonal part with
// one condition, and six for the serial part with two. An array of five therefore ends exactly
// after the integral part.
TEST(ReflectionConditions, ShortArrayKeepsWhatFitsAndSaysSo) {
  std::vector<std::string> lines(5, std::string(80, ' '));
  int n = 0;
  // The error flag is shared state that outlives a call, so it is cleared to make sure that the
  // error seen below comes from this search.
  Clear_Error_Reflections();
  Find_Reflection_Conditions(refltest::reference_group("-P 2ybc").spg, n, lines);
  // On overflow n is the number of lines stored, not the number needed; the latter appears only in
  // the error text.
  EXPECT_EQ(n, 5);
  EXPECT_TRUE(Reflections_Error);
  EXPECT_EQ(Reflections_Error_Text.trimmed(),
            " Find_Reflection_Conditions: the array holds 5 lines, the report has 16");
  EXPECT_EQ(tavelox::textio::trim_right(lines[4]), "      =====>>> no general reflection condition");
}

TEST(ReflectionConditions, ReportOfP21c) {
  // The unit handed to capture and the one given to the writer must be the same, or the text would
  // be missed.
  const std::string text =
      refltest::capture(41, [] { Write_Reflection_Conditions(refltest::reference_group("-P 2ybc").spg, 41); });
  std::istringstream in(text);
  std::string line, trimmed;
  std::size_t longest = 0;
  while (std::getline(in, line)) {
    // Measured before trimming, so trailing blanks count towards the width checked at the end.
    longest = std::max(longest, line.size());
    trimmed += std::string(tavelox::textio::trim_right(line)) + "\n";
  }
  // The raw string begins with a line break, which stands for the blank line that opens the
  // report.
  EXPECT_EQ(trimmed, R"(
  >>> Integral reflections conditions for centred lattices:
 ----------------------------------------------------------

      =====>>> no general reflection condition

  >>> Zonal reflections conditions for glide planes:
 ---------------------------------------------------

     #12: (  h  0  l)     l=2n : (010) glide plane with c/2 translation (c)

  >>> Serial reflections conditions for screw axes:
 ---------------------------------------------------

     #44: (0 k 0)      k=2n : screw axis // [010] with  b/2 translation (21)
     #48: (0 0 l)      l=2n : screw axis // [00l] with  c/2 translation (21)
)");
  EXPECT_EQ(longest, 90u);  // 5 blanks, #, 2 digits, ": " and the 80-character text
}

TEST(ReflectionConditions, SearchesWithoutAUnitWriteNothing) {
  const auto& g = refltest::reference_group("-F 4 2 3");
  // Unit 6 is conventionally standard output, so this would catch a search that fell back to
  // printing there when called without a unit.
  const std::string text = refltest::capture(6, [&] {
    Write_Integral_Conditions(g.spg);
    Write_Zonal_Conditions(g.spg);
    Write_Serial_Conditions(g.spg);
  });
  EXPECT_EQ(text, "");
  const std::string part = refltest::capture(42, [&] { Write_Integral_Conditions(g.spg, 42); });
  // The number is right-aligned in two places, hence the blank between # and 5. An F lattice meets
  // condition 5 but not 4, so the next check makes sure that number is not printed.
  EXPECT_NE(part.find("     # 5: (h k l)  h,k,l same parity: all-face centred (F)"), std::string::npos);
  EXPECT_EQ(part.find("# 4:"), std::string::npos);
  // The table is indexed from 0 while conditions are numbered from 1: element 5 holds condition 6,
  // the one expected for R 3 above.
  EXPECT_EQ(Integral_Condition_Texts()[5].trimmed(), "(h k l) -h+k+l=3n : rhombohedrally centred (R)");
  EXPECT_EQ(Zonal_Condition_Texts()[32].trimmed(),
            "( -h  k  h)  2h+k=4n : (101)  glide plane with +-a/4 +- b/4 + c/4 translation(d)");
  EXPECT_EQ(Serial_Condition_Texts()[18].trimmed(),
            "(0 0 0 l)    l=6n : screw axis // [00l] axis with 5c/6 translation (65)");
}

}  // namespace
