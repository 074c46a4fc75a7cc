// Recovery of known values by the console program zt2k (a child process in
// a temporary folder of its own) for rigid groups and restraints: patterns
// made from the program's own model at known values with Poisson counts
// (scripts/refine_recovery/gen_recovery_rigid.py) are refined from perturbed
// values; every refined value lands within 3 sigma of the truth, the group
// atoms lie where the refined group parameters put them (rotation
// Rz(phi) Ry(theta) Rz(chi), computed here), and the restrained distances
// and angles meet their targets within the restraints' sigma.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "refine/testing/testing_job_runs.h"

namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(TAVELOX_TEST_DATA);

using refine::testkit::read_file;
using refine::testkit::Refined;
using refine::testkit::refined_parameters;

int run_zt2k(const std::string& code) { return refine::testkit::run_program(ZT2K_PATH, code); }
constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;
const std::array<double, 3> kCell = {7.2, 8.1, 9.3};  // P 21 21 21 of all three jobs

using Vec = std::array<double, 3>;
using Mat = std::array<Vec, 3>;

// x, y, z of the atom lines of the written control file, by label.
std::map<std::string, Vec> atom_positions(const std::string& control, const std::vector<std::string>& labels) {
  std::map<std::string, Vec> out;
  std::istringstream in(control);
  for (std::string l; std::getline(in, l);) {
    std::istringstream f(l);
    std::string label, species;
    Vec x{};
    if (!(f >> label >> species >> x[0] >> x[1] >> x[2])) continue;
    for (const std::string& want : labels)
      if (label == want && !out.count(label)) out[label] = x;
  }
  return out;
}

Vec cartesian(const Vec& frac) { return {frac[0] * kCell[0], frac[1] * kCell[1], frac[2] * kCell[2]}; }
Vec sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double norm(const Vec& a) { return std::sqrt(dot(a, a)); }
Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec times(const Mat& m, const Vec& v) { return {dot(m[0], v), dot(m[1], v), dot(m[2], v)}; }
double angle_deg(const Vec& a, const Vec& b, const Vec& c) {
  const Vec u = sub(a, b), v = sub(c, b);
  return std::acos(dot(u, v) / (norm(u) * norm(v))) / kRad;
}
// The right-handed dihedral angle of the chain a-b-c-d, degrees.
double dihedral_deg(const Vec& a, const Vec& b, const Vec& c, const Vec& d) {
  const Vec b0 = sub(a, b), b1 = sub(c, b), b2 = sub(d, c);
  const double l = norm(b1);
  const Vec e = {b1[0] / l, b1[1] / l, b1[2] / l};
  const double p0 = dot(b0, e), p2 = dot(b2, e);
  const Vec v = {b0[0] - p0 * e[0], b0[1] - p0 * e[1], b0[2] - p0 * e[2]};
  const Vec w = {b2[0] - p2 * e[0], b2[1] - p2 * e[1], b2[2] - p2 * e[2]};
  return std::atan2(dot(cross(e, v), w), dot(v, w)) / kRad;
}

// The group matrix M = Rz(phi) Ry(theta) Rz(chi), angles in radians.
Mat group_matrix(double theta, double phi, double chi) {
  const double ct = std::cos(theta), st = std::sin(theta), cp = std::cos(phi), sp = std::sin(phi);
  const double cc = std::cos(chi), sc = std::sin(chi);
  return {{{cp * ct * cc - sp * sc, -cp * ct * sc - sp * cc, cp * st},
           {sp * ct * cc + cp * sc, -sp * ct * sc + cp * cc, sp * st},
           {-st * cc, st * sc, ct}}};
}

class Console_Recovery_Rigid : public refine::testkit::Run_Folder_Test {
 protected:
  void SetUp() override {
    Run_Folder_Test::SetUp();
    if (HasFatalFailure()) return;
  }

  // Runs the job and compares every refined value with its true value.
  std::map<std::string, Refined> refine_and_compare(const std::string& code) {
    for (const char* ext : {".vmf", ".dat"}) fs::copy_file(kData / (code + ext), code + ext);
    EXPECT_EQ(run_zt2k(code), 0) << read_file("console.txt");
    EXPECT_NE(read_file("console.txt").find("Convergence reached at this CYCLE"), std::string::npos);
    const std::map<std::string, Refined> got = refined_parameters(read_file(code + ".out"));
    std::istringstream truth(read_file(kData / (code + "_true.txt")));
    std::size_t compared = 0;
    for (std::string l; std::getline(truth, l);) {
      if (l.empty() || l[0] == '#') continue;
      std::istringstream f(l);
      std::string name;
      double value = 0.0;
      EXPECT_TRUE(static_cast<bool>(f >> name >> value)) << l;
      const auto r = got.find(name);
      if (r == got.end()) {
        ADD_FAILURE() << name << " is not among the refined parameters";
        continue;
      }
      EXPECT_GT(r->second.sigma, 0.0) << name;
      EXPECT_LE(std::fabs(r->second.value - value), 3.0 * r->second.sigma)
          << name << ": " << r->second.value << " +/- " << r->second.sigma << ", true " << value;
      ++compared;
    }
    EXPECT_EQ(compared, got.size()) << "refined parameters without a true value";
    return got;
  }
};

// Over 40 noise realisations of each job (the generator's --seed) the scatter
// of every refined value matched its mean reported sigma within 0.77..1.21
// (Z-matrix), 0.75..1.18 (restraints) and 0.81..1.09 (TLS, 100
// realisations), with no mean off the truth by more than 0.3 sigma, so
// 3 sigma is a fair bound for the one committed realisation.

// A TiO6 octahedron as one TLS group: origin, orientation, the common Ti-O
// length and the diagonal T and L come back, and the oxygens of the written
// control file sit at origin + M (r sin t cos p, r sin t sin p, r cos t) of
// the refined values, converted to fractions of the cell.
TEST_F(Console_Recovery_Rigid, TlsOctahedronReturnsAndItsAtomsFollowTheGroup) {
  const std::map<std::string, Refined> got = refine_and_compare("recovery_rigid_tls");
  ASSERT_EQ(got.size(), 15u);
  const Vec origin = {got.at("X_RGB_OC1_ph1").value, got.at("Y_RGB_OC1_ph1").value, got.at("Z_RGB_OC1_ph1").value};
  const Mat m =
      group_matrix(got.at("ThRGB_OC1_ph1").value, got.at("PhRGB_OC1_ph1").value, got.at("ChRGB_OC1_ph1").value);
  const double r = got.at("Dm_In_OC2_ph1").value;
  // Internal polar angles of OC2..OC7 (degrees), as in the fixture.
  const std::array<std::array<double, 2>, 6> directions = {
      {{90.0, 0.0}, {90.0, 90.0}, {90.0, 180.0}, {90.0, 270.0}, {0.0, 0.0}, {180.0, 0.0}}};
  const std::vector<std::string> labels = {"OC1", "OC2", "OC3", "OC4", "OC5", "OC6", "OC7"};
  const std::map<std::string, Vec> at = atom_positions(read_file("recovery_rigid_tls.new"), labels);
  ASSERT_EQ(at.size(), labels.size());
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(at.at("OC1")[k], origin[k], 2e-5) << "OC1 " << k;
  for (std::size_t i = 0; i < directions.size(); ++i) {
    const double t = directions[i][0] * kRad, p = directions[i][1] * kRad;
    const Vec c = times(m, {r * std::sin(t) * std::cos(p), r * std::sin(t) * std::sin(p), r * std::cos(t)});
    const std::string& label = labels[i + 1];
    // The written positions are those of the last cycle's set-up, before its
    // shifts: a few 1e-5 of a cell edge at convergence.
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(at.at(label)[static_cast<std::size_t>(k)], origin[k] + c[k] / kCell[k], 5e-5) << label << " " << k;
  }
}

// The displacements that the first cycle writes for the group atoms
// (the .ort file: beta = 2 pi^2 A' U A) at the start values of the control
// file, against U = T + X L X' + X S + S' X' of the Schomaker-Trueblood TLS
// model with X = ((0, z, -y), (-z, 0, x), (y, -x, 0)) and S22 = -(S11 + S33).
TEST_F(Console_Recovery_Rigid, TlsDisplacementsOfTheStartFollowTheTlsModel) {
  for (const char* f : {"recovery_rigid_tls.vmf", "recovery_rigid_tls.dat"}) fs::copy_file(kData / f, f);
  ASSERT_EQ(run_zt2k("recovery_rigid_tls"), 0) << read_file("console.txt");
  // The start values of recovery_rigid_tls.vmf.
  const Mat m = group_matrix(38.0 * kRad, 17.0 * kRad, 19.0 * kRad);
  const double r = 1.93;
  const double T11 = 0.013, T22 = 0.0156, T33 = 0.0104, T12 = 0.001, T13 = -0.0015, T23 = 0.002;
  const double L11 = 0.0026, L22 = 0.00195, L33 = 0.00325, L12 = 0.0003, L13 = -0.0004, L23 = 0.0002;
  const double S11 = 0.001, S33 = -0.0005, S22 = -(S11 + S33), S12 = 0.0006, S13 = -0.0007, S23 = 0.0004;
  const double S21 = 0.0003, S31 = -0.0002, S32 = 0.0005;
  const Mat T = {{{T11, T12, T13}, {T12, T22, T23}, {T13, T23, T33}}};
  const Mat L = {{{L11, L12, L13}, {L12, L22, L23}, {L13, L23, L33}}};
  const Mat S = {{{S11, S12, S13}, {S21, S22, S23}, {S31, S32, S33}}};
  const std::array<std::array<double, 2>, 7> directions = {
      {{0.0, 0.0}, {90.0, 0.0}, {90.0, 90.0}, {90.0, 180.0}, {90.0, 270.0}, {0.0, 0.0}, {180.0, 0.0}}};
  std::istringstream ort(read_file("recovery_rigid_tls1.ort"));
  std::vector<std::array<double, 6>> betas;
  for (std::string l; std::getline(ort, l);) {
    if (l.rfind("BETA", 0) != 0) continue;
    // Fixed columns (1x,6f8.5) after "BETA      ", two species letters and i2.
    std::array<double, 6> b{};
    for (std::size_t k = 0; k < 6; ++k) b[k] = std::stod(l.substr(15 + 8 * k, 8));
    betas.push_back(b);
  }
  ASSERT_EQ(betas.size(), directions.size()) << read_file("recovery_rigid_tls1.ort");
  for (std::size_t i = 0; i < directions.size(); ++i) {
    const double rr = i == 0 ? 0.0 : r, t = directions[i][0] * kRad, p = directions[i][1] * kRad;
    const Vec c = times(m, {rr * std::sin(t) * std::cos(p), rr * std::sin(t) * std::sin(p), rr * std::cos(t)});
    const Mat X = {{{0.0, c[2], -c[1]}, {-c[2], 0.0, c[0]}, {c[1], -c[0], 0.0}}};
    Mat U{};
    for (std::size_t a = 0; a < 3; ++a)
      for (std::size_t b = 0; b < 3; ++b) {
        double u = T[a][b];
        for (std::size_t k = 0; k < 3; ++k) {
          u += X[a][k] * S[k][b] + S[k][a] * X[b][k];
          for (std::size_t q = 0; q < 3; ++q) u += X[a][k] * L[k][q] * X[b][q];
        }
        U[a][b] = u;
      }
    const double f = 2.0 * kPi * kPi;
    const std::array<double, 6> want = {f * U[0][0] / (kCell[0] * kCell[0]), f * U[1][1] / (kCell[1] * kCell[1]),
                                        f * U[2][2] / (kCell[2] * kCell[2]), f * U[0][1] / (kCell[0] * kCell[1]),
                                        f * U[0][2] / (kCell[0] * kCell[2]), f * U[1][2] / (kCell[1] * kCell[2])};
    for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(betas[i][k], want[k], 1.5e-5) << "atom " << i + 1 << " beta " << k;
  }
}

// A six-atom Z-matrix molecule: origin, orientation and the chlorine's
// distance, bond angle and torsion come back, and the written atoms measure
// the Z-matrix values again: distance, angle and the torsion with the
// sign of the program's rule, minus the right-handed dihedral angle. Atom 2
// lies along M x from atom 1, atom 3 in the plane of M x and M y (+y side).
TEST_F(Console_Recovery_Rigid, ZmatrixMoleculeReturnsAndMeasuresItsZmatrix) {
  const std::map<std::string, Refined> got = refine_and_compare("recovery_rigid_zmatrix");
  ASSERT_EQ(got.size(), 12u);
  struct Row {
    const char* label;
    double d, a, t;
    int n1, n2, n3;
  };
  const double d5 = got.at("Dm_In_CM5_ph1").value, a5 = got.at("TheIn_CM5_ph1").value / kRad,
               t5 = got.at("PhiIn_CM5_ph1").value / kRad;
  const std::vector<Row> rows = {{"CM1", 0, 0, 0, 0, 0, 0},        {"CM2", 1.54, 0, 0, 1, 0, 0},
                                 {"CM3", 1.53, 111.0, 0, 2, 1, 0}, {"CM4", 1.52, 110.0, 62.0, 3, 2, 1},
                                 {"CM5", d5, a5, t5, 4, 3, 2},     {"CM6", 1.43, 108.0, -120.0, 1, 2, 3}};
  std::vector<std::string> labels;
  for (const Row& r : rows) labels.push_back(r.label);
  const std::map<std::string, Vec> at = atom_positions(read_file("recovery_rigid_zmatrix.new"), labels);
  ASSERT_EQ(at.size(), labels.size());
  std::vector<Vec> p;
  for (const Row& r : rows) p.push_back(cartesian(at.at(r.label)));
  const Vec origin = {got.at("X_RGB_CM1_ph1").value, got.at("Y_RGB_CM1_ph1").value, got.at("Z_RGB_CM1_ph1").value};
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(at.at("CM1")[k], origin[k], 2e-5) << "CM1 " << k;
  // Five decimals of a cell edge of 7 to 9 A: a few 1e-4 A.
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(r.label);
    const Vec& x = p[i];
    EXPECT_NEAR(norm(sub(x, p[static_cast<std::size_t>(r.n1 - 1)])), r.d, 1e-3);
    if (r.n2 > 0) {
      EXPECT_NEAR(angle_deg(x, p[static_cast<std::size_t>(r.n1 - 1)], p[static_cast<std::size_t>(r.n2 - 1)]), r.a,
                  0.05);
    }
    if (r.n3 > 0) {
      EXPECT_NEAR(-dihedral_deg(x, p[static_cast<std::size_t>(r.n1 - 1)], p[static_cast<std::size_t>(r.n2 - 1)],
                                p[static_cast<std::size_t>(r.n3 - 1)]),
                  r.t, 0.1);
    }
  }
  const Mat m =
      group_matrix(got.at("ThRGB_CM1_ph1").value, got.at("PhRGB_CM1_ph1").value, got.at("ChRGB_CM1_ph1").value);
  const Vec ex = times(m, {1, 0, 0}), ez = times(m, {0, 0, 1});
  const Vec b = sub(p[1], p[0]), n = cross(b, sub(p[2], p[0]));
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(b[k] / norm(b), ex[k], 1e-3) << "CM2 - CM1 along M x, " << k;
    EXPECT_NEAR(n[k] / norm(n), ez[k], 1e-3) << "normal of CM1 CM2 CM3 along M z, " << k;
  }
}

// Ba and a sulfate at low counts, every coordinate refined with four S-O
// distance restraints (1.48 A, sigma 0.01) and two O-S-O angle restraints
// (109.47 degrees, sigma 1): the coordinates come back, the distances and
// angles of the refined coordinates meet the targets within one sigma of
// the restraint (over 40 realisations the distances scattered by 0.004 A,
// at most 1.14 sigma off, the angles by 0.4 to 0.5 degrees, at most 1.01
// off; without the restraints the distances scatter by 0.014 to 0.030 A),
// and the listing's calculated values are those of the refined coordinates.
TEST_F(Console_Recovery_Rigid, RestrainedSulfateReturnsAndMeetsItsTargets) {
  const std::map<std::string, Refined> got = refine_and_compare("recovery_rigid_restraints");
  ASSERT_EQ(got.size(), 23u);
  auto position = [&](const std::string& label) {
    return cartesian({got.at("X_" + label + "_ph1").value, got.at("Y_" + label + "_ph1").value,
                      got.at("Z_" + label + "_ph1").value});
  };
  const Vec s = position("S");
  const std::string listing = read_file("recovery_rigid_restraints.out");
  const std::size_t dtable = listing.rfind("=> Distance  restraints:");
  const std::size_t atable = listing.rfind("=> Angle restraints:");
  ASSERT_NE(dtable, std::string::npos);
  ASSERT_NE(atable, std::string::npos);
  for (int i = 1; i <= 4; ++i) {
    const std::string o = "O" + std::to_string(i);
    const double d = norm(sub(position(o), s));
    EXPECT_NEAR(d, 1.48, 0.01) << "S-" << o;
    const std::regex row("\\(S    - " + o + "  \\):\\s+1\\.48000\\s+(\\S+)");
    std::smatch mt;
    const std::string tail = listing.substr(dtable);
    ASSERT_TRUE(std::regex_search(tail, mt, row)) << o;
    // The listing's value is that of the coordinates before the last shifts.
    EXPECT_NEAR(std::stod(mt[1]), d, 2e-4) << "listed S-" << o;
  }
  for (const auto& [a, c] : {std::pair<std::string, std::string>{"O1", "O2"}, {"O3", "O4"}}) {
    const double t = angle_deg(position(a), s, position(c));
    EXPECT_NEAR(t, 109.47, 1.0) << a << "-S-" << c;
    const std::regex row("\\(" + a + "   - S    - " + c + "  \\):\\s+109\\.47\\s+(\\S+)");
    std::smatch mt;
    const std::string tail = listing.substr(atable);
    ASSERT_TRUE(std::regex_search(tail, mt, row)) << a << "-S-" << c;
    EXPECT_NEAR(std::stod(mt[1]), t, 0.02) << "listed " << a << "-S-" << c;
  }
}

}  // namespace
