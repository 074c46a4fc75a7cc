// Operator texts: reading and writing x,y,z texts (round trips over every
// operator of every setting with translations in 24ths, texts written by
// python3-cctbx 2022.9 and python3-gemmi 0.5.7), moment rotations, symmetry
// codes, change-of-basis and translation texts, lattice letters.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "foundations/strings_matrices.h"
#include "foundations/strings_text.h"
#include "spacegroups/symmetry.h"
#include "test_symmetry_support.h"

namespace {

using namespace tavelox;
using namespace tavelox::symmetry;

// Converts operators between matrix and text in both directions and compares the results.
// Hand-worked cases fix exact strings and messages, round trips run writer and reader against each
// other, and stored texts from other programs catch a mistake that both might share. R lists a
// matrix row by row, and read wraps the operator reader so that a test gets rotation and
// translation as one value. Errors are global flags and not return values, so they have to be
// looked at before the next call.
Mat3<int> R(int a, int b, int c, int d, int e, int f, int g, int h, int i) { return {{{a, b, c}, {d, e, f}, {g, h, i}}}; }

struct Read {
  Mat3<int> rot{};
  Vec3<float> t{};
};

// An absent check leaves the choice to the reader, which is not the same as passing false. The 1
// is the start position, counted from 1.
Read read(std::string_view s, std::optional<bool> check = std::nullopt) {
  Read r;
  Read_Symmetry_Op(s, 1, r.rot, &r.t, check);
  return r;
}

TEST(OperatorReader, ReadsTheDescribedForms) {
  struct Case {
    std::string_view text;
    Mat3<int> rot;
    Vec3<float> t;
  };
  // In the last case the star ends a field just as a comma does, so the rows are -y+x, y and x,
  // and the fourth field z is dropped.
  const std::vector<Case> cases = {
      {"x,y,z", R(1, 0, 0, 0, 1, 0, 0, 0, 1), {0, 0, 0}},
      {"-x+1/2, y , -z+1/4", R(-1, 0, 0, 0, 1, 0, 0, 0, -1), {0.5f, 0, 0.25f}},
      {"1/2-x,y,1/4-z", R(-1, 0, 0, 0, 1, 0, 0, 0, -1), {0.5f, 0, 0.25f}},
      {"X-Y,X,Z+1/6", R(1, -1, 0, 1, 0, 0, 0, 0, 1), {0, 0, 1.0f / 6.0f}},
      {"2x,y,z", R(2, 0, 0, 0, 1, 0, 0, 0, 1), {0, 0, 0}},
      {"x+0.25,y,z", R(1, 0, 0, 0, 1, 0, 0, 0, 1), {0.25f, 0, 0}},
      // Denominators of more than one digit, as the writers produce them.
      {"x+1/12,y-11/12,z+5/24", R(1, 0, 0, 0, 1, 0, 0, 0, 1), {1.0f / 12.0f, -11.0f / 12.0f, 5.0f / 24.0f}},
      {"x+1/2+1/4,y,z", R(1, 0, 0, 0, 1, 0, 0, 0, 1), {0.75f, 0, 0}},
      {"-y+x*y,x,z", R(1, -1, 0, 0, 1, 0, 1, 0, 0), {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Read r = read(c.text, false);
    EXPECT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
    EXPECT_EQ(r.rot, c.rot);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(r.t[i], c.t[i]);
  }
}

TEST(OperatorReader, ReportsWhatItCannotRead) {
  Read r = read("x,y");
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(Symmetry_Error_Text.trimmed(), " The above operator is wrong: x,y");
  // The same text with the check off: the flag from the call before is cleared, and the missing
  // third row repeats the second, which gives x, y, y.
  r = read("x,y", false);
  EXPECT_FALSE(Symmetry_Error);
  EXPECT_EQ(r.rot, R(1, 0, 0, 0, 1, 0, 0, 1, 0));

  for (const std::string_view s : {"x,,z", "x,y,", "", "   "}) {
    SCOPED_TRACE(s);
    read(s);
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(Symmetry_Error_Text.trimmed(), " Blank operator field");
  }
  read("x;y;z");
  EXPECT_EQ(Symmetry_Error_Text.trimmed(), " Invalid character... ; in operator string");
  // A zero denominator has to be reported instead of giving an infinite translation.
  read("x+1/0,y,z");
  EXPECT_TRUE(Symmetry_Error);
  // The rotation matrix holds integers, so a coefficient of 1/2 has no place in it.
  read("x/2,y,z");
  EXPECT_TRUE(Symmetry_Error);
  // A 1 followed by 400 zeros is beyond the range of a double; the reader must report it and leave
  // a message.
  read("x+1" + std::string(400, '0') + ",y,z");
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_FALSE(Symmetry_Error_Text.blank());
  // Reading from a later start position.
  Mat3<int> rot{};
  // Position 5 is the minus sign after the four characters of the prefix. The translation argument
  // may be left out.
  Read_Symmetry_Op("op: -x,-y,z", 5, rot);
  EXPECT_FALSE(Symmetry_Error);
  EXPECT_EQ(rot, R(-1, 0, 0, 0, -1, 0, 0, 0, 1));
}

TEST(OperatorTexts, WriterOnHandWorkedOperators) {
  EXPECT_EQ(Symmetry_Op_Text_I(R(0, -1, 0, 1, -1, 0, 0, 0, 1), {0, 0, 1.0f / 3.0f}), "-y,x-y,z+1/3");
  EXPECT_EQ(Symmetry_Op_Text_I(R(-1, 0, 0, 0, -1, 0, 0, 0, -1), {0, 0, 0}), "-x,-y,-z");
  EXPECT_EQ(Symmetry_Op_Text_I(R(-1, 0, 0, 0, 1, 0, 0, 0, 1), {0.5f, 0, 0.25f}), "-x+1/2,y,z+1/4");
  // A row of zeros becomes an empty field here, while the writer for real matrices puts 0 in its
  // place.
  EXPECT_EQ(Symmetry_Op_Text_I(R(2, 0, 0, 0, -2, 0, 0, 0, 0), {0, 0, 0}), "2x,-2y,");
  // Filled with a visible character, so that any place the writer fails to blank shows: five
  // characters of text and five blanks make ten.
  std::string fixed(10, '#');
  Symmetry_Op_Text_I(R(1, 0, 0, 0, 1, 0, 0, 0, 1), {0, 0, 0}, fixed);
  EXPECT_EQ(fixed, "x,y,z     ");

  const Mat3<float> id = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  EXPECT_EQ(Symmetry_Op_Text_R(id, {0, 0, 0}), "x,y,z");
  const Mat3<float> half = {{{0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, 1}}};
  EXPECT_EQ(Symmetry_Op_Text_R(half, {0, 0, 0}), "x/2+y/2,-x/2+y/2,z");
  const Mat3<float> zero_row = {{{-1, 0, 0}, {0, 1, 0}, {0, 0, 0}}};
  EXPECT_EQ(Symmetry_Op_Text_R(zero_row, {0.5f, 0, 0}), "-x+1/2,y,0");
  const Mat3<float> three = {{{0.75f, 0, 0}, {0, 2, 0}, {0, 0, -1}}};
  EXPECT_EQ(Symmetry_Op_Text_R(three, {0, 0, 0.25f}), "3x/4,2y,-z+1/4");
}

// Numerators 11 and 21 end in the digit 1 that a numerator of 1 gives up to
// the letter; expected texts written by hand from the rules of the writer.
TEST(OperatorTexts, RealWriterKeepsNumeratorsEndingInOne) {
  struct Case {
    Mat3<float> m;
    Vec3<float> t;
    std::string_view text;
  };
  const std::vector<Case> cases = {
      {{{{11.0f / 6, 0, 0}, {0, 11.0f / 12, 0}, {0, 0, -21.0f / 8}}}, {0, 0, 0}, "11x/6,11y/12,-21z/8"},
      {{{{1.0f / 3, -11.0f / 24, 0}, {-11.0f / 12, 21.0f / 4, 0}, {0, 0.5f, 21.0f / 2}}},
       {0.5f, 0, -0.25f},
       "x/3-11y/24+1/2,-11x/12+21y/4,y/2+21z/2-1/4"},
      {{{{13.0f / 12, 0, -11.0f / 2}, {0, -1.0f / 6, 11.0f / 3}, {2.0f / 3, -21.0f / 4, 1}}},
       {0, 0.75f, 0},
       "13x/12-11z/2,-y/6+11z/3+3/4,2x/3-21y/4+z"},
  };
  for (const auto& c : cases) EXPECT_EQ(Symmetry_Op_Text_R(c.m, c.t), c.text);
}

// Every coefficient p/q the writer puts as a fraction (p, q up to 24), as a
// first and as a later term of a row: the text reads back as the matrix.
TEST(OperatorTexts, RealWriterThenSymbolicReaderIsTheIdentity) {
  for (int q = 2; q <= 24; ++q) {
    for (int p = -24; p <= 24; ++p) {
      // Fractions with a common divisor repeat a reduced one, as 2/4 repeats 1/2. gcd works on
      // absolute values, so negative p needs no special care.
      if (p == 0 || std::gcd(p, q) != 1) continue;
      const float c = static_cast<float>(p) / static_cast<float>(q);
      for (std::size_t j = 0; j < 3; ++j) {
        Mat3<float> m{};
        m[0][j] = c;
        // Row 0 holds the fraction alone. In row 1 it shares the row with a plain letter, and for
        // j = 2 it comes second, as in x+z/2.
        m[1][(j + 1) % 3] = 1.0f;
        m[1][j] = c;
        m[2][2] = -1.0f;
        const std::string text = Symmetry_Op_Text_R(m, {0, 0, 0});
        Mat3<float> back{};
        strings::Read_Symbolic_Matrix(text, back, "xyz");
        ASSERT_FALSE(strings::Strings_Error) << text;
        for (std::size_t r = 0; r < 3; ++r)
          for (std::size_t k = 0; k < 3; ++k) ASSERT_NEAR(back[r][k], m[r][k], 1e-6) << text;
      }
    }
  }
  strings::Clear_Error_Strings();
}

// Every operator of every setting, each translation component stepping
// through all 24ths: the written text reads back as the operator.
TEST(OperatorTexts, WriteThenReadIsTheIdentity) {
  const auto rows = symtest::read_fixture("op_texts.tsv");
  ASSERT_GT(rows.size(), 800u);
  for (const auto& row : rows) {
    const symtest::Op ref = symtest::parse_numeric(row[0]);
    for (int k = 0; k < 24; ++k) {
      // 7 is a mere offset and 5 has no common divisor with 24, so each component passes through
      // all 24 values as k does. k = 1 gives 1/24, 8/24 and 6/24.
      const Vec3<float> t = {static_cast<float>(k) / 24.0f, static_cast<float>((k + 7) % 24) / 24.0f,
                             static_cast<float>((5 * k + 1) % 24) / 24.0f};
      const std::string text = Symmetry_Op_Text_I(ref.r, t);
      const Read back = read(text);
      ASSERT_FALSE(Symmetry_Error) << text;
      ASSERT_EQ(back.rot, ref.r) << text;
      // Rotations must agree exactly, but fractions such as 1/24 have no exact float and are
      // compared with a margin.
      for (std::size_t i = 0; i < 3; ++i) ASSERT_NEAR(back.t[i], t[i], 1e-6) << text;
    }
  }
}

TEST(OperatorTexts, IndependentTextsReadAndAreWrittenAlike) {
  for (const auto& row : symtest::read_fixture("op_texts.tsv")) {
    SCOPED_TRACE(row[1]);
    const symtest::Op ref = symtest::parse_numeric(row[0]);
    // Columns 1 to 3 spell the operator that column 0 gives as numbers. Comparing in 24ths removes
    // differences of rounding.
    for (std::size_t col = 1; col <= 3; ++col) {
      const Read r = read(row[col]);
      ASSERT_FALSE(Symmetry_Error) << row[col];
      EXPECT_EQ(symtest::to24(r.rot, r.t), ref) << row[col];
    }
    // Just column 1 is in the form the writer produces, so it alone is expected back character by
    // character.
    const Read r = read(row[1]);
    EXPECT_EQ(Symmetry_Op_Text_I(r.rot, r.t), row[1]);
  }
}

TEST(MagneticRotation, ReadsMomentRotations) {
  Mat3<int> rot{};
  // Starts at a value the reader does not return here, so an untouched result would show.
  int ti = 7;
  Read_Magnetic_Rotation("MSYM -u,-v,w,-1", rot, ti);
  EXPECT_FALSE(Symmetry_Error);
  EXPECT_EQ(rot, R(-1, 0, 0, 0, -1, 0, 0, 0, 1));
  EXPECT_EQ(ti, -1);
  Read_Magnetic_Rotation("u,v,w", rot, ti);
  EXPECT_FALSE(Symmetry_Error);
  // With three fields the last is not read as a row: row 3 repeats v, and the time inversion is 0.
  // The same text with the check on is an error.
  EXPECT_EQ(rot, R(1, 0, 0, 0, 1, 0, 0, 1, 0));
  EXPECT_EQ(ti, 0);
  Read_Magnetic_Rotation("u,v,w", rot, ti, true);
  EXPECT_EQ(Symmetry_Error_Text.trimmed(), " The above operator is wrong u,v,w");
  Read_Magnetic_Rotation("u,,w,1", rot, ti);
  EXPECT_EQ(Symmetry_Error_Text.trimmed(), " Blank operator field u,,w,1");
  // Digits before a letter are rejected here, although the operator reader accepts 2x.
  Read_Magnetic_Rotation("2u,v,w,1", rot, ti);
  EXPECT_EQ(Symmetry_Error_Text.trimmed(), " Invalid character... 2 in Sym. Op.");
  Read_Magnetic_Rotation("dsym v,-u,w,+1", rot, ti, true);
  EXPECT_FALSE(Symmetry_Error);
  EXPECT_EQ(rot, R(0, 1, 0, -1, 0, 0, 0, 0, 1));
  EXPECT_EQ(ti, 1);
}

TEST(SymmetryCode, ReadsOperatorAndTranslation) {
  int n = 0;
  Vec3<float> t{};
  Read_Symmetry_Code("Fe1_2.465", n, t);
  EXPECT_EQ(n, 2);
  // Each digit after the point is a cell shift plus 5: 4, 6, 5 give -1, 1, 0.
  EXPECT_EQ(t, (Vec3<float>{-1, 1, 0}));
  Read_Symmetry_Code("O1_3.555", n, t);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(t, (Vec3<float>{0, 0, 0}));
  Read_Symmetry_Code("Fe1_4", n, t);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(t, (Vec3<float>{0, 0, 0}));
  // A code that is bad in any part falls back whole to operator 1 without translation; Fe1_2.4x5
  // does not keep its operator 2.
  for (const std::string_view s : {"", "Fe1", "Fe1_x.465", "Fe1_2.4x5"}) {
    SCOPED_TRACE(s);
    Read_Symmetry_Code(s, n, t);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(t, (Vec3<float>{0, 0, 0}));
  }
}

TEST(BasisAndTranslationTexts, HandWorkedChanges) {
  // One buffer serves the whole test, so each call has to overwrite what the longer text before it
  // left behind.
  std::string s(40, ' ');
  Basis_Change_Text(R(1, 0, 0, 0, 1, 0, 0, 0, 1), {0, 0.5f, 0}, s);
  EXPECT_EQ(textio::trim_right(s), "(0,1/2,0; a,b,c)");
  Basis_Change_Text(R(1, 0, 0, 0, 1, 0, 0, 0, 1), {0, 0.5f, 0}, s, true);
  EXPECT_EQ(textio::trim_right(s), "(a,b,c; 0,1/2,0)");
  Basis_Change_Text(R(0, 1, 0, -1, 1, 0, 0, 0, 1), {0, 0.5f, -0.25f}, s);
  // Each matrix row gives one new axis: (-1, 1, 0) becomes -a+b.
  EXPECT_EQ(textio::trim_right(s), "(0,1/2,-1/4; b,-a+b,c)");
  Translation_Text({0.5f, 0.25f, 0}, s);
  // A positive fraction has a blank where the minus would stand, while zero is written without
  // one.
  EXPECT_EQ(textio::trim_right(s), "( 1/2, 1/4,0)");
  Translation_Text({-0.5f, 0, 1.0f / 3.0f}, s);
  EXPECT_EQ(textio::trim_right(s), "(-1/2,0, 1/3)");
}

TEST(LatticeLetter, FromCentringVectors) {
  struct Case {
    std::vector<Vec3<float>> v;
    char letter;
  };
  const float t = 1.0f / 3.0f, u = 2.0f / 3.0f;
  // The zero vector is not listed, so no vectors means P. The components must lie in the cell,
  // since (0, -1/2, 1/2) is not recognised and gives P. In the last case the body-centring vector
  // decides, although a face vector comes first.
  const std::vector<Case> cases = {
      {{}, 'P'},
      {{{0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}}, 'F'},
      {{{u, t, t}, {t, u, u}}, 'R'},
      {{{0.5f, 0.5f, 0.5f}}, 'I'},
      {{{0.5f, 0.5f, 0}}, 'C'},
      {{{0, -0.5f, 0.5f}}, 'P'},
      {{{0, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}}, 'I'},
  };
  for (const auto& c : cases) {
    // Preset to a character that is no lattice letter, so a call that sets nothing fails.
    char letter = '?';
    Lattice_Symbol_From_Centring(static_cast<int>(c.v.size()), c.v, letter);
    EXPECT_EQ(letter, c.letter);
  }
}

}  // namespace
