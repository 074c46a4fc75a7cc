// Generator table: the look-up rules by number and by short symbol, the error
// state, and the closure of every generator list against the operators that
// python3-cctbx builds from the Hall symbol of the same setting.
#include <gtest/gtest.h>

#include <string>

#include "spacegroups/spgtables.h"
#include "test_spgtables_support.h"

namespace sg = tavelox::spgtables;

namespace {

// The leading blank is part of the text: trimmed() takes off trailing blanks only, so comparisons
// against this string still see it.
constexpr const char* kMessage = " Error in the symbol or number of the space group";

// The '#' fill shows which characters the look-up wrote. The length of the string handed in sets
// the width of the result; with length 0 the look-up sizes the string itself, to the 109
// characters of a stored text.
std::string lookup(std::string_view symbol, std::size_t length = 130) {
  std::string out(length, '#');
  sg::Get_Generators_From_Table(symbol, out);
  return out;
}

// Positions 12-120 of entry n as stored (the first look-up fills the table).
std::string entry_text(int n) {
  std::string fill(1, ' ');
  sg::Get_Generators_From_Table("1", fill);
  // Entry n sits at index n - 1. Dropping 11 characters skips the symbol field and the colon, and
  // leaves 120 - 11 = 109 characters.
  return std::string(sg::SpaceGroup_Generator_Table()[static_cast<std::size_t>(n - 1)].view().substr(11));
}

TEST(GeneratorLookup, ByNumber) {
  const std::string expected = tavelox::textio::padded(" -x,y+1/2,-z+1/2; -x,-y,-z ", 130);
  EXPECT_EQ(lookup("14"), expected);
  EXPECT_FALSE(sg::SpgTables_Error);
  EXPECT_EQ(lookup(" 14"), expected);
  EXPECT_FALSE(sg::SpgTables_Error);
}

TEST(GeneratorLookup, BadNumbersAndSymbolsFail) {
  // 0 and 231 lie just outside the range 1 to 230. "P21/c" lacks the blank after the lattice
  // letter, and "P 1 21/C 1" is a full symbol where the table holds short ones.
  for (const char* bad : {"0", "231", "-5", "P21/c", "", "   ", "P 1 21/C 1", "Q 1"}) {
    SCOPED_TRACE(bad);
    // Cleared on each pass because a message stays until overwritten; otherwise the text left by
    // the previous bad symbol would satisfy the check below.
    sg::SpgTables_Error_Text = "";
    const std::string out = lookup(bad);
    EXPECT_TRUE(sg::SpgTables_Error);
    EXPECT_EQ(sg::SpgTables_Error_Text.trimmed(), kMessage);
    EXPECT_EQ(out, std::string(130, '#'));  // nothing written on failure
  }
}

TEST(GeneratorLookup, SymbolCaseIsIgnored) {
  for (const char* s : {"p 21/c", "P 21/C", "P 21/c"}) {
    SCOPED_TRACE(s);
    EXPECT_EQ(lookup(s, 109), entry_text(14));
    EXPECT_FALSE(sg::SpgTables_Error);
  }
}

TEST(GeneratorLookup, StoredTextsOf227And228) {
  EXPECT_EQ(lookup("F d -3 m", 0),
            tavelox::textio::padded(
                " x+1/2,y+1/2,z; x+1/2,y,z+1/2;-x+3/4,-y+1/4,z+1/2;-x+1/4,y+1/2,-z+3/4;z,x,y;y+3/4,x+1/4,-z+1/2;-x,-y,-z",
                109));
  EXPECT_EQ(lookup("228", 0),
            tavelox::textio::padded(
                " x+1/2,y+1/2,z; x+1/2,y,z+1/2;-x+1/4,-y+3/4,z+1/2;-x+3/4,y+1/2,-z+1/4;z,x,y;y+3/4,x+1/4,-z;-x,-y,-z", 109));
}

TEST(GeneratorLookup, PrefixAndPaddedSymbols) {
  // An unpadded symbol matches as a prefix and the lowest entry wins, so "P 2" gives 3 although
  // later symbols begin the same way.
  EXPECT_EQ(lookup("P 2", 109), entry_text(3));
  EXPECT_EQ(lookup("P n", 109), entry_text(30));  // "P n c 2", the first entry beginning so
  EXPECT_EQ(lookup(tavelox::textio::padded("P 2", 20), 109), entry_text(3));
  EXPECT_FALSE(sg::SpgTables_Error);
  // Trailing blanks take part in the comparison. Padded "P 2" still fits entry 3, whose symbol
  // ends there, but padded "P n" has a blank where "P n c 2" has its "c".
  lookup(tavelox::textio::padded("P n", 20));
  EXPECT_TRUE(sg::SpgTables_Error);
  // Ten characters, which fills the symbol field right up to the colon.
  EXPECT_EQ(lookup("I 21 21 21", 109), entry_text(24));
}

TEST(GeneratorLookup, ShortOutputAndFixedText) {
  EXPECT_EQ(lookup("14", 8), " -x,y+1/");
  tavelox::textio::FixedText<140> fixed;
  sg::Get_Generators_From_Table("P 21/c", fixed);
  EXPECT_EQ(fixed.trimmed(), " -x,y+1/2,-z+1/2; -x,-y,-z");
}

TEST(GeneratorLookup, ErrorTextSurvivesLaterSuccess) {
  lookup("231");
  ASSERT_TRUE(sg::SpgTables_Error);
  // Success resets the flag but leaves the message, so callers must test the flag and not the
  // text.
  lookup("14");
  EXPECT_FALSE(sg::SpgTables_Error);
  EXPECT_EQ(sg::SpgTables_Error_Text.trimmed(), kMessage);
  EXPECT_EQ(lookup("14"), tavelox::textio::padded(" -x,y+1/2,-z+1/2; -x,-y,-z ", 130));
}

TEST(GeneratorTable, EntryLayout) {
  EXPECT_EQ(entry_text(1).substr(0, 7), " x,y,z ");
  for (int n = 1; n <= sg::kGeneratorEntries; ++n) {
    SCOPED_TRACE(n);
    const auto& e = sg::SpaceGroup_Generator_Table()[static_cast<std::size_t>(n - 1)];
    EXPECT_EQ(e[10], ':');
    EXPECT_EQ(e[11], ' ');
    EXPECT_NE(e[0], ' ');
  }
}

// Every generator list closes onto the full operator set of its setting.
TEST(GeneratorTable, ClosureMatchesReference) {
  const auto& refs = sgtest::info_reference();
  for (const auto& row : sgtest::read_fixture("sg_gen_ref.tsv")) {
    const int n = sgtest::to_int(row.at(0));
    // The second column is a position in the information table, counted from 1, and picks the
    // setting whose operators are compared.
    const int entry = sgtest::to_int(row.at(1));
    SCOPED_TRACE(n);
    std::string text(109, ' ');
    sg::Get_Generators_From_Table(std::to_string(n), text);
    ASSERT_FALSE(sg::SpgTables_Error);
    std::vector<sgtest::Op> gens;
    for (const auto& g : sgtest::split(text, ';')) {
      const auto op = sgtest::parse_op(g);
      ASSERT_TRUE(op.has_value()) << g;
      gens.push_back(*op);
    }
    // For number 14 the two stored generators and their product x,-y+1/2,z+1/2 join the identity,
    // giving four operators.
    EXPECT_EQ(sgtest::closure(gens), refs.at(static_cast<std::size_t>(entry - 1)).all);
  }
}

}  // namespace
