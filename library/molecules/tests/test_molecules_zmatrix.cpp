// Conversions to a Z-matrix: the worked four-atom molecule (both torsion
// signs), three atoms, the choice of atom 3's references, the torsion of
// -180, molecules in a crystal (orientation, centre, polar angles that
// rebuild the stored matrix), the connectivity built on the work copy, and
// the spherical route.
#include <gtest/gtest.h>

#include <cmath>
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

}  // namespace
}  // namespace tavelox::molecules
