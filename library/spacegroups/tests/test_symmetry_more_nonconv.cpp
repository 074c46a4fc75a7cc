// Changes to a non-conventional cell and the similar conventional group.
#include <gtest/gtest.h>

#include "foundations/strings_matrices.h"
#include "foundations/strings_text.h"
#include "spacegroups/symmetry_build.h"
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

}  // namespace
