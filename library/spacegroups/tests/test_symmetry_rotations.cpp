// Rotation tables and operator symbols: the 36 rotations form the groups
// m-3m and 6/mmm, each rotation's triplet ("-y,x,z") reads back as its
// matrix, and the symbol writers on rotations worked by hand.
#include <gtest/gtest.h>

#include <set>

#include "foundations/small_geometry_vectors.h"
#include "spacegroups/symmetry.h"

namespace {

using namespace tavelox;
using namespace tavelox::symmetry;

// Takes the nine entries row by row, so R(0,-1,0, 1,0,0, 0,0,1) is the matrix of -y,x,z.
Mat3<int> R(int a, int b, int c, int d, int e, int f, int g, int h, int i) { return {{{a, b, c}, {d, e, f}, {g, h, i}}}; }

// Each half is closed under products: the proper rotations of m-3m and 6/mmm.
TEST(RotationTable, HalvesAreGroups) {
  const auto& t = Rotation_Table();
  // Entries are numbered from 1, while the array counts from 0, hence k - 1 below.
  for (const auto& [first, last] : std::vector<std::pair<int, int>>{{1, 24}, {25, 36}}) {
    // A set drops repeated matrices, so its size shows that all entries of the half are different.
    std::set<Mat3<int>> half;
    for (int k = first; k <= last; ++k) half.insert(t[static_cast<std::size_t>(k - 1)]);
    EXPECT_EQ(static_cast<int>(half.size()), last - first + 1);
    for (const auto& a : half) EXPECT_EQ(small_geometry::Determinant_3x3_I(a), 1);
    for (const auto& a : half)
      for (const auto& b : half) {
        Symmetry_Op_Type p = Symmetry_Op_Type{a, {}} * Symmetry_Op_Type{b, {}};
        // A finite set of invertible matrices that is closed under products also holds the
        // identity and every inverse, so closure is enough to make it a group.
        EXPECT_TRUE(half.count(p.Rot) > 0);
      }
  }
  // The result is the entry's number, negative if the matrix is minus that entry, and 0 if the
  // range holds neither. The sixfold rotation x-y,x,z is therefore 0 within 1 to 24 and 30 within
  // 25 to 36.
  EXPECT_EQ(detail::find_rotation(R(-1, 0, 0, 0, -1, 0, 0, 0, -1), 1, 24), -1);
  EXPECT_EQ(detail::find_rotation(R(1, -1, 0, 1, 0, 0, 0, 0, 1), 1, 24), 0);
  EXPECT_EQ(detail::find_rotation(R(1, -1, 0, 1, 0, 0, 0, 0, 1), 25, 36), 30);
  // Both halves hold the identity, being groups; over the whole range the lower number is given.
  EXPECT_EQ(detail::find_rotation(R(1, 0, 0, 0, 1, 0, 0, 0, 1), 1, 36), 1);
}

// The element symbol of every entry and its product with the inversion names
// the kind of the matrix found.
TEST(RotationTable, ElementSymbolsNameTheirMatrices) {
  const auto& t = Rotation_Table();
  for (int k = 1; k <= 36; ++k) {
    const bool hex = k > 24;
    // The sign -1 gives the product with the inversion, so the 36 entries also cover the improper
    // operations: a twofold axis turns into a mirror, a fourfold one into -4.
    for (const int s : {1, -1}) {
      Mat3<int> m = t[static_cast<std::size_t>(k - 1)];
      for (auto& row : m)
        for (int& v : row) v *= s;
      std::string text(14, ' ');
      Element_Symbol_Of_Rotation(m, text, hex);
      ASSERT_FALSE(Symmetry_Error) << k;
      const int kind = Rotation_Order_Type(m);
      const std::string head = std::string(textio::trim(text.substr(0, 3)));
      // A kind of -2 is written as m. The other kinds are compared as a prefix, since the symbol
      // may go on with a sense of rotation: kind 4 matches "4+".
      std::string want = kind == -2 ? "m" : std::to_string(kind);
      EXPECT_EQ(head.substr(0, want.size()), want) << k << " " << text;
    }
  }
}

TEST(RotationSymbols, HandWorkedRotations) {
  // 21 characters are what the form with the h number fills. The plain element symbol uses the
  // first 14, so only those are compared for it.
  std::string s(21, ' ');
  Element_Symbol_Of_Rotation(R(0, -1, 0, 1, 0, 0, 0, 0, 1), s, false);
  EXPECT_EQ(s.substr(0, 14), " 4+ ( 0, 0, z)");
  // This is minus the matrix above, so the symbol keeps its sense and axis and only gains the
  // minus sign.
  Element_Symbol_Of_Rotation(R(0, 1, 0, -1, 0, 0, 0, 0, -1), s, false);
  EXPECT_EQ(s.substr(0, 14), "-4+ ( 0, 0, z)");
  // A fourfold rotation has no entry among the hexagonal matrices, so asking for it on hexagonal
  // axes is an error and not a symbol.
  Element_Symbol_Of_Rotation(R(0, -1, 0, 1, 0, 0, 0, 0, 1), s, true);
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(Symmetry_Error_Text.trimmed(),
            " Try to re-write your S.O. using a rotational part identical to a S.O. of the space group P 6/m m m");
  Element_Symbol_And_H_Number(R(1, 0, 0, 0, 1, 0, 0, 0, 1), s, false);
  EXPECT_EQ(s, "  1            ->  h1");
  Element_Symbol_And_H_Number(R(1, 0, 0, 0, 1, 0, 0, 0, 1), s, true);
  EXPECT_EQ(s, "  1            ->  h1");
  Element_Symbol_And_H_Number(R(-1, 0, 0, 0, -1, 0, 0, 0, 1), s, false);
  EXPECT_EQ(s, "  2 ( 0, 0, z) ->  h4");
  Element_Symbol_Of_Rotation(R(1, -1, 0, 1, 0, 0, 0, 0, 1), s, true);
  EXPECT_EQ(s.substr(0, 14), " 6+ ( 0, 0, z)");

  // The axes system of the call, not of the last group built.
  Hexagonal_Setting_Flag = true;
  Element_Symbol_Of_Rotation(R(0, -1, 0, 1, 0, 0, 0, 0, 1), s, false);
  EXPECT_FALSE(Symmetry_Error);
  Element_Symbol_Of_Rotation(R(0, -1, 0, 1, 0, 0, 0, 0, 1), s);
  EXPECT_TRUE(Symmetry_Error);
  // The flag is shared by the whole module and would change the result of any later call that
  // leaves the argument out.
  Hexagonal_Setting_Flag = false;

  std::string m(19, ' ');
  Moment_Text_Of_Rotation(R(-1, 0, 0, 0, -1, 0, 0, 0, -1), m);
  // Short entries are closed up and the rest of the 19 places is filled with blanks. Once an entry
  // has two terms, as Mx-My does, all of them are written in wider columns.
  EXPECT_EQ(m, "(-Mx,-My,-Mz)      ");
  Moment_Text_Of_Rotation(R(1, -1, 0, 1, 0, 0, 0, 0, 1), m);
  EXPECT_EQ(m, "( Mx-My, Mx   , Mz)");
  Moment_Text_Of_Rotation(R(2, 0, 0, 0, 1, 0, 0, 0, 1), m);
  EXPECT_EQ(Symmetry_Error_Text.trimmed(),
            " Try to re-write your S.O. using a rotational part identical to a S.O. of the space group P m -3 m or P 6/m m m");
}

TEST(RotationSymbols, JonesSeitzAndMagneticTexts) {
  std::string j(30, '#');
  // Only the 23 characters of the symbol are written; the # signs behind them show that the rest
  // of a longer buffer is left untouched.
  Jones_Symbol_From_Index(2, {0.5f, 0, 0.25f}, j, false);
  EXPECT_EQ(j.substr(0, 23), "{-x,-y, z| 1/2  0  1/4}");
  EXPECT_EQ(j.substr(23), "#######");
  std::string h;
  // An empty string grows to the length needed. The translation keeps its sign: -1/6 is not
  // brought into the cell as 5/6.
  Jones_Symbol_From_Index(6, {0, 0, -1.0f / 6.0f}, h, true);
  EXPECT_EQ(h, "{ x-y, x  , z|  0   0 -1/6}");

  std::string s(30, ' ');
  // The index does not count as in the Jones symbols: the half turn about z is 4 here and 2 there,
  // and the sixfold rotation x-y,x,z, number 6 above, corresponds to 2 here.
  Seitz_Symbol_From_Index(4, 1, {0.5f, 0, 0.25f}, s, false);
  EXPECT_EQ(textio::trim_right(s), "(2z|1/2,0,1/4)");
  // A second argument of -1 marks time reversal, written as a prime after the closing bracket.
  Seitz_Symbol_From_Index(4, -1, {0.5f, 0, 0.25f}, s, false);
  EXPECT_EQ(textio::trim_right(s), "(2z|1/2,0,1/4)'");
  Seitz_Symbol_From_Index(1, 1, {0, 0, 0}, s, false);
  EXPECT_EQ(textio::trim_right(s), "(1|0,0,0)");
  Seitz_Symbol_From_Index(2, 1, {0, 0, 1.0f / 6.0f}, s, true);
  EXPECT_EQ(textio::trim_right(s), "(6z|0,0,1/6)");

  std::string t(40, ' ');
  const Mat3<int> id = R(1, 0, 0, 0, 1, 0, 0, 0, 1);
  Magnetic_Op_Text(id, id, {0, 0, 0}, t);
  EXPECT_EQ(textio::trim_right(t), "(x,y,z;u,v,w)");
  Magnetic_Op_Text(id, id, {0, 0, 0}, t, true);
  EXPECT_EQ(textio::trim_right(t), "x,y,z mx,my,mz +1");
  // The moment matrix is minus the rotation, whose determinant is 1. Moments turn as determinant
  // times rotation times time reversal, so the reversal must be -1, which the longer form below
  // writes out.
  Magnetic_Op_Text(R(-1, 0, 0, 0, -1, 0, 0, 0, 1), R(1, 0, 0, 0, 1, 0, 0, 0, -1), {0, 0, 0.5f}, t);
  EXPECT_EQ(textio::trim_right(t), "(-x,-y,z+1/2;u,v,-w)");
  Magnetic_Op_Text(R(-1, 0, 0, 0, -1, 0, 0, 0, 1), R(1, 0, 0, 0, 1, 0, 0, 0, -1), {0, 0, 0.5f}, t, true);
  EXPECT_EQ(textio::trim_right(t), "-x,-y,z+1/2 mx,my,-mz -1");
  // A row of zeros is written as 0, so the coordinate does not vanish from the text.
  Magnetic_Op_Text(R(1, 0, 0, 0, 1, 0, 0, 0, 0), id, {0, 0, 0}, t);
  EXPECT_EQ(textio::trim_right(t), "(x,y,0;u,v,w)");
}

}  // namespace
