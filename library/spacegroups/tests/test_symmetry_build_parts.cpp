// Centring completion, generator check and symbol, rotation-table search,
// operator inverse, reduced operator sets, Laue class and point group, and the
// Hall symbol composed for identification, on cases worked by hand (operators
// multiplied out, symbols read off the rotations and translations).
#include <gtest/gtest.h>

#include <cmath>

#include "spacegroups/symmetry_build.h"
#include "test_symmetry_support.h"

namespace tavelox::symmetry {
namespace {

using V = Vec3<float>;

bool near(const V& a, const V& b) {
  return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]) < 1e-5f;
}

// ---------------------------------------------------------------------------
// Centring completion
// ---------------------------------------------------------------------------

struct CentringCase {
  std::vector<V> in;
  int num;
  char letter;
  std::vector<V> contains;
};

TEST(CompleteLatticeCentring, CompletesAndNames) {
  const float t = 1.0f / 3.0f, tt = 2.0f / 3.0f;
  const std::vector<CentringCase> cases = {
      {{{tt, t, t}}, 2, 'R', {{tt, t, t}, {t, tt, tt}}},
      {{{0.5f, 0.5f, 0}, {0, 0.5f, 0.5f}}, 3, 'F', {{0.5f, 0, 0.5f}}},
      {{{0, 0, 0}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}}, 1, 'I', {{0.5f, 0.5f, 0.5f}}},
      {{{0.5f, 0, 0}}, 1, 'Z', {}},
      {{{0.25f, 0.25f, 0.25f}}, 3, 'Z', {{0.5f, 0.5f, 0.5f}, {0.75f, 0.75f, 0.75f}}},
      // The given vector stays unreduced; its reduced copy is added.
      {{{-0.5f, 0.5f, 0}}, 2, 'Z', {{-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}}},
      {{{tt, t, t}, {t, tt, tt}, {tt, t, t}}, 2, 'R', {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.num);
    std::vector<V> v = c.in;
    v.resize(16);
    int n = static_cast<int>(c.in.size());
    char letter = '?';
    Complete_Lattice_Centring(n, v, letter);
    EXPECT_EQ(n, c.num);
    EXPECT_EQ(letter, c.letter);
    for (const V& w : c.contains) {
      bool found = false;
      for (int k = 0; k < n; ++k) found = found || near(v[static_cast<std::size_t>(k)], w);
      EXPECT_TRUE(found);
    }
  }
}

TEST(CompleteLatticeCentring, EmptySetAndCapacity) {
  std::vector<V> v(2, V{0.5f, 0, 0});
  int n = 0;
  char letter = '?';
  Complete_Lattice_Centring(n, v, letter);
  EXPECT_EQ(letter, 'P');
  EXPECT_EQ(n, 0);
  // (1/24,0,0) completes to 23 vectors; an array of 4 is never written past.
  std::vector<V> small = {{1.0f / 24.0f, 0, 0}, {}, {}, {}};
  n = 1;
  Complete_Lattice_Centring(n, std::span<V>(small.data(), small.size()), letter);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(letter, 'Z');
}

// ---------------------------------------------------------------------------
// Generator check, generalised Hall symbol, rotation table, inverse
// ---------------------------------------------------------------------------

TEST(CheckGeneratorSymbol, ValidKinds) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"-y,x-y,z+1/3", "3 or 31/32  [undet. loc.]"},
      {"x,y,-z+1/2", "m or g  [undet. loc.]"},
      {"-x+1/2,-y,z", "2 or 21  [undet. loc.]"},
      {"1/2-x,y,z", "m or g  [undet. loc.]"},
      {"-x+1/2,y,z", "m or g  [undet. loc.]"},
      {"-y,x,z", "4 or 41,42...  [undet. loc.]"},
      {"-x,-y,-z", "-1  [undet. loc.]"},
  };
  for (const auto& [text, name] : cases) {
    SCOPED_TRACE(text);
    bool valid = false;
    std::string e;
    Check_Generator_Symbol(text, valid, &e);
    EXPECT_TRUE(valid);
    EXPECT_FALSE(Symmetry_Error);
    EXPECT_EQ(e, name);
  }
}

TEST(CheckGeneratorSymbol, Rejections) {
  bool valid = true;
  Check_Generator_Symbol("x/2,y,z", valid);
  EXPECT_FALSE(valid);
  EXPECT_EQ(Symmetry_Error_Text.trimmed(), "The matrix corresponding to a generator has non-integer values!");
  for (std::string_view t : {"x,x,z", "x"}) {
    Check_Generator_Symbol(t, valid);
    EXPECT_FALSE(valid);
    EXPECT_EQ(Symmetry_Error_Text.trimmed(),
              "The matrix corresponding to a generator has a determinant with absolute value different of 1.0");
  }
}

TEST(GeneralizedHallFromGenerators, HandWorkedListsGiveTheirSymbols) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-x,-y,z", "-x,-y,-z"}, "-P 2"},
      {{"C", "-x,-y,z+1/2"}, "C 2(0,0,1/2)"},
      {{"x+1/2,y+1/2,z", "-y,x,z"}, "C 4"},
      {{"-x+1/2,-y+1/2,-z", "-x,y,-z"}, "P 2 -1(1/4,1/4,0)"},
      // A full list holds the identity, which names no lattice.
      {{"x,y,z", "-x,-y,z", "-x,-y,-z", "x,y,-z"}, "-P 2 m"},
  };
  for (const auto& [texts, symbol] : cases) {
    std::string s;
    Generalized_Hall_From_Generators(texts, static_cast<int>(texts.size()), s);
    EXPECT_EQ(s, symbol);
  }
}

TEST(SearchRotationTable, SignedIndicesAndFailures) {
  const Mat3<int> id = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const Mat3<int> inv = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
  const Mat3<int> hex = {{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
  int k = 0;
  Search_Rotation_Table(id, 1, 24, k);
  EXPECT_EQ(k, 1);
  Search_Rotation_Table(inv, 1, 24, k);
  EXPECT_EQ(k, -1);
  Search_Rotation_Table(hex, 1, 24, k);
  EXPECT_EQ(k, 0);
  EXPECT_EQ(Symmetry_Error_Text.trimmed(),
            " Try to re-write your S.O. using a rotational part identical to a S.O. of the space group P m -3 m");
  Search_Rotation_Table(hex, 25, 36, k);
  EXPECT_FALSE(Symmetry_Error);
  EXPECT_GT(k, 24);
  EXPECT_EQ(Rotation_Table()[static_cast<std::size_t>(k - 1)], hex);
  k = 7;
  Search_Rotation_Table(hex, 5, 4, k);
  EXPECT_EQ(k, 7);
  EXPECT_FALSE(Symmetry_Error);
  k = 0;
  Search_Rotation_Table(hex, 5, 4, k);
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(Symmetry_Error_Text.trimmed(), " Try to re-write your S.O. using a rotational part identical to a S.O. of the "
                                           "space group P m -3 m or P 6/m m m");
}

TEST(InverseSymmetryOp, FourfoldScrewAndSingular) {
  Mat3<int> r;
  V t;
  Inverse_Symmetry_Op({{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, {0, 0, 0.25f}, r, t);
  EXPECT_EQ(r, (Mat3<int>{{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}));
  EXPECT_TRUE(near(t, {0, 0, -0.25f}));
  Inverse_Symmetry_Op({{{1, 0, 0}, {1, 0, 0}, {0, 0, 1}}}, {0.5f, 0, 0}, r, t);
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(Symmetry_Error_Text.trimmed(), "Inversion Matrix Failed");
  EXPECT_EQ(r, Mat3<int>{});
}

// ---------------------------------------------------------------------------
// Reduced operator set
// ---------------------------------------------------------------------------

struct Reduced {
  int system = 0, centric = 0, code = 0, n = 0, gens = 0;
  textio::FixedText<2> bravais;
  V centre{};
  char letter = ' ';
  std::vector<Mat3<int>> rot;
  std::vector<V> trans;
  std::vector<V> centring;
};

Reduced reduce(const std::vector<std::string>& texts, std::size_t room = 48) {
  Reduced r;
  r.rot.resize(std::max(room, texts.size()));
  r.trans.resize(r.rot.size());
  for (std::size_t i = 0; i < texts.size(); ++i) Read_Symmetry_Op(texts[i], 1, r.rot[i], &r.trans[i]);
  r.n = static_cast<int>(texts.size());
  int nc = 0;
  Get_Reduced_Group_From_Operators(r.system, r.centric, r.code, r.n, r.rot, r.trans, r.bravais, r.centre, r.gens,
                                   r.letter, &nc, &r.centring);
  return r;
}

TEST(ReducedGroupFromOperators, EmptyIdentityAndInversions) {
  for (const auto& texts : {std::vector<std::string>{}, std::vector<std::string>{"x,y,z"}}) {
    const Reduced r = reduce(texts);
    EXPECT_EQ(r.letter, 'P');
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.n, 1);
    EXPECT_EQ(r.gens, 0);
    EXPECT_EQ(r.centric, 1);
    EXPECT_EQ(r.bravais, "aP");
    EXPECT_EQ(r.rot[0], (Mat3<int>{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
  }
  Reduced r = reduce({"-x,-y,-z"});
  EXPECT_EQ(r.centric, 2);
  EXPECT_EQ(r.n, 1);
  r = reduce({"-x+1/2,-y,-z"});
  EXPECT_EQ(r.centric, 0);
  EXPECT_TRUE(near(r.centre, {0.25f, 0, 0}));
}

TEST(ReducedGroupFromOperators, Lattices) {
  Reduced r = reduce({"x+1/2,y+1/2,z", "x,y+1/2,z+1/2"});
  EXPECT_EQ(r.letter, 'F');
  EXPECT_EQ(r.code, 7);
  EXPECT_EQ(r.centring.size(), 3u);
  EXPECT_EQ(Current_Lattice_Centring.Num_Lattice_Vectors, 4);
  EXPECT_EQ(Current_Lattice_Centring.Lattice_Letter, 'F');
  // R and C together: an unconventional lattice, closed (6 cosets in all).
  r = reduce({"x+2/3,y+1/3,z+1/3", "x+1/2,y+1/2,z"});
  EXPECT_EQ(r.letter, 'Z');
  EXPECT_EQ(r.code, 8);
  EXPECT_EQ(r.centring.size(), 5u);
  EXPECT_EQ(Current_Lattice_Centring.Num_Lattice_Vectors, 6);
  // (0,-1/2,-1/2) is the A translation modulo a whole lattice translation.
  r = reduce({"x,y-1/2,z-1/2"});
  EXPECT_EQ(r.letter, 'A');
  // Same rotation, translations differing by (1/2,1/2,0): their difference is the centring.
  r = reduce({"-x,-y,z", "-x+1/2,-y+1/2,z"});
  EXPECT_EQ(r.letter, 'C');
  EXPECT_EQ(r.n, 2);
  EXPECT_EQ(r.gens, 1);
  r = reduce({"-x,y,-z", "-x,y,-z"});
  EXPECT_EQ(r.gens, 1);
  EXPECT_EQ(r.n, 2);
}

TEST(ReducedGroupFromOperators, Fdd2KeepsItsLattice) {
  const Reduced r = reduce({"x,y+1/2,z+1/2", "x+1/2,y,z+1/2", "-x,-y,z", "x+1/4,-y+1/4,z+1/4"});
  EXPECT_EQ(r.letter, 'F');
  EXPECT_EQ(r.n, 4);
  EXPECT_EQ(r.bravais, "oF");
}

// The named routine hands over what its value-returning core returns, and
// the crystal system comes from the core's own set: arrays shorter than the
// reduced set (4 operators of 4/m in room for 2) are not read past their end.
TEST(ReducedGroupFromOperators, NamedRoutineAndCoreAgree) {
  for (const std::vector<std::string>& texts :
       {std::vector<std::string>{"-y,x,z", "x,y,-z"}, {"x+1/2,y+1/2,z", "-x,-y,z", "-x,-y,-z"},
        {"x+1/4,y,z", "x,y+1/3,z"}, {"-x+1/2,-y,-z", "z,x,y"}, {"x,y,z"}}) {
    SCOPED_TRACE(texts.front());
    const Reduced a = reduce(texts);
    std::vector<Mat3<int>> rot(texts.size());
    std::vector<V> trans(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) Read_Symmetry_Op(texts[i], 1, rot[i], &trans[i]);
    const Reduced_Group b = Reduced_Group_Of_Operators(static_cast<int>(texts.size()), rot, trans);
    EXPECT_EQ(a.n, b.Num_Ops);
    EXPECT_EQ(a.system, b.Crystal_System);
    EXPECT_EQ(a.centric, b.Centric_Code);
    EXPECT_EQ(a.code, b.Lattice_Code);
    EXPECT_EQ(a.bravais, b.Bravais);
    EXPECT_EQ(a.letter, b.Letter);
    EXPECT_EQ(a.gens, b.Num_Generators);
    EXPECT_EQ(a.centring.size(), static_cast<std::size_t>(b.Num_Centring));
    for (int k = 0; k < b.Num_Ops; ++k) {
      EXPECT_EQ(a.rot[static_cast<std::size_t>(k)], b.Rot[static_cast<std::size_t>(k)]);
      EXPECT_EQ(a.trans[static_cast<std::size_t>(k)], b.Trans[static_cast<std::size_t>(k)]);
    }
  }
  const Reduced small = reduce({"-y,x,z", "x,y,-z"}, 2);
  EXPECT_EQ(small.n, 4);
  EXPECT_EQ(small.system, 4);
}

TEST(ReducedGroupFromOperators, FourOverMKeepsEveryCoset) {
  const Reduced r = reduce({"-y,x,z", "x,y,-z"}, 8);
  EXPECT_EQ(r.n, 4);
  EXPECT_EQ(r.centric, 2);
  EXPECT_EQ(r.system, 4);
  // The four proper rotations 1, 4+, 2, 4- and after them their inversion products.
  std::vector<int> kinds;
  for (int i = 0; i < 8; ++i) kinds.push_back(Rotation_Order_Type(r.rot[static_cast<std::size_t>(i)]));
  std::vector<int> proper(kinds.begin(), kinds.begin() + 4), improper(kinds.begin() + 4, kinds.end());
  std::sort(proper.begin(), proper.end());
  std::sort(improper.begin(), improper.end());
  EXPECT_EQ(proper, (std::vector<int>{1, 2, 4, 4}));
  EXPECT_EQ(improper, (std::vector<int>{-4, -4, -2, -1}));
}

TEST(ReducedGroupFromOperators, FailuresStopCleanly) {
  Reduced r = reduce({"x+1/24,y,z", "x,y+1/24,z"});
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(Symmetry_Error_Text.trimmed(), " Dimension of Table exceeded (II):   385");
  // A shear has infinite order: its powers leave the crystallographic range.
  r = reduce({"x+y,y,z"});
  EXPECT_TRUE(Symmetry_Error);
}

// ---------------------------------------------------------------------------
// Laue class and point group
// ---------------------------------------------------------------------------

TEST(LaueAndPointGroupIndex, Lists) {
  EXPECT_EQ(Laue_Class_Index("  m3m"), 14);
  EXPECT_EQ(Laue_Class_Index("M-3M"), 0);
  EXPECT_EQ(Laue_Class_Index("-3m R"), 7);
  EXPECT_EQ(Laue_Class_Index("m3"), 13);
  EXPECT_EQ(Point_Group_Index("m3"), 36);
  EXPECT_EQ(Point_Group_Index("-6m2"), 33);
  EXPECT_EQ(Point_Group_Index("m3m"), 39);
  std::string s = "keep";
  for (int i : {0, 17}) {
    Laue_Class_Text(i, s);
    EXPECT_EQ(Symmetry_Error_Text.trimmed(), " Laue Number Incorrect");
    EXPECT_EQ(s, "keep");
  }
  Point_Group_Text(42, s);
  EXPECT_EQ(Symmetry_Error_Text.trimmed(), " Point Group Number Incorrect");
  EXPECT_EQ(s, "keep");
  Laue_Class_Text(7, s);
  EXPECT_EQ(s, "-3m R");
  Point_Group_Text(41, s);
  EXPECT_EQ(s, "m3m");
}

TEST(GetLauePointGroup, FixedListsInEveryOrientation) {
  struct Case {
    std::vector<std::string> ops;
    std::string laue, pg;
  };
  const std::vector<Case> cases = {
      {{"x,y,z"}, "-1", "1"},
      {{"x,y,z", "x,y,-z"}, "2/m", "m"},
      {{"x,y,z", "x,-y,-z", "x,-y,z", "x,y,-z"}, "mmm", "2mm"},
      {{"x,y,z", "-x,y,-z", "-x,y,z", "x,y,-z"}, "mmm", "m2m"},
      {{"x,y,z", "-x,-y,z", "-x,y,z", "x,-y,z"}, "mmm", "mm2"},
      // A full centred list: C 2/m with its centring and inversion products.
      {{"x,y,z", "-x,y,-z", "-x,-y,-z", "x,-y,z", "x+1/2,y+1/2,z", "-x+1/2,y+1/2,-z", "-x+1/2,-y+1/2,-z",
        "x+1/2,-y+1/2,z"},
       "2/m", "2/m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pg);
    SpaceGroup_Type spg;
    Set_SpaceGroup("P", spg, c.ops, static_cast<int>(c.ops.size()), "FIX");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
    std::string laue, pg;
    Get_Laue_PointGroup(spg, laue, pg);
    EXPECT_EQ(laue, c.laue);
    EXPECT_EQ(pg, c.pg);
    EXPECT_EQ(spg.Laue_Class.trimmed(), c.laue);
  }
  SpaceGroup_Type empty;
  std::string laue = "x", pg = "y";
  Get_Laue_PointGroup(empty, laue, pg);
  EXPECT_EQ(Symmetry_Error_Text.trimmed(), " No symmetry operators are given");
  EXPECT_TRUE(textio::is_blank(laue) && textio::is_blank(pg));
}

TEST(EqualSpaceGroups, ByTextsInAnyOrder) {
  SpaceGroup_Type a, b, c;
  Set_SpaceGroup("P", a, std::vector<std::string>{"x,y,z", "-x,-y,z"}, 2, "FIX");
  Set_SpaceGroup("P", b, std::vector<std::string>{"-x,-y,z", "x,y,z"}, 2, "FIX");
  EXPECT_TRUE(Equal_Space_Groups(a, b));
  EXPECT_FALSE(Equal_Space_Groups(c, c));
  Set_SpaceGroup("P", b, std::vector<std::string>{"x,y,z", "-x,y,-z"}, 2, "FIX");
  EXPECT_FALSE(Equal_Space_Groups(a, b));
}

// ---------------------------------------------------------------------------
// Hall symbol of the operators
// ---------------------------------------------------------------------------

TEST(GetHallFromOperators, ComposedSymbols) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"x,y,z"}, " P 1"},
      {{"-x,-y,-z"}, "-P 1"},
      {{"x+1/2,y+1/2,z", "-x,y,-z+1/2", "-x,-y,-z"}, "-C 2yc"},
      {{"-x,-y,z", "-x,y,z"}, " P 2 -2"},
      {{"x-y,x,z", "-y,-x,-z"}, " P 6 2"},
      {{"-y,x,z", "z,x,y", "x,-y,-z"}, " P 4 2 3"},
      {{"-x,-y,z", "x,-y,-z", "-x+1/2,-y+1/2,-z+1/2"}, " P 2 2 -1n"},
      {{"-y,x,z+3/4"}, " P 4cw"},
  };
  for (const auto& [ops, hall] : cases) {
    SCOPED_TRACE(hall);
    SpaceGroup_Type spg;
    Set_SpaceGroup("", spg, ops, static_cast<int>(ops.size()), "GEN");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
    std::string text;
    Get_Hall_From_Operators(spg, &text);
    EXPECT_EQ(text, hall);
    EXPECT_GT(spg.Group_Number, 0);
  }
}

// A setting of the table at another origin is named by the setting's symbol
// with the change of origin in twelfths; without it the composed letters
// (quarters and halves at Hall's origin) would spell another group. Each
// expected symbol was checked once with cctbx (sgtbx.space_group of the
// symbol equal to the group of the operators); a 460-case sweep of every
// type at random shifts in twelfths agreed in full. The record keeps the
// symbol when it fits its 16 characters, else "unknown", as it does for a
// group whose composed symbol is not its own (a shift of 1/24, which no
// change in twelfths reaches).
TEST(GetHallFromOperators, SettingsAtAnotherOriginTakeTheirChangeOfOrigin) {
  struct Shift_Case {
    const char* name;
    std::vector<std::string> ops;
    std::string hall, record;
  };
  const std::vector<Shift_Case> cases = {
      {"triclinic", {"-x+1/3,-y+1/6,-z+5/6"}, "-P 1 (2 1 -1)", "-P 1 (2 1 -1)"},
      {"monoclinic", {"-x,y,-z+1/6"}, " P 2y (0 0 1)", " P 2y (0 0 1)"},
      {"trigonal", {"-y+1/12,x-y+1/6,z", "y+11/12,x+1/12,-z", "-x,-y+1/6,-z"}, "-P 3 2\" (0 1 0)", "-P 3 2\" (0 1 0)"},
      {"orthorhombic, longer than the record",
       {"x+1/2,-y+2/3,-z+2/3", "-x+1/6,y+1/2,-z+1/6"},
       " P 2ac 2ab (1 1 -2)",
       "unknown"},
      {"a shift of 1/24", {"-x,y,-z+1/12"}, " P 2y", "unknown"},
  };
  for (const Shift_Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpaceGroup_Type spg;
    Set_SpaceGroup("", spg, c.ops, static_cast<int>(c.ops.size()), "GEN");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
    std::string text;
    Get_Hall_From_Operators(spg, &text);
    EXPECT_EQ(text, c.hall);
    EXPECT_EQ(spg.Group_Number, 0);
    EXPECT_EQ(spg.Hall_Symbol.trimmed(), c.record);
    if (c.record == "unknown") continue;
    // The symbol builds the group again.
    SpaceGroup_Type again;
    Set_SpaceGroup(c.hall, again, "HAL");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
    EXPECT_TRUE(Equal_Space_Groups(spg, again));
  }
}

// The table's Hall symbols of 16 characters (P 32 1 2, P 64 2 2) fill the
// record: a group named from its operators keeps their last character, and
// the symbol builds the same group again.
TEST(GetHallFromOperators, SixteenCharacterSymbolsKeepTheirLastCharacter) {
  for (const char* number : {"153", "181"}) {
    SCOPED_TRACE(number);
    SpaceGroup_Type table;
    Set_SpaceGroup(number, table);
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
    std::vector<std::string> ops;
    for (int k = 0; k < table.Multiplicity; ++k)
      ops.push_back(Symmetry_Op_Text_I(table.Ops[static_cast<std::size_t>(k)]));
    SpaceGroup_Type spg;
    Set_SpaceGroup("", spg, ops, static_cast<int>(ops.size()), "GEN");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
    EXPECT_EQ(spg.Hall_Symbol.trimmed(), table.Hall_Symbol.trimmed());
    SpaceGroup_Type again;
    Set_SpaceGroup(spg.Hall_Symbol.trimmed(), again, "HAL");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
    EXPECT_EQ(again.Multiplicity, table.Multiplicity);
    EXPECT_EQ(again.Group_Number, table.Group_Number);
  }
}

TEST(GetHallFromOperators, SettingOutsideTheTable) {
  SpaceGroup_Type spg;
  Set_SpaceGroup("", spg, std::vector<std::string>{"-x+1/4,-y,z"}, 1, "GEN");
  ASSERT_FALSE(Symmetry_Error);
  EXPECT_EQ(spg.Group_Number, 0);
  EXPECT_EQ(spg.HM_Symbol.trimmed(), "Unknown");
  EXPECT_EQ(spg.Setting_Choice.trimmed(), "User-");
  EXPECT_EQ(spg.Hall_Symbol.trimmed(), " P 2u");
  EXPECT_EQ(spg.Laue_Class.trimmed(), "2/m");
  EXPECT_EQ(spg.Point_Group.trimmed(), "2");
}

// Operator translations are multiples of 1/24: a fifth is refused in both
// operator modes instead of being rounded into translations nobody gave.
TEST(SetSpaceGroupOperators, TranslationsOutsideTwentyFourthsAreRefused) {
  for (const char* mode : {"GEN", "FIX"}) {
    for (const char* op : {"x,y,z+1/5", "-x+0.3,-y,z", "x,y+2/7,z"}) {
      SCOPED_TRACE(std::string(mode) + " " + op);
      SpaceGroup_Type spg;
      const std::vector<std::string> ops = {"x,y,z", op};
      Set_SpaceGroup("", spg, ops, 2, mode);
      EXPECT_TRUE(Symmetry_Error);
      EXPECT_EQ(Symmetry_Error_Text.trimmed(), std::string(" The translation of operator ") + op + " is no multiple of 1/24");
    }
  }
  // Halves written as decimals, thirds and eighths stay operators.
  for (const std::vector<std::string>& ops : {std::vector<std::string>{"-x,-y,z+1/2", "x+0.5,y+0.5,z"},
                                              std::vector<std::string>{"-y,x-y,z+1/3"},
                                              std::vector<std::string>{"-y+1/4,x+3/4,z+1/4", "-x,-y,-z"}}) {
    SCOPED_TRACE(ops[0]);
    SpaceGroup_Type spg;
    Set_SpaceGroup("", spg, ops, static_cast<int>(ops.size()), "GEN");
    EXPECT_FALSE(Symmetry_Error) << Symmetry_Error_Text.trimmed();
  }
}

// Every setting named from its own operators, whichever record kind holds them:
// composing "P -4 -2" used to lose its second minus and name P-4m2 as P-42m.
TEST(GetHallFromOperators, MinusSignsStay) {
  for (std::string_view hall : {"P -4 -2", "P -6 -2", "P -6 2", "P 2 -2", "P -2 -2", "I -4 -2", "P -4 2"}) {
    SCOPED_TRACE(hall);
    SpaceGroup_Type spg;
    Set_SpaceGroup(hall, spg, "HAL");
    std::string text;
    Get_Hall_From_Operators(spg, &text);
    EXPECT_EQ(text, " " + std::string(hall));
    EXPECT_EQ(spg.Hall_Symbol.trimmed(), " " + std::string(hall));
  }
}

}  // namespace
}  // namespace tavelox::symmetry
