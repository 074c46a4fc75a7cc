// Scene cell, box and space group; atom images in the cell; bond search.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <sstream>
#include <tuple>
#include <vector>

#include "viewer/scene/scene_model.h"
#include "test_scene_support.h"

using namespace zenthrop::viewer;
using viewer_scene_test::fixture_rows;
using viewer_scene_test::numbers;
using viewer_scene_test::trimmed;

namespace {

TEST(SceneCell, MatrixAndVolumeAgreeWithIndependentCells) {
  const auto rows = fixture_rows("cells.txt");
  ASSERT_GE(rows.size(), 4u);
  for (const auto& row : rows) {
    std::stringstream ss(row[0]);
    std::string name;
    ss >> name;
    SCOPED_TRACE(name);
    const auto v = numbers(row[0]);
    ASSERT_EQ(v.size(), 16u);
    Scene s;
    s.Set_Scene_Cell({v[0], v[1], v[2]}, {v[3], v[4], v[5]});
    ASSERT_TRUE(s.Cell().has_value());
    EXPECT_NEAR(s.Cell()->Volume, v[6], 1e-9);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(s.Cell()->Cart_Matrix[r + 3 * c], v[7 + 3 * r + c], 1e-10);
    // The direction matrix has the unit vectors along a, b, c as columns.
    for (int c = 0; c < 3; ++c) {
      double n = 0;
      for (int r = 0; r < 3; ++r) {
        const double u = s.Cell()->Direction_Matrix[r + 3 * c];
        EXPECT_NEAR(u * v[c], s.Cell()->Cart_Matrix[r + 3 * c], 1e-10);
        n += u * u;
      }
      EXPECT_NEAR(n, 1.0, 1e-12);
    }
  }
}

TEST(SceneCell, CentreSizeFlagsAndRejectedCells) {
  Scene s;
  s.Set_Scene_Cell({10, 10, 10}, {90, 90, 90});
  EXPECT_TRUE(s.Cell_Changed);
  EXPECT_FALSE(s.Box_Changed);  // the default box is not a change
  EXPECT_NEAR(s.Scene_Size(), 13.0, 1e-12);
  for (double c : s.Box_Centre()) EXPECT_NEAR(c, 5.0, 1e-12);
  s.Clear_Change_Flags();
  s.Set_Scene_Cell({3, 3, 5}, {90, 90, 0});  // gamma 0: nothing changes
  EXPECT_FALSE(s.Cell_Changed);
  EXPECT_DOUBLE_EQ(s.Cell()->Lengths[0], 10.0);
  s.Set_Scene_Cell({3, 3, -5}, {90, 90, 120});
  EXPECT_DOUBLE_EQ(s.Cell()->Lengths[0], 10.0);
  s.Set_Scene_Cell({3, 3, 5}, {90, 90, 120});
  EXPECT_NEAR(s.Cell()->Cart_Matrix[3], -1.5, 1e-12);
  EXPECT_NEAR(s.Cell()->Cart_Matrix[4], 3.0 * std::sqrt(3.0) / 2.0, 1e-12);
  EXPECT_NEAR(s.Cell()->Cart_Matrix[5], 0.0, 1e-12);
}

TEST(SceneBox, LimitsInsideAndTranslations) {
  Scene s;
  EXPECT_FALSE(s.Box().has_value());
  EXPECT_TRUE(s.Inside_Box({-0.15, 1.15, 0.5}));  // bounds included; creates the default box
  EXPECT_FALSE(s.Inside_Box({-0.1500001, 0.5, 0.5}));
  EXPECT_FALSE(s.Box_Changed);
  Scene::Translation_Range r = s.Translations(1);
  EXPECT_EQ(r.lo, (std::array<int, 3>{-1, -1, -1}));
  EXPECT_EQ(r.hi, (std::array<int, 3>{2, 2, 2}));
  ASSERT_TRUE(s.Set_Scene_Box(-1.5, 2.5, 0, 1, 0, 1));
  EXPECT_TRUE(s.Box_Changed);
  r = s.Translations(0);
  EXPECT_EQ(r.lo[0], -2);
  EXPECT_EQ(r.hi[0], 2);
  const auto lines = s.Box_Lines({0.2, 0.3, 0.4}, true, false, true);
  EXPECT_EQ(lines[0], (Vec3{-1.5, 0.3, 0.4}));
  EXPECT_EQ(lines[1], (Vec3{2.5, 0.3, 0.4}));
  EXPECT_EQ(lines[2], (Vec3{0, 0, 0}));
  EXPECT_EQ(lines[5], (Vec3{0.2, 0.3, 1.0}));
}

struct Refused_Box {
  const char* name;
  std::array<double, 6> limits;
};

void PrintTo(const Refused_Box& c, std::ostream* os) { *os << c.name; }

class SceneBoxRefused : public ::testing::TestWithParam<Refused_Box> {};

TEST_P(SceneBoxRefused, KeepsThePreviousBoxWithAMessage) {
  Scene s;
  ASSERT_TRUE(s.Set_Scene_Box(0, 2, 0, 2, 0, 2));
  s.Clear_Change_Flags();
  const auto& l = GetParam().limits;
  EXPECT_FALSE(s.Set_Scene_Box(l[0], l[1], l[2], l[3], l[4], l[5]));
  EXPECT_FALSE(s.Message().empty());
  EXPECT_FALSE(s.Box_Changed);
  EXPECT_DOUBLE_EQ(s.Box()->xmax, 2.0);
}

INSTANTIATE_TEST_SUITE_P(Table, SceneBoxRefused,
                         ::testing::Values(Refused_Box{"too_many_cells", {-50, 50, -50, 50, -50, 50}},
                                           Refused_Box{"huge_limit", {0, 1e9, 0, 1, 0, 1}},
                                           Refused_Box{"not_a_number", {0, NAN, 0, 1, 0, 1}},
                                           Refused_Box{"infinite", {-INFINITY, 1, 0, 1, 0, 1}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(SceneBox, LargestAcceptedBoxAndInvertedLimits) {
  Scene s;
  EXPECT_TRUE(s.Set_Scene_Box(0, 40, 0, 40, 0, 40));  // 43^3 = 79507 translations
  EXPECT_TRUE(s.Set_Scene_Box(1, 0, 0, 1, 0, 1));     // inverted limits stay allowed
  EXPECT_FALSE(s.Inside_Box({0.5, 0.5, 0.5}));
}

TEST(SceneSpaceGroup, RejectedSymbolFallsBackToP1) {
  Scene s;
  EXPECT_EQ(s.Space_Group().Multiplicity, 1);  // made "P 1" on first need
  EXPECT_FALSE(s.Symmetry_Changed);
  s.Set_Scene_Space_Group("F m -3 m");
  EXPECT_TRUE(s.Symmetry_Changed);
  EXPECT_EQ(s.Space_Group().Multiplicity, 192);
  s.Clear_Change_Flags();
  s.Set_Scene_Space_Group("Q 9 9 9");
  EXPECT_TRUE(s.Symmetry_Changed);
  EXPECT_EQ(s.Space_Group().Multiplicity, 1);
  const std::vector<std::string> gens{"-x,-y,-z"};
  s.Set_Scene_Space_Group("", gens);
  EXPECT_EQ(s.Space_Group().Multiplicity, 2);
}

struct Site_Case {
  std::string name, symbol;
  Vec3 xyz{};
  int multiplicity = 0;
};
void PrintTo(const Site_Case& c, std::ostream* os) { *os << c.name; }

std::vector<Site_Case> site_cases() {
  std::vector<Site_Case> out;
  for (const auto& row : fixture_rows("sites.txt")) {
    const auto v = numbers(row[2]);
    out.push_back({trimmed(row[0]), trimmed(row[1]), {v[0], v[1], v[2]}, static_cast<int>(numbers(row[3])[0])});
  }
  return out;
}

class SceneAtomImages : public ::testing::TestWithParam<Site_Case> {};

// Image counts equal the site multiplicities of an independent symmetry
// library, also for sites at 0, just below 1 and on the cell edges.
TEST_P(SceneAtomImages, CountEqualsSiteMultiplicity) {
  const Site_Case& c = GetParam();
  Scene s;
  s.Set_Scene_Space_Group(c.symbol);
  ASSERT_GT(s.Space_Group().Multiplicity, 1) << c.symbol;
  Scene_Atom_Type atom;
  s.Set_Atom_Record("A1", "Fe", c.xyz, 0.5f, 1.0f, Element_Color("Fe"), atom);
  EXPECT_EQ(atom.Multiplicity, c.multiplicity);
  ASSERT_EQ(atom.Images.size(), static_cast<std::size_t>(c.multiplicity));
  for (std::size_t k = 1; k < atom.Images.size(); ++k)  // every image after the first is raised to 1e-4
    for (double v : atom.Images[k]) {
      EXPECT_GE(v, 1e-4);
      EXPECT_LT(v, 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixture, SceneAtomImages, ::testing::ValuesIn(site_cases()),
                         [](const auto& p) { return p.param.name; });

TEST(SceneAtomPositions, ReductionOriginAndMoleculeMode) {
  Scene s;
  Scene_Atom_Type atom;
  s.Set_Atom_Record("X", "O", {1.25, -0.5, 0.0}, 0.5f, 1.0f, Element_Color("O "), atom);
  EXPECT_EQ(atom.Label, "X         ");
  EXPECT_EQ(atom.Symbol, "O ");
  EXPECT_EQ(atom.Position, (Vec3{0.25, 0.5, 0.0}));
  ASSERT_EQ(atom.Multiplicity, 1);
  EXPECT_EQ(atom.Images[0], (Vec3{0.25, 0.5, 0.0}));
  s.Set_Atom_Record("X", "O", {0, 0, 0}, 0.5f, 1.0f, Element_Color("O "), atom);
  EXPECT_EQ(atom.Images[0], (Vec3{1e-4, 1e-4, 1e-4}));
  s.Molecule_Mode = true;
  s.Set_Scene_Space_Group("P m -3 m");
  s.Set_Atom_Record("X", "O", {1.25, -0.5, 0.0}, 0.5f, 1.0f, Element_Color("O "), atom);
  EXPECT_EQ(atom.Position, (Vec3{1.25, -0.5, 0.0}));
  ASSERT_EQ(atom.Multiplicity, 1);
  EXPECT_EQ(atom.Images[0], (Vec3{1.25, -0.5, 0.0}));
}

// Images that meet only across a cell edge (0.99999 and 0.0001) are one site.
TEST(SceneAtomPositions, DuplicatesAreFoundAcrossTheCellEdges) {
  Scene s;
  s.Set_Scene_Space_Group("P -1");
  Scene_Atom_Type atom;
  s.Set_Atom_Record("X", "O", {1.0 - 1e-5, 0.5, 0.0}, 0.5f, 1.0f, Element_Color("O "), atom);
  EXPECT_EQ(atom.Multiplicity, 1);
  s.Set_Atom_Record("X", "O", {0.2, 0.3, 0.4}, 0.5f, 1.0f, Element_Color("O "), atom);
  EXPECT_EQ(atom.Multiplicity, 2);
}

Scene_Atom_Type atom_in(Scene& s, const char* label, const char* symbol, const Vec3& xyz) {
  Scene_Atom_Type a;
  s.Set_Atom_Record(label, symbol, xyz, 0.5f, 1.0f, Element_Color(symbol), a);
  return a;
}

// A coordinate already in the cell stays exact (as a decimal read from a file
// is); one outside moves by whole cells, and a tiny negative one becomes 0.
TEST(SceneAtomPositions, ReductionKeepsCoordinatesInTheCellExact) {
  EXPECT_EQ(Reduce_To_Unit_Cell({0.15, 0.85, 0.5}), (Vec3{0.15, 0.85, 0.5}));
  EXPECT_EQ(Reduce_To_Unit_Cell({-0.15, 2.5, -3.0}), (Vec3{1.0 - 0.15, 0.5, 0.0}));
  EXPECT_EQ(Reduce_To_Unit_Cell({-1e-17, 0.0, 1.0}), (Vec3{0.0, 0.0, 0.0}));
}

// Copies on the faces of the default box (-0.15 to 1.15) count as inside:
// P -1 with an atom at (0.15, 1/2, 1/2) has spheres at x = -0.15, 0.15, 0.85
// and 1.15 (the two images 0.15 and 0.85 shifted by -1, 0, 1), and the two
// bonds of 0.3 a = 1.5 A across the faces x = 0 and x = 1 have both ends in
// the box. The walk over translations and images is that of the atom and
// bond display lists.
TEST(SceneBox, CopiesOnTheBoxFacesAreInside) {
  Scene s;
  s.Set_Scene_Cell({5, 6, 7}, {90, 90, 90});
  s.Set_Scene_Space_Group("P -1");
  const std::vector<Scene_Atom_Type> o{atom_in(s, "O1", "O ", {0.15, 0.5, 0.5})};
  ASSERT_EQ(o[0].Multiplicity, 2);
  const Scene::Translation_Range r = s.Translations(1);
  std::vector<double> xs;
  for (int tx = r.lo[0]; tx <= r.hi[0]; ++tx)
    for (int ty = r.lo[1]; ty <= r.hi[1]; ++ty)
      for (int tz = r.lo[2]; tz <= r.hi[2]; ++tz)
        for (const Vec3& f : o[0].Images)
          if (s.Inside_Box({f[0] + tx, f[1] + ty, f[2] + tz})) xs.push_back(f[0] + tx);
  std::sort(xs.begin(), xs.end());
  ASSERT_EQ(xs.size(), 4u);
  const std::array<double, 4> expected{-0.15, 0.15, 0.85, 1.15};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(xs[i], expected[i], 1e-12);
  const auto sets = s.Search_Bonds(o, o, 0.0, 3.1, false);
  ASSERT_EQ(sets.size(), 1u);
  const Scene::Translation_Range t = s.Translations(0);
  int drawn = 0;
  for (int tx = t.lo[0]; tx <= t.hi[0]; ++tx)
    for (int ty = t.lo[1]; ty <= t.hi[1]; ++ty)
      for (int tz = t.lo[2]; tz <= t.hi[2]; ++tz)
        for (const Bond_Type& b : sets[0].Bonds) {
          const Vec3 p{b.First[0] + tx, b.First[1] + ty, b.First[2] + tz};
          const Vec3 q{b.Second[0] + tx, b.Second[1] + ty, b.Second[2] + tz};
          if (!s.Inside_Box(p) || !s.Inside_Box(q)) continue;
          ++drawn;
          EXPECT_NEAR(Vector_Length(s.Cart_From_Frac({p[0] - q[0], p[1] - q[1], p[2] - q[2]})), 1.5, 1e-12);
        }
  EXPECT_EQ(drawn, 2);
}

TEST(SceneBondSearch, RockSaltOctahedraAndColours) {
  Scene s;
  s.Set_Scene_Cell({5.64, 5.64, 5.64}, {90, 90, 90});
  s.Set_Scene_Space_Group("F m -3 m");
  const std::vector<Scene_Atom_Type> na{atom_in(s, "Na", "Na", {0, 0, 0})};
  const std::vector<Scene_Atom_Type> cl{atom_in(s, "Cl", "Cl", {0.5, 0.5, 0.5})};
  ASSERT_EQ(na[0].Multiplicity, 4);
  const auto sets = s.Search_Bonds(na, cl, 0.0, 3.0, false);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].Bonds.size(), 24u);  // six Cl around each of four Na
  EXPECT_EQ(sets[0].First_Colour, Element_Color("Na"));
  EXPECT_EQ(sets[0].Second_Colour, Element_Color("Cl"));
  for (const Bond_Type& b : sets[0].Bonds) {
    const Vec3 d = s.Cart_From_Frac({b.First[0] - b.Second[0], b.First[1] - b.Second[1], b.First[2] - b.Second[2]});
    EXPECT_NEAR(Vector_Length(d), 2.82, 1e-3);
  }
  const Colour red{1, 0, 0, 1};
  const auto coloured = s.Search_Bonds(na, cl, 0.0, 2.0, false, red);
  ASSERT_EQ(coloured.size(), 1u);
  ASSERT_EQ(coloured[0].Bonds.size(), 1u);  // none in range: one all-zero bond
  EXPECT_EQ(coloured[0].Bonds[0].First, (Vec3{0, 0, 0}));
  EXPECT_EQ(coloured[0].Bonds[0].Second, (Vec3{0, 0, 0}));
  EXPECT_EQ(coloured[0].First_Colour, red);
  EXPECT_EQ(coloured[0].Second_Colour, red);
}

// An atom paired with itself: each unordered pair of positions once, bonds to
// its own translates found, never to itself.
// Two bonds of exactly the limit's length on either side of Na in a cubic
// cell (Cl at x = 0.75 and at -0.25, both 2 A away): both are found, for a
// limit ending at 2 and for one starting there.
TEST(SceneBondSearch, BondsAtTheLimitAreFoundOnBothSides) {
  Scene s;
  s.Set_Scene_Cell({4.0, 4.0, 4.0}, {90, 90, 90});
  const std::vector<Scene_Atom_Type> na{atom_in(s, "A1", "Na", {0.25, 0.5, 0.5})};
  const std::vector<Scene_Atom_Type> cl{atom_in(s, "B1", "Cl", {0.75, 0.5, 0.5})};
  struct Case {
    double dmin, dmax;
    std::size_t bonds;
  };
  for (const Case& c : {Case{0.0, 2.0, 2}, Case{2.0, 2.5, 2}, Case{0.0, 1.9999999, 0}}) {
    SCOPED_TRACE(c.dmax);
    const auto sets = s.Search_Bonds(na, cl, c.dmin, c.dmax, false);
    ASSERT_EQ(sets.size(), 1u);
    std::size_t found = 0;
    for (const auto& b : sets[0].Bonds) found += b.First == b.Second ? 0 : 1;
    EXPECT_EQ(found, c.bonds);
  }
}

TEST(SceneBondSearch, SelfPairsAndSameSpecies) {
  Scene s;
  s.Set_Scene_Cell({3.0, 3.0, 3.0}, {90, 90, 90});
  const std::vector<Scene_Atom_Type> o{atom_in(s, "O1", "O ", {0.1, 0.2, 0.3})};
  auto sets = s.Search_Bonds(o, o, 0.0, 3.0, true);
  ASSERT_EQ(sets.size(), 1u);
  // Position 1 with itself: b runs up to a = 1, so all six translates at 3 Å.
  EXPECT_EQ(sets[0].Bonds.size(), 6u);
  // Two O atoms of one species: pairs (1,1), (2,1), (2,2).
  const std::vector<Scene_Atom_Type> two{atom_in(s, "O1", "O ", {0.1, 0.2, 0.3}),
                                         atom_in(s, "O2", "O ", {0.6, 0.2, 0.3})};
  sets = s.Search_Bonds(two, two, 0.0, 1.6, true);
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_EQ(sets[0].Bonds.size(), 1u);  // none: the all-zero bond
  EXPECT_EQ(sets[1].Bonds.size(), 2u);  // O2 to O1 and to O1 + a, both 1.5 Å
  EXPECT_EQ(sets[2].Bonds.size(), 1u);
  // Minimum distance 0 still excludes coincident positions.
  const std::vector<Scene_Atom_Type> same{atom_in(s, "Oa", "O ", {0.1, 0.2, 0.3})};
  const std::vector<Scene_Atom_Type> other{atom_in(s, "Ob", "O ", {0.1, 0.2, 0.3})};
  sets = s.Search_Bonds(same, other, 0.0, 0.5, false);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].Bonds[0].First, (Vec3{0, 0, 0}));
}

}  // namespace

namespace {

struct Bond_Reference {
  std::string name;
  Vec3 lengths{}, angles{};
  std::string group;
  std::vector<std::tuple<std::string, std::string, Vec3>> atoms;
  std::string label1, label2;
  double dmin = 0, dmax = 0;
  std::size_t count = 0;
  std::vector<double> bond_lengths;
};

void PrintTo(const Bond_Reference& c, std::ostream* os) { *os << c.name; }

std::vector<Bond_Reference> bond_references() {
  std::vector<Bond_Reference> out;
  for (const auto& row : fixture_rows("bonds.txt")) {
    Bond_Reference c;
    const auto cell = numbers(row[1]);
    c.lengths = {cell[0], cell[1], cell[2]};
    c.angles = {cell[3], cell[4], cell[5]};
    c.group = trimmed(row[2]);
    std::stringstream atoms(row[3]);
    std::string one;
    while (std::getline(atoms, one, ';')) {
      std::stringstream ss(one);
      std::string label, symbol;
      Vec3 x{};
      ss >> label >> symbol >> x[0] >> x[1] >> x[2];
      c.atoms.emplace_back(label, symbol, x);
    }
    std::stringstream req(row[4]);
    req >> c.label1 >> c.label2 >> c.dmin >> c.dmax;
    c.count = static_cast<std::size_t>(numbers(row[5])[0]);
    c.bond_lengths = numbers(row[6]);
    c.name = trimmed(row[0]) + "_" + c.label1 + "_" + c.label2 + "_" + std::to_string(static_cast<int>(c.dmax * 10));
    out.push_back(c);
  }
  return out;
}

class SceneBondReference : public ::testing::TestWithParam<Bond_Reference> {};

// Counts and lengths equal an independent neighbour list.
TEST_P(SceneBondReference, CountsAndLengthsEqualNeighbourList) {
  const Bond_Reference& c = GetParam();
  Scene s;
  s.Set_Scene_Cell(c.lengths, c.angles);
  s.Set_Scene_Space_Group(c.group);
  std::vector<Scene_Atom_Type> first, second;
  for (const auto& [label, symbol, x] : c.atoms) {
    Scene_Atom_Type a;
    s.Set_Atom_Record(label, symbol, x, 0.5f, 1.0f, Element_Color(symbol), a);
    if (label == c.label1) first.push_back(a);
    if (label == c.label2) second.push_back(a);
  }
  const auto sets = s.Search_Bonds(first, second, c.dmin, c.dmax, false);
  ASSERT_EQ(sets.size(), 1u);
  std::vector<double> lengths;
  for (const Bond_Type& b : sets[0].Bonds) {
    if (b.First == b.Second) continue;  // the all-zero bond of an empty set
    lengths.push_back(Vector_Length(s.Cart_From_Frac({b.First[0] - b.Second[0], b.First[1] - b.Second[1],
                                                      b.First[2] - b.Second[2]})));
  }
  std::sort(lengths.begin(), lengths.end());
  EXPECT_EQ(lengths.size(), c.count);
  ASSERT_EQ(lengths.size(), c.bond_lengths.size());
  for (std::size_t i = 0; i < lengths.size(); ++i) EXPECT_NEAR(lengths[i], c.bond_lengths[i], 2e-3) << i;
}

INSTANTIATE_TEST_SUITE_P(Fixture, SceneBondReference, ::testing::ValuesIn(bond_references()),
                         [](const auto& p) { return p.param.name; });

}  // namespace

// The binned search gives the bonds of the plain 27-shift scan, in its order:
// position a, then shift, then position b (b up to a for an atom with itself).
TEST(SceneBondSearch, BinnedSearchKeepsThePlainScanOrder) {
  Scene model;
  model.Set_Scene_Cell({5.1, 6.2, 7.3}, {81.0, 97.5, 104.2});
  model.Set_Scene_Space_Group("P -1");
  std::vector<Scene_Atom_Type> atoms(3);
  const Vec3 sites[3] = {{0.11, 0.23, 0.37}, {0.61, 0.05, 0.82}, {0.0, 0.5, 0.5}};
  for (int i = 0; i < 3; ++i) model.Set_Atom_Record("A" + std::to_string(i), "O", sites[i], 0.5f, 1.0f, {}, atoms[i]);
  for (const double dmax : {2.5, 4.0, 9.0}) {
    SCOPED_TRACE(dmax);
    const auto sets = model.Search_Bonds(atoms, atoms, 0.5, dmax, true);
    std::size_t n = 0;
    for (std::size_t i = 0; i < atoms.size(); ++i)
      for (std::size_t j = 0; j <= i; ++j, ++n) {
        ASSERT_LT(n, sets.size());
        std::vector<Bond_Type> plain;
        const auto& A = atoms[i];
        const auto& B = atoms[j];
        const bool self = i == j;
        for (std::size_t a = 0; a < A.Images.size(); ++a)
          for (int sx = -1; sx <= 1; ++sx)
            for (int sy = -1; sy <= 1; ++sy)
              for (int sz = -1; sz <= 1; ++sz)
                for (std::size_t b = 0; b < (self ? a + 1 : B.Images.size()); ++b) {
                  const Vec3 q{B.Images[b][0] + sx, B.Images[b][1] + sy, B.Images[b][2] + sz};
                  const Vec3 c = model.Cart_From_Frac({A.Images[a][0] - q[0], A.Images[a][1] - q[1], A.Images[a][2] - q[2]});
                  const double d = Vector_Length(c);
                  if (d >= 0.5 && d <= dmax && d > 0.01) plain.push_back({A.Images[a], q});
                }
        if (plain.empty()) plain.push_back(Bond_Type{});
        ASSERT_EQ(sets[n].Bonds.size(), plain.size()) << i << " " << j;
        for (std::size_t k = 0; k < plain.size(); ++k) {
          EXPECT_EQ(sets[n].Bonds[k].First, plain[k].First);
          EXPECT_EQ(sets[n].Bonds[k].Second, plain[k].Second);
        }
      }
    EXPECT_EQ(n, sets.size());
  }
}

namespace {

// The bonds of a search written out by brute force: every pair of the
// selections (second atom up to the first when both selections are one
// label or species), every image of the first atom, the 27 shifts in the
// order -1, 0, 1 (x outermost) and every image of the second atom (up to the
// first atom's image when the two positions agree within 0.01). With v the
// Cartesian difference, a bond when v.v <= dmax * dmax (the upper limit is
// compared on the squares, so a length that rounds to dmax may fall out) and
// d = |v| has dmin <= d <= dmax and d > 0.01. Each length met goes to lengths.
std::vector<Bond_Set_Type> brute_force_bonds(const Scene& s, const std::vector<Scene_Atom_Type>& first,
                                             const std::vector<Scene_Atom_Type>& second, double dmin, double dmax,
                                             bool by_species, std::vector<double>* lengths = nullptr) {
  std::vector<Bond_Set_Type> out;
  const bool one = by_species ? first[0].Symbol == second[0].Symbol : first[0].Label == second[0].Label;
  auto cartesian = [&](const Scene_Atom_Type& atom) {
    std::vector<Vec3> c;
    for (const Vec3& f : atom.Images) c.push_back(s.Cart_From_Frac(f));
    return c;
  };
  for (std::size_t i = 0; i < first.size(); ++i)
    for (std::size_t j = 0; j < (one ? std::min(i + 1, second.size()) : second.size()); ++j) {
      const Scene_Atom_Type& A = first[i];
      const Scene_Atom_Type& B = second[j];
      const std::vector<Vec3> ca = cartesian(A), cb = cartesian(B);
      const bool self = Vector_Length({A.Position[0] - B.Position[0], A.Position[1] - B.Position[1],
                                       A.Position[2] - B.Position[2]}) <= 0.01;
      Bond_Set_Type set;
      set.First_Colour = A.Colour_;
      set.Second_Colour = B.Colour_;
      for (std::size_t a = 0; a < A.Images.size(); ++a)
        for (int sx = -1; sx <= 1; ++sx)
          for (int sy = -1; sy <= 1; ++sy)
            for (int sz = -1; sz <= 1; ++sz) {
              const Vec3 t = s.Cart_From_Frac_Int(sx, sy, sz);
              for (std::size_t b = 0; b < (self ? std::min(a + 1, B.Images.size()) : B.Images.size()); ++b) {
                const Vec3 v{ca[a][0] - cb[b][0] - t[0], ca[a][1] - cb[b][1] - t[1], ca[a][2] - cb[b][2] - t[2]};
                const double d2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
                if (dmax >= 0.0 && d2 > dmax * dmax) continue;
                const double d = std::sqrt(d2);
                if (!(d >= dmin && d <= dmax && d > 0.01)) continue;
                set.Bonds.push_back({A.Images[a], {B.Images[b][0] + sx, B.Images[b][1] + sy, B.Images[b][2] + sz}});
                if (lengths != nullptr) lengths->push_back(d);
              }
            }
      if (set.Bonds.empty()) set.Bonds.push_back(Bond_Type{});
      out.push_back(set);
    }
  return out;
}

struct Bond_Structure {
  std::string name;
  Vec3 lengths{}, angles{};
  std::string group;
  std::vector<Vec3> sites;
  double dmax = 0.0;  // of the plain request; the limit requests take distances that occur
};

void PrintTo(const Bond_Structure& c, std::ostream* os) { *os << c.name; }

// Sites on cell corners, edges and faces (given as 0 and as 1), on special
// positions of the group, a hair inside the cell faces, and general ones;
// the last structure has several bins along each edge.
std::vector<Bond_Structure> bond_structures() {
  std::vector<Bond_Structure> out;
  out.push_back({"cubic_special",
                 {4.0, 4.0, 4.0},
                 {90, 90, 90},
                 "P m -3 m",
                 {{0, 0, 0},
                  {0.5, 0, 0},
                  {0.5, 0.5, 0},
                  {0.5, 0.5, 0.5},
                  {0.25, 0.25, 0},
                  {0.3, 0.2, 1.0},
                  {0.1, 0.2, 0.3},
                  {0.25, 0.25, 0.25}},
                 2.9});
  out.push_back({"face_centred",
                 {5.64, 5.64, 5.64},
                 {90, 90, 90},
                 "F m -3 m",
                 {{0, 0, 0}, {0.5, 0.5, 0.5}, {0.25, 0.25, 0.25}, {0.2, 0, 0}, {0.15, 0.15, 0.4}},
                 3.3});
  out.push_back({"triclinic_faces",
                 {5.1, 6.2, 7.3},
                 {81.0, 97.5, 104.2},
                 "P -1",
                 {{0.9999, 0.0002, 0.5},
                  {0.00005, 0.99995, 0.0},
                  {1.0, 1.0, 1.0},
                  {0.5, 0.5, 0.0},
                  {0.37, 0.81, 0.12},
                  {0.11, 0.23, 0.37}},
                 4.2});
  out.push_back({"hexagonal",
                 {3.2, 3.2, 5.2},
                 {90, 90, 120},
                 "P 63/m m c",
                 {{1.0 / 3, 2.0 / 3, 0.25}, {0, 0, 0}, {0.5, 0, 0}, {0.8, 0.6, 0.1}},
                 3.6});
  Bond_Structure many{"cubic_many_bins", {13.0, 13.0, 13.0}, {90, 90, 90}, "P m -3 m", {}, 2.6};
  for (int i = 1; i <= 12; ++i) {
    Vec3 x{};
    for (int k = 0; k < 3; ++k) {
      const double v = 0.1234 + 0.618034 * i * (k + 1) / 3.1;
      x[static_cast<std::size_t>(k)] = v - std::floor(v);
    }
    if (i % 6 == 0) x[2] = 0.0;   // on a face
    if (i % 6 == 3) x[1] = x[0];  // on a mirror
    many.sites.push_back(x);
  }
  out.push_back(many);
  return out;
}

void expect_same_sets(const std::vector<Bond_Set_Type>& got, const std::vector<Bond_Set_Type>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t n = 0; n < want.size(); ++n) {
    ASSERT_EQ(got[n].Bonds.size(), want[n].Bonds.size()) << "set " << n;
    EXPECT_EQ(got[n].First_Colour, want[n].First_Colour) << "set " << n;
    EXPECT_EQ(got[n].Second_Colour, want[n].Second_Colour) << "set " << n;
    for (std::size_t k = 0; k < want[n].Bonds.size(); ++k) {
      EXPECT_EQ(got[n].Bonds[k].First, want[n].Bonds[k].First) << "set " << n << " bond " << k;
      EXPECT_EQ(got[n].Bonds[k].Second, want[n].Bonds[k].Second) << "set " << n << " bond " << k;
    }
  }
}

class SceneBondBruteForce : public ::testing::TestWithParam<Bond_Structure> {};

// The same sets, bonds and order as the brute-force scan: all atoms as one
// species, two labels against each other, and limits exactly at distances
// that occur (each limit included, the next number beyond it excluded).
TEST_P(SceneBondBruteForce, SameBondsInTheSameOrder) {
  const Bond_Structure& c = GetParam();
  Scene s;
  s.Set_Scene_Cell(c.lengths, c.angles);
  s.Set_Scene_Space_Group(c.group);
  std::vector<Scene_Atom_Type> all, even, odd;
  for (std::size_t i = 0; i < c.sites.size(); ++i) {
    Scene_Atom_Type a;
    const Colour tint{0.1f * static_cast<float>(i % 8), 0.5f, 0.5f, 1.0f};
    s.Set_Atom_Record(i % 2 == 0 ? "E" : "D", "O", c.sites[i], 0.5f, 1.0f, tint, a);
    all.push_back(a);
    (i % 2 == 0 ? even : odd).push_back(a);
  }
  // Lengths that occur, as the scan measures them, so that a limit set to
  // one of them sits exactly on a bond.
  std::vector<double> lengths;
  brute_force_bonds(s, all, all, 0.0, c.dmax, true, &lengths);
  ASSERT_FALSE(lengths.empty());
  std::sort(lengths.begin(), lengths.end());
  std::vector<std::pair<double, double>> limits{{0.0, c.dmax}, {1.0, c.dmax}, {0.0, 0.0}, {c.dmax, 1.0}};
  for (const double d : {lengths.front(), lengths[lengths.size() / 2], lengths.back()}) {
    limits.push_back({0.0, d});
    limits.push_back({0.0, std::nextafter(d, 0.0)});
    limits.push_back({d, c.dmax});
    limits.push_back({std::nextafter(d, 100.0), c.dmax});
    limits.push_back({d, d});
  }
  for (const auto& [dmin, dmax] : limits) {
    SCOPED_TRACE(::testing::Message() << "dmin " << dmin << " dmax " << dmax);
    {
      SCOPED_TRACE("one species");
      expect_same_sets(s.Search_Bonds(all, all, dmin, dmax, true), brute_force_bonds(s, all, all, dmin, dmax, true));
    }
    {
      SCOPED_TRACE("two labels");
      expect_same_sets(s.Search_Bonds(even, odd, dmin, dmax, false),
                       brute_force_bonds(s, even, odd, dmin, dmax, false));
    }
  }
  // The scratch of earlier searches leaves the next one as it would be alone.
  expect_same_sets(s.Search_Bonds(all, all, 0.0, c.dmax, true), brute_force_bonds(s, all, all, 0.0, c.dmax, true));
}

INSTANTIATE_TEST_SUITE_P(Structures, SceneBondBruteForce, ::testing::ValuesIn(bond_structures()),
                         [](const auto& p) { return p.param.name; });

}  // namespace
