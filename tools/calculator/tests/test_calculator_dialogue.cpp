// The calculator's dialogue rules: menu answers matched on their first two
// characters, yes/no answers, counts of generators (above 10, 0, negative,
// not a number), the splitting of generator strings, the operator-list
// layout, and the walk out of every screen at the end of input.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "test_calculator_support.h"

namespace test_calculator_dialogue {

using calculator_test_support::count_of;
using calculator_test_support::drive;
using calculator_test_support::lines_of;
namespace calc = tavelox::calculator;

// last is the highest entry of the menu asked. expected is the chosen entry, -1 for an answer that
// matches none, or -2 for a blank one.
struct Menu_Case {
  const char* name;
  const char* answer;
  int last;
  int expected;
};
// GoogleTest finds this by its name and prints the case's label in failure messages in place of
// the raw bytes of the struct.
void PrintTo(const Menu_Case& c, std::ostream* os) { *os << c.name; }

class MenuAnswer : public ::testing::TestWithParam<Menu_Case> {};

TEST_P(MenuAnswer, MatchesTheFirstTwoCharacters) {
  const Menu_Case& c = GetParam();
  EXPECT_EQ(calc::Menu_Choice(c.answer, c.last), c.expected) << "answer \"" << c.answer << "\"";
}

// The cut to two characters shows in "100", read as "10" and accepted with 10 entries, and in
// "12345", read as "12" and rejected. "01" is rejected because the text is matched, not its
// numeric value. The lambda supplies the test names, which must be unique and free of blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Answers, MenuAnswer,
    ::testing::Values(Menu_Case{"Blank", "", 5, -2}, Menu_Case{"Blanks", "   ", 5, -2},
                      Menu_Case{"One", "1", 5, 1}, Menu_Case{"LeadingBlank", " 1", 5, 1},
                      Menu_Case{"TrailingBlank", "1 ", 5, 1}, Menu_Case{"LeadingZero", "01", 5, -1},
                      Menu_Case{"OneDot", "1.", 5, -1}, Menu_Case{"Six", "6", 5, -1},
                      Menu_Case{"Letter", "x", 5, -1}, Menu_Case{"Zero", "0", 5, 0},
                      Menu_Case{"Ten", "10", 10, 10}, Menu_Case{"HundredReadAsTen", "100", 10, 10},
                      Menu_Case{"TwelveThousandsReadAsTwelve", "12345", 10, -1},
                      Menu_Case{"TenInMainMenu", "10", 5, -1}),
    [](const ::testing::TestParamInfo<Menu_Case>& i) { return std::string(i.param.name); });

// Unlike a menu answer, a leading blank is not skipped here: " y" means no. Comparing the whole
// output also shows that the question is asked once, with no retry after "x".
TEST(CalculatorDialogue, YesNoTakesOnlyAFirstYAsYes) {
  for (const auto& [answer, yes] : std::vector<std::pair<std::string, bool>>{
           {"y", true}, {"Y", true}, {"yes", true}, {"n", false}, {"", false}, {" y", false}, {"x", false}}) {
    SCOPED_TRACE(answer);
    bool got = false;
    const std::string out = drive(answer + "\n", [&] { got = calc::Ask_Yes_No(" Q ?(Y/[N]): "); });
    EXPECT_EQ(got, yes);
    EXPECT_EQ(out, " Q ?(Y/[N]): ");
  }
}

// Typed generators through the dialogue of the operator-symbols wording.
calc::Generator_Entry_Result typed(const std::string& script, std::string* out = nullptr) {
  const calc::Generator_Wording w{" G ?(Y/[N]): ", " S : ", 12, " Give the number of generators (max 10): "};
  calc::Generator_Entry_Result r;
  // r is captured by reference and filled while drive feeds the script. The script's first line
  // answers the yes/no question and the next one gives the count or the symbol.
  const std::string text = drive(script, [&] { r = calc::Generator_Entry_Dialogue(w); });
  if (out != nullptr) *out = text;
  return r;
}

TEST(CalculatorDialogue, CountsOfGenerators) {
  // Twelve operators are supplied for a count of 12, so the input cannot run out first: the stop
  // after ten prompts comes from the limit itself.
  std::string script12 = "n\n12\n";
  for (int i = 0; i < 12; ++i) script12 += "x,y,z\n";
  std::string out;
  auto r = typed(script12, &out);
  EXPECT_EQ(r.Outcome, calc::Dialogue_Outcome::Generators);
  EXPECT_EQ(r.Generators.size(), 10U);
  EXPECT_EQ(count_of(out, " -> Give the generator number "), 10);
  EXPECT_NE(out.find(" -> Give the generator number 10: "), std::string::npos);
  EXPECT_EQ(out.find(" -> Give the generator number 11"), std::string::npos);
  EXPECT_EQ(r.Generators[0], tavelox::textio::padded("x,y,z", 30));

  // Zero, a word and a blank line as the count each leave the dialogue. A blank yes/no answer
  // counts as no and leads to the same count question.
  for (const char* leave : {"n\n0\n", "\n0\n", "n\nabc\n", "n\n\n"}) {
    SCOPED_TRACE(leave);
    EXPECT_EQ(typed(leave).Outcome, calc::Dialogue_Outcome::Leave);
  }
  // A negative count is not a way out: the outcome is Generators with an empty list, and no
  // generator is asked for.
  r = typed("n\n-3\n", &out);
  EXPECT_EQ(r.Outcome, calc::Dialogue_Outcome::Generators);
  EXPECT_TRUE(r.Generators.empty());
  EXPECT_EQ(out.find(" -> Give"), std::string::npos);
}

TEST(CalculatorDialogue, TableGeneratorsAndAnUnknownSymbol) {
  const calc::Generator_Wording w{" G ?(Y/[N]): ", " S : ", 12, " C: "};
  calc::Generator_Entry_Result r;
  // Answering y takes the generators from the table entry of the symbol, so no count is asked. The
  // full transcript is compared below, which fixes the number's width and the padding to 30
  // characters.
  std::string out = drive("y\nP 21/c\n", [&] { r = calc::Generator_Entry_Dialogue(w); });
  ASSERT_EQ(r.Outcome, calc::Dialogue_Outcome::Generators);
  ASSERT_EQ(r.Generators.size(), 2U);
  EXPECT_EQ(out, " G ?(Y/[N]):  S : "
                 "  => Generator #  1: " + tavelox::textio::padded(" -x,y+1/2,-z+1/2", 30) + "\n" +
                 "  => Generator #  2: " + tavelox::textio::padded(" -x,-y,-z", 30) + "\n");
  // A one-operator entry has no ';'.
  out = drive("y\n1\n", [&] { r = calc::Generator_Entry_Dialogue(w); });
  EXPECT_EQ(r.Generators.size(), 1U);
  // The blank line after the unknown symbol answers the pause. Again differs from Leave in that
  // the caller is to repeat the question.
  out = drive("y\nQ 99\n\n", [&] { r = calc::Generator_Entry_Dialogue(w); });
  EXPECT_EQ(r.Outcome, calc::Dialogue_Outcome::Again);
  EXPECT_NE(out.find(" =>  Error in the symbol or number of the space group"), std::string::npos);
  EXPECT_NE(out.find(" => Press <enter> to continue ..."), std::string::npos);
}

TEST(CalculatorDialogue, SplittingGeneratorStrings) {
  using V = std::vector<std::string>;
  // Removes the padding, so that the comparisons concern the pieces and not their fixed width.
  auto trimmed = [](const V& v) {
    V out;
    for (const auto& s : v) out.emplace_back(tavelox::textio::trim_right(s));
    return out;
  };
  // A closing ';', with or without blanks after it, adds no empty piece.
  EXPECT_EQ(trimmed(calc::Split_Generator_String("-x,y,z;x,-y,z;", 60, 10)), (V{"-x,y,z", "x,-y,z"}));
  EXPECT_EQ(trimmed(calc::Split_Generator_String("-x,y,z;x,-y,z;   ", 60, 10)), (V{"-x,y,z", "x,-y,z"}));
  EXPECT_EQ(trimmed(calc::Split_Generator_String("-x,-y,z", 60, 10)), (V{"-x,-y,z"}));
  std::string eleven;
  // Builds g1;g2;...;g11 without a closing ';'. With at most 10 pieces allowed, g11 is dropped and
  // g10 is the last.
  for (int i = 1; i <= 11; ++i) eleven += "g" + std::to_string(i) + (i < 11 ? ";" : "");
  const V ten = trimmed(calc::Split_Generator_String(eleven, 60, 10));
  ASSERT_EQ(ten.size(), 10U);
  EXPECT_EQ(ten.back(), "g10");
  // The second argument limits the length of a piece: "abc" is cut to "ab" at 2.
  EXPECT_EQ(calc::Split_Generator_String("abc", 2, 10)[0], "ab");
}

// Four heading lines come first, then n / 2 + 1 lines for n operators: 1, 2 and 3 lines for n = 1,
// 3 and 4. An even count therefore ends with a line of 80 blanks. The second operator of a pair
// starts after 39 characters.
TEST(CalculatorDialogue, OperatorListPairsOperatorsOnEightyColumns) {
  const std::vector<std::string> one{"x,y,z"};
  auto l = calc::Operator_List_Lines("P 1", one);
  ASSERT_EQ(l.size(), 5U);
  EXPECT_EQ(l[0], " Full list of Symmetry Operators for space group: P 1");
  EXPECT_EQ(l[2], " General Multiplicity:    1");
  EXPECT_EQ(l[3], "");
  EXPECT_EQ(l[4], tavelox::textio::padded(" => SYMM(  1): x,y,z", 80));

  const std::vector<std::string> four{"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"};
  l = calc::Operator_List_Lines("P 21/c", four);
  ASSERT_EQ(l.size(), 7U);
  EXPECT_EQ(l[4], tavelox::textio::padded(
                      tavelox::textio::padded(" => SYMM(  1): x,y,z", 39) + " => SYMM(  2): -x,y+1/2,-z+1/2", 80));
  EXPECT_EQ(l[6], std::string(80, ' '));
  // Three operators: the last line holds operator 3 alone.
  l = calc::Operator_List_Lines("X", std::vector<std::string>{"a", "b", "c"});
  ASSERT_EQ(l.size(), 6U);
  EXPECT_EQ(l[5], tavelox::textio::padded(" => SYMM(  3): c", 80));
}

// Every screen, entered and then left with the input ending at once, comes
// back to the space-group menu; the whole program then closes with status 0.
TEST(CalculatorDialogue, EndOfInputWalksOutOfEveryScreen) {
  // The leading "1" added below opens the space-group menu. The first ten scripts stop right after
  // choosing an entry, the others partway through a screen's questions.
  const std::vector<std::string> partial{"1\n", "2\n", "3\n", "4\n", "5\n", "6\n", "7\n", "8\n", "9\n", "10\n",
                                         "3\nn\n2\nx,y,z\n", "5\n1\n\n1\n-x,-y,-z\n", "5\n2\nn\n1\n-x,-y,-z\n",
                                         "9\n-x,-y,-z\n", "10\nP 1\n1 0 0\n", "2\nP 1\n", "6\nF m -3 m\n"};
  for (const std::string& s : partial) {
    SCOPED_TRACE(s);
    // The end-of-input state outlives a run within the process, so it is cleared before each
    // script.
    calculator_test_support::Reset_Calculator_Tests();
    // Starting from -1 keeps a status that was never assigned from passing as 0.
    int status = -1;
    const std::string out = drive("1\n" + s, [&] { status = calc::Calculator_Main(); });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(calc::End_Of_Input());
    EXPECT_NE(out.find(" => Press <enter> to close the program ..."), std::string::npos);
  }
}

TEST(CalculatorDialogue, MainMenuAnswers) {
  // A blank line ends at once; "01", "1." and "6" show the menu again; " 1"
  // opens the space-group menu.
  std::string out = drive("\n", [] { calc::Calculator_Main(); });
  EXPECT_EQ(count_of(out, "     Principal Menu "), 1);
  // The main menu appears once at the start, once after each of the three rejected answers, and
  // once more when "0" leaves the menu opened by "2": five times in all.
  out = drive("01\n1.\n6\n2\n0\n", [] { calc::Calculator_Main(); });
  EXPECT_EQ(count_of(out, "     Principal Menu "), 5);
  EXPECT_EQ(count_of(out, "     Space Groups Menu "), 0);
  // "1" is typed once with a blank before it and once with a blank after it, and the space-group
  // menu is shown both times.
  out = drive(" 1\n\n1 \n0\n\n", [] { calc::Calculator_Main(); });
  EXPECT_EQ(count_of(out, "     Space Groups Menu "), 2);
  const auto lines = lines_of(out);
  EXPECT_EQ(lines.back(), " => Press <enter> to close the program ...");
}

}  // namespace test_calculator_dialogue
