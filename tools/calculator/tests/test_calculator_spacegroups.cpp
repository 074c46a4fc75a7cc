// The space-group screens driven in process: the operator list on the
// screen and in symoper.dat (P 1, 225 against the reference's 192
// operators, an answer that is neither S nor F), the comparison (EQUAL,
// NOT EQUAL, option 2 by number, lower-case symbol, out-of-range number,
// nonsense, a failed build, a wrong option), the Hall symbol, a group from
// generators that make no group, the non-conventional and new-basis screens
// (identity, singular matrix, a centring-introducing change).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/os/os_files.h"
#include "test_calculator_support.h"
#include "testing/test_support_fixture_table.h"

namespace test_calculator_spacegroups {

namespace calc = tavelox::calculator;
namespace sym = tavelox::symmetry;
using calculator_test_support::count_of;
using calculator_test_support::drive;
using calculator_test_support::lines_of;

bool has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

// A temporary working folder for the screens that write symoper.dat.
class InTemporaryFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "calculator_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    previous_ = platform::os::current_directory();
    ASSERT_TRUE(platform::os::change_directory(folder_));
  }
  void TearDown() override {
    platform::os::change_directory(previous_);
    std::filesystem::remove_all(folder_);
  }
  std::string folder_, previous_;
};

std::vector<std::string> file_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST_F(InTemporaryFolder, OperatorListOf225InTheFile) {
  const std::string out = drive("225\nf\n", [] { calc::Operator_List_Screen(); });
  // Straight back to the menu: no pause, no listing on the screen.
  EXPECT_FALSE(has(out, "Press <enter>"));
  EXPECT_FALSE(has(out, "SYMM("));
  const auto lines = file_lines("symoper.dat");
  ASSERT_EQ(lines.size(), 4U + 96U + 1U);
  EXPECT_EQ(lines[0], " Full list of Symmetry Operators for space group: F m -3 m");
  EXPECT_EQ(lines[2], " General Multiplicity:  192");
  EXPECT_EQ(lines.back(), std::string(80, ' '));
  // The 192 operators equal the reference's (modulo lattice translations).
  std::set<std::string> listed;
  for (std::size_t k = 4; k < 100; ++k) {
    ASSERT_EQ(lines[k].size(), 80U);
    for (const std::size_t at : {std::size_t{0}, std::size_t{39}}) {
      const std::string half = lines[k].substr(at, at == 0 ? 39 : 41);
      ASSERT_EQ(half.rfind(" => SYMM(", 0), 0U) << half;
      sym::Symmetry_Op_Type op;
      sym::Read_Symmetry_Op(half.substr(15), op);
      std::string key;
      for (const auto& row : op.Rot)
        for (int v : row) key += std::to_string(v) + " ";
      for (int i = 0; i < 3; ++i) {
        const int t = static_cast<int>(std::lround(op.Trans[static_cast<std::size_t>(i)] * 24.0f));
        key += std::to_string(((t % 24) + 24) % 24) + (i < 2 ? " " : "");
      }
      listed.insert(key);
    }
  }
  const auto ref = tavelox::test_support::read_fixture_file(calculator_test_support::data_path("entries.tsv"));
  std::string expected;
  for (const auto& r : ref.rows)
    if (r[1] == "225") {
      expected = r[7];
      break;
    }
  const auto v = tavelox::test_support::split_fields(expected, ';');
  EXPECT_EQ(listed, std::set<std::string>(v.begin(), v.end()));
}

TEST_F(InTemporaryFolder, OperatorListOnTheScreen) {
  for (const char* answer : {"s", "", "screen", "x"}) {
    SCOPED_TRACE(answer);
    const std::string out = drive(std::string("P 1\n") + answer + "\n\n", [] { calc::Operator_List_Screen(); });
    EXPECT_EQ(count_of(out, " => SYMM("), 1);
    EXPECT_TRUE(has(out, "\n" + tavelox::textio::padded(" => SYMM(  1): x,y,z", 80) + "\n"));
    EXPECT_TRUE(has(out, " General Multiplicity:    1\n\n"));
    EXPECT_TRUE(has(out, " => Press <enter> to continue ..."));
    EXPECT_FALSE(platform::os::file_exists("symoper.dat"));
  }
}

TEST_F(InTemporaryFolder, AFileThatCannotBeWrittenIsNamed) {
  std::filesystem::create_directory("symoper.dat");
  const std::string out = drive("P 1\nF\n\n", [] { calc::Operator_List_Screen(); });
  EXPECT_TRUE(has(out, " => The file symoper.dat could not be written")) << out;
  EXPECT_TRUE(has(out, " => Press <enter> to continue ..."));
}

TEST(CalculatorScreens, UnknownSymbolShowsTheMessageAndAsksAgain) {
  for (const char* answer : {"0", "231", "Q 9 9"}) {
    SCOPED_TRACE(answer);
    const std::string out = drive(std::string(answer) + "\n\n\n", [] { calc::Laue_Class_Screen(); });
    sym::SpaceGroup_Type probe;
    sym::Set_SpaceGroup(answer, probe);
    ASSERT_TRUE(sym::Symmetry_Error);
    EXPECT_TRUE(has(out, " Space Group (HM/Hall/Num): " + std::string(sym::Symmetry_Error_Text.trimmed()) +
                             "\n \n => Press <enter> to continue ..."))
        << out;
    EXPECT_EQ(count_of(out, " Space Group (HM/Hall/Num): "), 2);
  }
}

struct Comparison_Case {
  const char* name;
  const char* script;
  const char* verdict;  // "EQUAL", "NOT EQUAL", or "" for no verdict
  const char* message;  // a further text the screen shows
};
void PrintTo(const Comparison_Case& c, std::ostream* os) { *os << c.name; }

class Comparison : public ::testing::TestWithParam<Comparison_Case> {};

TEST_P(Comparison, Verdict) {
  const Comparison_Case& c = GetParam();
  const std::string out = drive(c.script, [] { calc::Group_Comparison_Screen(); });
  const bool equal = has(out, "   These Space Groups are EQUAL\n");
  const bool not_equal = has(out, "   These Space Groups are NOT EQUAL\n");
  EXPECT_EQ(equal, std::string(c.verdict) == "EQUAL") << out;
  EXPECT_EQ(not_equal, std::string(c.verdict) == "NOT EQUAL") << out;
  if (*c.message != '\0') {
    EXPECT_TRUE(has(out, c.message)) << out;
  }
  // Every path ends back at the menu (the script ends in blank answers).
  EXPECT_TRUE(calc::End_Of_Input() || has(out, " OPTION: "));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Comparison,
    ::testing::Values(
        Comparison_Case{"PermutedGenerators", "1\nn\n2\n-x,y+1/2,-z+1/2\n-x,-y,-z\nn\n2\n-x,-y,-z\n-x,y+1/2,-z+1/2\n\n\n",
                        "EQUAL", ""},
        Comparison_Case{"TableAgainstTable", "1\ny\nP n m a\ny\n62\n\n\n", "EQUAL", "  => Generator #  1:"},
        Comparison_Case{"OtherSetting", "1\nn\n2\n-x,y+1/2,-z+1/2\n-x,-y,-z\nn\n2\n-x,-y,z+1/2\n-x,-y,-z\n\n\n",
                        "NOT EQUAL", ""},
        Comparison_Case{"ByNumber", "2\nn\n2\n-x,y+1/2,-z+1/2\n-x,-y,-z\n14\n\n\n", "EQUAL", ""},
        Comparison_Case{"LowerCaseSymbol", "2\nn\n2\n-x,y+1/2,-z+1/2\n-x,-y,-z\np 1 21/c 1\n\n\n", "EQUAL", ""},
        Comparison_Case{"HallSymbolWithOriginChoice", "2\nn\n2\n-x,y+1/2,-z+1/2\n-x,-y,-z\np n n n:1\n\n\n",
                        "NOT EQUAL", ""},
        Comparison_Case{"TableHallSymbol", "2\ny\n14\n-p 2ybc\n\n\n", "EQUAL", ""},
        Comparison_Case{"NumberOutOfRange", "2\nn\n1\n-x,-y,-z\n231\n\n", "",
                        "SET2 (HM/Hall/Num):  \n     GENERAL CRYSTALLOGRAPHY CALCULATOR "},
        Comparison_Case{"Nonsense", "2\nn\n1\n-x,-y,-z\nnonsense\n\n", "",
                        "SET2 (HM/Hall/Num):  \n     GENERAL CRYSTALLOGRAPHY CALCULATOR "},
        Comparison_Case{"FailedFirstBuild", "1\nn\n1\ny,x+y,z\n\n\n", "", "Press <enter> to continue"},
        Comparison_Case{"FailedSecondBuild", "1\nn\n1\n-x,-y,-z\nn\n1\ny,x+y,z\n\n\n", "", "Press <enter>"},
        Comparison_Case{"FailedBuildOption2", "2\nn\n1\ny,x+y,z\n\n\n", "", "Press <enter> to continue"},
        Comparison_Case{"WrongOption", "3\nx\n\n", "", " OPTION:   Wrong Option\n"},
        Comparison_Case{"CountZeroLeaves", "1\nn\n0\n", "", ""}),
    [](const ::testing::TestParamInfo<Comparison_Case>& i) { return std::string(i.param.name); });

TEST(CalculatorScreens, FailedBuildsShowTheSymmetryMessage) {
  sym::SpaceGroup_Type probe;
  const std::vector<std::string> bad{"y,x+y,z"};
  sym::Set_SpaceGroup("", probe, bad, 1, "gen");
  ASSERT_TRUE(sym::Symmetry_Error);
  const std::string message(sym::Symmetry_Error_Text.trimmed());
  for (auto screen : {&calc::Group_From_Generators_Screen, &calc::Hall_Symbol_Screen}) {
    const std::string out = drive("n\n1\ny,x+y,z\n\n\n", screen);
    EXPECT_TRUE(has(out, ": " + message + "\n \n => Press <enter> to continue ...")) << out;
    EXPECT_FALSE(has(out, "Calculated Hall Symbol"));
    EXPECT_FALSE(has(out, "Information on Space Group"));
  }
  const std::string out = drive("1\nn\n1\ny,x+y,z\n\n\n", [] { calc::Group_Comparison_Screen(); });
  EXPECT_TRUE(has(out, message)) << out;
}

TEST(CalculatorScreens, HallSymbolOfTableGenerators) {
  for (const auto& [answer, hall] :
       std::vector<std::pair<std::string, std::string>>{{"62", "-P 2ac 2n"},
                                                        {"14", "-P 2ybc"},
                                                        {"225", "-F 4 2 3"},
                                                        {"1", " P 1"},
                                                        {"P 41 21 2", " P 4abw 2nw"},
                                                        // sixteen characters behind the blank of an acentric symbol
                                                        {"153", " P 32 2c (0 0 -1)"},
                                                        {"181", " P 64 2c (0 0 -1)"}}) {
    SCOPED_TRACE(answer);
    const std::string out = drive("y\n" + answer + "\n\n", [] { calc::Hall_Symbol_Screen(); });
    const std::size_t width = std::max<std::size_t>(16, hall.size());
    EXPECT_TRUE(has(out, "\n \n   Calculated Hall Symbol : " + tavelox::textio::padded(hall, width) +
                             "\n \n \n => Press <enter> to continue ..."))
        << out;
  }
}

TEST(CalculatorScreens, NewBasisIdentitySingularAndRowsWithTwoNumbers) {
  // The identity with a zero origin reports the group as built.
  std::string out = drive("P 21/c\n1 0 0\n0 1 0\n0 0 1\n0 0 0\n\n\n", [] { calc::New_Basis_Screen(); });
  for (const char* op : {"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"})
    EXPECT_TRUE(has(out, std::string("): ") + op + " ")) << op;
  EXPECT_EQ(count_of(out, " => SYMM("), 4);
  // The changed record has no tabulated asymmetric unit: the whole cell.
  EXPECT_TRUE(has(out, " =>         Asymmetric unit:  0.000 <= x <=  1.000\n")) << out;
  EXPECT_TRUE(has(out, " <= z <=  1.000\n")) << out;
  // A singular matrix: the message, the pause, the screen again; no report.
  out = drive("P 21/c\n1 0 0\n0 1 0\n0 0 0\n0 0 0\n\n\n", [] { calc::New_Basis_Screen(); });
  EXPECT_TRUE(has(out, "\nInversion Matrix Failed on: Setting_Change_NonConv\n \n => Press <enter> to continue ..."))
      << out;
  EXPECT_FALSE(has(out, "Information on Space Group"));
  EXPECT_EQ(count_of(out, " Space Group (HM/Hall/Num): "), 2);
  // "0 1" is the row (0, 1, 0): the rows below exchange a and b (det -1).
  out = drive("P 2/m\n0 1\n1\n0 0 1\n0 0 0\n\n\n", [] { calc::New_Basis_Screen(); });
  EXPECT_TRUE(has(out, "): x,y,z ")) << out;
  EXPECT_TRUE(has(out, "): x,-y,-z ")) << out;
  EXPECT_FALSE(has(out, "): -x,y,-z ")) << out;
}

TEST(CalculatorScreens, NonConventionalGroups) {
  // Identity transformations (blank, or written with blanks) return after one pause.
  for (const char* t : {"", "a, b, c; 0, 0, 0"}) {
    SCOPED_TRACE(t);
    const std::string out =
        drive(std::string("-x,-y,z;-x,y,z;\n") + "\n" + t + "\n\n", [] { calc::NonConventional_Group_Screen(); });
    EXPECT_FALSE(has(out, " => Setting: "));
    EXPECT_EQ(count_of(out, " => Press <enter> to continue ..."), 2);
    EXPECT_TRUE(has(out, "Information on Space Group"));
  }
  // A C-centring change of a primitive group: one centring line, every operator.
  std::string out = drive("-x,-y,z;-x,y,z\n\na+b,-a+b,c;0,0,0\n\n", [] { calc::NonConventional_Group_Screen(); });
  EXPECT_TRUE(has(out, " => Setting: ")) << out;
  EXPECT_EQ(count_of(out, "   Lattice centring vector # "), 1);
  EXPECT_TRUE(has(out, "   Lattice centring vector #   1   (1/2,1/2,0)")) << out;
  EXPECT_EQ(count_of(out, "\nSymmOp"), 8);
  for (const std::string& l : lines_of(out))
    if (l.rfind("SymmOp", 0) == 0) {
      EXPECT_EQ(l.substr(61, 8), "Symbol: ") << l;
    }
  // A primitive result has no centring line.
  out = drive("-x,-y,z;-x,y,z\n\nb,c,a;0,0,1/2\n\n", [] { calc::NonConventional_Group_Screen(); });
  EXPECT_TRUE(has(out, " => Setting: "));
  EXPECT_EQ(count_of(out, "   Lattice centring vector # "), 0);
  // A transformation text that does not read: the strings message, the screen again.
  out = drive("-x,-y,z\n\na,b,c;0,0\n\n\n", [] { calc::NonConventional_Group_Screen(); });
  EXPECT_FALSE(has(out, " => Setting: "));
  EXPECT_EQ(count_of(out, " Give the string with generators: "), 2);
  // A singular matrix.
  out = drive("-x,-y,z\n\na,b,a;0,0,0\n\n\n", [] { calc::NonConventional_Group_Screen(); });
  EXPECT_TRUE(has(out, "Inversion Matrix Failed on: Setting_Change_NonConv")) << out;
}

TEST(CalculatorScreens, ConversionsShowAFailedChange) {
  // 14: four conversions, each with its texts and report.
  std::string out = drive("14\n\n\n\n\n\n", [] { calc::Setting_Conversions_Screen(); });
  for (const char* code : {"ML", "KO", "ZA", "BC"}) {
    EXPECT_TRUE(has(out, std::string("\n  IT -> ") + code + "\n")) << code;
    EXPECT_TRUE(has(out, std::string("Changed from IT to ") + code)) << code;
  }
  EXPECT_TRUE(has(out, "\n             Applied Transformation: z,x,y  "));
  // 146: the library refuses the KO and ZA axes; the screen shows why and
  // reports no group for them.
  out = drive("146\n\n\n\n\n\n", [] { calc::Setting_Conversions_Screen(); });
  EXPECT_EQ(count_of(out, "The tabulated axes are no lattice basis of the group"), 2) << out;
  EXPECT_FALSE(has(out, "Changed from IT to KO"));
  EXPECT_FALSE(has(out, "Changed from IT to ZA"));
  EXPECT_TRUE(has(out, "Changed from IT to ML"));
  EXPECT_TRUE(has(out, "Changed from IT to BC"));
  EXPECT_EQ(count_of(out, " => Press <enter> to continue ..."), 5);
}

TEST(CalculatorScreens, NonConventionalTakesTenGenerators) {
  // Eleven generators: the eleventh (a non-operator) is never read.
  std::string gens;
  for (int i = 0; i < 10; ++i) gens += "-x,-y,z;";
  const std::string out = drive(gens + "nonsense\n\n\n\n", [] { calc::NonConventional_Group_Screen(); });
  EXPECT_TRUE(has(out, "Information on Space Group")) << out;
}

TEST(CalculatorScreens, OperatorSymbolsScreen) {
  std::string out = drive("n\n1\nx,y,z\n\nn\n0\n", [] { calc::Operator_Symbols_Screen(); });
  EXPECT_EQ(count_of(out, " Generator: "), 1);
  EXPECT_TRUE(has(out, " \n Generator: 1     : " + tavelox::textio::padded("x,y,z", 30) +
                           "\n    Symbol:       x,y,z   1\n"))
      << out;
  out = drive("y\nP 21/c\n\nn\n0\n", [] { calc::Operator_Symbols_Screen(); });
  EXPECT_TRUE(has(out, "    Symbol:       -x,y+1/2,-z+1/2   2 (0,1/2,0) 0,y,1/4\n")) << out;
  EXPECT_TRUE(has(out, "    Symbol:       -x,-y,-z   -1 0,0,0\n")) << out;
  // A text that is no operator shows its reader's message.
  out = drive("n\n1\nx,y,w\n\nn\n0\n", [] { calc::Operator_Symbols_Screen(); });
  EXPECT_TRUE(has(out, "    Symbol:       ?   ")) << out;
  // A negative count: a blank line, the pause, the screen again.
  out = drive("n\n-2\n\nn\n0\n", [] { calc::Operator_Symbols_Screen(); });
  EXPECT_EQ(count_of(out, " Generator: "), 0);
  EXPECT_EQ(count_of(out, "Derivation symbols for symmetry operations"), 2);
}

}  // namespace test_calculator_spacegroups
