// Site multiplicities, orbits, stabilisers and the multiplication table, on
// records built from Hall symbols; reference multiplicities from cctbx.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "foundations/maths_state.h"
#include "spacegroups/symmetry_sites.h"
#include "test_symmetry_support.h"

namespace {

using namespace tavelox;
using namespace tavelox::symmetry;

// Builds small groups from Hall symbols or operator texts and checks the site functions against
// one another as well as against stored values. The relation behind the table-driven tests is
// stabiliser order times site multiplicity equals group order. Orbit_Of_Point and
// Site_Stabilizer_Ops return a count beside arrays sized by the caller, so short arrays are tested
// too. Tolerance and error flag are globals shared between calls: the test that changes the
// tolerance resets it, and the table tests clear the error before they call.
TEST(SiteMultiplicity, ExamplesOfCentredAndCentricGroups) {
  const SpaceGroup_Type c2c = symtest::group_from_hall("C -2yc");  // Cc: C lattice, multiplicity 4
  ASSERT_EQ(c2c.Multiplicity, 4);
  const SpaceGroup_Type c2m = symtest::group_from_hall("-C 2y");  // C2/m: multiplicity 8
  ASSERT_EQ(c2m.Multiplicity, 8);
  EXPECT_EQ(Get_Site_Multiplicity({0.1f, 0.2f, 0.3f}, c2m), 8);
  EXPECT_FLOAT_EQ(Get_Site_Occupancy_Factor({0.1f, 0.2f, 0.3f}, c2m), 1.0f);
  // The origin of C2/m is fixed by 1, 2, -1 and m, so 8 / 4 = 2 points remain: the origin and its
  // C-centred copy.
  EXPECT_EQ(Get_Site_Multiplicity({0.0f, 0.0f, 0.0f}, c2m), 2);
  const SpaceGroup_Type p1bar = symtest::group_from_texts({"x,y,z", "-x,-y,-z"});
  EXPECT_EQ(Get_Site_Multiplicity({0.0f, 0.0f, 0.0f}, p1bar), 1);
  // The factor is site multiplicity over group order, here 1 / 2.
  EXPECT_FLOAT_EQ(Get_Site_Occupancy_Factor({0.0f, 0.0f, 0.0f}, p1bar), 0.5f);
  EXPECT_EQ(Get_Site_Multiplicity({0.1f, 0.2f, 0.3f}, p1bar), 2);
  // A default record holds no group, and the factor must then come out as 0, not as a quotient by
  // zero.
  EXPECT_FLOAT_EQ(Get_Site_Occupancy_Factor({0.1f, 0.2f, 0.3f}, SpaceGroup_Type{}), 0.0f);
}

TEST(SiteMultiplicity, ToleranceIsWiderThanTheOrbitsAndTheCallersToleranceSurvives) {
  const SpaceGroup_Type p1bar = symtest::group_from_texts({"x,y,z", "-x,-y,-z"});
  const Vec3<float> near{0.00045f, 0.00045f, 0.00045f};  // image differs by 0.0009
  // This is tighter than the 0.0009 between the point and its image, so a multiplicity of 1 shows
  // that the function works with a wider tolerance of its own. The checks after each call make
  // sure that the global value is put back.
  maths::Set_Tolerance(2.0e-4f);
  EXPECT_EQ(Get_Site_Multiplicity(near, p1bar), 1);
  EXPECT_FLOAT_EQ(maths::Maths_Tolerance, 2.0e-4f);
  EXPECT_FLOAT_EQ(Get_Site_Occupancy_Factor(near, p1bar), 0.5f);
  EXPECT_FLOAT_EQ(maths::Maths_Tolerance, 2.0e-4f);
  // The tolerance outlives the test, so it is reset before the orbit call; at the default value
  // the two images count as separate points.
  maths::Reset_Tolerance();
  std::array<Vec3<float>, 2> orbit{};
  int n = 0;
  Orbit_Of_Point(near, p1bar, n, orbit);
  EXPECT_EQ(n, 2);
}

// Every Wyckoff position of every setting of the information table: the
// multiplicity equals cctbx's, and stabiliser order x orbit size = group order.
TEST(SiteMultiplicity, EveryWyckoffPositionOfEverySettingMatchesReference) {
  const auto rows = symtest::read_rows("more/sites.tsv");
  // A floor on the row count, since the loop below would pass on an empty table without checking
  // anything.
  ASSERT_GT(rows.size(), 3900u);
  std::string hall;
  SpaceGroup_Type g;
  int checked = 0;
  for (const auto& r : rows) {
    // Rows that follow one another with the same Hall symbol share one group; the order of rows
    // affects speed, not the result.
    if (r[0] != hall) {
      hall = r[0];
      g = symtest::group_from_hall(hall);
    }
    SCOPED_TRACE(hall + " " + r[1] + " " + r[2] + " " + r[3]);
    ASSERT_GT(g.Multiplicity, 0);
    const Vec3<float> x{std::stof(r[1]), std::stof(r[2]), std::stof(r[3])};
    const int m = Get_Site_Multiplicity(x, g);
    EXPECT_EQ(m, std::stoi(r[4]));
    // Neither a stabiliser nor an orbit can have more members than the group, so arrays of this
    // size never cut the counts.
    std::vector<int> ops(static_cast<std::size_t>(g.Multiplicity));
    std::vector<Vec3<float>> lt(ops.size());
    int count = 0;
    Site_Stabilizer_Ops(x, g, count, ops, lt);
    EXPECT_EQ(count * m, g.Multiplicity);
    std::vector<Vec3<float>> orbit(ops.size());
    int n = 0;
    Orbit_Of_Point(x, g, n, orbit);
    EXPECT_EQ(n, m);
    ++checked;
  }
  EXPECT_EQ(checked, static_cast<int>(rows.size()));
}

// The same positions typed to three decimals (1/3 as 0.333, 2/3 as 0.667):
// the site multiplicity counts them on their site, and the stabiliser that
// gives their constraints is the whole of that site's (stabiliser order x
// site multiplicity = group order), so the two never disagree.
TEST(SiteMultiplicity, PositionsTypedToThreeDecimalsKeepTheirWholeStabiliser) {
  const auto rows = symtest::read_rows("more/sites.tsv");
  std::string hall;
  SpaceGroup_Type g;
  int special = 0;
  for (const auto& r : rows) {
    if (r[0] != hall) {
      hall = r[0];
      g = symtest::group_from_hall(hall);
    }
    Vec3<float> x{};
    // Column 0 is the Hall symbol, so coordinate i sits in column i + 1. 0.33333 becomes 333.33,
    // rounds to 333 and gives 0.333.
    for (std::size_t i = 0; i < 3; ++i) x[i] = std::round(std::stof(r[i + 1]) * 1000.0f) / 1000.0f;
    SCOPED_TRACE(hall + " " + std::to_string(x[0]) + " " + std::to_string(x[1]) + " " + std::to_string(x[2]));
    const int m = Get_Site_Multiplicity(x, g);
    std::vector<int> ops(static_cast<std::size_t>(g.Multiplicity));
    std::vector<Vec3<float>> lt(ops.size());
    int count = 0;
    Site_Stabilizer_Ops(x, g, count, ops, lt);
    EXPECT_EQ(count * m, g.Multiplicity);
    // The product check also holds when a rounded point is taken for a general one (1 x order =
    // order). Counting the special positions catches a tolerance too tight to find them.
    if (m < g.Multiplicity) ++special;
  }
  EXPECT_GT(special, 3000);
}

TEST(Orbit, CentringFlagShiftAndOperatorNumbers) {
  const SpaceGroup_Type c2m = symtest::group_from_hall("-C 2y");
  std::array<Vec3<float>, 8> orbit{};
  std::array<int, 8> numbers{};
  int n = 0;
  Orbit_Of_Point({0.1f, 0.2f, 0.3f}, c2m, n, orbit, numbers);
  EXPECT_EQ(n, 8);
  // Operator numbers count from 1, and the first orbit point comes from the first operator.
  EXPECT_EQ(numbers[0], 1);
  // The first flag leaves out points that differ by a centring vector: 8 / 2 = 4 for a C lattice.
  Orbit_Of_Point({0.1f, 0.2f, 0.3f}, c2m, n, orbit, numbers, true);
  EXPECT_EQ(n, 4);
  const SpaceGroup_Type p1 = symtest::group_from_texts({"x,y,z", "x+1/2,y+3/4,z+1/4"});
  // The last flag moves components of 1/2 and above down by one cell: 1/2 becomes -1/2 and 3/4
  // becomes -1/4, while 1/4 stays.
  Orbit_Of_Point({0.0f, 0.0f, 0.0f}, p1, n, orbit, {}, false, true);
  ASSERT_EQ(n, 2);
  EXPECT_FLOAT_EQ(orbit[1][0], -0.5f);
  EXPECT_FLOAT_EQ(orbit[1][1], -0.25f);
  EXPECT_FLOAT_EQ(orbit[1][2], 0.25f);
  // A short caller array bounds what is written.
  std::array<Vec3<float>, 3> short_orbit{};
  Orbit_Of_Point({0.1f, 0.2f, 0.3f}, c2m, n, short_orbit);
  // The count is the number of points written, not the 8 of the full orbit.
  EXPECT_EQ(n, 3);
}

TEST(Orbit, SuborbitsOfATwofoldSubgroup) {
  // P2/m general orbit split by the subgroup {1, 2}: two orbits of two points.
  const SpaceGroup_Type p2m = symtest::group_from_hall("-P 2y");
  std::array<Vec3<float>, 4> orbit{};
  std::array<int, 4> labels{};
  // Operator numbers start at 1, so the trailing 0 names no operator.
  const std::array<int, 3> sub{1, 2, 0};
  int n = 0;
  Orbit_And_Suborbits({0.1f, 0.2f, 0.3f}, p2m, sub, n, orbit, labels);
  ASSERT_EQ(n, 4);
  // Counting labels in a multiset leaves open which points share a suborbit; just the first point
  // is tied to label 1.
  std::multiset<int> s(labels.begin(), labels.end());
  EXPECT_EQ(s.count(1), 2u);
  EXPECT_EQ(s.count(2), 2u);
  EXPECT_EQ(labels[0], 1);
}

TEST(Stabilizer, InversionWithItsLatticeTranslation) {
  const SpaceGroup_Type p1bar = symtest::group_from_texts({"x,y,z", "-x,-y,-z"});
  std::array<int, 4> ops{};
  std::array<Vec3<float>, 4> lt{};
  int count = 0;
  Site_Stabilizer_Ops({0.0f, 0.0f, 0.0f}, p1bar, count, ops, lt);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(ops[1], 2);
  EXPECT_EQ(lt[1], (Vec3<float>{0, 0, 0}));
  Site_Stabilizer_Ops({0.5f, 0.0f, 0.0f}, p1bar, count, ops, lt);
  ASSERT_EQ(count, 2);
  // The inversion sends 1/2 to -1/2, and adding L = 1 brings it back to 1/2.
  EXPECT_EQ(lt[1], (Vec3<float>{1, 0, 0}));
  // Outside the cell the inversion needs L = (3, 0, 0); it is still listed.
  Site_Stabilizer_Ops({1.5f, 0.0f, 0.0f}, p1bar, count, ops, lt);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(lt[1], (Vec3<float>{3, 0, 0}));
  // A caller's array of one entry holds the identity only.
  std::array<int, 1> one{};
  Site_Stabilizer_Ops({0.0f, 0.0f, 0.0f}, p1bar, count, one, {});
  EXPECT_EQ(count, 1);
}

TEST(MultiplicationTable, RowsArePermutationsForEverySetting) {
  const auto rows = symtest::read_rows("more/sites.tsv");
  std::set<std::string> halls;
  for (const auto& r : rows) halls.insert(r[0]);
  for (const std::string& hall : halls) {
    SCOPED_TRACE(hall);
    const SpaceGroup_Type g = symtest::group_from_hall(hall);
    for (const bool full : {false, true}) {
      Clear_Error_Symmetry();
      Matrix<int> t;
      Group_Multiplication_Table(g, t, full);
      ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text.view();
      const std::size_t n = t.rows();
      // The reduced table leaves out centring and doubles the reduced operators when the group has
      // an inversion. For -C 2y that is 2 x 2 = 4 rows, against 8 in the full table.
      ASSERT_EQ(n, static_cast<std::size_t>(full ? g.Multiplicity
                                                 : (g.Centric_Code == 1 ? 1 : 2) * g.Num_Reduced_Ops));
      for (std::size_t i = 0; i < n; ++i) {
        // Multiplying a group by one of its elements permutes it, so a sorted row must read 1 to
        // n; a missing or repeated product breaks this.
        std::vector<int> row(t.row(i).begin(), t.row(i).end());
        std::sort(row.begin(), row.end());
        for (std::size_t j = 0; j < n; ++j) ASSERT_EQ(row[j], static_cast<int>(j) + 1);
      }
      EXPECT_EQ(t(0, 0), 1);
    }
  }
}

TEST(MultiplicationTable, MissingProductReportsTheSymbol) {
  SpaceGroup_Type g = symtest::group_from_hall("P 4");
  // Applied twice, the edited operator gives the twofold rotation with z+1/2, whereas P 4 holds it
  // with plain z.
  g.Ops[1].Trans = {0.0f, 0.0f, 0.25f};  // 4 axis edited: its square is no operator any more
  Clear_Error_Symmetry();
  Matrix<int> t;
  Group_Multiplication_Table(g, t);
  EXPECT_TRUE(Symmetry_Error);
  EXPECT_EQ(Symmetry_Error_Text.trimmed(),
            " Problems constructing the multiplication Table of the space group: P 4");
}

TEST(PointList, AllocationShapes) {
  Point_List_Type p;
  Allocate_Point_List(p, 5, true);
  EXPECT_EQ(p.Num_Items, 5);
  // With the flag set the list holds four entries for each item, 4 x 5 = 20, while Num_Items stays
  // 5.
  EXPECT_EQ(p.Items.size(), 20u);
  Allocate_Point_List(p, -2);
  // A negative request is stored as it stands, so Num_Items cannot be taken for the size of Items.
  EXPECT_EQ(p.Num_Items, -2);
  EXPECT_TRUE(p.Items.empty());
}

}  // namespace
