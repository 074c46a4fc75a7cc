// Blank-padded texts: comparison as if padded, assignment that pads or cuts,
// trimming, adjusting, and 1-based positions with 0 for "none".
#include <gtest/gtest.h>

#include <string>

#include "foundations/tests/test_textio_support.h"
#include "foundations/textio_fixed_text.h"

namespace tavelox::textio {
namespace {

TEST(FixedText, ComparisonPadsTheShorterWithBlanks) {
  EXPECT_TRUE(equal_padded("abc", "abc   "));
  EXPECT_TRUE(equal_padded("", "    "));
  EXPECT_FALSE(equal_padded("abc", "abcd"));
  EXPECT_EQ(compare_padded("abc", "abd"), -1);
  EXPECT_EQ(compare_padded("abd", "abc  "), 1);
  // A character below the blank sorts before the implied padding.
  EXPECT_EQ(compare_padded("ab\t", "ab"), -1);
  EXPECT_EQ(compare_padded("ab", "ab\t"), 1);
  // Bytes compare unsigned, as the collating sequence of the files does.
  EXPECT_EQ(compare_padded("\xe9", "z"), 1);
}

// A failing assertion shows the text with its padding, not the object's bytes.
TEST(FixedText, PrintsAsQuotedText) {
  EXPECT_EQ(::testing::PrintToString(FixedText<5>("ab")), "\"ab   \" (5 characters)");
  const Matrix<float> m(2, 2, 1.5f);
  EXPECT_EQ(::testing::PrintToString(m), "2x2 [[1.5, 1.5], [1.5, 1.5]]");
}

TEST(FixedText, TrimmingAndAdjusting) {
  EXPECT_EQ(len_trim("ab  "), 2u);
  EXPECT_EQ(len_trim("  "), 0u);
  EXPECT_EQ(len_trim("ab\t"), 3u);  // only blanks are trailing blanks
  EXPECT_EQ(trim("  ab  "), "ab");
  EXPECT_TRUE(is_blank(""));
  EXPECT_EQ(adjustl("  ab "), "ab   ");
  EXPECT_EQ(adjustr(" ab  "), "   ab");
  EXPECT_EQ(adjustl("    "), "    ");
  EXPECT_EQ(padded("abcdef", 3), "abc");
  EXPECT_EQ(padded("ab", 4), "ab  ");
  std::string dst(4, 'x');
  assign_padded(dst, "ab");
  EXPECT_EQ(dst, "ab  ");
  assign_padded(dst, "abcdefg");
  EXPECT_EQ(dst, "abcd");
}

TEST(FixedText, PositionsCountFromOne) {
  EXPECT_EQ(index("abcabc", "bc"), 2u);
  EXPECT_EQ(index("abcabc", "bc", true), 5u);
  EXPECT_EQ(index("abc", "x"), 0u);
  EXPECT_EQ(index("abc", "abcd"), 0u);
  EXPECT_EQ(index("abc", ""), 1u);
  EXPECT_EQ(index("abc", "", true), 4u);
  EXPECT_EQ(scan("hello", "lo"), 3u);
  EXPECT_EQ(scan("hello", "lo", true), 5u);
  EXPECT_EQ(scan("hello", "xyz"), 0u);
  EXPECT_EQ(verify("aabca", "ab"), 4u);
  EXPECT_EQ(verify("aabca", "ab", true), 4u);
  EXPECT_EQ(verify("abab", "ab"), 0u);
  EXPECT_EQ(verify("", "ab"), 0u);
}

TEST(FixedText, FixedLengthVariables) {
  FixedText<6> a = "abc";
  EXPECT_EQ(a.view(), "abc   ");
  EXPECT_EQ(a.len_trim(), 3u);
  EXPECT_EQ(a.trimmed(), "abc");
  EXPECT_TRUE(a == "abc");
  EXPECT_TRUE(a == "abc  ");
  EXPECT_FALSE(a == "abcd");
  a = "abcdefghij";  // cut to the length
  EXPECT_EQ(a.str(), "abcdef");
  FixedText<3> b = "abc";
  FixedText<5> c = "abc";
  EXPECT_TRUE(b == c);
  EXPECT_EQ(compare(b, "abd"), -1);
  a.clear();
  EXPECT_TRUE(a.blank());
  a[0] = 'z';
  EXPECT_EQ(a.view(), "z     ");
  FixedText<4> d;
  EXPECT_EQ(d.view(), "    ");
  static_assert(FixedText<4>::size() == 4);
}

}  // namespace
}  // namespace tavelox::textio
