// Pairolin's text module: cleaning, quoted case folding, substrings, words at
// delimiter sets, matching brackets and chemical formulas with nested groups.
// Formula counts are the element sums any formula reader must give
// (Ca(OH)2 holds one Ca, two O and two H).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundations/textio_units.h"
#include "scattering/chemtables.h"
#include "testing/test_support_resets.h"
#include "tools/pair_distribution/pair_distribution.h"

namespace test_pair_distribution_text {

namespace pd = tools::pair_distribution;
namespace tx = tavelox::textio;

// Runs each text routine on short literals and compares what it leaves behind. Most of the
// routines edit a std::string in place and keep its length, so inputs are padded with blanks first
// and results are compared after the right end is trimmed. Formulas go through
// Parse_Chemical_Formula, which reports failure in the module-level flag PDF_Text_Error and its
// text rather than by a return value. That flag and the captured output units are shared state,
// which is why the reset functions of both modules are registered here.
const bool kTextReset = tavelox::test_support::register_reset(&pd::Reset_PDF_Job);
const bool kUnitsReset = tavelox::test_support::register_reset(&tx::Reset_Units);

std::string buffer(const std::string& s, std::size_t n) { return tx::padded(s, n); }
std::string trimmed(const std::string& s) { return std::string(tx::trim_right(s)); }

TEST(PairDistributionText, CleaningRoutines) {
  struct Case {
    const char* name;
    void (*routine)(std::string&);
    std::string in;
    std::string out;
  };
  // Tabs count as blanks: in "  a\t\t b" the leading run goes and the tabs plus blank become one
  // blank. The literal "a\x01" "b c" is in two pieces because b is a hex digit and would otherwise
  // join the escape. A backslash escape keeps the character behind it, so an escaped backslash
  // leaves one.
  const std::vector<Case> cases = {
      {"collapse tabs", &pd::Collapse_Blanks, "  a\t\t b", "a b"},
      {"collapse leading tab", &pd::Collapse_Blanks, "\tx  y", "x y"},
      {"collapse drops controls", &pd::Collapse_Blanks, "a\x01" "b c", "ab c"},
      {"remove blanks and controls", &pd::Remove_Blanks_And_Controls, " a b\tc\x02", "abc"},
      {"letters only", &pd::Keep_Letters_Only, " Fe2+ O3", "FeO"},
      {"escapes", &pd::Remove_Escapes, "a\\(b\\\\c", "a(b\\c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string t = buffer(c.in, 20);
    c.routine(t);
    // The length must stay 20: a routine fills the freed end with blanks instead of shortening the
    // string.
    EXPECT_EQ(t.size(), 20u);
    EXPECT_EQ(trimmed(t), c.out);
  }
}

TEST(PairDistributionText, QuotedCaseAndSubstrings) {
  // The blanks after the closing quote are gone from the result, so this function returns its text
  // cut at the right, unlike the in-place routines.
  EXPECT_EQ(pd::Lower_Case_Unquoted("FILE 'Data.DAT'    "), "file 'Data.DAT'");
  // The apostrophe inside the double quotes opens no quote of its own; otherwise the final d would
  // stay lower case.
  EXPECT_EQ(pd::Upper_Case_Unquoted("a \"b'c\" d"), "A \"b'c\" D");
  EXPECT_EQ(pd::Lower_Case_Unquoted("AB 'CD"), "ab 'CD");  // an unclosed quote keeps the rest

  std::string t = buffer("abcabc", 10);
  // One call takes out the first match alone: "abcabc" loses the bc at its second character and
  // keeps the later one.
  pd::Remove_Substring(t, "bc");
  EXPECT_EQ(trimmed(t), "aabc");
  t = buffer("aabbcc", 10);
  pd::Remove_All_Substrings(t, "ab");  // removing one "ab" joins another
  EXPECT_EQ(trimmed(t), "cc");
  t = buffer("abc", 6);
  pd::Remove_All_Substrings(t, "   ");  // an all-blank pattern changes nothing and ends
  EXPECT_EQ(trimmed(t), "abc");

  t = "abcdef";
  // A positive shift moves right and a negative one left. The length stays 6, so "ef" falls off
  // the end here.
  pd::Shift_Text(t, 2);
  EXPECT_EQ(t, "  abcd");
  t = "abcdef";
  pd::Shift_Text(t, -2);
  EXPECT_EQ(t, "cdef  ");
  t = "abcdef";
  pd::Shift_Text(t, 6);
  EXPECT_EQ(t, "      ");
  t = "abcdef";
  // The position counts from 1, so 3 puts the new text before the c, and "ef" is pushed out of the
  // six characters.
  pd::Insert_Text(t, "XY", 3);
  EXPECT_EQ(t, "abXYcd");
  t = "abc";
  pd::Insert_Text(t, "XYZW", 2);  // longer than the room left: cut at the end
  EXPECT_EQ(t, "aXY");
  EXPECT_TRUE(pd::Is_Letter('q'));
  EXPECT_FALSE(pd::Is_Letter('1'));
  EXPECT_TRUE(pd::Is_Digit('7'));
  EXPECT_FALSE(pd::Is_Digit('x'));
}

TEST(PairDistributionText, TokensAndWords) {
  std::string line = buffer("a , b", 12);
  std::string word(8, ' ');
  char met = 'x';
  // Blank, comma and blank form one separation: all three leave the line with the token, and the
  // comma is reported although a blank comes first.
  pd::Cut_First_Token(line, " ,", word, &met);
  EXPECT_EQ(trimmed(word), "a");
  EXPECT_EQ(met, ',');
  EXPECT_EQ(trimmed(line), "b");

  struct Case {
    const char* line;
    int count;
    std::vector<std::string> words;
  };
  // A delimiter at the very start gives an empty first word, so "(OH)2" still counts three. An
  // escaped bracket does not split and loses its backslash in the stored word.
  const std::vector<Case> cases = {
      {"Ca(OH)2", 3, {"Ca", "OH", "2"}},
      {"(OH)2", 3, {"", "OH", "2"}},
      {"A\\(B)C", 2, {"A(B", "C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> words(5, std::string(10, ' '));
    int n = 0;
    pd::Split_Delimited_Words(c.line, "()", words, n);
    EXPECT_EQ(n, c.count);
    for (std::size_t k = 0; k < c.words.size(); ++k) EXPECT_EQ(trimmed(words[k]), c.words[k]);
  }
  // More words than the array holds are counted, never stored outside it.
  std::vector<std::string> two(2, std::string(4, ' '));
  int n = 0;
  pd::Split_Delimited_Words("a b c d", " ", two, n);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(trimmed(two[1]), "b");
}

TEST(PairDistributionText, MatchingDelimiters) {
  tx::open_unit_capture(60);
  int m = -1;
  // Positions count from 1: the brackets stand at 2, 4, 6 and 8. The search from 2 must step over
  // the nested pair 4 and 6 to reach 8; the one from 8 runs backwards.
  pd::Find_Matching_Delimiter("f(a(b)c)", 2, m, 60);
  EXPECT_EQ(m, 8);
  pd::Find_Matching_Delimiter("f(a(b)c)", 8, m, 60);
  EXPECT_EQ(m, 2);
  // Set back so that the 2 found before cannot be mistaken for the outcome of the failing calls.
  m = -1;
  pd::Find_Matching_Delimiter("f(a(b)c)", 3, m, 60);
  EXPECT_EQ(m, -1);
  pd::Find_Matching_Delimiter("f(a(bc", 2, m, 60);
  EXPECT_EQ(m, -1);
  // One line per failing call, in call order; the two successful searches write nothing.
  EXPECT_EQ(tx::captured_text(60), "a is not a valid delimiter\n( has no matching delimiter\n");
  tx::close_unit(60);
}

// Sums of the entries per symbol.
std::map<std::string, double> sums(const std::vector<std::string>& symbols, const std::vector<float>& counts, int n) {
  // Repeated symbols are added up, so the entries O, H, O of "OHO" become O 2 and H 1.
  std::map<std::string, double> out;
  for (int k = 0; k < n; ++k) out[trimmed(symbols[static_cast<std::size_t>(k)])] += counts[static_cast<std::size_t>(k)];
  return out;
}

TEST(PairDistributionText, ChemicalFormulas) {
  struct Case {
    const char* formula;
    int entries;
    int distinct;
    std::map<std::string, double> amounts;
  };
  // Nested factors multiply: in Ca3(Al(OH)4)2 the O count is 4 x 2 = 8 and Al is 1 x 2 = 2. A
  // symbol met twice makes two entries but one distinct element, as in OHO with 3 and 2. An
  // all-blank formula is no error and gives zero entries.
  const std::vector<Case> cases = {
      {"Ca(OH)2", 3, 3, {{"Ca", 1}, {"O", 2}, {"H", 2}}},
      {"Fe2 O3", 2, 2, {{"Fe", 2}, {"O", 3}}},
      {"Mg0.5Fe1.5SiO4", 4, 4, {{"Mg", 0.5}, {"Fe", 1.5}, {"Si", 1}, {"O", 4}}},
      {"Fe2(SO4)3", 3, 3, {{"Fe", 2}, {"S", 3}, {"O", 12}}},
      {"Ca3(Al(OH)4)2", 4, 4, {{"Ca", 3}, {"Al", 2}, {"O", 8}, {"H", 8}}},
      {"K[Fe(CN)6]2", 4, 4, {{"K", 1}, {"Fe", 2}, {"C", 12}, {"N", 12}}},
      {"Na0.33333Cl", 2, 2, {{"Na", 0.33333}, {"Cl", 1}}},
      {"H2O", 2, 2, {{"H", 2}, {"O", 1}}},
      {"OHO", 3, 2, {{"O", 2}, {"H", 1}}},
      {"   ", 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    std::vector<std::string> symbols(20, "  ");
    std::vector<float> counts(20, 0.0f);
    int n = -1, d = -1;
    pd::Parse_Chemical_Formula(c.formula, symbols, counts, &n, &d);
    EXPECT_FALSE(pd::PDF_Text_Error) << pd::PDF_Text_Error_Text.trimmed();
    EXPECT_EQ(n, c.entries);
    EXPECT_EQ(d, c.distinct);
    const auto got = sums(symbols, counts, n);
    // Equal sizes plus the lookup of every expected symbol below rule out both missing and surplus
    // elements.
    ASSERT_EQ(got.size(), c.amounts.size());
    for (const auto& [sym, amount] : c.amounts) {
      ASSERT_TRUE(got.count(sym)) << sym;
      EXPECT_NEAR(got.at(sym), amount, 1e-5) << sym;
    }
  }
}

TEST(PairDistributionText, BadFormulasAreErrors) {
  // In order: an unclosed bracket, a closing one without its opening, an unknown symbol, a stray
  // square bracket, a lower-case start and a number with two points.
  for (const char* bad : {"Ca(OH2", "CaOH)2", "Xq2O", "Fe2O3]", "fe2O3", "Fe1.2.3"}) {
    SCOPED_TRACE(bad);
    std::vector<std::string> symbols(20, "  ");
    std::vector<float> counts(20, 0.0f);
    int n = 99, d = 99;
    pd::Parse_Chemical_Formula(bad, symbols, counts, &n, &d);
    EXPECT_TRUE(pd::PDF_Text_Error);
    EXPECT_EQ(n, 99);  // outputs untouched
    EXPECT_EQ(d, 99);
  }
  // 21 entries do not fit the reader's 20.
  std::vector<std::string> symbols(20, "  ");
  std::vector<float> counts(20, 0.0f);
  // The limit applies to entries, not to distinct elements: hydrogen alone exceeds it. The two
  // count pointers may be left out.
  pd::Parse_Chemical_Formula("HHHHHHHHHHHHHHHHHHHHH", symbols, counts);
  EXPECT_TRUE(pd::PDF_Text_Error);
  EXPECT_EQ(pd::PDF_Text_Error_Text.trimmed(), " Formula is too long! Limited to  20 elements");
}

TEST(PairDistributionText, ElementLoopWithoutBrackets) {
  std::string f = buffer("Fe0.5Mn0.5O", 20);
  std::vector<std::string> symbols(2, "  ");
  std::vector<float> counts(2, 0.0f);
  int n = 0;
  // Parsed elements are cut from the front of f, so what remains in it is the part that found no
  // room.
  pd::Parse_Formula_Elements(f, symbols, counts, n);
  EXPECT_EQ(n, 2);  // the arrays hold two entries: O stays unparsed
  EXPECT_EQ(symbols[0], "Fe");
  EXPECT_FLOAT_EQ(counts[0], 0.5f);
  EXPECT_EQ(symbols[1], "Mn");
  EXPECT_EQ(trimmed(f), "O");
}

}  // namespace test_pair_distribution_text
