// Point lists in a new cell, their orbits, and atoms of an asymmetric unit in
// a new setting: identity and doubling transformations, labels, orbit splits,
// singular matrices, capacities and the debug trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "crystal/geometry.h"
#include "test_geometry_support.h"

namespace tavelox::geometry {
namespace {

const Mat3<float> kI = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

Point_List_Type points(std::initializer_list<std::pair<const char*, Vec3<float>>> p, int capacity) {
  Point_List_Type pl;
  int status = 0;
  Allocate_Point_List(capacity, pl, status);
  for (const auto& [n, x] : p) {
    pl.Nam[static_cast<std::size_t>(pl.Np)] = n;
    pl.X[static_cast<std::size_t>(pl.Np)] = x;
    ++pl.Np;
  }
  return pl;
}

void expect_vec(const Vec3<float>& a, const Vec3<float>& b, float tol = 1e-5f) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tol) << i;
}

TEST(GeometryTransformPoints, IdentityReducesAndNumbers) {
  const Point_List_Type pl =
      points({{"Fe", {1.25f, -0.5f, 0.3f}}, {"O", {0.1f, 0.2f, 0.3f}}, {"O", {1.1f, 0.2f, 0.3f}}}, 3);
  Point_List_Type npl = points({}, 10);
  int ifail = -1;
  Transform_Point_List(kI, {0, 0, 0}, pl, npl, ifail);
  EXPECT_EQ(ifail, 0);
  ASSERT_EQ(npl.Np, 2);  // the third point differs from the second by a lattice vector
  EXPECT_EQ(npl.Nam[0].trimmed(), "Fe_1");
  EXPECT_EQ(npl.Nam[1].trimmed(), "O_2");
  expect_vec(npl.X[0], {0.25f, 0.5f, 0.3f});
}

TEST(GeometryTransformPoints, DoublingLabelsSingularAndCapacity) {
  const Mat3<float> t2 = {{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}};
  const Point_List_Type pl = points({{"Cu", {0.2f, 0.4f, 0.6f}}, {"Zn", {0.5f, 0.5f, 0.5f}}}, 2);
  Point_List_Type npl = points({}, 16);
  int ifail = -1;
  Transform_Point_List(t2, {0, 0, 0}, pl, npl, ifail);
  EXPECT_EQ(ifail, 0);
  ASSERT_EQ(npl.Np, 16);
  for (int n = 0; n < 8; ++n) {
    const Vec3<float>& x = npl.X[static_cast<std::size_t>(n)];
    for (int l = 0; l < 3; ++l) {
      const float base = std::array<float, 3>{0.1f, 0.2f, 0.3f}[static_cast<std::size_t>(l)];
      EXPECT_TRUE(std::fabs(x[l] - base) < 1e-5f || std::fabs(x[l] - base - 0.5f) < 1e-5f);
    }
  }
  EXPECT_EQ(npl.Nam[8].trimmed(), "Zn_9");
  EXPECT_EQ(npl.Nam[9].trimmed(), "Zn_10");
  // Singular: ifail 1, npl untouched.
  Point_List_Type keep = npl;
  Transform_Point_List({{{1, 0, 0}, {2, 0, 0}, {0, 0, 1}}}, {0, 0, 0}, pl, npl, ifail);
  EXPECT_EQ(ifail, 1);
  EXPECT_EQ(npl.Np, keep.Np);
  // A list too small for all points: it keeps the first ones, ifail 2 and the error state.
  Point_List_Type small = points({}, 5);
  Clear_Error_Geometry();
  Transform_Point_List(t2, {0, 0, 0}, pl, small, ifail);
  EXPECT_EQ(ifail, 2);
  EXPECT_EQ(small.Np, 5);
  EXPECT_TRUE(Geometry_Error);
  Clear_Error_Geometry();
}

// Oblique new cells with an origin shift: face-diagonal doubling, the
// primitive cell of an F lattice taken the other way round (det 2), a
// smaller cell (det 1/2, where two old points become one) and a det-6 cell.
// Expected sets of (T^T)^-1 (x + n - origin) modulo 1 over every lattice
// vector n, from numpy 1.24.2; the order within the list is not compared.
TEST(GeometryTransformPoints, ObliqueCellsWithAnOriginAgainstNumpy) {
  struct Case {
    const char* name;
    Mat3<float> t;
    std::vector<Vec3<float>> a, b;
  };
  const std::vector<Case> cases = {
      {"a+b, -a+b, c",
       {{{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}},
       {{0.025f, 0.175f, 0.8f}, {0.525f, 0.675f, 0.8f}},
       {{0.25f, 0.8f, 0.4f}, {0.75f, 0.3f, 0.4f}}},
      {"b+c, a+c, a+b",
       {{{0, 1, 1}, {1, 0, 1}, {1, 1, 0}}},
       {{0.075f, 0.725f, 0.125f}, {0.575f, 0.225f, 0.625f}},
       {{0.0f, 0.4f, 0.05f}, {0.5f, 0.9f, 0.55f}}},
      {"a, b, (a+b+c)/2", {{{1, 0, 0}, {0, 1, 0}, {0.5f, 0.5f, 0.5f}}}, {{0.05f, 0.4f, 0.6f}}, {{0.05f, 0.65f, 0.8f}}},
      {"2a+b, b, b+3c",
       {{{2, 1, 0}, {0, 1, 0}, {0, 1, 3}}},
       {{0.425f, 0.175f, 0.6f},
        {0.425f, 0.50833f, 0.26667f},
        {0.425f, 0.84167f, 0.93333f},
        {0.925f, 0.00833f, 0.26667f},
        {0.925f, 0.34167f, 0.93333f},
        {0.925f, 0.675f, 0.6f}},
       {{0.225f, 0.025f, 0.8f},
        {0.225f, 0.35833f, 0.46667f},
        {0.225f, 0.69167f, 0.13333f},
        {0.725f, 0.19167f, 0.13333f},
        {0.725f, 0.525f, 0.8f},
        {0.725f, 0.85833f, 0.46667f}}}};
  const Point_List_Type pl = points({{"A", {0.1f, 0.2f, 0.3f}}, {"B", {0.7f, 0.05f, 0.9f}}}, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Point_List_Type npl = points({}, 64);
    int ifail = -1;
    Transform_Point_List(c.t, {0.25f, 0.0f, 0.5f}, pl, npl, ifail);
    EXPECT_EQ(ifail, 0);
    ASSERT_EQ(npl.Np, static_cast<int>(c.a.size() + c.b.size()));
    std::vector<Vec3<float>> got_a, got_b;
    for (int n = 0; n < npl.Np; ++n) {
      const auto un = static_cast<std::size_t>(n);
      const std::string name(npl.Nam[un].trimmed());
      EXPECT_EQ(name.substr(1), "_" + std::to_string(n + 1));
      (name[0] == 'A' ? got_a : got_b).push_back(npl.X[un]);
    }
    // Each expected point found exactly once among those of its label, up to a lattice vector.
    for (const auto& [want, got] : {std::pair{&c.a, &got_a}, std::pair{&c.b, &got_b}}) {
      ASSERT_EQ(got->size(), want->size());
      for (const Vec3<float>& w : *want) {
        int hits = 0;
        for (const Vec3<float>& x : *got) {
          float dev = 0.0f;
          for (int l = 0; l < 3; ++l) dev = std::max(dev, std::fabs(x[l] - w[l] - std::round(x[l] - w[l])));
          hits += dev < 2e-5f ? 1 : 0;
        }
        EXPECT_EQ(hits, 1) << w[0] << " " << w[1] << " " << w[2];
      }
    }
  }
}

TEST(GeometryPointOrbits, CentringAndP1) {
  const auto bcc = testing::make_group({"x,y,z", "-x,-y,z"}, false, "I", {{0, 0, 0}, {0.5f, 0.5f, 0.5f}});
  Point_List_Type pl = points({{"a", {0.1f, 0.2f, 0.3f}},
                               {"b", {0.6f, 0.7f, 0.8f}},
                               {"c", {0.4f, 0.3f, 0.8f}},
                               {"d", {0.9f, 0.8f, 1.3f}},
                               {"e", {0.25f, 0.0f, 0.0f}}},
                              6);
  pl.P[5] = 9;  // beyond Np: cleared too
  Set_Point_Orbits(bcc, pl);
  // b = a + centring; c = (-x,-y,z)(a) + centring; d = -a + (1,1,1)... not in the group: its own orbit.
  EXPECT_EQ(pl.P[0], 1);
  EXPECT_EQ(pl.P[1], 1);
  EXPECT_EQ(pl.P[2], 1);
  EXPECT_EQ(pl.P[3], 1);  // (0.9,0.8,1.3) = (-0.1,-0.2,0.3) + lattice: the 2-fold image of a
  EXPECT_EQ(pl.P[4], 2);
  EXPECT_EQ(pl.P[5], 0);
  Point_List_Type p1 = points({{"a", {0.1f, 0.2f, 0.3f}}, {"b", {1.1f, 0.2f, -0.7f}}, {"c", {0.6f, 0.7f, 0.8f}}}, 3);
  Set_Point_Orbits(testing::group_p1(), p1);
  EXPECT_EQ(p1.P[0], 1);
  EXPECT_EQ(p1.P[1], 1);
  EXPECT_EQ(p1.P[2], 2);
}

atoms::Atom_Orbit_List_Type orbit_list(std::initializer_list<std::pair<const char*, std::vector<Vec3<float>>>> atoms) {
  atoms::Atom_Orbit_List_Type ate;
  for (const auto& [lab, xs] : atoms) {
    atoms::Atom_Orbit_Type a;
    a.Mult = static_cast<int>(xs.size());
    a.X = xs;
    for (std::size_t k = 0; k < xs.size(); ++k)
      a.Lab.push_back(textio::FixedText<20>(std::string(lab) + "_" + std::to_string(k + 1)));
    ate.Atom.push_back(a);
  }
  ate.Num_Atoms = static_cast<int>(ate.Atom.size());
  return ate;
}

TEST(GeometryChangeSetting, IdentityGivesTheSameAtoms) {
  const auto g = testing::make_group({"x,y,z"}, true);  // P -1
  const atoms::Atom_Orbit_List_Type ate =
      orbit_list({{"O1", {{0.1f, 0.2f, 0.3f}, {-0.1f, -0.2f, -0.3f}}}, {"Fe", {{0.0f, 0.5f, 0.5f}}}});
  atoms::Atom_List_Type out;
  Clear_Error_Geometry();
  Change_Setting_SG(g, ate, kI, {0, 0, 0}, out);
  EXPECT_FALSE(Geometry_Error);
  ASSERT_EQ(out.Num_Atoms, 2);
  EXPECT_EQ(out.Atom[0].Lab.trimmed(), "O1");
  expect_vec(out.Atom[0].X, {0.1f, 0.2f, 0.3f});
  EXPECT_EQ(out.Atom[0].Mult, 2);
  EXPECT_NEAR(out.Atom[0].Occ, 1.0f, 1e-6f);
  EXPECT_EQ(out.Atom[1].Lab.trimmed(), "Fe");
  EXPECT_EQ(out.Atom[1].Mult, 1);
  EXPECT_NEAR(out.Atom[1].Occ, 0.5f, 1e-6f);
}

// A threefold-axis site typed to four decimals is one position (2b of P 3:
// multiplicity 1, cctbx), not three images 1e-4 apart.
TEST(GeometryChangeSetting, FourDecimalSiteKeepsItsMultiplicity) {
  const auto g = testing::make_group({"x,y,z", "-y,x-y,z", "-x+y,-x,z"}, false);  // P 3
  const atoms::Atom_Orbit_List_Type ate = orbit_list({{"Zn", {{0.3333f, 0.6667f, 0.25f}}}});
  atoms::Atom_List_Type out;
  Clear_Error_Geometry();
  Change_Setting_SG(g, ate, kI, {0, 0, 0}, out);
  EXPECT_FALSE(Geometry_Error);
  ASSERT_EQ(out.Num_Atoms, 1);
  EXPECT_EQ(out.Atom[0].Mult, 1);
  EXPECT_NEAR(out.Atom[0].Occ, 1.0f / 3.0f, 1e-6f);
}

TEST(GeometryChangeSetting, DoubledCellSplitsOrbitsAndTraces) {
  // a' = 2a in P1: each position gives x/2 and (x+1)/2; the new group P1
  // makes them two orbits, the second labelled with "a".
  const Mat3<float> m = {{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  const atoms::Atom_Orbit_List_Type ate = orbit_list({{"O1", {{0.2f, 0.3f, 0.4f}}}});
  atoms::Atom_List_Type out;
  std::remove("similar_debug.lis");
  Change_Setting_SG(testing::group_p1(), ate, m, {0, 0, 0}, out, std::nullopt, true);
  ASSERT_EQ(out.Num_Atoms, 2);
  EXPECT_EQ(out.Atom[0].Lab.trimmed(), "O1");
  EXPECT_EQ(out.Atom[1].Lab.trimmed(), "O1a");
  expect_vec(out.Atom[0].X, {0.1f, 0.3f, 0.4f});
  expect_vec(out.Atom[1].X, {0.6f, 0.3f, 0.4f});
  std::stringstream s;
  {
    std::ifstream f("similar_debug.lis");
    s << f.rdbuf();
  }
  std::remove("similar_debug.lis");
  EXPECT_EQ(s.str(),
            "  Debugging SIMILAR calculations  \n  ============================== \n\n"
            "   1  Atom: O1           at (  0.2000  0.3000  0.4000) trasform to (  0.1000  0.3000  0.4000)\n"
            "   2  Atom: O1           at (  0.2000  0.3000  0.4000) trasform to (  0.6000  0.3000  0.4000)\n");
  // In the doubled cell with the translation (1/2,0,0) kept as a centring-like
  // operator both points are one orbit: one atom of multiplicity 2.
  const auto g2 = testing::make_group({"x,y,z", "x+1/2,y,z"}, false);
  Change_Setting_SG(g2, ate, m, {0, 0, 0}, out);
  ASSERT_EQ(out.Num_Atoms, 1);
  EXPECT_EQ(out.Atom[0].Mult, 2);
  EXPECT_NEAR(out.Atom[0].Occ, 1.0f, 1e-6f);
}

TEST(GeometryChangeSetting, KindSingularAndEmpty) {
  const atoms::Atom_Orbit_List_Type ate = orbit_list({{"C1", {{0.2f, 0.3f, 0.4f}}}});
  atoms::Atom_List_Type out;
  // Columns with "IT": a' = a + b, b' = -a + b (det 2) as columns of mat.
  const Mat3<float> cols = {{{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}};
  Change_Setting_SG(testing::group_p1(), ate, cols, {0, 0, 0}, out, "IT");
  EXPECT_EQ(out.Num_Atoms, 2);
  // "It" in mixed case is the default: rows. The transpose gives the same cell here up to the b' sign.
  atoms::Atom_List_Type rows;
  Change_Setting_SG(testing::group_p1(), ate, cols, {0, 0, 0}, rows, "It");
  EXPECT_EQ(rows.Num_Atoms, 2);
  EXPECT_GT(std::fabs(rows.Atom[0].X[1] - out.Atom[0].X[1]), 1e-3f);
  Clear_Error_Geometry();
  Change_Setting_SG(testing::group_p1(), ate, {{{1, 0, 0}, {1, 0, 0}, {0, 0, 1}}}, {0, 0, 0}, out);
  EXPECT_TRUE(Geometry_Error);
  EXPECT_EQ(Geometry_Error_Text.trimmed(), "Inversion Matrix Failed on: Change_Setting_SG");
  EXPECT_EQ(out.Num_Atoms, 0);
  Clear_Error_Geometry();
  Change_Setting_SG(testing::group_p1(), atoms::Atom_Orbit_List_Type{}, kI, {0, 0, 0}, out);
  EXPECT_TRUE(Geometry_Error);
  EXPECT_EQ(Geometry_Error_Text.trimmed(), " Error allocating PL for        0 values");
  Clear_Error_Geometry();
  // A subcell of a quarter of the volume: the four positions outnumber
  // 2 Mult det = 2, yet every one is carried over (two orbits remain).
  const atoms::Atom_Orbit_List_Type four =
      orbit_list({{"S", {{0.1f, 0.1f, 0.1f}, {0.6f, 0.1f, 0.1f}, {0.1f, 0.6f, 0.1f}, {0.6f, 0.6f, 0.1f}}}});
  Change_Setting_SG(testing::group_p1(), four, {{{0.25f, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}, out);
  EXPECT_FALSE(Geometry_Error);
  EXPECT_EQ(out.Num_Atoms, 2);
}

}  // namespace
}  // namespace tavelox::geometry
