// Case conversion, blanks, text sets, substrings, paths and free units of the
// strings module, with the module's error state.
#include "foundations/strings_text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "foundations/tests/test_strings_support.h"
#include "foundations/textio_units.h"

namespace tavelox::strings {
namespace {

struct CaseCase {
  std::string in;
  std::string upper;
  std::string lower;
};

TEST(StringsCase, CopiesAndInPlaceFormsAgree) {
  const std::vector<CaseCase> cases = {
      {"Fe2+ cu", "FE2+ CU", "fe2+ cu"},
      {"  P 21/c  ", "  P 21/C  ", "  p 21/c  "},
      {"", "", ""},
      // Bytes outside A-Z and a-z, accented letters included, stay as they are.
      {"\xC3\xA9t\xC3\xA9 @[`{", "\xC3\xA9T\xC3\xA9 @[`{", "\xC3\xA9t\xC3\xA9 @[`{"},
      {"AzZa09\t", "AZZA09\t", "azza09\t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Upper_Case_Copy(c.in), c.upper);
    EXPECT_EQ(Lower_Case_Copy(c.in), c.lower);
    std::string a = c.in;
    Upper_Case_In_Place(a);
    EXPECT_EQ(a, c.upper);
    std::string b = c.in;
    Lower_Case_In_Place(b);
    EXPECT_EQ(b, c.lower);
  }
  textio::FixedText<8> f("p 1 21 1");
  Upper_Case_In_Place(f);
  EXPECT_EQ(f.view(), "P 1 21 1");
  Lower_Case_In_Place(f);
  EXPECT_EQ(f.view(), "p 1 21 1");
}

TEST(StringsBlanks, RemoveBlanksKeepsTrimmedLength) {
  EXPECT_EQ(Remove_Blanks("P 21/c  "), "P21/c ");
  EXPECT_EQ(Remove_Blanks("  a b  "), "ab   ");
  EXPECT_EQ(Remove_Blanks("a\tb c"), "a\tbc ");  // a tab is an ordinary character
  EXPECT_EQ(Remove_Blanks("    "), "");
  EXPECT_EQ(Remove_Blanks(""), "");
}

TEST(StringsSets, SameTextSets) {
  // Texts of one element length (8), compared blank-padded.
  const std::vector<std::string> ops = {"x,y,z   ", "-x,-y,z ", "-x,y,-z "};
  const std::vector<std::string> shuffled = {"-x,y,-z ", "x,y,z   ", "-x,-y,z "};
  EXPECT_TRUE(Same_Text_Sets(ops, 3, shuffled, 3));
  EXPECT_FALSE(Same_Text_Sets(ops, 3, shuffled, 2));
  EXPECT_FALSE(Same_Text_Sets(ops, 2, shuffled, 2));  // '-x,-y,z' is not among the first two
  EXPECT_TRUE(Same_Text_Sets(ops, 0, shuffled, 0));
  EXPECT_TRUE(Same_Text_Sets(ops, -1, shuffled, -1));
  // One way only: a repeated text of list2 covers a missing one.
  const std::vector<std::string> twice = {"x,y,z   ", "x,y,z   "};
  const std::vector<std::string> pair = {"x,y,z   ", "-x,y,-z "};
  EXPECT_TRUE(Same_Text_Sets(twice, 2, pair, 2));
  EXPECT_FALSE(Same_Text_Sets(pair, 2, twice, 2));
  // More texts asked for than the lists hold.
  EXPECT_FALSE(Same_Text_Sets(pair, 3, pair, 3));

  // Element lengths differ: false even for equal contents and for no texts.
  const std::array<textio::FixedText<6>, 1> a6{textio::FixedText<6>("x")};
  const std::array<textio::FixedText<8>, 1> a8{textio::FixedText<8>("x")};
  const std::array<textio::FixedText<6>, 1> b6{textio::FixedText<6>("x")};
  EXPECT_FALSE(Same_Text_Sets(std::span<const textio::FixedText<6>>(a6), 1, std::span<const textio::FixedText<8>>(a8), 1));
  EXPECT_FALSE(Same_Text_Sets(std::span<const textio::FixedText<6>>(a6), 0, std::span<const textio::FixedText<8>>(a8), 0));
  EXPECT_TRUE(Same_Text_Sets(std::span<const textio::FixedText<6>>(a6), 1, std::span<const textio::FixedText<6>>(b6), 1));
}

TEST(StringsSubstrings, SubstringCount) {
  struct C {
    const char* text;
    const char* sub;
    int count;
  };
  const C cases[] = {
      {"abcabc", "abc", 2}, {"aaa", "aa", 2},      {"aaaa", "aa", 3},   {"abab", "ab", 2},
      {"banana", "a", 3},   // one character: each hit counted once
      {"aaaa  ", "a  ", 4}, {"abc", "   ", 0},     // a blank sub occurs nowhere
      {"abc", "", 0},       {"", "a", 0},          {"ab", "abc", 0},    {"a b a", " a", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.sub);
    EXPECT_EQ(Substring_Count(c.text, c.sub), c.count);
  }
}

TEST(StringsSubstrings, CutAtLastSeparator) {
  EXPECT_EQ(Text_Before_Last("a.b.c  ", "."), "a.b  ");
  EXPECT_EQ(Text_Before_Last("abc  ", "x"), "abc");
  EXPECT_EQ(Text_Before_Last("xxabyyab ", "ab  "), "xxabyy  ");
  EXPECT_EQ(Text_Before_Last("abc", "  "), "abc");

  std::string rest(6, '#');
  Text_After_Last("a.b.c", ".", rest);
  EXPECT_EQ(rest, "c     ");
  Text_After_Last("xxabyyab zz", "ab", rest);
  EXPECT_EQ(rest, " zz   ");  // after the whole separator
  Text_After_Last("abcdefghij", "x", rest);
  EXPECT_EQ(rest, "abcdef");  // not found: the whole text, cut
  Text_After_Last("a/b", " ", rest);
  EXPECT_EQ(rest, "a/b   ");
}

TEST(StringsPaths, DirectoryAndExtension) {
  std::string dir(12, '#');
  Directory_Of_Path("C:\\data\\run.dat", dir, '\\');
  EXPECT_EQ(dir, "C:\\data     ");
  Directory_Of_Path("run.dat", dir, '\\');
  EXPECT_EQ(dir, "run.dat     ");
  // The operating system's separator by default ('/' here).
  Directory_Of_Path("/home/u/run.dat", dir);
  EXPECT_EQ(dir, "/home/u     ");

  std::string ext(6, '#');
  Extension_Of_Path("C:\\data\\run.dat", ext, true, '\\');
  EXPECT_EQ(ext, ".dat  ");
  Extension_Of_Path("C:\\data\\run.dat", ext, false, '\\');
  EXPECT_EQ(ext, "dat   ");
  Extension_Of_Path("run", ext, true, '\\');
  EXPECT_EQ(ext, "      ");
  // A point in a directory name is no extension of the file.
  Extension_Of_Path("C:\\my.dir\\run", ext, true, '\\');
  EXPECT_EQ(ext, "      ");
  Extension_Of_Path("/data/j.doe/run.tar.gz", ext);
  EXPECT_EQ(ext, ".gz   ");
  Extension_Of_Path("/data/j.doe/run", ext);
  EXPECT_EQ(ext, "      ");
}

// Where a file name's extension starts: a point in a directory's name, or
// a last name with none, gives no extension (a bare name then takes the
// program's default extension, not the directory's tail).
TEST(StringsPaths, TheExtensionPointIsSoughtInTheFileNameOnly) {
  constexpr std::size_t none = std::string_view::npos;
  const struct {
    const char* path;
    std::size_t point;
  } cases[] = {{"run", none},
               {"run.dat", 3},
               {"/data/j.doe/run", none},
               {"/tmp/ci_temp.Ab12Cd/out", none},
               {"/data/j.doe/run.tar.gz", 19},
               {"../up/run", none},
               {"../up/run.irf", 9},
               {"dir.x/", none},
               {".profile", 0},
               {"", none}};
  for (const auto& c : cases) {
    EXPECT_EQ(Extension_Point(c.path), c.point) << c.path;
    EXPECT_EQ(Has_Extension(c.path), c.point != none) << c.path;
  }
  // The first point of the file name, for names split at it.
  const struct {
    const char* path;
    std::size_t point;
  } firsts[] = {{"run.tar.gz", 3},        {"/data/j.doe/run.tar.gz", 15}, {"/data/j.doe/run", none},
                {"../in.d/p1.dat", 10},    {"a.b.c/d", none},              {".profile", 0}};
  for (const auto& c : firsts) EXPECT_EQ(First_Name_Point(c.path), c.point) << c.path;
  // A named extension sought in the file name alone.
  const struct {
    const char* path;
    const char* text;
    std::size_t at;
  } named[] = {{"run.dat", ".dat", 3},
               {"/home/u/run.data/p1", ".dat", none},
               {"/home/u/run.data/p1.dat", ".dat", 19},
               {"obs.int", ".int", 3},
               {"/x/proj.internal/obs.hkl", ".int", none},
               {"a.qvb/b.qvb", ".qvb", 7},
               {"plain", ".dat", none},
               {"", ".dat", none}};
  for (const auto& c : named) EXPECT_EQ(Find_In_File_Name(c.path, c.text), c.at) << c.path << " " << c.text;
}

class FreeUnit : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int u : opened_) textio::close_unit(u);
  }
  void open(int u) {
    ASSERT_EQ(textio::open_unit_text(u, "x\n"), 0);
    opened_.push_back(u);
  }
  std::vector<int> opened_;
};

TEST_F(FreeUnit, FirstUnitNotAttached) {
  ASSERT_EQ(Get_Free_Logical_Unit(), 1);
  for (int u = 1; u <= 3; ++u) open(u);
  EXPECT_EQ(Get_Free_Logical_Unit(), 4);
  textio::close_unit(2);
  int unit = 0;
  Get_Free_Logical_Unit(unit);
  EXPECT_EQ(unit, 2);
}

TEST_F(FreeUnit, AllUnitsInUse) {
  for (int u = textio::kMinUnit; u <= textio::kMaxUnit; ++u)
    if (!textio::unit_is_open(u)) open(u);
  EXPECT_EQ(Get_Free_Logical_Unit(), -1);
}

TEST(StringsErrorState, SetCutAndClear) {
  set_error(Strings_Error, Strings_Error_Text, "abc", std::string(200, 'x'));
  EXPECT_TRUE(Strings_Error);
  EXPECT_EQ(Strings_Error_Text.view().substr(0, 4), "abcx");
  EXPECT_EQ(Strings_Error_Text.len_trim(), 150u);
  Clear_Error_Strings();
  EXPECT_FALSE(Strings_Error);
  EXPECT_TRUE(Strings_Error_Text.blank());
}

}  // namespace
}  // namespace tavelox::strings
