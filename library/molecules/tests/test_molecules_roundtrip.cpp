// Round trips over the reference molecules (water, benzene, a branched
// molecule of 18 atoms, two fragments), free and placed in a monoclinic and a
// hexagonal cell with Euler and with polar angles: every interatomic distance
// against scipy's, the crystal path against x = XCentre + F E p from gemmi's
// fractionalisation matrix and scipy's rotations, a chain with a straight
// start through its Z-matrix, and a randomised sweep of molecules,
// near-degenerate ones among them, that must give finite coordinates or an
// error with the input unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "molecules/tests/test_molecules_support.h"

namespace tavelox::molecules {
namespace {

using test::error_text;
using test::molecule_of;
using test::Placement;
using test::Reference_Molecule;

constexpr float kDistanceTolerance = 1e-4f;  // angstrom
// A Z-matrix of a molecule placed in a crystal holds torsions a few
// hundredths of a degree from 0 or 180 (a planar ring tilted in the cell).
// In single precision the torsion's arc cosine of a cosine next to -1 and
// the out-of-plane term d |sin theta| sqrt(1 - cos^2 phi) are then good to
// about 0.03 degree and 2e-4 A: that bounds the distances on the roads
// through a Z-matrix, and positions built atom on atom along the chain twice
// that.
constexpr float kZmatrixRoadTolerance = 5e-4f;    // angstrom
constexpr float kZmatrixChainTolerance = 1e-3f;   // angstrom

void expect_distances(const Molecule_Type& cartesian, const Reference_Molecule& ref, const std::string& what,
                      float tolerance = kDistanceTolerance) {
  ASSERT_EQ(cartesian.N_Atoms, static_cast<int>(ref.atoms.size())) << what;
  for (const auto& [labels, d] : ref.distances) {
    const float got = test::distance(test::position_of(cartesian, labels.first), test::position_of(cartesian, labels.second));
    EXPECT_NEAR(got, d, tolerance) << what << ": " << labels.first << "-" << labels.second;
  }
}

cell::Cell_Type cell_for(const Placement& p) {
  const test::Reference_Cell& c = test::reference_cell(p.cell);
  return test::cell_of(c.lengths[0], c.lengths[1], c.lengths[2], c.angles[0], c.angles[1], c.angles[2]);
}

// |O (x - want)| in angstrom, O being gemmi's orthogonalisation matrix.
double fractional_miss(const Vec3<float>& x, const Vec3<double>& want, const test::Reference_Cell& c) {
  double s = 0.0;
  for (std::size_t i = 0; i < 3; ++i) {
    double v = 0.0;
    for (std::size_t j = 0; j < 3; ++j) v += c.orth[i][j] * (static_cast<double>(x[j]) - want[j]);
    s += v * v;
  }
  return std::sqrt(s);
}

void expect_fractional(const Molecule_Type& f, const Placement& p, const std::string& what,
                       float tolerance = kDistanceTolerance) {
  ASSERT_EQ(f.Coordinates_Type, "F") << what;
  const test::Reference_Cell& c = test::reference_cell(p.cell);
  for (const auto& [label, want] : p.fractional)
    EXPECT_LT(fractional_miss(test::position_of(f, label), want, c), tolerance) << what << ": " << label;
}

Molecule_Type placed_cartesian(const Placement& p) {
  Molecule_Type m = molecule_of(test::reference_molecule(p.molecule).atoms);
  m.In_Crystal = true;
  m.TypeAngles = p.kind;
  m.Orient = p.angles;
  m.XCentre = p.centre;
  return m;
}

Molecule_Type placed_fractional(const Placement& p) {
  Molecule_Type m = placed_cartesian(p);
  m.Coordinates_Type = "F";
  for (std::size_t i = 0; i < m.Atom_Coor.size(); ++i) {
    const Vec3<double>& x = p.fractional.at(std::string(m.Atom_Label[i].trimmed()));
    m.Atom_Coor[i] = {static_cast<float>(x[0]), static_cast<float>(x[1]), static_cast<float>(x[2])};
  }
  return m;
}

class ReferenceMolecule : public ::testing::TestWithParam<std::string> {};

TEST_P(ReferenceMolecule, CartesianZmatrixCartesianKeepsEveryDistance) {
  const Reference_Molecule& ref = test::reference_molecule(GetParam());
  const Molecule_Type c = molecule_of(ref.atoms);
  Molecule_Type z, back;
  Cartesian_to_Zmatrix(c, z);
  ASSERT_FALSE(Molecules_Error) << error_text();
  Zmatrix_to_Cartesian(z, back);
  ASSERT_FALSE(Molecules_Error) << error_text();
  expect_distances(back, ref, "C-Z-C");
  // Z-matrix to spherical and back to Cartesian, the other chained road.
  Molecule_Type s;
  Zmatrix_to_Spherical(z, s);
  ASSERT_FALSE(Molecules_Error) << error_text();
  Spherical_to_Cartesian(s);
  expect_distances(s, ref, "Z-S-C");
}

TEST_P(ReferenceMolecule, CartesianSphericalCartesianKeepsEveryDistance) {
  const Reference_Molecule& ref = test::reference_molecule(GetParam());
  Molecule_Type m = molecule_of(ref.atoms);
  Cartesian_to_Spherical(m);
  ASSERT_FALSE(Molecules_Error) << error_text();
  for (std::size_t i = 0; i < m.Atom_Coor.size(); ++i)
    EXPECT_NEAR(m.Atom_Coor[i][0], test::distance(ref.atoms[i].xyz, {0, 0, 0}), 1e-5f);
  Spherical_to_Cartesian(m);
  expect_distances(m, ref, "C-S-C");
  for (std::size_t i = 0; i < m.Atom_Coor.size(); ++i)
    EXPECT_LT(test::distance(m.Atom_Coor[i], ref.atoms[i].xyz), kDistanceTolerance) << ref.atoms[i].label;
}

TEST_P(ReferenceMolecule, FreeFractionalMoleculeComesOutInItsStandardFrame) {
  const Reference_Molecule& ref = test::reference_molecule(GetParam());
  for (const test::Reference_Cell& rc : test::reference_cells()) {
    SCOPED_TRACE(rc.name);
    const cell::Cell_Type cell = test::cell_of(rc.lengths[0], rc.lengths[1], rc.lengths[2], rc.angles[0],
                                               rc.angles[1], rc.angles[2]);
    Molecule_Type f = molecule_of(ref.atoms, 'F');
    for (std::size_t i = 0; i < f.Atom_Coor.size(); ++i) {
      Vec3<float> x{};
      for (std::size_t r = 0; r < 3; ++r)
        x[r] = static_cast<float>(rc.frac[r][0] * ref.atoms[i].xyz[0] + rc.frac[r][1] * ref.atoms[i].xyz[1] +
                                  rc.frac[r][2] * ref.atoms[i].xyz[2]);
      f.Atom_Coor[i] = x;
    }
    test::set_earlier_failure();  // cleared by the standard frame
    Molecule_Type c;
    Fractional_to_Cartesian(f, cell, c);
    ASSERT_FALSE(Molecules_Error) << error_text();
    expect_distances(c, ref, "free F-C");
    EXPECT_EQ(c.Atom_Coor[0], (Vec3<float>{0, 0, 0}));
    EXPECT_NEAR(c.Atom_Coor[1][1], 0.0f, 1e-5f);
    EXPECT_NEAR(c.Atom_Coor[1][2], 0.0f, 1e-5f);
    EXPECT_GT(c.Atom_Coor[2][1], 0.0f);
    EXPECT_NEAR(c.Atom_Coor[2][2], 0.0f, 1e-5f);
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, ReferenceMolecule,
                         ::testing::Values("water", "benzene", "neopentanol", "fragments"),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

// A chain whose first four atoms lie on a line, in an orientation where the
// Z-matrix holds 179.960434 for the straight angle at atom 3 (four units in
// the last place of its cosine): the way back keeps atom 3 on the line and
// places atom 5 about it. Distances of the Cartesian input computed with
// numpy 1.24.2.
TEST(StraightStart, CartesianZmatrixCartesianKeepsEveryDistance) {
  const Molecule_Type c = molecule_of(std::vector<Vec3<float>>{{0.33139243f, 0.191345323f, -3.67516748f},
                                                               {1.38877622f, -0.791324813f, -3.26736982f},
                                                               {2.44616001f, -1.77399495f, -2.85957217f},
                                                               {3.50354379f, -2.75666508f, -2.45177451f},
                                                               {4.68144476f, -2.69197769f, -1.67179703f},
                                                               {4.0471728f, -2.96748992f, -0.691087033f}});
  struct Pair {
    int i, j;
    float d;
  };
  const Pair pairs[] = {{1, 2, 1.5f},      {1, 3, 3.0f},      {1, 4, 4.5f},      {1, 5, 5.590170f}, {1, 6, 5.717517f},
                        {2, 3, 1.5f},      {2, 4, 3.0f},      {2, 5, 4.123106f}, {2, 6, 4.294182f}, {3, 4, 1.5f},
                        {3, 5, 2.692582f}, {3, 6, 2.947881f}, {4, 5, 1.414214f}, {4, 6, 1.854724f}, {5, 6, 1.2f}};
  Molecule_Type z, back;
  Cartesian_to_Zmatrix(c, z);
  ASSERT_FALSE(Molecules_Error) << error_text();
  Zmatrix_to_Cartesian(z, back);
  ASSERT_FALSE(Molecules_Error) << error_text();
  for (const Pair& p : pairs)
    EXPECT_NEAR(test::distance(back.Atom_Coor[static_cast<std::size_t>(p.i - 1)],
                               back.Atom_Coor[static_cast<std::size_t>(p.j - 1)]),
                p.d, 2e-3f)
        << p.i << "-" << p.j;
}

TEST(ReferenceCells, OrthogonalisationAgreesWithGemmi) {
  for (const test::Reference_Cell& rc : test::reference_cells()) {
    const cell::Cell_Type cell = test::cell_of(rc.lengths[0], rc.lengths[1], rc.lengths[2], rc.angles[0],
                                               rc.angles[1], rc.angles[2]);
    for (std::size_t i = 0; i < 3; ++i)
      for (std::size_t j = 0; j < 3; ++j) {
        EXPECT_NEAR(cell.Cr_Orth_cel[i][j], rc.orth[i][j], 2e-5) << rc.name << " " << i << j;
        EXPECT_NEAR(cell.Orth_Cr_cel[i][j], rc.frac[i][j], 1e-7) << rc.name << " " << i << j;
      }
  }
}

std::string placement_name(const ::testing::TestParamInfo<Placement>& i) {
  return i.param.molecule + "_" + i.param.cell + "_" + (i.param.kind == "E" ? "Euler" : "Polar");
}

class PlacedMolecule : public ::testing::TestWithParam<Placement> {};

TEST_P(PlacedMolecule, CartesianToFractionalIsTheCrystalPath) {
  const Placement& p = GetParam();
  const cell::Cell_Type cell = cell_for(p);
  Molecule_Type f;
  Cartesian_to_Fractional(placed_cartesian(p), cell, f);
  ASSERT_FALSE(Molecules_Error) << error_text();
  expect_fractional(f, p, "C-F");
  EXPECT_TRUE(f.Euler_Matrix_Set);
}

TEST_P(PlacedMolecule, FractionalCartesianFractional) {
  const Placement& p = GetParam();
  const cell::Cell_Type cell = cell_for(p);
  const Reference_Molecule& ref = test::reference_molecule(p.molecule);
  Molecule_Type m = placed_fractional(p);
  Fractional_to_Cartesian(m, cell);
  ASSERT_FALSE(Molecules_Error) << error_text();
  expect_distances(m, ref, "F-C");
  for (std::size_t i = 0; i < m.Atom_Coor.size(); ++i)
    EXPECT_LT(test::distance(m.Atom_Coor[i], ref.atoms[i].xyz), kDistanceTolerance) << ref.atoms[i].label;
  Cartesian_to_Fractional(m, cell);
  ASSERT_FALSE(Molecules_Error) << error_text();
  expect_fractional(m, p, "F-C-F");
  // And through spherical coordinates about the centre.
  Molecule_Type s;
  Fractional_to_Spherical(placed_fractional(p), cell, s);
  ASSERT_FALSE(Molecules_Error) << error_text();
  EXPECT_EQ(s.XCentre, p.centre);
  Spherical_to_Fractional(s, cell);
  ASSERT_FALSE(Molecules_Error) << error_text();
  expect_fractional(s, p, "F-S-F");
}

TEST_P(PlacedMolecule, ZmatrixFractionalZmatrix) {
  const Placement& p = GetParam();
  const cell::Cell_Type cell = cell_for(p);
  const Reference_Molecule& ref = test::reference_molecule(p.molecule);
  // The Z-matrix of the placed molecule: its own frame, centre and angles.
  Molecule_Type z1;
  Fractional_to_Zmatrix(placed_fractional(p), cell, z1);
  ASSERT_FALSE(Molecules_Error) << error_text();
  EXPECT_EQ(z1.TypeAngles, "P");
  Molecule_Type f;
  Zmatrix_to_Fractional(z1, cell, f);
  ASSERT_FALSE(Molecules_Error) << error_text();
  expect_fractional(f, p, "Z-F", kZmatrixChainTolerance);
  Molecule_Type z2;
  Fractional_to_Zmatrix(f, cell, z2);
  ASSERT_FALSE(Molecules_Error) << error_text();
  ASSERT_EQ(z2.Conn, z1.Conn);
  for (std::size_t i = 0; i < z1.Atom_Coor.size(); ++i) {
    EXPECT_NEAR(z2.Atom_Coor[i][0], z1.Atom_Coor[i][0], kDistanceTolerance) << i;
    EXPECT_NEAR(z2.Atom_Coor[i][1], z1.Atom_Coor[i][1], 0.01f) << i;
    // Torsions compare modulo a full turn.
    const float dt = std::remainder(z2.Atom_Coor[i][2] - z1.Atom_Coor[i][2], 360.0f);
    EXPECT_NEAR(dt, 0.0f, 0.05f) << i;
  }
  Molecule_Type c;
  Zmatrix_to_Cartesian(z2, c);
  expect_distances(c, ref, "Z-F-Z-C", kZmatrixRoadTolerance);
}

INSTANTIATE_TEST_SUITE_P(Tables, PlacedMolecule, ::testing::ValuesIn(test::placements()), placement_name);

bool finite(const Molecule_Type& m) {
  for (const Vec3<float>& x : m.Atom_Coor)
    for (const float v : x)
      if (!std::isfinite(v)) return false;
  for (std::size_t k = 0; k < 3; ++k) {
    if (!std::isfinite(m.XCentre[k]) || !std::isfinite(m.Orient[k])) return false;
    for (const float v : m.Euler_Matrix[k])
      if (!std::isfinite(v)) return false;
  }
  return true;
}

TEST(RandomisedSweep, FiniteCoordinatesOrAnError) {
  std::mt19937 gen(20240624u);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::uniform_int_distribution<int> count(1, 7);
  const cell::Cell_Type cell = test::cell_of(7.1f, 9.3f, 11.2f, 90, 104.5f, 90);
  const char letters[] = {'C', 'F', 'S', 'Z'};
  int converted = 0, refused = 0;
  for (int trial = 0; trial < 10000; ++trial) {
    const int n = count(gen);
    const char letter = letters[trial % 4];
    std::vector<Vec3<float>> x;
    for (int i = 0; i < n; ++i) {
      if (letter == 'S') x.push_back({2.5f + 2.5f * u(gen), 100 + 100 * u(gen), 300 * u(gen)});
      else if (letter == 'Z') x.push_back({1.5f + 1.5f * u(gen), 90 + 95 * u(gen), 200 * u(gen)});
      else if (letter == 'F') x.push_back({0.4f * u(gen), 0.4f * u(gen), 0.4f * u(gen)});
      else x.push_back({3 * u(gen), 3 * u(gen), 3 * u(gen)});
    }
    // Near-degenerate molecules: an atom on top of another, or atom 3 on the
    // line of atoms 1 and 2, each nudged by nothing or by a tiny amount.
    const int kind = trial % 5;
    const float eps = (trial / 5) % 3 == 0 ? 0.0f : std::pow(10.0f, -7.0f + 4.0f * (u(gen) + 1) / 2);
    if (n >= 2 && kind == 1) x[1] = {x[0][0] + eps, x[0][1], x[0][2] - eps};
    if (n >= 3 && kind == 2) {
      const float t = 2 * u(gen);
      for (std::size_t k = 0; k < 3; ++k) x[2][k] = x[0][k] + t * (x[1][k] - x[0][k]);
      x[2][1] += eps;
    }
    if (n >= 4 && kind == 3) x[3] = x[static_cast<std::size_t>(trial % 3)];
    Molecule_Type m = molecule_of(x, letter);
    for (int i = 0; i < n; ++i) {
      std::uniform_int_distribution<int> ref(-1, n + 1);
      m.Conn[static_cast<std::size_t>(i)] = {ref(gen), ref(gen), ref(gen)};
    }
    m.Connectivity_Set = letter == 'Z' || (trial % 7 == 0);
    m.In_Crystal = trial % 3 != 0;
    m.TypeAngles = trial % 2 == 0 ? "E" : "P";
    m.Orient = {180 * u(gen), 180 * u(gen), 180 * u(gen)};
    m.XCentre = {u(gen), u(gen), u(gen)};
    m.Euler_Matrix_Set = trial % 11 == 0;
    if (m.Euler_Matrix_Set)
      for (auto& row : m.Euler_Matrix)
        for (float& v : row) v = u(gen);
    if (kind == 4 && trial % 10 == 4) m.N_Atoms = n + 2;  // arrays shorter than the count
    SCOPED_TRACE("trial " + std::to_string(trial));
    const Molecule_Type original = m;
    const auto check = [&](const char* routine, const Molecule_Type& out) {
      if (Molecules_Error) {
        ++refused;
        EXPECT_EQ(out, Molecule_Type{}) << routine;
      } else {
        ++converted;
        EXPECT_TRUE(finite(out)) << routine << ": " << ::testing::PrintToString(out);
      }
      EXPECT_EQ(m, original) << routine;
      Clear_Error_Molecules();
    };
    Molecule_Type out;
    switch (letter) {
      case 'C':
        Cartesian_to_Zmatrix(m, out, m.In_Crystal && trial % 2 ? &cell : nullptr);
        check("Cartesian_to_Zmatrix", out);
        Cartesian_to_Fractional(m, cell, out);
        check("Cartesian_to_Fractional", out);
        Cartesian_to_Spherical(m, out);
        check("Cartesian_to_Spherical", out);
        Fix_Orient_Cartesian(m, out);
        check("Fix_Orient_Cartesian", out);
        break;
      case 'F':
        Fractional_to_Cartesian(m, cell, out);
        check("Fractional_to_Cartesian", out);
        Fractional_to_Zmatrix(m, cell, out);
        check("Fractional_to_Zmatrix", out);
        Fractional_to_Spherical(m, cell, out);
        check("Fractional_to_Spherical", out);
        break;
      case 'S':
        Spherical_to_Cartesian(m, out);
        check("Spherical_to_Cartesian", out);
        Spherical_to_Zmatrix(m, out, &cell);
        check("Spherical_to_Zmatrix", out);
        Spherical_to_Fractional(m, cell, out);
        check("Spherical_to_Fractional", out);
        break;
      default:
        Zmatrix_to_Cartesian(m, out);
        check("Zmatrix_to_Cartesian", out);
        Zmatrix_to_Fractional(m, cell, out);
        check("Zmatrix_to_Fractional", out);
        Zmatrix_to_Spherical(m, out);
        check("Zmatrix_to_Spherical", out);
        break;
    }
    if (HasFailure()) break;
  }
  // Both outcomes occur in the sweep.
  EXPECT_GT(converted, 1000);
  EXPECT_GT(refused, 1000);
}

}  // namespace
}  // namespace tavelox::molecules
