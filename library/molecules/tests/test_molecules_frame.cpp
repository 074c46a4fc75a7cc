// The conversion frame and the single steps: the spherical direction table,
// spherical and Z-matrix placements worked by hand (straight chains and
// atoms beside them included), the crystal path against
// x = XCentre + O E p, the frame's delivery (in place, into an emptied result
// record, the input untouched) and a table of refused inputs with their
// messages.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "foundations/small_geometry_vectors.h"
#include "molecules/tests/test_molecules_support.h"

namespace tavelox::molecules {
namespace {

using test::cell_of;
using test::error_text;
using test::molecule_of;

// A tolerance of 0 demands exact equality, which the tests use for values that are set rather than
// computed. The checks do not abort, so one failure still shows the other components, and the text
// in what names the atom, since the reported line is always the one in this loop.
void expect_xyz(const Vec3<float>& got, const Vec3<float>& want, float tol, const std::string& what) {
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tol) << what << " component " << k;
}

// Spherical triples are distance, theta from +z and phi from +x towards +y, both angles in
// degrees. The rows cover the origin, both ends of z, the directions along x and y and one
// diagonal, so a swapped axis or a wrong sign shows up in a row of its own.
TEST(CartesianToSpherical, DirectionTable) {
  const float r2 = std::sqrt(2.0f);
  struct Case {
    // The pair is read in both directions: xyz is the input of the first conversion and also the
    // expected result of the way back.
    Vec3<float> xyz, sph;
  };
  // The rows with a choice in them are the origin, where both angles are 0, the -x direction,
  // where phi is +180 and not -180, and the last one. There x and y are 1e-7 beside z = 3, so the
  // plain angle in the plane would be -45, but an atom that close to the axis gets phi 0.
  const Case cases[] = {{{0, 0, 0}, {0, 0, 0}},     {{0, 0, 2}, {2, 0, 0}},    {{0, 0, -2}, {2, 180, 0}},
                        {{1, 0, 0}, {1, 90, 0}},    {{0, 1, 0}, {1, 90, 90}},  {{-1, 0, 0}, {1, 90, 180}},
                        {{0, -1, 0}, {1, 90, -90}}, {{1, 1, 0}, {r2, 90, 45}}, {{1e-7f, -1e-7f, 3}, {3, 0, 0}}};
  std::vector<Vec3<float>> xyz;
  // Each row becomes one atom, so a single call converts the whole table and atom i + 1 in a
  // failure text is row i.
  for (const Case& c : cases) xyz.push_back(c.xyz);
  Molecule_Type m = molecule_of(xyz);
  Cartesian_to_Spherical(m);
  ASSERT_FALSE(Molecules_Error) << error_text();
  EXPECT_EQ(m.Coordinates_Type, "S");
  // The tolerance covers angles in degrees as well as distances, hence ten times the one used for
  // the Cartesian triples on the way back.
  for (std::size_t i = 0; i < std::size(cases); ++i) expect_xyz(m.Atom_Coor[i], cases[i].sph, 2e-5f, "atom " + std::to_string(i + 1));
  // And back: the Cartesian triples within rounding.
  Spherical_to_Cartesian(m);
  ASSERT_FALSE(Molecules_Error) << error_text();
  // The last row comes back on the z axis, because its phi was dropped; the 1e-7 it loses in x and
  // y is well inside 2e-6.
  for (std::size_t i = 0; i < std::size(cases); ++i) expect_xyz(m.Atom_Coor[i], cases[i].xyz, 2e-6f, "back " + std::to_string(i + 1));
}

TEST(CartesianToSpherical, TolerancePutsNearAxisAtomsAtPhiZero) {
  // The value 0.01 lies between the offsets used below: the atoms at 0.005 count as on the axis
  // and the one at 0.02 does not.
  small_geometry::Set_Tolerance_Geom(0.01f);
  // 0.005 rad from +z and from -z, and 0.02 rad from +z.
  Molecule_Type m = molecule_of({{std::sin(0.005f), 0, std::cos(0.005f)}, {0, std::sin(0.005f), -std::cos(0.005f)},
                                 {0, std::sin(0.02f), std::cos(0.02f)}});
  Cartesian_to_Spherical(m);
  // Atom 1 lies in the xz plane and would have phi 0 by plain calculation too. Atom 2, beside -z
  // with y positive, is the one that tells the rule from the calculation, which would give 90.
  EXPECT_EQ(m.Atom_Coor[0][2], 0.0f);
  // Theta stays as computed; the single-precision arc cosine this close to the
  // axis is good to about 0.001 degree.
  EXPECT_NEAR(m.Atom_Coor[0][1], 0.005f * 57.29578f, 2e-3f);
  EXPECT_EQ(m.Atom_Coor[1][2], 0.0f);
  // Outside the tolerance the direction is kept: x = 0 and y > 0 give phi 90.
  EXPECT_NEAR(m.Atom_Coor[2][2], 90.0f, 1e-3f);
}

TEST(SphericalToCartesian, HandWorkedTriples) {
  // The last triple works out as x = 2 sin 60 cos 30 = 1.5, y = 2 sin 60 sin 30 = 0.866 and z = 2
  // cos 60 = 1. The first has angles that must not matter at distance 0, the second a phi that
  // must not matter at theta 0.
  Molecule_Type m = molecule_of({{0, 33, 71}, {2, 0, 45}, {3, 90, 90}, {-1.5f, 90, 0}, {2, 60, 30}}, 'S');
  Spherical_to_Cartesian(m);
  ASSERT_FALSE(Molecules_Error) << error_text();
  // Exact zeros are asked for here, so the angles 33 and 71 may leave no trace at all.
  expect_xyz(m.Atom_Coor[0], {0, 0, 0}, 0, "distance 0");
  expect_xyz(m.Atom_Coor[1], {0, 0, 2}, 1e-7f, "theta 0");
  expect_xyz(m.Atom_Coor[2], {0, 3, 0}, 1e-6f, "theta 90 phi 90");
  expect_xyz(m.Atom_Coor[3], {-1.5f, 0, 0}, 1e-6f, "negative distance mirrored");
  expect_xyz(m.Atom_Coor[4], {1.5f, std::sqrt(3.0f) / 2, 1}, 1e-6f, "60, 30");
}

TEST(ZmatrixToCartesian, PlacesByHandWorkedRules) {
  // Atom 3 bonded to atom 1 and to atom 2; atom 4 at torsions 0, 180, +-90
  // about the chain 4-3-2-1 (N1 3, N2 2, N3 1).
  struct Case {
    // The reference row given for atom 3. Its first entry decides which atom it is bonded to: 1
    // means atom 1, while both 2 and 0 lead to atom 2.
    Vec3<int> conn3;
    float torsion;
    Vec3<float> atom3, atom4;
  };
  // Sine and cosine of 45 degrees, the offset of a unit bond lying on a diagonal.
  const float s = std::sqrt(0.5f);
  // With atom 3 bonded to atom 2 it stands at (1, 1, 0), and atom 4 moves on the unit circle
  // around it in the plane y = 1, at (1 - cos t, 1, -sin t) for torsion t. So t = 0 gives (0, 1,
  // 0), t = 180 gives (2, 1, 0) and t = 45 gives (1 - s, 1, -s).
  const Case cases[] = {
      // Atom 3 at 90 degrees from atom 2 about atom 1; atom 4 eclipsed with atom 1.
      {{1, 0, 0}, 0, {0, 1, 0}, {-s, 1 - s, 0}},
      {{2, 1, 0}, 0, {1, 1, 0}, {0, 1, 0}},
      {{2, 1, 0}, 180, {1, 1, 0}, {2, 1, 0}},
      // (N2 - N1) x (N3 - N2) is -z here: a positive torsion turns atom 4 to -z.
      {{0, 0, 0}, 90, {1, 1, 0}, {1, 1, -1}},
      {{2, 1, 0}, -90, {1, 1, 0}, {1, 1, 1}},
      // 270 degrees is the torsion -90.
      {{2, 1, 0}, 270, {1, 1, 0}, {1, 1, 1}},
      {{2, 1, 0}, 45, {1, 1, 0}, {1 - s, 1, -s}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("conn3 " + std::to_string(c.conn3[0]) + " torsion " + std::to_string(c.torsion));
    // The surplus numbers are there to be ignored: atom 1 goes to the origin in spite of 5, 7, 9,
    // atom 2 uses only its distance, and atom 3 its distance and angle but not the 12.
    Molecule_Type m = molecule_of({{5, 7, 9}, {1, 33, 44}, {1, 90, 12}, {1, 90, c.torsion}}, 'Z');
    // The rows of atoms 1 and 2 hold references that make no sense for them. They must neither
    // cause a refusal nor survive the conversion, as the checks on Conn below show.
    m.Conn = {{4, 4, 4}, {3, 3, 3}, c.conn3, {3, 2, 1}};
    Zmatrix_to_Cartesian(m);
    ASSERT_FALSE(Molecules_Error) << error_text();
    EXPECT_EQ(m.Coordinates_Type, "C");
    expect_xyz(m.Atom_Coor[0], {0, 0, 0}, 0, "atom 1");
    expect_xyz(m.Atom_Coor[1], {1, 0, 0}, 0, "atom 2");
    expect_xyz(m.Atom_Coor[2], c.atom3, 1e-6f, "atom 3");
    expect_xyz(m.Atom_Coor[3], c.atom4, 1e-6f, "atom 4");
    // The conversion writes the reference rows of the first three atoms in a standard form,
    // whatever was given, so the result describes the placement really used.
    EXPECT_EQ(m.Conn[0], (Vec3<int>{0, 0, 0}));
    EXPECT_EQ(m.Conn[1], (Vec3<int>{1, 0, 0}));
    // The row of atom 3 is completed from its first entry: {1, 0, 0} becomes {1, 2, 0}, and {0, 0,
    // 0} becomes {2, 1, 0}.
    EXPECT_EQ(m.Conn[2], c.conn3[0] == 1 ? (Vec3<int>{1, 2, 0}) : (Vec3<int>{2, 1, 0}));
    // From atom 4 on the given references are the ones used, and they stay as they were.
    EXPECT_EQ(m.Conn[3], (Vec3<int>{3, 2, 1}));
  }
}

TEST(ZmatrixToCartesian, KeepsAnAtomWithoutReferencesAndPlacesOnlyTheAtomsPresent) {
  Molecule_Type m = molecule_of({{0, 0, 0}, {1.2f, 0, 0}, {1.1f, 100, 0}, {1.5f, 110, 60}}, 'Z');
  // A zero in one of the three places is enough to make the atom count as unreferenced, although 3
  // and 1 are valid atoms. This differs from a negative number or one beyond the atoms, which is
  // refused.
  m.Conn[3] = {3, 0, 1};
  Zmatrix_to_Cartesian(m);
  ASSERT_FALSE(Molecules_Error) << error_text();
  expect_xyz(m.Atom_Coor[3], {1.5f, 110, 60}, 0, "unreferenced atom keeps its triple");
  // One and two atoms are complete molecules here: the placement must stop at the atoms present
  // and not reach for a second or third one.
  for (int n : {1, 2}) {
    Molecule_Type small = molecule_of(std::vector<Vec3<float>>(static_cast<std::size_t>(n), {1.4f, 30, 40}), 'Z');
    Zmatrix_to_Cartesian(small);
    ASSERT_FALSE(Molecules_Error) << error_text();
    expect_xyz(small.Atom_Coor[0], {0, 0, 0}, 0, "atom 1");
    // Only the distance 1.4 counts for atom 2, which goes on the x axis; its 30 and 40 are unused.
    if (n == 2) expect_xyz(small.Atom_Coor[1], {1.4f, 0, 0}, 0, "atom 2");
  }
}

TEST(ZmatrixToCartesian, RefusesReferencesOutsideTheMoleculeAndDegenerateFrames) {
  struct Case {
    const char* what;
    std::vector<Vec3<float>> z;
    // Index 0 of this list belongs to atom 4. Atom 3 has the same row in all cases and is filled
    // in by the loop.
    std::vector<Vec3<int>> conn;  // atoms 4 on
    const char* message;
  };
  // In the third case atom 2 has distance 0 and so falls on atom 1, leaving atom 4 no direction to
  // measure its angle from. In the fourth, atoms 1, 2 and 4 stand at x = 0, 1 and 2 while atom 3
  // is at (1, 1, 0), so atom 5 has a direction but no plane for its torsion, and its bond angle of
  // 90 needs one.
  const Case cases[] = {
      {"N1 beyond the atoms",
       {{0, 0, 0}, {1, 0, 0}, {1, 90, 0}, {1, 90, 30}},
       {{9, 2, 1}},
       "Error in Zmatrix_to_Cartesian: the connectivity is wrong for atom: A4"},
      {"negative N3",
       {{0, 0, 0}, {1, 0, 0}, {1, 90, 0}, {1, 90, 30}},
       {{3, 2, -1}},
       "Error in Zmatrix_to_Cartesian: the connectivity is wrong for atom: A4"},
      {"N1 and N2 at one place",
       {{0, 0, 0}, {0, 0, 0}, {1, 90, 0}, {1, 90, 30}},
       {{1, 2, 3}},
       "Error in Zmatrix_to_Cartesian: coincident reference atoms for atom: A4"},
      // Atom 3 stands off the line of atoms 4, 2 and 1, so that line fixes
      // no plane for atom 5.
      {"reference atoms in a line",
       {{0, 0, 0}, {1, 0, 0}, {1, 90, 0}, {1, 180, 0}, {1, 90, 30}},
       {{2, 1, 3}, {4, 2, 1}},
       "Error in Zmatrix_to_Cartesian: reference atoms in a line for atom: A5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A successful call leaves an earlier error standing, and the loop expects a failure in each
    // round, so the text of the round before must go first.
    Clear_Error_Molecules();
    Molecule_Type m = molecule_of(c.z, 'Z');
    m.Conn[2] = {2, 1, 0};
    for (std::size_t k = 0; k < c.conn.size(); ++k) m.Conn[3 + k] = c.conn[k];
    // The whole record is kept, references included, because a refusal must not leave the first
    // atoms already placed in m.
    const Molecule_Type before = m;
    // The result record starts with an atom in it; otherwise the check that it is emptied would
    // pass without the call doing anything.
    Molecule_Type out = molecule_of({{1, 1, 1}});
    Zmatrix_to_Cartesian(m, out);
    EXPECT_EQ(error_text(), c.message);
    EXPECT_EQ(out, Molecule_Type{});
    // The in-place form meets the same refusal after some atoms could already have been placed, so
    // equality with the copy shows that partial work is not delivered.
    Zmatrix_to_Cartesian(m);
    EXPECT_EQ(m, before);
  }
  // On the line of its references an atom needs no plane: bond angle 180.
  Molecule_Type line = molecule_of({{0, 0, 0}, {1, 0, 0}, {1, 180, 0}, {2, 180, 0}}, 'Z');
  // With both angles at 180 the atoms follow each other along x at 0, 1, 2 and 2 + 2 = 4.
  line.Conn[2] = {2, 1, 0};
  line.Conn[3] = {3, 2, 1};
  Clear_Error_Molecules();
  Zmatrix_to_Cartesian(line);
  ASSERT_FALSE(Molecules_Error) << error_text();
  expect_xyz(line.Atom_Coor[3], {4, 0, 0}, 1e-6f, "atom on the line");
}

// Distances of the placed atoms against closed forms: |i - j| for each pair.
struct Pair_Distance {
  // Atom numbers count from 1, as in the labels and the reference rows, so the loops subtract 1
  // before indexing Atom_Coor.
  int i, j;
  float d;
};

// The cases compare distances instead of coordinates. The first atom off a straight start may take
// any plane through the line, so its position is not determined, but the distances are the same
// for each choice.
TEST(ZmatrixToCartesian, StraightChainsAndTheAtomsBesideThem) {
  // The law of cosines for a hydrogen and the far carbon: bonds of 1.46 and 1.09 enclosing 109.47
  // degrees give about 2.093.
  const float h_c2 = std::sqrt(1.46f * 1.46f + 1.09f * 1.09f - 2 * 1.46f * 1.09f * std::cos(109.47f * 0.017453293f));
  // The hydrogens lie on a circle of radius 1.09 sin 109.47, about 1.028, and are 120 degrees
  // apart. The chord is twice the radius times sin 60, about 1.780.
  const float h_h = 2 * 1.09f * std::sin(109.47f * 0.017453293f) * std::sin(60 * 0.017453293f);
  struct Case {
    const char* what;
    std::vector<Vec3<float>> z;
    std::vector<Vec3<int>> conn;  // atoms 4 on
    std::vector<Pair_Distance> distances;
    // A message means the row must be refused, and its distance list then stays empty.
    const char* message;  // nullptr: placed
  };
  // On a straight chain the distances are sums of bonds: atoms 1 and 4 of the first case are 1.46
  // + 1.2 + 1.38 = 4.04 apart. In the third case atom 4 is accepted as the first atom off the
  // line, and the refusal comes at atom 5, which asks for a torsion against that same line
  // although atom 4 would now offer a plane.
  const Case cases[] = {
      // The Z-matrix of C-C#C-C#C-C in a general orientation: arc cosines
      // of single precision give 179.98 for its straight angles; every atom
      // is put on the line.
      {"chain at 179.98 degrees",
       {{0, 0, 0},
        {1.46f, 0, 0},
        {1.2f, 179.980209f, 0},
        {1.38f, 180, 0},
        {1.2f, 179.980209f, 0},
        {1.46f, 179.972031f, 0}},
       {{3, 2, 1}, {4, 3, 2}, {5, 4, 3}},
       {{1, 3, 2.66f}, {1, 4, 4.04f}, {1, 5, 5.24f}, {1, 6, 6.70f}, {3, 6, 4.04f}},
       nullptr},
      // Acetonitrile: the first hydrogen turns about the straight C-C#N,
      // which fixes no plane; the other two refer to it.
      {"methyl hydrogens after a straight chain",
       {{0, 0, 0}, {1.46f, 0, 0}, {1.16f, 180, 0}, {1.09f, 109.47f, 0}, {1.09f, 109.47f, 120}, {1.09f, 109.47f, -120}},
       {{1, 2, 3}, {1, 2, 4}, {1, 2, 4}},
       {{1, 4, 1.09f},
        {1, 5, 1.09f},
        {1, 6, 1.09f},
        {2, 4, h_c2},
        {2, 5, h_c2},
        {2, 6, h_c2},
        {4, 5, h_h},
        {4, 6, h_h},
        {5, 6, h_h}},
       nullptr},
      // The same with the torsions of the second and third hydrogen about
      // C-C#N: N at 179.98 degrees stands 4e-4 A off the line, a plane of
      // rounding noise that places nothing.
      {"torsion about a straight chain beside an atom off it",
       {{0, 0, 0},
        {1.46f, 0, 0},
        {1.16f, 179.980209f, 0},
        {1.09f, 109.47f, 0},
        {1.09f, 109.47f, 120},
        {1.09f, 109.47f, -120}},
       {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
       {},
       "Error in Zmatrix_to_Cartesian: reference atoms in a line for atom: A5"},
      // The first atom off a straight start: any plane through the line.
      {"first atom off a straight start",
       {{0, 0, 0}, {1, 0, 0}, {1, 180, 0}, {1, 90, 30}},
       {{3, 2, 1}},
       {{3, 4, 1}, {2, 4, std::sqrt(2.0f)}, {1, 4, std::sqrt(5.0f)}},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The flag is tested after each conversion, so an expected refusal in one row would otherwise
    // count as a failure of the next.
    Clear_Error_Molecules();
    Molecule_Type m = molecule_of(c.z, 'Z');
    m.Conn[2] = {2, 1, 0};
    for (std::size_t k = 0; k < c.conn.size(); ++k) m.Conn[3 + k] = c.conn[k];
    Zmatrix_to_Cartesian(m);
    // A refused molecule keeps its letter Z, and its triples are still lengths and angles, so
    // going on to the distances would compare numbers without meaning.
    if (c.message) {
      EXPECT_EQ(error_text(), c.message);
      EXPECT_EQ(m.Coordinates_Type, "Z");
      continue;
    }
    EXPECT_FALSE(Molecules_Error) << error_text();
    // Leaving only this round, instead of an ASSERT that ends the test, lets the remaining chains
    // still report.
    if (Molecules_Error) continue;
    for (const Pair_Distance& p : c.distances)
      EXPECT_NEAR(test::distance(m.Atom_Coor[static_cast<std::size_t>(p.i - 1)],
                                 m.Atom_Coor[static_cast<std::size_t>(p.j - 1)]),
                  p.d, 1e-3f)
          << p.i << "-" << p.j;
  }
}

// A straight start whose bond angles of 180 degrees come as the single-
// precision arc cosine leaves them, one or four units in the last place of the
// cosine short (179.980209, 179.960434), for bonds of 1.5 and 1.91 A: atoms
// 3 and 4 stay on the line, atom 5 (135 degrees from atom 3 about atom 4)
// takes any plane through it and atom 6 (90 degrees, torsion -90) the plane
// of atoms 5, 4 and 3. Every distance against the straight chain built in
// double precision with numpy 1.24.2 (the rounded angles move the exact
// chain by at most 6e-4 A).
TEST(ZmatrixToCartesian, RoundedStraightAnglesKeepTheStartOnItsLine) {
  struct Case {
    const char* what;
    // One length d serves the three bonds of the line, 1-2, 2-3 and 3-4; angle3 and angle4 are the
    // nominally straight angles of atoms 3 and 4.
    float d, angle3, angle4;
  };
  // Taken literally, the rounded angles put an atom visibly off the line: a bond of 1.5 at
  // 179.960434 degrees ends about 1e-3 A beside it. Mixed rows, with only one of the two angles
  // rounded, show that each atom is judged on its own angle.
  const Case cases[] = {
      {"straight, 1.5 A bonds", 1.5f, 180, 180},
      {"one unit short, 1.5 A bonds", 1.5f, 179.980209f, 179.980209f},
      {"four units short, 1.5 A bonds", 1.5f, 179.960434f, 179.960434f},
      {"atom 3 four units short, 1.5 A bonds", 1.5f, 179.960434f, 180},
      {"straight, 1.91 A bonds", 1.91f, 180, 180},
      {"one unit short, 1.91 A bonds", 1.91f, 179.980209f, 179.980209f},
      {"four units short, 1.91 A bonds", 1.91f, 179.960434f, 179.960434f},
      {"atom 4 four units short, 1.91 A bonds", 1.91f, 180, 179.960434f},
  };
  // All 15 pairs of the six atoms, so the shape is fixed up to a mirror image. As a check, 3-5
  // follows from bonds 1.5 and 1.4 enclosing 135 degrees: the root of 2.25 + 1.96 + 2.970 is
  // 2.6795. And 4-6 is the root of 1.4² + 1.2², that is 1.8439, since the angle at atom 5 is 90.
  const std::vector<Pair_Distance> straight_15 = {
      {1, 2, 1.5f},      {1, 3, 3.0f},      {1, 4, 4.5f},      {1, 5, 5.578490f}, {1, 6, 5.706097f},
      {2, 3, 1.5f},      {2, 4, 3.0f},      {2, 5, 4.110924f}, {2, 6, 4.282487f}, {3, 4, 1.5f},
      {3, 5, 2.679524f}, {3, 6, 2.935958f}, {4, 5, 1.4f},      {4, 6, 1.843909f}, {5, 6, 1.2f}};
  // Pairs 4-5, 5-6 and 4-6 equal those of the shorter chain, because they do not involve the bonds
  // of the line.
  const std::vector<Pair_Distance> straight_191 = {
      {1, 2, 1.91f},     {1, 3, 3.82f},     {1, 4, 5.73f},     {1, 5, 6.792475f}, {1, 6, 6.897661f},
      {2, 3, 1.91f},     {2, 4, 3.82f},     {2, 5, 4.910765f}, {2, 6, 5.055256f}, {3, 4, 1.91f},
      {3, 5, 3.064263f}, {3, 6, 3.290852f}, {4, 5, 1.4f},      {4, 6, 1.843909f}, {5, 6, 1.2f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear_Error_Molecules();
    Molecule_Type m = molecule_of(
        {{0, 0, 0}, {c.d, 0, 0}, {c.d, c.angle3, 0}, {c.d, c.angle4, 0}, {1.4f, 135, 0}, {1.2f, 90, -90}}, 'Z');
    // Each atom from 4 on refers to the three before it, nearest first. Atom 5 thus has the
    // straight part 4, 3, 2 as its references, and atom 6 has 5, 4, 3, which is bent at atom 4 and
    // does fix a plane.
    m.Conn = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}, {4, 3, 2}, {5, 4, 3}};
    Zmatrix_to_Cartesian(m);
    EXPECT_FALSE(Molecules_Error) << error_text();
    if (Molecules_Error) continue;
    // Comparing floats for equality is sound here: 1.5 is exact in binary and the rows hold the
    // very same literal.
    for (const Pair_Distance& p : c.d == 1.5f ? straight_15 : straight_191)
      EXPECT_NEAR(test::distance(m.Atom_Coor[static_cast<std::size_t>(p.i - 1)],
                                 m.Atom_Coor[static_cast<std::size_t>(p.j - 1)]),
                  p.d, 2e-3f)
          << p.i << "-" << p.j;
  }
}

TEST(CrystalPath, FractionalAndCartesianFollowTheCentreAndOrientation) {
  // The angle of 100 makes the axes oblique, so that a conversion treating fractions as plain
  // multiples along x, y and z would not pass.
  const cell::Cell_Type cell = cell_of(5, 6, 7, 90, 100, 90);
  // Atom 2 is atom 1 plus a whole edge along a, which makes its offset from the centre exactly the
  // vector a.
  Molecule_Type m = molecule_of({{0.25f, 0.5f, 0.125f}, {1.25f, 0.5f, 0.125f}, {0.3f, 0.6f, 0.2f}}, 'F');
  // This selects the path through centre and orientation. A free molecule is instead oriented on
  // its own first atoms, as the refusals naming Fix_Orient_Cartesian show.
  m.In_Crystal = true;
  m.XCentre = {0.25f, 0.5f, 0.125f};
  m.TypeAngles = "P";
  // Zero angles give the identity matrix, so the result in c is the cell's own Cartesian frame,
  // merely shifted to the centre.
  m.Orient = {0, 0, 0};
  Molecule_Type c;
  Fractional_to_Cartesian(m, cell, c);
  ASSERT_FALSE(Molecules_Error) << error_text();
  expect_xyz(c.Atom_Coor[0], {0, 0, 0}, 0, "atom at the centre");
  // One cell edge a away, not reduced into the cell.
  expect_xyz(c.Atom_Coor[1], {cell.Cr_Orth_cel[0][0], cell.Cr_Orth_cel[1][0], cell.Cr_Orth_cel[2][0]}, 1e-6f, "edge a");
  // The matrix built from the angles is stored in the result and marked as set, so that a later
  // step can use it without building it again.
  EXPECT_TRUE(c.Euler_Matrix_Set);
  EXPECT_EQ(c.Euler_Matrix, (Mat3<float>{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
  EXPECT_FALSE(m.Euler_Matrix_Set);  // the input untouched
  EXPECT_EQ(m.Coordinates_Type, "F");
  // A stored matrix is used as stored, whatever the angles say.
  Molecule_Type quarter = m;
  // The angles are still all 0 and would give the identity. The flag makes the stored quarter turn
  // about z win.
  quarter.Euler_Matrix_Set = true;
  quarter.Euler_Matrix = {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
  Fractional_to_Cartesian(quarter, cell);
  // The edge a is the first column of Cr_Orth_cel, not its first row.
  const Vec3<float> a{cell.Cr_Orth_cel[0][0], cell.Cr_Orth_cel[1][0], cell.Cr_Orth_cel[2][0]};
  // The transpose is what matters: M^T a is (a1, -a0, a2), while M a would be (-a1, a0, a2). A
  // mix-up of the two flips both signs.
  expect_xyz(quarter.Atom_Coor[1], {a[1], -a[0], a[2]}, 1e-6f, "M^T a");
  // Back to the fractional positions.
  Cartesian_to_Fractional(c, cell);
  ASSERT_FALSE(Molecules_Error) << error_text();
  // Atom 2 must come back as 1.25 in x and not 0.25: the way back does not reduce positions into
  // the cell either.
  for (std::size_t i = 0; i < 3; ++i) expect_xyz(c.Atom_Coor[i], m.Atom_Coor[i], 1e-6f, "round trip");
}

TEST(ConversionFrame, DeliversInPlaceOrIntoAnEmptiedRecordAndKeepsAFlagSetBefore) {
  const Molecule_Type s = molecule_of({{1, 90, 0}, {2, 90, 90}}, 'S');
  // Three atoms against the two of the input, so anything left from the old contents would show in
  // the count or the arrays.
  Molecule_Type out = molecule_of({{9, 9, 9}, {8, 8, 8}, {7, 7, 7}});
  Spherical_to_Cartesian(s, out);
  ASSERT_FALSE(Molecules_Error);
  EXPECT_EQ(out.N_Atoms, 2);
  EXPECT_EQ(out.Atom_Label, s.Atom_Label);
  EXPECT_EQ(out.Atom_Occ, s.Atom_Occ);
  EXPECT_EQ(out.Coordinates_Type, "C");
  expect_xyz(out.Atom_Coor[1], {0, 2, 0}, 1e-6f, "result");
  // The same record given twice converts in place.
  Molecule_Type twice = s;
  // With input and result being one record, emptying the result before the input has been read
  // would lose the atoms. Equality with the two-record result shows that this does not happen.
  Spherical_to_Cartesian(twice, twice);
  EXPECT_EQ(twice, out);
  // A flag set before a successful call stays, with its text.
  test::set_earlier_failure();
  Molecule_Type in_place = s;
  Spherical_to_Cartesian(in_place);
  EXPECT_EQ(in_place, out);
  // Success does not reset the flag. A caller who wants to judge a single call has to clear it
  // beforehand, as the loops and the parametrised test do.
  EXPECT_EQ(error_text(), "an earlier failure");
}

// Each refused input: the message, the input unchanged and a given result
// record empty afterwards.
struct BadInput {
  // Becomes the last part of the test name, so it has to be unique in the table and made of
  // letters, digits and underscores only.
  std::string name;
  // Builds the input anew at each call and must give equal records each time, because the test
  // compares its copy with a second one at the end.
  std::function<Molecule_Type()> make;
  std::function<void(Molecule_Type&)> in_place;
  // The input is const here; the second argument is the result record, which must be empty after
  // the refusal.
  std::function<void(const Molecule_Type&, Molecule_Type&)> into;
  std::string message;
};
// Found by GoogleTest through the namespace of the type. It keeps failure output to the row's name
// instead of a dump of the object's bytes.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

// The letter goes in unchecked, in lower case too, which the conversions must refuse just like a
// wrong one.
Molecule_Type letter(const std::vector<Vec3<float>>& xyz, char l) { return molecule_of(xyz, l); }
// Sets nothing but the letter, so the refusal has to come from the missing atoms and not from the
// coordinate type.
Molecule_Type empty_of(char l) {
  Molecule_Type m;
  m.Coordinates_Type[0] = l;
  return m;
}
Molecule_Type short_arrays(char l) {
  Molecule_Type m = molecule_of({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, l);
  m.N_Atoms = 5;  // more atoms than the arrays hold
  return m;
}
// One object built at first use and shared afterwards. Captureless lambdas can reach it, and its
// address stays valid when a conversion takes the cell by pointer.
const cell::Cell_Type& a_cell() {
  static const cell::Cell_Type c = cell_of(6, 7, 8, 90, 95, 90);
  return c;
}
// A cell without any parameters set, which the conversions must recognise before computing with
// it.
const cell::Cell_Type& no_cell() {
  static const cell::Cell_Type c{};
  return c;
}
// Works on its own copy and hands it back. It supplies the crystal information so that rows about
// the cell, the matrix or the atoms get past the check for that information.
Molecule_Type in_crystal(Molecule_Type m) {
  m.In_Crystal = true;
  m.TypeAngles = "E";
  m.Orient = {10, 20, 30};
  return m;
}
// Atom 1 at the origin and a right angle between the other two: as Cartesian input this has a
// valid frame, so a row using it fails only for the reason it is named after.
const std::vector<Vec3<float>> kTri{{0, 0, 0}, {1.5f, 0, 0}, {0, 1.4f, 0}};

// Each row calls the same conversion in both forms and expects one text for the two. Messages are
// compared whole, so spelling and letter case must match what the conversions write, and a change
// of wording there has to be made here as well.
std::vector<BadInput> bad_inputs() {
  using M = Molecule_Type;
  // Several rows fix the order of the checks: an empty record with the wrong letter is refused for
  // its letter, and a count of -2 is treated like none. In the two-step conversions an inner
  // refusal mostly appears as an intermediate failure, (I) or (II) for the step it came from.
  // Zmatrix_to_Fractional on a molecule without crystal information instead passes on the message
  // of Cartesian_to_Fractional.
  return {
      {"SphericalToCartesianLowerCase", [] { return letter(kTri, 's'); },
       [](Molecule_Type& m) { Spherical_to_Cartesian(m); },
       [](const Molecule_Type& m, Molecule_Type& o) { Spherical_to_Cartesian(m, o); },
       "Error in Spherical_to_Cartesian: the input molecule is not in Spherical coordinates"},
      {"SphericalToCartesianNoAtoms", [] { return empty_of('S'); },
       [](Molecule_Type& m) { Spherical_to_Cartesian(m); },
       [](const Molecule_Type& m, Molecule_Type& o) { Spherical_to_Cartesian(m, o); },
       "Error in Spherical_to_Cartesian: No atoms are defined"},
      {"SphericalToCartesianShortArrays", [] { return short_arrays('S'); },
       [](Molecule_Type& m) { Spherical_to_Cartesian(m); },
       [](const Molecule_Type& m, Molecule_Type& o) { Spherical_to_Cartesian(m, o); },
       "Error in Spherical_to_Cartesian: the atom arrays do not hold N_Atoms atoms"},
      {"CartesianToSphericalWrongLetter", [] { return letter(kTri, 'c'); },
       [](Molecule_Type& m) { Cartesian_to_Spherical(m); },
       [](const Molecule_Type& m, Molecule_Type& o) { Cartesian_to_Spherical(m, o); },
       "Error in Cartesian_to_Spherical: the input molecule is not in Cartesian coordinates"},
      {"CartesianToSphericalNoAtoms", [] { return empty_of('C'); },
       [](Molecule_Type& m) { Cartesian_to_Spherical(m); },
       [](const Molecule_Type& m, Molecule_Type& o) { Cartesian_to_Spherical(m, o); },
       "Error in Cartesian_to_Spherical: No atoms are defined"},
      {"ZmatrixToCartesianLowerCase", [] { return letter(kTri, 'z'); },
       [](Molecule_Type& m) { Zmatrix_to_Cartesian(m); },
       [](const Molecule_Type& m, Molecule_Type& o) { Zmatrix_to_Cartesian(m, o); },
       "Error in Zmatrix_to_Cartesian: the input molecule is not a Z-matrix"},
      {"ZmatrixToCartesianNoAtoms", [] { return empty_of('Z'); },
       [](Molecule_Type& m) { Zmatrix_to_Cartesian(m); },
       [](const Molecule_Type& m, Molecule_Type& o) { Zmatrix_to_Cartesian(m, o); },
       "Error in Zmatrix_to_Cartesian: Not atoms are defined"},
      {"FractionalToCartesianWrongLetter", [] { return letter(kTri, 'f'); },
       [](Molecule_Type& m) { Fractional_to_Cartesian(m, a_cell()); },
       [](const Molecule_Type& m, Molecule_Type& o) { Fractional_to_Cartesian(m, a_cell(), o); },
       "Error in Fractional_to_Cartesian: the input molecule is not in fractional coordinates"},
      {"FractionalToCartesianNoAtoms", [] { M m = empty_of('F'); m.N_Atoms = -2; return m; },
       [](Molecule_Type& m) { Fractional_to_Cartesian(m, a_cell()); },
       [](const Molecule_Type& m, Molecule_Type& o) { Fractional_to_Cartesian(m, a_cell(), o); },
       "Error in Fractional_to_Cartesian: No atoms are defined"},
      {"FractionalToCartesianCellNeverBuilt", [] { return in_crystal(letter(kTri, 'F')); },
       [](Molecule_Type& m) { Fractional_to_Cartesian(m, no_cell()); },
       [](const Molecule_Type& m, Molecule_Type& o) { Fractional_to_Cartesian(m, no_cell(), o); },
       "Error in Fractional_to_Cartesian: the cell has not been defined"},
      {"FractionalToCartesianFreeCoincident", [] { return letter({{0.1f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.1f}, {0, 0, 1}}, 'F'); },
       [](Molecule_Type& m) { Fractional_to_Cartesian(m, a_cell()); },
       [](const Molecule_Type& m, Molecule_Type& o) { Fractional_to_Cartesian(m, a_cell(), o); },
       "Error in Fix_Orient_Cartesian: the atoms defining origin and X axis are at the same place"},
      {"FractionalToCartesianFreeInALine", [] { return letter({{0, 0, 0}, {0.1f, 0, 0}, {0.3f, 0, 0}, {0, 1, 0}}, 'F'); },
       [](Molecule_Type& m) { Fractional_to_Cartesian(m, a_cell()); },
       [](const Molecule_Type& m, Molecule_Type& o) { Fractional_to_Cartesian(m, a_cell(), o); },
       "Error in Fix_Orient_Cartesian: the atom defining the Plane XY is in line with the origin and the X axis"},
      {"CartesianToFractionalWrongLetterBeforeCount", [] { return empty_of('F'); },
       [](Molecule_Type& m) { Cartesian_to_Fractional(m, a_cell()); },
       [](const Molecule_Type& m, Molecule_Type& o) { Cartesian_to_Fractional(m, a_cell(), o); },
       "Error in Cartesian_to_Fractional: the input molecule is not in Cartesian coordinates"},
      {"CartesianToFractionalNoAtoms", [] { return empty_of('C'); },
       [](Molecule_Type& m) { Cartesian_to_Fractional(m, a_cell()); },
       [](const Molecule_Type& m, Molecule_Type& o) { Cartesian_to_Fractional(m, a_cell(), o); },
       "Error in Cartesian_to_Fractional: No atoms are defined on molecule variable"},
      {"CartesianToFractionalNotInCrystal", [] { M m = letter(kTri, 'C'); m.XCentre = {0.5f, 0.5f, 0.5f}; m.Orient = {1, 2, 3}; return m; },
       [](Molecule_Type& m) { Cartesian_to_Fractional(m, a_cell()); },
       [](const Molecule_Type& m, Molecule_Type& o) { Cartesian_to_Fractional(m, a_cell(), o); },
       "Error in Cartesian_to_Fractional: the input molecule haven't crystal information"},
      {"CartesianToFractionalCellNeverBuilt", [] { return in_crystal(letter(kTri, 'C')); },
       [](Molecule_Type& m) { Cartesian_to_Fractional(m, no_cell()); },
       [](const Molecule_Type& m, Molecule_Type& o) { Cartesian_to_Fractional(m, no_cell(), o); },
       "Error in Cartesian_to_Fractional: the cell has not been defined"},
      {"CartesianToZmatrixWrongLetter", [] { return letter(kTri, 'S'); },
       [](Molecule_Type& m) { Cartesian_to_Zmatrix(m); },
       [](const Molecule_Type& m, Molecule_Type& o) { Cartesian_to_Zmatrix(m, o); },
       "Error in Cartesian_to_Zmatrix: the input molecule is not in Cartesian coordinates"},
      {"CartesianToZmatrixNoAtoms", [] { return empty_of('C'); },
       [](Molecule_Type& m) { Cartesian_to_Zmatrix(m); },
       [](const Molecule_Type& m, Molecule_Type& o) { Cartesian_to_Zmatrix(m, o); },
       "Error in Cartesian_to_Zmatrix: Not atoms are defined"},
      {"CartesianToZmatrixTwoAtoms", [] { return letter({{0, 0, 0}, {1, 0, 0}}, 'C'); },
       [](Molecule_Type& m) { Cartesian_to_Zmatrix(m); },
       [](const Molecule_Type& m, Molecule_Type& o) { Cartesian_to_Zmatrix(m, o); },
       "Error in Cartesian_to_Zmatrix: You need at least three atoms"},
      {"CartesianToZmatrixFirstAtomOffOrigin", [] { M m = in_crystal(letter({{0.004f, 0, 0}, {1.5f, 0, 0}, {0, 1.4f, 0}}, 'C')); return m; },
       [](Molecule_Type& m) { Cartesian_to_Zmatrix(m); },
       [](const Molecule_Type& m, Molecule_Type& o) { Cartesian_to_Zmatrix(m, o); },
       "Error in Cartesian_to_Zmatrix: First atom not at the origin => a cell has to be provided"},
      {"CartesianToZmatrixZeroReference", [] {
         M m = letter({{0, 0, 0}, {1.5f, 0, 0}, {0, 1.4f, 0}, {1, 1, 1}, {2, 1, 1}}, 'C');
         // Marks the rows in Conn as given, so the conversion has to work with them and cannot
         // escape the bad one.
         m.Connectivity_Set = true;
         // Rows 1 to 4 are valid and atom 5 lacks its third reference. In this direction a zero
         // from atom 4 on is an error, whereas Zmatrix_to_Cartesian leaves such an atom as it is.
         m.Conn = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {1, 2, 3}, {4, 1, 0}};
         return m; },
       [](Molecule_Type& m) { Cartesian_to_Zmatrix(m); },
       [](const Molecule_Type& m, Molecule_Type& o) { Cartesian_to_Zmatrix(m, o); },
       "Error in Cartesian_to_Zmatrix: the connectivity is wrong for atom: A5"},
      {"CartesianToZmatrixReferenceBeyondAtoms", [] {
         M m = letter({{0, 0, 0}, {1.5f, 0, 0}, {0, 1.4f, 0}, {1, 1, 1}}, 'C');
         m.Connectivity_Set = true;
         // Atom 4 names atom 7 in a molecule of four; its other two references are valid.
         m.Conn = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {7, 2, 1}};
         return m; },
       [](Molecule_Type& m) { Cartesian_to_Zmatrix(m); },
       [](const Molecule_Type& m, Molecule_Type& o) { Cartesian_to_Zmatrix(m, o); },
       "Error in Cartesian_to_Zmatrix: the connectivity is wrong for atom: A4"},
      {"CartesianToZmatrixCoincidentAtoms", [] {
         M m = letter({{0, 0, 0}, {1.5f, 0, 0}, {1.5f, 0, 0}, {1, 1, 1}}, 'C');
         m.Connectivity_Set = true;
         // Atom 3 refers to atom 2, which has the same position, so the bond has length 0 and no
         // angle can be measured. The refusal names A3, although atom 4 refers to the same pair.
         m.Conn = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}};
         return m; },
       [](Molecule_Type& m) { Cartesian_to_Zmatrix(m); },
       [](const Molecule_Type& m, Molecule_Type& o) { Cartesian_to_Zmatrix(m, o); },
       "Error in Cartesian_to_Zmatrix: coincident atoms for atom: A3"},
      {"CartesianToZmatrixCrystalFrameInALine", [] { return in_crystal(letter({{0, 0, 0}, {1.5f, 0, 0}, {3, 0, 0}}, 'C')); },
       [](Molecule_Type& m) { Cartesian_to_Zmatrix(m); },
       [](const Molecule_Type& m, Molecule_Type& o) { Cartesian_to_Zmatrix(m, o); },
       "Error in Cartesian_to_Zmatrix: the first three atoms are in a line"},
      {"CartesianToZmatrixMatrixNotARotation", [] {
         M m = in_crystal(letter(kTri, 'C'));
         m.Euler_Matrix_Set = true;
         // Stretches x by 2, so the first row is not of unit length and the transpose would not
         // undo the matrix.
         m.Euler_Matrix = {{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
         return m; },
       [](Molecule_Type& m) { Cartesian_to_Zmatrix(m); },
       [](const Molecule_Type& m, Molecule_Type& o) { Cartesian_to_Zmatrix(m, o); },
       "Error in Cartesian_to_Zmatrix: the orientation matrix is not a rotation"},
      {"CartesianToZmatrixCellNeverBuilt", [] { return in_crystal(letter(kTri, 'C')); },
       [](Molecule_Type& m) { Cartesian_to_Zmatrix(m, &no_cell()); },
       [](const Molecule_Type& m, Molecule_Type& o) { Cartesian_to_Zmatrix(m, o, &no_cell()); },
       "Error in Cartesian_to_Zmatrix: the cell has not been defined"},
      {"SphericalToZmatrixWrongLetter", [] { return letter(kTri, 'C'); },
       [](Molecule_Type& m) { Spherical_to_Zmatrix(m); },
       [](const Molecule_Type& m, Molecule_Type& o) { Spherical_to_Zmatrix(m, o); },
       "Error in Spherical_to_ZMatrix: the input molecule is not in Spherical coordinates"},
      {"SphericalToZmatrixNoAtoms", [] { return empty_of('S'); },
       [](Molecule_Type& m) { Spherical_to_Zmatrix(m); },
       [](const Molecule_Type& m, Molecule_Type& o) { Spherical_to_Zmatrix(m, o); },
       "Error in Spherical_to_ZMatrix: No atoms are defined"},
      {"SphericalToZmatrixTwoAtoms", [] { return letter({{1, 90, 0}, {1, 0, 0}}, 'S'); },
       [](Molecule_Type& m) { Spherical_to_Zmatrix(m); },
       [](const Molecule_Type& m, Molecule_Type& o) { Spherical_to_Zmatrix(m, o); },
       "Error in Spherical_to_Zmatrix: Intermediate procedure fail (II)!"},
      {"ZmatrixToFractionalWrongLetter", [] { return letter(kTri, 'C'); },
       [](Molecule_Type& m) { Zmatrix_to_Fractional(m, a_cell()); },
       [](const Molecule_Type& m, Molecule_Type& o) { Zmatrix_to_Fractional(m, a_cell(), o); },
       "Error in Zmatrix_to_Fractional: the input molecule is not in Zmatrix coordinates"},
      {"ZmatrixToFractionalNoAtoms", [] { return empty_of('Z'); },
       [](Molecule_Type& m) { Zmatrix_to_Fractional(m, a_cell()); },
       [](const Molecule_Type& m, Molecule_Type& o) { Zmatrix_to_Fractional(m, a_cell(), o); },
       "Error in Zmatrix_to_Fractional: No atoms found"},
      {"ZmatrixToFractionalNotInCrystal", [] { return letter({{0, 0, 0}, {1.5f, 0, 0}, {1.4f, 100, 0}}, 'Z'); },
       [](Molecule_Type& m) { Zmatrix_to_Fractional(m, a_cell()); },
       [](const Molecule_Type& m, Molecule_Type& o) { Zmatrix_to_Fractional(m, a_cell(), o); },
       "Error in Cartesian_to_Fractional: the input molecule haven't crystal information"},
      {"SphericalToFractionalWrongLetter", [] { return letter(kTri, 'C'); },
       [](Molecule_Type& m) { Spherical_to_Fractional(m, a_cell()); },
       [](const Molecule_Type& m, Molecule_Type& o) { Spherical_to_Fractional(m, a_cell(), o); },
       "Error in Spherical_to_Fractional: the input molecule is not in Spherical coordinates"},
      {"SphericalToFractionalNoAtoms", [] { return empty_of('S'); },
       [](Molecule_Type& m) { Spherical_to_Fractional(m, a_cell()); },
       [](const Molecule_Type& m, Molecule_Type& o) { Spherical_to_Fractional(m, a_cell(), o); },
       "Error in Spherical_to_Fractional: No atoms are defined"},
      {"SphericalToFractionalNotInCrystal", [] { return letter({{1, 90, 0}, {1, 0, 0}}, 'S'); },
       [](Molecule_Type& m) { Spherical_to_Fractional(m, a_cell()); },
       [](const Molecule_Type& m, Molecule_Type& o) { Spherical_to_Fractional(m, a_cell(), o); },
       "Error in Spherical_to_Fractional: Intermediate procedure fail (II)!"},
      {"ZmatrixToSphericalWrongLetter", [] { return letter(kTri, 'z'); },
       [](Molecule_Type& m) { Zmatrix_to_Spherical(m); },
       [](const Molecule_Type& m, Molecule_Type& o) { Zmatrix_to_Spherical(m, o); },
       "Error in Zmatrix_to_Spherical: the input molecule is not in Zmatrix coordinates"},
      {"ZmatrixToSphericalNoAtoms", [] { return empty_of('Z'); },
       [](Molecule_Type& m) { Zmatrix_to_Spherical(m); },
       [](const Molecule_Type& m, Molecule_Type& o) { Zmatrix_to_Spherical(m, o); },
       "Error in Zmatrix_to_Spherical: No atoms are defined"},
      {"ZmatrixToSphericalDegenerateStep", [] {
         M m = letter({{0, 0, 0}, {0, 0, 0}, {1, 90, 0}, {1, 90, 30}}, 'Z');
         // Atom 2 has distance 0 and falls on atom 1, and atom 4 takes both as references. The
         // first step, to Cartesian, refuses this with its own text, which the caller sees
         // replaced by the intermediate failure.
         m.Conn[3] = {1, 2, 3};
         return m; },
       [](Molecule_Type& m) { Zmatrix_to_Spherical(m); },
       [](const Molecule_Type& m, Molecule_Type& o) { Zmatrix_to_Spherical(m, o); },
       "Error in Zmatrix_to_Spherical: Intermediate procedure fail (I)!"},
      {"FractionalToSphericalWrongLetter", [] { return letter(kTri, 'S'); },
       [](Molecule_Type& m) { Fractional_to_Spherical(m, a_cell()); },
       [](const Molecule_Type& m, Molecule_Type& o) { Fractional_to_Spherical(m, a_cell(), o); },
       "Error in Fractional_to_Spherical: the input molecule is not in Fractional coordinates"},
      {"FractionalToSphericalNoAtoms", [] { return empty_of('F'); },
       [](Molecule_Type& m) { Fractional_to_Spherical(m, a_cell()); },
       [](const Molecule_Type& m, Molecule_Type& o) { Fractional_to_Spherical(m, a_cell(), o); },
       "Error in Fractional_to_Spherical: No atoms are defined"},
      {"FractionalToSphericalDegenerateStep", [] { return letter({{0, 0, 0}, {0, 0, 0}, {0, 0, 1}}, 'F'); },
       [](Molecule_Type& m) { Fractional_to_Spherical(m, a_cell()); },
       [](const Molecule_Type& m, Molecule_Type& o) { Fractional_to_Spherical(m, a_cell(), o); },
       "Error in Fractional_to_Spherical: Intermediate procedure fail (I)!"},
      {"FractionalToZmatrixWrongLetter", [] { return letter(kTri, 'Z'); },
       [](Molecule_Type& m) { Fractional_to_Zmatrix(m, a_cell()); },
       [](const Molecule_Type& m, Molecule_Type& o) { Fractional_to_Zmatrix(m, a_cell(), o); },
       "Error in Fractional_to_Zmatrix: the input molecule is not in Fractional coordinates"},
      {"FractionalToZmatrixNoAtoms", [] { return empty_of('F'); },
       [](Molecule_Type& m) { Fractional_to_Zmatrix(m, a_cell()); },
       [](const Molecule_Type& m, Molecule_Type& o) { Fractional_to_Zmatrix(m, a_cell(), o); },
       "Error in Fractional_to_Zmatrix: No atoms are defined"},
      {"FractionalToZmatrixTwoAtomsInCrystal", [] { return in_crystal(letter({{0.1f, 0.1f, 0.1f}, {0.2f, 0.1f, 0.1f}}, 'F')); },
       [](Molecule_Type& m) { Fractional_to_Zmatrix(m, a_cell()); },
       [](const Molecule_Type& m, Molecule_Type& o) { Fractional_to_Zmatrix(m, a_cell(), o); },
       "Error in Fractional_to_Zmatrix: Intermediate procedure fail (II)!"},
      {"FixReferenceSameOriginAndAxis", [] { return letter(kTri, 'C'); },
       [](Molecule_Type& m) { Fix_Reference(m, 2, 2, 3); },
       [](const Molecule_Type& m, Molecule_Type& o) { Fix_Reference(m, o, 2, 2, 3); },
       "The atom defining origin and X axis is the same"},
      {"FixReferenceDefaultsInTheChecks", [] { return letter(kTri, 'C'); },
       [](Molecule_Type& m) { Fix_Reference(m, std::nullopt, std::nullopt, 2); },
       [](const Molecule_Type& m, Molecule_Type& o) { Fix_Reference(m, o, std::nullopt, std::nullopt, 2); },
       "The atom defining the Plane XY is equal to the origin or that define the X axis"},
      {"FixReferenceAtomBeyondTheMolecule", [] { return letter(kTri, 'C'); },
       [](Molecule_Type& m) { Fix_Reference(m, 1, 4, 2); },
       [](const Molecule_Type& m, Molecule_Type& o) { Fix_Reference(m, o, 1, 4, 2); },
       "The atom number 4 defining the reference frame is not in the molecule of 3 atoms"},
      {"FixReferenceAtomZero", [] { return letter(kTri, 'C'); },
       [](Molecule_Type& m) { Fix_Reference(m, 0, 2, 3); },
       [](const Molecule_Type& m, Molecule_Type& o) { Fix_Reference(m, o, 0, 2, 3); },
       "The atom number 0 defining the reference frame is not in the molecule of 3 atoms"},
      {"FixOrientNoAtoms", [] { return empty_of('C'); },
       [](Molecule_Type& m) { Fix_Orient_Cartesian(m); },
       [](const Molecule_Type& m, Molecule_Type& o) { Fix_Orient_Cartesian(m, o); },
       "Error in Fix_Reference: The optional variable was not dimensioned!"},
      {"FixOrientInALine", [] { return letter({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 1}}, 'C'); },
       [](Molecule_Type& m) { Fix_Orient_Cartesian(m); },
       [](const Molecule_Type& m, Molecule_Type& o) { Fix_Orient_Cartesian(m, o); },
       "Error in Fix_Orient_Cartesian: the atom defining the Plane XY is in line with the origin and the X axis"},
      {"FixOrientTwoCoincidentAtoms", [] { return letter({{1, 2, 3}, {1, 2, 3}}, 'C'); },
       [](Molecule_Type& m) { Fix_Orient_Cartesian(m); },
       [](const Molecule_Type& m, Molecule_Type& o) { Fix_Orient_Cartesian(m, o); },
       "Error in Fix_Orient_Cartesian: the atoms defining origin and X axis are at the same place"},
  };
}

// Adds nothing to the fixture but the parameter; each row of the table runs as a test of its own.
class RefusedInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(RefusedInput, GivesItsMessageLeavesTheInputAndEmptiesTheResult) {
  const BadInput& c = GetParam();
  // Kept const and used as the input of the second form, so the same record serves as reference
  // for the first call and as subject of the last check.
  const Molecule_Type original = c.make();
  Molecule_Type in_place = original;
  c.in_place(in_place);
  EXPECT_EQ(error_text(), c.message);
  EXPECT_EQ(in_place, original);
  // Without this the text from the in-place call would still stand, and the second message check
  // would pass even if the other form reported nothing.
  Clear_Error_Molecules();
  // Starts with two atoms, so that an empty record afterwards is the work of the call.
  Molecule_Type out = molecule_of({{9, 9, 9}, {8, 8, 8}});
  c.into(original, out);
  EXPECT_EQ(error_text(), c.message);
  EXPECT_EQ(out, Molecule_Type{});
  // Compares with a freshly built input, since original itself was the argument and cannot vouch
  // for its own state.
  EXPECT_EQ(original, c.make());
}

// The name function puts the row's name in place of a running index, so a single refusal can be
// picked by a filter and keeps its name when rows are added.
INSTANTIATE_TEST_SUITE_P(Messages, RefusedInput, ::testing::ValuesIn(bad_inputs()),
                         [](const ::testing::TestParamInfo<BadInput>& i) { return i.param.name; });

}  // namespace
}  // namespace tavelox::molecules
