// Magnetic form factors: the "MPOL" sum from published <j0>, <j2> rows of
// Fe3+ (International Tables C, 4.4.5), the Slater and hydrogen-like radial
// integrals against scipy quadrature with spherical_jn (magnetic_ff_reference.tsv),
// the 1s closed form, their exponent derivatives against central
// differences, the "MULT" model against a numerical 3-D Fourier transform of
// its density, the dispatcher's scale and clearing of unrefined columns, and
// the local axes of a model atom.
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "refine/scattering/scattering_magnetic.h"
#include "scattering/harmonics.h"
#include "refine/scattering/tests/test_scattering_crystal_support.h"

namespace refine::scattering::test {
namespace {

inline const bool kMagneticResets = tavelox::test_support::register_reset(&Reset_Magnetic_Form_Factors);

constexpr double kA0 = 0.52917725;
constexpr int kAtom = 7;
constexpr int kRecord = 3;

std::vector<std::vector<std::string>> reference_rows(const std::string& kind) {
  static const auto rows =
      tavelox::test_support::read_fixture_rows(std::string(TAVELOX_TEST_DATA) + "/magnetic_ff_reference.tsv");
  std::vector<std::vector<std::string>> out;
  for (const auto& r : rows)
    if (r[0] == kind) out.push_back(r);
  return out;
}

// A model atom with record kRecord, all columns refined.
job::Atom_Record& model_atom(const char* species, const std::array<int, 6>& ints) {
  auto& a = job::Atom(kAtom);
  a = job::Atom_Record{};
  a.Species = species;
  a.Spc = kRecord;
  for (int c = 1; c <= 64; ++c) a.N[static_cast<std::size_t>(c - 1)] = c;
  job::Job().Phase_Areas.Models.Orbital[kRecord - 1].Integers = ints;
  return a;
}

// ---------------------------------------------------------------- "MPOL"
// Fe3+ <j0> and <j2>, International Tables C, Tables 4.4.5.2 and 4.4.5.3.
constexpr std::array<float, 7> kFe3J0 = {0.3972f, 13.2442f, 0.6295f, 4.9034f, -0.0314f, 0.3496f, 0.0044f};
constexpr std::array<float, 7> kFe3J2 = {1.3602f, 11.998f, 1.5188f, 5.003f, 0.4705f, 1.991f, 0.0038f};

double g_of(const std::array<float, 7>& c, double s2) {
  return c[0] * std::exp(-c[1] * s2) + c[2] * std::exp(-c[3] * s2) + c[4] * std::exp(-c[5] * s2) + c[6];
}

class Mpol_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& rec = job::Species_Table(kPattern).Species_Record[4];
    rec.fill(0.0f);
    for (std::size_t i = 0; i < 7; ++i) rec[i] = kFe3J0[i], rec[7 + i] = kFe3J2[i];
    auto& a = job::Atom(kAtom);
    a = job::Atom_Record{};
    a.Species = "MPOL";
    a.P[18] = 0.9f, a.P[19] = 0.35f, a.P[20] = -0.2f, a.P[21] = 0.7f;
    a.N[18] = 11, a.N[19] = 12, a.N[21] = 13;  // C4 not refined
  }
};

TEST_F(Mpol_Test, WeightedSumAndExactDerivatives) {
  for (const double s2 : {0.0, 0.01, 0.08, 0.25, 0.6}) {
    SCOPED_TRACE(s2);
    float fr = -1, fi = -1;
    std::array<float, 64> dr{}, di{};
    dr.fill(9.0f), di.fill(9.0f);
    Magnetic_Form_Factor_Jl(kPattern, 5, kAtom, static_cast<float>(s2), fr, fi, dr, di);
    const double j0 = g_of(kFe3J0, s2), j2 = s2 * g_of(kFe3J2, s2);
    EXPECT_NEAR(fr, 0.269542 * (0.9 * j0 + 0.35 * j2), 2e-6);
    EXPECT_EQ(fi, 0.0f);
    EXPECT_NEAR(dr[18], 0.269542 * j0, 1e-6);
    EXPECT_NEAR(dr[19], 0.269542 * j2, 1e-6);
    EXPECT_EQ(dr[20], 0.0f);  // unrefined, though <j4> is zero here anyway
    EXPECT_EQ(dr[21], 0.0f);  // refined, but Fe3+ has no <j6> set
    for (std::size_t c = 0; c < 64; ++c) {
      EXPECT_EQ(di[c], 0.0f);
      if (c < 18 || c > 21) {
        EXPECT_EQ(dr[c], 0.0f) << c;
      }
    }
  }
}

TEST_F(Mpol_Test, ZeroScatteringVectorAndUnrefinedWeight) {
  float fr = 0, fi = 0;
  Magnetic_Form_Factor_Jl(kPattern, 5, kAtom, 0.0f, fr, fi);
  EXPECT_NEAR(fr, 0.269542 * 0.9 * (0.3972 + 0.6295 - 0.0314 + 0.0044), 1e-6);
  // An unrefined weight whose <jl> is not zero gets no derivative.
  job::Atom(kAtom).N[19] = 0;
  std::array<float, 64> dr{}, di{};
  Magnetic_Form_Factor_Jl(kPattern, 5, kAtom, 0.2f, fr, fi, dr, di);
  EXPECT_EQ(dr[19], 0.0f);
  EXPECT_GT(dr[18], 0.0f);
  // Longer arrays are cleared whole; a record number out of range gives 0.
  std::vector<float> longer(100, 5.0f);
  Magnetic_Form_Factor_Jl(kPattern, 17, kAtom, 0.2f, fr, fi, longer);
  EXPECT_EQ(fr, 0.0f);
  for (float x : longer) EXPECT_EQ(x, 0.0f);
}

// ------------------------------------------------------ radial integrals
// Orders up to power + 1 against the reference row, the higher ones 0 (the
// hydrogen-like sums stop at the orders the library's Slater-Bessel
// integral forms). The integrals are single precision: the alternating sums
// of the hydrogen-like densities lose a few units in 1e-5 by n = 5.
void expect_row(const std::array<float, 4>& got, const std::vector<std::string>& r, std::size_t first, int power) {
  for (int i = 0; i < 4; ++i) {
    const double want = 2 * i <= power + 1 ? std::stod(r[first + static_cast<std::size_t>(i)]) : 0.0;
    EXPECT_NEAR(got[static_cast<std::size_t>(i)], want, 3e-5 + 1e-4 * std::fabs(want)) << "j" << 2 * i;
  }
}

TEST(Magnetic_Radial, SlaterDensityMatchesQuadrature) {
  const auto rows = reference_rows("slater");
  ASSERT_EQ(rows.size(), 60u);
  for (const auto& r : rows) {
    SCOPED_TRACE(r[1] + " zeta " + r[3] + " K " + r[4]);
    std::array<float, 4> jl{}, djl{};
    const int n = std::stoi(r[1]);
    Slater_Radial_Integrals(n, std::stoi(r[2]), std::stof(r[3]), std::stof(r[4]), jl, djl);
    expect_row(jl, r, 5, 6);  // every order, those above 2n + 1 too
  }
}

// Orders above 2n + 1, which the library's Slater-Bessel integral does not
// form, with their exponent derivatives. Reference: scipy.integrate.quad
// (scipy 1.10) of N r^(2n+2) e^(-2 zeta r) spherical_jn(L, K r) over 80
// pieces of [0, 40/zeta + 5], N = (2 zeta)^(2n+3)/(2n+2)!, and for the
// derivative (2n+3)/zeta <jL> - 2 N times the same integral of r^(2n+3);
// mpmath at 25 digits agrees to 1e-10. Cases cover K -> 0 (<jL> ~ K^L), the
// switch at K = 2 zeta and K/zeta up to 37.
TEST(Magnetic_Radial, SlaterOrdersAboveTheDensityPowerMatchQuadrature) {
  struct Case {
    int n, order;
    float zeta, k;
    double jl, djl;
  };
  const std::vector<Case> cases = {
      {0, 2, 0.5f, 0.0625f, 3.099000179e-03, -1.229263049e-02},
      {0, 2, 3.0f, 6.0f, 1.780972451e-01, 1.143057843e-02},
      {0, 2, 20.0f, 18.75f, 1.146923302e-01, -7.013416460e-03},
      {0, 4, 1.25f, 2.5f, 6.194490192e-02, -6.460937269e-02},
      {0, 4, 0.5f, 18.75f, 7.164851724e-04, 3.977312259e-03},
      {0, 6, 3.0f, 0.0625f, 1.905258546e-13, -3.810103665e-13},
      {0, 6, 0.5f, 18.75f, 1.119107525e-03, 5.958311708e-03},
      {1, 4, 3.0f, 6.0f, 1.027836315e-01, 4.639385884e-03},
      {1, 4, 0.5f, 18.75f, 2.598969152e-06, 2.526362822e-05},
      {1, 4, 20.0f, 2.5f, 2.669751248e-05, -5.297003251e-06},
      {1, 6, 1.25f, 6.0f, 3.168153775e-02, 5.660759581e-02},
      {1, 6, 3.0f, 18.75f, 1.592792297e-02, 1.563060619e-02},
      {2, 6, 0.5f, 0.0625f, 2.865792510e-07, -3.411890561e-06},
      {2, 6, 3.0f, 6.5f, 7.050380307e-02, 1.407056636e-02},
      {2, 6, 0.5f, 18.75f, 2.367379706e-08, 3.232189681e-07},
      {2, 6, 20.0f, 18.75f, 1.563642288e-02, -2.979267603e-03},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("n " + std::to_string(c.n) + " j" + std::to_string(c.order) + " zeta " + std::to_string(c.zeta) +
                 " K " + std::to_string(c.k));
    std::array<float, 4> jl{}, djl{};
    Slater_Radial_Integrals(c.n, 6, c.zeta, c.k, jl, djl);
    const auto i = static_cast<std::size_t>(c.order / 2);
    EXPECT_NEAR(jl[i], c.jl, 1e-6 * std::fabs(c.jl) + 1e-18);
    EXPECT_NEAR(djl[i], c.djl, 1e-6 * std::fabs(c.djl) + 1e-18);
    // The derivative against a central difference of the value.
    const float h = 1e-3f * c.zeta;
    std::array<float, 4> jp{}, jm{}, tmp{};
    Slater_Radial_Integrals(c.n, 6, c.zeta + h, c.k, jp, tmp);
    Slater_Radial_Integrals(c.n, 6, c.zeta - h, c.k, jm, tmp);
    const double fd = (double(jp[i]) - double(jm[i])) / (double(c.zeta + h) - double(c.zeta - h));
    EXPECT_NEAR(djl[i], fd, 2e-4 * std::fabs(c.djl) + 1e-9);
  }
}

TEST(Magnetic_Radial, HydrogenDensityMatchesQuadrature) {
  const auto rows = reference_rows("hydrogen");
  ASSERT_EQ(rows.size(), 108u);
  for (const auto& r : rows) {
    SCOPED_TRACE("n " + r[1] + " l " + r[2] + " Z " + r[3] + " K " + r[4]);
    std::array<float, 4> jl{}, djl{};
    const int l = std::stoi(r[2]);
    Hydrogen_Radial_Integrals(std::stoi(r[1]), l, 6, std::stof(r[3]), std::stof(r[4]), jl, djl);
    expect_row(jl, r, 5, 2 * l);
  }
}

TEST(Magnetic_Radial, OneSClosedFormAndUnitAtZero) {
  for (const double z : {0.8, 2.0, 5.5}) {
    for (const double k : {0.0, 0.5, 3.0, 10.0}) {
      SCOPED_TRACE(std::to_string(z) + " " + std::to_string(k));
      std::array<float, 1> jl{}, djl{};
      Hydrogen_Radial_Integrals(1, 0, 0, static_cast<float>(z), static_cast<float>(k), jl, djl);
      // The 1s orbital exp(-zeta r), zeta = Z/a0: (1 + K^2/(4 zeta^2))^-2.
      const double zeta = z / kA0;
      EXPECT_NEAR(jl[0], std::pow(1.0 + k * k / (4 * zeta * zeta), -2.0), 1e-6);
    }
  }
  for (int n = 1; n <= 5; ++n) {
    for (int l = 0; l < n; ++l) {
      SCOPED_TRACE(std::to_string(n) + " " + std::to_string(l));
      std::array<float, 3> jl{}, djl{};
      Hydrogen_Radial_Integrals(n, l, 4, 2.5f, 0.0f, jl, djl);
      EXPECT_NEAR(jl[0], 1.0f, 5e-5);
      EXPECT_EQ(jl[1], 0.0f);
      Slater_Radial_Integrals(n, 4, 3.0f, 0.0f, jl, djl);
      EXPECT_NEAR(jl[0], 1.0f, 2e-6);
    }
  }
}

TEST(Magnetic_Radial, ExponentDerivativesEqualCentralDifferences) {
  struct Case {
    bool hydrogen;
    int n, l;
    float p, k;
  };
  const std::vector<Case> cases = {{false, 1, 0, 2.0f, 1.5f}, {false, 3, 0, 4.0f, 5.0f}, {false, 4, 0, 6.0f, 9.0f},
                                   {true, 1, 0, 1.5f, 2.0f},  {true, 3, 2, 4.0f, 6.0f},  {true, 4, 3, 9.0f, 8.0f},
                                   {true, 2, 1, 3.2f, 4.0f},  {true, 5, 3, 6.0f, 10.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.hydrogen) + " n " + std::to_string(c.n) + " l " + std::to_string(c.l));
    auto eval = [&](double p, std::array<float, 4>& jl, std::array<float, 4>& djl) {
      if (c.hydrogen)
        Hydrogen_Radial_Integrals(c.n, c.l, 6, static_cast<float>(p), c.k, jl, djl);
      else
        Slater_Radial_Integrals(c.n, 6, static_cast<float>(p), c.k, jl, djl);
    };
    std::array<float, 4> j{}, d{}, jp{}, jm{}, tmp{};
    eval(c.p, j, d);
    const double h = 1e-2 * c.p;
    eval(c.p + h, jp, tmp);
    eval(c.p - h, jm, tmp);
    for (std::size_t i = 0; i < 4; ++i) {
      const double fd = (double(jp[i]) - double(jm[i])) / (2 * h);
      EXPECT_NEAR(d[i], fd, 2e-4 * (1 + std::fabs(fd)) + 2e-3 * std::fabs(fd)) << i;
    }
  }
}

TEST(Magnetic_Radial, OrdersFilledAndFactorialRange) {
  std::array<float, 4> jl{}, djl{};
  jl.fill(7.0f);
  Slater_Radial_Integrals(2, 0, 3.0f, 2.0f, jl, djl);
  EXPECT_NE(jl[0], 0.0f);
  EXPECT_EQ(jl[1], 0.0f);
  Slater_Radial_Integrals(2, 3, 3.0f, 2.0f, jl, djl);
  EXPECT_NE(jl[1], 0.0f);
  EXPECT_EQ(jl[2], 0.0f);
  // (2n+2)! of n = 6 passes 12!: the density stays normalised.
  Slater_Radial_Integrals(6, 2, 3.0f, 0.0f, jl, djl);
  EXPECT_NEAR(jl[0], 1.0f, 2e-6);
  EXPECT_DOUBLE_EQ(Factorial_dp(22), 1124000727777607680000.0);
  EXPECT_DOUBLE_EQ(Factorial_dp(13), 6227020800.0);
  // A short output span is filled as far as it goes.
  std::array<float, 1> one{}, done{};
  Hydrogen_Radial_Integrals(3, 1, 6, 2.0f, 1.0f, one, done);
  EXPECT_GT(one[0], 0.0f);
}

TEST(Magnetic_Radial, InvalidHydrogenFunctionStopsWithTheBox) {
  struct Case {
    int n, l;
    float z;
    const char* text;
  };
  const std::vector<Case> cases = {{1, 1, 2.0f, " Invalid n in hydrogen-like radial function"},
                                   {2, 3, 2.0f, " Invalid n in hydrogen-like radial function"},
                                   {2, 1, 0.0f, "Zeff smaller or equal zero in hydrogen-like radial function"},
                                   {3, 0, -1.0f, "Zeff smaller or equal zero in hydrogen-like radial function"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    job::Reset_Front_End();
    std::array<float, 2> jl{}, djl{};
    jl.fill(3.0f);
    Hydrogen_Radial_Integrals(c.n, c.l, 2, c.z, 1.0f, jl, djl);
    EXPECT_EQ(jl[0], 0.0f);
    const auto& calls = job::test::recorder().calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, job::Front_End_Call_Kind::Stop_Warning);
    EXPECT_EQ(calls[0].text, c.text);
    EXPECT_EQ(calls[0].flag, 1);
  }
}

// ---------------------------------------------------------------- "MULT"
struct Mult_Case {
  std::array<int, 6> ints{};
  std::array<float, 32> cols{};
  std::array<float, 3> v{};
  float s2 = 0;
  double fr = 0, fi = 0;
};

std::vector<Mult_Case> mult_cases() {
  std::vector<Mult_Case> out;
  for (const auto& r : reference_rows("mult")) {
    Mult_Case c;
    std::size_t i = 1;
    for (auto& n : c.ints) n = std::stoi(r[i++]);
    for (auto& x : c.cols) x = std::stof(r[i++]);
    for (auto& x : c.v) x = std::stof(r[i++]);
    c.s2 = std::stof(r[i++]);
    c.fr = std::stod(r[i++]);
    c.fi = std::stod(r[i++]);
    out.push_back(c);
  }
  return out;
}

void set_mult(const Mult_Case& c) {
  auto& a = model_atom("MULT", c.ints);
  for (std::size_t j = 0; j < 32; ++j) a.P[18 + j] = c.cols[j];
}

TEST(Magnetic_Mult, EqualsFourierTransformOfTheDensity) {
  const auto cases = mult_cases();
  ASSERT_EQ(cases.size(), 12u);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    set_mult(cases[i]);
    float fr = 0, fi = 0;
    Slater_Multipole_Form_Factor(kAtom, cases[i].s2, cases[i].v, fr, fi);
    EXPECT_NEAR(fr, cases[i].fr, 1e-4 * (1 + std::fabs(cases[i].fr)));
    EXPECT_NEAR(fi, cases[i].fi, 1e-4 * (1 + std::fabs(cases[i].fi)));
    // Through the dispatcher: the same times 0.269542.
    float gr = 0, gi = 0;
    Multipole_Radial_Integrals(kPattern, kAtom, cases[i].s2, cases[i].v, gr, gi);
    EXPECT_FLOAT_EQ(gr, fr * 0.269542f);
    EXPECT_FLOAT_EQ(gi, fi * 0.269542f);
  }
}

TEST(Magnetic_Mult, ZeroScatteringVectorGivesTheSphericalPopulations) {
  auto c = mult_cases()[0];
  set_mult(c);
  float fr = 0, fi = 0;
  Slater_Multipole_Form_Factor(kAtom, 0.0f, c.v, fr, fi);
  EXPECT_NEAR(fr, c.cols[0] + c.cols[2], 2e-6);
  EXPECT_EQ(fi, 0.0f);
}

// Every column 19..50 of the model against central differences (the Zed
// columns too), with the skipped term of a zero exponent.
TEST(Magnetic_Mult, DerivativesEqualCentralDifferences) {
  const auto cases = mult_cases();
  for (const std::size_t i : {std::size_t{0}, std::size_t{5}, std::size_t{9}}) {
    const auto& c = cases[i];
    set_mult(c);
    std::array<float, 64> dr{}, di{};
    float fr = 0, fi = 0;
    Slater_Multipole_Form_Factor(kAtom, c.s2, c.v, fr, fi, dr, di);
    for (int col = 19; col <= 50; ++col) {
      SCOPED_TRACE("case " + std::to_string(i) + " column " + std::to_string(col));
      auto& p = job::Atom(kAtom).P[static_cast<std::size_t>(col - 1)];
      const float p0 = p;
      const float h = 1e-2f * std::max(1.0f, std::fabs(p0));
      float pr = 0, pi = 0, mr = 0, mi = 0;
      p = p0 + h;
      Slater_Multipole_Form_Factor(kAtom, c.s2, c.v, pr, pi);
      p = p0 - h;
      Slater_Multipole_Form_Factor(kAtom, c.s2, c.v, mr, mi);
      p = p0;
      const double fdr = (double(pr) - mr) / (2.0 * h), fdi = (double(pi) - mi) / (2.0 * h);
      EXPECT_NEAR(dr[static_cast<std::size_t>(col - 1)], fdr, 5e-4 + 2e-3 * std::fabs(fdr));
      EXPECT_NEAR(di[static_cast<std::size_t>(col - 1)], fdi, 5e-4 + 2e-3 * std::fabs(fdi));
    }
    if (i == 5) {  // Zed(2) = 0: the l = 2 term and its populations drop out
      for (int col = 27; col <= 32; ++col) EXPECT_EQ(dr[static_cast<std::size_t>(col - 1)], 0.0f);
    }
  }
}

TEST(Magnetic_Dispatcher, ClearsEveryUnrefinedModelColumn) {
  const auto c = mult_cases()[2];
  set_mult(c);
  auto& a = job::Atom(kAtom);
  // Unrefined columns beyond 32 (the l = 3 and l = 4 terms) must be cleared too.
  for (const int col : {20, 25, 31, 35, 40, 44, 50}) a.N[static_cast<std::size_t>(col - 1)] = 0;
  std::array<float, 64> dr{}, di{}, mr{}, mi{};
  dr.fill(4.0f), di.fill(4.0f);
  float fr = 0, fi = 0, gr = 0, gi = 0;
  Multipole_Radial_Integrals(kPattern, kAtom, c.s2, c.v, fr, fi, dr, di);
  Slater_Multipole_Form_Factor(kAtom, c.s2, c.v, gr, gi, mr, mi);
  for (int col = 1; col <= 64; ++col) {
    SCOPED_TRACE(col);
    const auto j = static_cast<std::size_t>(col - 1);
    const bool kept = col >= 19 && col <= 50 && a.N[j] != 0;
    EXPECT_FLOAT_EQ(dr[j], kept ? mr[j] * 0.269542f : 0.0f);
    EXPECT_FLOAT_EQ(di[j], kept ? mi[j] * 0.269542f : 0.0f);
  }
  // A species of no model: zeros, derivative arrays cleared.
  a.Species = "OCTU";
  fr = fi = 0;
  dr.fill(1.0f);
  Multipole_Radial_Integrals(kPattern, kAtom, c.s2, c.v, fr, fi, dr, di);
  EXPECT_EQ(fr, 0.0f);
  EXPECT_EQ(fi, 0.0f);
  for (float x : dr) EXPECT_EQ(x, 0.0f);
}

// The one-pass harmonics against the library's, every order to 6.
TEST(Magnetic_Harmonics, BatchEqualsTheLibraryHarmonics) {
  const std::vector<std::array<float, 3>> dirs = {{0.3f, -0.5f, 0.8f}, {0, 0, 2}, {0, 0, -1}, {1, 0, 0},
                                                  {-0.2f, 0.9f, -0.4f}, {3, 4, 0}, {-1, -1, 0.1f}};
  for (const auto& v : dirs) {
    detail::Harmonic_Batch y;
    detail::Real_Harmonics_Batch(6, v, y);
    for (int l = 0; l <= 6; ++l)
      for (int m = -l; m <= l; ++m) {
        SCOPED_TRACE(std::to_string(l) + " " + std::to_string(m) + " v " + std::to_string(v[0]) + " " +
                     std::to_string(v[1]) + " " + std::to_string(v[2]));
        const double lib = tavelox::harmonics::Real_Spher_Harmonic(l, std::abs(m), m < 0 ? -1 : 1, v);
        EXPECT_NEAR(y[static_cast<std::size_t>(l)][static_cast<std::size_t>(6 + m)], lib, 2e-6);
      }
  }
  detail::Harmonic_Batch y;
  detail::Real_Harmonics_Batch(4, {0, 0, 0}, y);
  EXPECT_NEAR(y[0][6], 0.28209479, 1e-8);
  EXPECT_EQ(y[2][6], 0.0);
  EXPECT_NEAR(detail::Density_Factor(1, 0, 1), 0.65147001, 1e-7);
  EXPECT_NEAR(detail::Density_Factor(2, 1, -1), 0.68646836, 1e-6);
}

// ------------------------------------------------------------ local axes
TEST(Magnetic_Local_Axes, AngleAxisAndFourAtomsGiveLocalComponents) {
  // 90 degrees about z: the local x axis is the Cartesian y axis, so the
  // Cartesian vector (0, 1, 0) has local components (1, 0, 0).
  ASSERT_TRUE(Set_Multipole_Axes_From_Angle(2, 90.0f, {0.0f, 0.0f, 2.0f}));
  const auto& m = Multipole_Atom_Table().Rotation[1];
  auto apply = [](const Local_Matrix& r, const std::array<float, 3>& u) {
    std::array<float, 3> out{};
    for (std::size_t i = 0; i < 3; ++i) out[i] = r[i][0] * u[0] + r[i][1] * u[1] + r[i][2] * u[2];
    return out;
  };
  auto near3 = [](const std::array<float, 3>& a, const std::array<float, 3>& b) {
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-6) << i;
  };
  near3(apply(m, {0, 1, 0}), {1, 0, 0});
  near3(apply(m, {1, 0, 0}), {0, -1, 0});
  // Four atoms giving local x along Cartesian y and local z along Cartesian z:
  // e = y (1 -> 2), e x (4 - 3) with 4 - 3 = -x gives z; axes a = 1, b = 2.
  const std::array<std::array<float, 3>, 4> xyz = {{{1, 1, 1}, {1, 3, 1}, {2, 0, 0}, {1, 0, 0}}};
  ASSERT_TRUE(Set_Multipole_Axes_From_Atoms(4, 1, 2, xyz));
  const auto& q = Multipole_Atom_Table().Rotation[3];
  for (std::size_t i = 0; i < 3; ++i)
    for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(q[i][j], m[i][j], 1e-6) << i << j;
  // Bad axis numbers or a zero vector: the unit matrix.
  for (const auto& [a, b] : std::vector<std::pair<int, int>>{{1, 1}, {0, 2}, {2, 4}}) {
    EXPECT_FALSE(Set_Multipole_Axes_From_Atoms(4, a, b, xyz));
    EXPECT_EQ(Multipole_Atom_Table().Rotation[3][0][0], 1.0f);
    EXPECT_EQ(Multipole_Atom_Table().Rotation[3][0][1], 0.0f);
  }
  const std::array<std::array<float, 3>, 4> same = {{{1, 1, 1}, {1, 1, 1}, {2, 0, 0}, {1, 0, 0}}};
  EXPECT_FALSE(Set_Multipole_Axes_From_Atoms(4, 1, 2, same));
  EXPECT_FALSE(Set_Multipole_Axes_From_Angle(51, 10.0f, {0, 0, 1}));
}

}  // namespace
}  // namespace refine::scattering::test
