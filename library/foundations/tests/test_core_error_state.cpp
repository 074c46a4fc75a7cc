// The error states' text keeps the rules of a blank-padded 150-character
// text whatever clears and assignments came before: what a reader sees
// (every character, the trimmed text, comparisons) is what a FixedText<150>
// given the same sequence of writes holds.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "foundations/core_error_state.h"

namespace {

using tavelox::ErrorText;
using Fixed = tavelox::textio::FixedText<tavelox::kErrorTextLength>;

void expect_same(const ErrorText& e, const Fixed& f) {
  ASSERT_EQ(e.view(), f.view());
  EXPECT_EQ(e.trimmed(), f.trimmed());
  EXPECT_EQ(e.len_trim(), f.len_trim());
  EXPECT_EQ(e.blank(), f.blank());
  EXPECT_EQ(e.str(), f.str());
  EXPECT_TRUE(e == f);
  EXPECT_TRUE(e == f.view());
}

TEST(CoreErrorState, TextReadsAsAFixedTextAfterEverySequenceOfWrites) {
  const std::string long_text(200, 'x');
  const std::vector<std::string> steps = {" Bad cell parameters", "", "clear", " short", long_text,
                                          "clear", "clear", " The provided angles cannot set a unit cell!",
                                          "   ", " ends in blanks   ", "clear", std::string(150, 'y'),
                                          " a", "set_error", "clear", "poke", " after a poke", "clear"};
  ErrorText e;
  Fixed f;
  expect_same(e, f);
  for (const std::string& s : steps) {
    SCOPED_TRACE(s.substr(0, 40));
    if (s == "clear") {
      e.clear();
      f.clear();
    } else if (s == "set_error") {
      bool flag = false;
      tavelox::set_error(flag, e, " Wrong cell in ", "Set_Unit_Cell", ": item ", 3);
      f = " Wrong cell in Set_Unit_Cell: item 3";
      EXPECT_TRUE(flag);
    } else if (s == "poke") {
      // Writing through the characters anywhere, past what was assigned.
      e[140] = 'p';
      f[140] = 'p';
      e.data()[70] = 'q';
      f.data()[70] = 'q';
    } else {
      e = s;
      f = s;
    }
    expect_same(e, f);
  }
}

TEST(CoreErrorState, ClearErrorResetsFlagAndText) {
  bool flag = false;
  ErrorText text;
  tavelox::set_error(flag, text, std::string_view(" Too many iterations in TQLI2"));
  EXPECT_TRUE(flag);
  EXPECT_EQ(text.trimmed(), " Too many iterations in TQLI2");
  tavelox::clear_error(flag, text);
  EXPECT_FALSE(flag);
  EXPECT_EQ(text.view(), std::string(150, ' '));
  EXPECT_TRUE(text.blank());
}

TEST(CoreErrorState, CopiesAndSelfAssignmentKeepTheText) {
  ErrorText a(" first message");
  const ErrorText b = a;
  a = a.trimmed().substr(1);  // a view of the text itself
  EXPECT_EQ(a.trimmed(), "first message");
  EXPECT_EQ(b.trimmed(), " first message");
  a.clear();
  EXPECT_TRUE(a.blank());
  EXPECT_EQ(b.trimmed(), " first message");
  ErrorText c;
  c = b;
  c = "x";
  EXPECT_EQ(c.view(), Fixed("x").view());
}

// A text that starts blank needs no code at start-up (the thread_local
// states are then initialised without a guard on every access).
constexpr ErrorText kBlank;
static_assert(kBlank.view().size() == 150);

}  // namespace
