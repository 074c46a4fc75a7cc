// Symbolic rows, matrices and setting transformations, with their messages.
#include "foundations/strings_matrices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundations/strings_text.h"
#include "foundations/tests/test_strings_support.h"

namespace tavelox::strings {
namespace {

// Feeds symbolic texts to the readers, from single coefficients through rows and matrices to whole
// transformations, and checks the numbers they write, the Strings_Error flag and the message text.
// Flag and message are global and can outlast a call, so the fixture clears them around each test,
// and loops over failing coefficients or over rows clear them again for each case. Outputs often
// start from values that no case expects, so that a reader which leaves them untouched fails the
// comparison.
constexpr float kEps = 1.0e-6f;

// Trailing blanks are gone but the leading one stays, so expected messages begin with a blank and
// go through trim_right where they could end in one.
std::string message() { return std::string(Strings_Error_Text.trimmed()); }

class SymbolicTest : public ::testing::Test {
 protected:
  void SetUp() override { Clear_Error_Strings(); }
  void TearDown() override { Clear_Error_Strings(); }
};

using CoefficientTest = SymbolicTest;

// An empty text or a lone sign counts as one with that sign, which lets a term such as -b carry
// the coefficient -1 without a written number.
TEST_F(CoefficientTest, Values) {
  struct C {
    const char* text;
    float value;
  };
  const C cases[] = {{"", 1.0f},     {"   ", 1.0f}, {"+", 1.0f},      {"-", -1.0f}, {"3/4", 0.75f},
                     {"-1/2", -0.5f}, {"2.5", 2.5f}, {"+2", 2.0f},     {"1/3", 1.0f / 3.0f},
                     {"1.5e1", 15.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    float v = -99.0f;
    Read_Coefficient(c.text, v);
    EXPECT_NEAR(v, c.value, kEps);
    // The flag is not cleared between these cases, so an error raised by one case also fails those
    // after it.
    EXPECT_FALSE(Strings_Error);
  }
}

TEST_F(CoefficientTest, IllegalTexts) {
  struct C {
    const char* text;
    const char* shown;  // the part that the message names
  };
  // Only the faulty side of a fraction is named: x for x/2, y for 1/y, and nothing for 1/ because
  // its denominator is empty. A zero denominator names the whole text.
  const C cases[] = {{"x", "x"}, {"x/2", "x"}, {"1/y", "y"}, {"1/", ""}, {"1/0", "1/0"}, {"2 3", "2 3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Clear_Error_Strings();
    float v = -99.0f;
    Read_Coefficient(c.text, v);
    // An illegal text still writes its output: zero replaces the -99.
    EXPECT_EQ(v, 0.0f);
    EXPECT_TRUE(Strings_Error);
    EXPECT_EQ(message(), textio::trim_right(std::string(" The provided symbol is illegal: ") + c.shown));
  }
  // Only sets: an earlier error survives a good read.
  float v = 0.0f;
  Read_Coefficient("2", v);
  EXPECT_TRUE(Strings_Error);
}

TEST_F(SymbolicTest, LocateSeparatorsSkipsQuotes) {
  std::vector<int> pos(4, 0);
  int count = -1;
  // Positions count from 1. The commas stand at 2, 5 and 8, and the one at 5 lies inside the
  // quotes, so 2 and 8 remain.
  Locate_Separators("a,\"b,c\",d", ',', pos, count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(pos[0], 2);
  EXPECT_EQ(pos[1], 8);
  // An unclosed quote runs to the end.
  Locate_Separators("a,\"b,c", ',', pos, count);
  EXPECT_EQ(count, 1);
  Locate_Separators("   ", ',', pos, count);
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(Strings_Error);
  // More separators than room: bounded, and said so.
  std::vector<int> two(2, 0);
  // The size of the vector is the limit: of the commas at 2, 4 and 6 the first two are stored, and
  // count gives the number stored, not the number found.
  Locate_Separators("a,b,c,d", ',', two, count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(two[1], 4);
  EXPECT_TRUE(Strings_Error);
}

TEST_F(SymbolicTest, Rows) {
  struct C {
    const char* text;
    const char* symbols;
    Vec3<float> row;
  };
  // A term without a symbol adds nothing and is no error, so -x+1/2 gives the same row as -x. A
  // number before the symbol and a divisor after it combine: 2a/3 gives 2/3.
  const C cases[] = {
      {"-x+1/2", "xyz", {-1, 0, 0}},      {"a-b", "abc", {1, -1, 0}},
      {"-a+b-c", "abc", {-1, 1, -1}},     {"2a/3", "abc", {2.0f / 3.0f, 0, 0}},
      {"a/2", "abc", {0.5f, 0, 0}},       {"-a/2", "abc", {-0.5f, 0, 0}},
      {"1/2a", "abc", {0.5f, 0, 0}},      {"-2b+3c", "abc", {0, -2, 3}},
      {"a+b-c+d-e", "abc", {0, 0, 0}},    // more than three signs
      {" y - x ", "xyz", {-1, 1, 0}},     {"1/4+z", "xyz", {0, 0, 1}},
      {"A+b", "abc", {0, 1, 0}},          // letter case matters: 'A' names no symbol
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Clear_Error_Strings();
    Vec3<float> row{9, 9, 9};
    Read_Symbolic_Row(c.text, row, c.symbols);
    for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(row[j], c.row[j], 1.0e-4f) << j;
    EXPECT_FALSE(Strings_Error) << message();
  }
}

TEST_F(SymbolicTest, RowWithASymbolTwice) {
  Vec3<float> row{9, 9, 9};
  Read_Symbolic_Row("a+a", row, "abc");
  EXPECT_TRUE(Strings_Error);
  EXPECT_EQ(message(), " The provided symbol is illegal: a+a");
  // The repeated symbol is reported, not summed: the entry is 1, not 2.
  EXPECT_EQ(row, (Vec3<float>{1, 0, 0}));
}

TEST_F(SymbolicTest, Matrices) {
  Mat3<float> m{};
  Read_Symbolic_Matrix("a-b, a+b, c", m, "abc");
  EXPECT_FALSE(Strings_Error);
  EXPECT_EQ(m, (Mat3<float>{{{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}}));
  // Fewer commas: the missing rows are zero.
  Read_Symbolic_Matrix("x,y", m, "xyz");
  // The text after the last comma goes to the last row, so y lands in row 2 and the zero row is
  // the middle one. A lone z likewise fills row 2.
  EXPECT_EQ(m, (Mat3<float>{{{1, 0, 0}, {0, 0, 0}, {0, 1, 0}}}));
  Read_Symbolic_Matrix("z", m, "xyz");
  EXPECT_EQ(m, (Mat3<float>{{{0, 0, 0}, {0, 0, 0}, {0, 0, 1}}}));
  EXPECT_FALSE(Strings_Error);
  // One bad row does not stop the others, and the message survives them.
  Read_Symbolic_Matrix("a+a,b,c", m, "abc");
  EXPECT_TRUE(Strings_Error);
  EXPECT_EQ(message(), " The provided symbol is illegal: a+a");
  EXPECT_EQ(m[2], (Vec3<float>{0, 0, 1}));
  // A fourth row has no place in the matrix.
  Read_Symbolic_Matrix("a,b,c,a+b", m, "abc");
  EXPECT_TRUE(Strings_Error);
  // Too many rows empty the whole matrix, including the three that could be read.
  EXPECT_EQ(m, (Mat3<float>{}));
  // Cleared on entry.
  Read_Symbolic_Matrix("a,b,c", m, "abc");
  EXPECT_FALSE(Strings_Error);
}

TEST_F(SymbolicTest, Transformations) {
  const Mat3<float> identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  struct C {
    const char* text;
    Mat3<float> matrix;
    Vec3<float> origin;
  };
  // The two halves may come in either order, and enclosing parentheses and upper-case symbols are
  // accepted. The empty middle part of 0,,0 reads as 1, following the rule for an empty
  // coefficient.
  const C cases[] = {
      {"(A,B,C;0,0,1/2)", identity, {0, 0, 0.5f}},
      {"0,0,1/2;a,b,c", identity, {0, 0, 0.5f}},
      {"a,b,c;0,,0", identity, {0, 1, 0}},
      {"  a-b,a+b,c ; -1/4, 1/2 ,0 ", {{{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}}, {-0.25f, 0.5f, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Mat3<float> m{};
    Vec3<float> o{9, 9, 9};
    Read_Transformation_Text(c.text, m, o);
    EXPECT_FALSE(Strings_Error) << message();
    EXPECT_EQ(m, c.matrix);
    EXPECT_EQ(o, c.origin);
  }
  Mat3<float> m{};
  Vec3<float> o{};
  // The fourth character of the symbols argument is the separator between matrix and origin, here
  // a bar in place of the semicolon.
  Read_Transformation_Text("x,y,z|1/2,0,0", m, o, "xyz|");
  EXPECT_FALSE(Strings_Error);
  EXPECT_EQ(m, identity);
  EXPECT_EQ(o, (Vec3<float>{0.5f, 0, 0}));
}

// Setting changes as python3-cctbx 2022.9 writes them (change_of_basis_op
// as_abc, fractions and decimals, with its '*' dropped); the matrices are the
// transposes of its c_inv().r(), row i the new basis vector i.
TEST_F(SymbolicTest, TransformationsOfAnIndependentWriter) {
  const float t = 1.0f / 3.0f, u = 2.0f / 3.0f, h = 0.5f;
  struct C {
    const char* text;
    Mat3<float> matrix;
    Vec3<float> origin;
  };
  const C cases[] = {
      {"2/3a+1/3b+1/3c,-1/3a+1/3b+1/3c,-1/3a-2/3b+1/3c;0,0,0", {{{u, -t, -t}, {t, t, -u}, {t, t, t}}}, {0, 0, 0}},
      {"0,0,0;.666667a+.333333b+.333333c,-.333333a+.333333b+.333333c,-.333333a-.666667b+.333333c",
       {{{u, -t, -t}, {t, t, -u}, {t, t, t}}},
       {0, 0, 0}},
      {"b,c,a;1/4,0,0", {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}}, {0.25f, 0, 0}},
      {"(-a-c,b,a;0,1/2,-1/4)", {{{-1, 0, 1}, {0, 1, 0}, {-1, 0, 0}}}, {0, 0.5f, -0.25f}},
      {"a+b,-a+b,c;0,0,1/2", {{{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}}, {0, 0, 0.5f}},
      {"-1/2,0,0;-b,a-b,c", {{{0, 1, 0}, {-1, -1, 0}, {0, 0, 1}}}, {-0.5f, 0, 0}},
      {".5a+.5b,-.5a+.5b,c;0,0,0", {{{h, -h, 0}, {h, h, 0}, {0, 0, 1}}}, {0, 0, 0}},
      {"a-b,a+b,2c;0,0,0", {{{1, 1, 0}, {-1, 1, 0}, {0, 0, 2}}}, {0, 0, 0}},
      {"-1/2a+1/2b+1/2c,1/2a-1/2b+1/2c,1/2a+1/2b-1/2c;1/2,1/2,1/2",
       {{{-h, h, h}, {h, -h, h}, {h, h, -h}}},
       {0.5f, 0.5f, 0.5f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Mat3<float> m{};
    Vec3<float> o{9, 9, 9};
    Read_Transformation_Text(c.text, m, o);
    EXPECT_FALSE(Strings_Error) << message();
    // The matrices above are c_inv().r() row by row: row i read is column i there.
    for (std::size_t i = 0; i < 3; ++i) {
      // For b,c,a the row read first is (0,1,0), which is column 0 of the matrix in the table. The
      // tolerance is needed for the decimal case, where .666667 differs from 2/3 by about 3e-7.
      for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(m[i][j], c.matrix[j][i], 1.0e-6f) << i << j;
      EXPECT_NEAR(o[i], c.origin[i], 1.0e-6f) << i;
    }
  }
}

TEST_F(SymbolicTest, TransformationMessages) {
  struct C {
    const char* text;
    const char* message;
  };
  // An origin needs three parts, so 0,0 is refused whole. Errors from the inner readers are
  // embedded after the prefix, and a bad origin part is followed by the full origin text. Unlike
  // Read_Symbolic_Row, which passes A+b without an error, this reader refuses a row with an
  // unknown letter.
  const C cases[] = {
      {"a,b,c", " No appropriate separator (;) is present in the input string:a,b,c"},
      {"a,b,c;0,0", " Bad origin setting...: 0,0"},
      {"a,b,c;  ", " Bad origin setting...: "},
      {"a,b,c;0,x,0", " Bad origing setting...:  The provided symbol is illegal: x :: 0,x,0"},
      {"a+a,b,c;0,0,0", " Bad matrix setting...:  The provided symbol is illegal: a+a"},
      // A letter that is none of the symbols is no constant either.
      {"a+q,b,c;0,0,0", " Bad matrix setting...:  The provided symbol is illegal: a+q"},
      {"a,b,2c+w;0,0,0", " Bad matrix setting...:  The provided symbol is illegal: 2c+w"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Mat3<float> m{};
    Vec3<float> o{};
    Read_Transformation_Text(c.text, m, o);
    EXPECT_TRUE(Strings_Error);
    EXPECT_EQ(message(), textio::trim_right(c.message));
  }
  // Without a separator neither output is touched.
  Mat3<float> m{{{7, 7, 7}, {7, 7, 7}, {7, 7, 7}}};
  Vec3<float> o{7, 7, 7};
  Read_Transformation_Text("a,b,c", m, o);
  EXPECT_EQ(m[0][0], 7.0f);
  EXPECT_EQ(o[0], 7.0f);
}

}  // namespace
}  // namespace tavelox::strings
