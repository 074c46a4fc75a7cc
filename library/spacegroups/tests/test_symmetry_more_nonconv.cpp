// Changes to a non-conventional cell and the similar conventional group; the
// operators in the new cell against an exact construction from python3-gemmi's
// operators (data/symmetry/more/nonconv.tsv, scripts/spacegroups/symmetry_nonconv_reference.py).
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <tuple>

#include "foundations/strings_matrices.h"
#include "foundations/strings_text.h"
#include "spacegroups/symmetry_build.h"
#include "spacegroups/symmetry_optext.h"
#include "spacegroups/symmetry_settings.h"
#include "test_symmetry_support.h"

namespace {

using namespace tavelox;
using namespace tavelox::symmetry;

const Mat3<float> kUnit{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
const Mat3<float> kDoubling{{{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}};

TEST(NewCellText, RowsColumnsAndOrigin) {
  std::string t;
  New_Cell_Text(kDoubling, {0, 0, 0}, t);
  EXPECT_EQ(t, "a'=a+b, b'=-a+b, c'=c  -> Origin: (0,0,0)");
  const Mat3<float> cols{{{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}};
  std::string u;
  New_Cell_Text(cols, {0, 0, 0}, u, "IT");
  EXPECT_EQ(u, t);
  New_Cell_Text(kUnit, {0.5f, 0.25f, 0.0f}, t);
  EXPECT_EQ(t, "a'=a, b'=b, c'=c  -> Origin: (1/2,1/4,0)");
}

TEST(NonConventional, IdentityKeepsTheOperators) {
  SpaceGroup_Type g;
  Set_SpaceGroup("P 21/c", g);
  ASSERT_FALSE(Symmetry_Error);
  SpaceGroupN_Type out;
  Setting_Change_NonConv(kUnit, {0, 0, 0}, g, out);
  ASSERT_FALSE(Symmetry_Error);
  EXPECT_EQ(out.Multiplicity, g.Multiplicity);
  for (int i = 0; i < g.Multiplicity; ++i) EXPECT_EQ(out.Op_Symbols[static_cast<std::size_t>(i)].trimmed(), g.Op_Symbols[static_cast<std::size_t>(i)].trimmed());
  EXPECT_EQ(out.HM_Symbol.trimmed(), "P21/c");
  EXPECT_EQ(out.Hall_Symbol.trimmed(), "From:-P 2ybc");
  EXPECT_EQ(out.Setting_Type.trimmed(), "a'=a, b'=b, c'=c  -> Origin: (0,0,0) det:   1.00");
  EXPECT_EQ(out.Centric_Code, 2);
}

TEST(NonConventional, DoublingCellGivesCCentring) {
  SpaceGroup_Type g;
  Set_SpaceGroup("P 4/m", g);
  ASSERT_FALSE(Symmetry_Error);
  SpaceGroupN_Type out;
  Setting_Change_NonConv(kDoubling, {0, 0, 0}, g, out);
  ASSERT_FALSE(Symmetry_Error);
  EXPECT_EQ(out.Lattice_Type.view(), "C");
  EXPECT_EQ(out.Num_Centring, 2);
  EXPECT_EQ(out.Num_Reduced_Ops, g.Num_Reduced_Ops);
  EXPECT_EQ(out.Multiplicity, 2 * g.Multiplicity);
  EXPECT_EQ(out.Setting_Type.trimmed(), "a'=a+b, b'=-a+b, c'=c  -> Origin: (0,0,0) det:   2.00");
  EXPECT_EQ(Current_Lattice_Centring.Lattice_Letter, 'C');
}

TEST(NonConventional, SingularMatrixAndOriginOnTheCentre) {
  SpaceGroup_Type g;
  Set_SpaceGroup("P -1", g);
  SpaceGroupN_Type out;
  Setting_Change_NonConv(Mat3<float>{}, {0, 0, 0}, g, out);
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(Symmetry_Error_Text.trimmed(), "Inversion Matrix Failed on: Setting_Change_NonConv");
  EXPECT_TRUE(out.Ops.empty());
  Setting_Change_NonConv(kUnit, {0.25f, 0, 0}, g, out);
  ASSERT_FALSE(Symmetry_Error);
  EXPECT_EQ(out.Centric_Code, 0);
  EXPECT_FLOAT_EQ(out.Inversion_Centre[0], 0.25f);  // the old origin at x = -1/4, the same centre modulo 1/2
}

struct DecimalCase {
  const char* symbol;
  std::set<std::string> expected;
};

// Hexagonal to rhombohedral axes typed as decimals (a calculator reads no
// fractions): the operators are those of the exact change, texts that read
// back. Expected: cctbx, sgtbx.space_group_info("R -3 m :H") (and "R -3 c :H")
// .change_basis(change_of_basis_op("2/3*a+1/3*b+1/3*c,-1/3*a+1/3*b+1/3*c,
// -1/3*a-2/3*b+1/3*c")) = R -3 m :R (R -3 c :R), op.as_xyz() of each
// operator, translations reduced to [0, 1).
TEST(NonConventional, DecimalHexagonalToRhombohedralGivesTheExactOperators) {
  // Columns are the new axes in the old ones, as in the International Tables.
  const Mat3<float> decimal{{{0.6666667f, -0.3333333f, -0.3333333f},
                             {0.3333333f, 0.3333333f, -0.6666667f},
                             {0.3333333f, 0.3333333f, 0.3333333f}}};
  const DecimalCase cases[] = {
      {"R -3 m",
       {"-x,-y,-z", "-x,-z,-y", "-y,-x,-z", "-y,-z,-x", "-z,-x,-y", "-z,-y,-x", "x,y,z", "x,z,y", "y,x,z", "y,z,x",
        "z,x,y", "z,y,x"}},
      {"R -3 c",
       {"-x+1/2,-z+1/2,-y+1/2", "-x,-y,-z", "-y+1/2,-x+1/2,-z+1/2", "-y,-z,-x", "-z+1/2,-y+1/2,-x+1/2", "-z,-x,-y",
        "x,y,z", "x+1/2,z+1/2,y+1/2", "y,z,x", "y+1/2,x+1/2,z+1/2", "z,x,y", "z+1/2,y+1/2,x+1/2"}},
  };
  for (const DecimalCase& c : cases) {
    SCOPED_TRACE(c.symbol);
    SpaceGroup_Type g;
    Set_SpaceGroup(c.symbol, g);
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
    SpaceGroupN_Type out;
    Setting_Change_NonConv(decimal, {0, 0, 0}, g, out, "IT");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
    EXPECT_EQ(out.Lattice_Type.view(), "P");
    std::set<std::string> mine;
    for (int n = 0; n < out.Multiplicity; ++n) {
      const std::string text(out.Op_Symbols[static_cast<std::size_t>(n)].trimmed());
      mine.insert(text);
      Symmetry_Op_Type op;
      Read_Symmetry_Op(text, op);
      EXPECT_FALSE(Symmetry_Error) << text << ": " << Symmetry_Error_Text.trimmed();
    }
    EXPECT_EQ(mine, c.expected);
  }
}

// b' = b/2 halves an axis of the hexagonal lattice: the threefold axis
// becomes -y/2,2x-y,z, no rotation of a lattice, and the change is refused.
TEST(NonConventional, AChangeThatDoesNotKeepTheLatticeIsRefused) {
  SpaceGroup_Type g;
  Set_SpaceGroup("R -3 m", g);
  ASSERT_FALSE(Symmetry_Error);
  SpaceGroupN_Type out;
  Setting_Change_NonConv(Mat3<float>{{{1, 0, 0}, {0, 0.5f, 0}, {0, 0, 1}}}, {0, 0, 0}, g, out);
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(Symmetry_Error_Text.trimmed(), "The change of basis does not keep the lattice: Setting_Change_NonConv");
  EXPECT_TRUE(out.Ops.empty());
}

struct SimilarCase {
  const char* symbol;
  Mat3<float> basis;
  Vec3<float> origin;
  int number;        // -1: an origin the information table does not hold
  int multiplicity;
};

// Each group in a setting other than its tabulated one: the similar group is
// of the same type (a type does not change with the setting).
TEST(SimilarGroup, TableOfNonStandardSettings) {
  const SimilarCase cases[] = {
      {"P 21/c", kUnit, {0, 0, 0}, 14, 4},
      {"P 21/c", {{{1, 0, 0}, {0, 1, 0}, {1, 0, 1}}}, {0, 0, 0}, 14, 4},  // P 1 21/n 1
      {"P 21/c", kUnit, {0.25f, 0.25f, 0.25f}, -1, 4},
      {"P m m m", {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}}, {0.5f, 0, 0}, 47, 8},
      {"P 21 21 21", {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}}, {0, 0, 0}, 19, 4},
      {"P 4/m m m", kUnit, {0.5f, 0.5f, 0}, 123, 16},
      {"P 1", kDoubling, {0, 0, 0}, 1, 2},  // C 1
      {"R -3 m", kUnit, {0, 0, 0}, 166, 36},
      {"F m -3 m", kUnit, {0.5f, 0.5f, 0.5f}, 225, 192},
      {"C 2/c", {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}}, {0, 0, 0}, 15, 8},  // A 1 2/a 1
  };
  for (const SimilarCase& c : cases) {
    SCOPED_TRACE(c.symbol);
    SpaceGroup_Type g;
    Set_SpaceGroup(c.symbol, g);
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.view();
    SpaceGroup_Type out;
    similar_SG(c.basis, c.origin, g, out);
    if (c.number >= 0) {
      EXPECT_EQ(out.Group_Number, c.number) << out.HM_Symbol.view();
    }
    EXPECT_EQ(out.Multiplicity, c.multiplicity);
  }
}

TEST(SimilarGroup, DoublingCellOpensWithTheCentringAndLowerCaseLatticeAddsNone) {
  SpaceGroup_Type g;
  Set_SpaceGroup("P 4/m", g);
  SpaceGroup_Type out;
  similar_SG(kDoubling, {0, 0, 0}, g, out);
  EXPECT_EQ(out.Lattice_Type.view(), "C");
  EXPECT_EQ(out.Multiplicity, 2 * g.Multiplicity);
  EXPECT_EQ(out.Setting_Type.trimmed(), "a'=a+b, b'=-a+b, c'=c  -> Origin: (0,0,0)");
  similar_SG(kDoubling, {0, 0, 0}, g, out, std::nullopt, 'c');
  EXPECT_EQ(out.Lattice_Type.view(), "P");
  similar_SG(Mat3<float>{}, {0, 0, 0}, g, out);
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(Symmetry_Error_Text.trimmed(), "Inversion Matrix Failed on: similar_SG");
}

// A determinant beyond the range of int (a cell 3000 times larger along each
// axis: 2.7e10) was converted to int unchecked (undefined behaviour, reported
// by UndefinedBehaviorSanitizer); it saturates now, and the build stays a group.
TEST(SimilarGroup, HugeDeterminantFromText) {
  SpaceGroup_Type g;
  Set_SpaceGroup("P 21/c", g);
  ASSERT_FALSE(Symmetry_Error);
  for (const char* text : {"3000a,3000b,3000c", "-3000a,3000b,3000c"}) {
    SCOPED_TRACE(text);
    Mat3<float> basis{};
    strings::Read_Symbolic_Matrix(text, basis, "abc");
    ASSERT_FALSE(strings::Strings_Error);
    SpaceGroup_Type out;
    similar_SG(basis, {0, 0, 0}, g, out);
    EXPECT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
    EXPECT_TRUE(valid_space_group(out));
    // Only the inversion survives the change: the screw and glide
    // translations become 1/6000, outside the monoclinic window.
    EXPECT_EQ(out.Centric_Code, 2);
    SpaceGroupN_Type changed;
    Setting_Change_NonConv(basis, {0, 0, 0}, g, changed);
    EXPECT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
  }
}

// A fraction text "n" or "n/d".
float fraction_of(const std::string& t) {
  const std::size_t slash = t.find('/');
  if (slash == std::string::npos) return std::stof(t);
  return std::stof(t.substr(0, slash)) / std::stof(t.substr(slash + 1));
}

using Key96 = std::tuple<std::array<int, 9>, std::array<int, 3>>;

// Cells larger, smaller and as large as the old one, off-origin centres,
// rhombohedral axes and primitive cells of centred lattices: the whole operator
// list in the new cell, each operator once, and the centring and centre that
// the list holds.
TEST(NonConventional, OperatorsMatchTheReferenceConstruction) {
  const auto rows = symtest::read_fixture("more/nonconv.tsv");
  ASSERT_FALSE(rows.empty());
  for (const auto& r : rows) {
    SCOPED_TRACE(r[0] + " / " + r[1] + ", basis " + r[2] + ", origin " + r[3]);
    SpaceGroup_Type g;
    Set_SpaceGroup(r[0], g);
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
    const auto b = symtest::split(r[2], ' ');
    const auto o = symtest::split(r[3], ' ');
    ASSERT_EQ(b.size(), 9u);
    ASSERT_EQ(o.size(), 3u);
    Mat3<float> basis{};
    for (std::size_t i = 0; i < 9; ++i) basis[i / 3][i % 3] = fraction_of(b[i]);
    const Vec3<float> origin{fraction_of(o[0]), fraction_of(o[1]), fraction_of(o[2])};
    std::set<Key96> expected;
    int translations = 0;
    bool inversion = false, inversion_at_origin = false;
    for (const auto& text : symtest::split(r[4], ';')) {
      const auto v = symtest::split(text, ' ');
      ASSERT_EQ(v.size(), 12u);
      Key96 k;
      for (std::size_t i = 0; i < 9; ++i) std::get<0>(k)[i] = std::stoi(v[i]);
      for (std::size_t i = 0; i < 3; ++i) std::get<1>(k)[i] = std::stoi(v[9 + i]);
      expected.insert(k);
      const auto& rot = std::get<0>(k);
      if (rot == std::array<int, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}) ++translations;
      if (rot == std::array<int, 9>{-1, 0, 0, 0, -1, 0, 0, 0, -1}) {
        inversion = true;
        inversion_at_origin = inversion_at_origin || std::get<1>(k) == std::array<int, 3>{0, 0, 0};
      }
    }
    SpaceGroupN_Type out;
    Setting_Change_NonConv(basis, origin, g, out);
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
    std::set<Key96> mine;
    for (int n = 0; n < out.Multiplicity; ++n) {
      const Symmetry_OpN_Type& op = out.Ops[static_cast<std::size_t>(n)];
      Key96 k;
      for (std::size_t i = 0; i < 9; ++i) {
        const float x = op.Rot[i / 3][i % 3];
        EXPECT_NEAR(x, std::round(x), 1.0e-4f);
        std::get<0>(k)[i] = static_cast<int>(std::lround(x));
      }
      for (std::size_t i = 0; i < 3; ++i) {
        const float t = 96.0f * op.Trans[i];
        EXPECT_NEAR(t, std::round(t), 1.0e-2f);
        std::get<1>(k)[i] = static_cast<int>(((std::lround(t) % 96) + 96) % 96);
      }
      EXPECT_TRUE(mine.insert(k).second) << "operator " << n + 1 << " listed twice";
    }
    EXPECT_EQ(mine, expected);
    EXPECT_EQ(out.Num_Centring, translations);
    // The centre the record names is one of the group's: the origin (code 2)
    // or Inversion_Centre (code 0; a centre off the origin may stand beside
    // one at it, as in a centred cell whose inversion came with a centring
    // translation).
    ASSERT_EQ(out.Centric_Code == 1, !inversion);
    if (out.Centric_Code == 2) {
      EXPECT_TRUE(inversion_at_origin);
    }
    if (out.Centric_Code == 0) {
      Key96 centre{{-1, 0, 0, 0, -1, 0, 0, 0, -1}, {}};
      for (std::size_t i = 0; i < 3; ++i)
        std::get<1>(centre)[i] = static_cast<int>(((std::lround(192.0f * out.Inversion_Centre[i]) % 96) + 96) % 96);
      EXPECT_EQ(expected.count(centre), 1u);
    }
  }
}

}  // namespace
