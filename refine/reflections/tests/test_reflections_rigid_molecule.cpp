// Z-matrix molecules of rigid groups: Cartesian -> Z-matrix -> Cartesian
// keeps every distance, angle and torsion (water, a closed benzene ring, a
// five-atom chain), each placed torsion comes back from
// Torsion_Angle_4Points, torsions are one modulo 360, the connectivity
// rules, the refused groups, and the molecule listing.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crystal/geometry.h"
#include "foundations/textio_units.h"
#include "refine/job/job_front_end.h"
#include "refine/reflections/tests/test_reflections_rigid_support.h"

namespace refine::reflections::test {
namespace {

namespace tio = tavelox::textio;

// Takes molecules from Cartesian axes to a Z-matrix and back, and checks what has to survive the
// trip, then the connectivity rules, the refused groups and the printed listing. The small helpers
// build a cell and a Cartesian molecule, and measure distances and angles independently of the
// code under test. The round trip works on plain molecule records, whereas the refusal and group
// listing tests go through the atom table, where Set_Rigid_Body_Groups has to run before
// Build_Rigid_Group_Coordinates. Molecule_Rb_Error is a shared flag, so it is cleared before the
// calls whose outcome it reports.
tavelox::cell::Cell_Type cell_of(std::array<float, 6> c) {
  tavelox::cell::Cell_Type cell;
  tavelox::cell::Set_Unit_Cell({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, cell, "A");
  return cell;
}

// The record is sized first, since the loop writes by index into its arrays. The unit Euler matrix
// means that the molecule starts unrotated, and the type is the first letter of the label, so this
// helper suits elements with one-letter symbols.
Molecule_Rb_Type cartesian(const std::vector<std::pair<std::string, Vec3<float>>>& atoms) {
  Molecule_Rb_Type m;
  Reset_Molecule_Rb(m, static_cast<int>(atoms.size()));
  m.Name = "TEST";
  m.Coor_Type = "C";
  m.Euler_Mat = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    m.Atom_Label[i] = atoms[i].first;
    m.Atom_Type[i] = atoms[i].first.substr(0, 1);
    m.Coor[i] = atoms[i].second;
    m.Biso[i] = 1.0f, m.Occ[i] = 1.0f;
  }
  return m;
}

// Plain Euclidean distance, meaningful for Cartesian coordinates but not for fractional ones or
// Z-matrix rows.
float distance(const Vec3<float>& a, const Vec3<float>& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}
// The angle at the middle point b, in degrees. The cosine is clamped because rounding can carry it
// just past 1 or -1 for points on a line, where acos would give NaN. Neither a nor c may coincide
// with b, as the product of the distances is the divisor.
float angle(const Vec3<float>& a, const Vec3<float>& b, const Vec3<float>& c) {
  const Vec3<float> u = {a[0] - b[0], a[1] - b[1], a[2] - b[2]}, v = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
  const float d = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
  return static_cast<float>(std::acos(std::clamp(d / (distance(a, b) * distance(c, b)), -1.0f, 1.0f)) * 57.29577951308232);
}

struct Molecule_Case {
  const char* name;
  std::vector<std::pair<std::string, Vec3<float>>> atoms;
};
// GoogleTest finds this overload and prints the case name in failure messages instead of a dump of
// the structure.
void PrintTo(const Molecule_Case& c, std::ostream* os) { *os << c.name; }

// Water has no fourth atom and so tests distances and one angle: O-H is 0.9572 A and the angle
// 104.5 degrees. Benzene is flat, with torsions of 0 or 180 degrees and a ring that the Z-matrix
// has to close without a bond of its own for it. The chain is not flat, so its torsions have a
// sign that can be lost.
std::vector<Molecule_Case> molecules() {
  std::vector<Molecule_Case> out;
  out.push_back({"Water", {{"O1", {0.3f, -0.2f, 0.1f}}, {"H1", {1.2572f, -0.2f, 0.1f}}, {"H2", {0.0601f, 0.7266f, 0.1f}}}});
  Molecule_Case ring{"Benzene", {}};
  for (int k = 0; k < 6; ++k) {
    // Steps of 60 degrees in radians; the carbons lie at 1.39 A from the ring centre and the
    // hydrogens below at 2.47 A, which makes each C-H bond 1.08 A long.
    const float a = static_cast<float>(k) * 1.0471976f;
    ring.atoms.push_back({"C" + std::to_string(k + 1), {1.39f * std::cos(a) + 0.2f, 1.39f * std::sin(a) - 0.1f, 0.3f}});
  }
  for (int k = 0; k < 6; ++k) {
    const float a = static_cast<float>(k) * 1.0471976f;
    ring.atoms.push_back({"H" + std::to_string(k + 1), {2.47f * std::cos(a) + 0.2f, 2.47f * std::sin(a) - 0.1f, 0.3f}});
  }
  out.push_back(ring);
  out.push_back({"Chain",
                 {{"C1", {0.0f, 0.0f, 0.0f}}, {"C2", {1.53f, 0.0f, 0.0f}}, {"C3", {2.04f, 1.44f, 0.0f}},
                  {"O4", {3.45f, 1.52f, 0.31f}}, {"N5", {4.02f, 2.71f, -0.62f}}}});
  return out;
}

class Zmatrix_Round_Trip : public ::testing::TestWithParam<Molecule_Case> {};

TEST_P(Zmatrix_Round_Trip, KeepsDistancesAnglesAndTorsions) {
  // The flag is global and could still be set by an earlier conversion, which would fail the
  // assertion below for no reason of this case.
  Molecule_Rb_Error = false;
  // An oblique cell, with beta at 101 degrees, so that an error in the conversion between
  // Cartesian and fractional axes is not hidden by right angles.
  const auto cell = cell_of({8.1f, 9.2f, 10.3f, 90.0f, 101.0f, 90.0f});
  const Molecule_Rb_Type c0 = cartesian(GetParam().atoms);
  Molecule_Rb_Type z = c0;
  Cartesian_to_Zmatrix_Rb(z, cell);
  ASSERT_FALSE(Molecule_Rb_Error) << Molecule_Rb_Error_Text.trimmed();
  EXPECT_EQ(z.Coor_Type, "Z");
  Molecule_Rb_Type c1 = z;
  Zmatrix_to_Cartesian_Rb(c1);
  const int n = c0.N_Atoms;
  // The distances between all pairs fix the shape of the molecule except for its mirror image; the
  // torsions compared further down tell the two apart. Angles are taken at the middle index j of i
  // < j < k.
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const auto ui = static_cast<std::size_t>(i), uj = static_cast<std::size_t>(j);
      EXPECT_NEAR(distance(c1.Coor[ui], c1.Coor[uj]), distance(c0.Coor[ui], c0.Coor[uj]), 2e-4f) << i << "-" << j;
      for (int k = j + 1; k < n; ++k) {
        const auto uk = static_cast<std::size_t>(k);
        EXPECT_NEAR(angle(c1.Coor[ui], c1.Coor[uj], c1.Coor[uk]), angle(c0.Coor[ui], c0.Coor[uj], c0.Coor[uk]), 2e-2f);
      }
    }
  // Every torsion as placed, and as in the Cartesian description.
  for (int i = 3; i < n; ++i) {
    const auto ui = static_cast<std::size_t>(i);
    // The references in Conn are atom numbers counted from 1, which is why the lambda below
    // subtracts 1. From the fourth atom on, all three are set.
    const auto& r = z.Conn[ui];
    const auto at = [&](const Molecule_Rb_Type& m, int k) { return m.Coor[static_cast<std::size_t>(k - 1)]; };
    const float placed = tavelox::geometry::Torsion_Angle_4Points(c1.Coor[ui], at(c1, r[0]), at(c1, r[1]), at(c1, r[2]));
    const float given = tavelox::geometry::Torsion_Angle_4Points(c0.Coor[ui], at(c0, r[0]), at(c0, r[1]), at(c0, r[2]));
    // Angles that differ by full turns are the same torsion: 180 against -180 leaves a difference
    // of 360, whose remainder is 0, where a plain subtraction would fail.
    EXPECT_NEAR(std::remainder(placed - z.Coor[ui][2], 360.0f), 0.0f, 2e-2f) << i;
    EXPECT_NEAR(std::remainder(placed - given, 360.0f), 0.0f, 2e-2f) << i;
  }
  // The new origin and orientation put every atom where it was.
  Molecule_Rb_Type f0 = c0, f1 = c1;
  // The Z-matrix has axes of its own, with atom 1 at the origin and atom 2 along x. The centre and
  // Euler matrix found by the conversion are what leads back to the original place, so f1 takes
  // them while f0 keeps its own.
  f1.Euler_Mat = z.Euler_Mat, f1.XCentre = z.XCentre;
  Cartesian_to_Fractional_Rb(f0, cell);
  Cartesian_to_Fractional_Rb(f1, cell);
  for (int i = 0; i < n; ++i)
    for (std::size_t q = 0; q < 3; ++q) EXPECT_NEAR(f1.Coor[static_cast<std::size_t>(i)][q], f0.Coor[static_cast<std::size_t>(i)][q], 3e-5f);
}

// The generator turns the case name into part of the test name, where GoogleTest accepts letters,
// digits and underscores; names in molecules() must keep to these and differ from each other.
INSTANTIATE_TEST_SUITE_P(Molecules, Zmatrix_Round_Trip, ::testing::ValuesIn(molecules()),
                         [](const ::testing::TestParamInfo<Molecule_Case>& p) { return std::string(p.param.name); });

// Rows hold distance, angle and torsion. Atoms 4 and 5 differ only in the torsion, -90 against
// 270, and so have to fall on one point.
TEST(Zmatrix, TorsionIsOneModulo360AndAtomThreeSides) {
  Molecule_Rb_Type m;
  Reset_Molecule_Rb(m, 5);
  m.Coor = {{0, 0, 0}, {1.5f, 0, 0}, {1.4f, 110.0f, 0}, {1.3f, 115.0f, -90.0f}, {1.3f, 115.0f, 270.0f}};
  m.Conn = {{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 1, 3}, {2, 1, 3}}};
  Zmatrix_to_Cartesian_Rb(m);
  for (std::size_t q = 0; q < 3; ++q) EXPECT_NEAR(m.Coor[3][q], m.Coor[4][q], 1e-5f);
  // The second reference of atom 3 was given as 0 and is filled in with the other of the first two
  // atoms: 2 when the first reference is 1, and 1 when it is 2, as shown for k below.
  EXPECT_EQ(m.Conn[2], (std::array<int, 3>{1, 2, 0}));
  // Atom 2 lies on +x from atom 1, so an angle of 110 degrees at atom 1 gives x = 1.4 cos 110 =
  // -0.479.
  EXPECT_NEAR(m.Coor[2][0], 1.4f * std::cos(110.0f / 57.29578f), 1e-6f);  // on the side of atom 1
  Molecule_Rb_Type k;
  Reset_Molecule_Rb(k, 3);
  k.Coor = {{0, 0, 0}, {1.5f, 0, 0}, {1.4f, 110.0f, 0}};
  k.Conn = {{{0, 0, 0}, {0, 0, 0}, {2, 0, 0}}};
  Zmatrix_to_Cartesian_Rb(k);
  EXPECT_EQ(k.Conn[2], (std::array<int, 3>{2, 1, 0}));
  // With atom 2 as the vertex, atom 1 lies on the -x side, so the same 110 degrees leads outward:
  // x = 1.5 + 1.4 cos 70 = 1.979.
  EXPECT_NEAR(k.Coor[2][0], 1.5f + 1.4f * std::cos(70.0f / 57.29578f), 1e-5f);  // from atom 2, the supplement
}

TEST(Zmatrix, ConnectivityRules) {
  // Two atoms labelled "H" are never bonded; H1 and H2 are.
  Molecule_Rb_Type m = cartesian({{"C1", {0, 0, 0}}, {"H", {1.0f, 0, 0}}, {"H", {1.0f, 1.0f, 0}}, {"C4", {5, 5, 5}}});
  Molecule_Rb_Error = false;
  // Conn is worked out from labels and Cartesian distances, looking back at earlier atoms. The
  // second H is 1.0 A from the first and 1.41 A from C1, so without the label rule its first
  // reference would be atom 2. C4 is more than 7 A from everything and falls back on atoms 1 and
  // 2.
  Connectivity_Rb(m);
  EXPECT_EQ(m.Conn[2][0], 1);  // not bonded to the other H: the earlier C at 1.41 A
  EXPECT_EQ(m.Conn[3][0], 1);  // no earlier neighbour: atom 1
  EXPECT_EQ(m.Conn[3][1], 2);
  EXPECT_FALSE(Molecule_Rb_Error);
  Molecule_Rb_Type h = cartesian({{"C1", {0, 0, 0}}, {"H1", {1.0f, 0, 0}}, {"H2", {1.0f, 1.0f, 0}}});
  Connectivity_Rb(h);
  // The same geometry as before with distinct labels: now the neighbour at 1.0 A wins, and C1
  // becomes the second reference.
  EXPECT_EQ(h.Conn[2][0], 2);
  EXPECT_EQ(h.Conn[2][1], 1);
  // Equal distances: the lower-numbered atom.
  Molecule_Rb_Type e = cartesian({{"C1", {0, 0, 0}}, {"C2", {2.0f, 0, 0}}, {"C3", {1.0f, 1.0f, 0}}});
  Connectivity_Rb(e);
  // C3 is 1.41 A from both carbons, so the tie has to be settled by number.
  EXPECT_EQ(e.Conn[2][0], 1);
}

TEST(Zmatrix, GroupsThatCannotBePlacedStopNamingGroupAndAtom) {
  // A member row describes atom i + 2, because atom 1 opens the group and has no references.
  struct Bad {
    const char* name;
    std::vector<std::array<float, 4>> members;  // N1, N2, N3 (slots 6..8), distance
    const char* detail;
  };
  // Zeros are allowed in the rows of atoms 2 and 3 but not in that of atom 4, which needs three
  // references among atoms 1 to 3; 5 is too high and 0 too low. In the last case an angle of pi
  // puts atoms 1, 2 and 3 on one line, so no plane exists from which to measure the torsion of
  // atom 4.
  const std::vector<Bad> cases = {
      {"TwoAtoms", {{1, 0, 0, 1.5f}}, " => Z-matrix group ZM: fewer than three atoms"},
      {"ReferenceAfterIt", {{1, 0, 0, 1.5f}, {1, 2, 0, 1.4f}, {2, 5, 1, 1.3f}},
       " => Z-matrix group ZM, atom ZM4: reference outside the atoms before it"},
      {"ZeroReference", {{1, 0, 0, 1.5f}, {1, 2, 0, 1.4f}, {2, 1, 0, 1.3f}},
       " => Z-matrix group ZM, atom ZM4: reference outside the atoms before it"},
      {"Collinear", {{1, 0, 0, 1.5f}, {2, 1, 0, 1.4f}, {3, 2, 1, 1.3f}}, " => Z-matrix group ZM, atom ZM4: collinear references"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases run within one test, so the group tables and the recorded front end are cleared by
    // hand; a stop or text of the previous case would otherwise be taken for this one's.
    reset_rigid_state();
    job::recording_front_end().clear();
    auto& pa = codes::Phase_Areas(kRigidPhase);
    tavelox::symmetry::Set_SpaceGroup("P 1", pa.Space_Group);
    tavelox::cell::Set_Unit_Cell({10, 10, 10}, {90, 90, 90}, pa.Cell, "A");
    auto& first = job::Atom(1);
    first = job::Atom_Record{};
    first.Label = "ZM1";
    first.Species = "C";
    // P6 = 4 marks a Z-matrix group. In the following atoms the same slot carries the first
    // reference number.
    first.P[5] = 4.0f;
    for (std::size_t i = 0; i < c.members.size(); ++i) {
      auto& a = job::Atom(static_cast<int>(i) + 2);
      a = job::Atom_Record{};
      a.Label = "ZM" + std::to_string(i + 2);
      a.Species = "C";
      a.P[5] = c.members[i][0], a.P[6] = c.members[i][1], a.P[7] = c.members[i][2], a.P[8] = c.members[i][3];
      a.P[9] = std::string(c.name) == "Collinear" ? 3.14159265f : 1.9f;
    }
    const int nat = static_cast<int>(c.members.size()) + 1;
    // The set-up accepts these groups; the refusal comes from the building step that follows, and
    // this order shows which routine checks the references.
    ASSERT_TRUE(Set_Rigid_Body_Groups(kRigidPattern, kRigidPhase, nat, 0));
    EXPECT_FALSE(Build_Rigid_Group_Coordinates(kRigidPhase));
    EXPECT_EQ(job::recording_front_end().stop_text(), " Wrong Z-matrix group");
    const auto texts = job::recording_front_end().texts();
    // The check stops the test here if nothing was recorded, since back() on an empty vector is
    // undefined.
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), c.detail);
  }
}

// Each Z-matrix group is listed three times (Z-matrix, Cartesian, fractional)
// while the counter is 1, and not at all afterwards.
TEST(Molecule_Listing, ThreeListingsPerGroupInTheFirstCycleOnly) {
  auto& pa = codes::Phase_Areas(kRigidPhase);
  tavelox::symmetry::Set_SpaceGroup("P 1", pa.Space_Group);
  tavelox::cell::Set_Unit_Cell({10, 10, 10}, {90, 90, 90}, pa.Cell, "A");
  // Columns are P6, P7, P8, then P9 (distance in A) and P10 (angle in radians). The 4 of the first
  // row is the kind of the group, while the integers in the others are references. The torsion of
  // atom 4, 1 rad, goes into P11 below.
  const float rows[4][5] = {{4, 0, 0, 0, 0}, {1, 0, 0, 1.5f, 0}, {2, 1, 0, 1.4f, 2.0f}, {3, 2, 1, 1.3f, 1.9f}};
  for (int i = 0; i < 4; ++i) {
    auto& a = job::Atom(i + 1);
    a = job::Atom_Record{};
    a.Label = "ZM" + std::to_string(i + 1);
    a.Species = "C";
    for (int k = 0; k < 3; ++k) a.P[static_cast<std::size_t>(5 + k)] = rows[i][k];
    a.P[8] = rows[i][3], a.P[9] = rows[i][4], a.P[10] = i == 3 ? 1.0f : 0.0f;
  }
  for (int cycle : {1, 2}) {
    SCOPED_TRACE(cycle);
    job::Job().Cycle.Cycle_Number = cycle;
    // The capture is renewed for each cycle, so that the three blocks of cycle 1 are not counted
    // again in cycle 2.
    tio::close_unit(kListingUnit);
    tio::open_unit_capture(kListingUnit);
    ASSERT_TRUE(Set_Rigid_Body_Groups(kRigidPattern, kRigidPhase, 4, 0));
    ASSERT_TRUE(Build_Rigid_Group_Coordinates(kRigidPhase));
    const std::string text = tio::captured_text(kListingUnit);
    int count = 0;
    // Counts the heading by searching on from one character past the last hit until nothing is
    // found; each listing of the group has one such heading.
    for (std::size_t at = text.find("=>  MOLECULE of name :  RGB_ZM"); at != std::string::npos;
         at = text.find("=>  MOLECULE of name :  RGB_ZM", at + 1))
      ++count;
    EXPECT_EQ(count, cycle == 1 ? 3 : 0);
    if (cycle == 1) {
      EXPECT_NE(text.find("Type of Molecular description: Z-MATRIX"), std::string::npos);
      EXPECT_NE(text.find("Type of Molecular description: CARTESIAN COORDINATES"), std::string::npos);
      EXPECT_NE(text.find("Type of Molecular description: FRACTIONAL COORDINATES"), std::string::npos);
    }
  }
  // The record keeps the Z-matrix; the atom table has the fractional positions.
  EXPECT_EQ(Rigid_Group_Molecules()[0].Coor_Type, "Z");
  // The group has no shift and no rotation, so atom 2 lies 1.5 A along x, which is 0.15 of the 10
  // A cell.
  EXPECT_NEAR(job::Atom(2).P[0], 0.15f, 1e-6f);
}

TEST(Molecule_Listing, ZmatrixThenCartesianWithAZeAtomAndAnEmptyRecord) {
  // The orientation is given in degrees and printed in radians as well: 30 becomes 0.52360. The
  // record is filled by hand, with no conversion, so the text depends on the writer alone.
  Molecule_Rb_Type m;
  Reset_Molecule_Rb(m, 3);
  m.Name = "RGB_ZM";
  m.Coor_Type = "Z";
  m.Therm_Type = "ISO";
  m.XCentre = {0.25f, 0.5f, 0.125f};
  m.Orient = {30.0f, 45.0f, 60.0f};
  m.Euler_Mat = {{{1, 0, 0}, {0, 0.5f, -0.8660254f}, {0, 0.8660254f, 0.5f}}};
  m.Atom_Label = {"ZM1", "ZM2", "ZM3"};
  m.Atom_Type = {"C", "O", "ZE"};
  m.Coor = {{0, 0, 0}, {1.5f, 0, 0}, {1.25f, 120.0f, 0}};
  m.Conn = {{{0, 0, 0}, {1, 0, 0}, {1, 2, 0}}};
  m.Biso = {1.0f, 1.5f, 0.0f};
  m.Occ = {1.0f, 1.0f, 0.5f};
  tio::open_unit_capture(40);
  Write_Molecule_Rb(m, 40);
  // A lower-case letter has to select the Cartesian heading just as a capital would. The ZE atom
  // is moved to 3, 3, 3 so that adding its coordinates would show in the geometrical centre,
  // expected at 0.5, 0, 0.
  m.Coor_Type = "c";
  m.Coor = {{0, 0, 0}, {1.5f, 0, 0}, {3.0f, 3.0f, 3.0f}};
  Write_Molecule_Rb(m, 40);
  // A record that was never sized has no atoms: the headings and a zero matrix are still written,
  // with no atom lines between them.
  Molecule_Rb_Type empty;
  empty.Name = "NONE";
  empty.Coor_Type = "F";
  Write_Molecule_Rb(empty, 40);
  const std::string pad(28, ' ');
  const std::string want =
      "\n\n =>  MOLECULE of name :  RGB_ZM\n"
      "            Type of Molecular description: Z-MATRIX\n"
      "                          Number of atoms:   3\n"
      "         Fractional coordinates of centre:     0.25000    0.50000    0.12500\n"
      "   Orientation POLAR angles (PHI,THE,CHI):    30.00000   45.00000   60.00000 (radians:  0.52360  0.78540  1.04720)\n" +
      pad + "Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3      Biso        Occ \n" + pad +
      "ZM1     C        0.00000     0.00000     0.00000   0   0   0     1.00000     1.00000\n" + pad +
      "ZM2     O        1.50000     0.00000     0.00000   1   0   0     1.50000     1.00000\n" + pad +
      "ZM3     ZE       1.25000   120.00000     0.00000   1   2   0     0.00000     0.50000\n"
      "\n  => Euler Matrix of molecule ( RGB_ZM ):\n" +
      pad + "   1.00000   0.00000   0.00000\n" + pad + "   0.00000   0.50000  -0.86603\n" + pad +
      "   0.00000   0.86603   0.50000\n"
      "\n\n =>  MOLECULE of name :  RGB_ZM\n"
      "            Type of Molecular description: CARTESIAN COORDINATES\n"
      "                          Number of atoms:   3\n"
      "         Fractional coordinates of centre:     0.25000    0.50000    0.12500\n"
      "   Orientation POLAR angles (PHI,THE,CHI):    30.00000   45.00000   60.00000 (radians:  0.52360  0.78540  1.04720)\n" +
      pad + "Atom    Type        XC          YC          ZC    N1  N2  N3      Biso        Occ \n" + pad +
      "ZM1     C        0.00000     0.00000     0.00000   0   0   0     1.00000     1.00000\n" + pad +
      "ZM2     O        1.50000     0.00000     0.00000   1   0   0     1.50000     1.00000\n" + pad +
      "ZM3     ZE       3.00000     3.00000     3.00000   1   2   0     0.00000     0.50000\n"
      "\n\n  => Geometrical centre of molecule ( RGB_ZM ):   0.50000   0.00000   0.00000\n"
      "\n  => Euler Matrix of molecule ( RGB_ZM ):\n" +
      pad + "   1.00000   0.00000   0.00000\n" + pad + "   0.00000   0.50000  -0.86603\n" + pad +
      "   0.00000   0.86603   0.50000\n"
      "\n\n =>  MOLECULE of name :  NONE\n"
      "            Type of Molecular description: FRACTIONAL COORDINATES\n"
      "                          Number of atoms:   0\n"
      "         Fractional coordinates of centre:     0.00000    0.00000    0.00000\n"
      "   Orientation POLAR angles (PHI,THE,CHI):     0.00000    0.00000    0.00000 (radians:  0.00000  0.00000  0.00000)\n" +
      pad + "Atom    Type        X           Y           Z     N1  N2  N3      Biso        Occ \n"
      "\n  => Euler Matrix of molecule ( NONE ):\n" +
      pad + "   0.00000   0.00000   0.00000\n" + pad + "   0.00000   0.00000   0.00000\n" + pad +
      "   0.00000   0.00000   0.00000\n";
  EXPECT_EQ(tio::captured_text(40), want);
}

}  // namespace
}  // namespace refine::reflections::test
