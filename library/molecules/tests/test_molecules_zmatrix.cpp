// Conversions to a Z-matrix: the worked four-atom molecule (both torsion
// signs), three atoms, the choice of atom 3's references, the torsion of
// -180, molecules in a crystal (orientation, centre, polar angles that
// rebuild the stored matrix), the connectivity built on the work copy, the
// spherical route, and round trips of molecules with atoms in a line.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "molecules/tests/test_molecules_support.h"

namespace tavelox::molecules {
namespace {

using test::cell_of;
using test::error_text;
using test::molecule_of;

void expect_xyz(const Vec3<float>& got, const Vec3<float>& want, float tol, const std::string& what) {
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tol) << what << " component " << k;
}

Molecule_Type worked(float z4) {
  Molecule_Type m = molecule_of({{0, 0, 0}, {1.5f, 0, 0}, {2.0f, 1.4f, 0}, {3.5f, 1.4f, z4}});
  m.Connectivity_Set = true;
  m.Conn = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}};
  return m;
}

TEST(CartesianToZmatrix, WorkedFourAtomMolecule) {
  for (const float z4 : {1.0f, -1.0f}) {
    SCOPED_TRACE(z4);
    Molecule_Type m = worked(z4);
    Cartesian_to_Zmatrix(m);
    ASSERT_FALSE(Molecules_Error) << error_text();
    EXPECT_EQ(m.Coordinates_Type, "Z");
    expect_xyz(m.Atom_Coor[0], {0, 0, 0}, 0, "atom 1");
    expect_xyz(m.Atom_Coor[1], {1.5f, 0, 0}, 1e-6f, "atom 2");
    expect_xyz(m.Atom_Coor[2], {1.4866f, 109.654f, 0}, 1e-3f, "atom 3");
    expect_xyz(m.Atom_Coor[3], {1.8028f, 106.251f, z4 > 0 ? -144.705f : 144.705f}, 1e-3f, "atom 4");
    // And back: the same distances.
    Molecule_Type back = m;
    Zmatrix_to_Cartesian(back);
    ASSERT_FALSE(Molecules_Error) << error_text();
    const Molecule_Type orig = worked(z4);
    for (std::size_t i = 0; i < 4; ++i)
      for (std::size_t j = i + 1; j < 4; ++j)
        EXPECT_NEAR(test::distance(back.Atom_Coor[i], back.Atom_Coor[j]),
                    test::distance(orig.Atom_Coor[i], orig.Atom_Coor[j]), 1e-5f)
            << i << "-" << j;
  }
}

// Torsions of 0 and 180 degrees build a planar chain: all z are 0 to single
// precision for bond angles where the torsion's sine, taken as a root of a
// difference, was 4e-4 A off (129.5 and 115 degrees), and the chain is cis
// or trans as asked (the distance 1-4 by the plane's own geometry).
TEST(ZmatrixToCartesian, TorsionsOfZeroAndHalfTurnBuildAPlanarChain) {
  for (const float angle : {109.5f, 115.0f, 129.5f}) {
    for (const float torsion : {0.0f, 180.0f, -180.0f}) {
      SCOPED_TRACE(::testing::Message() << "angle " << angle << " torsion " << torsion);
      Molecule_Type m = molecule_of({{0, 0, 0}, {1.5f, 0, 0}, {1.5f, 109.5f, 0}, {1.5f, angle, torsion}});
      m.Coordinates_Type = "Z";
      m.Connectivity_Set = true;
      m.Conn = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}};
      Zmatrix_to_Cartesian(m);
      ASSERT_FALSE(Molecules_Error) << error_text();
      for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(m.Atom_Coor[i][2], 0.0f, 1e-6f) << "atom " << i + 1;
      // In the plane: 1 at the origin, 2 on x, 3 after a turn of 180 - 109.5
      // degrees, 4 after a further turn of 180 - angle, the same way (cis)
      // or back (trans).
      const double pi = 3.14159265358979323846, t3 = (180.0 - 109.5) * pi / 180.0;
      const double t4 = t3 + (torsion == 0.0f ? 1.0 : -1.0) * (180.0 - angle) * pi / 180.0;
      const double x4 = 1.5 + 1.5 * std::cos(t3) + 1.5 * std::cos(t4), y4 = 1.5 * std::sin(t3) + 1.5 * std::sin(t4);
      EXPECT_NEAR(test::distance(m.Atom_Coor[0], m.Atom_Coor[3]), std::hypot(x4, y4), 2e-6);
    }
  }
}

TEST(CartesianToZmatrix, AtomThreeAndTheFirstReferences) {
  struct Case {
    int n1;
    Vec3<int> conn;
    float distance, angle;
  };
  // Atom 3 at (0, 2, 0): from atom 1 distance 2 with 90 degrees at atom 1;
  // from atom 2 (1, 0, 0) distance sqrt 5 with the angle at atom 2.
  const float at2 = std::acos(1.0f / std::sqrt(5.0f)) * 57.2957795f;
  const Case cases[] = {{1, {1, 2, 0}, 2, 90}, {2, {2, 1, 0}, std::sqrt(5.0f), at2}, {0, {2, 1, 0}, std::sqrt(5.0f), at2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n1);
    Molecule_Type m = molecule_of({{0, 0, 0}, {1, 0, 0}, {0, 2, 0}});
    m.Connectivity_Set = true;
    m.Conn = {{3, 3, 3}, {2, 2, 2}, {c.n1, 0, 0}};
    Cartesian_to_Zmatrix(m);
    ASSERT_FALSE(Molecules_Error) << error_text();
    EXPECT_EQ(m.Conn, (std::vector<Vec3<int>>{{0, 0, 0}, {1, 0, 0}, c.conn}));
    expect_xyz(m.Atom_Coor[2], {c.distance, c.angle, 0}, 2e-5f, "atom 3");
  }
}

TEST(CartesianToZmatrix, TorsionMinus180IsStoredAs180) {
  // Trans chain: 4-3-2-1 planar, torsion -180 by the library's sign.
  Molecule_Type m = molecule_of({{0, 0, 0}, {1.5f, 0, 0}, {2.0f, 1.4f, 0}, {3.5f, 1.4f, 0}});
  m.Connectivity_Set = true;
  m.Conn = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}};
  Molecule_Type out;
  Cartesian_to_Zmatrix(m, out);
  EXPECT_EQ(out.Atom_Coor[3][2], 180.0f);
  // Cis: 0.
  m.Atom_Coor[3] = {0.5f, 1.4f, 0};
  Cartesian_to_Zmatrix(m, out);
  EXPECT_NEAR(out.Atom_Coor[3][2], 0.0f, 1e-4f);
}

TEST(CartesianToZmatrix, BuildsTheConnectivityOnTheWorkCopy) {
  // Atom 2 has no partner before it, so the connectivity reorders the atoms.
  const Molecule_Type m = molecule_of({{0, 0, 0}, {4.2f, 0.3f, 0}, {1.5f, 0, 0}, {-1.2f, 0.9f, 0.2f}});
  Molecule_Type out;
  Cartesian_to_Zmatrix(m, out);
  ASSERT_FALSE(Molecules_Error) << error_text();
  EXPECT_EQ(m, molecule_of({{0, 0, 0}, {4.2f, 0.3f, 0}, {1.5f, 0, 0}, {-1.2f, 0.9f, 0.2f}}));
  EXPECT_TRUE(out.Connectivity_Set);
  EXPECT_EQ(out.Atom_Label[1].trimmed(), "A3");
  // A call that fails later leaves the molecule as it was, in place too.
  Molecule_Type fails = m;
  fails.In_Crystal = true;
  fails.Atom_Coor[0] = {0.1f, 0, 0};
  fails.Atom_Coor[2] = {1.6f, 0, 0};
  fails.Atom_Coor[3] = {-1.1f, 0.9f, 0.2f};
  const Molecule_Type before = fails;
  Cartesian_to_Zmatrix(fails);
  EXPECT_EQ(error_text(), "Error in Cartesian_to_Zmatrix: First atom not at the origin => a cell has to be provided");
  EXPECT_EQ(fails, before);
  // In place on success: the reordered molecule with its connectivity.
  Clear_Error_Molecules();
  Molecule_Type in_place = m;
  Cartesian_to_Zmatrix(in_place);
  EXPECT_EQ(in_place, out);
}

TEST(CartesianToZmatrix, FlagSetBeforeFailsOnlyWhenTheConnectivityIsBuilt) {
  test::set_earlier_failure();
  Molecule_Type set = worked(1.0f);
  Cartesian_to_Zmatrix(set);
  EXPECT_EQ(set.Coordinates_Type, "Z");
  EXPECT_EQ(error_text(), "an earlier failure");
  Molecule_Type unset = worked(1.0f);
  unset.Connectivity_Set = false;
  const Molecule_Type before = unset;
  Cartesian_to_Zmatrix(unset);
  EXPECT_EQ(error_text(), "Error in Cartesian_to_Zmatrix: the connectivity is wrong");
  EXPECT_EQ(unset, before);
}

TEST(CartesianToZmatrix, FreeMoleculeKeepsItsPlacementAndMayStartAnywhere) {
  Molecule_Type m = worked(1.0f);
  for (auto& x : m.Atom_Coor) x = {x[0] + 3, x[1] - 2, x[2] + 1};
  m.XCentre = {0.1f, 0.2f, 0.3f};
  m.Orient = {5, 6, 7};
  m.Euler_Matrix = {{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}};
  const cell::Cell_Type cell = cell_of(5, 6, 7, 90, 90, 90);
  Molecule_Type out;
  Cartesian_to_Zmatrix(m, out, &cell);
  ASSERT_FALSE(Molecules_Error) << error_text();
  EXPECT_EQ(out.XCentre, m.XCentre);
  EXPECT_EQ(out.Orient, m.Orient);
  EXPECT_EQ(out.Euler_Matrix, m.Euler_Matrix);
  EXPECT_FALSE(out.Euler_Matrix_Set);
  expect_xyz(out.Atom_Coor[3], {1.8028f, 106.251f, -144.705f}, 1e-3f, "atom 4");
}

TEST(CartesianToZmatrix, CrystalMoleculeNearTheOriginWithoutACell) {
  Molecule_Type m = molecule_of({{0.001f, 0.001f, 0.001f}, {1, 0, 0}, {0, 1, 0}});
  m.In_Crystal = true;
  m.TypeAngles = "P";
  m.XCentre = {0.3f, 0.4f, 0.5f};
  Cartesian_to_Zmatrix(m);
  ASSERT_FALSE(Molecules_Error) << error_text();
  EXPECT_EQ(m.XCentre, (Vec3<float>{0.3f, 0.4f, 0.5f}));
  EXPECT_TRUE(m.Euler_Matrix_Set);
}

TEST(CartesianToZmatrix, CrystalMoleculeGetsTheFrameOfItsFirstAtomsAsPolarAngles) {
  // E from Euler angles; the frame of atoms 1, 2, 3 is turned against the
  // molecule's axes and atom 1 is off its origin, so E F, the angles and the
  // centre all change. Rebuilt from the new angles marked "P", the matrix
  // places every atom where it stood.
  const cell::Cell_Type cell = cell_of(7.1f, 9.3f, 11.2f, 90, 104.5f, 90);
  Molecule_Type m = molecule_of({{0.4f, -0.3f, 0.2f}, {1.4f, 0.5f, -0.1f}, {-0.2f, 0.9f, 0.6f}, {1.1f, 1.3f, 1.2f},
                                 {-0.9f, -0.8f, 0.9f}});
  m.In_Crystal = true;
  m.TypeAngles = "E";
  m.Orient = {35, 62, -110};
  m.XCentre = {0.23f, 0.41f, 0.17f};
  Molecule_Type placed;
  Cartesian_to_Fractional(m, cell, placed);
  ASSERT_FALSE(Molecules_Error) << error_text();

  Molecule_Type z;
  Cartesian_to_Zmatrix(m, z, &cell);
  ASSERT_FALSE(Molecules_Error) << error_text();
  EXPECT_EQ(z.TypeAngles, "P");
  EXPECT_TRUE(z.Euler_Matrix_Set);
  Mat3<float> rebuilt{};
  Orientation_Matrix_From_Angles(z.TypeAngles.view(), z.Orient[0], z.Orient[1], z.Orient[2], rebuilt);
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(rebuilt[i][j], z.Euler_Matrix[i][j], 2e-6f) << i << "," << j;
  // Written and read back, only the angles survive: clear the matrix and
  // place the Z-matrix molecule again.
  Molecule_Type reread = z;
  reread.Euler_Matrix_Set = false;
  reread.Euler_Matrix = {};
  Zmatrix_to_Fractional(reread, cell);
  ASSERT_FALSE(Molecules_Error) << error_text();
  for (std::size_t i = 0; i < 5; ++i) {
    const std::string label(placed.Atom_Label[i].trimmed());
    SCOPED_TRACE(label);
    // Compare in angstrom through the cell.
    const Vec3<float> x = test::position_of(reread, label);
    Vec3<float> d{};
    for (std::size_t k = 0; k < 3; ++k) d[k] = x[k] - placed.Atom_Coor[i][k];
    Vec3<float> dc{};
    for (std::size_t r = 0; r < 3; ++r)
      dc[r] = cell.Cr_Orth_cel[r][0] * d[0] + cell.Cr_Orth_cel[r][1] * d[1] + cell.Cr_Orth_cel[r][2] * d[2];
    EXPECT_LT(test::distance(dc, {0, 0, 0}), 1e-4f);
  }
  // The centre is atom 1's fractional position.
  const Vec3<float> first = test::position_of(placed, std::string(z.Atom_Label[0].trimmed()));
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(z.XCentre[k], first[k], 1e-6f);
}

TEST(SphericalToZmatrix, GoesThroughCartesianCoordinates) {
  Molecule_Type c = worked(-1.0f);
  Molecule_Type s;
  Cartesian_to_Spherical(c, s);
  Molecule_Type z;
  Spherical_to_Zmatrix(s, z);
  ASSERT_FALSE(Molecules_Error) << error_text();
  expect_xyz(z.Atom_Coor[3], {1.8028f, 106.251f, 144.705f}, 1e-3f, "atom 4");
  // A flag set before reads as a failed first step.
  test::set_earlier_failure();
  Spherical_to_Zmatrix(s, z);
  EXPECT_EQ(error_text(), "Error in Spherical_to_Zmatrix: Intermediate procedure fail (I)!");
  EXPECT_EQ(z, Molecule_Type{});
}

// Molecules with atoms in a line (C-C#N, C-C#C-C, a straight chain of six
// carbons; C-C 1.46, C#N 1.16, C#C 1.20, C-H 1.09, H-C-C 109.47 degrees),
// on the x axis and in general orientations, and methanol as a control:
// Cartesian to Z-matrix and back keeps every interatomic distance.
// Coordinates and distances from numpy 1.24.2 and scipy 1.10.1: a case
// ending in k is turned by Rotation.random(random_state=k) and shifted by
// default_rng(k).uniform(-3, 3, 3); distances by pdist, in double, of the
// single-precision coordinates, in its order 1-2, 1-3, ..., 2-3, ...
struct Straight_Case {
  const char* name;
  std::vector<test::Atom> atoms;
  std::vector<double> distances;
};
void PrintTo(const Straight_Case& c, std::ostream* os) { *os << c.name; }

const std::vector<Straight_Case>& straight_cases() {
  static const std::vector<Straight_Case> cases = {
      {"acetonitrile_on_the_x_axis",
       {{"C1", "C", {0.0f, 0.0f, 0.0f}},
        {"C2", "C", {1.46000004f, 0.0f, 0.0f}},
        {"N1", "N", {2.61999989f, 0.0f, 0.0f}},
        {"H1", "H", {-0.36331144f, 1.02766955f, 0.0f}},
        {"H2", "H", {-0.36331144f, -0.513834774f, 0.889988005f}},
        {"H3", "H", {-0.36331144f, -0.513834774f, -0.889988005f}}},
       {1.4600000, 2.6199999, 1.0900000, 1.0900000, 1.0900000, 1.1599998, 2.0929810, 2.0929810, 2.0929810, 3.1553528,
        3.1553528, 3.1553528, 1.7799759, 1.7799759, 1.7799760}},
      {"acetonitrile_turned_1",
       {{"C1", "C", {0.0709297508f, 2.70278215f, -2.13504243f}},
        {"C2", "C", {1.10162759f, 2.42215538f, -3.13028622f}},
        {"N1", "N", {1.92053819f, 2.19919157f, -3.92102814f}},
        {"H1", "H", {-0.907408178f, 2.45065165f, -2.54416966f}},
        {"H2", "H", {0.0946334824f, 3.76128554f, -1.87598848f}},
        {"H3", "H", {0.256116718f, 2.10590577f, -1.2419889f}}},
       {1.4599999, 2.6200000, 1.0900000, 1.0900001, 1.0900001, 1.1600001, 2.0929810, 2.0929810, 2.0929809, 3.1553529,
        3.1553530, 3.1553530, 1.7799761, 1.7799760, 1.7799760}},
      {"acetonitrile_turned_2",
       {{"C1", "C", {-1.43032718f, -1.20905316f, 1.8853544f}},
        {"C2", "C", {-1.76480472f, -2.57676625f, 2.27147031f}},
        {"N1", "N", {-2.03055382f, -3.66344261f, 2.57824755f}},
        {"H1", "H", {-0.3714118f, -1.15130627f, 1.63343477f}},
        {"H2", "H", {-1.64378369f, -0.534862936f, 2.71481442f}},
        {"H3", "H", {-2.02608848f, -0.919950843f, 1.01956677f}}},
       {1.4599999, 2.6200001, 1.0900000, 1.0900000, 1.0899999, 1.1600002, 2.0929810, 2.0929809, 2.0929809, 3.1553530,
        3.1553530, 3.1553530, 1.7799760, 1.7799759, 1.7799759}},
      {"butyne_turned_3",
       {{"C1", "C", {-2.48610497f, -1.57913697f, 1.80764675f}},
        {"C2", "C", {-1.11102927f, -1.32378042f, 2.22664523f}},
        {"C3", "C", {0.0191700142f, -1.1138984f, 2.57102752f}},
        {"C4", "C", {1.39424574f, -0.858541906f, 2.990026f}},
        {"H1", "H", {-2.54097128f, -1.57468808f, 0.719037652f}},
        {"H2", "H", {-3.13793635f, -0.802388132f, 2.20749307f}},
        {"H3", "H", {-2.80594325f, -2.55096602f, 2.18361449f}},
        {"H4", "H", {1.88940597f, -0.231343746f, 2.24871731f}},
        {"H5", "H", {1.39176631f, -0.349110574f, 3.95365119f}},
        {"H6", "H", {1.92810071f, -1.80454004f, 3.08050466f}}},
       {1.4600000, 2.6600000, 4.1199999, 1.0899999, 1.0900000, 1.0900000, 4.5995854, 4.5995854, 4.5995854,
        1.2000000, 2.6600000, 2.0929810, 2.0929809, 2.0929810, 3.1931985, 3.1931985, 3.1931985, 1.4600000,
        3.1931986, 3.1931985, 3.1931986, 2.0929809, 2.0929809, 2.0929809, 4.5995855, 4.5995854, 4.5995855,
        1.0899999, 1.0900000, 1.0900000, 1.7799759, 1.7799759, 4.8757293, 5.2374793, 5.0598382, 1.7799759,
        5.0598381, 4.8757292, 5.2374793, 5.2374794, 5.0598382, 4.8757293, 1.7799758, 1.7799759, 1.7799759}},
      {"carbon_chain_turned_1",
       {{"C1", "C", {0.0709297508f, 2.70278215f, -2.13504243f}},
        {"C2", "C", {1.10162759f, 2.42215538f, -3.13028622f}},
        {"C3", "C", {1.94877648f, 2.19150329f, -3.94829512f}},
        {"C4", "C", {2.92299771f, 1.92625332f, -4.88900518f}},
        {"C5", "C", {3.77014661f, 1.69560111f, -5.70701408f}},
        {"C6", "C", {4.80084467f, 1.41497433f, -6.70225811f}}},
       {1.4599999, 2.6600000, 4.0399999, 5.2400001, 6.7000002, 1.2000001, 2.5800001, 3.7800002, 5.2400004, 1.3800000,
        2.5800001, 4.0400003, 1.2000001, 2.6600003, 1.4600002}},
      {"carbon_chain_turned_3",
       {{"C1", "C", {-2.48610497f, -1.57913697f, 1.80764675f}},
        {"C2", "C", {-1.11102927f, -1.32378042f, 2.22664523f}},
        {"C3", "C", {0.0191700142f, -1.1138984f, 2.57102752f}},
        {"C4", "C", {1.31889915f, -0.872534037f, 2.96706724f}},
        {"C5", "C", {2.44909835f, -0.662652016f, 3.31144953f}},
        {"C6", "C", {3.82417417f, -0.407295495f, 3.73044801f}}},
       {1.4600000, 2.6600000, 4.0400000, 5.2399999, 6.7000000, 1.2000000, 2.5800000, 3.7800000, 5.2400000, 1.3800000,
        2.5800000, 4.0400000, 1.1999999, 2.6600000, 1.4600001}},
      {"methanol_turned_5",
       {{"C1", "C", {1.83001757f, 1.84764469f, 0.091953367f}},
        {"O1", "O", {0.517688334f, 1.5018909f, 0.542670965f}},
        {"H1", "H", {0.373557985f, 0.568044126f, 0.37309292f}},
        {"H2", "H", {2.56768632f, 1.253438f, 0.631270468f}},
        {"H3", "H", {2.01057196f, 2.90649676f, 0.277244002f}},
        {"H4", "H", {1.91204083f, 1.64653039f, -0.976187646f}}},
       {1.4300000, 1.9590027, 1.0899999, 1.0900001, 1.0900000, 0.9600000, 2.0668988, 2.0668988, 2.0668989, 2.3131406,
        2.8561097, 2.3131408, 1.7799760, 1.7799759, 1.7799760}},
  };
  return cases;
}

class StraightMolecule : public ::testing::TestWithParam<Straight_Case> {};

TEST_P(StraightMolecule, CartesianZmatrixCartesianKeepsEveryDistance) {
  const Straight_Case& c = GetParam();
  Molecule_Type z, back;
  Cartesian_to_Zmatrix(molecule_of(c.atoms), z);
  ASSERT_FALSE(Molecules_Error) << error_text();
  Zmatrix_to_Cartesian(z, back);
  ASSERT_FALSE(Molecules_Error) << error_text();
  ASSERT_EQ(back.N_Atoms, static_cast<int>(c.atoms.size()));
  std::size_t k = 0;
  for (std::size_t i = 0; i < c.atoms.size(); ++i)
    for (std::size_t j = i + 1; j < c.atoms.size(); ++j, ++k) {
      const float d =
          test::distance(test::position_of(back, c.atoms[i].label), test::position_of(back, c.atoms[j].label));
      EXPECT_NEAR(d, c.distances[k], 1e-3) << c.atoms[i].label << "-" << c.atoms[j].label;
    }
  EXPECT_EQ(k, c.distances.size());
}

INSTANTIATE_TEST_SUITE_P(Table, StraightMolecule, ::testing::ValuesIn(straight_cases()),
                         [](const ::testing::TestParamInfo<Straight_Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace tavelox::molecules
