// Geometry of the numor module: frames, scattering vectors, B and UB
// matrices against cctbx/scipy references, setting angles through their
// defining identities, detectors both ways and psi rotations.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/cell.h"
#include "crystal/geometry.h"
#include "foundations/textio_units.h"
#include "rawdata/rawdata_geometry.h"
#include "rawdata/tests/test_rawdata_support.h"

namespace tavelox::rawdata {
namespace {

using testing::data_path;
using testing::error_text;

constexpr double kPi = 3.14159265358979323846;

// One line of the reference table; the meaning of v depends on kind. "cell" has the six cell
// parameters, "bmat" the nine elements by rows, "dspacing" hkl, wavelength, d and 2theta, "ubcell"
// nine UB elements and then the six direct cell parameters, "rotation" nine elements by rows.
struct GeomRow {
  std::string kind, name;
  std::vector<double> v;
};

// The table is read once, on first use, and shared by the tests. A file that cannot be opened
// gives an empty list without an error, which is why the tests count the rows they used. A "cell"
// line has to come before the lines that refer to it by name.
const std::vector<GeomRow>& geom_reference() {
  static const std::vector<GeomRow> rows = [] {
    std::vector<GeomRow> out;
    std::ifstream in(data_path("geometry_reference.tsv"));
    std::string line;
    while (std::getline(in, line)) {
      // Blank lines and lines starting with # hold no row.
      if (line.empty() || line[0] == '#') continue;
      std::stringstream s(line);
      GeomRow r;
      std::getline(s, r.kind, '\t');
      std::getline(s, r.name, '\t');
      std::string f;
      while (std::getline(s, f, '\t')) r.v.push_back(std::stod(f));
      out.push_back(r);
    }
    return out;
  }();
  return rows;
}

// Takes three lengths and then three angles in degrees; p must have at least six values.
cell::Cell_Type geom_cell(const std::vector<double>& p) {
  cell::Cell_Type c;
  cell::Set_Unit_Cell({static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])},
                      {static_cast<float>(p[3]), static_cast<float>(p[4]), static_cast<float>(p[5])}, c);
  return c;
}

// Sums in double and rounds once at the end, so that the helper's own rounding stays well below
// the 1e-6 tolerances used with it.
Vec3<float> geom_mul(const Mat3<float>& m, const Vec3<float>& v) {
  Vec3<float> r{};
  for (int i = 0; i < 3; ++i)
    r[i] = static_cast<float>(static_cast<double>(m[i][0]) * v[0] + static_cast<double>(m[i][1]) * v[1] +
                              static_cast<double>(m[i][2]) * v[2]);
  return r;
}

// A tolerance of 0 asks for equal components; the tests use it for vectors that must be zero or
// come from the same product.
void geom_expect_vec(const Vec3<float>& a, const Vec3<float>& b, double tol) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tol) << "component " << i;
}

// ---- Frames

TEST(RawdataFrames, TurnsAndReductions) {
  // Whole turns are taken off and the sign at the limit is kept: 540 gives 180, -540 gives -180,
  // and 181 gives -179.
  const std::pair<float, float> within[] = {{540.f, 180.f}, {-540.f, -180.f}, {181.f, -179.f}, {-180.f, -180.f}};
  for (auto [a, e] : within) EXPECT_FLOAT_EQ(Angle_Within_180(a), e) << a;
  // Unlike Angle_Within_180, this reduction moves the limits themselves: 180 becomes -180 and -180
  // becomes 180.
  const std::pair<float, float> reds[] = {{180.f, -180.f}, {-180.f, 180.f}, {190.f, -170.f}, {-190.f, 170.f}};
  for (auto [a, e] : reds) EXPECT_FLOAT_EQ(Turn_Reduction(a), e) << a;
  Vec3<float> v{0, 0, 0};
  int ierr = 0;
  // A null vector has no direction and is reported with code -1.
  Normalize_Vector(v, ierr);
  EXPECT_EQ(ierr, -1);
  v = {3, 0, 4};
  Normalize_Vector(v, ierr);
  EXPECT_EQ(ierr, 0);
  geom_expect_vec(v, {0.6f, 0.0f, 0.8f}, 1e-7);
  float chi = 0, phi = 0;
  // A vector straight down fixes chi at -90 but leaves phi undetermined, so phi is not checked.
  Chi_Phi_Of_Vector({0, 0, -2}, chi, phi);
  EXPECT_FLOAT_EQ(chi, -90.0f);
  Chi_Phi_Of_Vector({1, 1, 0}, chi, phi);
  EXPECT_FLOAT_EQ(phi, 45.0f);
}

TEST(RawdataFrames, LabRoundTripAndBisectingPosition) {
  const Vec3<float> z1{0.3f, -0.2f, 0.45f};
  Vec3<float> lab{}, back{};
  // Going to the laboratory and back with the same three angles must return the vector, whatever
  // the angles are.
  Phi_Frame_To_Lab(z1, 23.0f, -71.0f, 140.0f, lab);
  Lab_To_Phi_Frame(lab, 23.0f, -71.0f, 140.0f, back);
  geom_expect_vec(back, z1, 1e-6);
  float chi = 0, phi = 0;
  Chi_Phi_Of_Vector(z1, chi, phi);
  // The length of z1 is sqrt(0.3325), about 0.577.
  const double r = std::sqrt(0.09 + 0.04 + 0.45 * 0.45);
  // Bragg's law with |z| = 1/d: sin(theta) = lambda |z| / 2 = 0.317, so theta is about 18.5
  // degrees.
  const double th = std::asin(0.5 * 1.1 * r) * 180.0 / kPi;
  // With omega = theta and chi and phi taken from the vector, it must land on the scattering
  // vector of a counter at gamma = 2theta, nu = 0.
  Phi_Frame_To_Lab(z1, static_cast<float>(th), chi, phi, lab);
  Vec3<float> q{};
  Scattering_Vector_Gamma_Nu(1.1f, static_cast<float>(2 * th), 0.0f, q);
  geom_expect_vec(lab, q, 1e-6);
}

// ---- Scattering vectors and Bragg relations

TEST(RawdataScattering, SpecialVectors) {
  Vec3<float> q{};
  // The vector is the diffracted direction less the beam along y: at gamma = 90 that is (1, 0, 0)
  // - (0, 1, 0).
  Scattering_Vector_Gamma_Nu(1.0f, 90.0f, 0.0f, q);
  geom_expect_vec(q, {1.0f, -1.0f, 0.0f}, 1e-7);
  // At omega = theta = 30 the vector lies along x with length 2 sin(30) / lambda = 1.
  Scattering_Vector_Four_Circle(1.0f, 60.0f, 30.0f, 0.0f, 0.0f, q);
  geom_expect_vec(q, {1.0f, 0.0f, 0.0f}, 1e-6);
  // Four-circle form = gamma/omega/chi/phi form at nu = 0.
  Vec3<float> a{}, b{}, c{};
  Scattering_Vector_Four_Circle(1.3f, 48.0f, 31.0f, 12.0f, -77.0f, a);
  Scattering_Vector_Gamma_Omega_Chi_Phi(1.3f, 48.0f, 31.0f, 12.0f, -77.0f, b);
  // This form takes chi and phi before gamma, omega and nu, so the same setting is passed in a
  // different order.
  Scattering_Vector_Gamma_Omega_Nu_Chi_Phi(1.3f, 12.0f, -77.0f, 48.0f, 31.0f, 0.0f, c);
  geom_expect_vec(a, b, 1e-6);
  geom_expect_vec(b, c, 1e-6);
}

TEST(RawdataScattering, DSpacingCodesAreAlwaysWritten) {
  float d = 0, th = 0;
  // A value no routine returns, so a code that is not written shows up.
  int ierr = 99;
  D_Spacing_And_Theta(1.0f, {0.5f, 0, 0}, d, th, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_FLOAT_EQ(d, 2.0f);
  // sin(theta) would be 5 x 0.5 / 2 = 1.25, so the reflection is out of reach and the code is 2.
  // The spacing does not depend on the wavelength and is still given.
  D_Spacing_And_Theta(5.0f, {0.5f, 0, 0}, d, th, ierr);
  EXPECT_EQ(ierr, 2);
  EXPECT_FLOAT_EQ(d, 2.0f);
  D_Spacing_And_Theta(1.0f, {0, 0, 0}, d, th, ierr);
  EXPECT_EQ(ierr, 1);
  ierr = 99;  // a stale code does not survive a success
  D_Spacing_And_Theta_Cell(1.0f, {1, 0, 0}, {5, 5, 5, 90, 90, 90}, d, th, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(d, 5.0f, 1e-5);
  // Cell angles of 0 describe no cell, which has its own code, -1.
  D_Spacing_And_Theta_Cell(1.0f, {1, 0, 0}, {5, 5, 5, 0, 0, 0}, d, th, ierr);
  EXPECT_EQ(ierr, -1);
}

TEST(RawdataScattering, BMatrixDSpacingAndCellAgainstCctbx) {
  std::map<std::string, std::vector<double>> cells;
  int checked = 0;
  for (const GeomRow& r : geom_reference()) {
    SCOPED_TRACE(r.kind + " " + r.name);
    // Cells are kept by name; the other kinds look theirs up with at, which throws if the cell has
    // not come yet.
    if (r.kind == "cell") cells[r.name] = r.v;
    if (r.kind == "bmat") {
      const cell::Cell_Type c = geom_cell(cells.at(r.name));
      Mat3<float> b{};
      Busing_Levy_B_Matrix(c, b);
      // Index i runs over the matrix by rows: i / 3 is the row and i % 3 the column. The tolerance
      // is absolute for small elements and relative for large ones.
      for (int i = 0; i < 9; ++i) EXPECT_NEAR(b[i / 3][i % 3], r.v[i], 2e-6 * (1 + std::fabs(r.v[i]))) << i;
      ++checked;
    }
    if (r.kind == "dspacing") {
      const auto& p = cells.at(r.name);
      float d = 0, th = 0;
      int ierr = 0;
      D_Spacing_And_Theta_Cell(static_cast<float>(r.v[3]),
                               {static_cast<float>(r.v[0]), static_cast<float>(r.v[1]), static_cast<float>(r.v[2])},
                               {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]),
                                static_cast<float>(p[3]), static_cast<float>(p[4]), static_cast<float>(p[5])},
                               d, th, ierr);
      EXPECT_NEAR(d, r.v[4], 1e-5 * r.v[4]);
      // The table marks a reflection that the wavelength cannot reach with a 2theta that is not
      // positive; such a row expects code 2 and has no angle to compare.
      if (r.v[5] > 0) {
        EXPECT_EQ(ierr, 0);
        EXPECT_NEAR(2 * th, r.v[5], 1e-4);
      } else {
        EXPECT_EQ(ierr, 2);
      }
    }
    if (r.kind == "ubcell") {
      Mat3<float> ub{};
      for (int i = 0; i < 9; ++i) ub[i / 3][i % 3] = static_cast<float>(r.v[i]);
      std::array<float, 6> direct{}, recip{};
      // No output unit is given, so the cell is returned without a report.
      Cell_From_UB(ub, std::nullopt, &direct, &recip);
      for (int i = 0; i < 6; ++i) EXPECT_NEAR(direct[i], r.v[9 + i], 1e-5 * std::fabs(r.v[9 + i]) + 2e-4) << i;
    }
  }
  // Guards against a missing or shortened table, with which the loop would pass without comparing
  // anything.
  EXPECT_GE(checked, 3);
}

// ---- UB matrices

TEST(RawdataUB, OrthonormalTriad) {
  Vec3<float> p{2, 0, 0}, q{1, 1, 0};
  Mat3<float> t{};
  int ierr = 9;
  // The first axis follows p, the third p x q, and the second completes the triad. Here p is along
  // x and q in the xy plane, so the result is the unit matrix although neither input has length 1.
  Orthonormal_Triad(p, q, t, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(t, (Mat3<float>{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
  p = {1, 0, 0};
  q = {3, 0, 0};
  const Mat3<float> before = t;
  // Parallel vectors span no plane. The code is -1, q comes back as zero and the triad keeps its
  // former value.
  Orthonormal_Triad(p, q, t, ierr);
  EXPECT_EQ(ierr, -1);
  geom_expect_vec(q, {0, 0, 0}, 0);
  EXPECT_EQ(t, before);
}

TEST(RawdataUB, TwoVectorsRecoverRandomRotations) {
  // No angle of this cell is 90 degrees, so B has elements off its diagonal and a swapped index in
  // a product would show.
  const cell::Cell_Type c = geom_cell({5.1, 6.3, 7.7, 82.0, 97.5, 105.3});
  Mat3<float> b{};
  Busing_Levy_B_Matrix(c, b);
  const Vec3<float> h1{1, 2, -1}, h2{0, 1, 3};
  int n = 0;
  for (const GeomRow& r : geom_reference()) {
    if (r.kind != "rotation") continue;
    SCOPED_TRACE("rotation " + r.name);
    Mat3<float> u{};
    for (int i = 0; i < 9; ++i) u[i / 3][i % 3] = static_cast<float>(r.v[i]);
    // The matrix to be recovered, UB = U B, formed in double and rounded once.
    Mat3<float> ubx{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        ubx[i][j] = static_cast<float>(static_cast<double>(u[i][0]) * b[0][j] + static_cast<double>(u[i][1]) * b[1][j] +
                                       static_cast<double>(u[i][2]) * b[2][j]);
    Mat3<float> ub{};
    int ierr = 9;
    // The two observed vectors are made with the known matrix; indices and observations together
    // must lead back to it.
    UB_From_Two_Vectors(b, h1, h2, geom_mul(ubx, h1), geom_mul(ubx, h2), ub, ierr);
    ASSERT_EQ(ierr, 0);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(ub[i][j], ubx[i][j], 1e-6);
    // U = UB B^-1 is a proper rotation: det UB = det B.
    auto det3 = [](const Mat3<float>& m) {
      // Expansion along the first row, in double because the products nearly cancel for some
      // rotations.
      return static_cast<double>(m[0][0]) *
                 (static_cast<double>(m[1][1]) * m[2][2] - static_cast<double>(m[1][2]) * m[2][1]) -
             static_cast<double>(m[0][1]) *
                 (static_cast<double>(m[1][0]) * m[2][2] - static_cast<double>(m[1][2]) * m[2][0]) +
             static_cast<double>(m[0][2]) *
                 (static_cast<double>(m[1][0]) * m[2][1] - static_cast<double>(m[1][1]) * m[2][0]);
    };
    EXPECT_NEAR(det3(ub) / det3(b), 1.0, 1e-5);
    std::array<float, 6> direct{};
    Cell_From_UB(ub, std::nullopt, &direct);
    // A rotation of the crystal leaves the cell unchanged, so the first edge must come out of any
    // of these matrices.
    EXPECT_NEAR(direct[0], 5.1f, 1e-4);
    // Checks the reference row itself: a determinant of +1 means that it is no reflection, which
    // the comparisons above rely on.
    const double det = r.v[0] * (r.v[4] * r.v[8] - r.v[5] * r.v[7]) - r.v[1] * (r.v[3] * r.v[8] - r.v[5] * r.v[6]) +
                       r.v[2] * (r.v[3] * r.v[7] - r.v[4] * r.v[6]);
    EXPECT_NEAR(det, 1.0, 1e-9);
    ++n;
  }
  // All 20 rotations of the table must have been used.
  EXPECT_EQ(n, 20);
  Mat3<float> ub{};
  int ierr = 0;
  // The second reflection is twice the first. One direction cannot fix an orientation, although
  // the two observed vectors are independent.
  UB_From_Two_Vectors(b, h1, {2, 4, -2}, {1, 0, 0}, {0, 1, 0}, ub, ierr);
  EXPECT_EQ(ierr, -1);
}

TEST(RawdataUB, TwoReflectionsAndZone) {
  const cell::Cell_Type c = geom_cell({5, 5, 5, 90, 90, 90});
  Mat3<float> ub{};
  bool ok = false;
  std::string msg;
  // For 100 of a 5 A cubic cell at 1 A, sin(theta) = 1 / (2 x 5) = 0.1, so omega is set to theta,
  // about 5.74 degrees.
  const float om = static_cast<float>(std::asin(0.1) * 180.0 / kPi);
  UB_From_Two_Reflections(1.0f, c, {1, 0, 0}, {0, 1, 0}, om, ub, ok, msg);
  ASSERT_TRUE(ok) << msg;
  // Success leaves a single blank in the message, not an empty string.
  EXPECT_EQ(msg, " ");
  // Read by columns: 100 goes to (0, 0.2, 0), 010 to (0.2, 0, 0) and 001 to (0, 0, -0.2). The
  // minus sign keeps the determinant positive, at 0.008.
  const Mat3<float> expect{{{0, 0.2f, 0}, {0.2f, 0, 0}, {0, 0, -0.2f}}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(ub[i][j], expect[i][j], 1e-6);
  const Mat3<float> kept = ub;
  // 200 is parallel to 100. The call fails and must not touch the matrix found before.
  UB_From_Two_Reflections(1.0f, c, {1, 0, 0}, {2, 0, 0}, om, ub, ok, msg);
  EXPECT_FALSE(ok);
  EXPECT_EQ(msg, "The two provided reflections are co-linear, no UB-matrix can be calculated");
  EXPECT_EQ(ub, kept);
  cell::Lattice_Plane_Type zone;
  zone.hkl = {0, 0, 1};
  // 101 has a component along 001, so it does not lie in the plane perpendicular to the zone
  // direction.
  UB_From_Reflection_And_Zone(1.0f, c, zone, {1, 0, 1}, om, ub, ok, msg);
  EXPECT_FALSE(ok);
  EXPECT_EQ(msg, "The given reflection:    1.000   0.000   1.000 is not perpendicular to:    0.000   0.000   1.000");
  // The six numbers take eight characters each, 48 of the 96, so a change of number format breaks
  // this length.
  EXPECT_EQ(msg.size(), 96u);
  UB_From_Reflection_And_Zone(1.0f, c, zone, {1, 0, 0}, om, ub, ok, msg);
  ASSERT_TRUE(ok) << msg;
  // The reflection is in diffraction position at omega with chi = phi = 0.
  const Vec3<float> z = geom_mul(ub, {1, 0, 0});
  Vec3<float> lab{}, q{};
  // One rotation is enough here, since chi and phi are 0.
  Omega_Frame_To_Lab(z, om, lab);
  Scattering_Vector_Gamma_Nu(1.0f, 2 * om, 0.0f, q);
  geom_expect_vec(lab, q, 1e-6);
}

TEST(RawdataUB, CellFromUBReportGolden) {
  // The cubic matrix of the test above, so the edges of the cell are 1 / 0.2 = 5.
  const Mat3<float> ub{{{0, 0.2f, 0}, {0.2f, 0, 0}, {0, 0, -0.2f}}};
  std::array<float, 6> direct{}, recip{};
  const int u = 78;
  textio::open_unit_capture(u);
  Cell_From_UB(ub, u, &direct, &recip);
  // The captured text has to be fetched before the unit is closed.
  const std::string got = textio::captured_text(u);
  textio::close_unit(u);
  EXPECT_NEAR(direct[0], 5.0f, 1e-5);
  EXPECT_NEAR(recip[5], 90.0f, 1e-4);
  // Read in binary, so the line ends of the report are compared as they stand.
  std::ifstream in(data_path("instruments/cell_from_ub_cubic.txt"), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(got, s.str());
}

// ---- Four-circle settings

struct Fc {
  const char* name;
  // Passed as the last argument of Setting_Angles_From_Hkl, which chooses the kind of setting by
  // it.
  int geom;
};
void PrintTo(const Fc& c, std::ostream* os) { *os << c.name; }

class RawdataFourCircle : public ::testing::TestWithParam<Fc> {};

TEST_P(RawdataFourCircle, SettingPutsReflectionInPosition) {
  // A monoclinic cell: the 112.4 degree angle mixes axes in B, which a cubic cell would hide.
  const cell::Cell_Type c = geom_cell({8.43, 5.21, 9.77, 90.0, 112.4, 90.0});
  Mat3<float> b{}, ub{};
  Busing_Levy_B_Matrix(c, b);
  // The rows are orthogonal and of length 1, for example 0.36^2 + 0.48^2 + 0.8^2 = 1, so this is a
  // rotation and UB keeps the cell.
  const Mat3<float> u{{{0.36f, 0.48f, -0.8f}, {-0.8f, 0.6f, 0.0f}, {0.48f, 0.64f, 0.6f}}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      ub[i][j] = static_cast<float>(static_cast<double>(u[i][0]) * b[0][j] + static_cast<double>(u[i][1]) * b[1][j] +
                                    static_cast<double>(u[i][2]) * b[2][j]);
  // General reflections are mixed with some along reciprocal axes, where angles may be degenerate.
  const Vec3<float> hs[] = {{1, 2, 3}, {-2, 1, 0}, {0, 0, 4}, {3, -1, -2}, {1, 0, 0}};
  for (const auto& h : hs) {
    SCOPED_TRACE(::testing::Message() << h[0] << " " << h[1] << " " << h[2]);
    float tth = 0, om = 0, chi = 0, phi = 0;
    int ierr = 9;
    // Wavelength, matrix and geometry are passed in, so the current instrument does not supply
    // them.
    Setting_Angles_From_Hkl(h, tth, om, chi, phi, ierr, 1.1f, ub, GetParam().geom);
    ASSERT_EQ(ierr, 0);
    Vec3<float> lab{}, q{};
    // The setting is not compared with stored angles, since several are right. What must hold is
    // that it turns UB h onto the scattering vector of a counter at gamma = 2theta.
    Phi_Frame_To_Lab(geom_mul(ub, h), om, chi, phi, lab);
    Scattering_Vector_Gamma_Nu(1.1f, tth, 0.0f, q);
    geom_expect_vec(lab, q, 1e-6);
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, RawdataFourCircle,
                         ::testing::Values(Fc{"Bisecting", 1}, Fc{"HighChi", 2}, Fc{"ChiMinus90", 3},
                                           Fc{"ChiPlus90", 4}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(RawdataFourCircleCases, PartExamplesAndNullVector) {
  float tth = 0, om = 0, chi = 0, phi = 0;
  int ierr = 0;
  // sin(theta) = 1 x 0.5 / 2 = 0.25, and omega equals theta in the bisecting setting.
  Bisecting_Angles(1.0f, {0.5f, 0, 0}, tth, om, chi, phi, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(om, std::asin(0.25) * 180 / kPi, 1e-5);
  // At 5 A the same vector would need a sine of 1.25, which gives code 2.
  Bisecting_Angles(5.0f, {0.5f, 0, 0}, tth, om, chi, phi, ierr);
  EXPECT_EQ(ierr, 2);
  const Mat3<float> ub{{{0.2f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.2f}}};
  // Geometry 2 describes the direction with chi turned over: instead of phi 45, chi 0 it gives phi
  // -135, chi 180. Both point the same way, as cos(180) cos(-135) = cos(45).
  Setting_Angles_From_Hkl({1, 1, 0}, tth, om, chi, phi, ierr, 1.0f, ub, 2);
  EXPECT_NEAR(phi, -135.0f, 1e-4);
  EXPECT_NEAR(chi, 180.0f, 1e-4);
  // Check by hand: cos(-135) sin(90) = -0.707 along y and sin(-135) = -0.707 along z.
  Setting_Angles_From_Hkl({0, -1, -1}, tth, om, chi, phi, ierr, 1.0f, ub, 2);
  EXPECT_NEAR(phi, 90.0f, 1e-4);
  EXPECT_NEAR(chi, -135.0f, 1e-4);
  // h = 0 has no setting: an error, not a success at 2theta = 0.
  Setting_Angles_From_Hkl({0, 0, 0}, tth, om, chi, phi, ierr, 1.0f, ub, 1);
  EXPECT_EQ(ierr, 1);
  // Limits of the current instrument: 2theta beyond 130 degrees.
  Set_Default_Instrm();
  const Vec3<float> far{-17, 0, 0};  // 2theta near 141 degrees at 0.71 A
  float d = 0, th = 0;
  int e = 0;
  // Confirms on its own that the reflection can be reached by the wavelength and that 2theta is
  // past the limit, so the code below can come from the limit alone.
  D_Spacing_And_Theta(0.71f, geom_mul(Current_Orient().UB, far), d, th, e);
  ASSERT_EQ(e, 0);
  ASSERT_GT(2 * th, 130.0f);
  // Markers, to see whether the refused call writes these two angles.
  chi = phi = -999.0f;
  // Without the optional arguments the wavelength, matrix and limits are those of the current
  // instrument.
  Setting_Angles_From_Hkl(far, tth, om, chi, phi, ierr);
  // 2theta and omega are still returned with the refusal, so a caller can report them, but chi is
  // left as it was.
  EXPECT_EQ(ierr, 1);
  EXPECT_NEAR(tth, 2 * th, 1e-3);
  EXPECT_NEAR(om, th, 1e-3);
  EXPECT_EQ(chi, -999.0f);
}

TEST(RawdataFourCircleCases, FixedNu) {
  const Vec3<float> z1{0.31f, -0.22f, 0.17f};
  // Zero and both signs of nu: the counter may be in the plane, above it or below it.
  for (const float nu : {0.0f, 12.0f, -20.0f}) {
    SCOPED_TRACE(nu);
    float chi = 0, phi = 0, gamma = 0, om = 0;
    int ierr = 9;
    Omega_Chi_Phi_Gamma_Fixed_Nu(1.2f, z1, nu, chi, phi, gamma, om, ierr);
    ASSERT_EQ(ierr, 0);
    Vec3<float> lab{}, q{};
    // The same identity as in the four-circle test, now with a counter out of the plane.
    Phi_Frame_To_Lab(z1, om, chi, phi, lab);
    Scattering_Vector_Gamma_Nu(1.2f, gamma, nu, q);
    geom_expect_vec(lab, q, 1e-6);
  }
  float chi = 0, phi = 0, gamma = 0, om = 0;
  int ierr = 0;
  // Here cos(2theta) = 1 - 2 x 0.25^2 = 0.875 must equal cos(gamma) cos(nu), but cos(90) is 0, so
  // no gamma fits. The code is -1 and gamma is 0.
  Omega_Chi_Phi_Gamma_Fixed_Nu(1.0f, {0.5f, 0.0f, 0.0f}, 90.0f, chi, phi, gamma, om, ierr);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(gamma, 0.0f);
}

// ---- Normal beam and Laue

TEST(RawdataNormalBeam, VectorHklAndBisectingAgree) {
  const Vec3<float> zs[] = {{0.5f, 0.0f, 0.0f}, {0.31f, -0.22f, 0.17f}, {-0.1f, 0.4f, -0.25f}, {0.2f, 0.3f, 0.35f}};
  // With the unit matrix as UB, the hkl passed below is the vector itself, and both routines can
  // be given the same z.
  const Mat3<float> id{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  for (const auto& z : zs) {
    SCOPED_TRACE(::testing::Message() << z[0] << " " << z[1] << " " << z[2]);
    float g = 0, om = 0, nu = 0;
    int ierr = 9;
    Gamma_Omega_Nu_From_Vector(1.1f, z, g, om, nu, ierr);
    ASSERT_EQ(ierr, 0);
    Vec3<float> lab{}, q{};
    // In normal-beam geometry the crystal turns by omega alone; the counter's nu takes up the
    // vertical component.
    Omega_Frame_To_Lab(z, om, lab);
    Scattering_Vector_Gamma_Nu(1.1f, g, nu, q);
    geom_expect_vec(lab, q, 1e-6);
    // A sense of 0 leaves the side to the routine, which reports its choice through the same
    // argument.
    int sense = 0;
    std::array<float, 4> a{};
    Gamma_Omega_Nu_From_Hkl(1.1f, id, z, sense, a, ierr);
    EXPECT_EQ(sense, 1);
    ASSERT_EQ(ierr, 0);
    EXPECT_NEAR(a[0], g, 1e-3);
    EXPECT_NEAR(a[2], nu, 1e-3);
    // Omegas may differ by a whole turn and still be the same setting, so the difference is
    // reduced before it is compared.
    EXPECT_NEAR(Turn_Reduction(a[1] - om), 0.0f, 1e-3);
    // Asking for the other side changes the sign of gamma and keeps nu.
    sense = -1;
    std::array<float, 4> m{};
    Gamma_Omega_Nu_From_Hkl(1.1f, id, z, sense, m, ierr);
    EXPECT_NEAR(m[0], -a[0], 1e-4);
    EXPECT_NEAR(m[2], a[2], 1e-4);
    // Bisecting angles of the same vector, and the way back.
    float tth = 0, bom = 0, chi = 0, phi = 0;
    Bisecting_Angles(1.1f, z, tth, bom, chi, phi, ierr);
    std::array<float, 3> nb{};
    // The angles go from bisecting to normal beam and back; both results must match those found
    // directly from the vector.
    Bisecting_To_Gamma_Omega_Nu({tth, bom, chi, phi}, nb, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_NEAR(nb[0], g, 1e-3);
    EXPECT_NEAR(nb[2], nu, 1e-3);
    EXPECT_NEAR(Turn_Reduction(nb[1] - om), 0.0f, 1e-3);
    std::array<float, 4> bis{};
    Gamma_Omega_Nu_To_Bisecting(nb, bis);
    EXPECT_NEAR(bis[0], tth, 1e-3);
    EXPECT_NEAR(bis[2], chi, 1e-3);
    EXPECT_NEAR(Turn_Reduction(bis[3] - phi), 0.0f, 1e-3);
  }
  float g = 0, om = 0, nu = 0;
  int ierr = 0;
  // The vector lies on the omega axis, so turning does not move it. Diffraction needs a component
  // against the beam, which it can never get, hence code -1.
  Gamma_Omega_Nu_From_Vector(1.0f, {0, 0, 0.5f}, g, om, nu, ierr);
  EXPECT_EQ(ierr, -1);
}

struct Normal_Beam_Case {
  const char* name;
  float gamma, omega, nu;
};

class RawdataNormalBeamBisecting : public ::testing::TestWithParam<Normal_Beam_Case> {};

// Both ways between normal-beam and bisecting angles describe the same
// phi-axis-frame vector, whatever the signs of gamma and nu.
TEST_P(RawdataNormalBeamBisecting, BothSettingsGiveTheSameVector) {
  const Normal_Beam_Case& c = GetParam();
  const std::array<float, 3> g{c.gamma, c.omega, c.nu};
  std::array<float, 4> a{};
  Gamma_Omega_Nu_To_Bisecting(g, a);
  // The definition of the bisecting setting: omega is half of 2theta, sign included.
  EXPECT_NEAR(a[1], 0.5f * a[0], 1e-4);
  Vec3<float> z_nb{}, z_bis{};
  // Both settings are turned back into vectors, which tests the conversion without relying on its
  // inverse.
  Scattering_Vector_Gamma_Omega_Nu(1.3f, g[0], g[1], g[2], z_nb);
  Scattering_Vector_Four_Circle(1.3f, a[0], a[1], a[2], a[3], z_bis);
  geom_expect_vec(z_bis, z_nb, 2e-6);
  std::array<float, 3> back{};
  int ierr = 9;
  Bisecting_To_Gamma_Omega_Nu(a, back, ierr);
  ASSERT_EQ(ierr, 0);
  EXPECT_NEAR(back[0], g[0], 2e-3);
  EXPECT_NEAR(back[2], g[2], 2e-3);
  // One case starts at omega 220, so the way back may return the equivalent -140.
  EXPECT_NEAR(Turn_Reduction(back[1] - g[1]), 0.0f, 2e-3);
}

// All four sign combinations of gamma and nu, then small, narrow and wide angles. The wide ones
// lie past 90 degrees, where cos(gamma) changes sign.
INSTANTIATE_TEST_SUITE_P(Signs, RawdataNormalBeamBisecting,
                         ::testing::Values(Normal_Beam_Case{"GammaUpNuUp", 60.0f, 10.0f, 20.0f},
                                           Normal_Beam_Case{"GammaDownNuUp", -60.0f, 10.0f, 20.0f},
                                           Normal_Beam_Case{"GammaDownNuDown", -60.0f, 10.0f, -20.0f},
                                           Normal_Beam_Case{"GammaUpNuDown", 60.0f, 10.0f, -20.0f},
                                           Normal_Beam_Case{"SmallGammaDown", -30.0f, 0.0f, 5.0f},
                                           Normal_Beam_Case{"WideGammaDownNuDown", -115.0f, -140.0f, -35.0f},
                                           Normal_Beam_Case{"WideGammaUpNuUp", 115.0f, 220.0f, 35.0f},
                                           Normal_Beam_Case{"NarrowGammaDownNuDown", -5.0f, 30.0f, -25.0f}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(RawdataNormalBeam, NegativeTwoThetaSettings) {
  // numpy 1.24.2: z1 = PHI(10)^T q(-60, 20), 2theta = -acos(cos 60 cos 20),
  // z1 / (2 sin theta) = (cos chi cos phi, cos chi sin phi, sin chi).
  std::array<float, 4> a{};
  Gamma_Omega_Nu_To_Bisecting({-60.0f, 10.0f, 20.0f}, a);
  // The value is -acos(cos 60 cos 20) = -acos(0.4698); 2theta takes the sign of gamma.
  EXPECT_NEAR(a[0], -61.975679f, 1e-3);
  EXPECT_NEAR(a[1], -30.987840f, 1e-3);
  EXPECT_NEAR(a[2], -19.399395f, 1e-3);
  EXPECT_NEAR(a[3], 43.082489f, 1e-3);
  // The mirror (-2theta, -omega, -chi, phi + 180) of a bisecting setting
  // points at the same vector; its normal-beam angles are those of the
  // vector with gamma and omega on the other side.
  const Vec3<float> zs[] = {{0.3f, 0.2f, 0.25f}, {0.31f, -0.22f, -0.17f}, {-0.1f, 0.4f, 0.05f}};
  for (const auto& z : zs) {
    SCOPED_TRACE(::testing::Message() << z[0] << " " << z[1] << " " << z[2]);
    float g = 0, om = 0, nu = 0;
    int ierr = 9;
    Gamma_Omega_Nu_From_Vector(1.0f, z, g, om, nu, ierr);
    ASSERT_EQ(ierr, 0);
    float tth = 0, bom = 0, chi = 0, phi = 0;
    Bisecting_Angles(1.0f, z, tth, bom, chi, phi, ierr);
    ASSERT_EQ(ierr, 0);
    // Built from the ordinary setting by changing three signs and turning phi by half a turn.
    const std::array<float, 4> mirror{-tth, -bom, -chi, phi + 180.0f};
    Vec3<float> zm{};
    // Confirms first that the mirrored setting describes the same vector, before it is converted.
    Scattering_Vector_Four_Circle(1.0f, mirror[0], mirror[1], mirror[2], mirror[3], zm);
    geom_expect_vec(zm, z, 2e-6);
    std::array<float, 3> nb{};
    Bisecting_To_Gamma_Omega_Nu(mirror, nb, ierr);
    ASSERT_EQ(ierr, 0);
    // The negative 2theta carries over to gamma, while nu depends on the vertical component and
    // stays.
    EXPECT_NEAR(nb[0], -g, 1e-3);
    EXPECT_NEAR(nb[2], nu, 1e-3);
    Vec3<float> znb{};
    Scattering_Vector_Gamma_Omega_Nu(1.0f, nb[0], nb[1], nb[2], znb);
    geom_expect_vec(znb, z, 2e-6);
  }
}

TEST(RawdataNormalBeam, LaueWavelength) {
  float lam = 0, g = 0, nu = 0;
  int ierr = 7;
  // The condition is lambda = -2 z_y / |z|^2 = 2 / 2 = 1. The diffracted direction is then (0, 1,
  // 0) + (0, -1, -1) = (0, 0, -1), straight down, hence nu = -90.
  Laue_Wavelength_And_Angles({0, -1, -1}, lam, g, nu, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_FLOAT_EQ(lam, 1.0f);
  EXPECT_FLOAT_EQ(nu, -90.0f);
  // Without a component against the beam no positive wavelength meets the condition. The code is 1
  // and the wavelength 0.
  Laue_Wavelength_And_Angles({0.5f, 0, 0}, lam, g, nu, ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(lam, 0.0f);
  // All have a negative y component, as a solution needs.
  const Vec3<float> zs[] = {{0.3f, -0.4f, 0.1f}, {-0.2f, -0.15f, -0.05f}, {0.05f, -0.6f, 0.3f}};
  for (const auto& z : zs) {
    // Set to a value other than 0 before each call, so a code that is not written cannot pass for
    // success.
    ierr = 7;
    Laue_Wavelength_And_Angles(z, lam, g, nu, ierr);
    ASSERT_EQ(ierr, 0);
    Vec3<float> q{};
    Scattering_Vector_Gamma_Nu(lam, g, nu, q);
    geom_expect_vec(q, z, 1e-6);
  }
}

// ---- Detectors

TEST(RawdataDetector, PixelAnglesRoundTripEveryKind) {
  for (int kind = 1; kind <= 3; ++kind) {
    SCOPED_TRACE(kind);
    Set_Detector_Geometry(488.0f, 2.0f, 1.5f, 64, 48, kind);
    // On a 64 x 48 detector counted from 0 the first pair is the centre. The last has a fractional
    // column, so positions are not rounded to whole pixels.
    const std::pair<float, float> pixels[] = {{31.5f, 23.5f}, {3.0f, 40.0f}, {60.0f, 2.0f}, {17.25f, 30.5f}};
    for (auto [px0, pz0] : pixels) {
      float g = 0, nu = 0, x = 0, z = 0, px = px0, pz = pz0;
      int ierr = 9;
      // A first argument of 0 turns a pixel into angles, -1 turns angles into a pixel.
      Pixel_Detector_Angles(0, 40.0f, g, nu, x, z, px, pz, ierr);
      EXPECT_EQ(ierr, 0);
      // Cleared so that the way back has to supply both values.
      px = pz = 0;
      Pixel_Detector_Angles(-1, 40.0f, g, nu, x, z, px, pz, ierr);
      EXPECT_EQ(ierr, 0);
      EXPECT_NEAR(px, px0, 1e-3);
      EXPECT_NEAR(pz, pz0, 1e-3);
    }
    float g = 0, nu = 0, x = 0, z = 0, px = -1.0f, pz = 10.0f;
    int ierr = 0;
    // Column -1 lies one pitch outside the detector. Its angles can be worked out, but on the way
    // back the pixel is refused.
    Pixel_Detector_Angles(0, 40.0f, g, nu, x, z, px, pz, ierr);
    Pixel_Detector_Angles(-1, 40.0f, g, nu, x, z, px, pz, ierr);
    EXPECT_EQ(ierr, -1);
    // A row above the centre (index above zc): up for kind 2, down for 1 and 3.
    px = 31.5f;
    pz = 40.0f;
    Pixel_Detector_Angles(0, 40.0f, g, nu, x, z, px, pz, ierr);
    EXPECT_EQ(nu > 0, kind == 2);
  }
  Set_Detector_Geometry(500.0f, 2.0f, 2.0f, 65, 33, 3);
  float g = 0, nu = 0, x = 0, z = 0, px = 22.0f, pz = 16.0f;
  int ierr = 0;
  // The centre column of 65 is 32, so column 22 is 10 columns or 20 mm of arc away. On a radius of
  // 500 mm that is 0.04 rad, about 2.29 degrees more than the arm.
  Pixel_Detector_Angles(0, 10.0f, g, nu, x, z, px, pz, ierr);
  EXPECT_NEAR(g, 10.0 + (10 * 2.0 / 500.0) * 180.0 / kPi, 1e-4);
}

// Angles towards a pixel with the arm at 30 degrees on a 64 x 64 detector of
// 2 mm pixels at 488 mm: a beam going away from the detector
// (cos(gamma - 30) cos(nu) <= 0) misses it, while the tangents alone would
// put it on the pixel of its mirror direction; beams in front keep their
// pixel, which turns back into the same angles.
struct Pixel_Miss_Case {
  const char* name;
  int kind;
  float gamma, nu;
  // Whether the beam meets the detector; if not, code -1 is expected.
  bool hits;
};
void PrintTo(const Pixel_Miss_Case& c, std::ostream* os) { *os << c.name; }

class RawdataPixelMiss : public ::testing::TestWithParam<Pixel_Miss_Case> {};

TEST_P(RawdataPixelMiss, BeamAwayFromTheDetectorMisses) {
  const Pixel_Miss_Case& c = GetParam();
  Set_Detector_Geometry(488.0f, 2.0f, 2.0f, 64, 64, c.kind);
  float g = c.gamma, nu = c.nu, x = 0, z = 0, px = 0, pz = 0;
  int ierr = 9;
  Pixel_Detector_Angles(-1, 30.0f, g, nu, x, z, px, pz, ierr);
  // A miss has no pixel, so there is nothing to turn back into angles.
  if (!c.hits) {
    EXPECT_EQ(ierr, -1) << "pixel " << px << ", " << pz;
    return;
  }
  ASSERT_EQ(ierr, 0);
  // Starts from the pixel just found and overwrites g and nu, which must return to the values of
  // the case.
  Pixel_Detector_Angles(0, 30.0f, g, nu, x, z, px, pz, ierr);
  EXPECT_NEAR(g, c.gamma, 1e-4);
  EXPECT_NEAR(nu, c.nu, 1e-4);
}

// The arm is at 30. (211, -1) is exactly opposite to (31, 1), so their tangents agree; gamma 120
// is at right angles to the arm, where the cosine is 0; nu = 180 reverses the beam while gamma
// still equals the arm.
const Pixel_Miss_Case kPixelMissCases[] = {
    {"FlatBehindCentre", 2, 210.0f, 0.0f, false},
    {"FlatMirrorOfFront", 2, 211.0f, -1.0f, false},
    {"FlatAtRightAngles", 2, 120.0f, 0.0f, false},
    {"FlatUpsideDown", 2, 30.0f, 180.0f, false},
    {"FlatFront", 2, 31.0f, 1.0f, true},
    {"HorizontalAxisBehindCentre", 1, 210.0f, 0.0f, false},
    {"HorizontalAxisMirrorOfFront", 1, 211.0f, -1.0f, false},
    {"HorizontalAxisUpsideDown", 1, 30.0f, 180.0f, false},
    {"HorizontalAxisFront", 1, 31.0f, 1.0f, true},
    {"VerticalAxisBehind", 3, 210.0f, 0.0f, false},
    {"VerticalAxisUpsideDown", 3, 30.0f, 180.0f, false},
    {"VerticalAxisFront", 3, 31.0f, 1.0f, true},
};

INSTANTIATE_TEST_SUITE_P(Kinds, RawdataPixelMiss, ::testing::ValuesIn(kPixelMissCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A cylinder (horizontal axis) whose centre sits more than its radius away
// vertically: the direction along the arm never meets it (the arcsine's
// argument is -+600/488), and no pixel is given for it.
TEST(RawdataDetector, DirectionOffTheOffsetCylinderMisses) {
  // Above and below, so both signs of the arcsine's argument are covered.
  for (const float z_offset : {600.0f, -600.0f}) {
    SCOPED_TRACE(z_offset);
    const std::string path = testing::scratch_dir("offset_cylinder") + "/k1.ins";
    // The last number of DET_TYPE is the kind and the third of DET_OFF the vertical offset.
    testing::write_file(path, "DIST_DET 488\nDIM_XY 128 128 64 64\nGAPS_DET 2 2\nDET_TYPE c ipsd 1\nDET_OFF 0 0 " +
                                  std::to_string(z_offset) + "\n");
    // Drops an error left by an earlier call, so the check after reading speaks for this file
    // alone.
    Clear_Error_Numor();
    Read_Current_Instrm(path);
    ASSERT_FALSE(Numor_Error) << error_text();
    // Without arguments the geometry comes from the instrument just read, offsets included.
    Set_Detector_Geometry();
    ASSERT_EQ(Area_Detector().Kind, 1);
    ASSERT_FLOAT_EQ(Area_Detector().Z_Offset, z_offset);
    // Gamma equals the arm and nu is 0, so the beam runs along the arm. The start pixel of 5, 5
    // appears in the failure message if none was found.
    float g = 30.0f, nu = 0.0f, x = 0, z = 0, px = 5.0f, pz = 5.0f;
    int ierr = 9;
    Pixel_Detector_Angles(-1, 30.0f, g, nu, x, z, px, pz, ierr);
    EXPECT_EQ(ierr, -1) << "pixel " << px << ", " << pz;
  }
}

TEST(RawdataDetector, CurvedCentralLineRoundTrip) {
  Set_Detector_Geometry(488.0f, 2.0f, 1.5f, 65, 48, 2);  // the curved form ignores the kind
  for (const float pz0 : {5.0f, 23.5f, 40.25f}) {
    // Column 32 is the middle of 65, so gamma must remain that of the arm; only the row varies.
    float g = 30.0f, nu = 0, px = 32.0f, pz = pz0;
    int ierr = 0;
    Pixel_Detector_Angles_Curved(0, g, nu, px, pz, ierr);
    EXPECT_NEAR(g, 30.0f, 1e-5);
    px = pz = 0;
    Pixel_Detector_Angles_Curved(-1, g, nu, px, pz, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_NEAR(px, 32.0f, 1e-5);
    EXPECT_NEAR(pz, pz0, 1e-3);
  }
  // The detector is 48 x 1.5 = 72 mm high at 488 mm, so a beam 80 degrees up passes far above it.
  float g = 0, nu = 80.0f, px = 0, pz = 0;
  int ierr = 0;
  Pixel_Detector_Angles_Curved(-1, g, nu, px, pz, ierr);
  EXPECT_EQ(ierr, -1);
}

TEST(RawdataDetector, ScatteringVectorFromPixel) {
  SXTAL_Numor_Type numor;
  numor.Angles = {15.0f, 30.0f, 20.0f, 45.0f, 0.0f};
  Set_Detector_Geometry(400.0f, 2.0f, 2.0f, 33, 17, 2);
  Vec3<float> z{};
  // The error state must be clear before the call, or the check after it could see an older error.
  Clear_Error_Numor();
  // The routine counts pixels from 1: (9, 17) is the centre of 17 rows by 33 columns.
  Scattering_Vector_From_Pixel(9, 17, 1, numor, z);
  // No orientation accepted yet: no wavelength, an error and no vector.
  EXPECT_TRUE(Numor_Error);
  geom_expect_vec(z, {0, 0, 0}, 0);
  Clear_Error_Numor();
  // Accepting an orientation also supplies the wavelength that the vector needs.
  Set_Current_UB_Matrix(1.2f, {{{0.2f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.2f}}});
  Scattering_Vector_From_Pixel(9, 17, 1, numor, z);
  ASSERT_FALSE(Numor_Error) << error_text();
  Vec3<float> expect{};
  // At the centre pixel gamma is the arm's 45 and nu is 0. The record's angles are given in the
  // order this form takes them: chi 30, phi 15, gamma 45, omega 20.
  Scattering_Vector_Gamma_Omega_Nu_Chi_Phi(1.2f, 30.0f, 15.0f, 45.0f, 20.0f, 0.0f, expect);
  geom_expect_vec(z, expect, 1e-6);
  // An omega scan takes omega of the frame; the frame form (0-based rows and
  // columns) agrees pixel by pixel.
  numor.Scan_Type = "omega";
  // One column per frame. The scanned angle is in row 3, and frame 2 gets 27.5 in place of the 20
  // in the record's Angles.
  numor.Per_Frame_Values.assign(7, 2, 0.0f);
  numor.Per_Frame_Values(3, 1) = 27.5f;
  std::vector<Vec3<float>> frame;
  // Takes gamma, omega, chi and phi in that order; omega is the frame's 27.5.
  Frame_Scattering_Vectors(Area_Detector(), 1.2f, 45.0f, 27.5f, 30.0f, 15.0f, frame);
  // First, middle and last rows and columns, so a shift by one or a swap of the two would show.
  for (int iv : {0, 5, 16})
    for (int ih : {0, 9, 32}) {
      Scattering_Vector_From_Pixel(iv + 1, ih + 1, 2, numor, z);
      // The frame is stored row by row with 33 columns, so pixel (iv, ih) is element iv x 33 + ih.
      geom_expect_vec(z, frame[static_cast<std::size_t>(iv * 33 + ih)], 1e-6);
    }
  // The cylindrical kinds are checked at one pixel off the centre, where their angles differ from
  // those of the flat detector.
  for (int kind : {1, 3}) {
    Set_Detector_Geometry(400.0f, 2.0f, 2.0f, 33, 17, kind);
    Frame_Scattering_Vectors(Area_Detector(), 1.2f, 45.0f, 27.5f, 30.0f, 15.0f, frame);
    Scattering_Vector_From_Pixel(3 + 1, 29 + 1, 2, numor, z);
    geom_expect_vec(z, frame[static_cast<std::size_t>(3 * 33 + 29)], 1e-6);
  }
}

// Pixels count from 1 (rows 1 ... Vert_Pixels, columns 1 ... Horiz_Pixels):
// the middle pixel of an odd flat detector lies on the arm, and its
// neighbours sit one pitch off it, atan(pitch / distance) away.
TEST(RawdataDetector, ScatteringVectorFromPixelCountsFromOne) {
  constexpr int kNh = 31, kNv = 15;
  constexpr double kDistance = 488.0, kPitch = 2.0;
  Set_Detector_Geometry(static_cast<float>(kDistance), static_cast<float>(kPitch), static_cast<float>(kPitch), kNh, kNv,
                        2);
  Set_Current_UB_Matrix(1.1f, {{{0.2f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.2f}}});
  ASSERT_FALSE(Numor_Error) << error_text();
  SXTAL_Numor_Type numor;
  numor.Angles = {25.0f, 10.0f, 35.0f, 60.0f, 0.0f};  // phi, chi, omega, gamma of the arm
  // One pitch seen from the sample: atan(2 / 488), about 0.235 degrees.
  const float step = static_cast<float>(std::atan(kPitch / kDistance) * 180.0 / kPi);
  struct Neighbour {
    int div, dih;
    float gamma, nu;
  };
  // X = (xc - column) * pitch: one column on turns gamma down; rows go up on a flat detector.
  const Neighbour cases[] = {{0, 0, 60.0f, 0.0f}, {0, 1, 60.0f - step, 0.0f}, {1, 0, 60.0f, step}};
  for (const Neighbour& n : cases) {
    SCOPED_TRACE(::testing::Message() << "row +" << n.div << ", column +" << n.dih);
    Vec3<float> z{}, expect{};
    // (15 + 1) / 2 = 8 and (31 + 1) / 2 = 16 are the middle row and column when counting from 1.
    Scattering_Vector_From_Pixel((kNv + 1) / 2 + n.div, (kNh + 1) / 2 + n.dih, 1, numor, z);
    ASSERT_FALSE(Numor_Error) << error_text();
    // The expected vector comes from the counter angles alone and does not use the pixel code
    // under test.
    Scattering_Vector_Gamma_Omega_Nu_Chi_Phi(1.1f, 10.0f, 25.0f, n.gamma, 35.0f, n.nu, expect);
    geom_expect_vec(z, expect, 1e-6);
  }
}

// The scattering vector of a pixel from the position of the pixel on the
// detector's surface: turned about the vertical by the arm angle, its unit
// direction less the incident beam (0, 1, 0), over lambda; gamma and nu are
// that direction's horizontal and vertical angles. The references were worked
// out by direct vector geometry in numpy (kind 1: a cylinder about X of
// radius Distance, its axis moved by the offsets; kind 2: the plane at
// Distance + Y offset; kind 3: a cylinder about the vertical through the
// sample). With omega = chi = phi = 0 the phi-axis frame is the laboratory.
struct Pixel_Vector_Case {
  const char* name;
  int kind;
  // Horizontal pitch first here, whereas the instrument file takes the vertical one first.
  double distance, horiz_pitch, vert_pitch;
  int horiz_pixels, vert_pixels;
  std::array<double, 3> offsets;
  double gamma_det;
  // Column and row of the pixel, both counted from 0.
  int ih, iv;
  double gamma, nu;
  // Holds for the wavelength of 1.3 set in the test; another wavelength would scale all three
  // components.
  std::array<double, 3> q;
};

// Worked through for flat_plain: column 2 is 14 columns from the centre 16, or 28 mm, and atan(28
// / 400) = 4.004 adds to the arm's 45. Row 14 is 6 rows or 12 mm above the centre 8, and nu =
// atan(12 / 400.98) = 1.714, with 400.98 = sqrt(400^2 + 28^2) the horizontal distance.
const Pixel_Vector_Case kPixelVectorCases[] = {
    {"curved_centre",
     1,
     488.0,
     2.0,
     1.5,
     64,
     48,
     {0.0, 0.0, 0.0},
     40.0,
     5,
     7,
     46.2063209,
     2.8888799,
     {0.554553262, -0.237550738, 0.038768543}},
    {"curved_offsets",
     1,
     488.0,
     2.0,
     1.5,
     64,
     48,
     {3.0, -4.0, 6.0},
     40.0,
     50,
     40,
     35.9764918,
     -2.2146652,
     {0.451549594, -0.147189520, -0.029725827}},
    {"curved_high",
     1,
     300.0,
     1.0,
     1.0,
     100,
     200,
     {0.0, 0.0, 0.0},
     0.0,
     99,
     0,
     -9.8990395,
     18.7400685,
     {-0.125229833, -0.051625150, 0.247134863}},
    {"flat_plain",
     2,
     400.0,
     2.0,
     2.0,
     33,
     17,
     {0.0, 0.0, 0.0},
     45.0,
     2,
     14,
     49.0041729,
     1.7141659,
     {0.580322771, -0.264838080, 0.023010290}},
    {"flat_offsets",
     2,
     400.0,
     1.3,
     2.1,
     33,
     17,
     {5.0, 7.0, -3.0},
     -30.0,
     30,
     1,
     -31.8575904,
     -2.4888569,
     {-0.405624539, -0.116491244, -0.033403913}},
    {"vertical_axis_low",
     3,
     500.0,
     2.0,
     2.0,
     65,
     33,
     {0.0, 0.0, 0.0},
     10.0,
     3,
     30,
     16.6463104,
     -3.2052159,
     {0.220011336, -0.033390319, -0.043009537}},
    {"vertical_axis_wide",
     3,
     500.0,
     2.0,
     2.0,
     65,
     33,
     {0.0, 0.0, 0.0},
     100.0,
     60,
     2,
     93.5828727,
     3.2052159,
     {0.766526300, -0.817226478, 0.043009537}},
};

void PrintTo(const Pixel_Vector_Case& c, std::ostream* os) { *os << c.name; }

class RawdataPixelVector : public ::testing::TestWithParam<Pixel_Vector_Case> {};

TEST_P(RawdataPixelVector, IsTheDirectionOfThePixelLessTheBeam) {
  const Pixel_Vector_Case& c = GetParam();
  // The offsets reach the detector through the instrument file only.
  const std::string path = testing::scratch_dir("pixel_vector") + "/det.ins";
  // GAPS_DET takes the vertical pitch before the horizontal, DIM_XY the horizontal pixel count
  // before the vertical. Unequal pitches and counts in the cases make a swap visible.
  std::ostringstream ins;
  ins << "NAME   PixTest\nDET_TYPE test ipsd " << c.kind << "\nDIST_DET " << c.distance << "\nDIM_XY 100 100 "
      << c.horiz_pixels << ' ' << c.vert_pixels << "\nGAPS_DET " << c.vert_pitch << ' ' << c.horiz_pitch << "\nDET_OFF "
      << c.offsets[0] << ' ' << c.offsets[1] << ' ' << c.offsets[2] << '\n';
  testing::write_file(path, ins.str());
  Read_Current_Instrm(path);
  ASSERT_FALSE(Numor_Error) << error_text();
  Set_Detector_Geometry();
  // Makes sure that the file was understood as intended before any vector is compared.
  ASSERT_EQ(Area_Detector().Kind, c.kind);
  ASSERT_FLOAT_EQ(Area_Detector().Y_Offset, static_cast<float>(c.offsets[1]));
  const float lambda = 1.3f;
  // The matrix plays no part in the expected vector; the call is needed for its wavelength.
  Set_Current_UB_Matrix(lambda, {{{0.2f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.2f}}});
  ASSERT_FALSE(Numor_Error) << error_text();
  const Vec3<float> expect{static_cast<float>(c.q[0]), static_cast<float>(c.q[1]), static_cast<float>(c.q[2])};

  SXTAL_Numor_Type numor;
  // Only the arm angle is set. With the crystal angles at 0, no rotation stands between the
  // detector and the reference.
  numor.Angles = {0.0f, 0.0f, 0.0f, static_cast<float>(c.gamma_det), 0.0f};
  Vec3<float> z{};
  // The case's row and column count from 0, as the angle and frame forms do;
  // Scattering_Vector_From_Pixel counts from 1.
  Scattering_Vector_From_Pixel(c.iv + 1, c.ih + 1, 1, numor, z);
  ASSERT_FALSE(Numor_Error) << error_text();
  geom_expect_vec(z, expect, 2e-6);

  float g = 0, nu = 0, x = 0, zz = 0, px = static_cast<float>(c.ih), pz = static_cast<float>(c.iv);
  int ierr = 9;
  // Checks the angles on their own, so a wrong vector can be traced either to them or to the step
  // after them.
  Pixel_Detector_Angles(0, static_cast<float>(c.gamma_det), g, nu, x, zz, px, pz, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(g, c.gamma, 2e-4);
  EXPECT_NEAR(nu, c.nu, 2e-4);

  std::vector<Vec3<float>> frame;
  // Third route to the same pixel: the vectors of a whole frame, one for each pixel, stored row by
  // row.
  Frame_Scattering_Vectors(Area_Detector(), lambda, static_cast<float>(c.gamma_det), 0.0f, 0.0f, 0.0f, frame);
  ASSERT_EQ(frame.size(), static_cast<std::size_t>(c.horiz_pixels * c.vert_pixels));
  geom_expect_vec(frame[static_cast<std::size_t>(c.iv * c.horiz_pixels + c.ih)], expect, 2e-6);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RawdataPixelVector, ::testing::ValuesIn(kPixelVectorCases),
                         [](const ::testing::TestParamInfo<Pixel_Vector_Case>& i) {
                           return std::string(i.param.name);
                         });

TEST(RawdataDetector, TimeOfFlightRoundTrip) {
  TOF_Detector_Type t;
  t.Primary_Path = 10000.0f;
  t.Distance = 600.0f;
  t.Width = 320.0f;
  t.Height = 160.0f;
  t.X_Offset = 3.0f;
  t.Z_Offset = -2.0f;
  t.Time_Offset = 5.0f;
  t.Time_To_Wave = 3.956f;
  t.Horiz_Pixels = 64;
  t.Vert_Pixels = 32;
  Set_TOF_Detector(t);
  // These pixels have negative values, so they are counted from the middle of the detector and not
  // from a corner.
  const std::pair<float, float> pixels[] = {{10.0f, -7.0f}, {-30.0f, 15.0f}, {0.0f, 0.0f}};
  for (auto [px0, pz0] : pixels) {
    float lam = 0, nu = 0, g = 0, x = 0, z = 0, px = px0, pz = pz0, tch = 4000.0f;
    int ierr = 0;
    // The forward call takes the pixel and the time and gives the wavelength and the angles.
    TOF_Pixel_Conversion(0, 30.0f, lam, nu, g, x, z, px, tch, pz, ierr);
    ASSERT_EQ(ierr, 0);
    // Pixel and time are cleared; the way back has to find all three from the wavelength and the
    // angles.
    px = pz = 0;
    tch = 0;
    TOF_Pixel_Conversion(-1, 30.0f, lam, nu, g, x, z, px, tch, pz, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_NEAR(px, px0, 2e-3);
    EXPECT_NEAR(pz, pz0, 2e-3);
    EXPECT_NEAR(tch, 4000.0f, 0.05f);
  }
  float lam = 1, nu = 0, g = 125.0f, x = 0, z = 0, px = 5, tch = 7, pz = 6;
  int ierr = 0;
  // The beam is 95 degrees from the arm and cannot meet the detector. The call reports -1 and
  // leaves pixel and time as they were passed in.
  TOF_Pixel_Conversion(-1, 30.0f, lam, nu, g, x, z, px, tch, pz, ierr);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(px, 5.0f);
  EXPECT_EQ(tch, 7.0f);
}

// ---- Psi

TEST(RawdataPsi, RotationKeepsLabVectorAndPsiRoundTrips) {
  const Mat3<float> ub{{{0.12f, 0.03f, -0.01f}, {-0.02f, 0.15f, 0.04f}, {0.01f, -0.05f, 0.11f}}};
  const Vec3<float> h{1, 2, 1};
  const Vec3<float> u = geom_mul(ub, h);
  float tth = 0, om = 0, chi = 0, phi = 0;
  int ierr = 0;
  // The bisecting setting serves as the start; v0 is where it places the reflection in the
  // laboratory.
  Bisecting_Angles(1.0f, u, tth, om, chi, phi, ierr);
  ASSERT_EQ(ierr, 0);
  Vec3<float> v0{};
  Phi_Frame_To_Lab(u, om, chi, phi, v0);
  for (const float psi : {0.0f, 37.0f, -120.0f, 179.0f}) {
    SCOPED_TRACE(psi);
    // Angles_At_Psi changes the three angles in place, so each psi starts from a fresh copy of the
    // bisecting setting.
    float o = om, c = chi, p = phi;
    Angles_At_Psi(h, u, psi, ub, o, c, p, ierr);
    ASSERT_EQ(ierr, 0);
    Vec3<float> v{};
    Phi_Frame_To_Lab(u, o, c, p, v);
    // Psi turns the crystal about the scattering vector itself, so the reflection must stay where
    // it was.
    geom_expect_vec(v, v0, 1e-6);
    float back = 0;
    // Only the new angles go in, and psi must come back, up to a whole turn.
    Psi_From_Angles(h, u, o, c, p, ub, back, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_NEAR(Turn_Reduction(back - psi), 0.0f, 1e-3);
  }
  Vec3<float> ref{}, vert{};
  Psi_Reference_Vector({0, 0, 2}, ub, ref, vert, ierr);
  // For a reflection along 00l the reference is the image of 010. The same product is formed on
  // both sides, so equality is asked for.
  geom_expect_vec(ref, geom_mul(ub, {0, 1, 0}), 0);
  // A null reflection has no direction to turn about.
  Psi_Reference_Vector({0, 0, 0}, ub, ref, vert, ierr);
  EXPECT_EQ(ierr, -1);
}

TEST(RawdataPsi, ScanIsNotStoppedByAStaleFlag) {
  // The first row holds the lower limits of the three angles, the second the upper ones. These
  // admit any setting.
  const std::array<std::array<float, 3>, 2> wide{{{-180, -180, -180}, {180, 180, 180}}};
  std::vector<float> psi, om, chi, phi;
  std::vector<bool> ok;
  geometry::Geometry_Error = true;  // left over from an earlier caller
  // Three points from 0 to 90 include both ends, so the step is 45.
  Psi_Scan_Angles({0.2f, 0.1f, -0.3f}, 10.0f, 0.0f, 90.0f, 3, wide, psi, om, chi, phi, ok);
  ASSERT_EQ(psi.size(), 3u);
  EXPECT_FLOAT_EQ(psi[1], 45.0f);
  EXPECT_FLOAT_EQ(psi[2], 90.0f);
  // Each setting holds u along w = (0, sin a, cos a).
  const Vec3<float> u{0.2f, 0.1f, -0.3f};
  const double un = std::sqrt(0.04 + 0.01 + 0.09);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(ok[i]) << i;
    Vec3<float> v{};
    Phi_Frame_To_Lab(u, om[i], chi[i], phi[i], v);
    // The target has the length of u, sqrt(0.14), and is tilted by a = 10 degrees from z towards
    // y.
    geom_expect_vec(v,
                    {0.0f, static_cast<float>(un * std::sin(10.0 * kPi / 180)),
                     static_cast<float>(un * std::cos(10.0 * kPi / 180))},
                    1e-6);
  }
  // A single point takes the start value; the end is not used, and no step is formed by dividing
  // by 0.
  Psi_Scan_Angles({0.2f, 0.1f, -0.3f}, 10.0f, 25.0f, 90.0f, 1, wide, psi, om, chi, phi, ok);
  ASSERT_EQ(psi.size(), 1u);
  EXPECT_FLOAT_EQ(psi[0], 25.0f);
  // Limits closed to 0 admit no setting here. The first point is marked as not accepted, and the
  // second psi reads 0 and not 90.
  const std::array<std::array<float, 3>, 2> none{{{0, 0, 0}, {0, 0, 0}}};
  Psi_Scan_Angles({0.2f, 0.1f, -0.3f}, 10.0f, 0.0f, 90.0f, 2, none, psi, om, chi, phi, ok);
  EXPECT_FALSE(ok[0]);
  EXPECT_EQ(psi[1], 0.0f);
}

TEST(RawdataPsi, CrystalAxisSetting) {
  const Mat3<float> ub{{{0.12f, 0.03f, -0.01f}, {-0.02f, 0.15f, 0.04f}, {0.01f, -0.05f, 0.11f}}};
  const Vec3<float> z1 = geom_mul(ub, {1, 0, 2});
  Vec3<float> uvw{-1, 1, 0};
  float psi = 0, chi = 0, phi = 0, g = 0, om = 0, nu = 0;
  int ierr = 9;
  // Gamma and nu are results here, not inputs, so the check below uses a counter that may be out
  // of the plane.
  Angles_About_Crystal_Axis(1.0f, z1, ub, uvw, psi, chi, phi, g, om, nu, ierr);
  ASSERT_EQ(ierr, 0);
  Vec3<float> lab{}, q{};
  Phi_Frame_To_Lab(z1, om, chi, phi, lab);
  Scattering_Vector_Gamma_Nu(1.0f, g, nu, q);
  geom_expect_vec(lab, q, 1e-5);
}

// No wavelength puts a vector on the Ewald sphere: 0, a negative wavelength
// and one that is not a number are refused (code 2) with every angle 0,
// rather than returning angles that are not numbers as a success.
TEST(RawdataNormalBeam, NoWavelengthIsRefused) {
  const Mat3<float> ub{{{0.2f, 0, 0}, {0, 0.2f, 0}, {0, 0, 0.2f}}};
  // A NaN compares false with everything, so a test for lambda <= 0 alone would let it through;
  // that is why it is listed next to 0 and -1.
  for (const float lambda : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(lambda);
    // Starting values other than 0 show that the refused call really writes the zeros.
    float g = 7, om = 7, nu = 7;
    int ierr = 0;
    Gamma_Omega_Nu_From_Vector(lambda, {0.3f, 0.1f, 0.05f}, g, om, nu, ierr);
    EXPECT_EQ(ierr, 2);
    EXPECT_EQ(g, 0.0f);
    EXPECT_EQ(om, 0.0f);
    EXPECT_EQ(nu, 0.0f);
    Vec3<float> uvw{0, 0, 1};
    float psi = 7, chi = 7, phi = 7;
    // The first call has set these to 0, so they are filled again before the second routine is
    // tested.
    g = om = nu = 7;
    ierr = 0;
    Angles_About_Crystal_Axis(lambda, {0.2f, 0.1f, 0.0f}, ub, uvw, psi, chi, phi, g, om, nu, ierr);
    EXPECT_EQ(ierr, 2);
    for (const float a : {psi, chi, phi, g, om, nu}) EXPECT_EQ(a, 0.0f);
  }
}

}  // namespace
}  // namespace tavelox::rawdata
