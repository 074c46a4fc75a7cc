// Space-group record and module state: the reset record, the current lattice
// centring set from lattice letters, and its failures.
#include <gtest/gtest.h>

#include "spacegroups/symmetry.h"

namespace {

using namespace tavelox;
using namespace tavelox::symmetry;

TEST(SpaceGroupRecord, ResetRecordIsBlankAndEmpty) {
  SpaceGroup_Type g;
  // Lists, texts and nested orbits are all filled first, so that a member which survived the reset
  // would show.
  g.Ops.resize(4);
  g.Op_Symbols.resize(4);
  g.Centring_Vectors.resize(2);
  g.HM_Symbol = "P 21/c";
  g.Wyckoff.Num_Orbits = 3;
  g.Wyckoff.Orbits[0].Orbit_Points[0] = "0,y,1/4";
  g = {};
  EXPECT_EQ(g.Group_Number, 0);
  EXPECT_TRUE(g.HM_Symbol.blank());
  EXPECT_TRUE(g.Hall_Symbol.blank());
  EXPECT_TRUE(g.Centrosymmetry_Text.blank());
  // A blank symbol is 20 spaces and not an empty text, because the field has a fixed width. The
  // orbit points and site texts further down are ordinary strings and do become empty.
  EXPECT_EQ(g.HM_Symbol.view(), std::string(20, ' '));
  EXPECT_FALSE(g.Hexagonal_Axes);
  EXPECT_EQ(g.Multiplicity, 0);
  EXPECT_EQ(g.Num_Centring, 0);
  EXPECT_TRUE(g.Ops.empty());
  EXPECT_TRUE(g.Op_Symbols.empty());
  EXPECT_TRUE(g.Centring_Vectors.empty());
  EXPECT_EQ(g.Wyckoff.Num_Orbits, 0);
  EXPECT_TRUE(g.Wyckoff.Orbits[0].Orbit_Points[0].empty());
  EXPECT_TRUE(g.Wyckoff.Orbits[25].Site.empty());
  EXPECT_EQ(g.Asym_Unit[2][1], 0.0f);
}

TEST(LatticeCentring, LettersGiveTheirVectors) {
  struct Case {
    std::string_view symbol;
    char letter;
    int code;
    // The zero vector is left out here; the checks account for it with the extra 1 in the count
    // and the shift by one in the index.
    std::vector<Vec3<float>> vectors;
  };
  const float t = 1.0f / 3.0f, u = 2.0f / 3.0f;
  // The symbols show what is skipped: a leading minus or blank, the case of the letter, and
  // everything after it, so "-F 4 2 3" reads as F.
  const std::vector<Case> cases = {
      {"P", 'P', 1, {}},
      {"-P", 'P', 1, {}},
      {" c", 'C', 4, {{0.5f, 0.5f, 0}}},
      {"A", 'A', 2, {{0, 0.5f, 0.5f}}},
      {"b", 'B', 3, {{0.5f, 0, 0.5f}}},
      {"I 41/a", 'I', 5, {{0.5f, 0.5f, 0.5f}}},
      {"R", 'R', 6, {{u, t, t}, {t, u, u}}},
      {"-F 4 2 3", 'F', 7, {{0.5f, 0.5f, 0}, {0.5f, 0, 0.5f}, {0, 0.5f, 0.5f}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbol);
    Set_Lattice_Centring(c.symbol);
    const auto& L = Current_Lattice_Centring;
    EXPECT_FALSE(Symmetry_Error);
    EXPECT_EQ(L.Lattice_Letter, c.letter);
    EXPECT_EQ(L.Lattice_Code, c.code);
    // This one stops the test, since the loop below would otherwise read vectors that the call did
    // not set.
    ASSERT_EQ(L.Num_Lattice_Vectors, static_cast<int>(c.vectors.size()) + 1);
    EXPECT_EQ(L.Lattice_Vectors[0], (Vec3<float>{0, 0, 0}));
    // The comparison is exact and in order, so a change in the order of the F or R vectors fails
    // here even though the lattice stays the same.
    for (std::size_t k = 0; k < c.vectors.size(); ++k) EXPECT_EQ(L.Lattice_Vectors[k + 1], c.vectors[k]);
  }
}

TEST(LatticeCentring, UnconventionalAndWrongLetters) {
  const std::vector<Vec3<float>> extra = {{0.25f, 0.25f, 0}, {0.5f, 0.5f, 0}, {0.75f, 0.75f, 0}};
  // A letter without a lattice of its own is accepted when vectors come with it, and is then
  // stored as Z with code 8. The zero vector goes in front, so three vectors make four and
  // extra[2] sits at index 3.
  Set_Lattice_Centring("x", 3, extra);
  EXPECT_FALSE(Symmetry_Error);
  EXPECT_EQ(Current_Lattice_Centring.Lattice_Letter, 'Z');
  EXPECT_EQ(Current_Lattice_Centring.Lattice_Code, 8);
  EXPECT_EQ(Current_Lattice_Centring.Num_Lattice_Vectors, 4);
  EXPECT_EQ(Current_Lattice_Centring.Lattice_Vectors[3], extra[2]);

  // An explicit count of 0 is accepted and leaves just the zero vector. It is not the same as
  // giving no count at all, which is refused for Z further down.
  Set_Lattice_Centring("Z", 0, {});
  EXPECT_FALSE(Symmetry_Error);
  EXPECT_EQ(Current_Lattice_Centring.Num_Lattice_Vectors, 1);

  // A blank symbol takes the letter of the previous call.
  Set_Lattice_Centring("C");
  Set_Lattice_Centring("   ");
  EXPECT_EQ(Current_Lattice_Centring.Lattice_Code, 4);

  Set_Lattice_Centring("Q");
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(Symmetry_Error_Text.trimmed(), "Wrong Lattice Symbol Q");
  // A refused letter leaves the code of the earlier C in place but cuts the vectors down to the
  // zero vector, so after an error the code and the count no longer describe one lattice.
  EXPECT_EQ(Current_Lattice_Centring.Lattice_Code, 4);
  EXPECT_EQ(Current_Lattice_Centring.Num_Lattice_Vectors, 1);

  Set_Lattice_Centring("Z");
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(Symmetry_Error_Text.trimmed(), "Unconventional Lattice Symbol Z needs centring vectors");
  EXPECT_EQ(Current_Lattice_Centring.Lattice_Code, 4);

  // More vectors than the store holds, or than the caller's list has.
  const std::vector<Vec3<float>> many(200, Vec3<float>{0.5f, 0, 0});
  // The store has 192 places and the first is taken by the zero vector, so 191 is the largest
  // count that fits, as the last of these calls shows. A count of 4 with a list of 3 is refused
  // too.
  Set_Lattice_Centring("Z", 200, many);
  EXPECT_TRUE(Symmetry_Error);
  Set_Lattice_Centring("Z", 4, extra);
  EXPECT_TRUE(Symmetry_Error);
  Set_Lattice_Centring("Z", 191, many);
  // The error of the call before is gone: a call that succeeds also resets the flag.
  EXPECT_FALSE(Symmetry_Error);
  EXPECT_EQ(Current_Lattice_Centring.Num_Lattice_Vectors, 192);

  Clear_Error_Symmetry();
  EXPECT_FALSE(Symmetry_Error);
  EXPECT_TRUE(Symmetry_Error_Text.blank());
}

}  // namespace
