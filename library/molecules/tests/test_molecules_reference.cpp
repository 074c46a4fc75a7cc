// Reference atoms: the reorderings with the connectivity renumbered, the
// standard frame of the worked positions (the half turn included), molecules
// of one and two atoms, and the error state that Fix_Reference clears.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "molecules/tests/test_molecules_support.h"

namespace tavelox::molecules {
namespace {

using test::error_text;
using test::molecule_of;

// Trimmed labels, so that they compare equal to plain strings such as "A2".
std::vector<std::string> labels(const Molecule_Type& m) {
  std::vector<std::string> out;
  for (const auto& l : m.Atom_Label) out.emplace_back(l.trimmed());
  return out;
}

// Points (i, i*i, i/2) on a parabola: no two coincide and no three lie on a line, so a swapped
// atom shows up in its coordinates.
std::vector<Vec3<float>> ramp(int n) {
  std::vector<Vec3<float>> x;
  for (int i = 0; i < n; ++i) x.push_back({static_cast<float>(i), static_cast<float>(i * i), 0.5f * static_cast<float>(i)});
  return x;
}

// One reordering: n atoms and the numbers of the atoms wanted first, second and third. An empty
// optional is passed on as an omitted choice.
struct Order {
  int n;
  std::optional<int> no, nx, nxy;
  std::vector<int> want;  // input atom numbers in their new order
};

// The chosen atoms move to the front and the others follow in their old order: with 5, 3, 7 of
// eight atoms the rest come as 1, 2, 4, 6, 8. Omitted choices stand for atoms 1, 2 and 3.
TEST(FixReference, ReordersAtomsWithEveryValue) {
  const Order cases[] = {
      {4, 3, 2, 1, {3, 2, 1, 4}},
      {8, 5, 3, 7, {5, 3, 7, 1, 2, 4, 6, 8}},
      {4, 2, 1, std::nullopt, {2, 1, 3, 4}},
      {4, 3, 1, 2, {3, 1, 2, 4}},
      {5, std::nullopt, std::nullopt, std::nullopt, {1, 2, 3, 4, 5}},
      {2, std::nullopt, std::nullopt, std::nullopt, {1, 2}},
      {1, std::nullopt, std::nullopt, std::nullopt, {1}},
      {2, 2, 1, std::nullopt, {2, 1}},
  };
  for (const Order& c : cases) {
    SCOPED_TRACE("n " + std::to_string(c.n) + " order " + std::to_string(c.no.value_or(1)) + " " +
                 std::to_string(c.nx.value_or(2)) + " " + std::to_string(c.nxy.value_or(3)));
    const Molecule_Type m = molecule_of(ramp(c.n));
    Molecule_Type out;
    Fix_Reference(m, out, c.no, c.nx, c.nxy);
    ASSERT_FALSE(Molecules_Error) << error_text();
    ASSERT_EQ(out.N_Atoms, c.n);
    for (std::size_t k = 0; k < c.want.size(); ++k) {
      // want counts atoms from 1, the arrays from 0.
      const auto src = static_cast<std::size_t>(c.want[k] - 1);
      EXPECT_EQ(out.Atom_Label[k], m.Atom_Label[src]);
      EXPECT_EQ(out.Atom_Coor[k], m.Atom_Coor[src]);
      EXPECT_EQ(out.Atom_Refs[k], m.Atom_Refs[src]);
      EXPECT_EQ(out.Aux_Value[k], m.Aux_Value[src]);
      EXPECT_EQ(out.Atom_Occ_Code[k], m.Atom_Occ_Code[src]);
    }
    // The one-record form must give the same molecule as the two-record form, compared as whole
    // records.
    Molecule_Type in_place = m;
    Fix_Reference(in_place, c.no, c.nx, c.nxy);
    EXPECT_EQ(in_place, out);
  }
}

TEST(FixReference, RenumbersTheConnectivityOnlyWhenSet) {
  Molecule_Type m = molecule_of(ramp(4));
  // Each row names the atoms its own atom is tied to, counted from 1, with 0 for none.
  m.Conn = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}};
  m.Connectivity_Set = true;
  Molecule_Type out;
  Fix_Reference(m, out, 3, 2, 1);
  // Choosing 3, 2, 1 swaps the numbers 1 and 3. Old row 3, {2, 1, 0}, comes first and becomes {2,
  // 3, 0}; row 4, {3, 2, 1}, stays last and becomes {1, 2, 3}. Zeros stay zero.
  EXPECT_EQ(out.Conn, (std::vector<Vec3<int>>{{2, 3, 0}, {3, 0, 0}, {0, 0, 0}, {1, 2, 3}}));
  EXPECT_TRUE(out.Connectivity_Set);
  m.Connectivity_Set = false;
  Fix_Reference(m, out, 3, 2, 1);
  // With the flag off the rows still move with their atoms, but the numbers inside them are kept
  // as they were.
  EXPECT_EQ(out.Conn, (std::vector<Vec3<int>>{{2, 1, 0}, {1, 0, 0}, {0, 0, 0}, {3, 2, 1}}));
}

TEST(FixReference, ClearsTheErrorStateAndLeavesEmptyMoleculesAlone) {
  test::set_earlier_failure();
  Molecule_Type m = molecule_of(ramp(3));
  Fix_Reference(m, 2, 3, 1);
  EXPECT_FALSE(Molecules_Error);
  EXPECT_TRUE(Molecules_Error_Text.blank());
  EXPECT_EQ(labels(m), (std::vector<std::string>{"A2", "A3", "A1"}));
  // No atoms and no result record: nothing to move, no message.
  Molecule_Type empty;
  Fix_Reference(empty);
  EXPECT_FALSE(Molecules_Error);
  // Filled beforehand, so the last check proves that the failed call resets the result to a
  // default record instead of leaving the old atoms in it.
  Molecule_Type out = molecule_of(ramp(2));
  Fix_Reference(empty, out);
  EXPECT_EQ(error_text(), "Error in Fix_Reference: The optional variable was not dimensioned!");
  EXPECT_EQ(out, Molecule_Type{});
}

// Input positions, the positions expected in the standard frame, and the matrix whose columns are
// the new axes written in input coordinates.
struct Frame {
  const char* name;
  std::vector<Vec3<float>> in, out;
  Mat3<float> matrix;
};

// In "general", atom 2 lies (3, 4, 0) from atom 1, giving the x axis (0.6, 0.8, 0) and the
// distance 5. Atom 3 lies along (0, 0, 1), the y axis, and x cross y gives z = (0.8, -0.6, 0).
// Atom 4, at (-1, -2, -3) from atom 1, projects onto these as (-2.2, -3, 0.4).
TEST(FixOrientCartesian, WorkedPositions) {
  const Frame cases[] = {
      {"identity", {{1, 1, 1}, {3, 1, 1}, {1, 4, 1}, {2, 2, 5}}, {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {1, 1, 4}},
       {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
      {"quarter turn", {{0, 0, 0}, {0, 2, 0}, {-1, 1, 0}, {0, 0, 3}}, {{0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {0, 0, 3}},
       {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}},
      {"general", {{1, 2, 3}, {4, 6, 3}, {1, 2, 8}, {0, 0, 0}}, {{0, 0, 0}, {5, 0, 0}, {0, 5, 0}, {-2.2f, -3, 0.4f}},
       {{{0.6f, 0, 0.8f}, {0.8f, 0, -0.6f}, {0, 1, 0}}}},
      {"half turn", {{0, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
       {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}},
  };
  for (const Frame& c : cases) {
    SCOPED_TRACE(c.name);
    Molecule_Type m = molecule_of(c.in);
    // Nonzero centre and angles, so the equality checks below show that they pass through
    // unchanged.
    m.XCentre = {0.1f, 0.2f, 0.3f};
    m.Orient = {10, 20, 30};
    Mat3<float> r{};
    Molecule_Type out;
    Fix_Orient_Cartesian(m, out, std::nullopt, std::nullopt, std::nullopt, &r);
    ASSERT_FALSE(Molecules_Error) << error_text();
    for (std::size_t i = 0; i < c.out.size(); ++i)
      for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(out.Atom_Coor[i][k], c.out[i][k], 2e-6f) << i << "," << k;
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(r[i][j], c.matrix[i][j], 1e-6f) << i << "," << j;
    // q = q1 + M p for every atom; the frame is a proper rotation.
    for (std::size_t i = 0; i < c.in.size(); ++i)
      for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(c.in[0][k] + r[k][0] * out.Atom_Coor[i][0] + r[k][1] * out.Atom_Coor[i][1] +
                        r[k][2] * out.Atom_Coor[i][2],
                    c.in[i][k], 4e-6f);
    const float det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                      r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                      r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    EXPECT_NEAR(det, 1.0f, 1e-6f);
    EXPECT_EQ(out.XCentre, m.XCentre);
    EXPECT_EQ(out.Orient, m.Orient);
    EXPECT_EQ(out.Coordinates_Type, "C");
    // The two-record form must leave its input alone.
    EXPECT_EQ(m.Atom_Coor, c.in);
  }
}

TEST(FixOrientCartesian, ChosenReferenceAtomsComeFirst) {
  // Atom 3 becomes the origin and atom 1 sets the x axis; their difference (-1, -2, -2) has length
  // 3, the square root of 9 expected below.
  const Molecule_Type m = molecule_of({{1, 0, 0}, {0, 3, 0}, {2, 2, 2}, {5, -1, 4}}, 'F');
  Molecule_Type out;
  Fix_Orient_Cartesian(m, out, 3, 1, 2);
  ASSERT_FALSE(Molecules_Error) << error_text();
  EXPECT_EQ(labels(out), (std::vector<std::string>{"A3", "A1", "A2", "A4"}));
  EXPECT_EQ(out.Coordinates_Type, "F");  // the letter is not looked at
  EXPECT_EQ(out.Atom_Coor[0], (Vec3<float>{0, 0, 0}));
  EXPECT_NEAR(out.Atom_Coor[1][0], std::sqrt(9.0f), 1e-6f);
  EXPECT_NEAR(out.Atom_Coor[1][1], 0.0f, 1e-6f);
  // Atom 2, now third, fixes the xy plane and must fall on its positive y side; a sign slip in the
  // y axis would still keep the distances.
  EXPECT_GT(out.Atom_Coor[2][1], 0.0f);
  EXPECT_NEAR(out.Atom_Coor[2][2], 0.0f, 1e-6f);
  // Distances survive.
  for (std::size_t i = 0; i < 4; ++i)
    for (std::size_t j = 0; j < 4; ++j) {
      // Turns a new position into the old index: 0, 1, 2, 3 come from 2, 0, 1, 3.
      const std::size_t a = i == 0 ? 2 : (i == 1 ? 0 : (i == 2 ? 1 : 3));
      const std::size_t b = j == 0 ? 2 : (j == 1 ? 0 : (j == 2 ? 1 : 3));
      EXPECT_NEAR(test::distance(out.Atom_Coor[i], out.Atom_Coor[j]), test::distance(m.Atom_Coor[a], m.Atom_Coor[b]),
                  4e-6f);
    }
}

TEST(FixOrientCartesian, OneAtomAtTheOriginTwoOnPlusX) {
  Molecule_Type one = molecule_of({{3, -4, 5}});
  Mat3<float> r{};
  Fix_Orient_Cartesian(one, std::nullopt, std::nullopt, std::nullopt, &r);
  ASSERT_FALSE(Molecules_Error) << error_text();
  // Exact equality holds because the origin atom is subtracted from itself.
  EXPECT_EQ(one.Atom_Coor[0], (Vec3<float>{0, 0, 0}));
  EXPECT_EQ(r, (Mat3<float>{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
  // Offsets of the second atom from the first, of lengths 3, 3 and 2. With no third atom to fix
  // the plane, the routine must pick y and z itself, also when the bond runs along -z or -x.
  for (const Vec3<float>& second : {Vec3<float>{1, 2, 2}, Vec3<float>{0, 0, -3}, Vec3<float>{-2, 0, 0}}) {
    Molecule_Type two = molecule_of({{1, 1, 1}, {1 + second[0], 1 + second[1], 1 + second[2]}});
    Fix_Orient_Cartesian(two, std::nullopt, std::nullopt, std::nullopt, &r);
    ASSERT_FALSE(Molecules_Error) << error_text();
    EXPECT_EQ(two.Atom_Coor[0], (Vec3<float>{0, 0, 0}));
    EXPECT_NEAR(two.Atom_Coor[1][0], std::sqrt(second[0] * second[0] + second[1] * second[1] + second[2] * second[2]),
                1e-6f);
    EXPECT_NEAR(two.Atom_Coor[1][1], 0.0f, 1e-6f);
    EXPECT_NEAR(two.Atom_Coor[1][2], 0.0f, 1e-6f);
    // The axes are orthonormal and right-handed.
    float det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) - r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    // Which y and z were picked is left open; only the sign and size of the determinant are
    // tested.
    EXPECT_NEAR(det, 1.0f, 1e-6f);
  }
}

TEST(FixOrientCartesian, ClearsAFlagSetBeforeOnSuccess) {
  test::set_earlier_failure();
  Molecule_Type m = molecule_of({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  Fix_Orient_Cartesian(m);
  EXPECT_FALSE(Molecules_Error);
  // A failure leaves a given matrix as it was.
  Mat3<float> r{{{7, 7, 7}, {7, 7, 7}, {7, 7, 7}}};
  const Mat3<float> before = r;
  // Atom 1 is asked to be both origin and x axis, which gives an axis of zero length and so no
  // direction.
  Fix_Orient_Cartesian(m, 1, 1, 3, &r);
  EXPECT_EQ(error_text(), "The atom defining origin and X axis is the same");
  EXPECT_EQ(r, before);
}

}  // namespace
}  // namespace tavelox::molecules
