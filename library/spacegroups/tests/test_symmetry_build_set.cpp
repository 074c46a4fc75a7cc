// Set_SpaceGroup: the choice of the build path, each path's failures, the
// fixed operator lists, and the completed record (operator order, texts,
// centrosymmetry text, axes system, Wyckoff orbits, letter case).
#include <gtest/gtest.h>

#include <cmath>

#include "foundations/textio_units.h"
#include "spacegroups/symmetry_build.h"
#include "test_symmetry_support.h"

namespace tavelox::symmetry {
namespace {

using Texts = std::vector<std::string>;

// No mode is passed here, so the build path has to follow from the text, from Use_Hall or from the
// presence of generators. One record serves all the calls, so each build must also replace what
// the one before it left in the fields.
TEST(SetSpaceGroup, ModeChoiceWithoutMode) {
  SpaceGroup_Type spg;
  Set_SpaceGroup("14", spg);
  ASSERT_FALSE(Symmetry_Error);
  EXPECT_EQ(spg.Group_Number, 14);
  EXPECT_EQ(spg.Setting_Type.trimmed(), "Generated from Hall symbol");
  EXPECT_EQ(spg.HM_Symbol.trimmed(), "P 1 21/c 1");
  EXPECT_EQ(spg.Hall_Symbol.trimmed(), "-P 2ybc");

  // A Hermann-Mauguin text given in lower case takes the symbol path, and its lattice letter comes
  // back in upper case.
  Set_SpaceGroup("p 21/c", spg);
  ASSERT_FALSE(Symmetry_Error);
  EXPECT_EQ(spg.Setting_Type.trimmed(), "IT (Generated from Hermann-Mauguin symbol)");
  EXPECT_EQ(spg.HM_Symbol.trimmed(), "P 21/c");
  EXPECT_EQ(spg.Num_Generators, 1);
  Set_SpaceGroup_Options o;
  o.Use_Hall = true;
  // The same text as above now takes the Hall path, because Use_Hall overrides the choice made
  // from the text.
  Set_SpaceGroup("p 21/c", spg, o);
  EXPECT_EQ(spg.Setting_Type.trimmed(), "Generated from Hall symbol");

  // This is a non-standard setting of P m n 21, number 31. It goes through the Hall path although
  // the options are not passed in this call.
  Set_SpaceGroup("P N M 21", spg);
  EXPECT_EQ(spg.Setting_Type.trimmed(), "Generated from Hall symbol");
  EXPECT_EQ(spg.Group_Number, 31);

  Set_SpaceGroup("-P 2ybc", spg);
  EXPECT_EQ(spg.Group_Number, 14);
  EXPECT_EQ(spg.Setting_Type.trimmed(), "Generated from Hall symbol");

  const Texts gens = {"-x,-y,z", "-x,-y,-z"};
  // With generators given, the text need not be a symbol at all. A two-fold axis along z and the
  // inversion generate 2/m with unique axis c, which is why number 10 comes back with the Hall
  // symbol "-P 2".
  Set_SpaceGroup("my group", spg, gens, 2);
  ASSERT_FALSE(Symmetry_Error);
  EXPECT_EQ(spg.Setting_Type.trimmed(), "Non-Conventional (user-given operators)");
  EXPECT_EQ(spg.Group_Number, 10);
  EXPECT_EQ(spg.Generalized_Hall_Symbol.trimmed(), "-P 2");
}

TEST(SetSpaceGroup, Failures) {
  SpaceGroup_Type spg;
  struct Case {
    std::string text;
    std::optional<std::string_view> mode;
    bool gens;
    // Compared whole with the trimmed error text. The leading blank in most of these messages is
    // part of that text and must be kept.
    std::string message;
  };
  const std::vector<Case> cases = {
      {"0", std::nullopt, false, " Number of Space Group out of limits"},
      {"231", std::nullopt, false, " Number of Space Group out of limits"},
      {"P 2", "xyz", false, " Problems in SpaceGroup"},
      {"P", "FIX", false, " Generators should be provided if FIX option is Used"},
      {"P", "GEN", false, " Generators should be provided in GEN calling Set_SpaceGroup"},
      {"Q 9", "ITC", false, " Problems in SpaceGroup: Q 9 => the HM symbol or the number is incorrect"},
      {"P", "gen", true, "The matrix corresponding to a generator has non-integer values!"},
      {"P", "fix", true, " Invalid character... ; in operator string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " " + std::string(c.mode.value_or("-")));
    Set_SpaceGroup_Options o;
    o.Mode = c.mode;
    // The first letter of the expected message selects the bad operator: 'T' gives "x/2,y,z",
    // whose matrix element 1/2 is not an integer, and other messages give "x;y;z", which has the
    // wrong separator. A new case with generators must fit this rule.
    const Texts bad = {"x,y,z", c.message[0] == 'T' ? "x/2,y,z" : "x;y;z"};
    if (c.gens) {
      // The span does not own the strings, so the list has to outlive the call to Set_SpaceGroup
      // below.
      o.Generators = std::span<const std::string>(bad);
      o.Num_Given = 2;
    }
    Set_SpaceGroup(c.text, spg, o);
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(Symmetry_Error_Text.trimmed(), c.message);
    EXPECT_TRUE(spg.Ops.empty());
  }
  // The entries are all valid identities, so it is the length of the list that has to be refused.
  // Only the flag is checked, not the wording.
  const Texts many(385, "x,y,z");
  Set_SpaceGroup("P", spg, many, 385, "FIX");
  EXPECT_TRUE(Symmetry_Error);
}

TEST(SetSpaceGroup, TabulatedGenerators) {
  SpaceGroup_Type spg;
  Set_SpaceGroup("62", spg, "ITC");
  ASSERT_FALSE(Symmetry_Error);
  EXPECT_EQ(spg.Group_Number, 62);
  EXPECT_EQ(spg.Setting_Type.trimmed(), "Generated from explicit IT generators");
  EXPECT_EQ(spg.Multiplicity, 8);
  // The generator table gives origin choice 2 of C c c a; the record names it so.
  Set_SpaceGroup("68", spg, "itc");
  ASSERT_FALSE(Symmetry_Error);
  EXPECT_EQ(spg.Hall_Symbol.trimmed(), "-C 2b 2bc");
}

// FIX takes the list as it stands and does not close it. The texts all say "P", so the lattice
// letter must come from the pure translations in the list.
TEST(SetSpaceGroup, FixedListsDetectTheirLattice) {
  SpaceGroup_Type spg;
  // The translation (1/2,1/2,0) gives C, and -x,-y,-z without a shift gives centric code 2.
  // Closing the list would add -x+1/2,-y+1/2,-z and make four operators, so a multiplicity of 3
  // shows that nothing was added. The two centring vectors include the zero vector.
  Set_SpaceGroup("P", spg, Texts{"x,y,z", "x+1/2,y+1/2,z", "-x,-y,-z"}, 3, "FIX");
  ASSERT_FALSE(Symmetry_Error);
  EXPECT_EQ(spg.Lattice_Type, "C");
  EXPECT_EQ(spg.Centric_Code, 2);
  EXPECT_EQ(spg.Multiplicity, 3);
  EXPECT_EQ(spg.Num_Reduced_Ops, 3);
  EXPECT_EQ(spg.Num_Centring, 2);
  EXPECT_EQ(spg.HM_Symbol.trimmed(), "unknown");
  EXPECT_EQ(spg.Setting_Choice.trimmed(), "Fixed");
  EXPECT_EQ(spg.Wyckoff.Num_Orbits, 0);

  // Two face vectors are enough for F: the third, (0,1/2,1/2), follows from their sum but is not
  // in the list.
  Set_SpaceGroup("P", spg, Texts{"x,y,z", "x+1/2,y+1/2,z", "x+1/2,y,z+1/2"}, 3, "FIX");
  EXPECT_EQ(spg.Lattice_Type, "F");
  // A shift of 1/4 along x fits none of the standard centrings, so the letter is Z. Index 0 holds
  // the zero vector, which puts the given shift at index 1.
  Set_SpaceGroup("P", spg, Texts{"x,y,z", "x+1/4,y,z"}, 2, "FIX");
  EXPECT_EQ(spg.Lattice_Type, "Z");
  ASSERT_EQ(spg.Num_Centring, 2);
  EXPECT_FLOAT_EQ(spg.Centring_Vectors[1][0], 0.25f);
}

// A centric fixed list with the inversion off the origin names the inversion
// operator from the list itself (there is no block of inversion products).
TEST(SetSpaceGroup, FixedListCentreOffOrigin) {
  SpaceGroup_Type spg;
  // The list holds two inversions, centred at (1/4,0,0) and (0,1/4,0) and related by the C
  // centring. The expected text names the later one, so changing the order of the list changes the
  // text.
  const Texts ops = {"x,y,z", "-x+1/2,-y,-z", "x+1/2,y+1/2,z", "-x,-y+1/2,-z"};
  Set_SpaceGroup("P", spg, ops, 4, "FIX");
  ASSERT_FALSE(Symmetry_Error);
  EXPECT_EQ(spg.Centric_Code, 0);
  EXPECT_EQ(spg.Multiplicity, 4);
  EXPECT_EQ(spg.Centrosymmetry_Text.trimmed(), "Centric (-1 not at origin)  Gen(-1):-x,-y+1/2,-z");
  EXPECT_EQ(spg.CrystalSys.trimmed(), "");
  EXPECT_EQ(spg.Lattice_Symbol, "aC");
  EXPECT_EQ(spg.Laue_Class.trimmed(), "-1");
}

// A record whose counts were changed after the build (a fixed list given a
// centre and centring by hand) is read only as far as its arrays go.
TEST(SetSpaceGroup, CountsBeyondTheArraysAreNotRead) {
  SpaceGroup_Type spg;
  Set_SpaceGroup("P", spg, Texts{"x,y,z", "-x,-y,z"}, 2, "FIX");
  ASSERT_FALSE(Symmetry_Error);
  // These counts must be set after the build, which fills them itself. The record holds two
  // operators, while the counts now claim 30 reduced and 50 in all.
  spg.Centric_Code = 0;
  spg.Num_Centring = 4;
  spg.Num_Reduced_Ops = 30;
  spg.Multiplicity = 50;
  spg.Wyckoff.Num_Orbits = 40;
  std::string laue, pg;
  // The list alone has point group 2. Centric_Code 0 declares a centre, and that turns the answer
  // into 2/m.
  Get_Laue_PointGroup(spg, laue, pg);
  EXPECT_EQ(pg, "2/m");
  // Read with its (inversion-at-origin) centre: P 1 1 2/m.
  Get_Hall_From_Operators(spg);
  EXPECT_EQ(spg.Group_Number, 10);
  textio::open_unit_capture(6);
  Write_SpaceGroup_Info(spg, std::nullopt, true);
  Write_SpaceGroup_Info(spg);
  const std::string text = textio::captured_text(6);
  textio::close_unit(6);
  EXPECT_NE(text.find(" => SYMM(  2): -x,-y,z"), std::string::npos);
  std::vector<std::uint8_t> block;
  Write_SpaceGroup_Binary(spg, block);
  SpaceGroup_Type back;
  std::size_t pos = 0;
  bool ok = false;
  Read_SpaceGroup_Binary(back, block, pos, ok);
  EXPECT_TRUE(ok);
  // The block holds the two operators that exist, not the 50 claimed, so the record read back
  // differs from spg, which still says 50.
  EXPECT_EQ(back.Multiplicity, 2);
  EXPECT_FALSE(Equal_Space_Groups(spg, back));
}

TEST(SetSpaceGroup, ExpandedOperatorOrder) {
  SpaceGroup_Type spg;
  Set_SpaceGroup("P 21/c", spg);
  ASSERT_FALSE(Symmetry_Error);
  ASSERT_EQ(spg.Multiplicity, 4);
  EXPECT_EQ(spg.Num_Reduced_Ops, 2);
  EXPECT_EQ(spg.Centric_Code, 2);
  // The reduced operators come first and their products with the inversion follow in the same
  // order. With two reduced operators, number i+2 therefore has the negated rotation of number i.
  for (int i = 0; i < 2; ++i) {
    const auto& a = spg.Ops[static_cast<std::size_t>(i)];
    const auto& b = spg.Ops[static_cast<std::size_t>(i + 2)];
    for (std::size_t r = 0; r < 3; ++r)
      for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(b.Rot[r][c], -a.Rot[r][c]);
    // Negating a translation of 1/2 gives -1/2, which must be brought back into the cell as 1/2.
    for (float t : b.Trans) EXPECT_TRUE(t >= 0.0f && t < 1.0f);
  }
  // The second operator, -x,y+1/2,-z+1/2, inverts to x,-y-1/2,z-1/2, and this wraps to the text
  // expected here.
  EXPECT_EQ(spg.Op_Symbols[3].trimmed(), "x,-y+1/2,z+1/2");

  Set_SpaceGroup("C 2/c", spg);
  ASSERT_EQ(spg.Multiplicity, 8);
  // Eight operators are two reduced, times two for the inversion, times two for the C centring.
  // The centring acts on the whole block of four, so the rotations repeat after four places.
  for (int i = 0; i < 4; ++i) {
    const auto& a = spg.Ops[static_cast<std::size_t>(i)];
    const auto& b = spg.Ops[static_cast<std::size_t>(i + 4)];
    EXPECT_EQ(a.Rot, b.Rot);
    Vec3<float> t = a.Trans;
    t[0] += 0.5f;
    t[1] += 0.5f;
    for (std::size_t k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(b.Trans[k], t[k] - std::floor(t[k]));
  }
  EXPECT_EQ(spg.HM_Symbol.trimmed(), "C 2/c");
}

TEST(SetSpaceGroup, CentreOffOriginAndAxes) {
  SpaceGroup_Type spg;
  Set_SpaceGroup("P N N N:1", spg);
  ASSERT_FALSE(Symmetry_Error);
  EXPECT_EQ(spg.Centric_Code, 0);
  EXPECT_EQ(spg.Centrosymmetry_Text.trimmed(), "Centric (-1 not at origin)  Gen(-1):-x+1/2,-y+1/2,-z+1/2");
  // The centre is the fixed point of the inversion operator: x = -x+1/2 gives x = 1/4, half of the
  // translation.
  EXPECT_FLOAT_EQ(spg.Inversion_Centre[0], 0.25f);
  // The hexagonal group is built first on purpose: the groups after it must clear both the flag in
  // the record and the global one.
  Set_SpaceGroup("P 6", spg);
  EXPECT_TRUE(spg.Hexagonal_Axes);
  EXPECT_TRUE(Hexagonal_Setting_Flag);
  Set_SpaceGroup("P M M M", spg);
  EXPECT_FALSE(spg.Hexagonal_Axes);
  EXPECT_FALSE(Hexagonal_Setting_Flag);
  // This group has three-fold axes too, but along the cube diagonals, so the axes are not
  // hexagonal. The count is 48 rotations times 4 centring vectors.
  Set_SpaceGroup("F M -3 M", spg);
  EXPECT_FALSE(spg.Hexagonal_Axes);
  EXPECT_EQ(spg.Multiplicity, 192);
}

TEST(SetSpaceGroup, WyckoffOrbitsOfC2OverC) {
  SpaceGroup_Type spg;
  Set_SpaceGroup("C 2/c", spg);
  ASSERT_FALSE(Symmetry_Error);
  // The general position is not among the five orbits.
  ASSERT_EQ(spg.Wyckoff.Num_Orbits, 5);
  // a 0,0,0 (4); e 0,y,1/4 (4): the images that differ by (1/2,1/2,0) count once.
  EXPECT_EQ(spg.Wyckoff.Orbits[0].Multp, 4);
  // Multp counts all the points in the cell, while the listed points leave out the centring
  // copies: 4 points over 2 centring vectors leave 2.
  EXPECT_EQ(spg.Wyckoff.Orbits[0].Num_Points, 2);
  EXPECT_EQ(textio::trim_right(spg.Wyckoff.Orbits[0].Orbit_Points[0]), "0,0,0");
  EXPECT_EQ(textio::trim_right(spg.Wyckoff.Orbits[0].Orbit_Points[1]), "0,0,1/2");
  EXPECT_EQ(spg.Wyckoff.Orbits[4].Multp, 4);
  EXPECT_EQ(textio::trim_right(spg.Wyckoff.Orbits[4].Orbit_Points[0]), "0,y,1/4");
  EXPECT_EQ(textio::trim_right(spg.Wyckoff.Orbits[4].Orbit_Points[1]), "0,-y,3/4");
  EXPECT_TRUE(spg.Wyckoff.Orbits[0].Site.empty());
}

}  // namespace
}  // namespace tavelox::symmetry
