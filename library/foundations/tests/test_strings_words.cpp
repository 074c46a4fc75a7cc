// Tests of words and numbers from text: first word, word split, GETNUM's number
// grammar with its bounds (array capacity, long digit strings, huge exponents),
// numbers with standard deviations, text positions and replacement.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "foundations/strings_text.h"
#include "foundations/strings_words.h"
#include "foundations/tests/test_strings_support.h"
#include "foundations/textio_fixed_text.h"

namespace ts = tavelox::strings;
namespace tx = tavelox::textio;

namespace {

std::string error_text() { return std::string(ts::Strings_Error_Text.trimmed()); }

class WordsTest : public ::testing::Test {
 protected:
  void SetUp() override { ts::Clear_Error_Strings(); }
};

// ---------------------------------------------------------------------------
// Cut_First_Word

TEST_F(WordsTest, CutFirstWord) {
  std::string line = "   abc  de f";
  std::string word(10, '?');
  int rest = -1, length = -1;
  ts::Cut_First_Word(line, &rest, &word, &length);
  EXPECT_EQ(word, tx::padded("abc", 10));
  EXPECT_EQ(length, 3);
  EXPECT_EQ(line, tx::padded("de f", 12));  // the line keeps its length
  EXPECT_EQ(rest, 4);

  ts::Cut_First_Word(line, &rest, &word, &length);
  EXPECT_EQ(tx::trim_right(word), "de");
  EXPECT_EQ(tx::trim_right(line), "f");
  EXPECT_EQ(rest, 1);
  ts::Cut_First_Word(line, &rest, &word, &length);
  EXPECT_EQ(tx::trim_right(word), "f");
  EXPECT_TRUE(tx::is_blank(line));
  EXPECT_EQ(rest, 0);
}

TEST_F(WordsTest, CutFirstWordEdgeCases) {
  // An all-blank line: every output empty, the line stays blank.
  std::string line(6, ' ');
  std::string word = "xyz";
  int rest = 9, length = 9;
  ts::Cut_First_Word(line, &rest, &word, &length);
  EXPECT_EQ(word, "   ");
  EXPECT_EQ(rest, 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(line, "      ");

  // A line with no blank at all is one word.
  line = "abcdef";
  ts::Cut_First_Word(line, &rest, &word, &length);
  EXPECT_EQ(word, "abc");   // cut to the word variable's length ...
  EXPECT_EQ(length, 6);     // ... while the length is the word's own
  EXPECT_EQ(line, "      ");
  EXPECT_EQ(rest, 0);

  // Outputs not passed are skipped; tabs belong to words.
  line = "a\tb c";
  ts::Cut_First_Word(line);
  EXPECT_EQ(line, "c    ");
  line = "";
  ts::Cut_First_Word(line, &rest);
  EXPECT_EQ(rest, 0);
}

// ---------------------------------------------------------------------------
// Split_Words

struct SplitCase {
  const char* line;
  std::size_t capacity;
  int count;
  std::vector<std::string> words;
  const char* error;
};

TEST_F(WordsTest, SplitWords) {
  const SplitCase cases[] = {
      {R"(ab "c d" e)", 5, 3, {"ab", "c d", "e"}, ""},
      {R"(  "  lead" tail   )", 5, 2, {"  lead", "tail"}, ""},
      {R"("a b"c)", 5, 2, {"a b", "c"}, ""},  // no blank needed after the closing quote
      {R"(x "y)", 5, 1, {"x"}, "Non balanced quotes!"},
      {R"(a "" b)", 5, 1, {"a"}, ""},  // an empty quoted word ends the split
      {R"(a "   " b)", 5, 1, {"a"}, ""},
      {"a b c", 2, 3, {"a", "b"}, "Dimension of DIRE exceeded"},
      {"a", 0, 1, {}, "Dimension of DIRE exceeded"},
      {"   ", 3, 0, {}, ""},
      {"abcdefgh ij", 3, 2, {"abcdef", "ij"}, ""},  // cut to the element length
      {"a\tb c", 3, 2, {"a\tb", "c"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ts::Strings_Error = true;  // cleared on entry
    std::vector<std::string> dire(c.capacity, std::string(6, '?'));
    int count = -1;
    ts::Split_Words(c.line, dire, count);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(ts::Strings_Error, *c.error != '\0');
    EXPECT_EQ(error_text(), c.error);
    for (std::size_t k = 0; k < c.words.size(); ++k) EXPECT_EQ(dire[k], tx::padded(c.words[k], 6));
  }
}

// ---------------------------------------------------------------------------
// GETNUM

struct NumberCase {
  const char* line;
  int count;
  std::vector<float> values;
  std::vector<int> ints;
  const char* error;
};

TEST_F(WordsTest, GetnumGrammar) {
  const char* kNotANumber = "The variable cannot be computed as a number in GETNUM";
  const char* kLimits = "Limits of digit variable exceeded in GETNUM";
  const NumberCase cases[] = {
      {"1.5 -2 3E2 4.5e-1 -0.25", 5, {1.5F, -2.0F, 300.0F, 0.45F, -0.25F}, {1, -2, 3, 4, 0}, ""},
      {"2.5E+3", 1, {2500.0F}, {2}, ""},
      {"1E3", 1, {1000.0F}, {1}, ""},  // the exponent never enters the integer form
      {"-", 1, {0.0F}, {0}, ""},
      {"-E2", 1, {0.0F}, {0}, ""},
      {"-.5 12. 007", 3, {-0.5F, 12.0F, 7.0F}, {0, 12, 7}, ""},
      {"", 0, {}, {}, ""},
      {"     ", 0, {}, {}, ""},
      {"+5", 0, {}, {}, kNotANumber},
      {"1 2 x 4", 2, {1.0F, 2.0F}, {1, 2}, kNotANumber},
      {"P 21/c", 0, {}, {}, kNotANumber},
      {"1e+5+", 0, {}, {}, kNotANumber},
      // Malformed numbers are refused, not read as a nearby value.
      {"1.2.3", 0, {}, {}, kNotANumber},
      {"2 1..5", 1, {2.0F}, {2}, kNotANumber},
      {"12e", 0, {}, {}, kNotANumber},
      {"1E", 0, {}, {}, kNotANumber},
      {"E", 0, {}, {}, kNotANumber},
      {"3E+ 4", 0, {}, {}, kNotANumber},
      {"1.5E-", 0, {}, {}, kNotANumber},
      // The integer form holds the whole range of int.
      {"-2147483648 -2147483647", 2, {-2147483648.0F, -2147483647.0F}, {INT_MIN, -INT_MAX}, ""},
      {"1-2", 0, {}, {}, kLimits},
      {"1E5.", 0, {}, {}, kLimits},
      {"1E-3-", 0, {}, {}, kLimits},
      {"1EE3", 0, {}, {}, kLimits},
      {"1E+-3", 0, {}, {}, kLimits},
      // Long digit strings: the integer form saturates, the real keeps its value.
      {"123456789012 -99999999999", 2, {1.23456789012e11F, -99999999999.0F}, {INT_MAX, INT_MIN}, ""},
      {"2147483647 2147483648", 2, {2147483647.0F, 2147483648.0F}, {INT_MAX, INT_MAX}, ""},
      {"00000000000000000000000000000000000000000000000001.5", 1, {1.5F}, {1}, ""},
      {"0.0000000000000000000000000000000000000000000000000012", 1, {0.0F}, {0}, ""},
      {"0E99 5E-99999999999", 2, {0.0F, 0.0F}, {0, 5}, ""},
      // Beyond single precision there is no number to give.
      {"1E99999999999", 0, {}, {}, kLimits},
      {"1000000000000000000000000000000000000000000", 0, {}, {}, kLimits},
      {"7 1E39", 1, {7.0F}, {7}, kLimits},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ts::Strings_Error = true;  // cleared on entry
    std::array<float, 8> values;
    std::array<int, 8> ints;
    values.fill(99.0F);
    ints.fill(99);
    int count = -1;
    ts::GETNUM(c.line, values, ints, count);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(ts::Strings_Error, *c.error != '\0');
    EXPECT_EQ(error_text(), c.error);
    for (std::size_t k = 0; k < values.size(); ++k) {
      // Beyond the numbers read both arrays are zero, whole.
      const float v = k < c.values.size() ? c.values[k] : 0.0F;
      const int i = k < c.ints.size() ? c.ints[k] : 0;
      // Single-precision sums of digit terms: a few units of the last place.
      EXPECT_NEAR(values[k], v, 1e-6F * std::max(1.0F, std::fabs(v))) << "element " << k;
      EXPECT_EQ(ints[k], i) << "element " << k;
    }
  }
}

// More numbers than the arrays hold: the first ones are stored, nothing beyond.
TEST_F(WordsTest, GetnumIsBoundedByTheSmallerArray) {
  std::array<float, 6> storage;
  storage.fill(-1.0F);
  std::array<int, 3> ints{};
  int count = -1;
  // Values has 4 elements, int_values 3: three numbers fit.
  ts::GETNUM("1 2 3 4 5", std::span<float>(storage.data(), 4), ints, count);
  EXPECT_EQ(count, 3);
  EXPECT_TRUE(ts::Strings_Error);
  EXPECT_EQ(error_text(), "Dimension of the number arrays exceeded in GETNUM");
  EXPECT_FLOAT_EQ(storage[2], 3.0F);
  EXPECT_FLOAT_EQ(storage[3], 0.0F);   // zeroed, never written with 4
  EXPECT_FLOAT_EQ(storage[4], -1.0F);  // outside the span: untouched
  EXPECT_EQ(ints[2], 3);

  // Exactly full is no error; empty arrays take no number.
  ts::GETNUM("1 2 3", std::span<float>(storage.data(), 3), ints, count);
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(ts::Strings_Error);
  ts::GETNUM("1", std::span<float>(), std::span<int>(), count);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(ts::Strings_Error);
}

// ---------------------------------------------------------------------------
// Read_Numbers_Std

struct StdCase {
  const char* line;
  int count;
  std::vector<float> values;
  std::vector<float> stds;
  const char* error;
};

TEST_F(WordsTest, ReadNumbersStd) {
  const StdCase cases[] = {
      {"1.234(5) 7 -0.50(12)", 3, {1.234F, 7.0F, -0.5F}, {0.005F, 0.0F, 0.12F}, ""},
      {"12.3(15) 1234(5)", 2, {12.3F, 1234.0F}, {1.5F, 5.0F}, ""},
      {"0.5(3)xyz", 1, {0.5F}, {0.3F}, ""},  // after the ')' nothing counts
      {"1.2)3(", 0, {}, {}, "Wrong format using Standard values"},
      {"1 1.2)", 1, {1.0F}, {0.0F}, "Wrong format using Standard values"},
      {"1.2(3", 0, {}, {}, "Wrong format using Standard values"},
      {"1.2(x)", 1, {1.2F}, {0.0F}, "Bad format"},
      {"(5)", 0, {}, {}, "Bad format"},
      {"2 abc", 1, {2.0F}, {0.0F}, "Bad format"},
      {"   ", 0, {}, {}, "Blank line"},
      {"", 0, {}, {}, "Blank line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ts::Strings_Error = true;
    std::array<float, 5> values;
    std::array<float, 5> stds;
    values.fill(9.0F);
    stds.fill(9.0F);
    int count = -1;
    ts::Read_Numbers_Std(c.line, values, stds, count);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(ts::Strings_Error, *c.error != '\0');
    EXPECT_EQ(error_text(), c.error);
    for (std::size_t k = 0; k < values.size(); ++k) {
      EXPECT_FLOAT_EQ(values[k], k < c.values.size() ? c.values[k] : 0.0F) << "element " << k;
      EXPECT_FLOAT_EQ(stds[k], k < c.stds.size() ? c.stds[k] : 0.0F) << "element " << k;
    }
  }
}

TEST_F(WordsTest, ReadNumbersStdIsBounded) {
  std::array<float, 2> values{};
  std::array<float, 3> stds{};
  int count = -1;
  ts::Read_Numbers_Std("1(1) 2(2) 3(3)", values, stds, count);
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(ts::Strings_Error);
  EXPECT_EQ(error_text(), "Dimension of the number arrays exceeded in Read_Numbers_Std");
  EXPECT_FLOAT_EQ(values[1], 2.0F);
  EXPECT_FLOAT_EQ(stds[1], 2.0F);
  EXPECT_FLOAT_EQ(stds[2], 0.0F);
}

// ---------------------------------------------------------------------------
// Find_Text_Positions

TEST_F(WordsTest, FindTextPositions) {
  struct Case {
    const char* line;
    const char* pattern;
    std::vector<int> positions;
  };
  const Case cases[] = {
      {"abcab", "ab", {1, 4}},
      {"aaaa", "aa", {1, 2, 3}},
      {"abc   ", "  ", {1, 2, 3}},  // a blank pattern matches at every position of the trimmed line
      {"abcab  ", "ab   ", {1, 4}},
      {"ab", "abc", {}},
      {"ab ab", "b a", {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " / " + c.pattern);
    std::array<int, 6> positions{};
    int count = -1;
    ts::Find_Text_Positions(c.line, c.pattern, positions, count);
    ASSERT_EQ(count, static_cast<int>(c.positions.size()));
    for (std::size_t k = 0; k < c.positions.size(); ++k) EXPECT_EQ(positions[k], c.positions[k]);
    EXPECT_FALSE(ts::Strings_Error);
  }
}

TEST_F(WordsTest, FindTextPositionsIsBounded) {
  std::array<int, 4> storage{};
  int count = -1;
  ts::Find_Text_Positions("aaaa", "a", std::span<int>(storage.data(), 2), count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(storage[2], 0);
  EXPECT_TRUE(ts::Strings_Error);
  EXPECT_EQ(error_text(), "Dimension of the positions array exceeded in Find_Text_Positions");

  // It never clears the state: an earlier failure survives a good call.
  ts::Find_Text_Positions("ab", "b", storage, count);
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(ts::Strings_Error);
}

// ---------------------------------------------------------------------------
// Replace_Text

TEST_F(WordsTest, ReplaceText) {
  // Expected texts worked by hand: one pass from left to right over the text
  // as given (trailing blanks included), then padded or cut to its length.
  struct Case {
    const char* text;
    std::size_t length;
    const char* old;
    const char* repl;
    const char* result;
  };
  const Case cases[] = {
      {"abcb", 10, "b", "xbx", "axbxcxbx"},
      {"abcb", 10, "b", "c", "accc"},
      {"abcb", 10, "q", "xqx", "abcb"},
      {"aab", 10, "ab", "b", "ab"},        // the join 'a' + 'b' is not searched again
      {"a b c", 8, " ", "", "abc"},        // the padding blanks go as well, and come back
      {"abab", 6, "ab", "ba", "baba"},
      {"aabb", 6, "ab", "ba", "abab"},     // one occurrence; 'ab' formed by the join stays
      {"a b", 4, " ", "__", "a__b"},       // the padding blank is replaced too, then cut
      {"xx", 5, "x", "yyy", "yyyyy"},      // cut to the text's length
      {"abcabc", 6, "abc", "", ""},
      {"Fe Fe", 8, "Fe", "", " "},
      {"a b", 10, "b", "bb", "abb"},       // the piece-wise form loses the blank before an occurrence
      {"aaa", 10, "aa", "xaa", "xaaa"},    // overlapping occurrences: left to right
      {"abab", 6, "b", "bbb", "abbbab"},   // cut to the text's length
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + ": " + c.old + " -> " + c.repl);
    std::string text = tx::padded(c.text, c.length);
    std::string warning(69, '?');
    ts::Replace_Text(text, c.old, c.repl, warning);
    EXPECT_EQ(text, tx::padded(c.result, c.length));
    EXPECT_TRUE(tx::is_blank(warning));
  }
}

// Texts of 5000 characters whose replacements used to rescan the result: the
// blanks of "a a a ..." removed, and "abab..." turned into "baba...".
TEST_F(WordsTest, ReplaceTextOnLongTexts) {
  std::string spaced;
  std::string pairs;
  for (int k = 0; k < 2500; ++k) {
    spaced += "a ";
    pairs += "ab";
  }
  std::string warning(69, ' ');
  ts::Replace_Text(spaced, " ", "", warning);
  EXPECT_EQ(spaced, tx::padded(std::string(2500, 'a'), 5000));
  ts::Replace_Text(pairs, "ab", "ba", warning);
  std::string swapped;
  for (int k = 0; k < 2500; ++k) swapped += "ba";
  EXPECT_EQ(pairs, swapped);
  EXPECT_TRUE(tx::is_blank(warning));
}

TEST_F(WordsTest, ReplaceTextWarnsWhenAPieceIsCut) {
  const std::string kWarning = " => Warning! ... string too long to be fetch into the splitted_string";
  // Two occurrences 1501 apart: the piece between them keeps 1024 characters.
  std::string text = tx::padded("x" + std::string(1500, 'a') + "x", 3000);
  std::string warning(69, ' ');
  ts::Replace_Text(text, "x", "yx", warning);
  EXPECT_EQ(warning, kWarning);
  EXPECT_EQ(tx::trim_right(text), "yx" + std::string(1024, 'a') + "yx");

  // A single occurrence behind a long piece: the cut is reported as well.
  text = tx::padded(std::string(1500, 'a') + "x", 2000);
  ts::Replace_Text(text, "x", "xx", warning);
  EXPECT_EQ(warning, kWarning);
  EXPECT_EQ(tx::trim_right(text), std::string(1024, 'a') + "xx");
}

}  // namespace
