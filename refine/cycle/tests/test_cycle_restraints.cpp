// The restraints: distances and angles with symmetry codes against gemmi
// (monoclinic, hexagonal and triclinic cells; scripts/cycle/
// driver_restraints_reference.py), every derivative against central
// differences, the normal-equation terms of a distance between atoms that
// share a parameter number, the degenerate and refused cases, and linear
// restraints against least squares with the extra weighted rows.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/cycle/cycle.h"
#include "refine/cycle/cycle_restraints.h"
#include "refine/cycle/tests/test_cycle_driver_support.h"
#include "testing/test_support_fixture_table.h"

namespace refine::cycle {
namespace {

// Feeds restraints with known geometry into the cycle's normal equations and compares the results
// with independently computed numbers. The parametrised tests call the geometry functions
// directly, while the later ones fill the global job, call Add_Phase_Restraints or
// Add_Linear_Restraints, and read back RJAC, VX and the run statistics. Both calls add to the
// arrays they find, and the job outlives each test, so a test has to set or clear the state it
// depends on before calling. Expected terms have one form throughout: weight chi2/sigma^2, times J
// J^T for the matrix and times (target - calculated) J for the vector.
const std::string kData = TAVELOX_TEST_DATA;

struct Geometry_Case {
  std::string kind, cell_name;
  std::vector<double> p;
  double value = 0;
  int index = 0;
};
void PrintTo(const Geometry_Case& c, std::ostream* os) { *os << c.kind << " " << c.cell_name << " #" << c.index; }

// Each row holds the kind, the cell name, a blank-separated list of numbers and the expected
// value. The running index starts at 1 and ends up in the test name, which keeps names unique when
// kind and cell repeat.
std::vector<Geometry_Case> geometry_cases() {
  std::vector<Geometry_Case> out;
  int k = 0;
  for (const auto& r : tavelox::test_support::read_fixture_rows(kData + "/driver_restraints_reference.tsv")) {
    Geometry_Case c;
    c.kind = r[0];
    c.cell_name = r[1];
    // The numbers are the six cell constants, then the coordinates, then each symmetry code
    // followed by its translation. That makes 16 for a distance (6 + 2x3 + 1 + 3) and 23 for an
    // angle (6 + 3x3 + 2x4); v3 and the test body index the list without checking its length.
    std::istringstream in(r[2]);
    double v = 0;
    while (in >> v) c.p.push_back(v);
    c.value = std::stod(r[3]);
    c.index = ++k;
    out.push_back(c);
  }
  return out;
}

Vec3f v3(const std::vector<double>& p, std::size_t at) {
  return {static_cast<float>(p[at]), static_cast<float>(p[at + 1]), static_cast<float>(p[at + 2])};
}

class CycleRestraintGeometry : public ::testing::TestWithParam<Geometry_Case> {};

TEST_P(CycleRestraintGeometry, ValueEqualsGemmiAndDerivativesEqualDifferences) {
  const Geometry_Case& c = GetParam();
  std::array<float, 6> cp{};
  for (std::size_t i = 0; i < 6; ++i) cp[i] = static_cast<float>(c.p[i]);
  const Restraint_Cell cell = Make_Restraint_Cell(cp);
  // The coordinates are floats, so the step cannot be made much smaller: the difference of two
  // nearly equal values would drown in rounding once it is divided by 2h.
  const float h = 1e-3f;
  if (c.kind == "distance") {
    Vec3f x1 = v3(c.p, 6), x2 = v3(c.p, 9);
    const int code = static_cast<int>(c.p[12]);
    const Vec3f t = v3(c.p, 13);
    const Distance_Result r = Restrained_Distance(cell, x1, x2, code, t);
    ASSERT_TRUE(r.valid);
    EXPECT_NEAR(r.d, c.value, 2e-5 * c.value);
    for (int atom = 0; atom < 2; ++atom)
      for (std::size_t j = 0; j < 3; ++j) {
        SCOPED_TRACE("atom " + std::to_string(atom) + " coordinate " + std::to_string(j));
        // A reference, so the step changes the very variable that is passed to Restrained_Distance
        // below.
        Vec3f& x = atom == 0 ? x1 : x2;
        const float x0 = x[j];
        x[j] = x0 + h;
        const double up = Restrained_Distance(cell, x1, x2, code, t).d;
        x[j] = x0 - h;
        const double dn = Restrained_Distance(cell, x1, x2, code, t).d;
        // Put back the saved value rather than subtracting the step, so that the next coordinate
        // is differentiated at exactly the original point.
        x[j] = x0;
        const double fd = (up - dn) / (2.0 * h);
        // D1 and D2 carry the derivative multiplied by d, that is half the gradient of d squared,
        // so dividing by d gives the slope that the differences measure.
        const double got = (atom == 0 ? r.D1[j] : r.D2[j]) / r.d;
        // The tolerance is absolute for slopes below 1 and relative above: a slope of 4 may be off
        // by 0.008, a slope of 0.1 by 0.002.
        EXPECT_NEAR(got, fd, 2e-3 * std::max(1.0, std::fabs(fd)));
      }
  } else {
    // The second atom is the vertex. The first atom is used as given; the vertex and the third
    // atom each have their own code and translation.
    Vec3f xa = v3(c.p, 6), xb = v3(c.p, 9), xc = v3(c.p, 12);
    const int cb = static_cast<int>(c.p[15]), cc = static_cast<int>(c.p[19]);
    const Vec3f tb = v3(c.p, 16), tc = v3(c.p, 20);
    const Angle_Result r = Restrained_Angle(cell, xa, xb, xc, cb, tb, cc, tc);
    ASSERT_TRUE(r.valid);
    // valid and degenerate are separate flags: an angle can only be compared with differences here
    // if it was computed and is not degenerate.
    ASSERT_FALSE(r.degenerate);
    EXPECT_NEAR(r.theta, c.value, 2e-3);
    for (int atom = 0; atom < 3; ++atom)
      for (std::size_t j = 0; j < 3; ++j) {
        SCOPED_TRACE("atom " + std::to_string(atom) + " coordinate " + std::to_string(j));
        Vec3f& x = atom == 0 ? xa : (atom == 1 ? xb : xc);
        const float x0 = x[j];
        x[j] = x0 + h;
        const double up = Restrained_Angle(cell, xa, xb, xc, cb, tb, cc, tc).theta;
        x[j] = x0 - h;
        const double dn = Restrained_Angle(cell, xa, xb, xc, cb, tb, cc, tc).theta;
        x[j] = x0;
        const double fd = (up - dn) / (2.0 * h);  // degrees per unit
        // Unlike D1 and D2 of a distance, these are already the derivatives of theta in degrees
        // and are compared without any division.
        const Vec3f& D = atom == 0 ? r.DA : (atom == 1 ? r.DB : r.DC);
        EXPECT_NEAR(D[j], fd, 2e-2 * std::max(1.0, std::fabs(fd)));
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Gemmi, CycleRestraintGeometry, ::testing::ValuesIn(geometry_cases()),
                         [](const auto& p) { return p.param.kind + "_" + p.param.cell_name + "_" + std::to_string(p.param.index); });

TEST(CycleRestraintImage, CodesOutsideTheTableAreRefused) {
  Vec3f y{};
  for (int code : {0, 37, -37, 100}) {
    SCOPED_TRACE(code);
    EXPECT_FALSE(Restraint_Image(code, {0, 0, 0}, {0.1f, 0.2f, 0.3f}, y));
  }
  // -1 with (1, 1, 1) is 1 - x.
  ASSERT_TRUE(Restraint_Image(-1, {1, 1, 1}, {0.1f, 0.25f, 0.5f}, y));
  EXPECT_FLOAT_EQ(y[0], 0.9f);
  EXPECT_FLOAT_EQ(y[1], 0.75f);
  EXPECT_FLOAT_EQ(y[2], 0.5f);
}

// A job of one orthorhombic phase with two atoms; the x coordinates of both
// share parameter 1 (multipliers 1 and -1), their y coordinates are 2 and 3.
class CycleRestraintJob : public ::testing::Test {
 protected:
  // DegenerateAndRefusedRestraintsAddNothingButAWarning calls this again before each case.
  // Whatever a case changes must therefore be set here, now atom 2's coordinates and the whole
  // list of distances; otherwise one case would leak into the next.
  void SetUp() override {
    test::allocate_arrays(6, 3);
    auto& j = job::Job();
    j.Control.Nph = 1;
    j.Control.Restraints_Present = true;
    job::Phase(1).Nat = 2;
    job::Phase(1).Dis = 1;
    // With right angles the separation is easy to check by hand: (0.2 x 5, 0.15 x 6, -0.1 x 7) =
    // (1.0, 0.9, -0.7), so d = sqrt(2.30) = 1.5166, a little above the target of 1.5 set below.
    job::Microstructure(1).Phase_Cell_Table[0] = {5.0f, 6.0f, 7.0f, 90.0f, 90.0f, 90.0f};
    job::Atom(1).P = {};
    job::Atom(1).P[0] = 0.1f;
    job::Atom(1).P[1] = 0.2f;
    job::Atom(1).P[2] = 0.3f;
    job::Atom(2).P[0] = 0.3f;
    job::Atom(2).P[1] = 0.35f;
    job::Atom(2).P[2] = 0.2f;
    // Raising parameter 1 moves the two atoms towards each other, so both contribute with the same
    // sign: each gives 0.2 x 25 / 1.5166 = 3.30 and the slope is -6.59. Code that kept only one
    // atom's share would get half of it.
    job::Atom(1).N[0] = 1;
    job::Atom(1).M[0] = 1.0f;
    job::Atom(2).N[0] = 1;
    job::Atom(2).M[0] = -1.0f;
    job::Atom(1).N[1] = 2;
    job::Atom(1).M[1] = 1.0f;
    job::Atom(2).N[1] = 3;
    job::Atom(2).M[1] = 1.0f;
    auto& sym = j.Phase_Areas.Symmetry[0];
    job::Distance_Restraint d;
    d.ITnum = 1;
    d.DIST = 1.5f;
    d.SIGMA = 0.01f;
    d.Atoms = {1, 2};
    sym.Distances = {d};
  }
  // Parameter numbers count from 1, as in the atoms' N, while RJAC and VX are indexed from 0.
  static float rjac(int p, int q) { return job::Job().Arrays.RJAC(static_cast<std::size_t>(p - 1), static_cast<std::size_t>(q - 1)); }
  static float vx(int p) { return job::Job().Arrays.VX(static_cast<std::size_t>(p - 1)); }
  // Reads the atoms from the job on each call, which is what lets dq measure a slope by moving the
  // atoms in place.
  static double distance() {
    const Restraint_Cell cell = Make_Restraint_Cell(job::Microstructure(1).Phase_Cell_Table[0]);
    const auto& a = job::Atom(1).P;
    const auto& b = job::Atom(2).P;
    return Restrained_Distance(cell, {a[0], a[1], a[2]}, {b[0], b[1], b[2]}, 1, {0, 0, 0}).d;
  }
  // dQ/dp by central differences, the items moving by their multipliers.
  static double dq(int p) {
    const double h = 1e-3;
    // Moves each item numbered p by its multiplier times s. This applies the chain rule by brute
    // force, so shared numbers need no special case.
    auto move = [&](double s) {
      for (int g = 1; g <= 2; ++g)
        for (std::size_t k = 0; k < 3; ++k)
          if (job::Atom(g).N[k] == p) job::Atom(g).P[k] += static_cast<float>(s * job::Atom(g).M[k]);
    };
    move(h);
    const double up = distance();
    // Two steps back lead from +h to -h; the last move returns to the start, apart from float
    // rounding, so that a later Add_Phase_Restraints sees the original atoms.
    move(-2 * h);
    const double dn = distance();
    move(h);
    return (up - dn) / (2 * h);
  }
};

TEST_F(CycleRestraintJob, DistanceAddsOneRowPerRefinedParameterWithCrossTerms) {
  const float chi2 = 2.0f;
  const double d = distance();
  // 2 / 0.0001 = 20000. With J[0] = -6.59 and a miss of -0.0166, VX of parameter 1 comes to about
  // 2190 and its diagonal term to about 870000.
  const double w = chi2 / (0.01 * 0.01);
  const double J[3] = {dq(1), dq(2), dq(3)};
  Add_Phase_Restraints(chi2);
  const auto& st = Phase_Restraint_Statistics(1);
  EXPECT_EQ(st.Kind[0].N, 1);
  ASSERT_EQ(st.Distance_Calc.size(), 1u);
  EXPECT_NEAR(st.Distance_Calc[0], d, 1e-6);
  // With a single restraint the root mean square is just the absolute miss, about 0.0166.
  EXPECT_NEAR(st.Kind[0].Rms, std::fabs(1.5 - d), 1e-5);
  for (int p = 1; p <= 3; ++p) {
    SCOPED_TRACE(p);
    EXPECT_NEAR(vx(p), w * (1.5 - d) * J[p - 1], 1e-3 * std::fabs(w * J[p - 1]) + 1e-3);
    for (int q = p; q <= 3; ++q) EXPECT_NEAR(rjac(p, q), w * J[p - 1] * J[q - 1], 1e-3 * w * (std::fabs(J[p - 1] * J[q - 1]) + 1e-3));
  }
  // Only the upper triangle.
  EXPECT_EQ(rjac(3, 2), 0.0f);
  EXPECT_EQ(rjac(2, 1), 0.0f);
}

TEST_F(CycleRestraintJob, WeightScalesWithChi2) {
  Add_Phase_Restraints(1.0f);
  const float one = rjac(2, 2);
  // The terms are added to what the matrix holds, so without clearing it the second reading would
  // be three times the first instead of twice.
  job::Job().Arrays.RJAC.assign({6, 6, 1}, 0, 0.0f);
  Add_Phase_Restraints(2.0f);
  EXPECT_NEAR(rjac(2, 2), 2.0f * one, 1e-4f * one);
}

TEST_F(CycleRestraintJob, DegenerateAndRefusedRestraintsAddNothingButAWarning) {
  struct Case {
    const char* name;
    // A plain function pointer takes only lambdas without captures, so each change has to go
    // through the global job.
    void (*change)();
    const char* warning;
  };
  const Case cases[] = {
      {"coincident", [] { job::Atom(2).P = job::Atom(1).P; }, "coincident atoms"},
      {"code 0", [] { job::Job().Phase_Areas.Symmetry[0].Distances[0].ITnum = 0; }, "symmetry code not +-1..36)"},
      {"code 37", [] { job::Job().Phase_Areas.Symmetry[0].Distances[0].ITnum = -37; }, "symmetry code not +-1..36)"},
      {"unresolved label", [] { job::Job().Phase_Areas.Symmetry[0].Distances[0].Atoms[1] = 0; }, "not applied!"},
      {"sigma 0", [] { job::Job().Phase_Areas.Symmetry[0].Distances[0].SIGMA = 0.0f; }, "sigma <= 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // Only texts from this case may count; a warning left by an earlier case could otherwise
    // satisfy the checks below.
    job::recording_front_end().clear();
    c.change();
    Add_Phase_Restraints(1.0f);
    for (int p = 1; p <= 3; ++p) {
      EXPECT_EQ(vx(p), 0.0f);
      for (int q = 1; q <= 3; ++q) EXPECT_EQ(rjac(p, q), 0.0f);
    }
    const auto t = job::recording_front_end().texts();
    ASSERT_FALSE(t.empty());
    EXPECT_NE(t.back().find(c.warning), std::string::npos) << t.back();
  }
}

TEST_F(CycleRestraintJob, AngleDerivativesInDegreesEnterTheUpperTriangle) {
  auto& sym = job::Job().Phase_Areas.Symmetry[0];
  // The distance stays in the list; setting the count Dis to 0 is what switches it off, so the
  // matrix holds the angle's terms alone.
  job::Phase(1).Dis = 0;
  job::Phase(1).Ang = 1;
  job::Phase(1).Nat = 3;
  job::Atom(3).P[0] = 0.25f;
  job::Atom(3).P[1] = 0.05f;
  job::Atom(3).P[2] = 0.35f;
  job::Angle_Restraint a;
  a.ITnum = 1;
  a.ITnum2 = 1;
  a.ANGLE = 100.0f;
  a.SIGMA = 0.5f;
  // Atom 2 is the vertex. The angle works out at about 35.1 degrees, so the miss against 100 is
  // about 65 and VX is dominated by it.
  a.Atoms = {1, 2, 3};
  sym.Angles = {a};
  const Restraint_Cell cell = Make_Restraint_Cell(job::Microstructure(1).Phase_Cell_Table[0]);
  auto angle = [&] {
    auto p = [](int g) { return Vec3f{job::Atom(g).P[0], job::Atom(g).P[1], job::Atom(g).P[2]}; };
    return static_cast<double>(Restrained_Angle(cell, p(1), p(2), p(3), 1, {0, 0, 0}, 1, {0, 0, 0}).theta);
  };
  auto dtheta = [&](int p) {
    const double h = 1e-3;
    auto move = [&](double s) {
      for (int g = 1; g <= 3; ++g)
        for (std::size_t k = 0; k < 3; ++k)
          if (job::Atom(g).N[k] == p) job::Atom(g).P[k] += static_cast<float>(s * job::Atom(g).M[k]);
    };
    move(h);
    const double up = angle();
    move(-2 * h);
    const double dn = angle();
    move(h);
    return (up - dn) / (2 * h);
  };
  const double th = angle();
  // chi2 3 over 0.5 squared gives 12. Sigma, miss and slope are all in degrees, so no factor of
  // pi/180 may appear in either term.
  const double w = 3.0 / 0.25;
  Add_Phase_Restraints(3.0f);
  EXPECT_EQ(Phase_Restraint_Statistics(1).Kind[1].N, 1);
  for (int p = 1; p <= 3; ++p) {
    SCOPED_TRACE(p);
    const double J = dtheta(p);
    EXPECT_NEAR(vx(p), w * (100.0 - th) * J, 2e-2 * std::fabs(w * (100.0 - th) * J) + 1e-2);
    EXPECT_NEAR(rjac(p, p), w * J * J, 2e-2 * w * J * J + 1e-3);
  }
}

// A hexagonal phase (4.91, 4.91, 5.40, 90, 90, 120) with a distance Si1-O2
// through code -29 and translation (1, 1, 1/2), and an angle O3-Si1-O2 with
// codes 26, (0, 1, 0) for the vertex and -27, (1, 0, 1/2) for the end. O2
// sits on x,2x,z (y moves by 2 x parameter 4); x of Si1 and O3 share
// parameter 1 with opposite multipliers; y of O3 has multiplier 0.5. The
// normal matrix and vector come from gemmi 0.5.7 (orthogonalised images,
// its distance and angle, central differences in double precision over the
// six parameters; chi2 1.7, sigmas 0.02 A and 1.5 degrees), not from our code.
TEST(CycleRestraintNormalEquations, HexagonalJobWithCodesAndSharedParametersEqualsGemmi) {
  test::allocate_arrays(6, 6);
  auto& j = job::Job();
  j.Control.Nph = 1;
  j.Control.Restraints_Present = true;
  job::Phase(1).Jbt = 0;
  job::Phase(1).Nat = 3;
  job::Phase(1).Dis = 1;
  job::Phase(1).Ang = 1;
  job::Phase(1).Mom = 0;
  job::Microstructure(1).Phase_Cell_Table[0] = {4.91f, 4.91f, 5.40f, 90.0f, 90.0f, 120.0f};
  // Rows are the atoms Si1, O2 and O3, columns x, y and z. The number 0 for z of O3 marks an item
  // that is not refined, so it must leave no trace in the six parameters.
  const float P[3][3] = {{0.43f, 0.27f, 0.12f}, {0.15f, 0.30f, 0.27f}, {0.33f, 0.08f, 0.61f}};
  const int N[3][3] = {{1, 2, 3}, {4, 4, 5}, {1, 6, 0}};
  const float M[3][3] = {{1, 1, 1}, {1, 2, 1}, {-1, 0.5f, 0}};
  for (int g = 1; g <= 3; ++g) {
    job::Atom(g) = {};
    for (std::size_t k = 0; k < 3; ++k) {
      job::Atom(g).P[k] = P[g - 1][k];
      job::Atom(g).N[k] = N[g - 1][k];
      job::Atom(g).M[k] = M[g - 1][k];
    }
  }
  auto& sym = j.Phase_Areas.Symmetry[0];
  // Drops restraints left in the shared job by earlier tests; they would add their own terms to
  // the sums compared below.
  sym = {};
  job::Distance_Restraint d;
  d.ITnum = -29;
  d.T = {1.0f, 1.0f, 0.5f};
  d.DIST = 2.0f;
  d.SIGMA = 0.02f;
  d.Atoms = {1, 2};
  sym.Distances = {d};
  job::Angle_Restraint a;
  a.ITnum = 26;
  a.T1 = {0.0f, 1.0f, 0.0f};
  a.ITnum2 = -27;
  a.T2 = {1.0f, 0.0f, 0.5f};
  a.ANGLE = 100.0f;
  a.SIGMA = 1.5f;
  // The order is end, vertex, end: ITnum and T1 belong to the second entry, ITnum2 and T2 to the
  // third.
  a.Atoms = {3, 1, 2};
  sym.Angles = {a};
  Add_Phase_Restraints(1.7f);
  const auto& st = Phase_Restraint_Statistics(1);
  ASSERT_EQ(st.Kind[0].N, 1);
  ASSERT_EQ(st.Kind[1].N, 1);
  EXPECT_NEAR(st.Distance_Calc[0], 2.538691173, 2e-6);
  EXPECT_NEAR(st.Angle_Calc[0], 19.57042737, 2e-3);
  // Each entry sums a distance term of weight 1.7/0.0004 = 4250 and an angle term of weight
  // 1.7/2.25 = 0.756. Parameter 6, y of O3, enters only the angle: with a slope of 1.128 its
  // diagonal is 0.756 x 1.128^2 = 0.961 and its vector entry 0.756 x 80.43 x 1.128 = 68.5.
  const double rjac[6][6] = {{255.24185, -3430.3595, -1039.7849, -3122.8014, -768.46547, 9.8962552},
                             {-3430.3595, 75899.018, 22695.758, 69076.784, 22644.301, -1.8768375},
                             {-1039.7849, 22695.758, 6788.5764, 20655.844, 6735.5551, -1.93393},
                             {-3122.8014, 69076.784, 20655.844, 62867.777, 20606.913, -1.7847047},
                             {-768.46547, 22644.301, 6735.5551, 20606.913, 7404.6859, 24.406252},
                             {9.8962552, -1.8768375, -1.93393, -1.7847047, 24.406252, 0.96074649}};
  const double vx[6] = {271.03253, 9540.9318, 2754.7331, 8677.8585, 4633.4586, 68.525682};
  const auto& A = j.Arrays;
  for (std::size_t p = 0; p < 6; ++p) {
    SCOPED_TRACE("parameter " + std::to_string(p + 1));
    // The fixed 0.05 keeps small entries comparable: the relative part alone would allow only
    // 0.002 on an entry of -1.78 that sits beside entries of tens of thousands.
    EXPECT_NEAR(A.VX(p), vx[p], 2e-3 * std::fabs(vx[p]) + 0.05);
    for (std::size_t q = p; q < 6; ++q)
      EXPECT_NEAR(A.RJAC(p, q), rjac[p][q], 1e-3 * std::fabs(rjac[p][q]) + 0.05) << "column " << q + 1;
  }
}

// Linear restraints as extra rows: (J^T W J + w a a^T) x = J^T W r + w a (T - a.v).
TEST(CycleRestraintLinear, EqualLeastSquaresWithExtraRows) {
  test::allocate_arrays(4, 3);
  auto& j = job::Job();
  auto& a = j.Arrays;
  j.Control.NLI = 2;
  // A normal matrix and vector from a small design matrix.
  const double D[4][3] = {{1, 0.5, 0}, {0, 1, 0.2}, {0.3, 0, 1}, {1, 1, 1}};
  const double r[4] = {0.1, -0.2, 0.05, 0.3};
  for (int p = 0; p < 3; ++p) {
    double s = 0;
    for (int i = 0; i < 4; ++i) s += D[i][p] * r[i];
    a.VX(static_cast<std::size_t>(p)) = static_cast<float>(s);
    // Only the upper triangle is filled, so the lower one can later show whether the call wrote
    // there.
    for (int q = p; q < 3; ++q) {
      double m = 0;
      for (int i = 0; i < 4; ++i) m += D[i][p] * D[i][q];
      a.RJAC(static_cast<std::size_t>(p), static_cast<std::size_t>(q)) = static_cast<float>(m);
    }
  }
  // VALX is indexed by the parameter number itself, unlike VX and RJAC, where parameter 1 sits at
  // index 0.
  a.VALX(1) = 1.0f;
  a.VALX(2) = 2.0f;
  a.VALX(3) = 0.5f;
  // The sum is 1 - 2 = -1 against -0.9, a miss of 0.1 with weight 1.5/0.01 = 150. This adds 15 to
  // VX(0), takes 15 from VX(1), and puts 150 on both diagonals and -150 between them.
  auto& l1 = j.Linear_Restraints[0];
  l1.N_Coef = 2;
  l1.Coef = {1.0f, -1.0f};
  l1.Par = {1, 2};
  l1.Value = -0.9f;
  l1.Sigma = 0.1f;
  auto& l2 = j.Linear_Restraints[1];
  l2.N_Coef = 3;
  // Coefficients of a repeated parameter have to be summed before squaring: 1 + 2 = 3 gives 37.5 x
  // 9 = 337.5 on the diagonal, whereas squaring them one by one would give 37.5 x 5. Number 7
  // contributes neither to the sum nor to the row.
  l2.Coef = {1.0f, 2.0f, 1.0f};
  l2.Par = {3, 3, 7};  // the same parameter twice, and one outside 1..n
  l2.Value = 1.6f;
  l2.Sigma = 0.2f;
  const float chi2 = 1.5f;
  Add_Linear_Restraints(chi2);
  // Expected: the extra rows (J = (1, -1, 0) and (0, 0, 3)) with weights chi2/sigma^2.
  const double w1 = chi2 / 0.01, w2 = chi2 / 0.04;
  const double c1 = 1.0 - 2.0, c2 = 3.0 * 0.5;
  EXPECT_NEAR(l1.Calculated, c1, 1e-6);
  EXPECT_NEAR(l2.Calculated, c2, 1e-6);
  const double rows[2][3] = {{1, -1, 0}, {0, 0, 3}};
  const double wt[2] = {w1, w2}, dl[2] = {-0.9 - c1, 1.6 - c2};
  for (int p = 0; p < 3; ++p) {
    double s = 0;
    for (int i = 0; i < 4; ++i) s += D[i][p] * r[i];
    for (int k = 0; k < 2; ++k) s += wt[k] * rows[k][p] * dl[k];
    EXPECT_NEAR(a.VX(static_cast<std::size_t>(p)), s, 1e-4 * std::max(1.0, std::fabs(s))) << p;
    for (int q = 0; q < 3; ++q) {
      double m = 0;
      for (int i = 0; i < 4; ++i) m += D[i][p] * D[i][q];
      for (int k = 0; k < 2; ++k) m += wt[k] * rows[k][p] * rows[k][q];
      const float got = a.RJAC(static_cast<std::size_t>(p), static_cast<std::size_t>(q));
      if (q >= p) {
        EXPECT_NEAR(got, m, 1e-4 * std::max(1.0, std::fabs(m))) << p << "," << q;
      }
    }
  }
  // The lower triangle is left alone (the driver mirrors it).
  EXPECT_EQ(a.RJAC(1, 0), 0.0f);
  // The sum is weighted with chi2 included: 150 x 0.01 + 37.5 x 0.01 = 1.875.
  EXPECT_NEAR(Run_Statistics().Linear_Restraint_Sum, w1 * dl[0] * dl[0] + w2 * dl[1] * dl[1], 1e-3);
}

// A sigma of 0 or below gives no weight: the equations stay, the listing's
// value is still the restraint's sum, and the run is told.
TEST(CycleRestraintLinear, SigmaOfZeroIsToldAndKeepsItsValue) {
  for (const float sigma : {0.0f, -0.5f}) {
    SCOPED_TRACE(sigma);
    test::allocate_arrays(3, 2);
    auto& j = job::Job();
    j.Control.NLI = 1;
    j.Arrays.VALX(1) = 0.26558f;
    auto& l = j.Linear_Restraints[0];
    l.N_Coef = 1;
    l.Coef = {1.0f};
    l.Par = {1};
    // Differs from the parameter's value, so a restraint applied by mistake would show up in VX.
    l.Value = 0.3f;
    l.Sigma = sigma;
    job::recording_front_end().clear();
    Add_Linear_Restraints(10.0f);
    EXPECT_FLOAT_EQ(l.Calculated, 0.26558f);
    EXPECT_EQ(j.Arrays.VX(0), 0.0f);
    EXPECT_EQ(j.Arrays.RJAC(0, 0), 0.0f);
    EXPECT_EQ(Run_Statistics().Linear_Restraint_Sum, 0.0f);
    const auto t = job::recording_front_end().texts();
    ASSERT_FALSE(t.empty());
    // The whole text is compared, including the padding of the restraint number, so a change of
    // wording or column width fails here.
    EXPECT_EQ(t.back(), " => Warning linear restraint:   1 not applied! (sigma <= 0)");
  }
}

TEST(CycleRestraintLinear, NoRestraintsLeaveTheEquationsAndZeroTheSum) {
  test::allocate_arrays(3, 2);
  job::Job().Arrays.VX(0) = 1.0f;
  // A stale sum from an earlier cycle must be overwritten even when there is nothing to add.
  Run_Statistics().Linear_Restraint_Sum = 5.0f;
  Add_Linear_Restraints(1.0f);
  Add_Phase_Restraints(1.0f);
  EXPECT_EQ(job::Job().Arrays.VX(0), 1.0f);
  EXPECT_EQ(Run_Statistics().Linear_Restraint_Sum, 0.0f);
}

}  // namespace
}  // namespace refine::cycle

namespace refine::cycle {
namespace {

// Moment restraints: components along the axes of a monoclinic cell (the
// unit-diagonal metric), the magnitude form, and atoms of type 0 or 2 left out.
TEST(CycleRestraintMoment, ComponentsMagnitudeAndTypes) {
  struct Case {
    const char* name;
    int jbt, nt;
    bool applies;
  };
  const Case cases[] = {{"components", 1, 1, true}, {"magnitude", 5, 1, true}, {"type 0", 1, 0, false},
                        {"type 2", 1, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Reset_Cycle_State();
    job::Job().Phase_Areas.Symmetry[0] = {};
    test::allocate_arrays(4, 3);
    auto& j = job::Job();
    j.Control.Nph = 1;
    job::Phase(1).Jbt = c.jbt;
    job::Phase(1).Nat = 2;
    job::Phase(1).Mom = 1;
    job::Microstructure(1).Phase_Cell_Table[0] = {5.0f, 6.0f, 7.0f, 90.0f, 100.0f, 90.0f};
    job::Atom(1).Label = "O1";
    job::Atom(2).Label = "Fe1";
    job::Atom(2).N_t = c.nt;
    // Slots 5 to 7 hold the moment. In the components form they are its three parts along the cell
    // axes; in the magnitude form slot 5 alone is the size, here 1.
    job::Atom(2).P[5] = 1.0f;
    job::Atom(2).P[6] = 2.0f;
    job::Atom(2).P[7] = 0.5f;
    for (std::size_t k = 0; k < 3; ++k) {
      job::Atom(2).N[5 + k] = static_cast<int>(k) + 1;
      job::Atom(2).M[5 + k] = 1.0f;
    }
    job::Moment_Restraint m;
    m.Species = "Fe";
    m.Value = 2.0f;
    m.Sigma = 0.1f;
    j.Phase_Areas.Symmetry[0].Moments = {m};
    Add_Phase_Restraints(1.0f);
    const auto& a = j.Arrays;
    // The count must be 1, not 2: atom 1, labelled O1, adds no row to a restraint on Fe.
    EXPECT_EQ(Phase_Restraint_Statistics(1).Kind[2].N, c.applies ? 1 : 0);
    if (!c.applies) {
      EXPECT_EQ(a.RJAC(0, 0), 0.0f);
      continue;
    }
    const double w = 100.0;
    if (c.jbt == 1) {
      const double cb = std::cos(100.0 * 3.141592653589793 / 180.0);
      const double M[3] = {1.0, 2.0, 0.5};
      // The metric times the moment. The slope of the length with respect to component p is
      // GM[p]/m2: cos 100 = -0.1736 gives GM = (0.913, 2, 0.326) and m2 = 2.253, so VX(1) = 100 x
      // (2 - 2.253) x 2 / 2.253, about -22.5.
      const double GM[3] = {M[0] + M[2] * cb, M[1], M[0] * cb + M[2]};
      const double m2 = std::sqrt(M[0] * GM[0] + M[1] * GM[1] + M[2] * GM[2]);
      for (std::size_t p = 0; p < 3; ++p) {
        EXPECT_NEAR(a.VX(p), w * (2.0 - m2) * GM[p] / m2, 1e-3);
        for (std::size_t q = p; q < 3; ++q) EXPECT_NEAR(a.RJAC(p, q), w * GM[p] * GM[q] / (m2 * m2), 1e-3);
      }
    } else {
      // The size is the parameter itself, so the slope is 1 and both terms equal the weight of
      // 100. The numbers on slots 6 and 7 must add nothing.
      EXPECT_NEAR(a.VX(0), w * (2.0 - 1.0), 1e-4);
      EXPECT_NEAR(a.RJAC(0, 0), w, 1e-4);
      EXPECT_EQ(a.RJAC(1, 1), 0.0f);
    }
  }
}

}  // namespace
}  // namespace refine::cycle
