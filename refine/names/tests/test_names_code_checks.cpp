// The checks of a job's codewords before they are used: a number above the
// job's count of refined parameters (with automatic numbering off) and a
// number above MaxPARAM each stop the job naming the parameter and its code;
// numbers within range pass and leave no error.
#include <ostream>
#include <string>
#include <vector>

#include "foundations/strings_scanner.h"
#include "refine/codes/codes.h"
#include "refine/names/tests/test_names_support.h"

namespace refine::names::test {
namespace test_names_code_checks {

namespace str = tavelox::strings;
using job::Job;

std::string messages() {
  std::string all;
  for (int k = 0; k < str::FindFMT_Messages.count; ++k)
    all += std::string(str::FindFMT_Messages.line[static_cast<std::size_t>(k)].trimmed()) + "\n";
  return all;
}

// One phase of two atoms (Fe1, O1) in two refined patterns.
void code_job(int refined, bool aut) {
  str::Reset_FindFMT_State();
  small_job(1, 2);
  job::Phase(1).Nat = 2;
  add_atom(1, "Fe1");
  add_atom(2, "O1");
  for (int q = 1; q <= 2; ++q) {
    Job().Sizes.Pattern_Flag[static_cast<std::size_t>(q - 1)] = 1;
    job::Phase_Pattern(1, q).Contribution = 1;
  }
  Job().Control.Aut = aut;
  Job().Control.Refined_Parameter_Count = refined;
}

// After the translation: number n and multiplier m on an item, with the
// codeword that states them.
void atom_item(int g, int slot, int n, float m) {
  job::Atom(g).N[static_cast<std::size_t>(slot - 1)] = n;
  job::Atom(g).M[static_cast<std::size_t>(slot - 1)] = m;
  job::Atom(g).C[static_cast<std::size_t>(slot - 1)] = codes::Encode_Code(n, m);
}

struct Count_Case {
  const char* id;
  int refined;
  bool aut;
  void (*numbers)();
  std::vector<std::string> lines;  // the message lines; none when the job passes
};
void PrintTo(const Count_Case& c, std::ostream* os) { *os << c.id; }

std::vector<Count_Case> count_cases() {
  return {
      {"AtomCodeAboveTheCount",
       3,
       false,
       [] { atom_item(2, 4, 5, 1.0f); },
       {" => The code 51.00 of Biso_O1_ph1 names parameter 5", " => above the number of refined parameters: 3"}},
      {"NegativeMultiplierKeepsItsSign",
       3,
       false,
       [] { atom_item(1, 1, 7, -0.5f); },
       {" => The code -70.50 of X_Fe1_ph1 names parameter 7", " => above the number of refined parameters: 3"}},
      {"PatternSlotAboveTheCount",
       2,
       false,
       [] {
         atom_item(1, 1, 1, 1.0f);
         job::Global_Slot(2, 1) = {0.0f, 31.0f, 3, 1.0f};
       },
       {" => The code 31.00 of Zero_pat2 names parameter 3", " => above the number of refined parameters: 2"}},
      {"FirstItemOfTheWalkIsNamed",
       1,
       false,
       [] {
         atom_item(1, 2, 4, 1.0f);
         atom_item(2, 1, 9, 1.0f);
       },
       {" => The code 41.00 of Y_Fe1_ph1 names parameter 4", " => above the number of refined parameters: 1"}},
      {"NumbersWithinTheCount", 3, false, [] { atom_item(1, 1, 3, 1.0f), atom_item(2, 4, 1, 1.0f); }, {}},
      {"AutomaticNumberingSetsTheCountItself", 3, true, [] { atom_item(1, 1, 5, 1.0f); }, {}},
      {"NoCountGiven", 0, false, [] { atom_item(1, 1, 5, 1.0f); }, {}},
  };
}

class Code_Count : public ::testing::TestWithParam<Count_Case> {};

TEST_P(Code_Count, CodesAboveTheRefinedCountStopTheJob) {
  const Count_Case& c = GetParam();
  code_job(c.refined, c.aut);
  c.numbers();
  const bool passed = Check_Codes_Within_Count();
  EXPECT_EQ(passed, c.lines.empty()) << messages();
  if (c.lines.empty()) {
    EXPECT_EQ(str::FindFMT_Error_Code, 0);
    return;
  }
  EXPECT_EQ(str::FindFMT_Error_Code, 100);
  std::string expected;
  for (const std::string& l : c.lines) expected += l + "\n";
  EXPECT_EQ(messages(), expected);
}

INSTANTIATE_TEST_SUITE_P(Checks, Code_Count, ::testing::ValuesIn(count_cases()),
                         [](const ::testing::TestParamInfo<Count_Case>& i) { return case_id(i.param.id); });

// A code above MaxPARAM (a line of other numbers read as codes): the
// translation's own two lines, then the parameter that carries the code.
TEST(Code_Maximum, ANumberAboveMaxParamIsNamedWithTheTranslationsLines) {
  code_job(0, false);
  job::Atom(1).C[0] = 11.0f;
  job::Atom(2).C[3] = 24000.0f;  // parameter 2400 of 500
  EXPECT_FALSE(Translate_Codewords_Named());
  EXPECT_EQ(str::FindFMT_Error_Code, 100);
  EXPECT_EQ(messages(),
            "                        Error in a code:     24000.00\n"
            "    The maximum number of parameters is:  500\n"
            " => The code 24000.00 is that of Biso_O1_ph1\n");
}

TEST(Code_Maximum, NumbersUpToMaxParamTranslate) {
  code_job(0, false);
  job::Atom(1).C[0] = 11.0f;
  job::Atom(2).C[3] = 5001.0f;  // parameter 500: the last one allowed
  EXPECT_TRUE(Translate_Codewords_Named()) << messages();
  EXPECT_EQ(str::FindFMT_Error_Code, 0);
  EXPECT_EQ(job::Atom(2).N[3], 500);
  EXPECT_FLOAT_EQ(job::Atom(2).M[3], 1.0f);
  EXPECT_FLOAT_EQ(job::Atom(2).C[3], 5001.0f);  // the codeword stays
}

}  // namespace test_names_code_checks
}  // namespace refine::names::test
