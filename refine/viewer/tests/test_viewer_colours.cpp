// The colour table and display texts of the structure-viewer files: the
// fractions of a few rows, the search from the last row (DEEPPINK before
// PINK, DARKGREEN before GREEN), and the display texts and instruction
// records of the documented atom texts.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/viewer/viewer_colours.h"

namespace refine::viewer {
namespace {

TEST(Viewer_Colour_Test, FractionsAsFourFieldsOfFive) {
  EXPECT_EQ(Colour_Fractions_Text(1), " 0.00 0.00 0.00 1.00");
  EXPECT_EQ(Colour_Fractions_Text(10), " 0.54 0.27 0.07 1.00");
  EXPECT_EQ(Colour_Fractions_Text(16), " 1.00 0.08 0.57 1.00");
  EXPECT_EQ(Colour_Fractions_Text(19), " 1.00 0.84 0.00 1.00");
  // Rows count from 1 to 19, and a number on either side gives an empty text. The array below
  // counts from 0, so kViewerColours[10] is row 11.
  EXPECT_EQ(Colour_Fractions_Text(0), "");
  EXPECT_EQ(Colour_Fractions_Text(20), "");
  ASSERT_EQ(kViewerColours.size(), 19u);
  EXPECT_STREQ(kViewerColours[10].Name, "DARKGREEN");
  EXPECT_STREQ(kViewerColours[17].Name, "PURPLE");
}

struct Colour_Case {
  const char* name;
  const char* text;
  const char* replaced;
};
// GoogleTest finds this function by the argument's namespace and prints the case name instead of
// the bytes of the struct.
void PrintTo(const Colour_Case& c, std::ostream* os) { *os << c.name; }

class Colour_Search_Test : public ::testing::TestWithParam<Colour_Case> {};

TEST_P(Colour_Search_Test, LastRowFirstFromTheNameToTheEnd) {
  // Everything from the colour name to the end of the text is replaced: "X DARKGREEN Y" loses its
  // " Y". The fractions bring a leading blank of their own, hence the two blanks after "X".
  EXPECT_EQ(Replace_Colour(GetParam().text), GetParam().replaced);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, Colour_Search_Test,
    ::testing::Values(Colour_Case{"white", "VIEW 1 0 0 WHITE", "VIEW 1 0 0  1.00 1.00 1.00 1.00"},
                      Colour_Case{"deeppink_not_pink", "DEEPPINK", " 1.00 0.08 0.57 1.00"},
                      Colour_Case{"darkgreen_not_green", "X DARKGREEN Y", "X  0.00 0.39 0.00 1.00"},
                      Colour_Case{"seagreen_not_green", "SEAGREEN", " 0.18 0.54 0.34 1.00"},
                      Colour_Case{"case_sensitive", "white", "white"},
                      Colour_Case{"none", "NO COLOUR HERE", "NO COLOUR HERE"}),
    [](const auto& p) { return std::string(p.param.name); });

struct Display_Case {
  const char* name;
  const char* trailing;
  const char* display;  // trimmed
  std::vector<std::string> records;
};
void PrintTo(const Display_Case& c, std::ostream* os) { *os << c.name; }

// The trailing text (80 characters) from the keyword to its end.
std::string from_key(const std::string& trailing, const std::string& key) {
  std::string t = trailing;
  // Instruction records run to column 80 of the padded text: POLY in "# SCALE 2 POLY O 6" starts
  // after 10 characters and gives a record of 70. The key must occur in the text, or substr
  // throws.
  t.resize(80, ' ');
  return t.substr(t.find(key));
}

class Display_Text_Test : public ::testing::TestWithParam<Display_Case> {};

TEST_P(Display_Text_Test, TextAfterTheHashUpToItsInstructions) {
  const Display_Case& c = GetParam();
  const std::string d = Atom_Display_Text(c.trailing);
  ASSERT_EQ(d.size(), 132u);
  // The display text has a fixed width, so its blanks are trimmed before comparing. For an
  // all-blank text find_last_not_of returns npos, and adding 1 wraps to 0, which gives the empty
  // string.
  EXPECT_EQ(d.substr(0, d.find_last_not_of(' ') + 1), c.display);
  EXPECT_EQ(Atom_Instruction_Records(c.trailing), c.records);
}

// The order of the records is part of the expectation: in conn_and_bond the BOND record comes
// before the CONN record although CONN stands first in the text. The CONN record also runs on
// through the BOND text, as a record ends at column 80 and not at the next keyword.
INSTANTIATE_TEST_SUITE_P(
    Texts, Display_Text_Test,
    ::testing::Values(
        Display_Case{"colour_at_the_end", "# COLOR RED", " COLOR  1.00 0.00 0.00 1.00", {}},
        Display_Case{"deeppink_then_bond", "# COLOR DEEPPINK BOND Fe 2.5", " COLOR  1.00 0.08 0.57 1.00",
                     {from_key("# COLOR DEEPPINK BOND Fe 2.5", "BOND")}},
        Display_Case{"no_hash", "COLOR BLUE", "COLOR  0.00 0.00 1.00 1.00", {}},
        Display_Case{"conn_and_bond", "# RADIUS 0.3 CONN Fe O 0 2 BOND O 1.5", " RADIUS 0.3 CONN Fe O 0 2",
                     {from_key("# RADIUS 0.3 CONN Fe O 0 2 BOND O 1.5", "BOND"),
                      from_key("# RADIUS 0.3 CONN Fe O 0 2 BOND O 1.5", "CONN")}},
        Display_Case{"terminator_before_hash", "BOND Fe 2 # COLOR RED", "", {from_key("BOND Fe 2 # COLOR RED", "BOND")}},
        Display_Case{"poly_ends_it", "# SCALE 2 POLY O 6", " SCALE 2", {from_key("# SCALE 2 POLY O 6", "POLY")}},
        // The colour is looked for in the upper-case display text.
        Display_Case{"lower_case_colour", "# color gold", " color  1.00 0.84 0.00 1.00", {}},
        Display_Case{"blank", "", "", {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Display_Text_Test, PolyIsNoTerminatorWhenSaid) {
  Display_Terminators t;
  // With the switch off POLY stays in the display text, where the same input in poly_ends_it stops
  // at " SCALE 2".
  t.Poly = false;
  const std::string d = Atom_Display_Text("# SCALE 2 POLY O 6", t);
  EXPECT_EQ(d.substr(0, d.find_last_not_of(' ') + 1), " SCALE 2 POLY O 6");
}

}  // namespace
}  // namespace refine::viewer
